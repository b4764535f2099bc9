<?php
// Everything the application writes into a page goes through here: values
// of the submission are text, never markup; the owner's own message HTML
// from the settings is markup with tokens filled by escaped values.
declare(strict_types=1);

function qv_html(string $text): string
{
    return htmlspecialchars($text, ENT_QUOTES | ENT_SUBSTITUTE | ENT_HTML5, 'UTF-8');
}

// A text of the form's language file, with "%s" replaced by `$argument`.
// A key the file lacks shows as the key, so that an incomplete translation
// is noticed rather than leaving an empty page.
function qv_text(array $texts, string $key, string $argument = ''): string
{
    $text = isset($texts[$key]) && is_string($texts[$key]) ? $texts[$key] : $key;
    return str_replace('%s', $argument, $text);
}

// A submitted value as shown in a page: several values joined, line feeds
// kept as line breaks.
function qv_value_html(array $values): string
{
    return nl2br(qv_html(implode(', ', $values)), false);
}

// The table of the submitted values ([_form_results_]): the fields in form
// order with their labels, without the fields hidden by a rule.
function qv_results_table(array $submission, array $texts): string
{
    $rows = '';
    foreach ($submission['fields'] as $field) {
        if ($field['hidden']) {
            continue;
        }
        $label = $field['label'] !== '' ? $field['label'] : $field['name'];
        $rows .= '<tr><td>' . qv_html($label) . '</td><td>' . qv_value_html($field['shown']) .
            "</td></tr>\n";
    }
    return "<table class=\"qv-results\">\n<thead><tr><th>" . qv_html(qv_text($texts, 'field')) .
        '</th><th>' . qv_html(qv_text($texts, 'value')) . "</th></tr></thead>\n<tbody>\n" . $rows .
        "</tbody>\n</table>";
}

// The owner's message (confirmation page, inline message, email body) with
// its tokens filled: [_form_results_] the table, [name] the escaped value of
// a visible field, and the further tokens `$tokens` brings (the payment's:
// [_cart_summary_], [name_price] ...) with their HTML. Tokens of parts that
// are not there ([_cart_summary_] without a payment) are removed.
function qv_fill_tokens(string $template, array $submission, array $texts, array $tokens = array()): string
{
    $values = array();
    foreach ($submission['fields'] as $key => $field) {
        $values[$key] = $field['hidden'] ? '' : qv_value_html($field['shown']);
    }
    $table = qv_results_table($submission, $texts);
    $filled = preg_replace_callback(
        '/\[(_[a-z_]+_|[A-Za-z][A-Za-z0-9_-]{0,63})\]/',
        function (array $m) use ($values, $table, $tokens): string {
            if (array_key_exists($m[0], $tokens)) {
                return $tokens[$m[0]];
            }
            if ($m[1] === '_form_results_') {
                return $table;
            }
            if ($m[1][0] === '_') {
                return '';
            }
            $key = strtolower($m[1]);
            return array_key_exists($key, $values) ? $values[$key] : $m[0];
        },
        $template
    );
    return is_string($filled) ? $filled : '';
}

// A page of our own (errors, failures, the message when the form's own page
// is not at hand): a plain, readable document in the form's language.
function qv_simple_page(string $title, string $bodyHtml, string $language = 'en'): string
{
    return "<!DOCTYPE html>\n<html lang=\"" . qv_html($language) . "\">\n<head>\n" .
        "<meta charset=\"utf-8\">\n" .
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" .
        '<title>' . qv_html($title) . "</title>\n" .
        "<style>\n" .
        "body{margin:0;padding:7% 6%;background:#f9f9f9;color:#333;" .
        "font:16px/1.5 Helvetica,Arial,sans-serif}\n" .
        "main{max-width:700px;margin:0 auto;background:#fff;padding:24px 32px;" .
        "border:1px solid #e4e4e4;border-radius:6px}\n" .
        "h1{font-size:1.5em;margin:0 0 .6em;color:#222}\n" .
        ".qv-errors dt{font-weight:bold;margin-top:.8em}\n" .
        ".qv-errors dd{margin:.2em 0 0;color:#b00020}\n" .
        "table.qv-results,table.qv-cart{width:100%;border-collapse:collapse;margin:1em 0}\n" .
        "table.qv-results td,table.qv-results th,table.qv-cart td,table.qv-cart th{text-align:left;" .
        "padding:6px 8px;" .
        "border-bottom:1px solid #e9e9e9;vertical-align:top}\n" .
        "a{color:#0066cc}\n" .
        "</style>\n</head>\n<body>\n<main>\n<h1>" . qv_html($title) . "</h1>\n" . $bodyHtml .
        "\n</main>\n</body>\n</html>\n";
}

// Sends a page with its status; nothing of the page is cached, since it
// holds the submitter's values.
function qv_send_page(int $status, string $html): void
{
    http_response_code($status);
    header('Content-Type: text/html; charset=utf-8');
    header('Cache-Control: no-store');
    header('X-Content-Type-Options: nosniff');
    header('Referrer-Policy: same-origin');
    echo $html;
}
