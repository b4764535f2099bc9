<?php
// Subscribing the submitter to the form's mailing lists (the service's API
// 3.0): for every list the settings carry, when its subscribe rule holds,
// the submitter's address is added as a new member with the fields the
// owner matched to the list's fields.
//
// Whoever posts the form may type anybody's address, so a post never
// changes what the list holds of an existing member: not the fields, not
// the status. The one change it asks for is a new subscription of an
// address that left the list (or never joined it), and that only as
// "pending", which the service confirms with the person by mail before it
// counts. An unsubscribe rule that holds is not carried out at all: the
// service has no way to ask the person first, and a stranger could take
// anybody off the list. The owner hears of it, so that the owner can do it
// for the person who asked: the notification states the address and the
// list, the stored submission names the list (qv_unsubscribe_requests),
// and the log has a line with the submission's reference.
//
// The request leaves over HTTPS with the certificate and host name checked,
// against the service's domain of user.cfg.php (the data centre named in the
// API key goes in front of it). The time-out given there bounds all the
// requests of one submission together: the visitor waits for the page while
// they run. Plain PHP streams, so that a host without the curl extension
// subscribes too.
//
// By then the submission is kept: a service that refuses or does not answer
// costs the visitor the subscription, never the submission. The log says
// why, the owner's notification names the lists the address is not on, and
// the visitor's confirmation says that the subscription could not be made.
declare(strict_types=1);

// Members a form may ask to join again, through the service's confirmation.
const QV_LIST_REJOINING = array('unsubscribed', 'transactional', 'archived');

// array('status' => 'subscribed' | 'not configured' | 'failed', 'problem' =>
// text for the failure log, 'notes' => lines for the log that are no
// failure of the submission, 'failed' => the lists the address could not be
// put on: array of array('list' => its name, 'address')).
function qv_subscribe_mailing_lists(array $configuration, array $submission, array $user): array
{
    $key = trim(qv_setting($configuration, array('mailchimp', 'apiKey')));
    $requests = array();
    $notes = array();
    foreach (qv_mailing_lists($configuration) as $list) {
        $request = qv_list_request($list, $submission);
        if ($request === null) {
            continue;
        }
        if ($request['unsubscribe']) {
            $notes[] = 'list "' . qv_log_text($list['listid']) . '": the submission asks to unsubscribe its ' .
                'address; that was not done, since the service cannot have the person confirm it (the ' .
                'notification and the stored submission name the request: unsubscribe the address yourself ' .
                'if it was the person\'s wish)';
            continue;
        }
        $requests[] = $request;
    }
    if (count($requests) === 0) {
        return array('status' => 'not configured', 'problem' => '', 'notes' => $notes, 'failed' => array());
    }
    $host = qv_list_host($key, $user['mailing_list_domain']);
    $timeout = max(1, (int) $user['mailing_list_timeout']);
    $deadline = microtime(true) + $timeout;
    $problems = array();
    $failed = array();
    foreach ($requests as $request) {
        if ($host === '') {
            $problem = 'the API key names no data centre of the mailing-list service';
        } elseif (microtime(true) >= $deadline) {
            $problem = 'not asked: the lists before it took the ' . $timeout . ' s the service is given';
        } else {
            $problem = qv_list_subscribe($request, $host, $key, $user, $deadline);
        }
        if ($problem !== '') {
            $problems[] = 'list "' . qv_log_text($request['list']) . '": ' . $problem;
            $failed[] = array('list' => $request['name'], 'address' => $request['address']);
        }
    }
    return count($problems) > 0
        ? array('status' => 'failed', 'problem' => implode('; ', $problems), 'notes' => $notes, 'failed' => $failed)
        : array('status' => 'subscribed', 'problem' => '', 'notes' => $notes, 'failed' => array());
}

