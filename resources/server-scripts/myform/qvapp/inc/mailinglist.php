<?php
// Subscribing the submitter to the form's mailing lists. Not done by this
// version.
declare(strict_types=1);

// array('status' => 'subscribed' | 'not configured' | 'failed', 'problem' =>
// text for the failure log).
function qv_subscribe_mailing_lists(array $configuration, array $submission): array
{
    return array('status' => 'not configured', 'problem' => '');
}
