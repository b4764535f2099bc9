<?php
// The form's checks on the server: which fields a conditional rule hides,
// and the field rules (required, type, length, range, pattern, options,
// file type and size) of the fields in view. The page runs the same checks
// before sending, but a request can come from anywhere: only these count.
declare(strict_types=1);

// Extensions of files a web server may run or hand to an interpreter. Such
// an upload is refused whatever the form's list of types allows.
const QV_EXECUTABLE_EXTENSIONS = array(
    'php', 'php3', 'php4', 'php5', 'php7', 'php8', 'phtml', 'pht', 'phar', 'phps', 'inc',
    'shtml', 'cgi', 'pl', 'py', 'rb', 'sh', 'bash', 'asp', 'aspx', 'asa', 'ascx', 'ashx',
    'asmx', 'cer', 'jsp', 'jspx', 'cfm', 'exe', 'com', 'bat', 'cmd', 'dll', 'msi', 'vbs',
    'htaccess', 'htpasswd', 'ini',
);

// Most characters a field takes whatever its own rules allow: a line holds
// any name, address or web address a person types, a text area a long
// letter. Beyond that a value is someone filling the storage and the mails.
const QV_MAX_LINE_CHARS = 2000;
const QV_MAX_TEXT_CHARS = 16000;

// A condition tree: {element: {name, operator, value}} or {set: {rule1,
// operator, rule2}}. Anything else holds.
function qv_rule_holds($tree, callable $values, int $depth = 0): bool
{
    if (!is_array($tree) || $depth > 200) {
        return true;
    }
    if (isset($tree['element']) && is_array($tree['element'])) {
        $element = $tree['element'];
        $name = isset($element['name']) && is_string($element['name']) ? $element['name'] : '';
        $value = isset($element['value']) && is_string($element['value']) ? $element['value'] : '';
        $hit = in_array($value, $values(strtolower($name)), true);
        return isset($element['operator']) && $element['operator'] === 'is_not' ? !$hit : $hit;
    }
    if (isset($tree['set']) && is_array($tree['set'])) {
        $set = $tree['set'];
        $a = qv_rule_holds(isset($set['rule1']) ? $set['rule1'] : null, $values, $depth + 1);
        $b = qv_rule_holds(isset($set['rule2']) ? $set['rule2'] : null, $values, $depth + 1);
        return isset($set['operator']) && $set['operator'] === 'or' ? ($a || $b) : ($a && $b);
    }
    return true;
}

// Marks the fields whose rule does not hold as hidden, as the page does: a
// hidden field counts as empty for the rules of the others, so rules that
// depend on each other settle in a few rounds, bounded if they never do.
function qv_apply_conditional_rules(array &$submission, array $conditionalRules): void
{
    $fields = &$submission['fields'];
    $rounds = count($conditionalRules);
    for ($round = 0; $round <= $rounds; $round++) {
        $changed = false;
        foreach ($conditionalRules as $key => $entry) {
            if (!isset($fields[$key])) {
                continue;
            }
            $values = function (string $name) use (&$fields): array {
                if (!isset($fields[$name]) || $fields[$name]['hidden']) {
                    return array();
                }
                return $fields[$name]['values'];
            };
            $show = qv_rule_holds(isset($entry['rule']) ? $entry['rule'] : null, $values);
            if ($fields[$key]['hidden'] === $show) {
                $fields[$key]['hidden'] = !$show;
                $changed = true;
            }
        }
        if (!$changed) {
            break;
        }
    }
    foreach ($fields as $key => $field) {
        if ($field['hidden']) {
            // Nothing of a hidden field is kept, whatever was sent for it.
            $fields[$key]['values'] = array();
            $fields[$key]['file'] = null;
            $fields[$key]['unreadable'] = false;
        }
    }
}