// The lists of the settings a submission may be on.
function qv_mailing_lists(array $configuration): array
{
    $key = trim(qv_setting($configuration, array('mailchimp', 'apiKey')));
    $lists = qv_setting_value($configuration, array('mailchimp', 'lists'));
    if ($key === '' || !is_array($lists)) {
        return array();
    }
    return array_values(array_filter($lists, function ($list): bool {
        return is_array($list) && isset($list['is_present']) && $list['is_present'] === true &&
            isset($list['listid']) && is_string($list['listid']) && $list['listid'] !== '';
    }));
}

// Whether a submission of the form can ask to leave a list: its stored
// records then have a place for the lists it asks to leave.
function qv_lists_take_unsubscribes(array $configuration): bool
{
    foreach (qv_mailing_lists($configuration) as $list) {
        $rule = isset($list['action']['unsubscribe']['condition']) ? $list['action']['unsubscribe']['condition'] : '';
        if (is_string($rule) && $rule !== '' && $rule !== 'never') {
            return true;
        }
    }
    return false;
}

// The lists the submission asks to leave: array of array('list' => its
// name (its id when it has none), 'address').
function qv_unsubscribe_requests(array $configuration, array $submission): array
{
    $asked = array();
    foreach (qv_mailing_lists($configuration) as $list) {
        $request = qv_list_request($list, $submission);
        if ($request !== null && $request['unsubscribe']) {
            $asked[] = array('list' => $request['name'], 'address' => $request['address']);
        }
    }
    return $asked;
}

// The lists the submission asks to leave, as its stored records name them.
function qv_unsubscribe_lists(array $submission): string
{
    return implode(', ', array_map(function (array $request): string {
        return $request['list'];
    }, isset($submission['unsubscribe']) ? $submission['unsubscribe'] : array()));
}

// What the owner's notification says of the mailing lists: the lists the
// submission asks to leave, and those the address could not be put on
// ($submission['lists_failed'], with the reference the log has them under);
// '' when there is neither.
function qv_mailing_list_html(array $submission, array $texts): string
{
    $html = '';
    if (isset($submission['unsubscribe']) && count($submission['unsubscribe']) > 0) {
        $html .= qv_list_requests_html($submission['unsubscribe'], 'qv-unsubscribe', 'unsubscribe_request',
            qv_text($texts, 'unsubscribe_not_done'), $texts);
    }
    if (isset($submission['lists_failed']) && count($submission['lists_failed']) > 0) {
        $reference = isset($submission['reference']) ? (string) $submission['reference'] : '';
        $html .= ($html !== '' ? "\n" : '') . qv_list_requests_html($submission['lists_failed'],
            'qv-subscription-failed', 'subscription_failed', qv_text($texts, 'subscription_failed_note', $reference),
            $texts);
    }
    return $html;
}

function qv_list_requests_html(array $requests, string $class, string $key, string $note, array $texts): string
{
    $rows = '';
    foreach ($requests as $request) {
        $rows .= '<tr><th>' . qv_html(qv_text($texts, $key, $request['list'])) . '</th><td>' .
            qv_html($request['address']) . "</td></tr>\n";
    }
    return '<table class="' . $class . "\">\n" . $rows . "</table>\n<p>" . qv_html($note) . '</p>';
}

// Adds the member; '' when the list holds the address as it should now,
// else what went wrong. A member the list knows already is left as it is,
// unless it left the list: then it is asked, through the service's
// confirmation, whether it wants to join again.
function qv_list_subscribe(array $request, string $host, string $key, array $user, float $deadline): string
{
    $members = '/3.0/lists/' . rawurlencode($request['list']) . '/members';
    $answer = qv_https_request('POST', $host, $members, $request['body'], $key, $user, $deadline);
    if ($answer['status'] === 200) {
        return '';
    }
    if ($answer['status'] !== 400 || qv_service_title($answer['body']) !== 'Member Exists') {
        return qv_list_failure($answer);
    }
    $member = $members . '/' . md5(strtolower($request['body']['email_address']));
    $answer = qv_https_request('GET', $host, $member, array(), $key, $user, $deadline);
    if ($answer['status'] !== 200) {
        return qv_list_failure($answer);
    }
    $known = json_decode($answer['body'], true);
    $status = is_array($known) && isset($known['status']) && is_string($known['status']) ? $known['status'] : '';
    if (!in_array($status, QV_LIST_REJOINING, true)) {
        return '';
    }
    $answer = qv_https_request('PATCH', $host, $member, array('status' => 'pending'), $key, $user, $deadline);
    return $answer['status'] === 200 ? '' : qv_list_failure($answer);
}

