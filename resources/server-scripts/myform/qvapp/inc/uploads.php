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
// the stored name. Returns the problems, one text per file that could not
// be kept.
function qv_store_uploads(array &$submission, string $storage): array
{
    $problems = array();
    $folder = '';
    foreach ($submission['fields'] as $key => $field) {
        if ($field['type'] !== 'fileupload' || $field['hidden'] || $field['file'] === null) {
            continue;
        }
        $file = $field['file'];
        $stored = gmdate('Ymd-His') . '-' . bin2hex(random_bytes(8)) . '.bin';
        if ($folder === '') {
            $folder = qv_storage_subfolder($storage, 'files');
        }
        if ($folder === '') {
            $problems[] = 'the folder for uploaded files cannot be made';
            continue;
        }
        if (!@move_uploaded_file($file['tmp'], $folder . DIRECTORY_SEPARATOR . $stored)) {
            $problems[] = 'the upload of "' . $field['name'] . '" could not be moved into storage';
            continue;
        }
        $submission['fields'][$key]['file']['stored'] = $stored;
        $submission['fields'][$key]['file']['path'] = $folder . DIRECTORY_SEPARATOR . $stored;
        // The records name the file on disk and, after it, the visitor's.
        $submission['fields'][$key]['stored'] = array($file['client_name'] !== ''
            ? $stored . ' (' . $file['client_name'] . ')' : $stored);
        $submission['fields'][$key]['shown'] = array($file['client_name']);
    }
    return $problems;
}
