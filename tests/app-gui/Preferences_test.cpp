// The preferences window, the About window and the log window in the real
// application in this process, driven as a person would: the menu items, a
// box ticked with the mouse through xdotool, the keyboard.

#include "Desktop.h"
#include "GUI.h"
#include "IFileSystem.h"
#include "PreferencesControl.h"
#include "RunningApplication.h"
#include "SettingsAdapter.h"
#include "Sheet.h"
#include "TWSplashWindow.h"
#include "TestSupport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <functional>
#include <string>

using namespace qvguitest;

namespace {

class PreferencesAppTest : public appguitest::RunningApplicationTest {
protected:
    void TearDown() override
    {
        // The next application of this process starts without the log.
        if (shell && shell->controller())
            shell->controller()->manager()->settingsAdapter()->setLoggingActivated(false);
        finishApplication();
    }

    qvwindows::PreferencesControl& prefs() const { return *controller().preferences(); }

    // A program setting as the store file holds it, read by another program.
    std::string storedSetting(const std::string& name)
    {
        const std::string store =
            controller().fileSystem()->pathTo(PathSharedSettings, false).utf8_string();
        std::string out;
        EXPECT_EQ(0, qvtest::runProgram("sqlite3",
                                        {store, "SELECT ESValue FROM TExtraSettings WHERE "
                                                "ESName = '" +
                                                    name + "'"},
                                        "", out));
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    // Clicks the middle of a window as a person would, through the display.
    static void click(wxWindow* window)
    {
        wxGetTopLevelParent(window)->Raise();
        settle();
        const wxRect rect = window->GetScreenRect();
        const wxPoint middle(rect.x + rect.width / 2, rect.y + rect.height / 2);
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool",
                                        {"mousemove", "--sync", std::to_string(middle.x),
                                         std::to_string(middle.y), "click", "1"},
                                        "", out));
    }

    // Presses a key with the pointer over the window: without a window
    // manager the keyboard goes to the window under the pointer.
    static void key(wxWindow* window, const std::string& name)
    {
        wxGetTopLevelParent(window)->Raise();
        settle();
        const wxRect rect = window->GetScreenRect();
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool",
                                        {"mousemove", "--sync", std::to_string(rect.x + 4),
                                         std::to_string(rect.y + 4), "key", name},
                                        "", out));
    }
};

wxDialog* shownPreferencesWindow(qvapp::MainFrame* frame)
{
    for (wxWindow* child : frame->GetChildren())
        if (auto* dialog = dynamic_cast<wxDialog*>(child))
            if (dialog->GetTitle() == "Preferences" && dialog->IsShown())
                return dialog;
    return nullptr;
}

// The sheet up on a window, and one of its buttons by title.
qvdesktop::Sheet* sheetOn(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
        if (auto* sheet = dynamic_cast<qvdesktop::Sheet*>(child); sheet && sheet->isSheetUp())
            return sheet;
    return nullptr;
}

wxButton* buttonOf(wxWindow* window, const wxString& title)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == title)
            return button;
        if (wxButton* inner = buttonOf(child, title))
            return inner;
    }
    return nullptr;
}

