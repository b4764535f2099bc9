<?php
// Property test of the form application's configuration reader
// (qvapp/inc/config.php): the configuration file of a form folder comes from
// whoever could write to that folder, so the reader must take any bytes.
//
// Each seed of the corpus folder is read as it is, then mutated: bytes
// flipped, inserted, removed and spliced between seeds, JSON tokens and PHP
// code put in, and the JSON document's values swapped for values of other
// kinds. For every file the reader and the accessors built on it must
//   - raise no PHP error, warning, notice or deprecation, and throw nothing;
//   - return null or exactly the array the JSON after the statement holds;
//   - give texts, flags, numbers and rule sets of the kinds they promise;
//   - never run what the file holds (no output, no file written).
//
//   php server_config_property.php [--seconds N] [--iterations N] [--seed N]
//                                  [--artifacts DIR] CORPUS_FOLDER
// Without --seconds it runs --iterations mutations (default 400) from a
// fixed seed, which is what the corpus replay in CTest does. A failing input
// is written to the artifacts folder (when given) and the exit status is 1.

declare(strict_types=1);

error_reporting(-1);
ini_set('display_errors', 'stderr');

require __DIR__ . '/../resources/server-scripts/myform/qvapp/inc/config.php';

final class PropertyFailure extends Exception
{
}

function fail_property(string $what): void
{
    throw new PropertyFailure($what);
}

// Every diagnostic PHP would print becomes a failure of the input.
// (The test's own housekeeping silences what it expects with "@".)
set_error_handler(function (int $level, string $message, string $file, int $line): bool {
    if (!(error_reporting() & $level)) {
        return false;
    }
    throw new ErrorException($message, 0, $level, $file, $line);
});

function parse_arguments(array $argv): array
{
    $options = ['seconds' => 0.0, 'iterations' => 400, 'seed' => 1, 'artifacts' => '', 'corpus' => ''];
    for ($i = 1; $i < count($argv); $i++) {
        $argument = $argv[$i];
        if (in_array($argument, ['--seconds', '--iterations', '--seed', '--artifacts'], true)) {
            $value = $argv[++$i] ?? '';
            $key = substr($argument, 2);
            $options[$key] = $key === 'artifacts' ? $value : (float) $value;
        } else {
            $options['corpus'] = $argument;
        }
    }
    if ($options['corpus'] === '' || !is_dir($options['corpus'])) {
        fwrite(STDERR, "usage: php server_config_property.php [--seconds N] [--iterations N] [--seed N] [--artifacts DIR] CORPUS_FOLDER\n");
        exit(2);
    }
    return $options;
}

function random_text(int $length): string
{
    $text = '';
    for ($i = 0; $i < $length; $i++) {
        $text .= chr(mt_rand(0, 255));
    }
    return $text;
}

// Values of every kind JSON has, and the edges of each.
function random_value(int $depth = 0)
{
    switch (mt_rand(0, $depth > 3 ? 9 : 12)) {
        case 0: return null;
        case 1: return mt_rand(0, 1) === 1;
        case 2: return mt_rand(-2147483647, 2147483647);
        case 3: return [PHP_INT_MAX, PHP_INT_MIN, 0, -1, 999999999, 1000000000][mt_rand(0, 5)];
        case 4: return [1.5, -0.0, 1e308, -1e-308, 0.1][mt_rand(0, 4)];
        case 5: return '';
        case 6: return ['  42 ', '-123456789', '1e3', "0x1F", "12\n", 'Always', 'true'][mt_rand(0, 6)];
        case 7: return random_text(mt_rand(0, 12));
        case 8: return ['First_Name', 'email', 'Country', '1bad', 'a b', str_repeat('n', 70)][mt_rand(0, 5)];
        case 9: return "<?php file_put_contents('" . marker_path() . "', 'ran'); ?>";
        case 10:
            $list = [];
            for ($n = mt_rand(0, 3); $n > 0; $n--) {
                $list[] = random_value($depth + 1);
            }
            return $list;
        default:
            $object = [];
            for ($n = mt_rand(0, 4); $n > 0; $n--) {
                $keys = ['settings', 'rules', 'payment_rules', 'conditional_rules', 'name', 'api_key',
                         'general_settings', 'formname', 'colorboxautotime', '0', '', 'is_present'];
                $object[$keys[mt_rand(0, count($keys) - 1)]] = random_value($depth + 1);
            }
            return $object;
    }
}

