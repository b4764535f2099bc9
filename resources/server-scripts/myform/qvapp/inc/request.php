<?php
// Reads a submission: the fields the form's rules name, each as a list of
// texts (several for check boxes and list boxes) or one uploaded file, and
// what a page of an earlier version of the form sent beside them.
//
// A page opened before the form was exported again posts the names its
// form had then. Its hidden field "_qv_fields" tells which element each
// name was ("name:id ...", the ids the editor keeps for an element through
// every rename); the rules of the export in place name the same ids. So a
// value sent under a name the form no longer has finds the field it was
// renamed to; a value whose element is gone, or any other name a page sent
// that the form does not have, is kept as an earlier value beside the
// fields: the stores and the owner's mail carry it, in places of their own
// that no name a request sends can choose.
declare(strict_types=1);

// Longest text one field may carry, in bytes, before its own rules apply:
// no form field of ours asks for more.
const QV_MAX_VALUE_BYTES = 65536;
// Most values one field with several choices may send.
const QV_MAX_VALUES = 200;
// The page's list of its fields' names with their elements' ids.
const QV_FIELDS_FIELD = '_qv_fields';
// Most earlier values one submission keeps: far beyond what a form that
// lost fields over a few exports sends.
const QV_MAX_EARLIER_VALUES = 100;

function qv_read_submission(array $rules, array $post, array $files): array
{
    $page = qv_page_fields($post);
    // Where each element of the page is in the form now.
    $ids = array();
    foreach ($rules as $key => $rule) {
        if (isset($rule['id']) && is_string($rule['id']) && $rule['id'] !== '') {
            $ids[$rule['id']] = $key;
        }
    }
    $sources = array();
    if ($page !== null) {
        foreach ($page as $name => $id) {
            if (isset($ids[$id])) {
                $sources[$ids[$id]] = $name;
            }
        }
    }
    $fields = array();
    $taken = array();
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
        // The name the page sent this field's value under: the one its list
        // gives the element, or, for a page that lists none (a page of an
        // older export, or a request made by hand), the field's own. A field
        // added since the page was made has none.
        if (isset($sources[$key])) {
            $source = $sources[$key];
        } elseif ($page === null || (!isset($rule['id']) && isset($page[$name]))) {
            $source = $name;
        } else {
            $source = null;
        }
        if ($source !== null) {
            $taken[$source] = true;
        }
        if ($type === 'fileupload') {
            $field['file'] = $source !== null ? qv_read_file(isset($files[$source]) ? $files[$source] : null, $field)
                : null;
        } elseif ($source !== null) {
            $multiple = isset($rule['multiple']) && $rule['multiple'] === true;
            $raw = array_key_exists($source, $post) ? $post[$source] : null;
            $field['values'] = qv_read_values($raw, $multiple, $field);
        }
        $fields[$key] = $field;
    }
    return array('fields' => $fields, 'fill_time' => qv_fill_time($post),
        'date_format' => qv_shown_date_format($post),
        'earlier' => qv_read_earlier($post, $files, $taken),
        'changed' => $page !== null && qv_page_differs($page, $rules));
}

// The page's list of its fields: name => element id; null when the page
// sent none (or none that reads as one).
function qv_page_fields(array $post)
{
    if (!isset($post[QV_FIELDS_FIELD]) || !is_string($post[QV_FIELDS_FIELD]) ||
        strlen($post[QV_FIELDS_FIELD]) > QV_MAX_VALUE_BYTES) {
        return null;
    }
    $fields = array();
    foreach (preg_split('/\s+/', trim($post[QV_FIELDS_FIELD]), -1, PREG_SPLIT_NO_EMPTY) ?: array() as $pair) {
        if (preg_match('/^([A-Za-z][A-Za-z0-9_-]{0,63}):(e[0-9]{1,9})$/', $pair, $m) === 1) {
            $fields[$m[1]] = $m[2];
        }
    }
    return count($fields) > 0 ? $fields : null;
}

// Whether the page was made for other fields than the form has now.
function qv_page_differs(array $page, array $rules): bool
{
    $now = array();
    foreach ($rules as $rule) {
        $now[$rule['name']] = isset($rule['id']) && is_string($rule['id']) ? $rule['id'] : '';
    }
    ksort($now);
    ksort($page);
    return $now !== $page;
}

// What the request sent under names no field of the form takes now: each
// as array('name', 'values' => texts, 'file' => an upload or null,
// 'stored' => texts as the stores keep them). Our own hidden fields start
// with "_qv_"; a name that is no field name, or a value no page sends
// (not UTF-8, too long), is none of a page's.
function qv_read_earlier(array $post, array $files, array $taken): array
{
    $earlier = array();
    foreach (array_merge(array_keys($post), array_keys($files)) as $name) {
        $name = (string) $name;
        if (isset($taken[$name]) || isset($earlier[$name]) || !qv_is_field_name($name) ||
            count($earlier) >= QV_MAX_EARLIER_VALUES) {
            continue;
        }
        $entry = array('name' => $name, 'type' => 'earlier', 'values' => array(), 'file' => null,
            'unreadable' => false, 'stored' => array());
        if (array_key_exists($name, $post)) {
            $entry['values'] = qv_kept_values(qv_read_values($post[$name], true, $entry), true);
        }
        if (isset($files[$name])) {
            $entry['file'] = qv_read_file($files[$name], $entry);
            if ($entry['file'] !== null && $entry['file']['error'] !== UPLOAD_ERR_OK) {
                $entry['file'] = null;
            }
        }
        if ($entry['unreadable'] || (count($entry['values']) === 0 && $entry['file'] === null)) {
            continue;
        }
        $entry['stored'] = $entry['values'];
        $earlier[$name] = $entry;
    }
    return array_values($earlier);
}

// The earlier values as the stores keep them, in one text: a JSON object of
// name => value (several values joined as the fields' are); '' when there
// are none.
function qv_earlier_text(array $submission): string
{
    $values = array();
    foreach (isset($submission['earlier']) ? $submission['earlier'] : array() as $entry) {
        $values[$entry['name']] = implode(', ', $entry['stored']);
    }
    if (count($values) === 0) {
        return '';
    }
    $text = json_encode($values, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES);
    return is_string($text) ? $text : '';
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
