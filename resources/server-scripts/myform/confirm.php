<?php
// Confirmation page of a form on the hosting service, shown in the frame of
// the confirmation snippet: the confirmation page of the form's settings.
// Filling its tokens ([_form_results_] and its kin) with the submitted
// values belongs to the form application; this version leaves them out.
require_once __DIR__ . '/qvapp/inc/config.php';

header('Content-Type: text/html; charset=utf-8');
header('Cache-Control: no-store');
$configuration = qv_read_configuration(__DIR__);
$page = qv_setting($configuration, array('redirect_settings', 'confirmpage'));
echo preg_replace('/\[_[a-z_]+_\]/', '', $page);