// The message for each field in view that breaks its rules, keyed by the
// field's key; empty when the submission is fine.
function qv_check_submission(array $submission, array $texts, int $maxUploadBytes): array
{
    $errors = array();
    $dateFormat = isset($submission['date_format']) ? $submission['date_format'] : QV_ISO_DATE_FORMAT;
    foreach ($submission['fields'] as $key => $field) {
        if ($field['hidden']) {
            continue;
        }
        $problem = qv_field_problem($field, $texts, $maxUploadBytes, $dateFormat);
        if ($problem !== '') {
            $rule = $field['rule'];
            // The form's own message replaces ours, except where the
            // submitter cannot act on it otherwise.
            $own = isset($rule['message']) && is_string($rule['message']) && $rule['message'] !== '';
            $errors[$key] = $own && !$field['unreadable'] ? $rule['message'] : $problem;
        }
    }
    return $errors;
}

function qv_field_problem(array $field, array $texts, int $maxUploadBytes, string $dateFormat): string
{
    $rule = $field['rule'];
    if ($field['unreadable']) {
        return qv_text($texts, 'unreadable');
    }
    $required = isset($rule['required']) && $rule['required'] === true;
    if ($field['type'] === 'fileupload') {
        return qv_file_problem($field['file'], $rule, $required, $texts, $maxUploadBytes);
    }
    $filled = array_values(array_filter($field['values'], function (string $v): bool {
        return $v !== '';
    }));
    $options = isset($rule['values']) && is_array($rule['values']) ? $rule['values'] : array();
    if (count($filled) === 0) {
        if (!$required) {
            return '';
        }
        // A single box to tick is a consent, not a choice among options.
        if ($field['type'] === 'checkbox' && count($options) === 1 && empty($rule['multiple'])) {
            return qv_text($texts, 'tick');
        }
        return qv_text($texts, count($options) > 0 ? 'choose' : 'required');
    }
    if (count($options) > 0) {
        foreach ($filled as $value) {
            if (!in_array($value, $options, true)) {
                return qv_text($texts, 'choice');
            }
        }
        return '';
    }
    if (count($filled) > 1) {
        return qv_text($texts, 'unreadable');
    }
    return qv_text_problem($field['type'], $filled[0], $rule, $texts, $dateFormat);
}

function qv_text_problem(string $type, string $value, array $rule, array $texts, string $dateFormat): string
{
    $length = qv_length($value);
    $min = qv_rule_int($rule, 'minlength');
    $max = qv_rule_int($rule, 'maxlength');
    $ceiling = $type === 'textarea' ? QV_MAX_TEXT_CHARS : QV_MAX_LINE_CHARS;
    if ($max <= 0 || $max > $ceiling) {
        $max = $ceiling;
    }
    if ($min > 0 && $length < $min) {
        return qv_text($texts, 'minlength', (string) $min);
    }
    if ($length > $max) {
        return qv_text($texts, 'maxlength', (string) $max);
    }
    if ($type === 'email' && !qv_is_email($value)) {
        return qv_text($texts, 'email');
    }
    if ($type === 'url' && preg_match('~^https?://[^\s/$.?#][^\s]*$~i', $value) !== 1) {
        return qv_text($texts, 'url');
    }
    if ($type === 'tel' && preg_match('~^[+]?[0-9 ()./-]{3,30}$~', $value) !== 1) {
        return qv_text($texts, 'tel');
    }
    if ($type === 'number') {
        $problem = qv_number_problem(trim($value), $rule, $texts);
        if ($problem !== '') {
            return $problem;
        }
    }
    if ($type === 'date') {
        if (!qv_is_date($value)) {
            return qv_text($texts, 'date', $dateFormat);
        }
        $low = isset($rule['min']) && is_string($rule['min']) ? $rule['min'] : '';
        $high = isset($rule['max']) && is_string($rule['max']) ? $rule['max'] : '';
        if ($low !== '' && strcmp($value, $low) < 0) {
            return qv_text($texts, 'min', qv_date_as_shown($low, $dateFormat));
        }
        if ($high !== '' && strcmp($value, $high) > 0) {
            return qv_text($texts, 'max', qv_date_as_shown($high, $dateFormat));
        }
    }
    $pattern = isset($rule['pattern']) && is_string($rule['pattern']) ? $rule['pattern'] : '';
    if ($pattern !== '' && qv_pattern_matches($pattern, $value) !== true) {
        return qv_text($texts, 'pattern');
    }
    return '';
}

