<?php
// Reads the form's server configuration from the form folder:
// "form.cfg.php" (a manual export) or "form.cfg.dat" (the hosting service).
// The file starts with a PHP statement that ends any request for it; after
// that statement's closing tag comes one JSON object with the members "settings",
// "rules", "payment_rules", "conditional_rules", "resource_version" (hosting
// service only) and "application_version".
//
// Beside it, "user.cfg.php" of a manual export holds what only the owner of
// the server knows (mail transport, storage folder, limits).

// The form folder: two levels above this file (<form>/qvapp/inc).
function qv_form_folder()
{
    return dirname(__DIR__, 2);
}

// The configuration as an array, or null when the folder has none or it
// cannot be read.
function qv_read_configuration($formFolder)
{
    foreach (array('form.cfg.php', 'form.cfg.dat') as $name) {
        $path = $formFolder . DIRECTORY_SEPARATOR . $name;
        if (!is_file($path)) {
            continue;
        }
        $text = file_get_contents($path);
        $end = $text === false ? false : strpos($text, '?>');
        if ($end === false) {
            return null;
        }
        $configuration = json_decode(substr($text, $end + 2), true);
        return is_array($configuration) ? $configuration : null;
    }
    return null;
}

// A member of the form settings by its path of keys, or null when missing.
function qv_setting_value($configuration, array $keys)
{
    $value = isset($configuration['settings']) ? $configuration['settings'] : null;
    foreach ($keys as $key) {
        if (!is_array($value) || !array_key_exists($key, $value)) {
            return null;
        }
        $value = $value[$key];
    }
    return $value;
}

// A text member of the form settings, or '' when it is missing.
function qv_setting($configuration, array $keys)
{
    $value = qv_setting_value($configuration, $keys);
    return is_string($value) ? $value : '';
}

// A flag of the form settings: only the JSON literal true counts.
function qv_setting_flag($configuration, array $keys)
{
    return qv_setting_value($configuration, $keys) === true;
}

// An integer member of the form settings, or `$default` when it is missing
// or not a whole number.
function qv_setting_int($configuration, array $keys, $default)
{
    $value = qv_setting_value($configuration, $keys);
    if (is_int($value)) {
        return $value;
    }
    if (is_string($value) && preg_match('/^-?\d{1,9}$/', trim($value))) {
        return (int) trim($value);
    }
    return $default;
}

// One of the three rule objects ("rules", "payment_rules",
// "conditional_rules"): entries keyed by the element name in lower case,
// each an array. Anything else in the file is left out.
function qv_rule_set($configuration, $member)
{
    $set = isset($configuration[$member]) && is_array($configuration[$member])
        ? $configuration[$member] : array();
    $rules = array();
    foreach ($set as $key => $rule) {
        if (is_string($key) && is_array($rule) && isset($rule['name']) && is_string($rule['name'])
            && qv_is_field_name($rule['name'])) {
            $rules[strtolower($rule['name'])] = $rule;
        }
    }
    return $rules;
}

// Names the editor gives form elements: a letter, then letters, digits, "_"
// and "-". Only such names are ever read from a request or used as a column.
function qv_is_field_name($name)
{
    return is_string($name) && preg_match('/^[A-Za-z][A-Za-z0-9_-]{0,63}$/', $name) === 1;
}

// The owner's own settings from "user.cfg.php", over the defaults. A file
// that is missing or does not return an array leaves the defaults.
function qv_user_configuration($formFolder)
{
    $defaults = array(
        'mail_transport' => 'mail',
        'smtp_host' => '',
        'smtp_port' => 587,
        'smtp_username' => '',
        'smtp_password' => '',
        'storage_folder' => '',
        'min_fill_seconds' => 3,
        'max_upload_bytes' => 10485760,
        'auto_responses_per_address' => 5,
        'auto_responses_per_client' => 30,
        'auto_responses_per_form' => 50,
        'mailing_list_domain' => 'api.mailchimp.com',
        'mailing_list_ca_file' => '',
        'mailing_list_timeout' => 10,
    );
    $path = $formFolder . DIRECTORY_SEPARATOR . 'user.cfg.php';
    if (!is_file($path)) {
        return $defaults;
    }
    $user = qv_include_isolated($path);
    if (!is_array($user)) {
        return $defaults;
    }
    foreach ($defaults as $key => $value) {
        if (array_key_exists($key, $user) && gettype($user[$key]) === gettype($value)) {
            $defaults[$key] = $user[$key];
        }
    }
    return $defaults;
}

