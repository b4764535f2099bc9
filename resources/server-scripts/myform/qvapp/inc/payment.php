<?php
// Payments through a gateway. Not taken by this version: a form with
// payments on is answered like one without.
declare(strict_types=1);

// array('status' => 'redirect' | 'not configured' | 'failed', 'address' =>
// the gateway request to send the submitter to, 'problem' => text for the
// failure log).
function qv_payment_redirect(array $configuration, array $submission): array
{
    return array('status' => 'not configured', 'address' => '', 'problem' => '');
}
