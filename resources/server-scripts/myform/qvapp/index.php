<?php
// Entry point of the form application. A form on the hosting service posts
// here; the front file of a manual export (<form>.php beside the form
// folder) hands its requests here. Everything else lives in inc/, one file
// per concern; inc/submission.php tells the order of the steps.
declare(strict_types=1);

require_once __DIR__ . '/inc/submission.php';

qv_handle_request(qv_form_folder(), array(
    'method' => isset($_SERVER['REQUEST_METHOD']) ? (string) $_SERVER['REQUEST_METHOD'] : 'GET',
    'server' => $_SERVER,
    'get' => $_GET,
    'post' => $_POST,
    'files' => $_FILES,
    // Requested here directly, the form folder is one level up; through
    // the front file beside the form folder, it is that folder.
    'base' => isset($_SERVER['SCRIPT_FILENAME']) && realpath((string) $_SERVER['SCRIPT_FILENAME']) === __FILE__
        ? '../' : rawurlencode(basename(qv_form_folder())) . '/',
));