// Includes a file that returns a value, with none of the caller's variables
// in its reach.
function qv_include_isolated($path)
{
    return include $path;
}

// The storage folder: the owner's choice in user.cfg.php (an absolute path,
// best outside the web site), else the form folder's own. A manual export
// makes that one under a name nobody can guess ("storage-" and 32 random
// hexadecimal digits), so that a server which ignores the deny rules still
// serves nothing of it to a visitor who does not know the name; no page or
// answer ever names it. A form on the hosting service keeps "storage",
// which the service protects itself.
const QV_STORAGE_PATTERN = '/^storage-[0-9a-f]{32}$/';
// The folder of an export made before the storage folder had a name of its
// own, and of every form on the hosting service.
const QV_FIXED_STORAGE = 'storage';
// What the export and the application put into every storage folder to
// keep it from visitors; nothing of the form's own.
const QV_PROTECTION_FILES = array('.htaccess', 'index.html');
const QV_STORAGE_SUBFOLDERS = array('csv', 'files', 'db');

function qv_storage_folder($formFolder, array $user)
{
    $chosen = $user['storage_folder'];
    if ($chosen !== '' && $chosen[0] === '/' && strpos($chosen, "\0") === false) {
        return rtrim($chosen, '/');
    }
    $found = qv_find_storage($formFolder);
    if ($found !== '') {
        return $found;
    }
    if (!is_file($formFolder . DIRECTORY_SEPARATOR . 'form.cfg.php')) {
        return $formFolder . DIRECTORY_SEPARATOR . QV_FIXED_STORAGE;
    }
    // The export's folder is gone (or never reached this server): a new
    // one, as unguessable, protected like the export's. Two requests making
    // one at the same moment both go on with the first name in order.
    $made = $formFolder . DIRECTORY_SEPARATOR . 'storage-' . bin2hex(random_bytes(16));
    if (@mkdir($made, 0750)) {
        qv_protect_storage($made);
    }
    $found = qv_find_storage($formFolder);
    return $found !== '' ? $found : $made;
}

// The form folder's storage folder of a manual export, '' when it has none.
function qv_find_storage($formFolder)
{
    $names = @scandir($formFolder);
    if ($names === false) {
        return '';
    }
    foreach ($names as $name) {
        $path = $formFolder . DIRECTORY_SEPARATOR . $name;
        if (preg_match(QV_STORAGE_PATTERN, $name) === 1 && is_dir($path) && !is_link($path)) {
            return $path;
        }
    }
    return '';
}

// The protection of a storage folder in itself and its subfolders: the
// deny rules for the servers that read them, an empty index page for those
// that list folders.
function qv_protect_storage(string $storage): void
{
    $rules = __DIR__ . DIRECTORY_SEPARATOR . '.htaccess';
    foreach (array_merge(array(''), QV_STORAGE_SUBFOLDERS) as $sub) {
        $folder = $sub === '' ? $storage : $storage . DIRECTORY_SEPARATOR . $sub;
        if (!is_dir($folder) || is_link($folder)) {
            continue;
        }
        qv_protect_folder($folder);
        if (!file_exists($folder . DIRECTORY_SEPARATOR . '.htaccess')) {
            @copy($rules, $folder . DIRECTORY_SEPARATOR . '.htaccess');
        }
    }
}

// The folders the application writes in, relative to the storage folder
// ('' the folder itself), each with whether it writes into files there
// that are there already: the log, the auto-responses' counts and their
// lock, the CSV files.
const QV_STORAGE_WRITTEN = array('' => true, 'csv' => true, 'files' => false);

