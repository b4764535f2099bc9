#pragma once
// The form the editor page holds, as the settings panels read it: each answer
// is the page's own text, read through the editor web view. Without a web
// view (no display) every answer is empty.
//
// Main thread only: every answer is a call into the page.

#include "SettingsPanel.h"

namespace qvdesktop {
class MyWebView;
} // namespace qvdesktop

namespace qvsettings {

class EditorPageForm : public IEditorForm {
public:
    // Not owned; may be null.
    explicit EditorPageForm(qvdesktop::MyWebView* webView) : m_webView(webView) {}

    wxString getElementsForm(bool withPayments) override;
    wxString getEmailsForm() override;
    wxString getContactListForm() override;

private:
    qvdesktop::MyWebView* m_webView;
};

} // namespace qvsettings
