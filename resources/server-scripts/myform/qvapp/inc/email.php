<?php
// The notification to the form's owner and the auto-response to the
// submitter, as the email settings say, through PHP's mail function.
//
// Strangers choose what a submission holds, and a mail header is where a
// stray line break turns one message into a spam relay. So nothing from a
// submission reaches a header unless it is one plain address (checked, and
// ASCII only) or one line of text (every control character taken out, then
// encoded): a value that fails is left out, never repaired into something
// the submitter did not send. The owner's own addresses from the settings
// pass the same checks, since tokens may stand inside them.
declare(strict_types=1);

// Longest subject we write, in characters: mail programs cut longer ones.
const QV_MAIL_SUBJECT_CHARS = 200;
// Most bytes of attached files in one notification; beyond it the files
// stay in storage and the message says nothing of them.
const QV_MAIL_ATTACHMENT_BYTES = 15728640;
// Most characters of an attachment's name in the mail: a visitor's file
// may come with a name of any length, which no mail program shows whole.
// The extension is kept. The records keep the name as it came.
const QV_MAIL_FILE_NAME_CHARS = 100;
// Most characters of one piece of an encoded file name, so that each line
// of the attachment's headers stays within the 78 the mail standard
// recommends (and far from the 998 it allows).
const QV_MAIL_FILE_NAME_PIECE = 54;

// array('status' => 'sent' | 'not configured' | 'failed', 'problem' => text
// for the failure log, 'held' => lines for the log on the mail held back,
// 'sent' and 'failed' => the messages ('notification', 'auto-response')
// handed over and those that were not).
// `$tokens` are further tokens of the messages (the payment's) with their
// HTML. `$throttle`, given an address a visitor's field aims mail at,
// answers '' when the mail may go out, else why not: the auto-response and
// every recipient of the notification taken from the submission count
// against the same bounds. The notification's visitor recipients are asked
// first; past a bound they are left out and the owner's own recipients
// still get it.
function qv_send_emails(array $configuration, array $submission, array $user, array $texts,
    array $tokens = array(), ?callable $throttle = null): array
{
    $throttle = $throttle ?? function (string $address): string {
        return '';
    };
    $messages = array();
    $held = array();
    $notification = qv_setting_value($configuration, array('email_settings', 'notification_message'));
    if (is_array($notification) && isset($notification['is_present']) && $notification['is_present'] === true) {
        $message = qv_notification_message($notification, $submission, $texts, $tokens, $throttle, $held);
        if ($message !== null) {
            $messages['notification'] = $message;
        }
    }
    $auto = qv_setting_value($configuration, array('email_settings', 'auto_response_message'));
    if (is_array($auto) && isset($auto['is_present']) && $auto['is_present'] === true) {
        $invoiced = isset($submission['payment']) &&
            qv_setting($configuration, array('payment_settings', 'paymenttype')) === 'invoice';
        $message = qv_auto_response_message($auto, $submission, $texts, $tokens, $invoiced);
        // No usable address of the submitter: nobody to answer, no fault.
        $why = is_array($message) ? $throttle($message['to'][0]) : '';
        if ($why !== '') {
            $held[] = 'the auto-response was held back: ' . $why;
        } elseif ($message !== null) {
            $messages['auto-response'] = $message;
        }
    }
    if (count($messages) === 0) {
        return array('status' => 'not configured', 'problem' => '', 'held' => $held, 'sent' => array(),
            'failed' => array());
    }
    $problems = array();
    $sent = array();
    $failed = array();
    foreach ($messages as $which => $message) {
        $problem = is_string($message) ? $message : qv_deliver_mail($message, $user);
        if ($problem !== '') {
            $problems[] = 'the ' . $which . ' was not sent: ' . $problem;
            $failed[] = $which;
        } else {
            $sent[] = $which;
        }
    }
    return array('status' => count($problems) > 0 ? 'failed' : 'sent', 'problem' => implode('; ', $problems),
        'held' => $held, 'sent' => $sent, 'failed' => $failed);
}

