/*
 * Runs script in the page and waits for its answer, turning WebKit's asynchronous evaluation into
 * a plain call. The wait turns the GLib main loop, so other events are handled meanwhile, and one
 * of them may destroy the view or the caller itself. The state therefore lives in a shared block
 * that a running call holds for itself and checks again after waiting. A call needs the main
 * thread, a loaded page, and a page that is not itself waiting for the application.
 */
#include "PageCaller.h"

#include "Desktop.h"
#include "PageScript.h"

#include <webkit2/webkit2.h>
#include <wx/thread.h>
#include <wx/webview.h>
#include <wx/window.h>

namespace qvdesktop {

// Outlives the PageCaller for as long as a call or a PageWaiting holds it. The view in native
// carries a reference of its own, released by the destructor or, if calls are still in progress,
// by the last of them.
struct PageCaller::Shared {
    WebKitWebView* native = nullptr;
    bool viewGone = false;
    bool callerGone = false;
    bool loaded = false;
    // Counts rather than flags, because calls can nest while the main loop turns inside one.
    int pageWaiting = 0;
    int inProgress = 0;
};

namespace {

struct CallState {
    bool done = false;
    bool ok = false;
    std::string text;
    std::string error;
};

void onEvaluated(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes back the pointer that evaluate() allocated for this callback, so it is freed on
    // success and failure alike.
    std::unique_ptr<std::shared_ptr<CallState>> holder(
        static_cast<std::shared_ptr<CallState>*>(data));
    CallState& state = **holder;
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        // The scripts end in JSON.stringify, so a proper answer is a string holding JSON text,
        // which evaluate() decodes afterwards.
        if (jsc_value_is_string(value)) {
            char* text = jsc_value_to_string(value);
            state.text = text ? text : "";
            g_free(text);
            state.ok = true;
        } else {
            state.error = "the answer is not a text";
        }
        g_object_unref(value);
    } else {
        state.error = error && error->message ? error->message : "no answer";
    }
    if (error)
        g_error_free(error);
    state.done = true;
}

struct LoadWait {
    bool timedOut = false;
};

gboolean onLoadTimeLimit(gpointer data)
{
    static_cast<LoadWait*>(data)->timedOut = true;
    return G_SOURCE_REMOVE;
}

} // namespace

// Holds the shared block and not the caller, so the count can still be lowered if the caller is
// destroyed during the request.
PageCaller::PageWaiting::PageWaiting(PageCaller& caller) : m_shared(caller.m_shared)
{
    ++m_shared->pageWaiting;
}

PageCaller::PageWaiting::~PageWaiting()
{
    --m_shared->pageWaiting;
}

PageCaller::PageCaller(wxWebView* view) : m_view(view), m_shared(std::make_shared<Shared>())
{
    void* backend = view ? view->GetNativeBackend() : nullptr;
    if (backend && WEBKIT_IS_WEB_VIEW(backend)) {
        m_shared->native = WEBKIT_WEB_VIEW(backend);
        g_object_ref(m_shared->native);
    } else {
        systemLog("PageCaller: the web view has no WebKit view");
    }
    if (m_view) {
        m_view->Bind(wxEVT_WEBVIEW_LOADED, &PageCaller::onLoaded, this);
        m_view->Bind(wxEVT_DESTROY, &PageCaller::onViewDestroyed, this);
    }
}

PageCaller::~PageCaller()
{
    m_shared->callerGone = true;
    if (m_view && !m_shared->viewGone) {
        m_view->Unbind(wxEVT_WEBVIEW_LOADED, &PageCaller::onLoaded, this);
        m_view->Unbind(wxEVT_DESTROY, &PageCaller::onViewDestroyed, this);
    }
    // While a call is in progress it still needs the view, so the release is left to evaluate().
    if (m_shared->native && m_shared->inProgress == 0) {
        g_object_unref(m_shared->native);
        m_shared->native = nullptr;
    }
}

void PageCaller::onLoaded(wxWebViewEvent& event)
{
    event.Skip();
    // The view starts with about:blank; the page itself comes after it.
    if (event.GetURL() != "about:blank")
        m_shared->loaded = true;
}

void PageCaller::onViewDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events of child windows travel up to this handler too; only the view's own event
    // counts.
    if (event.GetEventObject() != m_view)
        return;
    m_shared->viewGone = true;
    m_shared->loaded = false;
}

