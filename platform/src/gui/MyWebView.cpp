#include "MyWebView.h"

#include "AppShell.h"
#include "Desktop.h"
#include "PageScript.h"
#include "ProjectManager.h"
#include "ScriptBridge.h"

#include <webkit2/webkit2.h>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace qvdesktop {

namespace {

// The first text on the clipboard; false when it holds none.
bool clipboardText(wxString& text)
{
    wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return false;
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return false;
    text = data.GetText();
    return true;
}

// The path of a "file:" address, its percent escapes decoded as the file
// system's bytes; false for any other address or a path that is no text.
bool pathOfFileUrl(const wxString& url, wxString& path)
{
    const std::string bytes = toNative(url);
    std::string rest;
    if (bytes.rfind("file:///", 0) == 0)
        rest = bytes.substr(7);
    else if (bytes.rfind("file://localhost/", 0) == 0)
        rest = bytes.substr(16);
    else
        return false;
    // No query or fragment belongs to a dropped file's address.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string decoded;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            decoded += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += rest[i];
        }
    }
    if (decoded.find('\0') != std::string::npos)
        return false;
    path = fromNative(decoded);
    return !path.empty();
}

void putClipboardText(const wxString& text)
{
    wxClipboardLocker lock;
    if (!lock)
        return;
    wxTheClipboard->Clear();
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

} // namespace

// The addresses of the files dragged over the view, as the drag's source
// gave them when the engine asked (at the drag's first move over the view).
struct MyWebView::DropWatch {
    MyWebView* view = nullptr;
    std::vector<wxString> urls;

    static void dataReceived(GtkWidget* /*widget*/, GdkDragContext* /*context*/, gint /*x*/,
                             gint /*y*/, GtkSelectionData* selection, guint /*info*/,
                             guint /*time*/, gpointer data)
    {
        auto* watch = static_cast<DropWatch*>(data);
        watch->urls.clear();
        gchar** uris = gtk_selection_data_get_uris(selection);
        if (uris == nullptr)
            return;
        for (gchar** uri = uris; *uri != nullptr; ++uri)
            watch->urls.push_back(wxString::FromUTF8(*uri));
        g_strfreev(uris);
    }

    // The first file named decides, as a file manager names the one the
    // pointer took first: a project is opened, any other file refused
    // without a word. What is not a file (a text, a link) is the engine's.
    static gboolean dropped(GtkWidget* /*widget*/, GdkDragContext* context, gint /*x*/, gint /*y*/,
                            guint time, gpointer data)
    {
        auto* watch = static_cast<DropWatch*>(data);
        wxString path;
        if (watch->urls.empty() || !pathOfFileUrl(watch->urls.front(), path))
            return FALSE;
        const bool taken = watch->view->takeDroppedFile(watch->urls.front());
        watch->urls.clear();
        gtk_drag_finish(context, taken ? TRUE : FALSE, FALSE, time);
        return TRUE;
    }
};

MyWebView::MyWebView(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    m_webView = wxWebView::New(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_webView, 1, wxEXPAND);
    SetSizer(sizer);

    // The page never shows a context menu.
    m_webView->EnableContextMenu(false);
    void* backend = m_webView->GetNativeBackend();
    if (backend && WEBKIT_IS_WEB_VIEW(backend)) {
        // The page's files are rewritten in place (a new project, a theme):
        // a load must read them again rather than reuse a cached copy. The
        // setting belongs to the web context, which the application's web
        // views share.
        webkit_web_context_set_cache_model(webkit_web_view_get_context(WEBKIT_WEB_VIEW(backend)),
                                           WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        // Counts the presses the engine takes for the page, before the
        // engine's own handler (which runs last); a press the window handled
        // itself stops before this one. It never takes the key.
        g_signal_connect(backend, "key-press-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer self) -> gboolean {
                             static_cast<MyWebView*>(self)->countKeyPress(key->time,
                                                                          key->hardware_keycode);
                             return FALSE;
                         }),
                         this);
    }

    if (backend && WEBKIT_IS_WEB_VIEW(backend)) {
        // Every page call fails from then on: the log tells why.
        g_signal_connect(
            backend, "web-process-terminated",
            G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
                systemLog(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                              ? "The editor page's process ended: over its memory limit"
                          : reason == WEBKIT_WEB_PROCESS_CRASHED
                              ? "The editor page's process ended: it crashed"
                              : "The editor page's process was ended");
            }),
            nullptr);
        m_dropWatch = std::make_unique<DropWatch>();
        m_dropWatch->view = this;
        // Ahead of the engine's own handlers.
        g_signal_connect(backend, "drag-data-received", G_CALLBACK(DropWatch::dataReceived),
                         m_dropWatch.get());
        g_signal_connect(backend, "drag-drop", G_CALLBACK(DropWatch::dropped), m_dropWatch.get());
    }

    m_page = std::make_unique<PageCaller>(m_webView);
    m_channel = std::make_unique<NativeChannel>(m_webView, *m_page, MyWebViewDelegate::kObjectName,
                                                MyWebViewDelegate::scriptMethods(), &m_delegate);
    m_webView->Bind(wxEVT_WEBVIEW_LOADED, &MyWebView::onLoaded, this);
    m_webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &MyWebView::onNavigating, this);
}

