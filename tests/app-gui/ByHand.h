#pragma once
// The real application used as a person uses it: a window manager (openbox)
// runs, windows are opened from the main window's menus and shortcuts,
// choices are made with the pointer at a person's pace and keys go to the
// window the window manager gave the keyboard. For tests on a display of
// their own. With QUORVEL_SCREENSHOT_DIR set, pictures of the steps are
// written there.

#include "ProgramProcess.h"
#include "RunningApplication.h"
#include "SettingsWindow.h"
#include "SettingsWindowDriver.h"
#include "Sheet.h"
#include "TestSupport.h"

#include <gtk/gtk.h>
#include <json/json.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/webview.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace appguitest {

using qvguitest::runUntil;
using qvguitest::screenshotIfAsked;
using qvguitest::settle;
using qvguitest::waitUntilOnScreen;

// A person's pause between finding a thing and clicking it.
inline void personsPause()
{
    wxMilliSleep(200);
    settle();
}

// The middle of a GTK widget on the screen.
inline wxPoint middleOf(GtkWidget* widget)
{
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    return {x + area.x + area.width / 2, y + area.y + area.height / 2};
}

// A pause of a person's that the application lives through: it goes on
// handling what comes meanwhile, as it does while someone looks at it.
inline void liveFor(long milliseconds)
{
    wxStopWatch watch;
    runUntil([&]() { return watch.Time() >= milliseconds; });
}

// Keys typed or pressed with xdotool while the application goes on handling
// them one by one, as it does under a person's fingers (xdotool run to its
// end first would hand it all the keys at once afterwards).
inline void keysWhileLive(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    qvguitest::ProgramProcess keys(argv, {});
    EXPECT_EQ(0, keys.finish()) << keys.errors();
}

// Moves the pointer onto a menu item and waits until the item shows it has
// the pointer (an enabled item of an open menu lights up; a greyed one, or
// a menu bar's title before its menu is open, does not).
inline bool pointAtItem(GtkWidget* item)
{
    const wxPoint at = middleOf(item);
    std::string out;
    if (qvtest::runProgram("xdotool",
                           {"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)}, "",
                           out) != 0)
        return false;
    const bool lightsUp =
        !GTK_IS_MENU_BAR(gtk_widget_get_parent(item)) && gtk_widget_is_sensitive(item);
    return !lightsUp || runUntil([&]() {
        return (gtk_widget_get_state_flags(item) & GTK_STATE_FLAG_PRELIGHT) != 0;
    });
}

// Points at a menu item as above, pauses as a person does and clicks.
inline bool pointAndClickItem(GtkWidget* item)
{
    if (!pointAtItem(item))
        return false;
    personsPause();
    std::string out;
    return qvtest::runProgram("xdotool", {"click", "1"}, "", out) == 0;
}

inline wxString withoutMnemonic(const char* label)
{
    wxString text = wxString::FromUTF8(label ? label : "");
    text.Replace("_", "");
    return text;
}

// What a menu item shows: a stock item's label property names the stock
// item ("gtk-copy"), its label widget holds the words.
inline wxString shownLabel(GtkMenuItem* item)
{
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    if (label && GTK_IS_LABEL(label))
        return wxString::FromUTF8(gtk_label_get_text(GTK_LABEL(label)));
    return withoutMnemonic(gtk_menu_item_get_label(item));
}

// The items of every menu on the screen, by their labels.
inline std::map<wxString, GtkWidget*> shownMenuItems()
{
    std::map<wxString, GtkWidget*> items;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* top = GTK_WIDGET(w->data);
        GtkWidget* child = GTK_IS_BIN(top) ? gtk_bin_get_child(GTK_BIN(top)) : nullptr;
        if (!gtk_widget_get_mapped(top) || child == nullptr || !GTK_IS_MENU(child))
            continue;
        GList* children = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* c = children; c; c = c->next) {
            if (GTK_IS_MENU_ITEM(c->data) && gtk_widget_get_mapped(GTK_WIDGET(c->data)))
                items[shownLabel(GTK_MENU_ITEM(c->data))] = GTK_WIDGET(c->data);
        }
        g_list_free(children);
    }
    g_list_free(windows);
    return items;
}

