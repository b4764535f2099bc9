// The result windows in the real application, in this process: a manual
// export through the File menu shows its window; its buttons, clicked on the
// screen with xdotool as a person would, open the exported folder (through
// an xdg-open that writes down what it was given) and put the body code on
// the clipboard. Also the help window and Escape.

#include "ExportFolderPanel.h"
#include "PreferencesControl.h"
#include "ResultWindows.h"
#include "ResultWindowsView.h"
#include "RunningApplication.h"
#include "Sheet.h"
#include "TestSupport.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace qvguitest;
using qvwindows::ResultField;
using qvwindows::ResultKind;
namespace fs = std::filesystem;

namespace {

class ResultWindowsTest : public appguitest::RunningApplicationTest {
protected:
    void SetUp() override
    {
        // An xdg-open of our own, first on the PATH: it notes the folder it
        // started in and its arguments, one a line.
        fs::create_directories(tmp.file("bin"));
        qvtest::writeFile(tmp.file("bin/xdg-open"),
                          "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > "
                          "\"" +
                              opened + ".part\" && mv \"" + opened + ".part\" \"" + opened +
                              "\"\n");
        fs::permissions(tmp.file("bin/xdg-open"), fs::perms::owner_all);
        m_path = std::getenv("PATH");
        setenv("PATH", (tmp.file("bin") + ":" + m_path).c_str(), 1);

        ASSERT_NO_FATAL_FAILURE(startApplication());
        frame()->exportFolderPanel()->setResponder(
            [this](const qvwindows::ExportPanelRequest& request, wxString& path) {
                requests.push_back(request);
                path = wxString::FromUTF8(sites) + "/" + request.proposedName;
                return true;
            });
    }

    void TearDown() override
    {
        setenv("PATH", m_path.c_str(), 1);
        finishApplication();
    }

    qvwindows::ResultWindowsView& windows() const { return *frame()->resultWindows(); }

    // A form from the first template, saved as Orders.qv.
    void savedForm()
    {
        wxMenu* templates = frame()->templatesMenu();
        ASSERT_GT(templates->GetMenuItemCount(), 0u);
        menu(templates->FindItemByPosition(0)->GetId());
        ASSERT_TRUE(runUntil(
            [&]() { return page().isPageLoaded() && page().call("js_form_is_empty") == "false"; }));
        fs::create_directories(tmp.file("forms"));
        fs::create_directories(sites);
        controller().manager()->saveProjectOK(wxString::FromUTF8(tmp.file("forms/Orders.qv")),
                                              "Orders.qv", AfterSaveNothing);
        ASSERT_FALSE(controller().manager()->isThereChanges());
        settle();
    }

    // Runs the manual export through the File menu; a notice about the
    // form's settings is answered with Continue.
    wxDialog* manualExport()
    {
        menu(qvapp::MainFrame::ID_Publish);
        wxDialog* shown = nullptr;
        const bool done = runUntil([&]() {
            if (qvdesktop::AlertSheet* alert = frame()->currentAlert()) {
                wxButton* go = alert->button(qvapp::AlertDefault);
                wxCommandEvent click(wxEVT_BUTTON, go->GetId());
                go->GetEventHandler()->ProcessEvent(click);
            }
            // The preferences' errors-and-warnings notice: its Continue.
            qvwindows::PreferencesControl* prefs = controller().preferences();
            if (prefs && prefs->errorsNoticeUp())
                prefs->doContinueAction();
            shown = windows().resultWindow(ResultKind::PopUpExport);
            return shown && shown->IsShown();
        });
        EXPECT_TRUE(done);
        settle();
        return done ? shown : nullptr;
    }

    // The buttons of a window with this label, in their order.
    static std::vector<wxButton*> buttons(wxWindow* window, const wxString& label)
    {
        std::vector<wxButton*> found;
        for (wxWindow* child : window->GetChildren())
            if (auto* button = dynamic_cast<wxButton*>(child);
                button && button->GetLabel() == label)
                found.push_back(button);
        return found;
    }

    // A click on the middle of a control, through the X server.
    void click(wxWindow* control)
    {
        ASSERT_TRUE(control->IsShownOnScreen());
        const wxRect rect = control->GetScreenRect();
        const std::string x = std::to_string(rect.x + rect.width / 2);
        const std::string y = std::to_string(rect.y + rect.height / 2);
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool", {"mousemove", "--sync", x, y}, "", out));
        ASSERT_EQ(0, qvtest::runProgram("xdotool", {"click", "1"}, "", out));
        settle();
    }

