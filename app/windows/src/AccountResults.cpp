#include "AccountResults.h"

#include "Desktop.h"
#include "LocalizationManager.h"

#include <utility>

namespace qvwindows {

bool AccountResults::dispatch(int code, const wxString& text, IAccountResultsTarget& target)
{
    switch (code) {
    case kSuccess:
        target.applyAccountSuccess(text);
        return true;
    case kNoFormsAvailable:
        target.showZentraNoFormsAvailableMessage(text);
        return true;
    case kWrongAccountInfo:
        target.showZentraWrongAccountInfoMessage(text);
        return true;
    case kConnectionTimeOut:
        target.showZentraConnectionTimeOutMessage(text);
        return true;
    default:
        qvdesktop::systemLog(kUnknownCodeLine);
        return false;
    }
}

AccountResultSheets::AccountResultSheets(IAlertsView& view, TextSource texts)
    : m_view(view), m_texts(std::move(texts))
{
}

wxString AccountResultSheets::formsAddresses(const wxString& accounts)
{
    wxString out;
    size_t start = 0;
    while (start < accounts.length()) {
        size_t end = accounts.find('\n', start);
        if (end == wxString::npos)
            end = accounts.length();
        const wxString line = accounts.substr(start, end - start);
        const wxString address = line.BeforeFirst('\t');
        if (!address.empty())
            out += (out.empty() ? wxString() : wxString("\n")) + address;
        start = end + 1;
    }
    return out;
}

void AccountResultSheets::applyAccountSuccess(const wxString& accounts)
{
    AlertContent alert;
    alert.message = m_texts(LS_PUBLISHING_LOGGED_IN);
    alert.informative = formsAddresses(accounts);
    alert.defaultButton = m_texts(LS_OK);
    m_view.showAlert(alert, AlertPlace::KeyWindow, IAlertsView::EndHandler());
}

} // namespace qvwindows
