// The general alert, the save-before notices, the missing theme and project,
// the hosting results, and the page's requests, through the controller.

#include "AppTestSupport.h"
#include "Desktop.h"

#include <algorithm>

using namespace apptest;
using qvapp::AlertAlternate;
using qvapp::AlertDefault;
using qvapp::AlertOther;

namespace {

// Runs on a launched application with two process-wide hooks of the desktop layer replaced: the
// one that opens addresses and the one that takes log lines. Both now record into this fixture, so
// a test can check what would have been opened or logged and no browser starts.
class RequestsTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        // setOpener returns the opener it replaces; it is kept so that TearDown can put it back.
        // The log sink works the same way.
        m_previousOpener =
            qvdesktop::setOpener([this](const std::string& target, const std::string&) {
                opened.push_back(target);
                return true;
            });
        m_previousLog = qvdesktop::setSystemLogSink(
            [this](const wxString& line) { logged.push_back(utf8(line)); });
    }
    void TearDown() override
    {
        // Both hooks capture this and outlive the test unless they are put back. A later test
        // would otherwise write into the lists of a destroyed fixture.
        qvdesktop::setOpener(m_previousOpener);
        qvdesktop::setSystemLogSink(m_previousLog);
        ControllerTest::TearDown();
    }

    std::vector<std::string> opened;
    std::vector<std::string> logged;

private:
    qvdesktop::Opener m_previousOpener;
    qvdesktop::LogSink m_previousLog;
};

