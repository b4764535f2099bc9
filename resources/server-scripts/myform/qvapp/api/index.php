<?php
// Service interface of a form on the hosting service, through which the
// service asks the form application about the form. Manual exports leave
// this folder out. This version offers no requests.
header('Content-Type: application/json; charset=utf-8');
header('Cache-Control: no-store');
http_response_code(501);
echo json_encode(array('error' => 'not_implemented')), "\n";
