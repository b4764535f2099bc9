<?php
// What the submitter sees: the field errors (inside the form's own page, or
// on a page of their own), the confirmation the settings choose (the form's
// page with the inline message in place of the form, the confirmation page,
// or a redirect), and the refusals and failures.
//
// The form's own page is the exported "<form>.html" in the form folder. It
// is answered from the address the form posts to, so a <base> element puts
// its relative addresses back where they belong.
declare(strict_types=1);

// Largest form page we read back, in bytes.
const QV_MAX_PAGE_BYTES = 4194304;

// $context: 'folder' the form folder, 'base' the address of the form folder
// relative to the request, 'texts', 'language'.
function qv_form_page(array $context)
{
    $path = $context['folder'] . DIRECTORY_SEPARATOR . basename($context['folder']) . '.html';
    if (!is_file($path) || filesize($path) > QV_MAX_PAGE_BYTES) {
        return null;
    }
    $page = file_get_contents($path);
    if ($page === false || preg_match('/<form\b[^>]*\bid="qv-form"/', $page) !== 1) {
        return null;
    }
    return (string) preg_replace('/<head\b[^>]*>/i',
        '$0' . "\n" . '<base href="' . qv_html($context['base']) . '">', $page, 1);
}

function qv_form_page_address(array $context): string
{
    return $context['base'] . rawurlencode(basename($context['folder'])) . '.html';
}

// ------------------------------------------------------------------ errors

function qv_answer_errors(array $configuration, array $context, array $submission, array $errors): void
{
    $report = qv_setting($configuration, array('validation_report'));
    $page = $report === 'in_line' || $report === 'inline' ? qv_form_page($context) : null;
    if ($page !== null) {
        qv_send_page(422, qv_page_with_errors($page, $submission, $errors, $context['texts']));
        return;
    }
    $texts = $context['texts'];
    $list = '';
    foreach ($errors as $key => $message) {
        $field = $submission['fields'][$key];
        $label = $field['label'] !== '' ? $field['label'] : $field['name'];
        $list .= '<dt>' . qv_html($label) . '</dt><dd id="qv-error-' . qv_html($field['name']) .
            '">' . qv_html($message) . "</dd>\n";
    }
    $body = qv_form_changed_html($submission, $texts) .
        '<p>' . qv_html(qv_text($texts, 'errors_intro')) . "</p>\n<dl class=\"qv-errors\">\n" .
        $list . "</dl>\n" . qv_back_link($context);
    qv_send_page(422, qv_simple_page(qv_text($texts, 'errors_title'), $body, $context['language']));
}

function qv_back_link(array $context): string
{
    $address = qv_form_page($context) !== null ? qv_form_page_address($context) : 'javascript:history.back()';
    return '<p><a class="qv-back" href="' . qv_html($address) . '">' .
        qv_html(qv_text($context['texts'], 'back_to_form')) . '</a></p>';
}

// The form's page with the submitted values filled in again, every field's
// error beside it and a summary at the top of the form. Works without the
// page's script; with it, the script takes the messages over as the
// submitter corrects the fields.
function qv_page_with_errors(string $page, array $submission, array $errors, array $texts): string
{
    $spans = array();
    foreach ($submission['fields'] as $key => $field) {
        $span = qv_wrapper_span($page, $field['name']);
        if ($span !== null) {
            $spans[] = array($span, $key);
        }
    }
    // From the last field to the first, so that earlier offsets stay true.
    usort($spans, function (array $a, array $b): int {
        return $b[0][0] <=> $a[0][0];
    });
    foreach ($spans as $entry) {
        list($span, $key) = $entry;
        list($start, $openEnd, $closeStart) = $span;
        $field = $submission['fields'][$key];
        $open = substr($page, $start, $openEnd - $start);
        $inner = substr($page, $openEnd, $closeStart - $openEnd);
        if (!$field['hidden']) {
            $inner = qv_refill($inner, $field);
        }
        if (isset($errors[$key])) {
            $open = (string) preg_replace('/\bclass="qv-field\b/', '$0 qv-has-error', $open, 1);
            $inner .= '<p class="qv-error" id="qvf-' . qv_html($field['name']) .
                ':error" role="alert">' . qv_html($errors[$key]) . '</p>';
        }
        $page = substr($page, 0, $start) . $open . $inner . substr($page, $closeStart);
    }
    // The time already spent on the form goes on counting from here.
    $fillTime = isset($submission['fill_time']) ? $submission['fill_time'] : '';
    if ($fillTime !== '') {
        $page = (string) preg_replace_callback('/<input\b[^>]*\bname="' . QV_ELAPSED_FIELD . '"[^>]*>/',
            function (array $m) use ($fillTime): string {
                $tag = (string) preg_replace('/\svalue="[^"]*"/', '', $m[0]);
                return substr($tag, 0, -1) . ' value="' . qv_html($fillTime) . '">';
            }, $page, 1);
    }
    $summary = '<div class="qv-error-summary" role="alert">' . qv_form_changed_html($submission, $texts) . '<p>' .
        qv_html(qv_text($texts, 'errors_intro')) . '</p></div>' . qv_earlier_inputs($submission);
    // Through a callback: values may hold what a replacement reads as a
    // reference to a group.
    return (string) preg_replace_callback('/<form\b[^>]*\bid="qv-form"[^>]*>/', function (array $m) use ($summary) {
        return $m[0] . $summary;
    }, $page, 1);
}

