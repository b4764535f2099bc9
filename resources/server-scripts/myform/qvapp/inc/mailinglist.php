<?php
// Subscribing the submitter to the form's mailing lists (the service's API
// 3.0): for every list the settings carry, when its subscribe rule holds,
// the submitter's address is added or updated as a member with the fields
// the owner matched to the list's fields; when instead its unsubscribe rule
// holds, the member is unsubscribed.
//
// The request leaves over HTTPS with the certificate and host name checked,
// against the service's domain of user.cfg.php (the data centre named in the
// API key goes in front of it), within the time-out given there. Plain PHP
// streams, so that a host without the curl extension subscribes too.
declare(strict_types=1);

// array('status' => 'subscribed' | 'not configured' | 'failed', 'problem' =>
// text for the failure log).
function qv_subscribe_mailing_lists(array $configuration, array $submission, array $user): array
{
    $key = trim(qv_setting($configuration, array('mailchimp', 'apiKey')));
    $lists = qv_setting_value($configuration, array('mailchimp', 'lists'));
    if ($key === '' || !is_array($lists) || count($lists) === 0) {
        return array('status' => 'not configured', 'problem' => '');
    }
    $requests = array();
    foreach ($lists as $list) {
        if (!is_array($list) || !isset($list['is_present']) || $list['is_present'] !== true ||
            !isset($list['listid']) || !is_string($list['listid']) || $list['listid'] === '') {
            continue;
        }
        $request = qv_list_request($list, $submission);
        if ($request !== null) {
            $requests[] = $request;
        }
    }
    if (count($requests) === 0) {
        return array('status' => 'not configured', 'problem' => '');
    }
    $host = qv_list_host($key, $user['mailing_list_domain']);
    if ($host === '') {
        return array('status' => 'failed', 'problem' => 'the API key names no data centre of the mailing-list service');
    }
    $problems = array();
    foreach ($requests as $request) {
        $answer = qv_https_request($request['method'], $host, $request['path'], $request['body'], $key, $user);
        // Unsubscribing someone who never subscribed is no fault.
        $ok = $answer['status'] === 200 || ($request['method'] === 'PATCH' && $answer['status'] === 404);
        if (!$ok) {
            $problems[] = 'list "' . qv_log_text($request['list']) . '": ' . ($answer['status'] === 0
                ? $answer['problem'] : 'the service answered ' . $answer['status'] . ' ' .
                qv_log_text(qv_service_error($answer['body'])));
        }
    }
    return count($problems) > 0
        ? array('status' => 'failed', 'problem' => implode('; ', $problems))
        : array('status' => 'subscribed', 'problem' => '');
}

// The request one list asks for, or null when neither rule holds or the
// submission holds no address.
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
    $email = $address[0];
    $path = '/3.0/lists/' . rawurlencode($list['listid']) . '/members/' . md5(strtolower($email));
    if ($unsubscribe) {
        return array('list' => $list['listid'], 'method' => 'PATCH', 'path' => $path,
            'body' => array('status' => 'unsubscribed'));
    }
    $doubleOptIn = !isset($list['subscribe']['double_optin']) || $list['subscribe']['double_optin'] !== false;
    $body = array('email_address' => $email, 'status_if_new' => $doubleOptIn ? 'pending' : 'subscribed',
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
    return array('list' => $list['listid'], 'method' => 'PUT', 'path' => $path, 'body' => $body);
}

// Whether a list's rule holds: "always", "never", or "fields", which holds
// when the named field (in view) has the value.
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
    return $name !== '' && in_array($value, qv_list_field_values($submission, $name), true);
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

// One JSON request with the key as the password of basic authentication:
// array('status' => HTTP status or 0, 'body', 'problem' when 0). Names
// under "localhost" are the machine itself (RFC 6761), as curl has it.
function qv_https_request(string $method, string $host, string $path, array $body, string $key, array $user): array
{
    $port = 443;
    $name = $host;
    if (preg_match('/^(.*):(\d{1,5})$/', $host, $m) === 1) {
        $name = $m[1];
        $port = (int) $m[2];
    }
    $timeout = max(1, (int) $user['mailing_list_timeout']);
    $deadline = microtime(true) + $timeout;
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
    $stream = @stream_socket_client('ssl://' . $address . ':' . $port, $errorNumber, $errorText, $timeout,
        STREAM_CLIENT_CONNECT, stream_context_create(array('ssl' => $ssl)));
    if ($stream === false) {
        $reason = error_get_last();
        return array('status' => 0, 'body' => '', 'problem' => 'no secure connection to ' . $name . ': ' .
            qv_log_text($errorText !== '' ? $errorText : (is_array($reason) ? $reason['message'] : 'refused')));
    }
    $json = json_encode($body, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE);
    $request = $method . ' ' . $path . " HTTP/1.1\r\nHost: " . $host . "\r\n" .
        'Authorization: Basic ' . base64_encode('qvapp:' . $key) . "\r\n" .
        "User-Agent: QuorvelFormApp/1.0\r\nAccept: application/json\r\n" .
        "Content-Type: application/json\r\nContent-Length: " . strlen((string) $json) . "\r\n" .
        "Connection: close\r\n\r\n" . $json;
    $answer = '';
    $written = 0;
    while ($written < strlen($request)) {
        stream_set_timeout($stream, max(1, (int) ceil($deadline - microtime(true))));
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
        return array('status' => 0, 'body' => '', 'problem' => 'no answer from ' . $name . ' within ' . $timeout . ' s');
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
