<?php
// Published-form check: answers with the uid of the form in this folder, so
// that the application can tell whether this form or another one answers at
// this address. Without a readable configuration there is no form here.
require_once __DIR__ . '/qvapp/inc/config.php';

header('Content-Type: text/plain; charset=utf-8');
header('Cache-Control: no-store');
$configuration = qv_read_configuration(__DIR__);
if ($configuration === null) {
    http_response_code(404);
    exit;
}
echo qv_setting($configuration, array('uid'));
