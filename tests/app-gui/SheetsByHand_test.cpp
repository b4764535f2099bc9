// The sheets of the running application as a person meets them: a question
// comes up with the keyboard, Escape answers it as Cancel, a file handed over
// by a second start waits behind it; the "Hold on!" notice makes way for the
// settings window, which stays above the main window, gets the keyboard back
// from its own sheets and, once closed, has the notice judge the settings
// again, the export it holds keeping a file handed over waiting until it is
// done; an email template handed over asks about the project it goes into.

#include "ByHand.h"
#include "ExportFolderPanel.h"
#include "PreferencesControl.h"
#include "Sheet.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <filesystem>

using namespace appguitest;
using qvsettings::PanelId;

namespace {

class SheetsByHandTest : public ByHandTest {
protected:
    qvwindows::PreferencesControl& notices() { return *controller().preferences(); }

    // The errors-and-warnings notice on the screen.
    static wxTopLevelWindow* holdOnNotice()
    {
        return shownWindowTitled("Check your form settings");
    }

    // The alert on the screen that says this, or null.
    static qvdesktop::AlertSheet* shownAlert(const wxString& message)
    {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* alert = dynamic_cast<qvdesktop::AlertSheet*>(top);
            if (!alert || !alert->IsShown() || !alert->isSheetUp())
                continue;
            // As read, whatever the lines the alert breaks it into.
            wxString said = alert->messageText();
            said.Replace("\n", " ");
            if (said == message)
                return alert;
        }
        return nullptr;
    }

    // Export folders asked for are counted in `foldersAsked`; none is
    // given.
    void countFoldersAsked()
    {
        frame()->exportFolderPanel()->setResponder(
            [this](const qvwindows::ExportPanelRequest&, wxString&) {
                ++foldersAsked;
                return false;
            });
    }

    // A notification begun without its address, saved as Orders.qv, then
    // File > Export > Manual Server Setup...: the "Hold on!" notice, on the
    // screen.
    void exportHeldOn()
    {
        act("qvt_add", {"email"});
        ASSERT_NO_FATAL_FAILURE(openSettings());
        clickTool(PanelId::NotificationEmail);
        ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
        ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("notifCc"), "boss@example.com"));
        ASSERT_NO_FATAL_FAILURE(closeSettings());
        pickProject(tmp.file("Orders.qv"));
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
        ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Orders.qv"); }));
        ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Export", "Manual Server Setup..."}));
        ASSERT_TRUE(runUntil([&]() { return holdOnNotice() != nullptr; }));
        ASSERT_TRUE(waitUntilOnScreen(holdOnNotice()));
    }

    int foldersAsked = 0;

    // The main window clicked beside the settings window, at the foot of the
    // element list, where no element is; the main window has the keyboard.
    void clickMainWindowBesideTheSettings()
    {
        const wxRect main = frame()->GetScreenRect();
        const wxPoint beside(main.x + 40, main.GetBottom() - 40);
        ASSERT_FALSE(window()->GetScreenRect().Contains(beside)) << "no room beside the settings";
        xdotool({"mousemove", "--sync", std::to_string(beside.x), std::to_string(beside.y)});
        personsPause();
        xdotool({"click", "1"});
        ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));
    }

    // Later starts hand files over; the folder "work" they start in holds
    // another project, other.qv.
    void wiredWithAnotherProject(HandOverWiring& handOver)
    {
        ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
        std::filesystem::create_directories(tmp.file("work"));
        std::filesystem::copy_file(QUORVEL_BUILD_RESOURCES "/Templates/en/Contact Form.qv",
                                   tmp.file("work/other.qv"));
    }

    // The same, and an email template package, OrderNote.qve, beside it.
    void wiredWithAnotherProjectAndATemplate(HandOverWiring& handOver)
    {
        ASSERT_NO_FATAL_FAILURE(wiredWithAnotherProject(handOver));
        std::filesystem::copy_file(QUORVEL_BUILD_RESOURCES "/Notifications/en/designer.qve",
                                   tmp.file("work/OrderNote.qve"));
    }

    // A second start of the application handing this file of the folder
    // "work" over, once the application has it.
    void handOverFile(HandOverWiring& handOver, const std::string& file)
    {
        const int before = handOver.handOvers;
        auto later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE, {file}, tmp.file("work"),
                                                tmp.file("later.txt"));
        ASSERT_EQ(0, later->finish()) << later->errors();
        ASSERT_TRUE(runUntil([&]() { return handOver.handOvers == before + 1; }));
    }

    // The same, and the alert it brings, with the keyboard.
    qvdesktop::AlertSheet* handedOver(HandOverWiring& handOver, const std::string& file,
                                      const wxString& message)
    {
        handOverFile(handOver, file);
        qvdesktop::AlertSheet* alert = nullptr;
        EXPECT_TRUE(runUntil([&]() { return (alert = shownAlert(message)) != nullptr; }))
            << file << " brought no alert saying " << message.utf8_string();
        if (alert) {
            EXPECT_TRUE(waitUntilOnScreen(alert));
            EXPECT_TRUE(runUntil([&]() { return alert->IsActive() && activeOnScreen(alert); }))
                << file << ": its alert has not the keyboard";
        }
        return alert;
    }
};