// The message to the owner, or the reason it cannot be made; null when
// every recipient came from the submission and was held back (added to
// `$held`).
function qv_notification_message(array $settings, array $submission, array $texts, array $tokens,
    callable $throttle, array &$held)
{
    $recipients = array();
    $aimed = array();
    foreach (array('to', 'cc', 'bcc') as $key) {
        $recipients[$key] = qv_mail_addresses(qv_string_member($settings, $key), $submission, $aimed);
    }
    if (count($recipients['to']) === 0) {
        return 'no valid recipient address';
    }
    // An address the owner names too is the owner's, whoever typed it.
    $owners = array();
    foreach (array('to', 'cc', 'bcc') as $key) {
        $owners = array_merge($owners, qv_mail_addresses(qv_string_member($settings, $key), array('fields' => array())));
    }
    foreach (array_diff($aimed, $owners) as $address) {
        $why = $throttle($address);
        if ($why === '') {
            continue;
        }
        $held[] = 'a recipient of the notification taken from the submission was left out: ' . $why;
        foreach ($recipients as $key => $list) {
            $recipients[$key] = array_values(array_diff($list, array($address)));
        }
    }
    // The first recipients left go where the held ones were.
    foreach (array('cc', 'bcc') as $key) {
        if (count($recipients['to']) === 0) {
            $recipients['to'] = $recipients[$key];
            $recipients[$key] = array();
        }
    }
    if (count($recipients['to']) === 0) {
        return null;
    }
    $custom = isset($settings['custom']) && is_array($settings['custom']) ? $settings['custom'] : array();
    $headers = array();
    $from = qv_mail_addresses(qv_string_member($settings, 'from'), $submission);
    if (count($from) > 0) {
        $headers['From'] = $from[0];
    }
    $replyTo = qv_mail_addresses(qv_string_member($settings, 'replyto'), $submission);
    if (count($replyTo) > 0) {
        $headers['Reply-To'] = $replyTo[0];
    }
    if (count($recipients['cc']) > 0) {
        $headers['Cc'] = implode(', ', $recipients['cc']);
    }
    if (count($recipients['bcc']) > 0) {
        $headers['Bcc'] = implode(', ', $recipients['bcc']);
    }
    $html = qv_mail_html($custom, qv_text($texts, 'notification_title'), $submission, $texts, $tokens);
    if (isset($submission['payment'])) {
        // What the visitor owes and the reference the gateway reports back,
        // whatever the owner's template shows: the owner matches payments
        // to submissions by it.
        $html = qv_html_before_end($html, qv_payment_record_html($submission['payment'], $texts));
    }
    // Whatever the owner's template shows: values of an earlier version of
    // the form, which no token names, and the stores that failed.
    foreach (array(qv_earlier_values_html($submission, $texts), qv_mailing_list_html($submission, $texts),
        qv_stores_failed_html($submission, $texts)) as $part) {
        if ($part !== '') {
            $html = qv_html_before_end($html, $part);
        }
    }
    return array(
        'to' => $recipients['to'],
        'subject' => qv_mail_subject($custom, qv_text($texts, 'notification_subject'), $submission, $tokens),
        'html' => $html,
        'headers' => $headers,
        'attachments' => qv_mail_attachments($submission),
    );
}

// The values a page of an earlier version of the form sent under names the
// form no longer has; '' when there are none.
function qv_earlier_values_html(array $submission, array $texts): string
{
    $rows = '';
    foreach (isset($submission['earlier']) ? $submission['earlier'] : array() as $entry) {
        $rows .= '<tr><th>' . qv_html($entry['name']) . '</th><td>' . qv_value_html($entry['stored']) .
            "</td></tr>\n";
    }
    return $rows === '' ? '' : '<h2 style="font-size:16px">' . qv_html(qv_text($texts, 'earlier_values')) .
        "</h2>\n<table class=\"qv-earlier-values\">\n" . $rows . '</table>';
}

// The stores that could not keep the submission, with the reference the
// log has them under; '' when every store kept it.
function qv_stores_failed_html(array $submission, array $texts): string
{
    $failed = isset($submission['stores_failed']) ? $submission['stores_failed'] : array();
    if (count($failed) === 0) {
        return '';
    }
    $rows = '';
    foreach ($failed as $store) {
        $rows .= '<tr><th>' . qv_html(qv_text($texts, 'stores_failed', qv_text($texts, 'store_' . $store))) .
            "</th></tr>\n";
    }
    $reference = isset($submission['reference']) ? (string) $submission['reference'] : '';
    return "<table class=\"qv-stores-failed\">\n" . $rows . "</table>\n<p>" .
        qv_html(qv_text($texts, 'stores_failed_note', $reference)) . '</p>';
}