// Watches for a menu while something else opens it (a pop-up menu runs a
// loop of its own, inside which this timer still fires): once the menu is
// on the screen, notes whether each item named is enabled, and clicks
// `choice`. A menu still up after a click on a greyed item is closed with
// Escape, as a person gives up.
class MenuChooser : public wxTimer {
public:
    MenuChooser(std::vector<wxString> watched, wxString choice,
                std::function<void()> whenShown = nullptr)
        : m_watched(std::move(watched)), m_choice(std::move(choice)),
          m_whenShown(std::move(whenShown))
    {
        Start(100);
    }
    ~MenuChooser() override { Stop(); }

    bool done() const { return m_done; }
    // Whether each watched item was enabled, once the menu was seen.
    std::map<wxString, bool> enabled;

    void Notify() override
    {
        if (m_busy || m_done)
            return;
        m_busy = true;
        const std::map<wxString, GtkWidget*> items = shownMenuItems();
        const auto chosen = items.find(m_choice);
        if (!m_clicked && chosen != items.end()) {
            // A menu is pointed at once it has stopped moving into place.
            const wxPoint at = middleOf(chosen->second);
            if (at != m_lastSeen) {
                m_lastSeen = at;
                m_busy = false;
                return;
            }
            for (const wxString& name : m_watched) {
                const auto item = items.find(name);
                if (item != items.end())
                    enabled[name] = gtk_widget_is_sensitive(item->second) != FALSE;
            }
            if (m_whenShown)
                m_whenShown();
            // A greyed item, or a click that failed, leaves the menu up: the
            // next tick closes it. A chosen item closes the menu itself,
            // as it goes.
            m_chose = gtk_widget_is_sensitive(chosen->second) && pointAndClickItem(chosen->second);
            m_clicked = true;
        } else if (m_clicked) {
            if (chosen != items.end() && !m_chose) {
                std::string out;
                qvtest::runProgram("xdotool", {"key", "Escape"}, "", out);
            }
            m_done = true;
        }
        m_busy = false;
    }

private:
    std::vector<wxString> m_watched;
    wxString m_choice;
    std::function<void()> m_whenShown;
    bool m_busy = false;
    wxPoint m_lastSeen{-1, -1};
    bool m_clicked = false;
    bool m_chose = false;
    bool m_done = false;
};

// Steps run one after the other from a timer, so that they also run inside
// the loop of a modal dialog (the toolkit's file chooser) or a pop-up menu,
// where the test's own code waits. Each step is tried on every tick until it
// says it is done. A step lets no events run (no settle()), except while
// nothing waits to open a dialog: one opened inside a step would stop the
// steps.
class StepsInLoops : public wxTimer {
public:
    explicit StepsInLoops(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps))
    {
        Start(100);
    }
    ~StepsInLoops() override { Stop(); }

    bool done() const { return m_next >= m_steps.size(); }

    // A step that lets the application run for a person's pause: what was
    // typed is handled before the next key comes.
    static std::function<bool()> pause()
    {
        auto watch = std::make_shared<std::unique_ptr<wxStopWatch>>();
        return [watch]() {
            if (!*watch)
                *watch = std::make_unique<wxStopWatch>();
            return (*watch)->Time() >= 300;
        };
    }

    void Notify() override
    {
        // A step that lets events run must not run itself again meanwhile.
        if (m_busy || done())
            return;
        m_busy = true;
        if (m_steps[m_next]())
            ++m_next;
        m_busy = false;
    }

private:
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    bool m_busy = false;
};

// The toolkit's file chooser that has the keyboard, or null.
inline GtkWidget* activeFileChooser()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !found; w = w->next) {
        GtkWidget* top = GTK_WIDGET(w->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(top) && gtk_widget_get_mapped(top) &&
            gtk_window_is_active(GTK_WINDOW(top)))
            found = top;
    }
    g_list_free(windows);
    return found;
}