TEST_F(PreferencesAppTest, ABoxTickedWithTheMouseLandsInTheStore)
{
    EXPECT_EQ(nullptr, shownPreferencesWindow(frame()));
    menu(wxID_PREFERENCES);
    wxDialog* window = shownPreferencesWindow(frame());
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(runUntil([&]() { return window->IsShownOnScreen(); }));
    settle();

    // The first box: show the preview notice, on for a new store.
    wxCheckBox* previewBox = nullptr;
    for (wxWindow* w : window->GetChildren())
        for (wxWindow* inner : w->GetChildren())
            if (auto* box = dynamic_cast<wxCheckBox*>(inner); box && !previewBox)
                previewBox = box;
    ASSERT_NE(nullptr, previewBox);
    EXPECT_TRUE(previewBox->GetValue());
    EXPECT_TRUE(prefs().boxes().showPreview);

    click(previewBox);
    ASSERT_TRUE(runUntil([&]() { return !prefs().boxes().showPreview; }));
    EXPECT_FALSE(previewBox->GetValue());
    // Stored inverted: 1 means do not show.
    EXPECT_EQ("1", storedSetting("SHOW_PREVIEW"));
    // And what the core does with it: a preview without the notice.
    EXPECT_FALSE(controller().manager()->settingsAdapter()->showAlertPreview());

    // The keyboard ticks it again (the box has the focus after the click).
    previewBox->SetFocus();
    settle();
    key(window, "space");
    ASSERT_TRUE(runUntil([&]() { return prefs().boxes().showPreview; }));
    EXPECT_EQ("0", storedSetting("SHOW_PREVIEW"));

    // Escape closes the window; it opens again with what is stored.
    window->Raise();
    previewBox->SetFocus();
    settle();
    key(window, "Escape");
    ASSERT_TRUE(runUntil([&]() { return !window->IsShown(); }));
    controller().manager()->settingsAdapter()->setShowAlreadySavedMessage(false);
    menu(wxID_PREFERENCES);
    EXPECT_TRUE(window->IsShown());
}

TEST_F(PreferencesAppTest, TheLogBoxTellsAboutTheRestartAndTheNextStartShowsTheLog)
{
    menu(wxID_PREFERENCES);
    wxDialog* window = shownPreferencesWindow(frame());
    ASSERT_NE(nullptr, window);
    prefs().enableGenerateLogFile(true);
    EXPECT_EQ("1", storedSetting("LOGGING_ACTIVATED"));
    // The restart notice is a sheet on the preferences window.
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(window));
    qvdesktop::Sheet* alert = sheetOn(window);
    ASSERT_NE(nullptr, alert);
    ASSERT_TRUE(runUntil([&]() { return alert->IsShownOnScreen(); }));
    settle();
    key(alert, "Return");
    ASSERT_TRUE(runUntil([&]() { return qvdesktop::Sheet::sheetsUpOn(window) == 0; }));

    // No log window in this run: the preference takes effect at the next start.
    auto logWindow = [&]() -> wxFrame* {
        for (wxWindow* child : frame()->GetChildren())
            if (auto* f = dynamic_cast<wxFrame*>(child))
                if (f->GetTitle().EndsWith(" log"))
                    return f;
        return nullptr;
    };
    EXPECT_EQ(nullptr, logWindow());

    finishApplication();
    ASSERT_NO_FATAL_FAILURE(startApplication());
    wxFrame* log = logWindow();
    ASSERT_NE(nullptr, log);
    EXPECT_EQ(wxString("Quorvel Skiv log"), log->GetTitle());
    EXPECT_TRUE(log->IsShown());
    // The trace log's lines reach it.
    wxLogMessage("A line for the log window");
    wxTextCtrl* text = nullptr;
    for (wxWindow* child : log->GetChildren())
        if (auto* t = dynamic_cast<wxTextCtrl*>(child))
            text = t;
    ASSERT_NE(nullptr, text);
    ASSERT_TRUE(runUntil([&]() { return text->GetValue().Contains("A line for the log window"); }));
    // The log file is written, and the open-log button now has a file.
    const wxString logFile = controller().manager()->getLogDir() + "/qvlog.txt";
    EXPECT_TRUE(wxFileExists(logFile));
    EXPECT_TRUE(prefs().openLogEnabled());
}

