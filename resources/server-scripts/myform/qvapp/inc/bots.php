<?php
// Simple bots, told apart without bothering people. The published page
// carries a field that people never see ("_qv_website", moved off the
// screen) and its script reports how long the form was open before it was
// sent ("_qv_elapsed", milliseconds, counted from the first opening of the
// form's page across the pages sent back with errors). A bot fills every
// field it finds, or posts the moment it has loaded the page.
//
// Without the page's script there is no time to check: such a submission
// is judged by the hidden field alone, so a person without scripts can
// still send the form.
declare(strict_types=1);

const QV_HONEYPOT_FIELD = '_qv_website';
const QV_ELAPSED_FIELD = '_qv_elapsed';

// '' when the submission may be a person's, else the language key of the
// refusal ("refused", "too_fast") with the reason for the log in `$reason`.
function qv_bot_check(array $post, int $minFillSeconds, string &$reason): string
{
    if (isset($post[QV_HONEYPOT_FIELD]) && $post[QV_HONEYPOT_FIELD] !== '') {
        $reason = 'the hidden field was filled in';
        return 'refused';
    }
    if (!isset($post[QV_ELAPSED_FIELD]) || $post[QV_ELAPSED_FIELD] === '') {
        return '';
    }
    $elapsed = qv_fill_time($post);
    if ($elapsed === '') {
        $reason = 'the fill time was not a number';
        return 'refused';
    }
    if ((int) $elapsed < $minFillSeconds * 1000) {
        $reason = 'sent ' . (int) $elapsed . ' ms after the page opened';
        return 'too_fast';
    }
    return '';
}

// The fill time the page reported, in milliseconds; '' when it sent none or
// something else. A page sent back with errors carries it on, so that the
// time counts from the first opening of the form, not from that page.
function qv_fill_time(array $post): string
{
    $elapsed = isset($post[QV_ELAPSED_FIELD]) ? $post[QV_ELAPSED_FIELD] : null;
    return is_string($elapsed) && preg_match('/^\d{1,12}$/', $elapsed) === 1 ? $elapsed : '';
}
