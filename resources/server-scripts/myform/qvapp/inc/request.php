<?php
// Reads a submission: only the fields the form's rules name, each as a list
// of texts (several for check boxes and list boxes) or one uploaded file.
// Whatever else a request carries is ignored.
declare(strict_types=1);

// Longest text one field may carry, in bytes, before its own rules apply:
// no form field of ours asks for more.
const QV_MAX_VALUE_BYTES = 65536;
// Most values one field with several choices may send.
const QV_MAX_VALUES = 200;

function qv_read_submission(array $rules, array $post, array $files): array
{
    $fields = array();
    foreach ($rules as $key => $rule) {
        $name = $rule['name'];
        $type = isset($rule['type']) && is_string($rule['type']) ? $rule['type'] : 'text';
        $field = array(
            'key' => $key,
            'name' => $name,
            'type' => $type,
            'label' => isset($rule['label']) && is_string($rule['label']) ? $rule['label'] : '',
            'rule' => $rule,
            'values' => array(),
            'file' => null,
            'unreadable' => false,
            'hidden' => false,
            'stored' => array(),
            'shown' => array(),
        );
        if ($type === 'fileupload') {
            $field['file'] = qv_read_file(isset($files[$name]) ? $files[$name] : null, $field);
        } else {
            $multiple = isset($rule['multiple']) && $rule['multiple'] === true;
            $raw = array_key_exists($name, $post) ? $post[$name] : null;
            $field['values'] = qv_read_values($raw, $multiple, $field);
        }
        $fields[$key] = $field;
    }
    return array('fields' => $fields, 'fill_time' => qv_fill_time($post),
        'date_format' => qv_shown_date_format($post));
}

// The texts of one field as the visitor typed them, which the field's
// rules check as the page does: a tab pasted into a line is part of it. A
// text area's line breaks are read as its page reads them (a browser sends
// each as CR LF). A list where one value belongs, a value that is not
// UTF-8 or is too long makes the field unreadable: a browser never sends
// such things for our markup.
function qv_read_values($raw, bool $multiple, array &$field): array
{
    if ($raw === null) {
        return array();
    }
    if (is_array($raw)) {
        if (!$multiple || count($raw) > QV_MAX_VALUES) {
            $field['unreadable'] = true;
            return array();
        }
        $list = array_values($raw);
    } else {
        $list = array($raw);
    }
    $values = array();
    foreach ($list as $value) {
        if (!is_string($value) || strlen($value) > QV_MAX_VALUE_BYTES ||
            preg_match('//u', $value) !== 1) {
            $field['unreadable'] = true;
            return array();
        }
        $values[] = str_replace(array("\r\n", "\r"), "\n", $value);
    }
    return $values;
}

// The texts of one field as they are kept and sent on, once its rules
// passed. Control characters other than tab and line feed never come from
// a person, and a line feed only from a text area: they are left out of
// the stored files and the mails, where an escape sequence could drive the
// terminal an owner reads a CSV file in.
function qv_kept_values(array $values, bool $multiline): array
{
    return array_map(function (string $value) use ($multiline): string {
        return (string) preg_replace($multiline ? '/[\x00-\x08\x0B-\x1F\x7F]/' : '/[\x00-\x08\x0A-\x1F\x7F]/',
            '', $value);
    }, $values);
}

// One uploaded file as PHP received it, or null when none was chosen.
function qv_read_file($entry, array &$field)
{
    if ($entry === null || !is_array($entry) || !isset($entry['error'])) {
        return null;
    }
    if (is_array($entry['error'])) {
        // Our markup sends one file per field.
        $field['unreadable'] = true;
        return null;
    }
    $error = (int) $entry['error'];
    if ($error === UPLOAD_ERR_NO_FILE) {
        return null;
    }
    $clientName = isset($entry['name']) && is_string($entry['name']) ? $entry['name'] : '';
    if (preg_match('//u', $clientName) !== 1) {
        $clientName = '';
    }
    $clientName = (string) preg_replace('/[\x00-\x1F\x7F]/', '', basename($clientName));
    return array(
        'error' => $error,
        'tmp' => isset($entry['tmp_name']) && is_string($entry['tmp_name']) ? $entry['tmp_name'] : '',
        'client_name' => $clientName,
        'size' => isset($entry['size']) ? (int) $entry['size'] : 0,
        'extension' => qv_file_extension($clientName),
    );
}

// The lower-case extension of a file name, '' when it has none we can use.
function qv_file_extension(string $name): string
{
    $dot = strrpos($name, '.');
    if ($dot === false) {
        return '';
    }
    $extension = strtolower(substr($name, $dot + 1));
    return preg_match('/^[a-z0-9]{1,16}$/', $extension) === 1 ? $extension : '';
}

// A request body larger than PHP's post_max_size arrives as an empty
// submission, or cut off where PHP stopped reading: that must not read as
// a form sent empty or a file that failed. A body sent in chunks names no
// length; PHP's warning at the start of the request (the last error, since
// nothing of ours ran yet) tells of it, and where the server gave no chance
// for one, a chunked request of which nothing is left does.
function qv_body_too_large(array $server, array $post, array $files): bool
{
    $length = isset($server['CONTENT_LENGTH']) ? (int) $server['CONTENT_LENGTH'] : 0;
    $limit = qv_ini_bytes((string) ini_get('post_max_size'));
    if ($limit > 0 && $length > $limit) {
        return true;
    }
    $last = error_get_last();
    if (is_array($last) && isset($last['message']) && is_string($last['message']) &&
        preg_match('/POST Content-Length of \d+ bytes exceeds|Actual POST length does not match/',
            $last['message']) === 1) {
        return true;
    }
    $chunked = isset($server['HTTP_TRANSFER_ENCODING']) &&
        stripos((string) $server['HTTP_TRANSFER_ENCODING'], 'chunked') !== false;
    return $chunked && count($post) === 0 && count($files) === 0;
}

// Whether PHP dropped files of the request: beyond max_file_uploads it
// keeps no trace of the parts that follow, not even an empty entry, while
// a browser sends every file field of the form. So a field of ours that is
// missing once PHP took as many files as it takes may have lost its file;
// an empty field dropped the same way cannot be told from it, and only a
// form with more file fields than the limit meets this, which its export
// warns of.
function qv_files_lost(array $rules, array $files): bool
{
    $limit = (int) ini_get('max_file_uploads');
    if ($limit <= 0) {
        return false;
    }
    $received = 0;
    foreach ($files as $entry) {
        $errors = is_array($entry) && isset($entry['error']) ? (array) $entry['error'] : array();
        array_walk_recursive($errors, function ($error) use (&$received): void {
            if ((int) $error !== UPLOAD_ERR_NO_FILE) {
                $received++;
            }
        });
    }
    if ($received < $limit) {
        return false;
    }
    foreach ($rules as $rule) {
        if (isset($rule['type']) && $rule['type'] === 'fileupload' && !isset($files[$rule['name']])) {
            return true;
        }
    }
    return false;
}

// A size of php.ini ("8M", "512K", "1G") in bytes; 0 means no limit.
function qv_ini_bytes(string $value): int
{
    $value = trim($value);
    if ($value === '' || !preg_match('/^(\d+)\s*([kmg]?)/i', $value, $m)) {
        return 0;
    }
    $bytes = (int) $m[1];
    $unit = strtolower($m[2]);
    if ($unit === 'g') {
        $bytes *= 1073741824;
    } elseif ($unit === 'm') {
        $bytes *= 1048576;
    } elseif ($unit === 'k') {
        $bytes *= 1024;
    }
    return $bytes;
}
