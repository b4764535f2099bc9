<?php
// Payments. The order is worked out here, from the form's payment rules and
// the submitted choices, in whole cents: the browser names what was chosen,
// never what it costs, so a price or total in the request changes nothing.
// Through a gateway, the submitter then gets the payment page (the owner's
// payment confirmation with the order summary) with one button per gateway
// the settings offer, each a form that posts the order to that gateway:
// PayPal Website Payments Standard (a cart upload), Authorize.Net (a
// server-integration payment form, with its fingerprint) and 2Checkout (a
// purchase of line items). With an email invoice there is no gateway: the
// order tokens go into the confirmation and the emails.
declare(strict_types=1);

// Largest price of one line, in cents, and largest quantity: far beyond any
// form's order, and small enough that no total overflows.
const QV_MAX_PRICE_CENTS = 99999999900;
const QV_MAX_QUANTITY = 100000;

const QV_GATEWAYS = array(
    'paypalwps' => array('title' => 'PayPal', 'button' => 'qv_paypalwps'),
    'authorizenetsim' => array('title' => 'Authorize.Net', 'button' => 'qv_authnet'),
    '2co' => array('title' => '2Checkout', 'button' => 'qv_2checkout'),
);

// The order of a submission, or null when the form takes no payments:
// array('items' => list of array('rule' => rule name or '', 'label',
// 'unit' => cents, 'quantity'), 'total' => cents, 'currency', 'symbol',
// 'fixed' => cents, 'label' => the invoice line's label). Values that
// cannot be a quantity or an amount go into `$errors` by field.
function qv_payment_cart(array $configuration, array $submission, array $texts, array &$errors)
{
    if (!qv_setting_flag($configuration, array('payment_settings', 'is_present'))) {
        return null;
    }
    $rules = qv_rule_set($configuration, 'payment_rules');
    $fields = $submission['fields'];

    $quantities = array();
    foreach ($rules as $key => $rule) {
        if (!isset($fields[$key]) || $fields[$key]['hidden'] || qv_rule_text($rule, 'type') !== 'quantity') {
            continue;
        }
        $value = isset($fields[$key]['values'][0]) ? trim($fields[$key]['values'][0]) : '';
        if ($value === '') {
            continue;
        }
        if (preg_match('/^\d{1,6}$/', $value) !== 1 || (int) $value > QV_MAX_QUANTITY) {
            $errors[$key] = qv_text($texts, 'whole_number');
            continue;
        }
        $quantities[strtolower(qv_rule_text($rule, 'quantity_of'))] = (int) $value;
    }

    $label = trim(qv_setting($configuration, array('payment_settings', 'invoicelabel')));
    $cart = array(
        'items' => array(),
        'total' => 0,
        'currency' => qv_payment_currency($configuration),
        'symbol' => trim(qv_setting($configuration, array('payment_settings', 'currencysymbol'))),
        'fixed' => qv_fixed_price_cents(qv_setting_value($configuration, array('payment_settings', 'fixedprice'))),
        'label' => $label !== '' ? $label : qv_text($texts, 'order'),
    );
    if ($cart['fixed'] > 0) {
        $cart['items'][] = array('rule' => '', 'label' => $cart['label'], 'unit' => $cart['fixed'],
            'quantity' => isset($quantities['']) ? $quantities[''] : 1);
    }
    foreach ($rules as $key => $rule) {
        if (!isset($fields[$key]) || $fields[$key]['hidden']) {
            continue;
        }
        $type = qv_rule_text($rule, 'type');
        $invoiceText = qv_rule_text($rule, 'invoicetext') !== '' ? qv_rule_text($rule, 'invoicetext')
            : ($fields[$key]['label'] !== '' ? $fields[$key]['label'] : $rule['name']);
        if ($type === 'options') {
            $prices = isset($rule['prices']) && is_array($rule['prices']) ? $rule['prices'] : array();
            foreach ($fields[$key]['values'] as $value) {
                $price = isset($prices[$value]) && is_string($prices[$value]) ? qv_price_cents($prices[$value]) : null;
                if ($price === null || $price === 0) {
                    continue;
                }
                $cart['items'][] = array('rule' => $rule['name'], 'label' => $invoiceText . ': ' . $value,
                    'unit' => $price, 'quantity' => isset($quantities[$key]) ? $quantities[$key] : 1);
            }
        } elseif ($type === 'amount') {
            $value = isset($fields[$key]['values'][0]) ? trim($fields[$key]['values'][0]) : '';
            if ($value === '') {
                continue;
            }
            $price = qv_price_cents($value);
            if ($price === null) {
                $errors[$key] = qv_text($texts, 'amount');
            } elseif ($price > 0) {
                $cart['items'][] = array('rule' => $rule['name'], 'label' => $invoiceText,
                    'unit' => $price, 'quantity' => 1);
            }
        }
    }
    $cart['items'] = array_values(array_filter($cart['items'], function (array $item): bool {
        return $item['quantity'] > 0;
    }));
    foreach ($cart['items'] as $item) {
        $cart['total'] += $item['unit'] * $item['quantity'];
    }
    return $cart;
}