TEST_F(SheetsByHandTest, EscapeCancelsTheSaveQuestionAndAFileHandedOverWaitsForTheAnswer)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(wiredWithAnotherProject(handOver));

    act("qvt_add", {"email"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+n"));
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() != nullptr; }));
    wxWeakRef<qvdesktop::AlertSheet> question = frame()->currentAlert();
    EXPECT_EQ(wxString("Do you want to save the current project?"), question->messageText());
    ASSERT_TRUE(waitUntilOnScreen(question));
    // The question has the keyboard, and shows it.
    EXPECT_TRUE(runUntil([&]() { return question->IsActive() && activeOnScreen(question); }));
    screenshotIfAsked("save-question");

    // A second start hands a project over meanwhile: no question on top.
    ASSERT_NO_FATAL_FAILURE(handOverFile(handOver, "other.qv"));
    personsPause();
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(frame()));
    EXPECT_EQ(question.get(), frame()->currentAlert());
    // The main window brought forward for the files keeps its question in
    // front, with the keyboard.
    EXPECT_TRUE(runUntil([&]() { return question->IsActive() && activeOnScreen(question); }));
    personsPause();
    EXPECT_TRUE(question->IsActive() && activeOnScreen(question)) << "the main window took it";
    screenshotIfAsked("save-question-after-hand-over");

    // Escape is Cancel: the form stays as it was.
    ASSERT_NO_FATAL_FAILURE(keyIn(question, "Escape"));
    ASSERT_TRUE(runUntil([&]() { return !question || !question->isSheetUp(); }))
        << "Escape left the question up";
    EXPECT_TRUE(frame()->GetTitle().Contains("new form")) << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(titleMarked());

    // Then the project handed over asks its own question; Don't Save opens
    // it.
    ASSERT_TRUE(runUntil([&]() {
        return frame()->currentAlert() != nullptr && frame()->currentAlert() != question.get();
    }));
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(frame()));
    qvdesktop::AlertSheet* next = frame()->currentAlert();
    ASSERT_TRUE(waitUntilOnScreen(next));
    EXPECT_TRUE(runUntil([&]() { return next->IsActive() && activeOnScreen(next); }));
    click(next->button(qvapp::AlertAlternate)); // Don't Save
    ASSERT_TRUE(runUntil([&]() {
        return frame()->GetTitle().StartsWith("other.qv") && page().isPageLoaded();
    })) << frame()->GetTitle().utf8_string();
    EXPECT_EQ(0, qvdesktop::Sheet::sheetsUpOn(frame()));
    handOver.unwire();
}

