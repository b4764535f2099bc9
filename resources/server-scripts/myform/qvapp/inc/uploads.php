<?php
// Uploaded files go into the storage folder's "files" under names we make:
// the time, random digits and the file's extension. The name the submitter's
// computer gave is never used on disk, so it cannot reach another folder,
// replace a file or pick what the server runs (executable types are refused
// by the checks before this).
declare(strict_types=1);

// Moves the files of the fields in view into storage; each field then holds
// the stored name. Returns the problems, one text per file that could not
// be kept.
function qv_store_uploads(array &$submission, string $storage): array
{
    $problems = array();
    $folder = $storage . DIRECTORY_SEPARATOR . 'files';
    foreach ($submission['fields'] as $key => $field) {
        if ($field['type'] !== 'fileupload' || $field['hidden'] || $field['file'] === null) {
            continue;
        }
        $file = $field['file'];
        $extension = $file['extension'] !== '' ? $file['extension'] : 'bin';
        $stored = gmdate('Ymd-His') . '-' . bin2hex(random_bytes(8)) . '.' . $extension;
        if (!is_dir($folder) && !@mkdir($folder, 0750, true) && !is_dir($folder)) {
            $problems[] = 'the folder for uploaded files cannot be made';
            continue;
        }
        if (!@move_uploaded_file($file['tmp'], $folder . DIRECTORY_SEPARATOR . $stored)) {
            $problems[] = 'the upload of "' . $field['name'] . '" could not be moved into storage';
            continue;
        }
        $submission['fields'][$key]['file']['stored'] = $stored;
        $submission['fields'][$key]['file']['path'] = $folder . DIRECTORY_SEPARATOR . $stored;
        $submission['fields'][$key]['stored'] = array($stored);
        $submission['fields'][$key]['shown'] = array($file['client_name']);
    }
    return $problems;
}