function qv_number_problem(string $value, array $rule, array $texts): string
{
    if (preg_match('/^-?\d+(\.\d+)?$/', $value) !== 1) {
        return qv_text($texts, 'number');
    }
    $n = (float) $value;
    $min = isset($rule['min']) && is_numeric($rule['min']) ? (float) $rule['min'] : null;
    $max = isset($rule['max']) && is_numeric($rule['max']) ? (float) $rule['max'] : null;
    if ($min !== null && $n < $min) {
        return qv_text($texts, 'min', qv_number_text($rule['min']));
    }
    if ($max !== null && $n > $max) {
        return qv_text($texts, 'max', qv_number_text($rule['max']));
    }
    $step = isset($rule['step']) && is_numeric($rule['step']) ? (float) $rule['step'] : 0.0;
    if ($step > 0) {
        $steps = ($n - ($min !== null ? $min : 0.0)) / $step;
        if (abs($steps - round($steps)) > 1e-9) {
            return qv_text($texts, 'step', qv_number_text($rule['step']));
        }
    }
    return '';
}

function qv_number_text($number): string
{
    return is_string($number) ? $number : rtrim(rtrim(sprintf('%.10F', (float) $number), '0'), '.');
}

function qv_file_problem($file, array $rule, bool $required, array $texts, int $maxUploadBytes): string
{
    if ($file === null) {
        return $required ? qv_text($texts, 'required') : '';
    }
    // The smallest of the form's limit, the owner's and PHP's own: a file
    // above PHP's never arrives, so naming a larger one would mislead.
    $limit = qv_rule_int($rule, 'maxsize');
    foreach (array($maxUploadBytes, qv_ini_bytes((string) ini_get('upload_max_filesize'))) as $bound) {
        if ($bound > 0 && ($limit <= 0 || $limit > $bound)) {
            $limit = $bound;
        }
    }
    $megabytes = (string) max(1, (int) round($limit / 1048576));
    if ($file['error'] === UPLOAD_ERR_INI_SIZE || $file['error'] === UPLOAD_ERR_FORM_SIZE) {
        return qv_text($texts, 'filesize', $megabytes);
    }
    if ($file['error'] !== UPLOAD_ERR_OK || $file['tmp'] === '' || !is_uploaded_file($file['tmp'])) {
        return qv_text($texts, 'upload_failed');
    }
    $extension = $file['extension'];
    if (in_array($extension, QV_EXECUTABLE_EXTENSIONS, true)) {
        return qv_text($texts, 'filetype_refused');
    }
    $allowed = array();
    if (isset($rule['extensions']) && is_array($rule['extensions'])) {
        foreach ($rule['extensions'] as $e) {
            if (is_string($e) && trim($e) !== '') {
                $allowed[] = strtolower(trim($e, " .\t"));
            }
        }
    }
    if (count($allowed) > 0 && !in_array($extension, $allowed, true)) {
        return qv_text($texts, 'filetype', implode(', ', $allowed));
    }
    $size = filesize($file['tmp']);
    if ($size === false || $size > $limit) {
        return qv_text($texts, 'filesize', $megabytes);
    }
    return '';
}

function qv_rule_int(array $rule, string $key): int
{
    if (!isset($rule[$key]) || !is_numeric($rule[$key])) {
        return 0;
    }
    return (int) $rule[$key];
}

// Characters, not bytes (the value is valid UTF-8 by now).
function qv_length(string $value): int
{
    if (function_exists('mb_strlen')) {
        return mb_strlen($value, 'UTF-8');
    }
    return (int) preg_match_all('/./us', $value);
}