TEST_F(SheetsByHandTest, SettingsFromTheHoldOnNoticeStayAboveAndTheNoticeJudgesAgainOnClosing)
{
    countFoldersAsked();

    // A notification begun without its address, saved; File > Export >
    // Manual Server Setup...: "Hold on!", Continue disabled.
    ASSERT_NO_FATAL_FAILURE(exportHeldOn());
    wxTopLevelWindow* notice = holdOnNotice();
    ASSERT_NE(nullptr, buttonTitled(notice, "Continue"));
    EXPECT_FALSE(buttonTitled(notice, "Continue")->IsEnabled());
    screenshotIfAsked("hold-on");

    // Settings...: the notice makes way for the settings window, on the
    // panel to fix.
    click(buttonTitled(notice, "Settings..."));
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown() && window()->IsActive(); }));
    EXPECT_EQ(wxString("Notification Email"), window()->GetTitle());
    for (int i = 0; i < 3; ++i)
        personsPause();
    EXPECT_FALSE(notices().errorsNoticeUp());
    EXPECT_EQ(nullptr, holdOnNotice());
    screenshotIfAsked("settings-from-hold-on");

    // The main window clicked beside the settings window: the settings
    // window stays above it, and nothing comes back.
    ASSERT_NO_FATAL_FAILURE(clickMainWindowBesideTheSettings());
    personsPause();
    EXPECT_TRUE(stackedAbove(window(), frame()));
    EXPECT_FALSE(notices().errorsNoticeUp());
    screenshotIfAsked("main-window-clicked");

    // Its customize sheet gives the keyboard back to it.
    ASSERT_NO_FATAL_FAILURE(
        chooseMenuItemForSheet(named<wxWindow>("notifAdd"), {"New Template from Code..."},
                               "New Template from Code...", "settings-add-menu"));

    // Fixed and closed: judged again, the export goes on to its folder.
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("notifTo"), "orders@example.com"));
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(named<wxChoice>("notifTemplate"), "Classic"));
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    EXPECT_TRUE(runUntil([&]() { return foldersAsked == 1; }));
    EXPECT_FALSE(notices().errorsNoticeUp());
    EXPECT_FALSE(titleMarked());
}

// The export asked for through the "Hold on!" notice's Settings... button is
// a command the person started, from the request through the settings
// window to the export: a second start handing another project over while
// the settings window is up waits for it. Closing the window exports the
// project the export was asked for into the folder chosen for it, and only
// then does the project handed over open, without a question about the
// project just exported.
TEST_F(SheetsByHandTest, AnExportAskedThroughTheSettingsWindowHoldsAHandOverUntilItIsDone)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(wiredWithAnotherProject(handOver));
    const std::string otherBefore = qvtest::readFile(tmp.file("work/other.qv"));
    const std::string sites = tmp.file("sites");
    std::filesystem::create_directories(sites);
    wxString titleAtTheFolder;
    frame()->exportFolderPanel()->setResponder(
        [&](const qvwindows::ExportPanelRequest& request, wxString& path) {
            ++foldersAsked;
            titleAtTheFolder = frame()->GetTitle();
            path = wxString::FromUTF8(sites) + "/" + request.proposedName;
            return true;
        });
    ASSERT_NO_FATAL_FAILURE(exportHeldOn());
    personsPause();
    click(buttonTitled(holdOnNotice(), "Settings..."));
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown() && window()->IsActive(); }));

    // What the notice asked for, entered; a second later another project
    // is handed over: nothing asks, nothing opens.
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("notifTo"), "orders@example.com"));
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(named<wxChoice>("notifTemplate"), "Classic"));
    readWhatWasTyped();
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(handOverFile(handOver, "other.qv"));
    liveFor(1500);
    EXPECT_EQ(nullptr, frame()->currentAlert()) << frame()->currentAlert()->messageText();
    EXPECT_TRUE(frame()->GetTitle().StartsWith("*Orders.qv")) << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(window()->IsShown());
    EXPECT_EQ(wxString("orders@example.com"), named<wxTextCtrl>("notifTo")->GetValue());
    screenshotIfAsked("settings-for-an-export-after-another-start");

    // Closed: judged again, Orders is saved and exported where the person
    // chose; then the project handed over opens.
    personsPause();
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    ASSERT_TRUE(runUntil([&]() { return foldersAsked == 1; })) << "the export was dropped";
    EXPECT_TRUE(titleAtTheFolder.StartsWith("Orders.qv")) << titleAtTheFolder.utf8_string();
    EXPECT_TRUE(runUntil([&]() {
        return std::filesystem::is_regular_file(sites + "/Orders_exported/Orders.php");
    })) << "Orders was not exported";
    EXPECT_EQ("orders@example.com",
              savedSettings(tmp.file("Orders.qv"))["email_settings"]["notification_message"]["to"]
                  .asString());
    ASSERT_TRUE(runUntil([&]() {
        return frame()->GetTitle().StartsWith("other.qv") && page().isPageLoaded();
    })) << frame()->GetTitle().utf8_string();
    screenshotIfAsked("export-through-settings-then-the-hand-over");
    EXPECT_FALSE(std::filesystem::exists(sites + "/other_exported"));
    EXPECT_EQ(1, foldersAsked);
    EXPECT_TRUE(otherBefore == qvtest::readFile(tmp.file("work/other.qv")))
        << "the project handed over was rewritten";
    handOver.unwire();
}

