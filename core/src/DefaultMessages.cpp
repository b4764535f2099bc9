// The default texts a form starts with and the user can restore: message
// subjects, the placeholder email body, the confirmation page, the inline
// thank-you message and the payment step. The HTML is kept plain so that the
// user can edit it in the message windows without fighting it.

#include "FormSettings.h"
#include "QVWebAddresses.h"

#include <wx/intl.h>

namespace {

wxString translated(const char* utf8)
{
    return wxGetTranslation(wxString::FromUTF8(utf8));
}

// Shown as the body of a message for which no email template is chosen yet.
const char kPlaceholderBody[] =
    "<!DOCTYPE html>\n"
    "<html dir=\"ltr\" lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>You got mail!</title>\n"
    "<style>\n"
    "body { height: 195px; margin: 0; background-color: #f9f9f9;"
    " font-family: Helvetica, Arial, sans-serif; }\n"
    "h1 { margin: 0; padding-top: 88px; font-size: 15px; color: #cccccc; text-align: center; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<h1>Please select an email template</h1>\n"
    "</body>\n"
    "</html>";

// Replaces the form after a submission; the token becomes the table of the
// submitted values.
const char kInlineMessage[] =
    "<div class=\"qv-inline\" style=\"text-align: center;\">\n"
    "<style>\n"
    ".qv-inline table { width: 80%; margin: 30px auto; border-collapse: collapse; }\n"
    ".qv-inline td { font-size: 12px; line-height: 30px; color: #666666;"
    " border-bottom: 1px solid #e9e9e9; text-align: left; }\n"
    ".qv-inline td:first-child { font-size: 13px; font-weight: bold; color: #333;"
    " min-width: 50%; }\n"
    "</style>\n"
    "[_form_results_]\n"
    "<h2>Thank you!</h2>\n"
    "<p>Your form was successfully submitted. We received the information shown above.</p>\n"
    "</div>";

// A page of its own after a submission.
const char kConfirmationPageHead[] =
    "<!DOCTYPE html>\n"
    "<html dir=\"ltr\" lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Success!</title>\n"
    "<style>\n"
    "body { margin: 7% 0 0 11%; max-width: 700px; background-color: #f9f9f9;"
    " font-family: Helvetica, Arial, sans-serif; color: #666666; }\n"
    "h1 { font-size: 36px; color: #333333; margin: 0 0 6px 0; }\n"
    "h2 { font-size: 20px; font-weight: normal; color: #666666; margin: 0 0 24px 0; }\n"
    "h3 { font-size: 16px; color: #999999; border-top: 1px dotted #00A2FF; padding-top: 18px; }\n"
    "p { font-size: 14px; color: #999999; }\n"
    "table { width: 100%; border-collapse: collapse; margin-bottom: 24px; }\n"
    "td { font-size: 13px; line-height: 28px; color: #666666;"
    " border-bottom: 1px dotted #00A2FF; }\n"
    "td:first-child { font-weight: bold; color: #333333; width: 40%; }\n"
    "a { color: #00A2FF; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<h1>Thanks! </h1>\n"
    "<h2>The form is on its way.</h2>\n"
    "<p>Here&rsquo;s what was sent:</p>\n"
    "<div>[_form_results_]</div>\n"
    "<h3>Let&rsquo;s go <a href=\"";
const char kConfirmationPageTail[] = "\" target=\"_blank\" rel=\"noopener\">Back Home</a></h3>\n"
                                     "</body>\n"
                                     "</html>";

// The payment step: the order summary, into which the server application
// puts the block qv_confirm_inline with one button per offered gateway. The
// buttons show only the payment brands' images, kept on our image host.
wxString paymentConfirmation()
{
    const wxString images = wxString::FromUTF8(QVWeb::SiteAddress) + "/images/payments/";
    wxString html;
    html << "<div class=\"qv-payment\" style=\"text-align: center;\">\n"
         << "<style>\n"
         << ".qv-payment table { width: 80%; margin: 20px auto; border-collapse: collapse; }\n"
         << ".qv-payment td { font-size: 13px; line-height: 28px; color: #666666;"
            " border-bottom: 1px solid #e9e9e9; }\n"
         << "#qv_confirm_inline { margin: 5px; text-align: center; }\n"
         << "#qv_confirm_inline input { border: none; color: transparent;"
            " background-color: transparent; cursor: pointer; }\n"
         << "#qv_paypalwps { width: 145px; height: 42px; background: url(\"" << images
         << "paypal.png\") no-repeat; }\n"
         << "#qv_authnet { width: 135px; height: 38px; background: url(\"" << images
         << "authorizenet.png\") no-repeat; }\n"
         << "#qv_2checkout { width: 210px; height: 44px; background: url(\"" << images
         << "2checkout.png\") no-repeat; }\n"
         << "#qv_invoice { width: 102px; height: 31px; background: url(\"" << images
         << "invoice.png\") no-repeat; }\n"
         << "#qv_invoice:hover { background-image: url(\"" << images << "invoice-hover.png\"); }\n"
         << "#qv_goback { color: inherit; }\n"
         << "</style>\n"
         << "[_cart_summary_]\n"
         << "<h2>Almost done! </h2>\n"
         << "<p>Your order will not be processed until you click the payment button below.</p>\n"
         << "<p><a id=\"qv_goback\" href=\"?action=back\">Back to form</a></p>\n"
         << "</div>";
    return html;
}

} // namespace

wxString getDefaultMessageText(EDefaultMessages message)
{
    switch (message) {
    case DM_NOTIFICATION_SUBJECT:
        return translated("Somebody filled out your form!");
    case DM_NOTIFICATION_BODY:
    case DM_AUTORESPONSE_BODY:
        return translated(kPlaceholderBody);
    case DM_AUTORESPONSE_SUBJECT:
        return translated("Thank you for your submission");
    case DM_PAYMENT_CONFIRMATION:
        return wxGetTranslation(paymentConfirmation());
    case DM_INLINE_MESSAGE:
        return translated(kInlineMessage);
    case DM_REDIRECT_ADDRESS:
        return "http://";
    case DM_CONFIRMATION_PAGE:
        return wxGetTranslation(wxString::FromUTF8(kConfirmationPageHead) +
                                wxString::FromUTF8(QVWeb::SiteAddress) + "/" +
                                wxString::FromUTF8(kConfirmationPageTail));
    }
    return wxString();
}
