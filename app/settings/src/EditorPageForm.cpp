/*
 * Passes questions about the form's fields on to the web view, and answers with an empty string
 * while there is none.
 */
#include "EditorPageForm.h"

#include "MyWebView.h"

namespace qvsettings {

wxString EditorPageForm::getElementsForm(bool withPayments)
{
    return m_webView ? m_webView->getElementsForm(withPayments) : wxString();
}

wxString EditorPageForm::getEmailsForm()
{
    return m_webView ? m_webView->getEmailsForm() : wxString();
}

wxString EditorPageForm::getContactListForm()
{
    return m_webView ? m_webView->getContactListForm() : wxString();
}

} // namespace qvsettings