MyWebView::~MyWebView()
{
    if (void* backend = m_webView->GetNativeBackend()) {
        g_signal_handlers_disconnect_by_data(backend, this);
        if (m_dropWatch)
            g_signal_handlers_disconnect_by_data(backend, m_dropWatch.get());
    }
    m_webView->Unbind(wxEVT_WEBVIEW_LOADED, &MyWebView::onLoaded, this);
    m_webView->Unbind(wxEVT_WEBVIEW_NAVIGATING, &MyWebView::onNavigating, this);
    m_delegate.setHandler(nullptr);
    m_channel.reset();
    m_page.reset();
}

void MyWebView::setManager(ProjectManager* manager, IEditorController* controller)
{
    m_manager = manager;
    m_controller = controller;
    if (manager && controller) {
        m_bridge = std::make_unique<ScriptBridge>(*manager, *controller);
        m_delegate.setHandler(m_bridge.get());
    } else {
        m_delegate.setHandler(nullptr);
        m_bridge.reset();
    }
}

void MyWebView::onLoaded(wxWebViewEvent& event)
{
    event.Skip();
    if (event.GetURL() == "about:blank")
        return;
    m_loadExpected = false;
    // A new page has received no key yet.
    m_keysPressed = 0;
    m_keysSeen = 0;
    m_recentPresses.clear();
    m_editKeys.clear();
    // Deferred: opening a waiting file and the handler call the page.
    CallAfter([this]() {
        // A project file the desktop handed over before the page was ready.
        if (m_manager)
            m_manager->processFileFromFileManager();
        if (m_onPageLoaded)
            m_onPageLoaded();
    });
}

void MyWebView::onNavigating(wxWebViewEvent& event)
{
    const wxString url = event.GetURL();
    // The view's own loads: the empty page it is created with, before
    // anything else, and the editor page it was asked to load. An empty page
    // asked for later comes from a script of the page or one of its frames:
    // it would wipe the editor with the form in it.
    const bool blank = url == "about:blank";
    const bool firstBlank = blank && !m_navigated;
    m_navigated = true;
    if (firstBlank)
        return;
    if (m_loadExpected && !blank) {
        m_loadExpected = false;
        return;
    }
    // Anything else would replace the editor page and lose the form.
    event.Veto();
    takeDroppedFile(url);
}

bool MyWebView::takeDroppedFile(const wxString& url)
{
    wxString path;
    if (!pathOfFileUrl(url, path))
        return false;
    wxString name = path.AfterLast('/');
    const int dot = name.Find('.', true);
    if (dot == wxNOT_FOUND || name.Mid(static_cast<size_t>(dot) + 1) != "qv" || !m_controller)
        return false;
    IEditorController* controller = m_controller;
    CallAfter([controller, path]() { controller->openDocFromDrag(path); });
    Refresh();
    return true;
}

void MyWebView::loadPageFile(const wxString& path)
{
    wxFileName file(path);
    file.MakeAbsolute();
    std::string bytes;
    std::ifstream in(toNative(file.GetFullPath()), std::ios::binary);
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const wxString base = fromNative(fileUrlForFolder(toNative(file.GetPath())));
    m_loadExpected = true;
    m_page->loadHtml(fromNative(bytes), base);
}

void MyWebView::setHtml(const wxString& html)
{
    call(PageFunction::PutHtml, {html});
}

void MyWebView::setCounters(const wxString& counters)
{
    call(PageFunction::PutCounters, {counters});
}

void MyWebView::setValidation(const wxString& validation)
{
    call(PageFunction::PutValidation, {validation});
}

void MyWebView::setPaymentsRules(const wxString& rules)
{
    call(PageFunction::PutPaymentsRules, {rules});
}

void MyWebView::doUndo(const wxString& state)
{
    call(PageFunction::UndoChange, {state});
}

void MyWebView::doRedo(const wxString& state)
{
    call(PageFunction::RedoChange, {state});
}

void MyWebView::disabledDatabase()
{
    run(PageFunction::DisableStoreInDatabase);
}

void MyWebView::disabledMailNotif()
{
    run(PageFunction::DisableAttachToMail);
}

