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
#include "TestSupport.h"

#include <gtk/gtk.h>
#include <json/json.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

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

// Moves the pointer onto a menu item, waits until the item shows it has
// the pointer (an enabled item of an open menu lights up; a greyed one, or
// a menu bar's title before its menu is open, does not), pauses as a person
// does and clicks.
inline bool pointAndClickItem(GtkWidget* item)
{
    const wxPoint at = middleOf(item);
    std::string out;
    if (qvtest::runProgram("xdotool",
                           {"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)}, "",
                           out) != 0)
        return false;
    const bool lightsUp =
        !GTK_IS_MENU_BAR(gtk_widget_get_parent(item)) && gtk_widget_is_sensitive(item);
    if (lightsUp && !runUntil([&]() {
            return (gtk_widget_get_state_flags(item) & GTK_STATE_FLAG_PRELIGHT) != 0;
        }))
        return false;
    personsPause();
    return qvtest::runProgram("xdotool", {"click", "1"}, "", out) == 0;
}

inline wxString withoutMnemonic(const char* label)
{
    wxString text = wxString::FromUTF8(label ? label : "");
    text.Replace("_", "");
    return text;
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
                items[withoutMnemonic(gtk_menu_item_get_label(GTK_MENU_ITEM(c->data)))] =
                    GTK_WIDGET(c->data);
        }
        g_list_free(children);
    }
    g_list_free(windows);
    return items;
}

// Watches for a menu while something else opens it (a pop-up menu runs a
// loop of its own, inside which this timer still fires): once the menu is
// on the screen, notes whether each item named is enabled, and clicks
// `choice`. A menu still up after the click (the item was greyed) is closed
// with Escape, as a person gives up.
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
            // A failed click leaves the menu up: the next tick closes it.
            pointAndClickItem(chosen->second);
            m_clicked = true;
        } else if (m_clicked) {
            if (chosen != items.end()) {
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
    bool m_done = false;
};

// The first widget under `widget` (itself included) that `wanted` accepts.
inline GtkWidget* findWidget(GtkWidget* widget, const std::function<bool(GtkWidget*)>& wanted)
{
    if (wanted(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !found; c = c->next)
        found = findWidget(GTK_WIDGET(c->data), wanted);
    g_list_free(children);
    return found;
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
        windowManager = std::make_unique<qvguitest::ProgramProcess>(
            std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, options);
        ASSERT_TRUE(runUntil([&]() {
            std::string out;
            wxMilliSleep(50);
            return qvtest::runProgram("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, "", out) ==
                       0 &&
                   out.find("window id") != std::string::npos;
        })) << windowManager->errors();
        ASSERT_NO_FATAL_FAILURE(startApplication());
        ASSERT_NO_FATAL_FAILURE(startEditing());
    }

    void TearDown() override
    {
        finishApplication();
        windowManager.reset();
    }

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

    // Opens a menu of the main window's menu bar by clicking its title and
    // clicks the item, both with the pointer. The item must be enabled.
    void chooseFromMenuBar(const wxString& menu, const wxString& item)
    {
        GtkWidget* title = findWidget(frame()->GetHandle(), [&](GtkWidget* widget) {
            return GTK_IS_MENU_ITEM(widget) && GTK_IS_MENU_BAR(gtk_widget_get_parent(widget)) &&
                   withoutMnemonic(gtk_menu_item_get_label(GTK_MENU_ITEM(widget))) == menu;
        });
        ASSERT_NE(nullptr, title) << menu.utf8_string();
        if (!frame()->IsActive())
            frame()->Raise();
        ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));
        MenuChooser chooser({item}, item);
        ASSERT_TRUE(pointAndClickItem(title));
        ASSERT_TRUE(runUntil([&]() { return chooser.done(); })) << item.utf8_string();
        EXPECT_TRUE(chooser.enabled[item]) << item.utf8_string() << " is greyed";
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

    void closeSettings()
    {
        ASSERT_NO_FATAL_FAILURE(keyIn(window(), "Escape"));
        ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
        ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));
        settle();
    }

    // The window's title marks unsaved changes once the application has
    // been idle, as its main loop is between events.
    bool titleMarked() const
    {
        wxTheApp->ProcessIdle();
        return frame()->GetTitle().StartsWith("*");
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