TEST_F(RequestsTest, TheGeneralAlertOffersHelpForOneAddress)
{
    struct Case {
        wxString text;
        wxString message;
        bool help;
    };
    // The text is split only when it holds exactly one "|#|" with an address behind it. Two
    // addresses, or a separator with nothing after it, leave the text whole and without a Help
    // button.
    const Case cases[] = {
        {"Plain text", "Plain text", false},
        {"Message|#|https://help.example/page", "Message", true},
        {"Two|#|https://a.example/|#|https://b.example/",
         "Two|#|https://a.example/|#|https://b.example/", false},
        {"No address|#|", "No address|#|", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        controller->displayAlert(c.text);
        ASSERT_EQ(1u, view.alerts.size());
        EXPECT_EQ(c.message, view.lastAlert().message);
        EXPECT_EQ(wxString("OK"), view.lastAlert().defaultButton);
        EXPECT_EQ(c.help ? wxString("Help") : wxString(), view.lastAlert().otherButton);
        EXPECT_EQ(wxString(), view.lastAlert().alternateButton);
        // Answering takes the alert off the view's list, which is why the next case can expect
        // exactly one again.
        view.answerAlert(AlertDefault);
    }
    // OK was pressed for each case, including the one with an address: only Help opens it.
    EXPECT_TRUE(opened.empty());

    controller->displayAlert("Message|#|https://help.example/page");
    view.answerAlert(AlertOther);
    EXPECT_EQ((std::vector<std::string>{"https://help.example/page"}), opened);

    // Only web addresses are opened.
    controller->displayAlert("Message|#|file:///etc/passwd");
    view.answerAlert(AlertOther);
    // The one entry is the https address from before; the file: address added nothing.
    EXPECT_EQ(1u, opened.size());
}

TEST_F(RequestsTest, SaveBeforeNoticesSaveWithTheirActionThenGoOn)
{
    struct Case {
        const char* name;
        // A pointer to the member function lets one table drive all four notices. They are called
        // with false here, which brings the alert on the view; true sends the notice to the
        // preferences instead.
        void (qvapp::AppController::*notice)(bool);
        const char* informative;
    };
    const Case cases[] = {
        {"manual export", &qvapp::AppController::showSaveBeforeManualExport,
         "Please save your form before exporting."},
        {"iFrame export", &qvapp::AppController::showSaveBeforeManualIFrameExport,
         "Please save your form before exporting."},
        {"automated export", &qvapp::AppController::showSaveBeforeAutomatedExport,
         "Please save your form before exporting."},
        {"publish", &qvapp::AppController::showSaveBeforeZentraPublish,
         "Please save your form before publishing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended with the project saved to Form.qv. A new one has no file, so
        // Save... has to go through the panel again.
        pm().newProject();
        (controller.get()->*c.notice)(false);
        ASSERT_EQ(1u, view.alerts.size());
        EXPECT_EQ(wxString("Your form needs to be saved!"), view.lastAlert().message);
        EXPECT_EQ(wxString(c.informative), view.lastAlert().informative);
        EXPECT_EQ(wxString("Save..."), view.lastAlert().defaultButton);
        EXPECT_EQ(wxString("Cancel"), view.lastAlert().alternateButton);

        // Cancel is the alternate button on this notice, whereas the save-changes sheet has it as
        // the other button. The answer codes therefore can't be carried over from one to the
        // other.
        view.answerAlert(AlertAlternate);
        EXPECT_TRUE(view.panels.empty());

        (controller.get()->*c.notice)(false);
        view.answerAlert(AlertDefault);
        // The save panel, and after the save the request goes on.
        ASSERT_EQ(1u, view.panels.size());
        // Cleared before the panel is answered, so the single save counted next is the one made
        // for the chosen file.
        fs().clearCalls();
        view.answerPanel(true, "/home/u/Form.qv");
        EXPECT_EQ(1u, fs().count("compresSaveData"));
        // The request that goes on after the save may bring up alerts or panels of its own; they
        // have to go before the next case counts its own.
        view.alerts.clear();
        view.panels.clear();
    }
}

TEST_F(RequestsTest, ExportFolderGoesToTheExportOfItsKind)
{
    // The proposed folder name comes from this file: Orders.qv loses its extension and gains
    // "_exported".
    saveAs("/home/u/Orders.qv");
    // A finished automated export goes on to the hosting service, and this
    // fixture has no settings store to point it at a local stand-in: the
    // export stops short, so nothing here leaves the machine.
    fs().setResult("doPublish", false);
    for (int action :
         {AfterSaveManualExport, AfterSaveAutomatedExport, AfterSaveManualIFrameExport}) {
        SCOPED_TRACE(action);
        fs().clearCalls();
        controller->showDirExport(action);
        ASSERT_EQ(1u, view.panels.size());
        EXPECT_EQ("folder", view.panels.back().kind);
        EXPECT_EQ(wxString("Orders_exported"), view.panels.back().proposedName);
        view.answerPanel(false);
        // Cancelling the panel exports nothing, so the request is made again below to reach the
        // export itself.
        EXPECT_EQ(0u, fs().count("doPublish"));
        controller->showDirExport(action);
        EXPECT_EQ(wxString("Export Files"), view.exportPrompt);
        view.answerPanel(true, "/home/u/out");
        // The call is counted although it was set to fail, which is enough to show that the chosen
        // folder reached the export.
        EXPECT_EQ(1u, fs().count("doPublish"));
        EXPECT_EQ(wxString("/home/u/out"), fs().lastCall("doPublish").args.at(0));
        view.alerts.clear();
        view.panels.clear();
    }
}

// The platform bridge's requests reach the result windows through the
// controller, the pop-up window's kind stored first.
TEST_F(RequestsTest, ResultWindowRequestsReachTheirWindows)
{
    IGui& gui = *services.gui;
    // The two pop-up calls differ in the project path, one with its extension and one without, and
    // both must give /home/u/Orders_exported. Body comes before head in the request and after it
    // in the window's call.
    gui.displayColorboxExportWin("<body>", "<head>", "/home/u/Orders.qv", ExportPublishLightbox);
    gui.displayColorboxExportWin("<body>", "<head>", "/home/u/Orders", ExportManual);
    gui.displayAutomatedExportWin("<b>", "<h>", "/home/u/Orders.qv");
    gui.displayZentraPublishWin("<embed>", "https://forms.example.com/a/Orders/");
    // Here the folder and the project name arrive apart: /home/u/out and Orders.qv become
    // /home/u/out/Orders_exported.
    gui.displayManualIFrameExportWin("<iframe>", "/home/u/out", "Orders.qv");
    EXPECT_EQ((Journal{"popUpExport(<head>,<body>,/home/u/Orders_exported,526)",
                       "popUpExport(<head>,<body>,/home/u/Orders_exported,616)",
                       "automatedExport(<h>,<b>,/home/u/Orders_exported)",
                       "hostingPublish(<embed>,https://forms.example.com/a/Orders/)",
                       "iframeExport(<iframe>,/home/u/out/Orders_exported)"}),
              journal);
    // The stored kind is that of the last pop-up request; the three requests after it leave it
    // alone.
    EXPECT_EQ(ExportManual, controller->resultWindows()->exportType());
}

TEST_F(RequestsTest, AMissingThemeEitherStartsOverOrTakesTheDefault)
{
    controller->openThemeNotFound("/u/themes/Gone.qvt");
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("The following theme is missing:\n\n/u/themes/Gone.qvt"),
              view.lastAlert().message);
    // The labels and codes are easy to mix up: the default button is Cancel and starts a new
    // project, the alternate one is Choose and takes the default theme.
    EXPECT_EQ(wxString("Cancel"), view.lastAlert().defaultButton);
    EXPECT_EQ(wxString("Choose"), view.lastAlert().alternateButton);
    fs().clearCalls();
    view.answerAlert(AlertDefault);
    EXPECT_EQ(1u, fs().count("newTempDir"));

    pm().openThemeOK("/u/themes/Other.qvt", false);
    controller->openThemeNotFound("/u/themes/Gone.qvt");
    // Comes after openThemeOK, so that whatever the call does to apply Other.qvt is not counted as
    // the default theme being unpacked.
    fs().clearCalls();
    view.answerAlert(AlertAlternate);
    EXPECT_EQ(0u, fs().count("newTempDir"));
    // The default responsive theme is applied and the browser shown.
    EXPECT_EQ(1u, fs().count("decompresTheme"));
    // Only the end of the path is compared, because the folder in front of it depends on where the
    // test's resources lie.
    EXPECT_TRUE(
        fs().lastCall("decompresTheme").args.at(0).EndsWith("/Quorvel_Default_Responsive.qvt"));
    ASSERT_TRUE(view.themesView);
    EXPECT_TRUE(view.themesView->visible);
}

TEST_F(RequestsTest, HostingAccountResults)
{
    // A success goes to the publishing panel, which started the sign-in:
    // with no settings window there is nobody to tell. The sign-in failures
    // are the settings window's sheets, shown on it.
    controller->applyAccountResult(0, "site\t12\n");
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_FALSE(view.settingsWindow);
    // Each failure code has its fixed message. The same second argument is passed for all four and
    // does not show up in any of them.
    const std::pair<int, const char*> failures[] = {
        {-1, "Hey, you haven't picked a web address yet!"},
        {-2, "Oops! We don't have a record for that user name and password."},
        {-3, "Could not connect to Zentra."},
        // The service's own error, in its words.
        {-4, "Zentra answered with an error."},
    };
    for (const auto& [code, message] : failures) {
        controller->applyAccountResult(code, "https://www.quorvel.com/zentra/");
        EXPECT_TRUE(view.alerts.empty()) << code;
        ASSERT_TRUE(view.settingsWindow) << code;
        EXPECT_TRUE(view.settingsWindow->visible);
        ASSERT_EQ(1u, view.settingsWindow->alerts.size()) << code;
        EXPECT_EQ(wxString::FromUTF8(message), view.settingsWindow->alerts.back().texts.message);
        // The settings window stays open from one failure to the next, so its sheets are cleared
        // to let each code be checked for exactly one.
        view.settingsWindow->alerts.clear();
    }
    // These lie just outside the known range of -4 to 0, one on each side. They show nothing to
    // the user and only leave a line in the log.
    for (int code : {1, -5}) {
        controller->applyAccountResult(code, "x");
        EXPECT_TRUE(view.alerts.empty()) << code;
        EXPECT_TRUE(view.settingsWindow->alerts.empty()) << code;
    }
    // One line for each of the two unknown codes; the known ones must not have logged this.
    EXPECT_EQ(2, std::count(logged.begin(), logged.end(), "Result code unknown"));

    // With the window up, a success shows the panel's logged-in view with
    // nothing else on the screen.
    controller->applyAccountResult(0, "https://forms.example/acme/\t12\n");
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_TRUE(view.settingsWindow->alerts.empty());
    EXPECT_EQ(qvsettings::PanelId::FormPublishingLoggedIn, view.settingsWindow->attached);
    EXPECT_EQ(wxString("Form Publishing: Signed In"), view.settingsWindow->windowTitle);
}

TEST_F(RequestsTest, MaximumFormsButtonsCloseTheProgressAndOpenTheDashboard)
{
    controller->startTransfer();
    EXPECT_TRUE(view.transferWindow.shown);
    controller->setNotification("Uploading form.html");
    EXPECT_EQ(std::vector<wxString>{"Uploading form.html"}, view.transferWindow.lines());
    struct Case {
        int answer;
        const char* opens;
    };
    for (const Case& c :
         {Case{AlertDefault, ""},
          Case{AlertAlternate, "https://www.quorvel.com/zentra/dashboard/forms/?upgrade"},
          Case{AlertOther, "https://www.quorvel.com/zentra/dashboard/forms/?remove"}}) {
        // The list belongs to the fixture and keeps growing, so it is emptied to compare each
        // answer's address alone.
        opened.clear();
        // Each answer closes the progress window, so it is opened again for every case; otherwise
        // the check that it is closed would prove nothing.
        controller->startTransfer();
        controller->showMaximunFormsForSlugReached();
        view.answerAlert(c.answer);
        EXPECT_FALSE(view.transferWindow.shown);
        // An empty address in the table means that nothing is opened, so it has to become an empty
        // list and not a list with one empty string.
        EXPECT_EQ(std::string(c.opens).empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.opens},
                  opened);
    }
}

TEST_F(RequestsTest, ABackgroundImageIsCopiedAndHandedToThePage)
{
    // The path the copy returns, relative to the project, is what the page must get, not the place
    // the user picked the image from.
    fs().setAnswer("copyFileToImagesInTempDir", "common/images/sky.png");
    controller->getBackGroundImage("el7");
    ASSERT_EQ(1u, view.panels.size());
    EXPECT_EQ(qvapp::OpenPanelKind::Image, view.panels.back().openKind);
    journal.clear();
    view.answerPanel(false);
    // A cancelled panel leaves the page without any call, so the element keeps the background it
    // has.
    EXPECT_TRUE(journal.empty());

    controller->getBackGroundImage("el7");
    view.answerPanel(true, "/home/u/Pictures/sky.png");
    EXPECT_EQ(wxString("/home/u/Pictures/sky.png"),
              fs().lastCall("copyFileToImagesInTempDir").args.at(0));
    // Has to stop the test here: back() on an empty journal is undefined behaviour.
    ASSERT_FALSE(journal.empty());
    // The element's id from the request has to survive until the panel is answered, so that the
    // image lands on el7.
    EXPECT_EQ("applyBackGroundImage(common/images/sky.png,el7)", journal.back());
}

} // namespace
