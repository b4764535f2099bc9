<?php
// Payment application of a manually exported form ("cartapp_v1" beside the
// form folder): it takes the visitor to the payment gateway the form's
// settings name and receives the gateway's answer. This version takes no
// payments and says so.
header('Content-Type: text/plain; charset=utf-8');
header('Cache-Control: no-store');
http_response_code(503);
echo "Payments are not available for this form yet.\n";