void PageCaller::loadHtml(const wxString& html, const wxString& baseUrl)
{
    if (!m_view || m_shared->viewGone)
        return;
    // Cleared before SetPage, so the new page's load event cannot be wiped out and a call made
    // from now on waits for that page.
    m_shared->loaded = false;
    m_view->SetPage(html, baseUrl);
}

bool PageCaller::isPageLoaded() const
{
    return m_shared->loaded;
}

bool PageCaller::isPageWaiting() const
{
    return m_shared->pageWaiting > 0;
}

int PageCaller::callsInProgress() const
{
    return m_shared->inProgress;
}

// Turns the main loop until the page is loaded, the view or the caller is gone, or the time limit
// passes. Once the loop has started only locals are used, since the caller may no longer exist.
bool PageCaller::waitUntilLoaded()
{
    std::shared_ptr<Shared> shared = m_shared;
    if (shared->loaded)
        return true;
    if (shared->viewGone || !shared->native)
        return false;
    LoadWait wait;
    // The timer also wakes the blocking iteration below, which could otherwise sleep on with no
    // event to end it.
    const guint limit = g_timeout_add(m_loadLimitMs, onLoadTimeLimit, &wait);
    while (!shared->loaded && !shared->viewGone && !shared->callerGone && !wait.timedOut)
        g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has already removed itself, and its id must not be removed again. One
    // still pending has to go now, because it points at wait in this stack frame.
    if (!wait.timedOut)
        g_source_remove(limit);
    return shared->loaded && !shared->callerGone;
}

// On failure answer is empty and the result false, which tells a failure from a page that answered
// with an empty text.
bool PageCaller::evaluate(const std::string& script, const wxString& what, wxString& answer)
{
    answer.clear();
    if (!wxThread::IsMain()) {
        systemLog("Page call off the main thread refused: " + what);
        return false;
    }
    std::shared_ptr<Shared> shared = m_shared;
    if (shared->pageWaiting > 0) {
        systemLog("Page call refused while the page waits for the application: " + what);
        return false;
    }
    if (!waitUntilLoaded()) {
        systemLog("Page call without a loaded page: " + what);
        return false;
    }
    if (shared->viewGone || shared->callerGone || !shared->native)
        return false;

    WebKitWebView* native = shared->native;
    g_object_ref(native);
    auto state = std::make_shared<CallState>();
    // The null world name runs the script among the page's own scripts, so it can reach their
    // functions.
    webkit_web_view_evaluate_javascript(native, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, onEvaluated,
                                        new std::shared_ptr<CallState>(state));
    ++shared->inProgress;
    while (!state->done)
        g_main_context_iteration(nullptr, TRUE);
    --shared->inProgress;
    g_object_unref(native);
    // Members must not be touched here. With two nested calls, the inner one leaves with
    // inProgress at 1 and releases nothing; the outer one brings it to 0 and releases the view.
    if (shared->callerGone) {
        // The caller was destroyed while this call waited; the last call out
        // releases the view it kept.
        if (shared->inProgress == 0 && shared->native) {
            g_object_unref(shared->native);
            shared->native = nullptr;
        }
        return false;
    }

    if (!state->ok) {
        systemLog("Page call failed: " + what + ": " + fromNative(state->error));
        return false;
    }
    std::string utf8;
    if (!readJsonStringText(state->text, utf8)) {
        systemLog("Page call gave an unreadable answer: " + what);
        return false;
    }
    answer = fromNative(utf8);
    return true;
}

bool PageCaller::tryRun(const wxString& expression, wxString& answer)
{
    return evaluate(evaluateScript(toNative(expression)), expression, answer);
}

// The name goes into the script as it stands, so it must be a plain identifier; the arguments go
// in as quoted texts.
bool PageCaller::tryCall(const wxString& function, const std::vector<wxString>& arguments,
                         wxString& answer)
{
    const std::string name = toNative(function);
    if (!isScriptIdentifier(name)) {
        answer.clear();
        systemLog("Page call to a name that is not a function name refused: " + function);
        return false;
    }
    std::vector<std::string> args;
    args.reserve(arguments.size());
    for (const wxString& a : arguments)
        args.push_back(toNative(a));
    return evaluate(callScript(name, args), function, answer);
}

// A failed call and an empty answer look alike here; tryRun tells them apart.
wxString PageCaller::run(const wxString& expression)
{
    wxString answer;
    tryRun(expression, answer);
    return answer;
}

wxString PageCaller::call(const wxString& function, const std::vector<wxString>& arguments)
{
    wxString answer;
    tryCall(function, arguments, answer);
    return answer;
}

} // namespace qvdesktop
