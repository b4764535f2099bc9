#pragma once
// The editor web view of the main window: the web view that shows the
// editor page, the page calls the rest of the application makes, and the
// "nativeApp" object the page calls back.
//
// Every call into the page goes through page() (PageCaller): arguments travel
// as JSON string literals and calls wait for the editor page's own load. The
// page's calls into the application reach the delegate's handler.
//
// The view never leaves the editor page: every navigation the view did not
// start itself is refused (a file dropped on the view, a link, a script of
// the page or of a frame going to "about:blank"); only the empty page the
// view is created with comes before it. A dropped project file (".qv",
// compared exactly) goes to the controller instead.
//
// Main thread only. Never call the page from paint, idle or update-UI
// handlers: every page call runs a nested event loop.

#include "MyWebViewDelegate.h"
#include "NativeChannel.h"
#include "PageCaller.h"
#include "PageFunctions.h"

#include <wx/panel.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class ProjectManager;
class wxWebView;
class wxWebViewEvent;

namespace qvdesktop {

class IEditorController;
class ScriptBridge;

class MyWebView : public wxPanel {
public:
    explicit MyWebView(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~MyWebView() override;

    wxWebView* webView() const { return m_webView; }
    PageCaller& page() { return *m_page; }
    MyWebViewDelegate& delegate() { return m_delegate; }

    // Binds the view to the project core and the controller, once, before
    // the first project is created: the page's "nativeApp" calls are answered
    // by a ScriptBridge over both, undo and redo use the core's stacks, a
    // file the desktop handed over before the page was ready is opened after
    // each load of the page, and dropped project files go to the controller.
    // Neither is owned.
    void setManager(ProjectManager* manager, IEditorController* controller);
    ProjectManager* manager() const { return m_manager; }

    // Gives the page's calls their handler (the project core and the
    // controller behind it).
    void setHandler(MyWebViewDelegate::Handler* handler) { m_delegate.setHandler(handler); }

    // Runs once for every load of the editor page, after the page has
    // loaded (deferred: it may call the page).
    void setPageLoadedHandler(std::function<void()> onLoaded)
    {
        m_onPageLoaded = std::move(onLoaded);
    }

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

    // Undo and redo through the project core: the page first commits what
    // was typed since its last step ("js_commit_typing"), keys still on
    // their way included (commitTyping), as a step of its own, so that undo
    // takes back exactly that typing; then the editor state
    // the core gives back goes to the page ("js_undo_change",
    // "js_redo_change"). An empty state sends nothing (the core re-applied a
    // theme itself, or asked about undoing past the last save).
    void undo();
    void redo();
    // What was typed since the page's last step becomes a step now, as it
    // would after the pause; nothing when nothing waits. Keys the web engine
    // took but has not yet handed the page are waited for first
    // (waitForTypedKeys).
    void commitTyping();
    // Runs the event loop until the page has received every key press the
    // web engine took for it, or the page has taken none for a few seconds:
    // on a loaded machine the engine holds keys while the page is busy with
    // earlier ones. Presses that never reach the page (a key the engine
    // keeps for itself) are not waited for again.
    void waitForTypedKeys();
    // Keys the engine took for the page that the page was not yet seen to
    // receive (when last asked). Never calls the page.
    bool keysOnTheirWay() const { return m_keysSeen < m_keysPressed; }
    // Key presses the engine took for the page since it loaded (the page
    // asks, to know of keys still on their way to it).
    unsigned long keysPressed() const { return m_keysPressed; }
    bool canUndo() const;
    bool canRedo() const;
    // An Edit command (undo, redo, or a key of the Edit menu the page handed
    // on) is under way: its wait for the page runs the event loop, and a
    // command given meanwhile comes after it.
    bool editCommandUnderWay() const { return m_editCommands > 0; }
    // Runs `then` once no Edit command is under way (at once when none is),
    // from the event loop, not inside the command's own wait.
    void afterEditCommands(std::function<void()> then);

    // Runs whenever what the Edit menu and the window's edited mark show may
    // have changed through the editor (a step recorded, undone or redone):
    // they follow at once, not when the application is next idle, for the
    // next key may come right behind. Never calls the page: it runs inside
    // the page's own calls too.
    void setEditStateHandler(std::function<void()> onChanged)
    {
        m_onEditState = std::move(onChanged);
    }
    void editStateChanged();

    // The page takes the keys of the Edit menu that the web engine would
    // otherwise keep for itself (copy, cut and paste outside a text field,
    // which the engine runs as its own commands), and undo and redo, and
    // hands them on by name (editCommand_): the handler gets the menu item's
    // identifier (wxID_UNDO, wxID_REDO, wxID_CUT, wxID_COPY, wxID_PASTE,
    // wxID_DELETE), later, never inside the page's call, and at the latest
    // when a command waits for the typing (commitTyping): a key pressed
    // before the command acts before it. Other names are ignored.
    void setEditKeyHandler(std::function<void(int itemId)> onKey)
    {
        m_onEditKey = std::move(onKey);
    }
    void takeEditKey(const wxString& command);

    // What the menus show, read from the page when a menu opens and kept:
    // menu validation (update-UI handlers) must never call the page.
    struct MenuState {
        bool formEmpty = true;
        bool canCopyCutDelete = false;
        bool canPaste = false;
    };
    // Asks the page now (it runs the page's event loop): call it when a menu
    // opens, never from an update-UI, paint or idle handler.
    void readMenuState();
    const MenuState& menuState() const { return m_menuState; }
    // Asks the page now whether the form holds no element.
    bool formIsEmpty();

    // The Edit menu through the page. The answers are compared exactly:
    // "YES" and "NO" are the only answers tested for.
    bool canCopyCutDelete();
    bool canPaste();
    void copy();
    void cut();
    void paste();
    void deleteSelection();
    // Selects everything in the page's focused field, or the whole page.
    void selectAll();

    // A file dropped on the view, as a file address: a project file (exact
    // extension "qv") goes to the controller's openDocFromDrag (deferred, the
    // drop is still being handled); anything else is refused silently. True
    // when the file was taken.
    bool takeDroppedFile(const wxString& url);

private:
    struct DropWatch;
    // One of the engine's editing commands, on the page's focused element.
    void editingCommand(const char* command);
    // Every page call names its function through the table of PageFunctions.
    wxString run(PageFunction function);
    wxString call(PageFunction function, const std::vector<wxString>& arguments);
    bool pageSays(PageFunction function, const char* expected);
    void onLoaded(wxWebViewEvent& event);
    void countKeyPress(std::uint32_t time, std::uint16_t keycode);
    // The Edit menu's keys the page handed on and that have not acted yet.
    void runEditKeys();
    // Asks the page how many keys it has received; false without an answer.
    bool readKeysSeen();
    void onNavigating(wxWebViewEvent& event);

    wxWebView* m_webView = nullptr;
    std::unique_ptr<PageCaller> m_page;
    MyWebViewDelegate m_delegate;
    std::unique_ptr<NativeChannel> m_channel;
    std::function<void()> m_onPageLoaded;
    std::function<void()> m_onEditState;
    std::function<void(int)> m_onEditKey;
    ProjectManager* m_manager = nullptr;
    IEditorController* m_controller = nullptr;
    std::unique_ptr<ScriptBridge> m_bridge;
    MenuState m_menuState;
    // Key presses the web engine took since the editor page loaded, and how
    // many of them the page is known to have received (or given up on).
    unsigned long m_keysPressed = 0;
    unsigned long m_keysSeen = 0;
    // The last presses counted, by time and key: the engine hands a key the
    // page left alone back to the toolkit, which presents it again.
    std::deque<std::pair<std::uint32_t, std::uint16_t>> m_recentPresses;
    std::deque<int> m_editKeys;
    bool m_editKeysRunning = false;
    // Edit commands (undo, redo, the page's Edit keys) under way, and what
    // waits for them to be over.
    int m_editCommands = 0;
    std::vector<std::function<void()>> m_afterEditCommands;
    struct EditCommandScope {
        explicit EditCommandScope(MyWebView& v) : view(v) { ++view.m_editCommands; }
        ~EditCommandScope() { view.editCommandDone(); }
        EditCommandScope(const EditCommandScope&) = delete;
        EditCommandScope& operator=(const EditCommandScope&) = delete;
        MyWebView& view;
    };
    void editCommandDone();
    // A load this view started and whose navigation is still to come.
    bool m_loadExpected = false;
    // Some navigation has been seen: the empty page the view is created
    // with is behind it.
    bool m_navigated = false;
    // Files dropped on the view are taken from the drop itself: the engine
    // opens a dropped file's address (onNavigating) only now and then, and
    // when it does not, nothing tells.
    std::unique_ptr<DropWatch> m_dropWatch;
};

} // namespace qvdesktop