    qvtest::TempDir tmp;
    const std::string sites = tmp.file("sites");
    const std::string opened = tmp.file("opened.txt");
    std::vector<qvwindows::ExportPanelRequest> requests;

private:
    std::string m_path;
};

TEST_F(ResultWindowsTest, AManualExportShowsItsWindowWhoseButtonsOpenTheFolderAndCopyTheCode)
{
    savedForm();
    wxDialog* window = manualExport();
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(wxString("Orders_exported"), requests[0].proposedName);
    EXPECT_EQ(wxString("Export Files"), requests[0].prompt);

    // It tells of the form put into the page, not of a pop-up.
    EXPECT_EQ(wxString("Manual Export"), window->GetTitle());
    std::vector<wxString> texts;
    for (wxWindow* child : window->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            texts.push_back(label->GetLabelText());
    for (const char* said : {"Export successful! Now you're ready to add the form to the page",
                             "2. Paste this code where the form should appear:"}) {
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const wxString& text) {
            wxString unwrapped = text;
            unwrapped.Replace("\n", " ");
            return unwrapped.StartsWith(said);
        })) << said;
    }
    for (const wxString& text : texts)
        EXPECT_FALSE(text.Lower().Contains("pop-up") || text.Contains("link to the form"))
            << text.utf8_string();

    // The folder it shows is the one that was written.
    // The proposed name accepted: that folder is the export's.
    const std::string folder = sites + "/Orders_exported";
    EXPECT_EQ(wxString::FromUTF8(folder), windows().fieldText(ResultField::DirPublish));
    EXPECT_TRUE(fs::exists(folder + "/Orders/Orders.html"));
    const wxString body = windows().fieldText(ResultField::HtmlPublish);
    EXPECT_FALSE(body.empty());
    EXPECT_FALSE(windows().fieldText(ResultField::HeadPublish).empty());
    // Centred on the main window.
    const wxRect main = frame()->GetScreenRect();
    const wxRect shown = window->GetScreenRect();
    EXPECT_LE(std::abs(main.x + (main.width - shown.width) / 2 - shown.x), 1);

    // Open Folder: xdg-open gets the folder as its one argument, in it.
    const std::vector<wxButton*> openFolder = buttons(window, "Open Folder");
    ASSERT_EQ(1u, openFolder.size());
    click(openFolder[0]);
    ASSERT_TRUE(runUntil([&]() { return fs::exists(opened); }));
    EXPECT_EQ(folder + "\n" + folder + "\n", qvtest::readFile(opened));

    // The second Copy button copies the body code, exactly.
    wxTheClipboard->Open();
    wxTheClipboard->SetData(new wxTextDataObject("before"));
    wxTheClipboard->Close();
    const std::vector<wxButton*> copy = buttons(window, "Copy");
    ASSERT_EQ(2u, copy.size());
    click(copy[1]);
    EXPECT_EQ(body, clipboardText());
    click(copy[0]);
    EXPECT_EQ(windows().fieldText(ResultField::HeadPublish), clipboardText());

    // Its Help tells of the same export.
    const std::vector<wxButton*> help = buttons(window, "Help");
    ASSERT_EQ(1u, help.size());
    click(help[0]);
    wxDialog* helpWindow = windows().helpWindow(qvwindows::HelpKind::ManualInPage);
    ASSERT_NE(nullptr, helpWindow);
    ASSERT_TRUE(runUntil([&]() { return helpWindow->IsShownOnScreen(); }));
    EXPECT_EQ(wxString("Manual Export Help"), helpWindow->GetTitle());
    screenshotIfAsked("manual-export-help");
    windows().hideHelp(qvwindows::HelpKind::ManualInPage);

    // The window stays until closed, and a second export reuses it.
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window, manualExport());
}