// Swaps one value somewhere in the document for a value of any kind.
function mutate_value($value, int $depth = 0)
{
    if (!is_array($value) || $value === [] || mt_rand(0, 3) === 0 || $depth > 8) {
        return random_value();
    }
    $keys = array_keys($value);
    $key = $keys[mt_rand(0, count($keys) - 1)];
    $value[$key] = mutate_value($value[$key], $depth + 1);
    return $value;
}

const TOKENS = ['{', '}', '[', ']', '"', ':', ',', 'true', 'null', '1e999', '-0', '"\u0000"',
                '"\ud800"', '99999999999999999999', '?>', '<?php', '<?=', "\0", "\xff\xfe",
                '"settings":', '"rules":{"x":{"name":"A"}}', '/*', '//'];

function mutate_bytes(string $text, array $seeds): string
{
    $rounds = mt_rand(1, 4);
    for ($r = 0; $r < $rounds; $r++) {
        $length = strlen($text);
        $at = $length === 0 ? 0 : mt_rand(0, $length);
        switch (mt_rand(0, 6)) {
            case 0:
                if ($length > 0) {
                    $i = mt_rand(0, $length - 1);
                    $text[$i] = chr(ord($text[$i]) ^ (1 << mt_rand(0, 7)));
                }
                break;
            case 1:
                $text = substr($text, 0, $at) . random_text(mt_rand(1, 8)) . substr($text, $at);
                break;
            case 2:
                $text = substr($text, 0, $at) . substr($text, $at + mt_rand(1, 16));
                break;
            case 3:
                $text = substr($text, 0, $at) . TOKENS[mt_rand(0, count(TOKENS) - 1)] . substr($text, $at);
                break;
            case 4:
                $other = $seeds[mt_rand(0, count($seeds) - 1)];
                $text = substr($text, 0, $at) . substr($other, mt_rand(0, strlen($other)));
                break;
            case 5:
                $text = substr($text, 0, $at) . str_repeat('[', mt_rand(100, 2000)) . substr($text, $at);
                break;
            default:
                $text = substr($text, 0, $at);
                break;
        }
    }
    return $text;
}

// A seed with its JSON document changed by kind rather than by byte.
function mutate_document(string $text): string
{
    $end = strpos($text, '?>');
    $head = $end === false ? '<?php exit(0); ?> ' : substr($text, 0, $end + 2) . ' ';
    $document = json_decode($end === false ? $text : substr($text, $end + 2), true);
    $rounds = mt_rand(1, 3);
    for ($r = 0; $r < $rounds; $r++) {
        $document = mutate_value($document);
    }
    $json = json_encode($document, JSON_PARTIAL_OUTPUT_ON_ERROR | JSON_PRESERVE_ZERO_FRACTION);
    return $head . ($json === false ? '{}' : $json);
}

function marker_path(): string
{
    static $path = null;
    if ($path === null) {
        $path = sys_get_temp_dir() . '/qv-config-property-' . getmypid() . '.ran';
    }
    return $path;
}

// The key paths the form application reads, and some that are not there.
const KEY_PATHS = [
    ['general_settings', 'formname'], ['general_settings', 'timezone'],
    ['general_settings', 'colorboxautotime'], ['data_settings', 'save_database', 'is_present'],
    ['data_settings', 'save_database', 'port'], ['email_settings', 'notification_message', 'to'],
    ['payment_settings', 'api_key'], ['redirect_settings', 'type'], ['uid'], ['missing', 'x'], [],
];