// The folder a file chooser shows.
inline std::string chooserFolder(GtkWidget* chooser)
{
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    const std::string text = folder ? folder : "";
    g_free(folder);
    return text;
}

// What a save dialog's name field holds.
inline std::string chooserName(GtkWidget* chooser)
{
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
    const std::string text = name ? name : "";
    g_free(name);
    return text;
}

// Typing at a person's pace, into whatever has the keyboard.
inline void typeAsAPerson(const std::string& text)
{
    std::string out;
    qvtest::runProgram("xdotool", {"type", "--delay", "90", text}, "", out);
}

// A person's key press, into whatever has the keyboard.
inline void pressKey(const std::string& name)
{
    std::string out;
    qvtest::runProgram("xdotool", {"key", name}, "", out);
}

// The dialog with the keyboard, once another one that was up has gone.
inline bool nextChooser(GtkWidget*& chooser, gpointer& previous)
{
    if (previous != nullptr)
        return false;
    chooser = activeFileChooser();
    if (chooser == nullptr)
        return false;
    previous = chooser;
    g_object_add_weak_pointer(G_OBJECT(chooser), &previous);
    return true;
}

// A wait that the toolkit's dialogs run inside, in loops of their own,
// for as long as the person takes with them: runUntil()'s limit would
// count that time too.
inline bool runThroughDialogs(const std::function<bool()>& done)
{
    for (int tries = 0; tries < 5; ++tries)
        if (runUntil(done))
            return true;
    return false;
}

// Closes every dialog up, each as its close box would.
inline void closeEveryDialog()
{
    GList* windows = gtk_window_list_toplevels();
    std::vector<GtkDialog*> dialogs;
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            dialogs.push_back(GTK_DIALOG(w->data));
    g_list_free(windows);
    for (GtkDialog* dialog : dialogs)
        gtk_dialog_response(dialog, GTK_RESPONSE_DELETE_EVENT);
}

// The dialog goes after Enter. One still up after a person's wait
// ignored the key: the screen is taken as it is, and the dialogs up are
// closed, each as its close box would, where a key might reach a
// message the chooser put up and leave the chooser waiting for ever.
inline std::function<bool()> goneAfterEnter(const gpointer& up, bool& ignored)
{
    auto watch = std::make_shared<wxStopWatch>();
    auto started = std::make_shared<bool>(false);
    return [&up, &ignored, watch, started]() {
        if (up == nullptr || ignored)
            return true;
        if (!*started) {
            *started = true;
            watch->Start();
        }
        if (watch->Time() < 10000)
            return false;
        ignored = true;
        ADD_FAILURE() << "the dialog was still up 10 s after Enter";
        closeEveryDialog();
        return true;
    };
}

// Types the file's path into the toolkit's chooser once it is up, and
// answers with Enter: steps for the dialog's own loop.
inline std::unique_ptr<StepsInLoops> pathIntoChooser(const std::string& path, GtkWidget*& chooser,
                                                     gpointer& up, bool& enterIgnored)
{
    return std::make_unique<StepsInLoops>(std::vector<std::function<bool()>>{
        [&chooser, &up]() { return nextChooser(chooser, up); },
        StepsInLoops::pause(),
        []() {
            pressKey("ctrl+l");
            return true;
        },
        StepsInLoops::pause(),
        [path]() {
            typeAsAPerson(path);
            pressKey("Return");
            return true;
        },
        goneAfterEnter(up, enterIgnored),
    });
}

inline GtkWidget* findMenuBar(GtkWidget* widget)
{
    if (GTK_IS_MENU_BAR(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c && !found; c = c->next)
            found = findMenuBar(GTK_WIDGET(c->data));
        g_list_free(children);
    }
    return found;
}