// What of the storage folder the server's PHP may not write, each relative
// to it ('' the folder itself, which is made where it is missing: then
// whether its nearest folder that is there takes it). A subfolder that is
// missing is made in the storage folder when it is needed.
function qv_storage_unwritable(string $storage): array
{
    if (!file_exists($storage)) {
        $above = dirname($storage);
        while (!file_exists($above) && dirname($above) !== $above) {
            $above = dirname($above);
        }
        return is_dir($above) && is_writable($above) ? array() : array('');
    }
    $refused = array();
    foreach (QV_STORAGE_WRITTEN as $sub => $appended) {
        $folder = $sub === '' ? $storage : $storage . DIRECTORY_SEPARATOR . $sub;
        if ($sub !== '' && !file_exists($folder) && !is_link($folder)) {
            continue;
        }
        if (!is_dir($folder) || !is_writable($folder)) {
            $refused[] = $sub;
            continue;
        }
        foreach ($appended ? (@scandir($folder) ?: array()) : array() as $name) {
            $file = $folder . DIRECTORY_SEPARATOR . $name;
            if (!in_array($name, QV_PROTECTION_FILES, true) && is_file($file) && !is_writable($file)) {
                $refused[] = $sub === '' ? $name : $sub . '/' . $name;
            }
        }
    }
    return $refused;
}

// What the owner must hear of a storage folder the server's PHP may not
// write, '' when it may: nothing can be kept there until the owner gives
// PHP's user the right. PHP often runs as another user than the one that
// uploaded the form (the owner's FTP account), which then owns the
// storage folder.
function qv_storage_unwritable_note(string $storage): string
{
    $refused = qv_storage_unwritable($storage);
    if (count($refused) === 0) {
        return '';
    }
    $user = qv_php_user();
    $named = array_map(function (string $path): string {
        return $path === '' ? 'the folder itself' : '"' . $path . '"';
    }, array_slice($refused, 0, 5));
    return 'the server\'s PHP' . ($user !== '' ? ' (user "' . $user . '")' : '') . ' may not write the storage ' .
        'folder "' . $storage . '" (' . implode(', ', $named) . (count($refused) > 5 ? ', ...' : '') . '), so ' .
        'submissions cannot be kept: give that user the right to write the storage folder and all it holds, as ' .
        'qvapp/README.txt says';
}

// The user the server's PHP runs as, '' where PHP cannot tell.
function qv_php_user(): string
{
    if (!function_exists('posix_geteuid') || !function_exists('posix_getpwuid')) {
        return '';
    }
    $entry = posix_getpwuid(posix_geteuid());
    return is_array($entry) && isset($entry['name']) ? (string) $entry['name'] : '';
}

// A folder inside the storage folder ("csv", "files"), made when missing;
// '' when it cannot be made.
function qv_storage_subfolder($storage, $name)
{
    $folder = $storage . DIRECTORY_SEPARATOR . $name;
    if (!is_dir($folder)) {
        if (!@mkdir($folder, 0750, true) && !is_dir($folder)) {
            return '';
        }
        qv_protect_folder($folder);
    }
    return $folder;
}

// An empty index page, so that a server that lists folders shows nothing
// of this one.
function qv_protect_folder($folder)
{
    $index = $folder . DIRECTORY_SEPARATOR . 'index.html';
    if (!file_exists($index)) {
        @file_put_contents($index, QV_EMPTY_INDEX);
    }
}

const QV_EMPTY_INDEX = "<!DOCTYPE html>\n<title></title>\n";

// The fixed shift of the application's obfuscation of short secrets (the
// gateway keys, the contact-list addresses): the desktop application moves
// every printable ASCII character this far along "!" to "~".
const QV_OBFUSCATION_SHIFT = 37;

// A secret as the owner entered it, from its obfuscated form in the
// configuration. Characters outside the 94 printable ones stay as they are.
function qv_restore_secret($text)
{
    $restored = '';
    $length = strlen((string) $text);
    for ($i = 0; $i < $length; $i++) {
        $code = ord($text[$i]);
        if ($code >= 33 && $code <= 126) {
            $code = 33 + ((($code - 33 - QV_OBFUSCATION_SHIFT) % 94) + 94) % 94;
        }
        $restored .= chr($code);
    }
    return $restored;
}
