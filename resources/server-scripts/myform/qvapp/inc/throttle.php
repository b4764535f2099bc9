<?php
// How often mail a visitor aims may go out: the auto-response, and every
// recipient of the notification the settings take from a field of the
// submission. Such mail goes to whatever address the submitter types, with
// text the submitter chose, the notification with the submitter's uploads
// too: without a bound, the form is a free relay that sends strangers mail
// in the owner's name. A person sends a form a few times at most, so bounds
// within the last hour per address, per client and for the whole form hold
// back only the relay.
//
// The counts live in the storage folder, in a file of their own: it keeps
// salted hashes of the addresses and clients, never the addresses, and the
// times their mail went out within the last hour. Writers hold a lock file
// while they read the counts and write them beside the old file, then
// rename the new one over it, so that a write that fails leaves the earlier
// counts as they were. The file starts with a PHP statement that ends any
// request for it, like the form's configuration.
declare(strict_types=1);

const QV_THROTTLE_NAME = 'auto-responses.php';
const QV_THROTTLE_LOCK = 'auto-responses.lock';
const QV_THROTTLE_HEAD = "<?php exit(0); ?>\n";
const QV_THROTTLE_WINDOW = 3600;
// Keys kept at most: a stream of new addresses cannot grow the file beyond
// this; the keys that were quiet longest go first.
const QV_THROTTLE_ENTRIES = 20000;

// '' when one more mail a visitor aims at `$address` for the client
// `$client` (its internet address) may go out now, which is then counted;
// else why not, for the failure log (naming neither the address nor the
// client). Limits of 0 or less switch a bound off. When the counts cannot
// be kept, the mail is held back: a bound that cannot count holds nothing,
// and the notification still tells the owner of the submission.
function qv_throttle_visitor_mail(string $storage, string $address, string $client, array $user): string
{
    $limits = array(
        'address' => (int) $user['auto_responses_per_address'],
        'client' => (int) $user['auto_responses_per_client'],
        'form' => (int) $user['auto_responses_per_form'],
    );
    $limits = array_filter($limits, function (int $limit): bool {
        return $limit > 0;
    });
    if (count($limits) === 0) {
        return '';
    }
    $held = 'its count cannot be kept, ';
    if (!is_dir($storage) && !@mkdir($storage, 0750, true) && !is_dir($storage)) {
        return $held . 'the storage folder cannot be made';
    }
    $lock = @fopen($storage . DIRECTORY_SEPARATOR . QV_THROTTLE_LOCK, 'cb');
    if ($lock === false) {
        return $held . 'the storage folder takes no file from this server';
    }
    if (!flock($lock, LOCK_EX)) {
        fclose($lock);
        return $held . 'its file cannot be locked';
    }
    $refusal = qv_throttle_count($storage, $address, $client, $limits, $held);
    flock($lock, LOCK_UN);
    fclose($lock);
    return $refusal;
}

// The check and the count, under the lock.
function qv_throttle_count(string $storage, string $address, string $client, array $limits, string $held): string
{
    $path = $storage . DIRECTORY_SEPARATOR . QV_THROTTLE_NAME;
    $state = qv_throttle_read($path);
    if ($state === null) {
        return $held . 'its file cannot be read';
    }
    $now = time();
    foreach ($state['sent'] as $key => $times) {
        $recent = array_values(array_filter($times, function (int $time) use ($now): bool {
            return $time > $now - QV_THROTTLE_WINDOW && $time <= $now;
        }));
        if (count($recent) > 0) {
            $state['sent'][$key] = $recent;
        } else {
            unset($state['sent'][$key]);
        }
    }
    $names = array(
        'address' => 'a:' . qv_throttle_address($address),
        'client' => 'c:' . qv_throttle_client($client),
        'form' => 'f:',
    );
    $keys = array();
    foreach ($limits as $kind => $limit) {
        $key = hash_hmac('sha256', $names[$kind], $state['salt']);
        $count = isset($state['sent'][$key]) ? count($state['sent'][$key]) : 0;
        if ($count >= $limit) {
            return $limit . ' went ' . array(
                'address' => 'to the same address',
                'client' => 'to the same client',
                'form' => 'out for this form',
            )[$kind] . ' within the hour';
        }
        $keys[$key] = $limit;
    }
    foreach ($keys as $key => $limit) {
        $times = isset($state['sent'][$key]) ? $state['sent'][$key] : array();
        $times[] = $now;
        // Only the latest `$limit` times can hold anything back.
        unset($state['sent'][$key]);
        $state['sent'][$key] = array_slice($times, -$limit);
    }
    if (count($state['sent']) > QV_THROTTLE_ENTRIES) {
        $state['sent'] = array_slice($state['sent'], -QV_THROTTLE_ENTRIES, null, true);
    }
    $problem = qv_throttle_write($storage, $path, QV_THROTTLE_HEAD . json_encode($state) . "\n");
    return $problem === '' ? '' : $held . $problem;
}