function qv_rule_text(array $rule, string $key): string
{
    return isset($rule[$key]) && is_string($rule[$key]) ? $rule[$key] : '';
}

// A price as the editor writes it ("12.50") or a person types it ("12,5"),
// in cents; null when the text is no price.
function qv_price_cents(string $text)
{
    if (preg_match('/^(\d{1,9})(?:[.,](\d{1,2}))?$/', trim($text), $m) !== 1) {
        return null;
    }
    $cents = isset($m[2]) ? (int) str_pad($m[2], 2, '0') : 0;
    return min((int) $m[1] * 100 + $cents, QV_MAX_PRICE_CENTS);
}

// The fixed price of the server copy: its digits, in hundredths.
function qv_fixed_price_cents($value): int
{
    if (is_int($value)) {
        return max(0, min($value, QV_MAX_PRICE_CENTS));
    }
    if (!is_string($value) || preg_match('/^\d{1,12}$/', trim($value)) !== 1) {
        return 0;
    }
    return min((int) trim($value), QV_MAX_PRICE_CENTS);
}

function qv_payment_currency(array $configuration): string
{
    $code = strtoupper(trim(qv_setting($configuration, array('payment_settings', 'shopcurrency'))));
    return preg_match('/^[A-Z]{3}$/', $code) === 1 ? $code : 'USD';
}

// Cents as the gateways want them: "12.50".
function qv_amount(int $cents): string
{
    return intdiv($cents, 100) . '.' . str_pad((string) ($cents % 100), 2, '0', STR_PAD_LEFT);
}

function qv_money(array $cart, int $cents): string
{
    return ($cart['symbol'] !== '' ? $cart['symbol'] : $cart['currency'] . ' ') . qv_amount($cents);
}

// The payment tokens of the messages with their HTML: [_cart_summary_],
// [_cart_total_], [_form_price_], [_form_invoicetext_], and per priced
// field [name_price] and [name_invoicetext].
function qv_payment_tokens($cart, array $configuration, array $texts): array
{
    if ($cart === null) {
        return array();
    }
    $tokens = array(
        '[_cart_summary_]' => qv_cart_summary($cart, $texts),
        '[_cart_total_]' => qv_html(qv_money($cart, $cart['total'])),
        '[_form_price_]' => qv_html(qv_money($cart, $cart['fixed'])),
        '[_form_invoicetext_]' => qv_html($cart['label']),
    );
    foreach (qv_rule_set($configuration, 'payment_rules') as $rule) {
        $sum = 0;
        foreach ($cart['items'] as $item) {
            if ($item['rule'] === $rule['name']) {
                $sum += $item['unit'] * $item['quantity'];
            }
        }
        $tokens['[' . $rule['name'] . '_price]'] = qv_html(qv_money($cart, $sum));
        $tokens['[' . $rule['name'] . '_invoicetext]'] = qv_html(qv_rule_text($rule, 'invoicetext'));
    }
    return $tokens;
}