// The HTML with `$part` added at the end of its body.
function qv_html_before_end(string $html, string $part): string
{
    $end = strripos($html, '</body>');
    return $end !== false ? substr($html, 0, $end) . $part . "\n" . substr($html, $end) : $html . "\n" . $part;
}

// The message to the submitter: to the address in the field the settings
// name; null when the submission holds none. With `$invoiced` (an email
// invoice) it carries the order.
function qv_auto_response_message(array $settings, array $submission, array $texts, array $tokens,
    bool $invoiced = false)
{
    $to = qv_mail_addresses(qv_string_member($settings, 'to'), $submission);
    if (count($to) === 0) {
        return null;
    }
    $custom = isset($settings['custom']) && is_array($settings['custom']) ? $settings['custom'] : array();
    // RFC 3834: mail programs do not answer an answer.
    $headers = array('Auto-Submitted' => 'auto-replied');
    $from = qv_mail_addresses(qv_string_member($settings, 'from'), $submission);
    if (count($from) > 0) {
        $headers['From'] = $from[0];
    }
    $html = qv_mail_html($custom, qv_text($texts, 'autoresponse_title'), $submission, $texts, $tokens);
    if ($invoiced) {
        $html = qv_html_before_end($html, qv_invoice_html($submission['payment'], $texts, $tokens, $html));
    }
    return array(
        // One submitter: never a list the submitter could make up.
        'to' => array($to[0]),
        'subject' => qv_mail_subject($custom, qv_text($texts, 'autoresponse_subject'), $submission, $tokens),
        'html' => $html,
        'headers' => $headers,
        'attachments' => array(),
    );
}

// The invoice in the submitter's mail: with no gateway, this mail is the
// only place the visitor learns what to pay, so it holds the order whatever
// the chosen template shows: the invoice label, the order's lines with the
// total, and the reference, total and currency the owner matches payments
// by. Lines the template already shows are not repeated.
function qv_invoice_html(array $payment, array $texts, array $tokens, string $html): string
{
    $part = '';
    if (isset($tokens['[_form_invoicetext_]'])) {
        $part .= '<h2 style="font-size:16px">' . $tokens['[_form_invoicetext_]'] . "</h2>\n";
    }
    if (isset($tokens['[_cart_summary_]']) && strpos($html, $tokens['[_cart_summary_]']) === false) {
        $part .= $tokens['[_cart_summary_]'] . "\n";
    }
    return $part . qv_payment_record_html($payment, $texts);
}

function qv_string_member(array $settings, string $key): string
{
    return isset($settings[$key]) && is_string($settings[$key]) ? $settings[$key] : '';
}

// ------------------------------------------------------------- addresses

// The addresses of an address setting: plain addresses and field tokens
// ("[email]"), separated by commas or semicolons. A token stands for the
// field's value, or for the addresses the form keeps for the chosen options
// of a contact list. Whatever is not one valid address is dropped. The
// addresses a visitor typed (a field's value, not a contact list's) are
// also added to `$aimed`.
function qv_mail_addresses(string $setting, array $submission, array &$aimed = array()): array
{
    $addresses = array();
    foreach (preg_split('/[,;]/', $setting) ?: array() as $part) {
        $part = trim($part);
        if ($part === '') {
            continue;
        }
        $candidates = array($part);
        $typed = false;
        if (preg_match('/^\[([A-Za-z][A-Za-z0-9_-]{0,63})\]$/', $part, $m) === 1) {
            $key = strtolower($m[1]);
            $candidates = qv_token_addresses($key, $submission);
            $typed = !isset($submission['fields'][$key]['rule']['contacts']) ||
                !is_array($submission['fields'][$key]['rule']['contacts']);
        }
        foreach ($candidates as $candidate) {
            if (!qv_is_header_address($candidate)) {
                continue;
            }
            if (!in_array($candidate, $addresses, true)) {
                $addresses[] = $candidate;
            }
            if ($typed && !in_array($candidate, $aimed, true)) {
                $aimed[] = $candidate;
            }
        }
    }
    return $addresses;
}

