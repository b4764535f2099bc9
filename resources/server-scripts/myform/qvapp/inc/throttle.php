<?php
// How often the auto-response may go out. It mails whatever address the
// submitter types, with text the submitter chose: without a bound, the form
// is a free relay that sends strangers mail in the owner's name. A person
// sends a form a few times at most, so a bound per address and per client
// within the hour holds back only the relay.
//
// The counts live in the storage folder, in a file of their own that the
// writers hold locked while they read and rewrite it; it keeps salted
// hashes of the addresses, never the addresses. The file starts with a PHP
// statement that ends any request for it, like the form's configuration.
declare(strict_types=1);

const QV_THROTTLE_NAME = 'auto-responses.php';
const QV_THROTTLE_HEAD = "<?php exit(0); ?>\n";
const QV_THROTTLE_WINDOW = 3600;
// Entries kept at most: a stream of new addresses cannot grow the file
// beyond this; the oldest windows go first.
const QV_THROTTLE_ENTRIES = 20000;

// '' when one more auto-response to `$address` for the client `$client`
// may go out now, which is then counted; else why not, for the failure
// log (naming neither the address nor the client). Limits of 0 or less
// switch the bound off. A state that cannot be kept holds nothing back: the
// limit is a defence, not a condition of answering people.
function qv_throttle_auto_response(string $storage, string $address, string $client, array $user): string
{
    $limits = array(
        'address' => (int) $user['auto_responses_per_address'],
        'client' => (int) $user['auto_responses_per_client'],
    );
    $path = $storage . DIRECTORY_SEPARATOR . QV_THROTTLE_NAME;
    if (!is_dir($storage) && !@mkdir($storage, 0750, true) && !is_dir($storage)) {
        return '';
    }
    $handle = @fopen($path, 'c+b');
    if ($handle === false) {
        return '';
    }
    if (!flock($handle, LOCK_EX)) {
        fclose($handle);
        return '';
    }
    $state = qv_throttle_read($handle);
    $now = time();
    $window = $now - $now % QV_THROTTLE_WINDOW;
    foreach ($state['counts'] as $key => $entry) {
        if ($entry[0] !== $window) {
            unset($state['counts'][$key]);
        }
    }
    $keys = array(
        'address' => hash_hmac('sha256', 'a:' . strtolower($address), $state['salt']),
        'client' => hash_hmac('sha256', 'c:' . $client, $state['salt']),
    );
    $refusal = '';
    foreach ($keys as $kind => $key) {
        $count = isset($state['counts'][$key]) ? $state['counts'][$key][1] : 0;
        if ($limits[$kind] > 0 && $count >= $limits[$kind]) {
            $refusal = 'the auto-response was held back: ' . $limits[$kind] . ' went to the same ' .
                ($kind === 'address' ? 'address' : 'client') . ' within the hour';
            break;
        }
    }
    if ($refusal === '') {
        foreach ($keys as $key) {
            $count = isset($state['counts'][$key]) ? $state['counts'][$key][1] : 0;
            $state['counts'][$key] = array($window, $count + 1);
        }
        if (count($state['counts']) > QV_THROTTLE_ENTRIES) {
            $state['counts'] = array_slice($state['counts'], -QV_THROTTLE_ENTRIES, null, true);
        }
        $text = QV_THROTTLE_HEAD . json_encode($state) . "\n";
        ftruncate($handle, 0);
        rewind($handle);
        fwrite($handle, $text);
        fflush($handle);
    }
    flock($handle, LOCK_UN);
    fclose($handle);
    return $refusal;
}

// The state of a locked file: array('salt' => text, 'counts' => array(key
// => array(window start, count))). A new or damaged file starts afresh with
// a new salt.
function qv_throttle_read($handle): array
{
    rewind($handle);
    $text = stream_get_contents($handle);
    $state = null;
    if (is_string($text) && strncmp($text, QV_THROTTLE_HEAD, strlen(QV_THROTTLE_HEAD)) === 0) {
        $state = json_decode(substr($text, strlen(QV_THROTTLE_HEAD)), true);
    }
    $fresh = array('salt' => bin2hex(random_bytes(16)), 'counts' => array());
    if (!is_array($state) || !isset($state['salt']) || !is_string($state['salt']) ||
        !isset($state['counts']) || !is_array($state['counts'])) {
        return $fresh;
    }
    $counts = array();
    foreach ($state['counts'] as $key => $entry) {
        if (is_string($key) && is_array($entry) && count($entry) === 2 && is_int($entry[0]) &&
            is_int($entry[1])) {
            $counts[$key] = array($entry[0], $entry[1]);
        }
    }
    return array('salt' => $state['salt'], 'counts' => $counts);
}