function check_configuration($configuration, string $text): void
{
    if ($configuration === null) {
        return;
    }
    if (!is_array($configuration)) {
        fail_property('the reader returned neither an array nor null');
    }
    // Exactly the document after the statement, nothing made up.
    $expected = json_decode(substr($text, strpos($text, '?>') + 2), true);
    if ($expected !== $configuration) {
        fail_property('the array is not the JSON document of the file');
    }

    $paths = KEY_PATHS;
    if (isset($configuration['settings']) && is_array($configuration['settings'])) {
        foreach (array_keys($configuration['settings']) as $key) {
            $paths[] = [$key];
            $paths[] = [$key, 'name'];
        }
    }
    foreach ($paths as $keys) {
        $keys = array_map('strval', $keys);
        if (!is_string(qv_setting($configuration, $keys))) {
            fail_property('qv_setting gave no text');
        }
        if (!is_bool(qv_setting_flag($configuration, $keys))) {
            fail_property('qv_setting_flag gave no flag');
        }
        $number = qv_setting_int($configuration, $keys, -7);
        if (!is_int($number)) {
            fail_property('qv_setting_int gave no integer');
        }
        $value = qv_setting_value($configuration, $keys);
        if (is_string($value)) {
            if (!is_string(qv_restore_secret($value))
                || strlen(qv_restore_secret($value)) !== strlen($value)) {
                fail_property('qv_restore_secret changed the length of a secret');
            }
        }
    }

    foreach (['rules', 'payment_rules', 'conditional_rules', 'settings', 'missing'] as $member) {
        $rules = qv_rule_set($configuration, $member);
        if (!is_array($rules)) {
            fail_property('qv_rule_set gave no array');
        }
        foreach ($rules as $name => $rule) {
            if (!is_string($name) || !qv_is_field_name($name) || strtolower($name) !== $name
                || !is_array($rule) || strtolower($rule['name']) !== $name) {
                fail_property('qv_rule_set gave a rule under a name it must not use');
            }
        }
    }
}

// Writes the text as the folder's configuration and reads it as the form
// application does; the failure's text, or null when every property held.
function try_input(string $text, string $folder, string $name): ?string
{
    foreach (['form.cfg.php', 'form.cfg.dat'] as $file) {
        @unlink($folder . '/' . $file);
    }
    file_put_contents($folder . '/' . $name, $text);
    @unlink(marker_path());
    ob_start();
    try {
        check_configuration(qv_read_configuration($folder), $text);
        $problem = null;
    } catch (Throwable $thrown) {
        $problem = get_class($thrown) . ': ' . $thrown->getMessage()
            . ' (' . basename($thrown->getFile()) . ':' . $thrown->getLine() . ')';
    }
    $output = ob_get_clean();
    if ($problem === null && $output !== '') {
        $problem = 'reading the configuration produced output';
    }
    if ($problem === null && file_exists(marker_path())) {
        $problem = 'reading the configuration ran code of the file';
    }
    return $problem;
}

$options = parse_arguments($argv);
mt_srand((int) $options['seed']);

$seeds = [];
foreach (scandir($options['corpus']) as $entry) {
    $path = $options['corpus'] . '/' . $entry;
    if (is_file($path)) {
        $seeds[$entry] = file_get_contents($path);
    }
}
if ($seeds === []) {
    fwrite(STDERR, "no seeds in {$options['corpus']}\n");
    exit(1);
}

$folder = sys_get_temp_dir() . '/qv-config-property-' . getmypid();
@mkdir($folder, 0700);

$report = function (string $problem, string $text) use ($options): void {
    fwrite(STDERR, "property failed: $problem\n");
    if ($options['artifacts'] !== '') {
        @mkdir($options['artifacts'], 0755, true);
        $path = $options['artifacts'] . '/crash-' . sha1($text);
        file_put_contents($path, $text);
        fwrite(STDERR, "input written to $path\n");
    }
};

$failed = false;
foreach ($seeds as $entry => $text) {
    $problem = try_input($text, $folder, str_ends_with($entry, '.dat') ? 'form.cfg.dat' : 'form.cfg.php');
    if ($problem !== null) {
        $report("$entry: $problem", $text);
        $failed = true;
    }
}

$started = microtime(true);
$runs = 0;
$list = array_values($seeds);
while (!$failed) {
    if ($options['seconds'] > 0 ? microtime(true) - $started >= $options['seconds']
                                : $runs >= $options['iterations']) {
        break;
    }
    $seed = $list[mt_rand(0, count($list) - 1)];
    $text = mt_rand(0, 1) === 0 ? mutate_bytes($seed, $list) : mutate_document($seed);
    $problem = try_input($text, $folder, mt_rand(0, 1) === 0 ? 'form.cfg.php' : 'form.cfg.dat');
    $runs++;
    if ($problem !== null) {
        $report($problem, $text);
        $failed = true;
    }
}

foreach (['form.cfg.php', 'form.cfg.dat'] as $file) {
    @unlink($folder . '/' . $file);
}
@rmdir($folder);
@unlink(marker_path());
printf("%d seeds and %d mutated inputs read in %.1f s%s\n", count($seeds), $runs,
       microtime(true) - $started, $failed ? ', a property failed' : '');
exit($failed ? 1 : 0);
