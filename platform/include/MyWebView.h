#pragma once
// The editor web view of the main window: the web view that shows the
// editor page, the page calls the rest of the application makes, and the
// "nativeApp" object the page calls back.
//
// Every call into the page goes through page() (PageCaller): arguments travel
// as JSON string literals and calls wait for the editor page's own load. The
// page's calls into the application reach the delegate's handler.
//
// Main thread only. Never call the page from paint, idle or update-UI
// handlers: every page call runs a nested event loop.

#include "MyWebViewDelegate.h"
#include "NativeChannel.h"
#include "PageCaller.h"

#include <wx/panel.h>

#include <functional>
#include <memory>

class wxWebView;
class wxWebViewEvent;

namespace qvdesktop {

class MyWebView : public wxPanel {
public:
    explicit MyWebView(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~MyWebView() override;

    wxWebView* webView() const { return m_webView; }
    PageCaller& page() { return *m_page; }
    MyWebViewDelegate& delegate() { return m_delegate; }

    // Gives the page's calls their handler (the project core and the
    // controller behind it).
    void setHandler(MyWebViewDelegate::Handler* handler) { m_delegate.setHandler(handler); }

    // Runs once for every load of the editor page, after the page has
    // loaded (deferred: it may call the page).
    void setPageLoadedHandler(std::function<void()> onLoaded) { m_onPageLoaded = std::move(onLoaded); }

    // Loads the editor page from a file, read as UTF-8, with its folder as
    // the base of its relative references. A file that cannot be read loads
    // an empty page; nothing is reported.
    void loadPageFile(const wxString& path);

    // Texts handed to the page.
    void setHtml(const wxString& html);
    void setCounters(const wxString& counters);
    void setValidation(const wxString& validation);
    void setPaymentsRules(const wxString& rules);
    // The page restores an editor state.
    void doUndo(const wxString& state);
    void doRedo(const wxString& state);

    void disabledDatabase();
    void disabledMailNotif();
    void refreshEditor();

    // Note the order: the value first, the element second (the page
    // functions take the element first).
    void aplyOptionsList(const wxString& list, const wxString& itemId);
    void applyBackGroundImage(const wxString& imagePath, const wxString& itemId);
    void resetFormStyles();

    // Page queries, answered unchanged.
    wxString getElementsForm(bool withPayments);
    wxString getEmailsForm();
    wxString getContactListForm();
    wxString getValidationForServer();
    wxString getValidationForClient();

    // The Edit menu through the page. The answers are compared exactly:
    // "YES" and "NO" are the only answers tested for.
    bool canCopyCutDelete();
    bool canPaste();
    void copy();
    void cut();
    void paste();
    void deleteSelection();

private:
    bool pageSays(const wxString& expression, const char* expected);
    void onLoaded(wxWebViewEvent& event);

    wxWebView* m_webView = nullptr;
    std::unique_ptr<PageCaller> m_page;
    MyWebViewDelegate m_delegate;
    std::unique_ptr<NativeChannel> m_channel;
    std::function<void()> m_onPageLoaded;
};

} // namespace qvdesktop
