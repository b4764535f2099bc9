#pragma once
// The real application used as a person uses it: a window manager (openbox)
// runs, windows are opened from the main window's menus and shortcuts,
// choices are made with the pointer at a person's pace and keys go to the
// window the window manager gave the keyboard. For tests on a display of
// their own. With QUORVEL_SCREENSHOT_DIR set, pictures of the steps are
// written there.

#include "ByHandSteps.h"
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
#include <wx/weakref.h>
#include <wx/webview.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace appguitest {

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
        // What the application's end asked of the display (its windows
        // destroyed) reaches the display while the window manager that
        // framed them still runs, not after it has gone.
        gdk_display_sync(gdk_display_get_default());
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

    // Where the X server has a window: its top left corner, inside the window
    // manager's frame.
    static wxPoint windowOrigin(unsigned long window)
    {
        std::string out;
        EXPECT_EQ(0, qvtest::runProgram("xwininfo", {"-id", std::to_string(window)}, "", out));
        const auto value = [&out](const std::string& name) {
            const size_t at = out.find(name + ":");
            return at == std::string::npos ? 0 : std::stoi(out.substr(at + name.size() + 1));
        };
        return wxPoint(value("Absolute upper-left X"), value("Absolute upper-left Y"));
    }

    // Where a thing of the editor page (a CSS selector) lies in the main
    // window, from the window's top left corner: the window of another
    // start of the application shows the same page, laid out the same.
    wxPoint offsetInMainWindow(const std::string& selector)
    {
        return whereInPage(selector) - windowOrigin(qvguitest::xWindowOf(frame()));
    }

    // Where the page shows a thing of it, found by a CSS selector, on the
    // screen; `finder` as for clickInPage.
    wxPoint whereInPage(const std::string& selector, const char* finder = "qvt_where")
    {
        const std::string where = page().call(finder, {wxString::FromUTF8(selector)}).utf8_string();
        std::istringstream in(where);
        int x = 0;
        int y = 0;
        char comma = 0;
        EXPECT_TRUE(in >> x >> comma >> y) << selector << ": " << where;
        return frame()->webView()->webView()->GetScreenPosition() + wxPoint(x, y);
    }

    // Clicks with the pointer a thing of the editor page, found by a CSS
    // selector, where the page shows it; `finder` is the driver's function
    // that finds it (qvt_where_in_canvas for a thing of the form itself).
    void clickInPage(const std::string& selector, const char* finder = "qvt_where")
    {
        const wxPoint at = whereInPage(selector, finder);
        ASSERT_FALSE(HasFailure()) << selector;
        wxWindow* view = frame()->webView()->webView();
        const wxString before = page().call("qvt_clicks");
        ASSERT_TRUE(qvguitest::pointAndClick(view, at)) << selector;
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
        // Pressed again when nothing came of it, as a person does: a key
        // that opens a shown window only brings it forward.
        ASSERT_NO_FATAL_FAILURE(
            doneAfterTries([&]() { ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+comma")); },
                           [&]() { return window() && window()->IsShown(); }));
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

    // Drags a window by its title bar, as a person moves it, so that the
    // point it was taken by ends at `to`.
    void dragByTitleBar(wxTopLevelWindow* top, const wxPoint& to)
    {
        const wxPoint grab = titleBarPoint(top, 60);
        ASSERT_FALSE(HasFailure());
        xdotool({"mousemove", "--sync", std::to_string(grab.x), std::to_string(grab.y)});
        personsPause();
        xdotool({"mousedown", "1"});
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            liveFor(40);
            xdotool({"mousemove", "--sync", std::to_string(grab.x + (to.x - grab.x) * i / steps),
                     std::to_string(grab.y + (to.y - grab.y) * i / steps)});
        }
        liveFor(100);
        xdotool({"mouseup", "1"});
        ASSERT_TRUE(runUntil([&]() { return titleBarPoint(top, 60) != grab; }))
            << "the window did not move";
        personsPause();
    }

    // The settings window aside, by its title bar: its top left corner near
    // the screen's bottom right, the canvas and the properties free.
    void settingsWindowAside()
    {
        const wxRect screen = wxGetClientDisplayRect();
        ASSERT_NO_FATAL_FAILURE(
            dragByTitleBar(window(), wxPoint(screen.GetRight() - 260, screen.GetBottom() - 120)));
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
        // A window just shown may still be on its way to where the window
        // manager puts it: the person clicks the box where it stays.
        wxPoint box = titleBarPoint(top, -10);
        for (int look = 0; look < 50 && !HasFailure(); ++look) {
            liveFor(150);
            const wxPoint again = titleBarPoint(top, -10);
            if (again == box)
                break;
            box = again;
        }
        ASSERT_FALSE(HasFailure());
        xdotool({"mousemove", "--sync", std::to_string(box.x), std::to_string(box.y)});
        personsPause();
        screenshotIfAsked(top == frame() ? "main-window-close-box" : "window-close-box");
        xdotool({"click", "1"});
    }

    // A button of a window just put up, clicked until what it does has
    // happened: on a loaded machine a click made while the window manager
    // is still placing the window is not taken, and a person clicks again.
    void clickUntil(wxWindow* button, const std::function<bool()>& done)
    {
        wxWeakRef<wxWindow> still(button);
        ASSERT_TRUE(still && still->IsShownOnScreen()) << "no button to click";
        // A button that has gone was taken: what it does may take longer.
        for (int tries = 0; tries < 3 && still && still->IsShownOnScreen(); ++tries) {
            ASSERT_NO_FATAL_FAILURE(click(still.get()));
            if (doneWithin(3000, done))
                return;
        }
        ASSERT_TRUE(runUntil(done));
    }

    // The same for a window's close box.
    void closeByItsBox(wxTopLevelWindow* top)
    {
        ASSERT_NO_FATAL_FAILURE(
            doneAfterTries([&]() { ASSERT_NO_FATAL_FAILURE(clickCloseBox(top)); },
                           [&]() { return !top->IsShown(); }));
    }

    // `act` once, and again (three times at most) while `done` has not
    // come within 3 s: a person's second try at a key or click that
    // nothing came of. Fails when `done` never comes.
    static void doneAfterTries(const std::function<void()>& act, const std::function<bool()>& done)
    {
        for (int tries = 0; tries < 3 && !done(); ++tries) {
            ASSERT_NO_FATAL_FAILURE(act());
            if (doneWithin(3000, done))
                return;
        }
        ASSERT_TRUE(runUntil(done));
    }

    static bool doneWithin(long milliseconds, const std::function<bool()>& done)
    {
        wxStopWatch watch;
        runUntil([&]() { return done() || watch.Time() > milliseconds; });
        return done();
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