// Chooses an item of the window's menu bar with the pointer: the menu's
// title, then each item along the way ("File", "Export", "Manual ...").
inline bool chooseFromMenuBar(wxWindow* window, const std::vector<wxString>& path)
{
    GtkWidget* bar = findMenuBar(window->GetHandle());
    if (bar == nullptr || path.empty())
        return false;
    GtkWidget* title = nullptr;
    GList* titles = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* t = titles; t; t = t->next)
        if (shownLabel(GTK_MENU_ITEM(t->data)) == path[0])
            title = GTK_WIDGET(t->data);
    g_list_free(titles);
    if (title == nullptr)
        return false;
    const auto shownItem = [](const wxString& label) -> GtkWidget* {
        const std::map<wxString, GtkWidget*> shown = shownMenuItems();
        const auto it = shown.find(label);
        return it == shown.end() ? nullptr : it->second;
    };
    // A click the menu bar did not take (the window was still coming
    // forward) is made again, as a person does.
    if (path.size() > 1) {
        for (int tries = 0; tries < 3 && !shownItem(path[1]); ++tries) {
            if (!pointAndClickItem(title))
                return false;
            wxStopWatch watch;
            while (!shownItem(path[1]) && watch.Time() < 3000)
                if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                    loop->DispatchTimeout(20);
        }
    } else if (!pointAndClickItem(title)) {
        return false;
    }
    // A submenu opens while the pointer rests on its item, as a person lets
    // it: a click there as well, coming once the submenu is up, may close
    // it again under the pointer on its way to the next item.
    for (size_t i = 1; i < path.size(); ++i) {
        GtkWidget* item = nullptr;
        if (!runUntil([&]() { return (item = shownItem(path[i])) != nullptr; }))
            return false;
        personsPause();
        if (i + 1 < path.size()) {
            if (!pointAtItem(item))
                return false;
            continue;
        }
        screenshotIfAsked("menu-" + path[0].Lower().utf8_string());
        if (!pointAndClickItem(item))
            return false;
    }
    return true;
}

// A top-level window of the application on the screen, by its title.
inline wxTopLevelWindow* shownWindowTitled(const wxString& title)
{
    for (wxWindow* top : wxTopLevelWindows) {
        auto* window = dynamic_cast<wxTopLevelWindow*>(top);
        if (window && window->IsShown() && window->GetTitle() == title)
            return window;
    }
    return nullptr;
}

// A button among a window's own controls, by its title.
inline wxButton* buttonTitled(wxWindow* parent, const wxString& title)
{
    for (wxWindow* child : parent->GetChildren()) {
        auto* button = dynamic_cast<wxButton*>(child);
        if (button && button->GetLabel() == title)
            return button;
    }
    return nullptr;
}

// Whether the window manager shows the window as the active one, with the
// keyboard (_NET_ACTIVE_WINDOW): what the user sees in its frame.
inline bool activeOnScreen(wxWindow* top)
{
    std::string out;
    if (qvtest::runProgram("xprop", {"-root", "_NET_ACTIVE_WINDOW"}, "", out) != 0)
        return false;
    const size_t hash = out.find('#');
    return hash != std::string::npos &&
           std::stoul(out.substr(hash + 1), nullptr, 16) == qvguitest::xWindowOf(top);
}