// The line that tells a visitor whose page was made for an earlier version
// of the form that it changed; '' for a page of the form as it is.
function qv_form_changed_html(array $submission, array $texts): string
{
    return isset($submission['changed']) && $submission['changed'] === true
        ? '<p class="qv-form-changed">' . qv_html(qv_text($texts, 'form_changed')) . '</p>' : '';
}

// The earlier values (qv_read_earlier) as hidden fields of the page that
// answers with errors: sent again with it, they are kept with the
// submission as they would have been the first time. A name a field of
// the page has now is left out: the field's own value goes under it.
function qv_earlier_inputs(array $submission): string
{
    $inputs = '';
    foreach (isset($submission['earlier']) ? $submission['earlier'] : array() as $entry) {
        if (isset($submission['fields'][strtolower($entry['name'])])) {
            continue;
        }
        $name = count($entry['values']) > 1 ? $entry['name'] . '[]' : $entry['name'];
        foreach ($entry['values'] as $value) {
            $inputs .= '<input type="hidden" name="' . qv_html($name) . '" value="' . qv_html($value) . '">';
        }
    }
    return $inputs;
}

// Where a field's wrapper lies in the page: the start of its opening tag,
// the end of that tag and the start of its closing tag; null when the page
// has no such field.
function qv_wrapper_span(string $page, string $name)
{
    $at = strpos($page, ' id="qv-field-' . $name . '"');
    if ($at === false) {
        return null;
    }
    $start = strrpos(substr($page, 0, $at), '<');
    $openEnd = strpos($page, '>', $at);
    if ($start === false || $openEnd === false) {
        return null;
    }
    $openEnd++;
    $depth = 1;
    $offset = $openEnd;
    while ($depth > 0 && preg_match('~<(/?)div\b~i', $page, $m, PREG_OFFSET_CAPTURE, $offset) === 1) {
        $depth += $m[1][0] === '/' ? -1 : 1;
        $offset = $m[0][1] + strlen($m[0][0]);
        if ($depth === 0) {
            return array($start, $openEnd, $m[0][1]);
        }
    }
    return null;
}

// The submitted values back into a field's controls, without the control
// characters no person types. Passwords are never written into a page.
function qv_refill(string $inner, array $field): string
{
    $values = qv_kept_values($field['values'], $field['type'] === 'textarea');
    switch ($field['type']) {
        case 'text':
        case 'email':
        case 'number':
        case 'tel':
        case 'url':
        case 'date':
            $value = isset($values[0]) ? $values[0] : '';
            return (string) preg_replace_callback('/<input\b[^>]*>/', function (array $m) use ($value): string {
                $tag = (string) preg_replace('/\svalue="[^"]*"/', '', $m[0]);
                return substr($tag, 0, -1) . ' value="' . qv_html($value) . '">';
            }, $inner, 1);
        case 'textarea':
            $value = isset($values[0]) ? $values[0] : '';
            return (string) preg_replace_callback('~(<textarea\b[^>]*>).*?(</textarea>)~s',
                function (array $m) use ($value): string {
                    $text = qv_html($value);
                    return $m[1] . ($value !== '' && $value[0] === "\n" ? "\n" : '') . $text . $m[2];
                }, $inner, 1);
        case 'dropdown':
        case 'listbox':
            return qv_mark_chosen($inner, '/<option\b[^>]*>/', 'selected', $values);
        case 'radiogroup':
        case 'checkbox':
            return qv_mark_chosen($inner, '/<input\b[^>]*>/', 'checked', $values);
        default:
            return $inner;
    }
}

