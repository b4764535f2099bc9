#pragma once
// The preview of an e-mail body on the e-mail panels: a web view that shows
// the HTML as a mail program would, and nothing more. Scripts do not run;
// the preview never navigates by itself (a refresh, a frame, a dropped
// file); only a link the user clicks opens, in the browser, and only when it
// is an http or https address. No context menu, no selection, no dragging.

#include <wx/panel.h>

#include <functional>

class wxWebView;

namespace qvsettings {

class EmailPreview : public wxPanel {
public:
    explicit EmailPreview(wxWindow* parent, const wxSize& size = wxDefaultSize);
    ~EmailPreview() override;

    // Shows the body, without a base address.
    void showBody(const wxString& html);
    const wxString& body() const { return m_body; }
    // The address the view shows; "about:blank" for a body shown here.
    wxString currentAddress() const;
    // The title of the body shown (its <title>); for the tests, which learn
    // from it whether a script of the body ran.
    wxString currentTitle() const;
    // Whether the last body shown has finished loading.
    bool isLoaded() const;
    // How many navigations the preview has refused (a clicked link among
    // them): the tests learn from it that a refusal has happened.
    int refusedNavigations() const { return m_refused; }

    wxWebView* webView() const { return m_webView; }

private:
    struct Native;
    friend struct Native;

    void linkClicked(const wxString& address);

    wxWebView* m_webView = nullptr;
    wxString m_body;
    // Loads of a body asked for here and not yet let through.
    int m_expectedLoads = 0;
    int m_refused = 0;
};

} // namespace qvsettings
