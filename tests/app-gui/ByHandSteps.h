#pragma once
// The steps of a person at the running application, apart from any test:
// the pace of a person, the pointer on menus and items, file choosers and
// dialogs answered with the keys, and which window is where on the screen.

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

// A label's text as a person reads it: not cut short, no line running past
// the label's place, no line below it hidden. `what` names the text.
inline void expectShownWhole(GtkLabel* label, const std::string& what)
{
    GtkAllocation shown;
    int width = 0;
    int height = 0;
    const auto measured = [&]() {
        gtk_widget_get_allocation(GTK_WIDGET(label), &shown);
        pango_layout_get_pixel_size(gtk_label_get_layout(label), &width, &height);
        return width <= shown.width + 1 && height <= shown.height + 1;
    };
    // On a loaded machine the window manager may still be placing the
    // window, and the toolkit laying it out anew, when it first shows.
    runUntil(measured);
    EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(label))) << what << " is cut";
    EXPECT_LE(width, shown.width + 1) << what << " runs past its place";
    EXPECT_LE(height, shown.height + 1) << "lines of " << what << " are hidden";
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

} // namespace appguitest
