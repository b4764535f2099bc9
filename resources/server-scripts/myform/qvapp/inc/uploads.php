<?php
// Uploaded files go into the storage folder's "files" under names we make:
// the time, random digits and ".bin". Nothing of the name the submitter's
// computer gave reaches the disk, its extension included: the file cannot
// reach another folder, replace a file, or be run or shown as a page by a
// server that serves it after all (every server hands ".bin" out as
// application/octet-stream). The original name stays in the records
// (CSV, database) and names the mail attachment.
declare(strict_types=1);

// Moves the files of the fields in view into storage; each field then holds
// the stored name. A file a page of an earlier version of the form sent for
// a field the form no longer has is kept the same way, beside the earlier
// values. Returns the problems, one text per file that could not be kept.
function qv_store_uploads(array &$submission, string $storage): array
{
    $problems = array();
    $folder = '';
    foreach ($submission['fields'] as $key => $field) {
        if ($field['type'] !== 'fileupload' || $field['hidden'] || $field['file'] === null) {
            continue;
        }
        $file = $field['file'];
        $problem = qv_keep_upload($file, $storage, $folder);
        if ($problem !== '') {
            $problems[] = str_replace('%s', $field['name'], $problem);
            continue;
        }
        $submission['fields'][$key]['file'] = $file;
        $submission['fields'][$key]['stored'] = array(qv_upload_record($file));
        $submission['fields'][$key]['shown'] = array($file['client_name']);
    }
    foreach (isset($submission['earlier']) ? $submission['earlier'] : array() as $i => $entry) {
        if ($entry['file'] === null) {
            continue;
        }
        $file = $entry['file'];
        $problem = qv_keep_upload($file, $storage, $folder);
        if ($problem !== '') {
            $problems[] = str_replace('%s', $entry['name'] . '" (of an earlier version of the form', $problem);
            continue;
        }
        $submission['earlier'][$i]['stored'][] = qv_upload_record($file);
    }
    return $problems;
}

// Moves one upload into the folder for uploaded files (made on first use,
// `$folder` then holds it) and adds its 'stored' name and 'path'; '' when
// it is kept, else the problem, with "%s" for the field's name.
function qv_keep_upload(array &$file, string $storage, string &$folder): string
{
    $stored = gmdate('Ymd-His') . '-' . bin2hex(random_bytes(8)) . '.bin';
    if ($folder === '') {
        $folder = qv_storage_subfolder($storage, 'files');
    }
    if ($folder === '') {
        return 'the folder for uploaded files cannot be made';
    }
    if (!@move_uploaded_file($file['tmp'], $folder . DIRECTORY_SEPARATOR . $stored)) {
        return 'the upload of "%s" could not be moved into storage';
    }
    $file['stored'] = $stored;
    $file['path'] = $folder . DIRECTORY_SEPARATOR . $stored;
    return '';
}

// The records name the file on disk and, after it, the visitor's.
function qv_upload_record(array $file): string
{
    return $file['client_name'] !== '' ? $file['stored'] . ' (' . $file['client_name'] . ')' : $file['stored'];
}