void MyWebView::refreshEditor()
{
    run(PageFunction::RefreshEditor);
}

void MyWebView::aplyOptionsList(const wxString& list, const wxString& itemId)
{
    call(PageFunction::ApplyList, {itemId, list});
}

void MyWebView::applyBackGroundImage(const wxString& imagePath, const wxString& itemId)
{
    call(PageFunction::ApplyBackgroundImage, {itemId, imagePath});
}

void MyWebView::resetFormStyles()
{
    // No element of the page keeps the keyboard focus.
    SetFocusIgnoringChildren();
    run(PageFunction::ResetStyles);
}

wxString MyWebView::getElementsForm(bool withPayments)
{
    return call(PageFunction::ElementsNames, {withPayments ? "1" : "0"});
}

wxString MyWebView::getEmailsForm()
{
    return run(PageFunction::EmailNames);
}

wxString MyWebView::getContactListForm()
{
    return run(PageFunction::ContactListNames);
}

wxString MyWebView::getValidationForServer()
{
    return run(PageFunction::GetValidationForServer);
}

wxString MyWebView::getValidationForClient()
{
    return run(PageFunction::GetValidationForClient);
}

void MyWebView::countKeyPress(std::uint32_t time, std::uint16_t keycode)
{
    const std::pair<std::uint32_t, std::uint16_t> press(time, keycode);
    for (const auto& recent : m_recentPresses) {
        if (recent == press)
            return;
    }
    m_recentPresses.push_back(press);
    // More than the engine ever holds at once.
    if (m_recentPresses.size() > 256)
        m_recentPresses.pop_front();
    ++m_keysPressed;
}

bool MyWebView::readKeysSeen()
{
    wxString answer;
    unsigned long seen = 0;
    if (!m_page->tryRun(pageFunctionCall(PageFunction::KeysSeen), answer) || !answer.ToULong(&seen))
        return false;
    m_keysSeen = std::max(m_keysSeen, seen);
    return true;
}

void MyWebView::waitForTypedKeys()
{
    if (!keysOnTheirWay() || !m_page->isPageLoaded() || m_page->isPageWaiting())
        return;
    // A slow machine's page takes the held keys one by one for longer than
    // any fixed time: the wait goes on while the page takes them, and gives
    // up only once it has taken none for 5 s (a page that never gets them).
    const gint64 stallLimit = 5 * G_USEC_PER_SEC;
    gint64 lastTaken = g_get_monotonic_time();
    unsigned long taken = m_keysSeen;
    // No answer (a page without the count): nothing to wait for.
    while (readKeysSeen()) {
        if (!keysOnTheirWay())
            return;
        const gint64 now = g_get_monotonic_time();
        if (m_keysSeen != taken) {
            taken = m_keysSeen;
            lastTaken = now;
        } else if (now - lastTaken >= stallLimit) {
            systemLog(wxString::Format("The page had %lu of %lu key presses and took none for 5 s",
                                       m_keysSeen, m_keysPressed));
            break;
        }
        // As a page call waits: the engine hands the page its keys
        // meanwhile.
        bool stepOver = false;
        g_timeout_add(
            20,
            +[](gpointer over) -> gboolean {
                *static_cast<bool*>(over) = true;
                return G_SOURCE_REMOVE;
            },
            &stepOver);
        while (!stepOver)
            g_main_context_iteration(nullptr, TRUE);
    }
    // Presses the page never gets are not waited for again.
    m_keysSeen = m_keysPressed;
}

void MyWebView::commitTyping()
{
    // Nothing is typed into a page still loading, and a quit must not wait
    // for the load.
    if (m_manager && m_page->isPageLoaded()) {
        waitForTypedKeys();
        run(PageFunction::CommitTyping);
        // A key of the Edit menu among those the page has just received
        // (Ctrl+Z right after typing, on a busy machine) was pressed before
        // whatever waits now (Save, a menu, an export): it acts first, as
        // it would have had the page had the key in time.
        runEditKeys();
    }
}

void MyWebView::undo()
{
    if (!m_manager)
        return;
    const EditCommandScope underWay(*this);
    // Chosen from the menu right after typing, the keys still on their way
    // belong to the typing it takes back.
    commitTyping();
    const wxString state = m_manager->undo();
    editStateChanged();
    if (!state.empty()) {
        systemLog(editorStateLogLine("undo", state));
        doUndo(state);
    }
    m_manager->endHistoryStep();
}

void MyWebView::redo()
{
    if (!m_manager)
        return;
    const EditCommandScope underWay(*this);
    // Typing that waited to become a step makes one now, which leaves
    // nothing to redo, as any edit does.
    commitTyping();
    const wxString state = m_manager->redo();
    editStateChanged();
    if (!state.empty()) {
        systemLog(editorStateLogLine("redo", state));
        doRedo(state);
    }
    m_manager->endHistoryStep();
}