// The export waiting for the settings window ends with the project it was
// asked for: replaced by the person's own File > New, it is not done, and
// the person is told so, and why.
TEST_F(SheetsByHandTest, AnExportWaitingForTheSettingsIsNotDroppedInSilence)
{
    countFoldersAsked();
    ASSERT_NO_FATAL_FAILURE(exportHeldOn());
    personsPause();
    click(buttonTitled(holdOnNotice(), "Settings..."));
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown() && window()->IsActive(); }));
    personsPause();

    // The main window clicked beside the settings window, then Ctrl+N.
    ASSERT_NO_FATAL_FAILURE(clickMainWindowBesideTheSettings());
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+n"));
    qvdesktop::AlertSheet* told = mainWindowAlert();
    ASSERT_NE(nullptr, told);
    wxString said = told->messageText();
    said.Replace("\n", " ");
    for (const char* part : {"The export for your own server you asked for in the settings "
                             "window was not done",
                             "\"Orders.qv\", the project it was for, was closed",
                             "File > Export > Manual Server Setup..."})
        EXPECT_NE(wxNOT_FOUND, said.Find(part)) << part << "\n" << said.utf8_string();
    screenshotIfAsked("export-through-settings-dropped");
    personsPause();
    click(told->button(qvapp::AlertDefault));
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
    EXPECT_TRUE(frame()->GetTitle().Contains("new form")) << frame()->GetTitle().utf8_string();
    // Closing the settings window, now the new form's, exports nothing.
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    liveFor(1000);
    EXPECT_EQ(0, foldersAsked);
    EXPECT_EQ(nullptr, holdOnNotice());
}

// An email template handed over by a second start while the settings window
// was never opened in this run: its question names the project, and the
// email chosen becomes the template's, as an import through the window
// makes it: the title shows the change, the window shows the template when
// opened, and a save keeps it.
TEST_F(SheetsByHandTest, ATemplateHandedOverBecomesTheEmailOfTheProjectItsQuestionNames)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(wiredWithAnotherProjectAndATemplate(handOver));
    act("qvt_add", {"email"});
    const std::string project = saveWithKeys("Orders.qv");
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    ASSERT_FALSE(controller().settingsController()->isWindowLoaded());
    const wxString keyBefore =
        pm().formSettingsAdapter()->getEmailSettings()->notification_message.custom.key;
    ASSERT_FALSE(keyBefore.StartsWith("OrderNote"));

    qvdesktop::AlertSheet* question =
        handedOver(handOver, "OrderNote.qve", "Import the email template into \"Orders.qv\"?");
    ASSERT_NE(nullptr, question);
    EXPECT_NE(wxNOT_FOUND, question->informativeText().Find("\"OrderNote.qve\""));
    screenshotIfAsked("template-question-names-the-project");
    personsPause();
    click(question->button(qvapp::AlertDefault)); // Notification Email
    qvdesktop::AlertSheet* told = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        return (told = shownAlert("\"OrderNote.qve\" has been imported and is now the "
                                  "Notification Email of \"Orders.qv\".")) != nullptr;
    })) << (frame()->currentAlert() ? frame()->currentAlert()->messageText().utf8_string() : "");
    ASSERT_TRUE(waitUntilOnScreen(told));
    EXPECT_TRUE(runUntil([&]() { return titleMarked(); })) << frame()->GetTitle().utf8_string();
    screenshotIfAsked("template-imported-title-marked");
    personsPause();
    click(told->button(qvapp::AlertDefault));
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));

    // Its window, opened now, shows the template for the notification.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(PanelId::NotificationEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
    EXPECT_TRUE(named<wxChoice>("notifTemplate")->GetStringSelection().StartsWith("Designer"))
        << named<wxChoice>("notifTemplate")->GetStringSelection().utf8_string();
    screenshotIfAsked("template-handed-over-in-the-window");
    ASSERT_NO_FATAL_FAILURE(closeSettings());

    // Saved, the project's file holds it.
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); })) << frame()->GetTitle().utf8_string();
    const Json::Value custom =
        savedSettings(project)["email_settings"]["notification_message"]["custom"];
    // Under its own name, or beside one imported before with a number.
    EXPECT_EQ(0u, custom["key"].asString().rfind("OrderNote", 0)) << custom["key"].asString();
    EXPECT_TRUE(custom["is_from_tlv"].asBool());
    std::string design;
    EXPECT_EQ(0,
              qvtest::runProgram("unzip", {"-p", project, "notification/email.tlv"}, "", design));
    EXPECT_FALSE(design.empty());
    handOver.unwire();
}