function qv_cart_summary(array $cart, array $texts): string
{
    $rows = '';
    foreach ($cart['items'] as $item) {
        $rows .= '<tr><td>' . qv_html($item['label']) . '</td><td>' . $item['quantity'] . '</td><td>' .
            qv_html(qv_money($cart, $item['unit'] * $item['quantity'])) . "</td></tr>\n";
    }
    return "<table class=\"qv-cart\">\n<thead><tr><th>" . qv_html(qv_text($texts, 'item')) . '</th><th>' .
        qv_html(qv_text($texts, 'quantity')) . '</th><th>' . qv_html(qv_text($texts, 'price')) .
        "</th></tr></thead>\n<tbody>\n" . $rows . "</tbody>\n<tfoot><tr><td colspan=\"2\">" .
        qv_html(qv_text($texts, 'total')) . '</td><td class="qv-cart-total">' .
        qv_html(qv_money($cart, $cart['total'])) . "</td></tr></tfoot>\n</table>";
}

// What each submission keeps of its order: the reference sent to the
// gateways (PayPal's "invoice", Authorize.Net's "x_invoice_num",
// 2Checkout's "merchant_order_id"), the total the server computed and its
// currency. Null when the form takes no payments.
function qv_payment_record($cart, string $reference)
{
    if ($cart === null) {
        return null;
    }
    return array('reference' => $reference, 'total' => qv_amount($cart['total']),
        'currency' => $cart['currency']);
}

// Whether the order must be paid through a gateway and none can take it
// (payments on, no email invoice, a total to pay, and no gateway on with
// its account named: a project from another installation whose gateway
// values could not be read comes with them on and empty). Such an order is
// kept as unpaid, and the visitor told so: a confirmation as usual would
// read as paid.
function qv_payment_unpayable(array $configuration, $cart): bool
{
    return $cart !== null && $cart['total'] > 0 &&
        qv_setting($configuration, array('payment_settings', 'paymenttype')) !== 'invoice' &&
        count(qv_offered_gateways($configuration)) === 0;
}

// The record as the notification shows it.
function qv_payment_record_html(array $record, array $texts): string
{
    $rows = '';
    $members = array('payment_reference' => 'reference', 'total' => 'total', 'currency' => 'currency');
    if (isset($record['status'])) {
        $members['payment_status'] = 'status';
    }
    foreach ($members as $label => $member) {
        $rows .= '<tr><th>' . qv_html(qv_text($texts, $label)) . '</th><td>' . qv_html($record[$member]) .
            "</td></tr>\n";
    }
    return "<table class=\"qv-payment-record\">\n" . $rows . '</table>';
}

// ---------------------------------------------------------------- gateways

// The gateways the submitter can pay through: on in the settings, with
// their account named. Empty for an email invoice.
function qv_offered_gateways(array $configuration): array
{
    if (qv_setting($configuration, array('payment_settings', 'paymenttype')) === 'invoice') {
        return array();
    }
    $accounts = array('paypalwps' => 'business', 'authorizenetsim' => 'api_login', '2co' => 'vendor_number');
    $offered = array();
    foreach ($accounts as $gateway => $account) {
        $settings = qv_setting_value($configuration, array('payment_settings', $gateway));
        if (is_array($settings) && isset($settings['enabled']) && $settings['enabled'] === true &&
            isset($settings[$account]) && is_string($settings[$account]) && trim($settings[$account]) !== '') {
            $offered[$gateway] = $settings;
        }
    }
    return $offered;
}