TEST_F(ResultWindowsTest, HelpOpensOverItsWindowAndEscapeClosesBoth)
{
    controller().setExporType(ExportManual);
    controller().showColorboxExportWin("<link head>", "<a body>", "/tmp/Orders_exported");
    wxDialog* window = windows().resultWindow(ResultKind::PopUpExport);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(runUntil([&]() { return window->IsShownOnScreen(); }));
    settle();

    const std::vector<wxButton*> help = buttons(window, "Help");
    ASSERT_EQ(1u, help.size());
    click(help[0]);
    wxDialog* helpWindow = windows().helpWindow(qvwindows::HelpKind::PopUpManual);
    ASSERT_NE(nullptr, helpWindow);
    ASSERT_TRUE(runUntil([&]() { return helpWindow->IsShownOnScreen(); }));
    const wxRect over = window->GetScreenRect();
    const wxRect placed = helpWindow->GetScreenRect();
    EXPECT_LE(std::abs(over.y + (over.height - placed.height) / 2 - placed.y), 1);

    // Escape closes the help window, then the result window.
    helpWindow->Raise();
    helpWindow->SetFocus();
    settle();
    std::string out;
    ASSERT_EQ(0, qvtest::runProgram("xdotool", {"key", "Escape"}, "", out));
    ASSERT_TRUE(runUntil([&]() { return !helpWindow->IsShown(); }));
    window->Raise();
    window->SetFocus();
    settle();
    ASSERT_EQ(0, qvtest::runProgram("xdotool", {"key", "Escape"}, "", out));
    ASSERT_TRUE(runUntil([&]() { return !window->IsShown(); }));
}

// Every window, in each of its variants, holds all it shows: no control is
// cut off by the window's edge, and the window fits a 1366x768 screen. With
// QUORVEL_SCREENSHOT_DIR naming a folder, a picture of the screen is written
// there for each:
//   QUORVEL_SCREENSHOT_DIR=/tmp/shots scripts/own-display
//     build/tests/app-gui/app_result_window_tests
TEST_F(ResultWindowsTest, EveryVariantHoldsWhatItShows)
{
    const wxString head = "<link rel=\"stylesheet\" href=\"Orders/colorbox/colorbox.css\">\n"
                          "<script src=\"Orders/colorbox/jquery.colorbox.js\"></script>";
    const wxString body = "<a class=\"qv-popup\" href=\"Orders/Orders.html\">Order now</a>";
    const wxString folder = "/home/alice/Sites/Orders_exported";
    qvwindows::ResultWindows& results = *controller().resultWindows();

    const auto check = [&](wxDialog* window, const std::string& name) {
        ASSERT_NE(nullptr, window);
        ASSERT_TRUE(runUntil([&]() { return window->IsShownOnScreen(); }));
        // The folder line shortens itself; every other text shows whole.
        expectHoldsWhatItShows(window, name);
        screenshotIfAsked(name);
    };

    const std::pair<int, const char*> popUps[] = {
        {ExportManualInPage, "manual-export"},
        {ExportManual, "popup-manual"},
        {ExportAutomatedLightbox, "popup-automated"},
        {ExportPublishLightbox, "popup-publish"},
    };
    for (const auto& [type, name] : popUps) {
        results.setExporType(type);
        results.showColorboxExportWin(head, body, type == ExportPublishLightbox ? "" : folder);
        check(windows().resultWindow(ResultKind::PopUpExport), name);
    }
    results.hideResult(ResultKind::PopUpExport);
    results.showAutomatedExportSuccessWin(head, body, folder);
    check(windows().resultWindow(ResultKind::AutomatedExport), "automated-export");
    results.hideResult(ResultKind::AutomatedExport);
    results.showZentraPublishWin("<script src=\"https://forms.example.com/alice/Orders/embed.js\">"
                                 "</script>",
                                 "https://forms.example.com/alice/Orders/");
    check(windows().resultWindow(ResultKind::HostingPublish), "hosting-publish");
    results.hideZentraSuccessWindow();
    results.showManualIFrameExportWin("<iframe src=\"Orders/Orders.html\" width=\"100%\" "
                                      "height=\"600\" frameborder=\"0\"></iframe>",
                                      folder);
    wxDialog* iframe = windows().resultWindow(ResultKind::IFrameExport);
    check(iframe, "iframe-export");
    results.showManualIFrameExportHelp();
    check(windows().helpWindow(qvwindows::HelpKind::IFrameExport), "iframe-export-help");
    results.hideManualIframeExportHelp();
    results.setExporType(ExportAutomatedLightbox);
    results.showColorboxExportWin(head, body, folder);
    results.showColorboxHelp();
    check(windows().helpWindow(qvwindows::HelpKind::PopUpAutomated), "popup-automated-help");
}

} // namespace