// Started with an email template named before a project, as a file manager
// may name them: the template waits until the project has opened, once the
// editor page has loaded, and then goes into that project, named.
class SheetsAtLaunchTest : public SheetsByHandTest {
protected:
    SheetsAtLaunchTest()
    {
        std::filesystem::copy_file(QUORVEL_BUILD_RESOURCES "/Templates/en/Contact Form.qv",
                                   tmp.file("Orders.qv"));
        std::filesystem::copy_file(QUORVEL_BUILD_RESOURCES "/Notifications/en/designer.qve",
                                   tmp.file("OrderNote.qve"));
        launchFiles = {wxString::FromUTF8(tmp.file("OrderNote.qve")),
                       wxString::FromUTF8(tmp.file("Orders.qv"))};
    }
};

TEST_F(SheetsAtLaunchTest, ATemplateNamedAtLaunchGoesIntoTheProjectNamedWithIt)
{
    qvdesktop::AlertSheet* question = nullptr;
    ASSERT_TRUE(runUntil([&]() { return (question = frame()->currentAlert()) != nullptr; }))
        << "the template asked nothing";
    ASSERT_TRUE(waitUntilOnScreen(question));
    EXPECT_EQ(wxString("Import the email template into \"Orders.qv\"?"), question->messageText());
    EXPECT_TRUE(frame()->GetTitle().StartsWith("Orders.qv")) << frame()->GetTitle().utf8_string();
    screenshotIfAsked("template-at-launch-asks-about-its-project");
    // The window manager may still be placing the windows of the start: a
    // click it did not take is made again, as a person does.
    const wxWeakRef<qvdesktop::AlertSheet> asked(question);
    personsPause();
    ASSERT_NO_FATAL_FAILURE(clickUntil(question->button(qvapp::AlertDefault), // Notification
                                       [&]() { return !asked || !asked->isSheetUp(); }));
    qvdesktop::AlertSheet* told = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        return (told = shownAlert("\"OrderNote.qve\" has been imported and is now the "
                                  "Notification Email of \"Orders.qv\".")) != nullptr;
    }));
    ASSERT_TRUE(waitUntilOnScreen(told));
    personsPause();
    ASSERT_NO_FATAL_FAILURE(clickUntil(told->button(qvapp::AlertDefault),
                                       [&]() { return frame()->currentAlert() == nullptr; }));
    EXPECT_TRUE(titleMarked()) << frame()->GetTitle().utf8_string();
    // Under its own name, or beside one imported before with a number.
    EXPECT_TRUE(
        pm().formSettingsAdapter()->getEmailSettings()->notification_message.custom.key.StartsWith(
            "OrderNote"));
}