TEST_F(PreferencesAppTest, TheAboutItemShowsTheVersionLineUntilClosed)
{
    // The start-up splash closes by itself.
    qvwindows::TWSplashWindow* splash = prefs().splash();
    ASSERT_NE(nullptr, splash);
    ASSERT_TRUE(runUntil([&]() { return !splash->isShown(); }));

    menu(wxID_ABOUT);
    EXPECT_TRUE(splash->isShown());
    EXPECT_EQ("Version 2.10, Build " + qvdesktop::lastVersionPart(qvdesktop::bundleVersion()),
              splash->line());

    // The window of the splash: the shown frame where the splash placed it.
    const qvwindows::WindowFrame placed = splash->frame();
    const wxRect expected(placed.x, placed.y, placed.width, placed.height);
    wxFrame* about = nullptr;
    for (wxWindow* child : frame()->GetChildren())
        if (auto* f = dynamic_cast<wxFrame*>(child); f && f->IsShown() && f->GetRect() == expected)
            about = f;
    ASSERT_NE(nullptr, about);
    ASSERT_EQ(wxSize(480, 300), about->GetClientSize());
    ASSERT_TRUE(runUntil([&]() { return about->IsShownOnScreen(); }));
    settle();

    // The line is painted in dark grey on the light band of the image, where
    // nothing else is dark.
    const wxRect rect = about->GetScreenRect();
    wxBitmap shot(rect.width, rect.height);
    {
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const wxImage image = shot.ConvertToImage();
    ASSERT_EQ(rect.width, image.GetWidth());
    ASSERT_EQ(rect.height, image.GetHeight());
    auto darkPixels = [&](int x0, int y0, int x1, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                dark += image.GetRed(x, y) < 0xA0 && image.GetGreen(x, y) < 0xA0;
        return dark;
    };
    const int x = qvwindows::TWSplashWindow::kTextX;
    const int y = qvwindows::TWSplashWindow::kTextY;
    EXPECT_GT(darkPixels(x, y, x + 200, y + 16), 50);
    EXPECT_EQ(0, darkPixels(x, y - 20, x + 200, y - 4));

    // The Close button has the keyboard: Return closes the window.
    key(about, "Return");
    ASSERT_TRUE(runUntil([&]() { return !splash->isShown(); }));
    EXPECT_FALSE(about->IsShown());
}

TEST_F(PreferencesAppTest, EachNoticeIsASheetOnTheMainWindowThatEscapeCancels)
{
    struct Case {
        const char* name;
        std::function<void()> request;
        std::function<bool()> up;
        const char* button;
        bool enabled;
    };
    IGui* gui = controller().gui();
    const Case cases[] = {
        {"errors and warnings", [&]() { gui->displayErrorsAndWarningAlert(0x2, AfterSavePublish); },
         [&]() { return prefs().errorsNoticeUp(); }, "Continue", false},
        {"errors and warnings, warnings only",
         [&]() { gui->displayErrorsAndWarningAlert(0x40, AfterSaveManualExport); },
         [&]() { return prefs().errorsNoticeUp(); }, "Continue", true},
        {"preview", [&]() { gui->displayAlertPreview("firefox"); },
         [&]() { return prefs().previewNoticeUp(); }, "Preview", true},
        {"save", [&]() { gui->displaySaveBeforeZentraPublish(true); },
         [&]() { return prefs().saveNoticeUp(); }, "Save", true},
        {"responsive", [&]() { gui->displayResponsiveAlert(); },
         [&]() { return prefs().responsiveNoticeUp(); }, "Learn More...", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame()->Raise();
        settle();
        c.request();
        // The responsive notice comes up once a double click's time has
        // passed.
        qvdesktop::Sheet* sheet = nullptr;
        ASSERT_TRUE(runUntil([&]() { return (sheet = sheetOn(frame())) != nullptr; }));
        EXPECT_TRUE(c.up());
        EXPECT_FALSE(frame()->IsEnabled());
        wxButton* button = buttonOf(sheet, c.button);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(c.enabled, button->IsEnabled());
        ASSERT_TRUE(runUntil([&]() { return sheet->IsShownOnScreen(); }));
        sheet->Raise();
        sheet->SetFocus();
        settle();
        key(sheet, "Escape");
        ASSERT_TRUE(runUntil([&]() { return !c.up(); }));
        settle();
        EXPECT_TRUE(frame()->IsEnabled());
        EXPECT_EQ(nullptr, sheetOn(frame()));
    }
}

} // namespace
