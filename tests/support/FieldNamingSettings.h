#pragma once
// Form settings that name the fields fullname, email, topic and ticket
// wherever a setting can name a field: the emails (a subject, bodies,
// addresses), the confirmation page, the inline message, the payment
// confirmation with the ticket's price and invoice tokens, and a mailing
// list's rule and field matches. For tests of what keeps those names.

#include "FormSettingsAdapter.h"

namespace qvtest {

inline void nameFieldsInSettings(FormSettingsAdapter& adapter)
{
    EmailSettings email = *adapter.getEmailSettings();
    EmailSettings::NotifMessage& notification = email.notification_message;
    notification.is_present = true;
    notification.to = "owner@example.com";
    notification.replyto = "[email]";
    notification.custom.subject = "New entry from [fullname]";
    notification.custom.body = "<p>[fullname] asks about [topic] from [email]</p>";
    email.auto_response_message.is_present = true;
    email.auto_response_message.to = "[email]";
    email.auto_response_message.custom.body = "<p>Dear [fullname], [ticket_price] is due</p>";
    adapter.setEmailSettings(&email);

    RedirectSettings redirect = *adapter.getRedirectSettings();
    redirect.inline_message = "Thank you, [fullname]";
    redirect.confirmpage = "<p>We will write to [email]</p>";
    adapter.setRedirectSettings(&redirect);

    PaymentSettings payment = *adapter.getPaymentSettings();
    payment.confirmpayment = "<p>[fullname] paid [ticket_price] for [ticket_invoicetext]</p>";
    adapter.setPaymentSettings(&payment);

    MailChimpSettings mailchimp = *adapter.getMailChimpSettings();
    MailChimpList list;
    list.listid = "news";
    list.name = "News";
    list.is_present = true;
    list.subscribe = "topic=yes";
    for (const auto& [tag, field] : {std::pair{"FNAME", "fullname"}, std::pair{"EMAIL", "email"}}) {
        MailChimpFields match;
        match.tag = tag;
        match.qv_name = field;
        list.merge_tags.push_back(match);
    }
    mailchimp.lists.push_back(list);
    adapter.setMailChimpSettings(&mailchimp);
}

} // namespace qvtest