// A template handed over with a project the person then refuses to open
// (Cancel at the save question): there is no form to put it in. The
// question says so and names the project it came with, and the template is
// only added to the list; the project that stays open keeps its email.
TEST_F(SheetsByHandTest, ATemplateHandedOverWithARefusedProjectGoesIntoNoForm)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(wiredWithAnotherProjectAndATemplate(handOver));
    act("qvt_add", {"email"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    const EmailSettings before = *pm().formSettingsAdapter()->getEmailSettings();
    // The notification templates installed, by their files.
    const auto installed = [this]() {
        size_t count = 0;
        const std::string folder =
            controller().fileSystem()->pathTo(PathUserNotifications, false).utf8_string();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().extension() == ".qve";
        return count;
    };
    const size_t installedBefore = installed();

    // The template first, as a file manager may name them.
    auto later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE, {"OrderNote.qve", "other.qv"},
                                            tmp.file("work"), tmp.file("later.txt"));
    ASSERT_EQ(0, later->finish()) << later->errors();
    ASSERT_TRUE(runUntil([&]() { return handOver.handOvers == 1; }));
    qvdesktop::AlertSheet* question = saveQuestion();
    ASSERT_NE(nullptr, question);
    personsPause();
    click(question->button(qvapp::AlertOther)); // Cancel

    const auto answered = [&](const wxString& message, int button,
                              const std::string& picture) -> wxString {
        qvdesktop::AlertSheet* alert = nullptr;
        EXPECT_TRUE(runUntil([&]() { return (alert = shownAlert(message)) != nullptr; }))
            << message.utf8_string() << " was not said; up: "
            << (frame()->currentAlert() ? frame()->currentAlert()->messageText().utf8_string()
                                        : std::string("nothing"));
        if (alert == nullptr)
            return wxString();
        EXPECT_TRUE(waitUntilOnScreen(alert));
        const wxString informative = alert->informativeText();
        screenshotIfAsked(picture);
        personsPause();
        click(alert->button(button));
        EXPECT_TRUE(runUntil([&]() { return shownAlert(message) == nullptr; }));
        return informative;
    };
    answered("\"other.qv\" is not opened: you went back to the project that is open.",
             qvapp::AlertDefault, "refused-project-told");
    wxString informative = answered("Add the email template to your templates?",
                                    qvapp::AlertDefault, "template-for-no-form");
    informative.Replace("\n", " ");
    EXPECT_NE(wxNOT_FOUND, informative.Find("came with \"other.qv\", which is not open"))
        << informative.utf8_string();
    answered("\"OrderNote.qve\" has been added to the templates of the Notification Email.",
             qvapp::AlertDefault, "template-added-to-the-list");

    // The project that stayed open is as it was; the template is listed.
    EXPECT_TRUE(frame()->GetTitle().Contains("new form")) << frame()->GetTitle().utf8_string();
    const EmailSettings after = *pm().formSettingsAdapter()->getEmailSettings();
    EXPECT_EQ(before.notification_message.custom.key, after.notification_message.custom.key);
    EXPECT_EQ(before.notification_message.custom.body, after.notification_message.custom.body);
    EXPECT_EQ(installedBefore + 1, installed());
    EXPECT_EQ(nullptr, frame()->currentAlert());
    handOver.unwire();
}

// The refusal of an export over a folder that is not one, as a person meets
// it: saved in a folder of a long name written without blanks (as names of
// clients' projects and Japanese names are), File > Export > Manual Server
// Setup... answered with that folder. The alert shows its whole text in
// lines on the screen, and OK answers it.
TEST_F(SheetsByHandTest, TheRefusalOfAnExportWrapsItsTextAndFitsTheScreen)
{
    const std::string place =
        tmp.file("Kundenanfragen_Sommerkampagne_2026_Niederlassung_Nord_und_Sued_mit_"
                 "Rueckrufterminen_und_Anhaengen_fuer_die_Buchhaltung/"
                 "\xE3\x81\x8A\xE5\x95\x8F\xE3\x81\x84\xE5\x90\x88\xE3\x82\x8F\xE3\x81\x9B"
                 "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xBC\xE3\x83\xA0\xE6\xB3\xA8\xE6\x96\x87"
                 "\xE7\x94\xB3\xE8\xBE\xBC\xE6\x9B\xB8_Webseite_des_Vereins");
    std::filesystem::create_directories(place);
    // Where the export goes, a file of that name.
    ASSERT_TRUE(qvtest::writeFile(place + "/Orders_exported", "not a folder"));
    frame()->exportFolderPanel()->setResponder(
        [&](const qvwindows::ExportPanelRequest& request, wxString& path) {
            path = wxString::FromUTF8(place) + "/" + request.proposedName;
            return true;
        });
    act("qvt_add", {"email"});
    pickProject(place + "/Orders.qv");
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Orders.qv"); }));

    ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Export", "Manual Server Setup..."}));
    qvdesktop::AlertSheet* refusal = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        // The notice on the settings and the question on the earlier
        // export, where they come, are answered as a person goes on.
        for (const wxString& go : {wxString("Continue"), wxString("Export Over It")})
            for (wxWindow* top : wxTopLevelWindows)
                if (wxButton* b = buttonTitled(top, go); b && b->IsShownOnScreen()) {
                    personsPause();
                    click(b);
                    return false;
                }
        qvdesktop::AlertSheet* alert = frame()->currentAlert();
        if (alert && alert->messageText().StartsWith("Your form could not be exported."))
            refusal = alert;
        return refusal != nullptr;
    }));
    ASSERT_TRUE(waitUntilOnScreen(refusal));
    settle();
    screenshotIfAsked("export-refusal");
    EXPECT_NE(wxNOT_FOUND, refusal->messageText().Find("nothing was changed"))
        << refusal->messageText();

    // The alert lies within the screen.
    const int display = wxDisplay::GetFromWindow(refusal);
    const wxRect screen =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry();
    const wxRect shown = refusal->GetScreenRect();
    EXPECT_TRUE(screen.Contains(shown))
        << "the alert is " << shown.width << "x" << shown.height << " at " << shown.x << ","
        << shown.y << " on a screen of " << screen.width << "x" << screen.height;
    // Its text is all there, line by line, and no line runs past its place.
    wxStaticText* label = refusal->messageLabel();
    ASSERT_NE(nullptr, label);
    GtkLabel* text = GTK_LABEL(label->GetHandle());
    wxString written = wxString::FromUTF8(gtk_label_get_text(text));
    EXPECT_GT(written.Freq('\n'), 3) << written;
    written.Replace("\n", "");
    wxString told = refusal->messageText();
    told.Replace("\n", "");
    told.Replace(" ", "");
    written.Replace(" ", "");
    EXPECT_EQ(told, written);
    expectShownWhole(text, "the refusal");
    EXPECT_LE(shown.width, 600) << "the alert is wider than its text needs";

    personsPause();
    click(refusal->button(qvapp::AlertDefault));
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
    EXPECT_EQ("not a folder", qvtest::readFile(place + "/Orders_exported"));
}

