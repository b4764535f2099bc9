// The sheets of the running application as a person meets them: a question
// comes up with the keyboard, Escape answers it as Cancel, a file handed over
// by a second start waits behind it; the "Hold on!" notice makes way for the
// settings window, which stays above the main window, gets the keyboard back
// from its own sheets and, once closed, has the notice judge the settings
// again.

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

    // Later starts hand files over; the folder "work" they start in holds
    // another project, other.qv.
    void wiredWithAnotherProject(HandOverWiring& handOver)
    {
        ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
        std::filesystem::create_directories(tmp.file("work"));
        std::filesystem::copy_file(QUORVEL_BUILD_RESOURCES "/Templates/en/Contact Form.qv",
                                   tmp.file("work/other.qv"));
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
    // (The foot of the element list, where no element is.)
    const wxRect main = frame()->GetScreenRect();
    const wxPoint beside(main.x + 40, main.GetBottom() - 40);
    ASSERT_FALSE(window()->GetScreenRect().Contains(beside)) << "no room beside the settings";
    xdotool({"mousemove", "--sync", std::to_string(beside.x), std::to_string(beside.y)});
    personsPause();
    xdotool({"click", "1"});
    ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));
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

// An export waits for the settings of the form it was asked for: when a
// second start hands another project over while the settings window is up
// for the "Hold on!" notice, and the question is answered Don't Save,
// closing the settings window exports nothing, and the project that came is
// neither judged for the export nor rewritten.
TEST_F(SheetsByHandTest, AnExportWaitingForTheSettingsGoesWithTheProjectAHandOverReplaces)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(wiredWithAnotherProject(handOver));
    const std::string otherBefore = qvtest::readFile(tmp.file("work/other.qv"));
    countFoldersAsked();
    ASSERT_NO_FATAL_FAILURE(exportHeldOn());
    personsPause();
    click(buttonTitled(holdOnNotice(), "Settings..."));
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown() && window()->IsActive(); }));

    // An address typed; a second later another project is handed over.
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("notifTo"), "orders@example.com"));
    readWhatWasTyped();
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(handOverFile(handOver, "other.qv"));
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() != nullptr; }));
    qvdesktop::AlertSheet* question = frame()->currentAlert();
    EXPECT_EQ(wxString("Do you want to save the current project?"), question->messageText());
    ASSERT_TRUE(waitUntilOnScreen(question));
    personsPause();
    click(question->button(qvapp::AlertAlternate)); // Don't Save
    ASSERT_TRUE(runUntil([&]() {
        return frame()->GetTitle().StartsWith("other.qv") && page().isPageLoaded();
    })) << frame()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(startEditing());

    // The settings window, now the other project's, closed.
    ASSERT_TRUE(window()->IsShown());
    personsPause();
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    liveFor(1000);
    EXPECT_EQ(0, foldersAsked);
    EXPECT_EQ(nullptr, holdOnNotice());
    EXPECT_FALSE(notices().errorsNoticeUp());
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(otherBefore == qvtest::readFile(tmp.file("work/other.qv")))
        << "the project handed over was rewritten";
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
    EXPECT_EQ(nullptr, shownAlert("Import the email template?"));
    EXPECT_TRUE(imported->IsActive() && activeOnScreen(imported)) << "the alert lost the keyboard";
    screenshotIfAsked("alert-and-a-file-waiting");
    xdotool({"key", "Return"});
    EXPECT_TRUE(runUntil([&]() { return !imported || !imported->isSheetUp(); }))
        << "Return left the alert up";

    // Then the template's question, with the keyboard; Escape cancels it.
    wxWeakRef<qvdesktop::AlertSheet> question;
    ASSERT_TRUE(runUntil(
        [&]() { return (question = shownAlert("Import the email template?")) != nullptr; }));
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