function qv_list_failure(array $answer): string
{
    return $answer['status'] === 0 ? $answer['problem']
        : 'the service answered ' . $answer['status'] . ' ' . qv_log_text(qv_service_error($answer['body']));
}

// What one list asks for: array('list' => its id, 'name' => its name (its
// id when it has none), 'unsubscribe' => bool, 'address', 'body' => the new
// member), or null when neither rule holds or the submission holds no
// address.
function qv_list_request(array $list, array $submission)
{
    $subscribe = qv_list_rule_holds($list, 'subscribe', 'always', $submission);
    $unsubscribe = !$subscribe && qv_list_rule_holds($list, 'unsubscribe', 'never', $submission);
    if (!$subscribe && !$unsubscribe) {
        return null;
    }
    $addressField = isset($list['subscribe']['email_address_field']) && is_string($list['subscribe']['email_address_field'])
        ? strtolower($list['subscribe']['email_address_field']) : '';
    $address = qv_list_field_values($submission, $addressField);
    if (count($address) !== 1 || !qv_is_email($address[0])) {
        return null;
    }
    $name = isset($list['name']) && is_string($list['name']) && trim($list['name']) !== ''
        ? trim($list['name']) : $list['listid'];
    if ($unsubscribe) {
        return array('list' => $list['listid'], 'name' => $name, 'unsubscribe' => true, 'body' => array(),
            'address' => $address[0]);
    }
    $doubleOptIn = !isset($list['subscribe']['double_optin']) || $list['subscribe']['double_optin'] !== false;
    $body = array('email_address' => $address[0], 'status' => $doubleOptIn ? 'pending' : 'subscribed',
        'email_type' => 'html');
    $merge = array();
    $interests = array();
    $tags = isset($list['merge_tags']) && is_array($list['merge_tags']) ? $list['merge_tags'] : array();
    foreach ($tags as $tag) {
        if (!is_array($tag) || !isset($tag['tag']) || !is_string($tag['tag']) || $tag['tag'] === 'EMAIL') {
            continue;
        }
        $match = isset($tag['qv_name']) ? $tag['qv_name'] : '';
        if (is_array($match)) {
            // A field of parts: the address or the birthday.
            $parts = array();
            foreach ($match as $part => $name) {
                $values = is_string($name) ? qv_list_field_values($submission, strtolower($name)) : array();
                $parts[(string) $part] = implode(', ', $values);
            }
            if (implode('', $parts) === '') {
                continue;
            }
            $merge[$tag['tag']] = isset($parts['MM']) || isset($parts['DD'])
                ? (isset($parts['MM']) ? $parts['MM'] : '') . '/' . (isset($parts['DD']) ? $parts['DD'] : '')
                : $parts;
            continue;
        }
        if (!is_string($match) || $match === '') {
            continue;
        }
        $values = qv_list_field_values($submission, strtolower($match));
        if (isset($tag['isGrouping']) && $tag['isGrouping'] === true) {
            $choices = isset($tag['choices']) && is_array($tag['choices']) ? $tag['choices'] : array();
            $ids = isset($tag['groupingIDs']) && is_array($tag['groupingIDs']) ? $tag['groupingIDs'] : array();
            foreach ($choices as $i => $choice) {
                if (isset($ids[$i]) && is_string($ids[$i]) && $ids[$i] !== '') {
                    $interests[$ids[$i]] = in_array($choice, $values, true);
                }
            }
        } elseif (count($values) > 0) {
            $merge[$tag['tag']] = implode(', ', $values);
        }
    }
    if (count($merge) > 0) {
        $body['merge_fields'] = $merge;
    }
    if (count($interests) > 0) {
        $body['interests'] = $interests;
    }
    return array('list' => $list['listid'], 'name' => $name, 'unsubscribe' => false, 'body' => $body,
        'address' => $address[0]);
}