// A theme and an email template handed over from the file manager, their
// extensions in capitals: each is imported as what it is, and the template's
// question waits until the person has answered the theme's alert.
TEST_F(SheetsByHandTest, FilesHandedOverInCapitalsAreImportedAndTheirAlertsAnswerInTurn)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
    std::filesystem::create_directories(tmp.file("work"));
    std::filesystem::copy_file(QUORVEL_BUILD_RESOURCES "/themes/Quorvel_Seaside.qvt",
                               tmp.file("work/Harbour.QVT"));
    std::filesystem::copy_file(QUORVEL_BUILD_RESOURCES "/Confirmations/en/welcome.qve",
                               tmp.file("work/Greeting.QVE"));

    wxWeakRef<qvdesktop::AlertSheet> imported =
        handedOver(handOver, "Harbour.QVT",
                   "The theme \"Seaside (2)\" has been imported. It is in the Theme Browser.");
    ASSERT_TRUE(imported);
    EXPECT_TRUE(std::filesystem::exists(std::string(pm().getLocalThemesPath().utf8_str()) +
                                        "/Harbour.qvt"));
    // The template handed over meanwhile waits for the theme's alert.
    ASSERT_NO_FATAL_FAILURE(handOverFile(handOver, "Greeting.QVE"));
    liveFor(1000);
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(frame()));
    EXPECT_EQ(nullptr, shownAlert("Import the email template into the new form?"));
    EXPECT_TRUE(imported->IsActive() && activeOnScreen(imported)) << "the alert lost the keyboard";
    screenshotIfAsked("alert-and-a-file-waiting");
    xdotool({"key", "Return"});
    EXPECT_TRUE(runUntil([&]() { return !imported || !imported->isSheetUp(); }))
        << "Return left the alert up";

    // Then the template's question, with the keyboard; Escape cancels it.
    wxWeakRef<qvdesktop::AlertSheet> question;
    ASSERT_TRUE(runUntil([&]() {
        return (question = shownAlert("Import the email template into the new form?")) != nullptr;
    }));
    ASSERT_TRUE(waitUntilOnScreen(question));
    EXPECT_TRUE(runUntil([&]() { return question->IsActive() && activeOnScreen(question); }));
    screenshotIfAsked("the-waiting-file-asks");
    ASSERT_NO_FATAL_FAILURE(keyIn(question, "Escape"));
    ASSERT_TRUE(runUntil([&]() { return !question || !question->isSheetUp(); }));
    EXPECT_EQ(0, qvdesktop::Sheet::sheetsUpOn(frame()));
    EXPECT_TRUE(runUntil([&]() { return frame()->IsActive() && activeOnScreen(frame()); }));
    EXPECT_TRUE(frame()->GetTitle().Contains("new form")) << frame()->GetTitle().utf8_string();
    handOver.unwire();
}

} // namespace
