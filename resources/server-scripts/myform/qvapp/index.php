<?php
// Entry point of the form application. A form on the hosting service posts
// here; the front file of a manual export (<form>.php beside the form
// folder) hands its requests here. It reads the form's configuration.
// Handling a submission (checks, notifications, storage, payments) is not
// part of this version: it answers that the form takes no submissions.
require_once __DIR__ . '/inc/config.php';

$texts = require __DIR__ . '/inc/language.dat.php';
$configuration = qv_read_configuration(qv_form_folder());

header('Content-Type: text/plain; charset=utf-8');
header('Cache-Control: no-store');
if ($configuration === null) {
    http_response_code(500);
    echo $texts['no_configuration'], "\n";
    exit;
}
http_response_code(503);
echo $texts['not_available'], "\n";
