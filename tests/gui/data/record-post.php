<?php
// Stands in for an exported form's server script: every request that reaches
// it is appended, as one line of JSON, to the file that QV_RECORD_FILE names
// (the test starts the server with it). Nothing is checked or stored
// otherwise.
$record = [
    'method' => $_SERVER['REQUEST_METHOD'],
    'fields' => $_POST,
    'files' => [],
];
foreach ($_FILES as $name => $file) {
    $record['files'][$name] = $file['name'];
}
$target = getenv('QV_RECORD_FILE');
if ($target === false || $target === '') {
    http_response_code(500);
    exit("QV_RECORD_FILE is not set\n");
}
file_put_contents($target, json_encode($record, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES) . "\n",
                  FILE_APPEND | LOCK_EX);
header('Content-Type: text/html; charset=utf-8');
echo "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Received</title></head>",
     "<body><p id=\"received\">Your form was received.</p></body></html>\n";