// Writes the counts beside their file and renames them over it; '' when
// done, else what failed.
function qv_throttle_write(string $storage, string $path, string $text): string
{
    // A ".php" name like the file's own: requested while it exists, it
    // shows nothing either.
    $temporary = $storage . DIRECTORY_SEPARATOR . 'auto-responses-' . bin2hex(random_bytes(8)) . '.php';
    $handle = @fopen($temporary, 'xb');
    if ($handle === false) {
        return 'the storage folder takes no file from this server';
    }
    // fsync() came with PHP 8.1; before it, the rename still keeps a
    // write that failed from replacing the counts.
    $written = @fwrite($handle, $text) === strlen($text) && fflush($handle) &&
        (!function_exists('fsync') || @fsync($handle));
    fclose($handle);
    if (!$written || !@rename($temporary, $path)) {
        @unlink($temporary);
        return 'its file cannot be written';
    }
    return '';
}

// The state of the counts: array('salt' => text, 'sent' => array(key =>
// array(times))), null when the file is there but cannot be read. A new or
// damaged file starts afresh with a new salt; the counts of the clock hour
// an earlier version kept count as sent at the start of that hour.
function qv_throttle_read(string $path)
{
    $fresh = array('salt' => bin2hex(random_bytes(16)), 'sent' => array());
    if (!file_exists($path)) {
        return $fresh;
    }
    $text = @file_get_contents($path);
    if ($text === false) {
        return null;
    }
    $state = null;
    if (strncmp($text, QV_THROTTLE_HEAD, strlen(QV_THROTTLE_HEAD)) === 0) {
        $state = json_decode(substr($text, strlen(QV_THROTTLE_HEAD)), true);
    }
    if (!is_array($state) || !isset($state['salt']) || !is_string($state['salt']) || $state['salt'] === '') {
        return $fresh;
    }
    $sent = array();
    foreach (isset($state['sent']) && is_array($state['sent']) ? $state['sent'] : array() as $key => $times) {
        if (is_string($key) && is_array($times)) {
            $sent[$key] = array_values(array_filter($times, 'is_int'));
        }
    }
    foreach (isset($state['counts']) && is_array($state['counts']) ? $state['counts'] : array() as $key => $entry) {
        if (is_string($key) && is_array($entry) && count($entry) === 2 && is_int($entry[0]) &&
            is_int($entry[1]) && $entry[1] > 0) {
            $sent[$key] = array_fill(0, min($entry[1], 1000), $entry[0]);
        }
    }
    return array('salt' => $state['salt'], 'sent' => $sent);
}

// The address as one mailbox: "+" and what follows it in the local part,
// the trailing dots of the domain and the case give no mailbox of its own.
function qv_throttle_address(string $address): string
{
    $at = strrpos($address, '@');
    if ($at === false) {
        return strtolower($address);
    }
    $local = substr($address, 0, $at);
    $plus = strpos($local, '+');
    if ($plus !== false && $plus > 0) {
        $local = substr($local, 0, $plus);
    }
    return strtolower($local . '@' . rtrim(substr($address, $at + 1), '.'));
}

// The client as one party: an IPv4 address as it is (also written as IPv6),
// an IPv6 address by its /64 network, which providers hand to a single
// customer whole.
function qv_throttle_client(string $client): string
{
    $packed = @inet_pton(trim($client));
    if (!is_string($packed)) {
        return $client;
    }
    if (strlen($packed) === 16 && strncmp($packed, str_repeat("\0", 10) . "\xff\xff", 12) === 0) {
        $packed = substr($packed, 12);
    }
    if (strlen($packed) === 16) {
        return bin2hex(substr($packed, 0, 8)) . '/64';
    }
    return (string) inet_ntop($packed);
}
