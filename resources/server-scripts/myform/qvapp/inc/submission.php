<?php
// One submission from start to end. The order is the promise that nothing
// is lost without a word: bots are turned away before anything is looked
// at, a submission with errors is answered with them and keeps nothing, and
// an accepted one is written to the CSV file first (when the settings ask
// for it), then to the database, then subscribed, then mailed. Every step
// runs whatever the one before did, so that each way the owner receives
// submissions gets what it can; a step that fails is logged in the storage
// folder, with the reference of the submission.
//
// The visitor is told it failed only when nothing kept it: no CSV or
// database row and no notification that went out. Told it failed, the
// visitor would send it again and the owner would have it twice; so a
// submission one store kept is confirmed, and the stores that failed are
// named in the owner's notification (which is why the mail goes last). The
// mailing lists are the visitor's extra, not a way the owner receives the
// submission: a list service that fails is named there too, and the visitor
// is told that the subscription could not be made. A message that could not
// be sent is logged with its reason (with a line for the visitor when it
// was the visitor's own auto-response). A submission that pays through a
// gateway is answered with the payment page once it is kept; an order no
// gateway can take is kept as unpaid and the visitor told so.
declare(strict_types=1);

require_once __DIR__ . '/config.php';
require_once __DIR__ . '/earlier.php';
require_once __DIR__ . '/html.php';
require_once __DIR__ . '/request.php';
require_once __DIR__ . '/patterns.php';
require_once __DIR__ . '/rules.php';
require_once __DIR__ . '/bots.php';
require_once __DIR__ . '/faillog.php';
require_once __DIR__ . '/uploads.php';
require_once __DIR__ . '/csv.php';
require_once __DIR__ . '/database.php';
require_once __DIR__ . '/email.php';
require_once __DIR__ . '/throttle.php';
require_once __DIR__ . '/mailinglist.php';
require_once __DIR__ . '/payment.php';
require_once __DIR__ . '/answers.php';

