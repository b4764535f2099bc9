<?php
// The notification to the form's owner and the auto-response to the
// submitter. Not sent by this version: the answer says so, and the
// submission goes on to its storage and confirmation.
declare(strict_types=1);

// array('status' => 'sent' | 'not configured' | 'failed', 'problem' => text
// for the failure log).
function qv_send_emails(array $configuration, array $submission, array $user): array
{
    return array('status' => 'not configured', 'problem' => '');
}