// Whether a list's rule holds: "always", "never", or "fields", which holds
// when the named field (in view) has the value; a rule without a value
// names the field alone and holds when it is answered (an option picked, a
// box ticked), as the settings window offers it and earlier projects have
// it.
function qv_list_rule_holds(array $list, string $which, string $default, array $submission): bool
{
    $rule = isset($list['action'][$which]) && is_array($list['action'][$which]) ? $list['action'][$which] : array();
    $condition = isset($rule['condition']) && is_string($rule['condition']) && $rule['condition'] !== ''
        ? $rule['condition'] : $default;
    if ($condition === 'always') {
        return true;
    }
    if ($condition !== 'fields') {
        return false;
    }
    $name = isset($rule['qv_name']) && is_string($rule['qv_name']) ? strtolower($rule['qv_name']) : '';
    $value = isset($rule['qv_value']) && is_string($rule['qv_value']) ? $rule['qv_value'] : '';
    $values = qv_list_field_values($submission, $name);
    return $name !== '' && ($value === '' ? count($values) > 0 : in_array($value, $values, true));
}

function qv_list_field_values(array $submission, string $key): array
{
    if ($key === '' || !isset($submission['fields'][$key])) {
        return array();
    }
    $field = $submission['fields'][$key];
    if ($field['hidden'] || $field['type'] === 'fileupload' || $field['type'] === 'password') {
        return array();
    }
    return array_values(array_filter($field['values'], function (string $value): bool {
        return trim($value) !== '';
    }));
}

// "<data centre>.<domain>" from a key "<secret>-<data centre>"; '' when the
// key or the domain is not usable as a host name.
function qv_list_host(string $key, string $domain): string
{
    $dash = strrpos($key, '-');
    $centre = $dash === false ? '' : substr($key, $dash + 1);
    $domain = strtolower(trim($domain));
    if (preg_match('/^[a-z]{1,8}[0-9]{0,4}$/', $centre) !== 1 ||
        preg_match('/^[a-z0-9-]+(\.[a-z0-9-]+)*(:\d{1,5})?$/', $domain) !== 1) {
        return '';
    }
    return $centre . '.' . $domain;
}

function qv_service_title(string $body): string
{
    $document = json_decode($body, true);
    return is_array($document) && isset($document['title']) && is_string($document['title'])
        ? $document['title'] : '';
}

function qv_service_error(string $body): string
{
    $document = json_decode($body, true);
    if (is_array($document)) {
        $title = isset($document['title']) && is_string($document['title']) ? $document['title'] : '';
        $detail = isset($document['detail']) && is_string($document['detail']) ? $document['detail'] : '';
        return trim($title . ': ' . $detail, ': ');
    }
    return '';
}

// A text from outside as one short line of the failure log.
function qv_log_text(string $text): string
{
    $line = (string) preg_replace('/[\x00-\x1F\x7F]+/', ' ', $text);
    return strlen($line) > 200 ? substr($line, 0, 200) . '...' : $line;
}

// ----------------------------------------------------------------- HTTPS