// $request: 'method', 'server' ($_SERVER), 'get', 'post', 'files', 'base' (the
// form folder's address relative to the request).
function qv_handle_request(string $formFolder, array $request): void
{
    $texts = qv_include_isolated(__DIR__ . '/language.dat.php');
    $context = array(
        'folder' => $formFolder,
        'base' => $request['base'],
        'texts' => is_array($texts) ? $texts : array(),
        'language' => 'en',
    );
    $configuration = qv_read_configuration($formFolder);
    if ($configuration === null) {
        qv_send_page(500, qv_simple_page(qv_text($context['texts'], 'failure_title'),
            '<p>' . qv_html(qv_text($context['texts'], 'no_configuration')) . '</p>'));
        return;
    }
    $user = qv_user_configuration($formFolder);
    $storage = qv_storage_folder($formFolder, $user);
    $reference = qv_new_reference();
    // Until the owner gives PHP the right, nothing can be kept: the owner
    // hears of it at any request, once in the storage folder's log where
    // PHP may write that, else each time in PHP's own.
    $unwritable = qv_storage_unwritable_note($storage);
    if ($unwritable !== '') {
        qv_log_once($storage, $reference, 'storage', $unwritable);
    }
    // Whatever the request, an earlier export's storage left at its old
    // name must not stay there for one more visitor.
    $moved = qv_move_earlier_storage($formFolder, $storage);
    if ($moved !== '') {
        qv_log_failure($storage, $reference, 'storage', $moved);
    }
    if ($request['method'] === 'GET' && isset($request['get']['action']) && $request['get']['action'] === 'back') {
        // "Back to form" of the payment page.
        http_response_code(303);
        header('Location: ' . qv_form_page_address($context));
        header('Cache-Control: no-store');
        return;
    }
    if ($request['method'] !== 'POST') {
        header('Allow: POST');
        qv_answer_message(405, 'post_only_title', 'post_only', $context);
        return;
    }
    if (qv_body_too_large($request['server'], $request['post'], $request['files'])) {
        qv_log_failure($storage, $reference, 'request', 'the submission was larger than post_max_size');
        qv_answer_message(413, 'errors_title', 'too_large', $context);
        return;
    }
    $rules = qv_rule_set($configuration, 'rules');
    if (qv_files_lost($rules, $request['files'])) {
        qv_log_failure($storage, $reference, 'request', 'the submission held more files than max_file_uploads');
        qv_answer_message(413, 'errors_title', 'too_many_files', $context,
            (string) (int) ini_get('max_file_uploads'));
        return;
    }
    $reason = '';
    $refusal = qv_bot_check($request['post'], (int) $user['min_fill_seconds'], $reason);
    if ($refusal !== '') {
        qv_log_failure($storage, $reference, 'bot', 'refused: ' . $reason);
        qv_answer_message(400, 'errors_title', $refusal, $context);
        return;
    }

    $submission = qv_read_submission($rules, $request['post'], $request['files']);
    $submission['reference'] = $reference;
    qv_apply_conditional_rules($submission, qv_rule_set($configuration, 'conditional_rules'));
    $errors = qv_check_submission($submission, $context['texts'], (int) $user['max_upload_bytes']);
    foreach (qv_unreadable_patterns() as $pattern) {
        qv_log_once($storage, $reference, 'rules', 'values are refused where this pattern applies: the ' .
            'server cannot read it as the page does (change it in the form): ' . $pattern);
    }
    $cart = qv_payment_cart($configuration, $submission, $context['texts'], $errors);
    if (count($errors) > 0) {
        qv_answer_errors($configuration, $context, $submission, $errors);
        return;
    }
    foreach ($submission['fields'] as $key => $field) {
        if ($field['type'] !== 'fileupload') {
            $kept = qv_kept_values($field['values'], $field['type'] === 'textarea');
            $submission['fields'][$key]['values'] = $kept;
            $submission['fields'][$key]['stored'] = $kept;
            $submission['fields'][$key]['shown'] = $field['type'] === 'password' && count($kept) > 0
                ? array(str_repeat("\u{2022}", 8)) : $kept;
        }
    }

    $payment = qv_payment_record($cart, $reference);
    if ($payment !== null) {
        if (qv_payment_unpayable($configuration, $cart)) {
            $payment['status'] = qv_text($context['texts'], 'payment_unpaid');
        }
        $submission['payment'] = $payment;
    }
    // A request to leave a list is the owner's to carry out: the stored
    // submission and the notification name it.
    if (qv_lists_take_unsubscribes($configuration)) {
        $submission['unsubscribe'] = qv_unsubscribe_requests($configuration, $submission);
    }

    // The stores that could not keep the submission, for the owner's
    // notification; a CSV or database row means it is kept.
    $failed = array();
    $stored = false;
    foreach (qv_store_uploads($submission, $storage) as $problem) {
        qv_log_failure($storage, $reference, 'upload', $problem);
        $failed['upload'] = true;
    }
    $time = qv_submission_time($configuration);
    if (qv_setting_flag($configuration, array('data_settings', 'save_file', 'is_present'))) {
        $problem = qv_store_csv($submission, $storage,
            qv_setting($configuration, array('data_settings', 'save_file', 'filename')), $time);
        if ($problem !== '') {
            qv_log_failure($storage, $reference, 'csv', $problem);
            $failed['csv'] = true;
        } else {
            $stored = true;
        }
    }
    if (qv_setting_flag($configuration, array('data_settings', 'save_database', 'is_present'))) {
        $settings = qv_setting_value($configuration, array('data_settings', 'save_database'));
        $problem = qv_store_database($submission, is_array($settings) ? $settings : array(), $time);
        if ($problem !== '') {
            qv_log_failure($storage, $reference, 'database', $problem);
            $failed['database'] = true;
        } else {
            $stored = true;
        }
    }
    $submission['stores_failed'] = array_keys($failed);
    $lists = qv_subscribe_mailing_lists($configuration, $submission, $user);
    foreach ($lists['notes'] as $note) {
        qv_log_failure($storage, $reference, 'mailing list', $note);
    }
    if ($lists['status'] === 'failed') {
        qv_log_failure($storage, $reference, 'mailing list', $lists['problem']);
        $submission['lists_failed'] = $lists['failed'];
    }
    $tokens = qv_payment_tokens($cart, $configuration, $context['texts']);
    $client = isset($request['server']['REMOTE_ADDR']) ? (string) $request['server']['REMOTE_ADDR'] : '';
    $throttle = function (string $address) use ($storage, $client, $user): string {
        return qv_throttle_visitor_mail($storage, $address, $client, $user);
    };
    $mail = qv_send_emails($configuration, $submission, $user, $context['texts'], $tokens, $throttle);
    foreach ($mail['held'] as $held) {
        // The submission itself went through: only the log hears of it.
        qv_log_failure($storage, $reference, 'email', $held);
    }
    if ($mail['status'] === 'failed') {
        qv_log_failure($storage, $reference, 'email', $mail['problem']);
    }
    $received = $stored || in_array('notification', $mail['sent'], true);
    if (!$received && (count($failed) > 0 || $mail['status'] === 'failed')) {
        qv_answer_failure($context, $reference);
        return;
    }
    if (isset($submission['payment']['status'])) {
        qv_answer_unpaid($context, $submission, $cart);
        return;
    }
    if (qv_answer_payment($configuration, $context, $submission, $cart, $tokens, $request['server'])) {
        return;
    }
    $notes = array();
    if ($lists['status'] === 'failed') {
        $notes[] = qv_text($context['texts'], 'subscription_not_made');
    }
    if (in_array('auto-response', $mail['failed'], true)) {
        $notes[] = qv_text($context['texts'], 'auto_response_not_sent');
    }
    if (isset($failed['upload'])) {
        $notes[] = qv_text($context['texts'], 'file_not_kept');
    }
    qv_answer_confirmation($configuration, $context, $submission, $tokens, $notes);
}

// The time of the submission in the form's time zone (UTC when the zone is
// unknown to this server), as stored in the CSV file and the database.
function qv_submission_time(array $configuration): string
{
    $zone = qv_setting($configuration, array('general_settings', 'timezone'));
    try {
        $timeZone = new DateTimeZone($zone !== '' ? $zone : 'UTC');
    } catch (Exception $e) {
        $timeZone = new DateTimeZone('UTC');
    }
    return (new DateTimeImmutable('now', $timeZone))->format('Y-m-d H:i:s');
}