// One gateway's request: array('action' => address, 'fields' => list of
// array(name, value)).
function qv_gateway_request(string $gateway, array $settings, array $cart, string $reference,
    string $returnAddress, string $description): array
{
    $testMode = isset($settings['test_mode']) && $settings['test_mode'] === true;
    $fields = array();
    if ($gateway === 'paypalwps') {
        $fields = array(array('cmd', '_cart'), array('upload', '1'),
            array('business', trim($settings['business'])), array('currency_code', $cart['currency']),
            array('charset', 'utf-8'), array('invoice', $reference), array('custom', $reference));
        foreach ($cart['items'] as $i => $item) {
            $n = (string) ($i + 1);
            $fields[] = array('item_name_' . $n, qv_gateway_text($item['label'], 127));
            $fields[] = array('amount_' . $n, qv_amount($item['unit']));
            $fields[] = array('quantity_' . $n, (string) $item['quantity']);
        }
        if ($returnAddress !== '') {
            $fields[] = array('return', $returnAddress);
            $fields[] = array('cancel_return', $returnAddress);
        }
        return array('action' => 'https://www.paypal.com/cgi-bin/webscr', 'fields' => $fields);
    }
    if ($gateway === 'authorizenetsim') {
        $login = trim($settings['api_login']);
        $key = qv_restore_secret(isset($settings['api_key']) && is_string($settings['api_key']) ? $settings['api_key'] : '');
        $sequence = (string) random_int(100000, 999999999);
        $timestamp = (string) time();
        $amount = qv_amount($cart['total']);
        // The fingerprint proves to the gateway that this server, holding
        // the transaction key, set the amount.
        $hash = hash_hmac('md5', $login . '^' . $sequence . '^' . $timestamp . '^' . $amount . '^' .
            $cart['currency'], $key);
        $fields = array(array('x_login', $login), array('x_amount', $amount),
            array('x_currency_code', $cart['currency']), array('x_invoice_num', $reference),
            array('x_description', qv_gateway_text($description, 255)), array('x_fp_sequence', $sequence),
            array('x_fp_timestamp', $timestamp), array('x_fp_hash', $hash),
            array('x_show_form', 'PAYMENT_FORM'), array('x_relay_response', 'FALSE'));
        foreach ($cart['items'] as $i => $item) {
            $name = qv_gateway_text(str_replace(array('<', '|', '>'), ' ', $item['label']), 31);
            $fields[] = array('x_line_item', 'item' . ($i + 1) . '<|>' . $name . '<|><|>' . $item['quantity'] .
                '<|>' . qv_amount($item['unit']) . '<|>N');
        }
        if ($testMode) {
            $fields[] = array('x_test_request', 'TRUE');
        }
        if ($returnAddress !== '') {
            $fields[] = array('x_receipt_link_method', 'LINK');
            $fields[] = array('x_receipt_link_url', $returnAddress);
        }
        return array('action' => $testMode ? 'https://test.authorize.net/gateway/transact.dll'
            : 'https://secure.authorize.net/gateway/transact.dll', 'fields' => $fields);
    }
    $fields = array(array('sid', trim($settings['vendor_number'])), array('mode', '2CO'),
        array('currency_code', $cart['currency']), array('merchant_order_id', $reference));
    foreach ($cart['items'] as $i => $item) {
        $n = 'li_' . $i . '_';
        $fields[] = array($n . 'type', 'product');
        $fields[] = array($n . 'name', qv_gateway_text($item['label'], 128));
        $fields[] = array($n . 'price', qv_amount($item['unit']));
        $fields[] = array($n . 'quantity', (string) $item['quantity']);
        $fields[] = array($n . 'tangible', 'N');
    }
    if ($testMode) {
        $fields[] = array('demo', 'Y');
    }
    if ($returnAddress !== '') {
        $fields[] = array('x_receipt_link_url', $returnAddress);
    }
    return array('action' => $testMode ? 'https://sandbox.2checkout.com/checkout/purchase'
        : 'https://www.2checkout.com/checkout/purchase', 'fields' => $fields);
}

// A text a gateway shows: one line, at most `$length` characters.
function qv_gateway_text(string $text, int $length): string
{
    $line = trim((string) preg_replace('/[\x00-\x1F\x7F]+/', ' ', $text));
    if (preg_match('/^.{0,' . $length . '}/su', $line, $m) === 1) {
        return $m[0];
    }
    return $line;
}

// The buttons of the payment page: one form per gateway.
function qv_gateway_buttons(array $gateways, array $cart, string $reference, string $returnAddress,
    string $description, array $texts): string
{
    $html = "<div id=\"qv_confirm_inline\">\n";
    foreach ($gateways as $gateway => $settings) {
        $request = qv_gateway_request($gateway, $settings, $cart, $reference, $returnAddress, $description);
        $html .= '<form method="post" class="qv-gateway" data-gateway="' . qv_html($gateway) . '" action="' .
            qv_html($request['action']) . "\">\n";
        foreach ($request['fields'] as $field) {
            $html .= '<input type="hidden" name="' . qv_html($field[0]) . '" value="' . qv_html($field[1]) . "\">\n";
        }
        $html .= '<input type="submit" id="' . QV_GATEWAYS[$gateway]['button'] . '" value="' .
            qv_html(qv_text($texts, 'pay_with', QV_GATEWAYS[$gateway]['title'])) . "\">\n</form>\n";
    }
    return $html . '</div>';
}