void MyWebView::editStateChanged()
{
    if (m_onEditState)
        m_onEditState();
}

void MyWebView::takeEditKey(const wxString& command)
{
    static const struct {
        const char* name;
        int itemId;
    } kKeys[] = {
        {"undo", wxID_UNDO}, {"redo", wxID_REDO},   {"cut", wxID_CUT},
        {"copy", wxID_COPY}, {"paste", wxID_PASTE}, {"delete", wxID_DELETE},
    };
    for (const auto& key : kKeys) {
        if (command == key.name) {
            // The command calls the page, which waits for this call's answer.
            m_editKeys.push_back(key.itemId);
            CallAfter([this]() { runEditKeys(); });
            return;
        }
    }
}

void MyWebView::runEditKeys()
{
    // One at a time, in the order they were pressed: an undo's own wait for
    // the typing comes back here and leaves the next key to this loop.
    if (m_editKeysRunning)
        return;
    m_editKeysRunning = true;
    const EditCommandScope underWay(*this);
    while (!m_editKeys.empty()) {
        const int itemId = m_editKeys.front();
        m_editKeys.pop_front();
        if (m_onEditKey)
            m_onEditKey(itemId);
    }
    m_editKeysRunning = false;
}

void MyWebView::afterEditCommands(std::function<void()> then)
{
    if (m_editCommands == 0) {
        then();
        return;
    }
    m_afterEditCommands.push_back(std::move(then));
}

void MyWebView::editCommandDone()
{
    if (--m_editCommands > 0 || m_afterEditCommands.empty())
        return;
    CallAfter([this]() {
        std::vector<std::function<void()>> waiting;
        waiting.swap(m_afterEditCommands);
        for (const auto& then : waiting)
            afterEditCommands(then);
    });
}

bool MyWebView::canUndo() const
{
    return m_manager && m_manager->isThereUndo();
}

bool MyWebView::canRedo() const
{
    return m_manager && m_manager->isThereRedo();
}

bool MyWebView::formIsEmpty()
{
    // Anything but "false" counts as empty: a page that cannot answer offers
    // nothing to export.
    return run(PageFunction::FormIsEmpty) != "false";
}

void MyWebView::readMenuState()
{
    MenuState state;
    state.formEmpty = formIsEmpty();
    state.canCopyCutDelete = canCopyCutDelete();
    state.canPaste = canPaste();
    m_menuState = state;
}

wxString MyWebView::run(PageFunction function)
{
    return m_page->run(pageFunctionCall(function));
}

wxString MyWebView::call(PageFunction function, const std::vector<wxString>& arguments)
{
    return m_page->call(pageFunctionName(function), arguments);
}

bool MyWebView::pageSays(PageFunction function, const char* expected)
{
    return run(function) == expected;
}

bool MyWebView::canCopyCutDelete()
{
    return pageSays(PageFunction::IsItemSelected, "YES") ||
           pageSays(PageFunction::InputTextSelected, "YES");
}

bool MyWebView::canPaste()
{
    wxString text;
    if (!clipboardText(text))
        return false;
    // The clipboard holds one text here, so "all its texts" and "its first
    // text" ask the page the same question.
    if (pageSays(PageFunction::IsItemSelected, "YES"))
        return call(PageFunction::IsItem, {text}) == "YES";
    if (pageSays(PageFunction::Focused, "YES"))
        return true;
    return call(PageFunction::IsItem, {text}) == "YES";
}

void MyWebView::copy()
{
    const wxString answer = run(PageFunction::Copy);
    if (!answer.empty())
        putClipboardText(answer);
    else
        m_webView->Copy();
}

void MyWebView::cut()
{
    const wxString answer = run(PageFunction::Cut);
    if (!answer.empty())
        putClipboardText(answer);
    else
        m_webView->Cut();
}

void MyWebView::paste()
{
    wxString text;
    if (!clipboardText(text))
        return;
    if (call(PageFunction::Paste, {text}) == "NO")
        m_webView->Paste();
}

void MyWebView::deleteSelection()
{
    if (pageSays(PageFunction::IsItemSelected, "YES")) {
        run(PageFunction::Delete);
        return;
    }
    // The engine's own command: wxWebView's DeleteSelection needs a helper
    // library of its own in the page's process.
    editingCommand("Delete");
}

void MyWebView::selectAll()
{
    editingCommand(WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

void MyWebView::editingCommand(const char* command)
{
    void* backend = m_webView->GetNativeBackend();
    if (backend && WEBKIT_IS_WEB_VIEW(backend))
        webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(backend), command);
}

} // namespace qvdesktop