// One JSON request with the key as the password of basic authentication,
// given up at `$deadline` (microtime): array('status' => HTTP status or 0,
// 'body', 'problem' when 0). Names under "localhost" are the machine itself
// (RFC 6761), as curl has it.
function qv_https_request(string $method, string $host, string $path, array $body, string $key, array $user,
    float $deadline): array
{
    $port = 443;
    $name = $host;
    if (preg_match('/^(.*):(\d{1,5})$/', $host, $m) === 1) {
        $name = $m[1];
        $port = (int) $m[2];
    }
    $timeout = max(1, (int) $user['mailing_list_timeout']);
    $address = $name === 'localhost' || substr($name, -10) === '.localhost' ? '127.0.0.1' : gethostbyname($name);
    if ($address === $name) {
        return array('status' => 0, 'body' => '', 'problem' => 'the host ' . $name . ' is unknown');
    }
    $ssl = array(
        'verify_peer' => true,
        'verify_peer_name' => true,
        'peer_name' => $name,
        'SNI_enabled' => true,
        'allow_self_signed' => false,
        'disable_compression' => true,
    );
    $caFile = $user['mailing_list_ca_file'];
    if ($caFile !== '') {
        $ssl['cafile'] = $caFile;
    }
    $errorNumber = 0;
    $errorText = '';
    $stream = @stream_socket_client('ssl://' . $address . ':' . $port, $errorNumber, $errorText,
        max(0.001, $deadline - microtime(true)), STREAM_CLIENT_CONNECT, stream_context_create(array('ssl' => $ssl)));
    if ($stream === false) {
        $reason = error_get_last();
        return array('status' => 0, 'body' => '', 'problem' => 'no secure connection to ' . $name . ': ' .
            qv_log_text($errorText !== '' ? $errorText : (is_array($reason) ? $reason['message'] : 'refused')));
    }
    // A GET carries no body.
    $json = $method === 'GET' ? '' : (string) json_encode($body, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE);
    $request = $method . ' ' . $path . " HTTP/1.1\r\nHost: " . $host . "\r\n" .
        'Authorization: Basic ' . base64_encode('qvapp:' . $key) . "\r\n" .
        "User-Agent: QuorvelFormApp/1.0\r\nAccept: application/json\r\n" .
        ($method === 'GET' ? '' : "Content-Type: application/json\r\nContent-Length: " . strlen($json) . "\r\n") .
        "Connection: close\r\n\r\n" . $json;
    $answer = '';
    $written = 0;
    while ($written < strlen($request)) {
        $left = max(0.001, $deadline - microtime(true));
        stream_set_timeout($stream, (int) floor($left), (int) (($left - floor($left)) * 1000000));
        $count = @fwrite($stream, substr($request, $written));
        if ($count === false || $count === 0) {
            fclose($stream);
            return array('status' => 0, 'body' => '', 'problem' => 'the request to ' . $name . ' could not be sent');
        }
        $written += $count;
    }
    while (!feof($stream)) {
        $left = $deadline - microtime(true);
        if ($left <= 0) {
            break;
        }
        stream_set_timeout($stream, (int) floor($left), (int) (($left - floor($left)) * 1000000));
        $chunk = fread($stream, 8192);
        $meta = stream_get_meta_data($stream);
        if ($meta['timed_out']) {
            break;
        }
        if ($chunk === false) {
            break;
        }
        $answer .= $chunk;
        if (strlen($answer) > 1048576) {
            break;
        }
    }
    $complete = feof($stream);
    fclose($stream);
    if (!$complete) {
        return array('status' => 0, 'body' => '', 'problem' => 'no answer from ' . $name . ' within the ' .
            $timeout . ' s the service is given');
    }
    return qv_http_answer($answer);
}

// Status and body of an HTTP/1.x answer, chunked or not.
function qv_http_answer(string $answer): array
{
    $end = strpos($answer, "\r\n\r\n");
    if ($end === false || preg_match('~^HTTP/1\.[01] (\d{3})~', $answer, $m) !== 1) {
        return array('status' => 0, 'body' => '', 'problem' => 'the service sent no readable answer');
    }
    $head = substr($answer, 0, $end);
    $body = substr($answer, $end + 4);
    if (preg_match('/^Transfer-Encoding:\s*chunked/im', $head) === 1) {
        $decoded = '';
        while (preg_match('/^([0-9a-fA-F]+)[^\r\n]*\r\n/', $body, $c) === 1) {
            $size = hexdec($c[1]);
            if ($size === 0) {
                break;
            }
            $decoded .= substr($body, strlen($c[0]), (int) $size);
            $body = substr($body, strlen($c[0]) + (int) $size + 2);
        }
        $body = $decoded;
    }
    return array('status' => (int) $m[1], 'body' => $body, 'problem' => '');
}