function qv_token_addresses(string $key, array $submission): array
{
    if (!isset($submission['fields'][$key])) {
        return array();
    }
    $field = $submission['fields'][$key];
    if ($field['hidden'] || $field['type'] === 'fileupload' || $field['type'] === 'password') {
        return array();
    }
    $contacts = isset($field['rule']['contacts']) && is_array($field['rule']['contacts'])
        ? $field['rule']['contacts'] : null;
    if ($contacts === null) {
        return $field['values'];
    }
    // A contact list: the addresses are the owner's, chosen by option; the
    // submitter picks among them and never names one.
    $addresses = array();
    foreach ($field['values'] as $value) {
        if (isset($contacts[$value]) && is_string($contacts[$value])) {
            $addresses[] = qv_restore_secret($contacts[$value]);
        }
    }
    return $addresses;
}

// One address that may stand in a header as it is: printable ASCII, no
// blank, no line break, nothing that could name a second address.
function qv_is_header_address(string $value): bool
{
    return preg_match('/^[\x21-\x7E]+$/', $value) === 1 && qv_is_email($value);
}

// ------------------------------------------------------- subject and body

// One line: the settings' subject (or ours) with the tokens as plain text.
function qv_mail_subject(array $custom, string $default, array $submission, array $tokens): string
{
    $subject = qv_string_member($custom, 'subject');
    if (trim($subject) === '') {
        $subject = $default;
    }
    $plain = array();
    foreach ($tokens as $token => $html) {
        $plain[$token] = html_entity_decode(strip_tags($html), ENT_QUOTES | ENT_HTML5, 'UTF-8');
    }
    $filled = preg_replace_callback(
        '/\[(_[a-z_]+_|[A-Za-z][A-Za-z0-9_-]{0,63})\]/',
        function (array $m) use ($submission, $plain): string {
            if (array_key_exists($m[0], $plain)) {
                return $plain[$m[0]];
            }
            if ($m[1][0] === '_') {
                return '';
            }
            $key = strtolower($m[1]);
            if (!isset($submission['fields'][$key])) {
                return $m[0];
            }
            $field = $submission['fields'][$key];
            return $field['hidden'] ? '' : implode(', ', $field['shown']);
        },
        $subject
    );
    $line = trim((string) preg_replace('/[\x00-\x1F\x7F\x{2028}\x{2029}]+/u', ' ', (string) $filled));
    if (preg_match('/^.{' . (QV_MAIL_SUBJECT_CHARS + 1) . '}/su', $line) === 1) {
        $line = (string) preg_replace('/^(.{' . QV_MAIL_SUBJECT_CHARS . '}).*$/su', '$1', $line);
    }
    return $line;
}

// The HTML body: the settings' template with its tokens filled, or a plain
// page of the results when the message has no template of its own.
function qv_mail_html(array $custom, string $title, array $submission, array $texts, array $tokens): string
{
    $body = qv_string_member($custom, 'body');
    $chosen = (isset($custom['is_present']) && $custom['is_present'] === true) ||
        qv_string_member($custom, 'key') !== '';
    if ($chosen && trim($body) !== '') {
        return qv_fill_tokens($body, $submission, $texts, $tokens);
    }
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" . qv_html($title) .
        "</title>\n</head>\n<body style=\"font-family:Helvetica,Arial,sans-serif;color:#333333\">\n<h1 " .
        "style=\"font-size:18px\">" . qv_html($title) . "</h1>\n" .
        qv_fill_tokens('[_form_results_]', $submission, $texts, $tokens) . "\n</body>\n</html>\n";
}

// A text version of the HTML body for mail programs that show no HTML.
function qv_mail_text(string $html): string
{
    // A line break of a value ("<br>" and the line feed written after it)
    // stands for one line feed as typed: it is set apart from the breaks of
    // the layout (the ends of paragraphs and rows, the line feeds of the
    // markup), which are tidied, and made a line feed again at the end.
    $text = str_replace("\x01", '', $html);
    $text = (string) preg_replace('~<(style|script|head|title)\b.*?</\1>~is', '', $text);
    $text = (string) preg_replace('~<br\b[^>]*>\r?\n?~i', "\x01", $text);
    $text = (string) preg_replace('~<(/p|/tr|/h[1-6]|/div|/li|/table)\b[^>]*>~i', "\n", $text);
    $text = (string) preg_replace('~</t[dh]>~i', "\t", $text);
    $text = html_entity_decode(strip_tags($text), ENT_QUOTES | ENT_HTML5, 'UTF-8');
    $text = (string) preg_replace('/[ \t]*\n[ \t]*/', "\n", $text);
    $text = (string) preg_replace("/\n{3,}/", "\n\n", $text);
    return str_replace("\x01", "\n", trim($text)) . "\n";
}