function qv_mark_chosen(string $inner, string $tags, string $flag, array $values): string
{
    return (string) preg_replace_callback($tags, function (array $m) use ($flag, $values): string {
        $tag = (string) preg_replace('/\s' . $flag . '(="[^"]*")?(?=[\s>])/', '', $m[0]);
        if (preg_match('/\svalue="([^"]*)"/', $tag, $v) !== 1) {
            return $tag;
        }
        $value = html_entity_decode($v[1], ENT_QUOTES | ENT_HTML5, 'UTF-8');
        return in_array($value, $values, true) ? substr($tag, 0, -1) . ' ' . $flag . '>' : $tag;
    }, $inner);
}

// ------------------------------------------------------------ confirmation

// `$notes`: lines the visitor is told beside the owner's message (what of
// the submission could not be done, the submission itself being kept); a
// redirect to the owner's page has no place for them.
function qv_answer_confirmation(array $configuration, array $context, array $submission,
    array $tokens = array(), array $notes = array()): void
{
    $texts = $context['texts'];
    $noted = '';
    foreach ($notes as $note) {
        $noted .= '<p class="qv-note" role="status">' . qv_html($note) . "</p>\n";
    }
    $type = qv_setting($configuration, array('redirect_settings', 'type'));
    if ($type === 'gotopage') {
        $address = qv_redirect_address(qv_setting($configuration, array('redirect_settings', 'gotopage')));
        if ($address !== '') {
            http_response_code(303);
            header('Location: ' . $address);
            header('Cache-Control: no-store');
            return;
        }
        // No usable address: the submission went through, so say so.
        $type = 'inline';
    }
    if ($type === 'confirmpage') {
        $page = qv_setting($configuration, array('redirect_settings', 'confirmpage'));
        if (trim($page) !== '') {
            $filled = qv_fill_tokens($page, $submission, $texts, $tokens);
            qv_send_page(200, $noted !== '' ? qv_html_before_end($filled, $noted) : $filled);
            return;
        }
    }
    $message = qv_setting($configuration, array('redirect_settings', 'inline'));
    if (trim($message) === '') {
        $message = '<p>' . qv_html(qv_text($texts, 'received')) . '</p>[_form_results_]';
    }
    $filled = qv_fill_tokens($message, $submission, $texts, $tokens) . $noted;
    $page = qv_form_page($context);
    if ($page !== null) {
        $page = qv_replace_form($page, '<div class="qv-inline-message" role="status">' . $filled . '</div>');
    }
    qv_send_page(200, $page !== null ? $page : qv_simple_page(qv_text($texts, 'thank_you'), $filled,
        $context['language']));
}

// The form element replaced by `$html`; the rest of the page stays.
function qv_replace_form(string $page, string $html)
{
    if (preg_match('/<form\b[^>]*\bid="qv-form"[^>]*>/', $page, $m, PREG_OFFSET_CAPTURE) !== 1) {
        return null;
    }
    $start = $m[0][1];
    $end = strpos($page, '</form>', $start);
    if ($end === false) {
        return null;
    }
    return substr($page, 0, $start) . $html . substr($page, $end + strlen('</form>'));
}

// The owner's address, when it is one a browser may be sent to: http or
// https, or a path on this server; never a script address, never anything
// with control characters.
function qv_redirect_address(string $address): string
{
    $address = trim($address);
    if ($address === '' || preg_match('/[\x00-\x20\x7F]/', $address) === 1) {
        return '';
    }
    if (preg_match('~^https?://[^/\\\\]~i', $address) === 1) {
        return $address;
    }
    if (preg_match('~^[a-z][a-z0-9+.-]*:~i', $address) === 1 || strpos($address, '//') === 0 ||
        strpos($address, '\\') !== false) {
        return '';
    }
    return $address;
}

// ------------------------------------------------------ refusals, failures

function qv_answer_message(int $status, string $titleKey, string $messageKey, array $context,
    string $argument = ''): void
{
    $texts = $context['texts'];
    qv_send_page($status, qv_simple_page(qv_text($texts, $titleKey),
        '<p>' . qv_html(qv_text($texts, $messageKey, $argument)) . "</p>\n" . qv_back_link($context),
        $context['language']));
}

function qv_answer_failure(array $context, string $reference): void
{
    $texts = $context['texts'];
    qv_send_page(500, qv_simple_page(qv_text($texts, 'failure_title'),
        '<p>' . qv_html(qv_text($texts, 'failure')) . "</p>\n<p class=\"qv-reference\">" .
        qv_html(qv_text($texts, 'failure_reference', $reference)) . '</p>', $context['language']));
}