// Answers with the payment page when the submitter pays through a gateway;
// false when there is nothing to pay there (no price, an email invoice), so
// that the confirmation follows as usual.
function qv_answer_payment(array $configuration, array $context, array $submission, $cart, array $tokens,
    array $server): bool
{
    if ($cart === null || $cart['total'] <= 0) {
        return false;
    }
    $gateways = qv_offered_gateways($configuration);
    if (count($gateways) === 0) {
        return false;
    }
    $texts = $context['texts'];
    $message = qv_setting($configuration, array('payment_settings', 'confirmpayment'));
    if (trim($message) === '') {
        $message = '<div class="qv-payment">[_cart_summary_]<h2>' . qv_html(qv_text($texts, 'payment_title')) .
            '</h2></div>';
    }
    $filled = qv_fill_tokens($message, $submission, $texts, $tokens);
    $description = qv_setting($configuration, array('general_settings', 'formname'));
    $buttons = qv_gateway_buttons($gateways, $cart, $submission['reference'],
        qv_absolute_address($server, qv_form_page_address($context)),
        $description !== '' ? $description : $cart['label'], $texts);
    // The buttons go above the link back to the form, else at the end.
    $at = strpos($filled, '<p><a id="qv_goback"');
    $filled = $at !== false ? substr($filled, 0, $at) . $buttons . "\n" . substr($filled, $at)
        : $filled . "\n" . $buttons;
    // "Back to form" leads to the form's page itself; inside that page its
    // <base> makes addresses relative to the form folder.
    $page = qv_form_page($context);
    $back = $page !== null ? rawurlencode(basename($context['folder'])) . '.html' : qv_form_page_address($context);
    $filled = str_replace('href="?action=back"', 'href="' . qv_html($back) . '"', $filled);
    if ($page !== null) {
        $page = qv_replace_form($page, '<div class="qv-inline-message qv-payment-step">' . $filled . '</div>');
    }
    qv_send_page(200, $page !== null ? $page : qv_simple_page(qv_text($texts, 'payment_title'), $filled,
        $context['language']));
    return true;
}

// Answers an order no gateway could take (qv_payment_unpayable): it was
// received, and could not be paid online now; the order with its reference
// stands below, for the visitor to pay it another way. Not the owner's
// confirmation, which may thank for a payment, and no redirect, which
// could not say so.
function qv_answer_unpaid(array $context, array $submission, array $cart): void
{
    $texts = $context['texts'];
    $message = '<p>' . qv_html(qv_text($texts, 'order_unpaid')) . "</p>\n" . qv_cart_summary($cart, $texts) .
        "\n<p class=\"qv-reference\">" . qv_html(qv_text($texts, 'order_reference',
        $submission['payment']['reference'])) . '</p>';
    $page = qv_form_page($context);
    if ($page !== null) {
        $page = qv_replace_form($page, '<div class="qv-inline-message qv-payment-unpaid" role="status">' .
            $message . '</div>');
    }
    qv_send_page(200, $page !== null ? $page : qv_simple_page(qv_text($texts, 'order_received'), $message,
        $context['language']));
}

// The full address of a path relative to the request, for the gateways to
// send the submitter back to; '' when the request names no usable host.
function qv_absolute_address(array $server, string $relative): string
{
    $host = isset($server['HTTP_HOST']) ? (string) $server['HTTP_HOST'] : '';
    if (preg_match('/^(?:[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*|\[[0-9A-Fa-f:.]+\])(?::\d{1,5})?$/', $host) !== 1) {
        return '';
    }
    $https = (isset($server['HTTPS']) && $server['HTTPS'] !== '' && strtolower((string) $server['HTTPS']) !== 'off') ||
        (isset($server['REQUEST_SCHEME']) && $server['REQUEST_SCHEME'] === 'https');
    $path = isset($server['REQUEST_URI']) ? (string) parse_url((string) $server['REQUEST_URI'], PHP_URL_PATH) : '/';
    $folder = substr($path, 0, (int) strrpos($path, '/') + 1);
    if ($folder === '' || preg_match('/[\x00-\x20\x7F"<>\\\\]/', $folder) === 1) {
        $folder = '/';
    }
    return ($https ? 'https://' : 'http://') . $host . $folder . $relative;
}