// The uploaded files the form attaches to the notification.
function qv_mail_attachments(array $submission): array
{
    $attachments = array();
    $total = 0;
    foreach ($submission['fields'] as $field) {
        if ($field['type'] !== 'fileupload' || $field['hidden'] || !isset($field['file']['path']) ||
            !isset($field['rule']['attach']) || $field['rule']['attach'] !== true) {
            continue;
        }
        $size = @filesize($field['file']['path']);
        if ($size === false || $total + $size > QV_MAIL_ATTACHMENT_BYTES) {
            continue;
        }
        $total += $size;
        $attachments[] = array(
            'path' => $field['file']['path'],
            'name' => $field['file']['client_name'] !== '' ? $field['file']['client_name']
                : $field['file']['stored'],
            'extension' => $field['file']['extension'],
        );
    }
    return $attachments;
}

// ---------------------------------------------------------------- sending

// '' when the message was handed over, else what went wrong.
function qv_deliver_mail(array $message, array $user): string
{
    if ($user['mail_transport'] !== 'mail') {
        // Only PHP's mail function is offered: a transport we do not have
        // must not pass for delivered mail.
        return 'the mail transport "' . preg_replace('/[^a-z0-9_-]/i', '', $user['mail_transport']) .
            '" is not available';
    }
    list($headers, $body) = qv_mime_message($message);
    $lines = array();
    foreach ($headers as $name => $value) {
        $lines[] = $name . ': ' . $value;
    }
    $sent = @mail(implode(', ', $message['to']), qv_mime_header($message['subject'], true), $body,
        implode("\r\n", $lines));
    return $sent ? '' : 'the mail transport refused the message';
}

// The headers (besides To and Subject) and the body of a message: HTML with
// its text version, and the attachments when there are any.
function qv_mime_message(array $message): array
{
    $headers = $message['headers'];
    $headers['Date'] = date(DATE_RFC2822);
    $headers['MIME-Version'] = '1.0';
    $alternative = 'qv-alt-' . bin2hex(random_bytes(12));
    $parts = "--" . $alternative . "\r\n" . qv_mime_text_part('text/plain', qv_mail_text($message['html'])) .
        "--" . $alternative . "\r\n" . qv_mime_text_part('text/html', $message['html']) .
        "--" . $alternative . "--\r\n";
    if (count($message['attachments']) === 0) {
        $headers['Content-Type'] = 'multipart/alternative; boundary="' . $alternative . '"';
        return array($headers, $parts);
    }
    $mixed = 'qv-mix-' . bin2hex(random_bytes(12));
    $headers['Content-Type'] = 'multipart/mixed; boundary="' . $mixed . '"';
    $body = "--" . $mixed . "\r\nContent-Type: multipart/alternative; boundary=\"" . $alternative .
        "\"\r\n\r\n" . $parts;
    foreach ($message['attachments'] as $attachment) {
        $data = @file_get_contents($attachment['path']);
        if ($data === false) {
            continue;
        }
        $name = qv_mail_file_name($attachment['name']);
        // The content type's name, for the mail programs that read only
        // that one, as encoded words on lines of their own.
        $body .= "--" . $mixed . "\r\n" .
            'Content-Type: ' . qv_mime_type($attachment['extension']) . ";\r\n name=\"" .
            qv_mime_header($name, true) . "\"\r\n" .
            "Content-Disposition: attachment;\r\n " . qv_mime_file_name($name) . "\r\n" .
            "Content-Transfer-Encoding: base64\r\n\r\n" .
            chunk_split(base64_encode($data), 76, "\r\n");
    }
    return array($headers, $body . "--" . $mixed . "--\r\n");
}

function qv_mime_text_part(string $type, string $text): string
{
    return 'Content-Type: ' . $type . "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" .
        chunk_split(base64_encode($text), 76, "\r\n");
}