// Whether the window manager stacks `upper` above `lower`
// (_NET_CLIENT_LIST_STACKING lists its windows from the bottom up).
inline bool stackedAbove(wxWindow* upper, wxWindow* lower)
{
    std::string out;
    if (qvtest::runProgram("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}, "", out) != 0)
        return false;
    std::vector<unsigned long> order;
    const size_t hash = out.find('#');
    std::istringstream list(hash == std::string::npos ? std::string() : out.substr(hash + 1));
    std::string id;
    while (std::getline(list, id, ','))
        order.push_back(std::stoul(id, nullptr, 16));
    const auto at = [&](unsigned long window) {
        return std::find(order.begin(), order.end(), window) - order.begin();
    };
    const auto upperAt = at(qvguitest::xWindowOf(upper));
    return upperAt < static_cast<long>(order.size()) && upperAt > at(qvguitest::xWindowOf(lower));
}

inline Json::Value parsed(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    return root;
}

class ByHandTest : public RunningApplicationTest, public SettingsWindowDriver {
protected:
    ByHandTest() : SettingsWindowDriver([this]() { return window(); }) {}
    using RunningApplicationTest::xdotool;

    void SetUp() override
    {
        // The window manager first: the application's windows are placed,
        // focused and activated by it, as on a desktop.
        qvguitest::ProgramProcess::Options options;
        options.output = tmp.file("openbox.log");
        options.environment["HOME"] = tmp.path();
        // Its settings are the desktop's own unless the test gives some.
        options.environment["XDG_CONFIG_HOME"] = tmp.file("window-manager");
        configureWindowManager(tmp.file("window-manager/openbox"));
        // A window manager that ran on this display before (an earlier
        // test's) leaves its marks on the root window when it ends: gone,
        // so that the wait below sees this one's.
        std::string marks;
        qvtest::runProgram("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}, "",
                           marks);
        for (const std::string mark : {"_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}) {
            std::string out;
            if (marks.find(mark + "(") != std::string::npos)
                qvtest::runProgram("xprop", {"-root", "-remove", mark}, "", out);
        }
        windowManager = std::make_unique<qvguitest::ProgramProcess>(
            std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, options);
        // The window manager tells that it is there a moment before it
        // publishes the screen's usable part (the screen less its margins):
        // an application started in between finds no such part and sizes
        // its window to the whole screen.
        ASSERT_TRUE(runUntil([&]() {
            std::string out;
            wxMilliSleep(50);
            return qvtest::runProgram("xprop",
                                      {"-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}, "",
                                      out) == 0 &&
                   out.find("window id") != std::string::npos &&
                   out.find("_NET_WORKAREA(CARDINAL)") != std::string::npos;
        })) << "the window manager did not publish the screen's usable part "
               "(_NET_WORKAREA) in time; the application was not started\n"
            << windowManager->errors();
        ASSERT_NO_FATAL_FAILURE(startApplication());
        ASSERT_NO_FATAL_FAILURE(startEditing());
    }

    void TearDown() override
    {
        finishApplication();
        windowManager.reset();
    }

    // A person reaches for the application once its window stands still
    // with the keyboard, the start-up splash gone: the window manager may
    // still move it into place meanwhile, and a click aimed before would
    // land beside its target.
    void untilReadyForAPerson()
    {
        ASSERT_TRUE(runUntil([&]() { return frame()->IsActive() && activeOnScreen(frame()); }));
        ASSERT_TRUE(waitUntilOnScreen(frame()->webView()->webView()));
        personsPause();
    }

    // Writes settings of the window manager's own (rc.xml) into this
    // folder, for a test that needs them.
    virtual void configureWindowManager(const std::string& /*folder*/) {}

    qvsettings::SettingsWindow* window() const { return frame()->settingsWindow(); }

    // The page's test driver, which acts in the page as clicks and typing
    // do; every load of the page needs it again.
    void startEditing()
    {
        ASSERT_TRUE(runUntil([&]() {
            return page().isPageLoaded() &&
                   page().run("typeof QV === 'object' && QV.app ? 'up' : ''") == "up";
        }));
        wxString answer;
        ASSERT_TRUE(page().tryRun(
            wxString::FromUTF8(qvtest::readFile(QUORVEL_TEST_DATA "/editor-driver.js")), answer));
        ASSERT_EQ("ready", answer);
    }

    void act(const wxString& function, const std::vector<wxString>& args = {})
    {
        wxString answer;
        ASSERT_TRUE(page().tryCall(function, args, answer)) << function;
        ASSERT_EQ("ok", answer) << function;
    }

    // Clicks with the pointer a thing of the editor page, found by a CSS
    // selector, where the page shows it; `finder` is the driver's function
    // that finds it (qvt_where_in_canvas for a thing of the form itself).
    void clickInPage(const std::string& selector, const char* finder = "qvt_where")
    {
        const std::string where = page().call(finder, {wxString::FromUTF8(selector)}).utf8_string();
        std::istringstream in(where);
        int x = 0;
        int y = 0;
        char comma = 0;
        ASSERT_TRUE(in >> x >> comma >> y) << selector << ": " << where;
        wxWindow* view = frame()->webView()->webView();
        const wxString before = page().call("qvt_clicks");
        ASSERT_TRUE(qvguitest::pointAndClick(view, view->GetScreenPosition() + wxPoint(x, y)))
            << selector;
        // The click is over in the page before the person's next key.
        ASSERT_TRUE(runUntil([&]() { return page().call("qvt_clicks") != before; })) << selector;
    }

    // A key pressed in a window that has the keyboard: the window manager
    // gives it to the window brought forward.
    void keyIn(wxTopLevelWindow* top, const std::string& name)
    {
        if (!top->IsActive())
            top->Raise();
        ASSERT_TRUE(runUntil([&]() { return top->IsActive(); })) << name;
        personsPause();
        xdotool({"key", name});
    }

    // Chooses an item of a main-window menu with the pointer: the menu's
    // title in the menu bar, then, once the menu is open, the item. The
    // menu bar's menus leave the main loop running, so the item is looked
    // for from here: a menu that opens calls the page, whose nested loop
    // must not see the click (a timer would fire inside it).
    void chooseFromMenu(const wxString& menuTitle, const wxString& item)
    {
        if (!frame()->IsActive())
            frame()->Raise();
        ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));
        personsPause();
        ASSERT_TRUE(chooseFromMenuBar(frame(), {menuTitle, item})) << item.utf8_string();
        ASSERT_TRUE(runUntil([&]() { return shownMenuItems().count(item) == 0; }));
    }

    // Opens a pop-up with the pointer and clicks the item with this title.
    static void chooseWithPointer(wxChoice* popUp, const wxString& title)
    {
        const int wanted = popUp->FindString(title);
        ASSERT_NE(wxNOT_FOUND, wanted) << title.utf8_string();
        GtkComboBox* combo = GTK_COMBO_BOX(popUp->GetHandle());
        GtkWidget* list = nullptr;
        const auto listShown = [&]() {
            AtkObject* shown = gtk_combo_box_get_popup_accessible(combo);
            list = shown ? gtk_accessible_get_widget(GTK_ACCESSIBLE(shown)) : nullptr;
            return list && GTK_IS_MENU(list) && gtk_widget_get_mapped(list);
        };
        // A click the pop-up did not take (the window was still coming
        // forward) is made again, as a person does.
        for (int tries = 0; tries < 3 && !listShown(); ++tries) {
            click(popUp);
            wxStopWatch watch;
            while (!listShown() && watch.Time() < 3000)
                runUntil([&]() { return true; }), wxMilliSleep(20), settle();
        }
        ASSERT_TRUE(listShown());
        GList* items = gtk_container_get_children(GTK_CONTAINER(list));
        GtkWidget* item = GTK_WIDGET(g_list_nth_data(items, static_cast<guint>(wanted)));
        g_list_free(items);
        ASSERT_NE(nullptr, item);
        ASSERT_TRUE(waitUntilMapped(item));
        ASSERT_TRUE(pointAndClickItem(item));
        ASSERT_TRUE(runUntil([&]() { return !gtk_widget_get_mapped(list); }));
    }

    static bool waitUntilMapped(GtkWidget* widget)
    {
        wxPoint last(-1, -1);
        int same = 0;
        return runUntil([&]() {
            if (!gtk_widget_get_mapped(widget))
                return false;
            const wxPoint now = middleOf(widget);
            same = now == last ? same + 1 : 0;
            last = now;
            wxMilliSleep(30);
            return same >= 2;
        });
    }

    // A choice stays what it shows for a while: long enough for the window
    // to have lost and regained key status.
    static bool staysChosen(wxChoice* popUp, const wxString& title)
    {
        for (int i = 0; i < 10; ++i) {
            personsPause();
            if (popUp->GetStringSelection() != title)
                return false;
        }
        return true;
    }

    void openSettings()
    {
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+comma"));
        ASSERT_TRUE(runUntil([&]() { return window() && window()->IsShown(); }));
        ASSERT_TRUE(waitUntilOnScreen(window()));
        ASSERT_TRUE(runUntil([&]() { return window()->IsActive(); }));
    }

    // Escape, or another key that closes the window (Ctrl+W).
    void closeSettings(const std::string& key = "Escape")
    {
        ASSERT_NO_FATAL_FAILURE(keyIn(window(), key));
        ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
        ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));
        settle();
    }

    // The main window's alert, once it is on the screen.
    qvdesktop::AlertSheet* mainWindowAlert()
    {
        qvdesktop::AlertSheet* alert = nullptr;
        EXPECT_TRUE(runUntil([&]() { return (alert = frame()->currentAlert()) != nullptr; }))
            << "nothing asked; the title reads " << frame()->GetTitle().utf8_string();
        if (alert) {
            EXPECT_TRUE(waitUntilOnScreen(alert));
        }
        return alert;
    }

    // The save question, once it is up with the keyboard.
    qvdesktop::AlertSheet* saveQuestion()
    {
        qvdesktop::AlertSheet* question = mainWindowAlert();
        if (question) {
            EXPECT_EQ(wxString("Do you want to save the current project?"),
                      question->messageText());
        }
        return question;
    }

    // Clicks into the field and empties it as a person does: all of it
    // selected, then BackSpace.
    void emptyByHand(wxTextCtrl* field)
    {
        ASSERT_NE(nullptr, field);
        click(field);
        ASSERT_TRUE(runUntil([&]() { return field->HasFocus(); }));
        pressKey("ctrl+a");
        pressKey("BackSpace");
        ASSERT_TRUE(runUntil([&]() { return field->GetValue().empty(); }));
    }

    // The pause of a person looking up what to type next (a new key, another
    // address): the window's timers run meanwhile.
    static void lookUpWhatToType() { liveFor(1500); }

    // Types into the field that has the keyboard at a person's pace, the
    // application handling each key as it comes.
    static void typeByHand(wxTextCtrl* field, const std::string& text)
    {
        keysWhileLive({"type", "--delay", "90", text});
        ASSERT_TRUE(runUntil([&]() { return field->GetValue() == wxString::FromUTF8(text); }))
            << field->GetValue().utf8_string();
    }

    // A point of a window's title bar, where the window manager draws it:
    // this far in from the bar's left end (from its right end when
    // negative), halfway down it.
    static wxPoint titleBarPoint(wxTopLevelWindow* top, int along)
    {
        const std::string id = std::to_string(qvguitest::xWindowOf(top));
        std::string out;
        EXPECT_EQ(0, qvtest::runProgram("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}, "", out));
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        std::istringstream extents(out.substr(out.find('=') + 1));
        int left = 0, right = 0, topEdge = 0, bottom = 0;
        char comma = 0;
        EXPECT_TRUE(extents >> left >> comma >> right >> comma >> topEdge >> comma >> bottom)
            << out;
        // Where the X server has the window itself, inside the frame.
        EXPECT_EQ(0, qvtest::runProgram("xwininfo", {"-id", id}, "", out));
        const auto value = [&out](const std::string& name) {
            const size_t at = out.find(name + ":");
            return at == std::string::npos ? -1 : std::stoi(out.substr(at + name.size() + 1));
        };
        const int x = value("Absolute upper-left X");
        const int y = value("Absolute upper-left Y") - topEdge / 2;
        EXPECT_GT(y, 0) << out;
        return {along >= 0 ? x - left + along : x + value("Width") + right + along, y};
    }

    // A window's close box, clicked with the pointer where the window
    // manager draws it: at the right end of the title bar.
    void clickCloseBox(wxTopLevelWindow* top)
    {
        const wxPoint box = titleBarPoint(top, -10);
        ASSERT_FALSE(HasFailure());
        xdotool({"mousemove", "--sync", std::to_string(box.x), std::to_string(box.y)});
        personsPause();
        screenshotIfAsked(top == frame() ? "main-window-close-box" : "window-close-box");
        xdotool({"click", "1"});
    }

    // The window's title marks unsaved changes once the application has
    // been idle, as its main loop is between events.
    bool titleMarked() const
    {
        wxTheApp->ProcessIdle();
        return frame()->GetTitle().StartsWith("*");
    }

    // The customize sheet's code field, while the sheet is on the screen.
    static wxTextCtrl* customizeSheetCode()
    {
        auto* code = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("customizeCode"));
        return code && code->IsShownOnScreen() ? code : nullptr;
    }

    // A menu button's item of the settings window chosen with the pointer
    // opens the customize sheet; its Cancel button puts it away again, and
    // the settings window has the keyboard back.
    void chooseMenuItemForSheet(wxWindow* button, const std::vector<wxString>& watched,
                                const wxString& item, const std::string& picture)
    {
        MenuChooser chooser(watched, item, [picture]() { screenshotIfAsked(picture); });
        click(button);
        ASSERT_TRUE(runUntil([&]() { return chooser.done(); }));
        for (const wxString& name : watched) {
            ASSERT_EQ(1u, chooser.enabled.count(name)) << name.utf8_string() << " not shown";
            EXPECT_TRUE(chooser.enabled[name]) << name.utf8_string() << " is greyed";
        }
        ASSERT_TRUE(runUntil([&]() { return customizeSheetCode() != nullptr; }))
            << item.utf8_string() << " opened no sheet";
        wxWindow* sheet = wxGetTopLevelParent(customizeSheetCode());
        ASSERT_TRUE(waitUntilOnScreen(sheet));
        wxButton* cancel = buttonTitled(sheet, "Cancel");
        ASSERT_NE(nullptr, cancel);
        click(cancel);
        ASSERT_TRUE(runUntil([&]() { return customizeSheetCode() == nullptr; }));
        ASSERT_TRUE(runUntil([&]() { return window()->IsEnabled(); }));
        personsPause();
        screenshotIfAsked(picture + "-closed");
        EXPECT_TRUE(runUntil([&]() { return window()->IsActive(); }))
            << "the settings window did not get the keyboard back";
        personsPause();
    }

    // Answers the file panels as the user picks this project.
    void pickProject(const std::string& path)
    {
        frame()->setPanelResponder([path](const qvapp::MainFrame::PanelRequest&, wxString& chosen) {
            chosen = wxString::FromUTF8(path);
            return true;
        });
    }

    // Saves the form from the keyboard (ctrl+s) as the project `name` in the
    // test's folder, picked in the save panel; its path once the title
    // names it.
    std::string saveWithKeys(const std::string& name)
    {
        const std::string project = tmp.file(name);
        pickProject(project);
        keyIn(frame(), "ctrl+s");
        EXPECT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith(name); }))
            << frame()->GetTitle().utf8_string();
        return project;
    }

    // Opens the project from the keyboard (ctrl+o), picked in the open
    // panel; done once the title names it and the page can be driven again.
    // Whether it opened marked as changed is for the caller to check.
    void openProjectFromTheKeyboard(const std::string& project, const std::string& name)
    {
        pickProject(project);
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+o"));
        ASSERT_TRUE(runUntil([&]() {
            const wxString title = frame()->GetTitle();
            return title.StartsWith(name) || title.StartsWith("*" + name);
        })) << frame()->GetTitle().utf8_string();
        ASSERT_NO_FATAL_FAILURE(startEditing());
        personsPause();
    }

    // The form settings a saved project holds (its settings.json).
    static Json::Value savedSettings(const std::string& project)
    {
        std::string text;
        EXPECT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "settings.json"}, "", text));
        return parsed(text);
    }

    qvtest::TempDir tmp;
    std::unique_ptr<qvguitest::ProgramProcess> windowManager;
};

} // namespace appguitest
