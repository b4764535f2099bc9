#pragma once
// Native calls into the page of a web view.
//
// A call is synchronous: it runs a nested event loop until the page's answer
// has arrived. Every argument is written as a JSON string literal (PageScript),
// so it reaches the page as the same text; the answer comes back as text,
// with undefined and null as the empty text.
//
// Calls wait for the load of the page itself. A web view first reports the
// load of "about:blank"; that load does not count.
//
// Each call waits for its own answer, so a call made from an event handled
// while another call waits is answered correctly. The one call that cannot
// work is a call made while the page itself waits for the application (inside
// a handler of a page-to-native call): the page cannot run it until the
// handler has answered, and the handler cannot answer before the call
// returns. Such a call is refused at once and logged; work that needs the page
// afterwards must be deferred (CallAfter).
//
// Main thread only.

#include <wx/event.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

class wxWebView;
class wxWebViewEvent;

namespace qvdesktop {

class PageCaller : public wxEvtHandler {
    // State that a waiting call still reads after the caller may have been
    // destroyed by an event handled in its nested loop.
    struct Shared;

public:
    explicit PageCaller(wxWebView* view);
    ~PageCaller() override;
    PageCaller(const PageCaller&) = delete;
    PageCaller& operator=(const PageCaller&) = delete;

    wxWebView* view() const { return m_view; }

    // Loads an HTML text whose relative references resolve against
    // `baseUrl`. Calls wait until this load has finished.
    void loadHtml(const wxString& html, const wxString& baseUrl);

    // The page's own load has finished (not the first about:blank).
    bool isPageLoaded() const;

    // Waits, running the event loop, until the page has loaded. False when
    // the view went away or the page did not load within the time limit.
    bool waitUntilLoaded();

    // The value of a fixed script expression ("js_get_html()") as text; the
    // empty text when it could not be had (the failure is logged). The
    // expression is script syntax: never build it from data, pass data as
    // arguments of call().
    wxString run(const wxString& expression);
    // `function(arguments...)`, each argument a text.
    wxString call(const wxString& function, const std::vector<wxString>& arguments = {});

    // As above, telling a failure (refused call, script error, no page) from
    // an empty answer.
    bool tryRun(const wxString& expression, wxString& answer);
    bool tryCall(const wxString& function, const std::vector<wxString>& arguments,
                 wxString& answer);

    // Held while the page waits for the application's answer: page calls are
    // refused meanwhile.
    class PageWaiting {
    public:
        explicit PageWaiting(PageCaller& caller);
        ~PageWaiting();
        PageWaiting(const PageWaiting&) = delete;
        PageWaiting& operator=(const PageWaiting&) = delete;

    private:
        std::shared_ptr<Shared> m_shared;
    };
    bool isPageWaiting() const;

    // Calls now waiting for their answer.
    int callsInProgress() const;

    // How long a call waits for the page to load before it gives up.
    void setLoadTimeLimit(unsigned milliseconds) { m_loadLimitMs = milliseconds; }

private:
    bool evaluate(const std::string& script, const wxString& what, wxString& answer);
    void onLoaded(wxWebViewEvent& event);
    void onViewDestroyed(wxWindowDestroyEvent& event);

    wxWebView* m_view;
    std::shared_ptr<Shared> m_shared;
    unsigned m_loadLimitMs = 60000;
};

} // namespace qvdesktop