// One plain address, as a person types it; nothing that could stand for
// several addresses or carry header syntax. ASCII only: an address with
// other characters needs a mail system that speaks SMTPUTF8, which PHP's
// mail function cannot ask for, so it could never be answered or replied
// to. "=?" starts an encoded word, which mail programs would decode into a
// different address than the one checked here. Every label of the domain
// has a name: "example.org." would name the same mailbox as
// "example.org" under another spelling.
function qv_is_email(string $value): bool
{
    return strlen($value) <= 254 && strpos($value, '=?') === false &&
        preg_match('/^[^\s@<>(),;:"\[\]\\\\]+@[^\s@<>(),;:"\[\]\\\\]+\.[^\s@<>(),;:"\[\]\\\\]{2,}$/',
            $value) === 1 && preg_match('/^[\x21-\x7E]+$/', $value) === 1 &&
        preg_match('/@[^.]+(\.[^.]+)+$/', $value) === 1;
}

function qv_is_date(string $value): bool
{
    return preg_match('/^(\d{4})-(\d{2})-(\d{2})$/', $value, $m) === 1 &&
        checkdate((int) $m[2], (int) $m[3], (int) $m[1]);
}

// How the page showed its dates to the person ("DD.MM.YYYY", "MM/DD/YYYY"),
// which its script sends along: the messages ask for dates and quote
// limits the way the person sees them. A page without the script sends
// none, and the browser's own date value is what is read then.
const QV_DATE_FORMAT_FIELD = '_qv_date_format';
const QV_ISO_DATE_FORMAT = 'YYYY-MM-DD';

// The shown format when it is one: YYYY, MM and DD once each, between
// spaces, dots, slashes and hyphens only, so that it can say nothing else
// in a message. Otherwise the format the browser sends.
function qv_shown_date_format(array $post): string
{
    $format = isset($post[QV_DATE_FORMAT_FIELD]) ? $post[QV_DATE_FORMAT_FIELD] : null;
    if (!is_string($format) || strlen($format) > 16) {
        return QV_ISO_DATE_FORMAT;
    }
    $rest = str_replace(array('YYYY', 'MM', 'DD'), '', $format, $count);
    $each = substr_count($format, 'YYYY') === 1 && substr_count($format, 'MM') === 1 &&
        substr_count($format, 'DD') === 1;
    return $count === 3 && $each && preg_match('~^[ ./-]*$~', $rest) === 1 ? $format : QV_ISO_DATE_FORMAT;
}

// A date of the rules ("YYYY-MM-DD") written in the shown format.
function qv_date_as_shown(string $date, string $format): string
{
    if (preg_match('/^(\d{4})-(\d{2})-(\d{2})$/', $date, $m) !== 1) {
        return $date;
    }
    return str_replace(array('YYYY', 'MM', 'DD'), array($m[1], $m[2], $m[3]), $format);
}

// Whether the whole value matches the form's pattern, read as the page
// reads it (patterns.php). Null when it cannot be read here: the value is
// then refused, never taken unchecked, and the pattern is kept for the
// failure log (qv_unreadable_patterns). A match that gives up on its
// backtracking or recursion limit is no match: otherwise a value made to be
// slow to match would pass any pattern.
//
// PHP gives PCRE's compiled matcher a stack of its own that nothing
// configures, and a repetition that calls a group every round (a reference
// to a group of the round, a long set) outgrows it at about 2,000
// characters, which a field takes. Such a match is run again by PCRE's
// interpreter, whose frames grow as far as PHP's recursion limit lets
// them, and its backtracking limit still bounds the time it may take.
function qv_pattern_matches(string $pattern, string $value)
{
    $regex = qv_pattern_regex($pattern);
    if ($regex === null) {
        qv_unreadable_patterns($pattern);
        return null;
    }
    $subject = $regex['units'] ? qv_pattern_units($value) : $value;
    $found = @preg_match($regex['regex'], $subject);
    if ($found === false && preg_last_error() === PREG_JIT_STACKLIMIT_ERROR) {
        $found = @preg_match('/(*NO_JIT)' . substr($regex['regex'], 1), $subject);
    }
    return $found === 1;
}

// The patterns this request could not read, after adding `$pattern`.
function qv_unreadable_patterns(string $pattern = ''): array
{
    static $patterns = array();
    if ($pattern !== '') {
        $patterns[$pattern] = true;
    }
    return array_keys($patterns);
}
