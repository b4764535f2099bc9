/*
 * Gives freshly constructed settings groups their starting values, the message texts coming from
 * getDefaultMessageText, and turns a field type's name into its number. The constructors set only
 * members that need something other than their own default.
 */
#include "FormSettings.h"

#include <wx/intl.h>

#include <iterator>

EmailSettings::NotifMessage::NotifMessage()
{
    custom.subject = getDefaultMessageText(DM_NOTIFICATION_SUBJECT);
    custom.body = getDefaultMessageText(DM_NOTIFICATION_BODY);
}

EmailSettings::AutoMessage::AutoMessage()
{
    custom.subject = getDefaultMessageText(DM_AUTORESPONSE_SUBJECT);
    custom.body = getDefaultMessageText(DM_AUTORESPONSE_BODY);
}

DataSettings::SaveFile::SaveFile() : filename(wxGetTranslation("form-results.csv")) {}

RedirectSettings::RedirectSettings()
    : confirmpage(getDefaultMessageText(DM_CONFIRMATION_PAGE)),
      inline_message(getDefaultMessageText(DM_INLINE_MESSAGE))
{
}

PaymentSettings::PaymentSettings()
    : fixedprice("0.00"), shopcurrency("USD"), currencysymbol("$"), paymenttype("redirect")
{
}

GeneralSettings::GeneralSettings()
    : timezone("Other/UTC"), colorboxname(wxGetTranslation("Default"))
{
}

std::int32_t getFieldType(const std::string& typeName)
{
    // The position is the number; the editor page uses the same numbering.
    static const char* const names[] = {
        "text",       "textarea", "password", "number", "dropdown", "radiogroup", "checkbox",
        "fileupload", "email",    "url",      "date",   "listbox",  "tel",
    };
    // The match is exact and case-sensitive: "email" gives 8, while "Email" matches nothing.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(names)); ++i) {
        if (typeName == names[i])
            return i;
    }
    // An unknown name gets the same 0 as "text", so a caller cannot tell the two apart.
    return 0;
}