// A header text: as it is when it is plain printable ASCII, else as
// encoded words (RFC 2047) cut between characters, never inside one. With
// `$fold` each encoded word after the first goes on a line of its own, so
// that no line of the header comes near the 998 characters the mail
// standard allows: each word is at most 64 characters, which keeps even the
// first line, behind "Subject: ", within the 78 it recommends. PHP's mail
// function keeps such folds.
function qv_mime_header(string $text, bool $fold = false): string
{
    $text = (string) preg_replace('/[\x00-\x1F\x7F]/', ' ', $text);
    if (preg_match('/^[\x20-\x7E]*$/', $text) === 1 && strpos($text, '=?') === false) {
        return $text;
    }
    preg_match_all('/./us', $text, $characters);
    $words = array();
    $chunk = '';
    foreach ($characters[0] as $character) {
        if (strlen($chunk . $character) > 39) {
            $words[] = '=?UTF-8?B?' . base64_encode($chunk) . '?=';
            $chunk = '';
        }
        $chunk .= $character;
    }
    if ($chunk !== '') {
        $words[] = '=?UTF-8?B?' . base64_encode($chunk) . '?=';
    }
    return implode($fold ? "\r\n " : ' ', $words);
}

// The name an attachment has in the mail: the visitor's, without what no
// header may carry (control characters, and the quotes and backslashes of
// a quoted parameter), cut to a length a person reads when it is longer,
// its extension kept.
function qv_mail_file_name(string $name): string
{
    $name = str_replace(array('"', '\\'), '_', (string) preg_replace('/[\x00-\x1F\x7F]/', '', $name));
    if ($name === '') {
        return 'attachment';
    }
    if (qv_length($name) <= QV_MAIL_FILE_NAME_CHARS) {
        return $name;
    }
    $dot = strrpos($name, '.');
    $extension = $dot !== false && $dot > 0 && preg_match('/^\.[A-Za-z0-9]{1,10}$/', substr($name, $dot)) === 1
        ? substr($name, $dot) : '';
    preg_match('/^.{0,' . (QV_MAIL_FILE_NAME_CHARS - strlen($extension)) . '}/su', $name, $start);
    return $start[0] . $extension;
}

// The file name parameter of the attachment: as it is when it is short
// plain ASCII, else in the standard form for other and long parameters
// (RFC 2231): percent-encoded UTF-8, in numbered pieces of whole
// characters, each piece on a line of its own. A name holding "=?" goes in
// that form too: many mail programs read an encoded word even inside a
// quoted parameter, and would show a name other than the one stored.
function qv_mime_file_name(string $name): string
{
    if (preg_match('/^[\x20-\x7E]+$/', $name) === 1 && strlen($name) <= QV_MAIL_FILE_NAME_PIECE &&
        strpos($name, '=?') === false) {
        return 'filename="' . $name . '"';
    }
    preg_match_all('/./us', $name, $characters);
    $pieces = array('');
    foreach ($characters[0] as $character) {
        $encoded = rawurlencode($character);
        if (strlen(end($pieces) . $encoded) > QV_MAIL_FILE_NAME_PIECE) {
            $pieces[] = '';
        }
        $pieces[count($pieces) - 1] .= $encoded;
    }
    if (count($pieces) === 1) {
        return 'filename*=UTF-8\'\'' . $pieces[0];
    }
    $lines = array();
    foreach ($pieces as $i => $piece) {
        $lines[] = 'filename*' . $i . '*=' . ($i === 0 ? 'UTF-8\'\'' : '') . $piece;
    }
    return implode(";\r\n ", $lines);
}

function qv_mime_type(string $extension): string
{
    $types = array(
        'pdf' => 'application/pdf', 'txt' => 'text/plain', 'csv' => 'text/csv',
        'png' => 'image/png', 'jpg' => 'image/jpeg', 'jpeg' => 'image/jpeg', 'gif' => 'image/gif',
        'webp' => 'image/webp', 'zip' => 'application/zip', 'doc' => 'application/msword',
        'docx' => 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
        'xls' => 'application/vnd.ms-excel',
        'xlsx' => 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
        'odt' => 'application/vnd.oasis.opendocument.text', 'rtf' => 'application/rtf',
    );
    return isset($types[$extension]) ? $types[$extension] : 'application/octet-stream';
}
