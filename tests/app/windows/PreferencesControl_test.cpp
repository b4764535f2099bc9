// The preferences window and its notices over the real project core: the
// boxes read from and written to the SQLite settings store in a temporary
// folder, the errors-and-warnings notice's message and Continue rule, and
// where each notice's buttons lead.

#include "Desktop.h"
#include "SettingsAdapter.h"
#include "WindowsTestSupport.h"

#include <filesystem>

using namespace windowstest;
using qvwindows::PreferencesBoxes;
using qvwindows::PreferencesControl;

namespace {

// Each start() is one run of the application: a new core, controller and view recorder over the
// same temporary folder. Stored settings therefore carry over from run to run within a test, while
// alerts, calls and layouts are counted afresh.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener is global, so the earlier one is kept for TearDown(). This one records the
        // request and reports success, so no test launches a program.
        m_previousOpener =
            qvdesktop::setOpener([this](const std::string& target, const std::string& app) {
                // An entry is the target alone, or "target with app" when an application is named;
                // an exact match on the target thus also proves that none was.
                opened.push_back(target + (app.empty() ? "" : " with " + app));
                return true;
            });
        // Refused settings are reported through the system log, which is how a test reads the
        // reason.
        m_previousLog = qvdesktop::setSystemLogSink(
            [this](const wxString& line) { logged.push_back(utf8(line)); });
    }
    void TearDown() override
    {
        // The controller goes first, while the opener and log sink that record into this fixture
        // are still installed. Both capture `this` and must be taken out before the fixture is
        // destroyed.
        prefs.reset();
        qvdesktop::setOpener(m_previousOpener);
        qvdesktop::setSystemLogSink(m_previousLog);
    }

    // The controller over a core whose store lives in `tmp`, set up as the
    // application does at start-up.
    void start(bool withStore = true)
    {
        // The old controller holds a pointer to the old core, so it is destroyed before that core
        // is replaced on the next line.
        prefs.reset();
        core = std::make_unique<CoreFixture>(tmp, withStore);
        // The state is shared between the view, which the controller owns, and the test, which
        // reads it. A new one is made for each run, so nothing recorded earlier is left in it.
        view = std::make_shared<RecordingPreferencesView::State>();
        prefs =
            std::make_unique<PreferencesControl>(std::make_unique<RecordingPreferencesView>(view));
        // The settings window is stood in for by a callback that only records what it is given.
        prefs->setManager(core->pm.get(), nullptr, [this](int flags, int afterSave) {
            settingsOpened.emplace_back(flags, afterSave);
        });
    }

    // What a fresh core reads from the same store.
    PreferencesBoxes storedBoxes()
    {
        // A second core on the same folder reads the values anew, so a setting changed only in the
        // memory of the first core or its controller would not show here.
        CoreFixture other(tmp);
        SettingsAdapter* settings = other.pm->settingsAdapter();
        PreferencesBoxes boxes;
        boxes.showPreview = settings->showAlertPreview();
        boxes.showSaveAlert = settings->showAlreadySavedMessage();
        boxes.showResponsiveThemeAlert = settings->showResponsiveTheme();
        boxes.generateLogFile = settings->getLoggingActivated();
        return boxes;
    }

    // Needs start() first. The reference belongs to the current core, so do not keep it across
    // another start().
    SettingsAdapter& settings() { return *core->pm->settingsAdapter(); }
    // Expected texts are taken from the core's own table, so the tests check the choice and order
    // of texts without repeating their wording.
    wxString text(LocalizationStringsCodes code) { return core->pm->getLocalizedString(code); }

    // Members are destroyed in reverse order: the controller before the core it points to, and the
    // folder last, after the core whose store lives in it.
    qvtest::TempDir tmp;
    std::unique_ptr<CoreFixture> core;
    std::shared_ptr<RecordingPreferencesView::State> view;
    std::unique_ptr<PreferencesControl> prefs;
    // Pairs of flags and after-save action, in the order the controller passes them.
    std::vector<std::pair<int, int>> settingsOpened;
    std::vector<std::string> opened;
    std::vector<std::string> logged;

private:
    qvdesktop::Opener m_previousOpener;
    qvdesktop::LogSink m_previousLog;
};

// Compared box by box so that a failure names the box. A box added to PreferencesBoxes must be
// added here and in storedBoxes(), or these tests will not notice it.
void expectBoxes(const PreferencesBoxes& expected, const PreferencesBoxes& actual)
{
    EXPECT_EQ(expected.showPreview, actual.showPreview);
    EXPECT_EQ(expected.showSaveAlert, actual.showSaveAlert);
    EXPECT_EQ(expected.showResponsiveThemeAlert, actual.showResponsiveThemeAlert);
    EXPECT_EQ(expected.generateLogFile, actual.generateLogFile);
}

// ---------------------------------------------------------------------------
// The preferences window

TEST_F(PreferencesTest, BoxesStartFromTheStoreAndTheLogButtonFromTheLogFile)
{
    start();
    // A new store: every notice shows, no log.
    expectBoxes({true, true, true, false}, view->boxes);
    EXPECT_FALSE(view->openLogEnabled);

    // Written through the core, not the controller, so the running window does not take part; the
    // next start() has to find the values in the store.
    ASSERT_TRUE(settings().setShowAlertPreview(false));
    ASSERT_TRUE(settings().setShowResponsiveTheme(false));
    ASSERT_TRUE(settings().setLoggingActivated(true));
    // The log file has to exist before the second start(), because the button's state is decided
    // there.
    std::filesystem::create_directories(tmp.file("U"));
    qvtest::writeFile(tmp.file("U/qvlog.txt"), "a line\n");
    start();
    expectBoxes({false, true, false, true}, view->boxes);
    EXPECT_TRUE(view->openLogEnabled);

    // Decided at start-up: a log file that goes later leaves the button on.
    std::filesystem::remove(tmp.file("U/qvlog.txt"));
    prefs->showWindow();
    EXPECT_TRUE(view->openLogEnabled);
}

TEST_F(PreferencesTest, EachBoxLandsInTheStoreAtOnceAndTouchesNoOtherSetting)
{
    // Pairs each toggle with the one box it may change, through pointers to members, so all four
    // share the same checks.
    struct Case {
        const char* name;
        void (PreferencesControl::*toggle)(bool);
        bool PreferencesBoxes::*box;
    };
    const Case cases[] = {
        {"preview", &PreferencesControl::enableShowPreview, &PreferencesBoxes::showPreview},
        {"save", &PreferencesControl::enableShowSave, &PreferencesBoxes::showSaveAlert},
        {"responsive", &PreferencesControl::enableShowResponsive,
         &PreferencesBoxes::showResponsiveThemeAlert},
        {"log", &PreferencesControl::enableGenerateLogFile, &PreferencesBoxes::generateLogFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        const PreferencesBoxes before = storedBoxes();
        // Starts as a copy of the stored state and differs in one box only, so a toggle that also
        // wrote another setting would fail. From a new store, the log case expects true, true,
        // true, true.
        PreferencesBoxes expected = before;
        expected.*c.box = !(before.*c.box);
        (prefs.get()->*c.toggle)(!(before.*c.box));
        expectBoxes(expected, storedBoxes());
        // The controller's own copy must agree with the store after the change.
        expectBoxes(expected, prefs->boxes());
        // And back.
        (prefs.get()->*c.toggle)(before.*c.box);
        // Putting the value back checks the other direction and also leaves the shared store as
        // the next case expects it.
        expectBoxes(before, storedBoxes());
    }
}

TEST_F(PreferencesTest, TheLogBoxTellsAboutTheRestartOnlyTheFirstTimeInARun)
{
    start();
    prefs->enableGenerateLogFile(true);
    ASSERT_EQ(1u, view->alerts.size());
    EXPECT_EQ(wxString("Warning"), view->alerts[0].message);
    EXPECT_EQ(wxString("You need to reopen the application to apply the changes."),
              view->alerts[0].informative);
    EXPECT_EQ(wxString("OK"), view->alerts[0].button);

    // Two more changes, off and on, leave the count at 1 but are stored all the same.
    prefs->enableGenerateLogFile(false);
    prefs->enableGenerateLogFile(true);
    EXPECT_EQ(1u, view->alerts.size());
    EXPECT_TRUE(storedBoxes().generateLogFile);

    // The next run tells again.
    start();
    prefs->enableGenerateLogFile(false);
    // The recorder is new since start(), so this 1 is a second notice and not the earlier one. It
    // came from unticking the box, which shows that the first change counts, whichever way it
    // goes.
    EXPECT_EQ(1u, view->alerts.size());
    EXPECT_FALSE(storedBoxes().generateLogFile);
}

TEST_F(PreferencesTest, ShowingTheWindowRereadsTheNoticeBoxesButNotTheLogBox)
{
    start();
    // Changed behind the window's back: by a notice, or by another core.
    ASSERT_TRUE(settings().setShowAlreadySavedMessage(false));
    ASSERT_TRUE(settings().setLoggingActivated(true));
    // Drops the calls made during start-up, so the list below holds those of showWindow() alone.
    view->calls.clear();
    prefs->showWindow();
    // The boxes are filled before the window appears, so it never shows old values first.
    EXPECT_EQ((std::vector<std::string>{"setBoxes", "showPreferencesWindow"}), view->calls);
    // The save box follows the store to false, while the log box stays false although the store
    // now holds true.
    expectBoxes({true, false, true, false}, view->boxes);
}

TEST_F(PreferencesTest, ABoxTheStoreRefusesShowsTheStoredStateAgain)
{
    // Without a store, every attempt to save a setting fails, while reading still gives the
    // defaults.
    start(false);
    // Start-up may log lines of its own; after this the last line can only come from the toggle.
    logged.clear();
    prefs->enableShowPreview(false);
    // Nothing was stored: the box shows what is in effect, and says why.
    EXPECT_TRUE(view->boxes.showPreview);
    EXPECT_TRUE(prefs->boxes().showPreview);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(std::string::npos, logged.back().find("SHOW_PREVIEW"));
    // No restart notice for a log setting that was not stored.
    prefs->enableGenerateLogFile(true);
    EXPECT_TRUE(view->alerts.empty());
    // The refused tick is undone in the view too, so the box returns to the unticked default.
    EXPECT_FALSE(view->boxes.generateLogFile);
}

TEST_F(PreferencesTest, OpenLogOpensTheLogFolderAndAboutWithoutSplashDoesNothing)
{
    start();
    prefs->openLogFile();
    // The folder is opened, not the log file in it, and with no application named.
    EXPECT_EQ((std::vector<std::string>{tmp.file("U")}), opened);
    prefs->showSplash();
}

// ---------------------------------------------------------------------------
// The errors-and-warnings notice

TEST_F(PreferencesTest, TheMessageFollowsTheFixedOrderOfTheFlags)
{
    start();
    const wxString t73 = text(LS_PREFS_USING_ZENTRA), t74 = text(LS_PREFS_NO_NOTIFICATION),
                   t75 = text(LS_PREFS_NO_CONFIRM), t76 = text(LS_PREFS_MYSQL_INCOMPLETE),
                   t77 = text(LS_PREFS_ZENTRA_SAVING), t78 = text(LS_PREFS_TEXT_FILE),
                   t79 = text(LS_PREFS_MYSQL), t80 = text(LS_PREFS_NO_RESULTS),
                   t147 = text(LS_PREFS_TOO_MANY_UPLOADS);
    struct Case {
        unsigned flags;
        wxString message;
    };
    // The texts do not follow the bit values. For 0x7F the order is 0x2, 0x4, 0x8, then the saving
    // heading with 0x20 before 0x10, then 0x1 and last 0x40. The heading t77 appears once, whether
    // one or both of its bits are set. 0xC1 is 0x80, 0x40 and 0x1, giving t73, t80 and t147.
    const Case cases[] = {
        {0x0, wxString()},
        {0x1, t73},
        {0x2, t74},
        {0x4, t75},
        {0x8, t76},
        {0x10, t77 + t79},
        {0x20, t77 + t78},
        // The text file before the database, under one heading.
        {0x30, t77 + t78 + t79},
        {0x40, t80},
        {0x41, t73 + t80},
        {0x7F, t74 + t75 + t76 + t77 + t78 + t79 + t73 + t80},
        {0x80, t147},
        {0xC1, t73 + t80 + t147},
        // Bits outside the table add nothing.
        {0x10000, wxString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(c.message, prefs->setMessageForCode(c.flags));
    }
    // The built-in texts come with bullets in place of their markers.
    EXPECT_EQ(wxNOT_FOUND, t73.Find("[*]"));
    EXPECT_NE(wxNOT_FOUND, t73.Find(wxString::FromUTF8("\xE2\x80\xA2")));
}

// A form that asks for what it cannot take: the settings window's payment
// texts, the incomplete gateways named, and the list without a key; the
// person is asked, Continue stays.
TEST_F(PreferencesTest, PaymentAndListProblemsAreAskedAboutInTheSettingsWindowsWords)
{
    start();
    const wxString bullet = wxString::FromUTF8("\xE2\x80\xA2");
    // The payment problems share this one heading, and the specific text follows it on the same
    // line.
    const wxString heading = " " + bullet + " " + text(LS_CHECK_PAYMENT_SETTINGS) + ": ";
    const wxString list = text(LS_PREFS_LIST_WITHOUT_KEY);
    // The payment part closes with an empty line, which separates it from whatever text comes
    // next.
    EXPECT_EQ(heading + text(LS_MISSING_INVOICE_EMAIL) + "\n\n",
              prefs->setMessageForCode(FSCHECK_INVOICE_WITHOUT_EMAIL));
    // With both flags set, the payment part comes first and the list text follows after its empty
    // line.
    EXPECT_EQ(heading + text(LS_NO_GATEWAY_CONFIGURED) + "\n\n" + list,
              prefs->setMessageForCode(FSCHECK_NO_GATEWAY | FSCHECK_LIST_WITHOUT_KEY));
    // Two gateways are flagged, so both must be named under the heading, and one that is not
    // flagged must be absent.
    const wxString gateways =
        prefs->setMessageForCode(FSCHECK_PAYPAL_INCOMPLETE | FSCHECK_TWOCHECKOUT_INCOMPLETE);
    EXPECT_TRUE(gateways.StartsWith(heading + "Information for the following payment option"))
        << utf8(gateways);
    EXPECT_NE(wxNOT_FOUND, gateways.Find(bullet + " PayPal Website Payments Standard"));
    EXPECT_NE(wxNOT_FOUND, gateways.Find(bullet + " 2Checkout"));
    EXPECT_EQ(wxNOT_FOUND, gateways.Find("Authorize.Net"));
    EXPECT_NE(wxNOT_FOUND, gateways.Find("Please enter the required information"));
    EXPECT_NE(wxNOT_FOUND, list.Find(bullet));
    // 0x3F00 sets bits 8 to 13 together and none of the low eight, so if one of them blocked
    // Continue for an action, this would fail.
    for (int action : {AfterSaveManualExport, AfterSaveManualIFrameExport, AfterSaveAutomatedExport,
                       AfterSavePublish})
        EXPECT_TRUE(PreferencesControl::continueEnabled(0x3F00, action)) << action;
}

// A ticked list's rule that holds for nobody: the notice names the list, the
// rule and how the Match Fields sheet shows it; the person may go on.
TEST_F(PreferencesTest, AListRuleThatHoldsForNobodyIsNamedInTheNotice)
{
    start();
    MailChimpSettings lists;
    lists.apiKey = "0123456789abcdef-us6";
    MailChimpList list;
    list.listid = "l1";
    list.name = "Customers";
    // The list has to be ticked for its rules to be looked at.
    list.is_present = true;
    // A rule is written as element, equals sign, answer. Here the element is empty, so the notice
    // says "(removed element) = Yes please".
    list.subscribe = "=Yes please";
    // The other half is empty here: the element "gone" with no answer, shown as "any answer of
    // gone".
    list.unsubscribe = "gone=";
    lists.lists.push_back(list);
    core->pm->formSettingsAdapter()->setMailChimpSettings(&lists);
    // The form's only field is "email", so neither rule can match an element of it.
    core->gui.setAnswer("getValidationForServer", "{\"email\":{\"type\":\"email\"}}");
    // The project gets a file first, with no action to follow, so that the export below has a
    // saved form to work on.
    core->pm->saveProjectOK(wxString::FromUTF8(tmp.file("Rules.qv")), "Rules.qv", AfterSaveNothing);
    core->pm->manualExport();
    // One entry for the subscribe rule and one for the unsubscribe rule, both from the same list.
    ASSERT_EQ(2u, core->pm->listRulesNotHolding().size());

    const wxString message = prefs->setMessageForCode(FSCHECK_LIST_RULE_NOT_HOLDING);
    const wxString bullet = wxString::FromUTF8("\xE2\x80\xA2");
    EXPECT_TRUE(message.StartsWith(" " + bullet + " A rule of a ticked mailing list"))
        << utf8(message);
    // Each rule has its own indented line: the list's name, which of the two rules it is, and the
    // rule in words, ending in a line feed.
    EXPECT_NE(wxNOT_FOUND, message.Find("        " + bullet +
                                        " Customers, subscribe: (removed element) = Yes please\n"))
        << utf8(message);
    EXPECT_NE(wxNOT_FOUND, message.Find(bullet + " Customers, unsubscribe: any answer of gone\n"))
        << utf8(message);
    for (int action : {AfterSaveManualExport, AfterSavePublish})
        EXPECT_TRUE(PreferencesControl::continueEnabled(FSCHECK_LIST_RULE_NOT_HOLDING, action));
}

// An e-mail begun but not finished: the notice names only what it lacks.
TEST_F(PreferencesTest, AnUnfinishedEmailIsToldWhatItLacks)
{
    start();
    struct Case {
        bool notification;
        const char* to;
        const char* templateKey;
        const char* says;    // a part of the text, or null for the built-in text
        const char* notSaid; // what it must not say
    };
    // With both parts empty nothing was begun, and the built-in text is used. With one part
    // filled, only the other is named: a template "Classic" without an address gives the text
    // about where to send it and no mention of a template.
    const Case cases[] = {
        {true, "", "", nullptr, nullptr},
        {true, "", "Classic", "didn't specify where to send it to.", "template"},
        {true, "boss@example.com", "", "didn't specify which template to use", "address"},
        {false, "", "", nullptr, nullptr},
        {false, "", "Classic", "didn't specify where\n   to send it.", "template"},
        {false, "[email]", "", "didn't specify which\n   template to use", "recipient"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.notification << " " << c.to << " " << c.templateKey);
        // A copy, changed and handed back as a whole. Both the address and the template key are
        // set in each case, so nothing from an earlier case remains in the message under test.
        EmailSettings email = *core->pm->formSettingsAdapter()->getEmailSettings();
        // References into the copy, so the same two assignments serve the notification and the
        // auto-response.
        wxString& to =
            c.notification ? email.notification_message.to : email.auto_response_message.to;
        EmailSettings::CustomMessage& custom =
            c.notification ? email.notification_message.custom : email.auto_response_message.custom;
        to = c.to;
        custom.key = c.templateKey;
        core->pm->formSettingsAdapter()->setEmailSettings(&email);
        // 0x2 is the notification's flag and 0x4 the auto-response's. The flag picks the message,
        // and the stored e-mail settings decide its wording.
        const wxString message = prefs->setMessageForCode(c.notification ? 0x2 : 0x4);
        if (c.says == nullptr) {
            EXPECT_EQ(text(c.notification ? LS_PREFS_NO_NOTIFICATION : LS_PREFS_NO_CONFIRM),
                      message);
            continue;
        }
        EXPECT_NE(wxNOT_FOUND, message.Find(wxString::FromUTF8(c.says))) << utf8(message);
        EXPECT_EQ(wxNOT_FOUND, message.Find(c.notSaid)) << utf8(message);
        // The shortened text still starts with a bullet, as an entry of the notice.
        EXPECT_TRUE(message.StartsWith(wxString::FromUTF8(" \xE2\x80\xA2 "))) << utf8(message);
    }
}

TEST_F(PreferencesTest, ContinueIsBlockedOnlyByTheFlagsOfItsAction)
{
    struct Case {
        int action;
        int flags;
        bool enabled;
    };
    // The blocking bits differ by action. Publish is stopped by 0x1, 0x2 or 0x4 but not by 0x8; a
    // manual export is stopped by 0x2, 0x4 or 0x8 but not by 0x1. So 0x71, which is 0x40, 0x20,
    // 0x10 and 0x1, lets a manual export go on, while its 0x1 alone would stop a publish.
    const Case cases[] = {
        {AfterSavePublish, 0x0, true},
        {AfterSavePublish, 0x1, false},
        {AfterSavePublish, 0x2, false},
        {AfterSavePublish, 0x4, false},
        {AfterSavePublish, 0x8, true},
        {AfterSavePublish, 0x70, true},
        {AfterSaveAutomatedExport, 0x1, false},
        {AfterSaveAutomatedExport, 0x38, true},
        {AfterSaveManualExport, 0x1, true},
        {AfterSaveManualExport, 0x2, false},
        {AfterSaveManualExport, 0x4, false},
        {AfterSaveManualExport, 0x8, false},
        {AfterSaveManualExport, 0x71, true},
        {AfterSaveManualIFrameExport, 0x8, false},
        {AfterSaveManualIFrameExport, 0x40, true},
        // Too many upload fields is a warning everywhere.
        {AfterSavePublish, 0x80, true},
        {AfterSaveManualExport, 0xC0, true},
        // Any other action goes on whatever the flags.
        {AfterSaveNothing, 0x7F, true},
        {AfterSaveExit, 0x7, true},
        {42, 0xF, true},
        {-1, 0xF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.flags);
        EXPECT_EQ(c.enabled, PreferencesControl::continueEnabled(c.flags, c.action));
    }

    // The rule itself is static and needs no core. From here on the same rule is checked through a
    // notice that is really up.
    start();
    prefs->showAlerErrorsAndWarnings(nullptr, 0x2, AfterSavePublish);
    EXPECT_FALSE(view->errors.continueEnabled);
    EXPECT_EQ(wxString("Hold on!"), view->errors.heading);
    EXPECT_EQ(text(LS_PREFS_NO_NOTIFICATION), view->errors.message);
    // A blocked Continue goes nowhere, even when pressed.
    prefs->doContinueAction();
    // The notice stays up, so Cancel and the settings button are still there to leave it.
    EXPECT_TRUE(prefs->errorsNoticeUp());
    EXPECT_EQ(0u, core->gui.count("displayDirForExport"));
    EXPECT_EQ(0u, core->fs.count("doPublish"));
}

TEST_F(PreferencesTest, ContinueGoesOnWithTheActionItWasOpenedFor)
{
    // For each action, how many folder panels and how many publishes one press of Continue must
    // cause. An automated export asks for a folder, as the manual ones do.
    struct Case {
        int action;
        size_t folderPanels;
        size_t publishes;
    };
    const Case cases[] = {
        {AfterSaveManualExport, 1, 0},
        {AfterSaveManualIFrameExport, 1, 0},
        {AfterSaveAutomatedExport, 1, 0},
        {AfterSavePublish, 0, 1},
        // Any other action only closes the notice.
        {AfterSaveNothing, 0, 0},
        {AfterSaveOpenTemplate, 0, 0},
    };
    start();
    // A finished publish goes on to the hosting service, which this fixture
    // cannot point at a local stand-in: the export stops short, so nothing
    // here leaves the machine.
    core->fs.setResult("doPublish", false);
    // Not a real window, only an address to compare with. It must never be dereferenced, which
    // holds because the recording view just keeps the pointer.
    wxWindow* const window = reinterpret_cast<wxWindow*>(&tmp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The fixture is shared by all cases, so the recorders are cleared to make the counts
        // below those of one case.
        core->gui.clear();
        core->fs.clearCalls();
        view->calls.clear();
        // 0x60 contains no bit that blocks any action in this table, so Continue is enabled each
        // time.
        prefs->showAlerErrorsAndWarnings(window, 0x40 | 0x20, c.action);
        EXPECT_EQ(window, view->parent);
        EXPECT_EQ(c.action, prefs->action());
        EXPECT_EQ(0x60, prefs->flags());
        EXPECT_TRUE(view->errors.continueEnabled);
        prefs->doContinueAction();
        // The notice is ended once and nothing else is asked of the view.
        EXPECT_EQ((std::vector<std::string>{"beginErrorsNotice", "endErrorsNotice"}), view->calls);
        EXPECT_FALSE(prefs->errorsNoticeUp());
        EXPECT_EQ(c.folderPanels, core->gui.count("displayDirForExport"));
        // The last call is looked up only when a panel was expected, since the other cases have
        // none. Its first argument is the action as decimal text.
        if (c.folderPanels) {
            EXPECT_EQ(wxString::Format("%d", c.action),
                      core->gui.lastCall("displayDirForExport").args.at(0));
        }
        EXPECT_EQ(c.publishes, core->fs.count("doPublish"));
        // A second press of a closed notice does nothing more.
        prefs->doContinueAction();
        EXPECT_EQ(c.folderPanels, core->gui.count("displayDirForExport"));
    }
}

TEST_F(PreferencesTest, CancelAndSettingsCloseTheNoticeAndOnlySettingsHandsItOver)
{
    start();
    // 0x5 would block a publish, but Cancel works whatever the flags.
    prefs->showAlerErrorsAndWarnings(nullptr, 0x5, AfterSavePublish);
    prefs->cancelExport();
    EXPECT_FALSE(prefs->errorsNoticeUp());
    EXPECT_TRUE(settingsOpened.empty());

    // 0x8 blocks this export, yet the settings button still closes the notice and passes on both
    // the flags and the action, so the settings window knows what to resume.
    prefs->showAlerErrorsAndWarnings(nullptr, 0x9, AfterSaveManualIFrameExport);
    prefs->showSettingsWhenExport();
    EXPECT_FALSE(prefs->errorsNoticeUp());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0x9, AfterSaveManualIFrameExport}}),
              settingsOpened);
    // One end for each of the two notices; the first was closed by Cancel.
    EXPECT_EQ(2u, view->count("endErrorsNotice"));
    EXPECT_EQ(0u, core->gui.count("displayDirForExport"));
    EXPECT_EQ(0u, core->fs.count("doPublish"));
}

TEST_F(PreferencesTest, OnlyTheFirstErrorsNoticeOfARunIsLaidOutTaller)
{
    start();
    prefs->showAlerErrorsAndWarnings(nullptr, 0x2, AfterSavePublish);
    prefs->cancelExport();
    prefs->showAlerErrorsAndWarnings(nullptr, 0x2, AfterSavePublish);
    prefs->cancelExport();
    // True stands for the taller layout. Closing the first notice does not bring it back.
    EXPECT_EQ((std::vector<bool>{true, false}), view->errorsLayouts);
    // The same texts: the second notice is 16 lower than the first.
    EXPECT_EQ(16 + 20 + 30 + 200 + 100, qvwindows::errorsNoticeHeight(20, 30, 200, true));
    EXPECT_EQ(20 + 30 + 200 + 100, qvwindows::errorsNoticeHeight(20, 30, 200, false));
    start();
    prefs->showAlerErrorsAndWarnings(nullptr, 0x2, AfterSavePublish);
    // A new run starts with the taller layout again. The list holds one entry because the recorder
    // is new too.
    EXPECT_EQ((std::vector<bool>{true}), view->errorsLayouts);
}

// ---------------------------------------------------------------------------
// The preview notice

TEST_F(PreferencesTest, ThePreviewNoticePreviewsInTheBrowserItWasOpenedFor)
{
    start();
    view->calls.clear();
    prefs->showAlertPreview(nullptr, "/usr/share/applications/firefox.desktop");
    EXPECT_TRUE(prefs->previewNoticeUp());
    EXPECT_EQ(wxString("/usr/share/applications/firefox.desktop"), prefs->lastBrowserPath());
    prefs->cancelPreview();
    // Cancel closes the notice without a preview, though the browser was already remembered.
    EXPECT_EQ(0u, core->fs.count("doPreview"));
    EXPECT_FALSE(prefs->previewNoticeUp());

    prefs->showAlertPreview(nullptr, "chromium");
    prefs->doPreview();
    ASSERT_EQ(1u, core->fs.count("doPreview"));
    // The browser passed when the notice was opened reaches the preview as its third argument; the
    // one from the cancelled notice is not used.
    EXPECT_EQ(wxString("chromium"), core->fs.lastCall("doPreview").args.at(2));
    EXPECT_EQ((std::vector<std::string>{"beginPreviewNotice", "endPreviewNotice",
                                        "beginPreviewNotice", "endPreviewNotice"}),
              view->calls);
    // The notice is closed by now, so a second press must not start another preview.
    prefs->doPreview();
    EXPECT_EQ(1u, core->fs.count("doPreview"));
}

TEST_F(PreferencesTest, TheNoticesDoNotShowAgainBoxesStoreTheirSettingInverted)
{
    // Pairs each notice's own box with the setting it writes. Ticking means "do not show", so the
    // stored value is the opposite of the argument.
    struct Case {
        const char* name;
        void (PreferencesControl::*box)(bool);
        bool PreferencesBoxes::*setting;
    };
    const Case cases[] = {
        {"preview", &PreferencesControl::enableAlertPreview, &PreferencesBoxes::showPreview},
        {"save", &PreferencesControl::enableAlertSave, &PreferencesBoxes::showSaveAlert},
        {"responsive", &PreferencesControl::enableAlertResponsive,
         &PreferencesBoxes::showResponsiveThemeAlert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        PreferencesBoxes expected = storedBoxes();
        (prefs.get()->*c.box)(true);
        // True passed in, false stored, and the other three settings must stay as they were read
        // just before.
        expected.*c.setting = false;
        expectBoxes(expected, storedBoxes());
        (prefs.get()->*c.box)(false);
        // Unticking stores true again, which also restores the default for the next case.
        expected.*c.setting = true;
        expectBoxes(expected, storedBoxes());
    }
    // What the project core then does: a preview without the notice.
    start();
    prefs->enableAlertPreview(true);
    core->pm->preview("chromium");
    // With the notice turned off the core does not ask for it and goes straight to the preview,
    // once.
    EXPECT_EQ(0u, core->gui.count("displayAlertPreview"));
    EXPECT_EQ(1u, core->fs.count("doPreview"));
}

// ---------------------------------------------------------------------------
// The save-before-export notice

TEST_F(PreferencesTest, TheSaveNoticeSavesWithTheActionOfItsRequest)
{
    struct Case {
        int action;
        bool isExport;
        bool automated;
        const char* explanation;
    };
    // An automated export counts as an export too, so both flags are true for it. A publish is
    // neither, and only its explanation speaks of publishing.
    const Case cases[] = {
        {AfterSaveManualExport, true, false, "Please save your form before exporting."},
        {AfterSaveManualIFrameExport, true, false, "Please save your form before exporting."},
        {AfterSaveAutomatedExport, true, true, "Please save your form before exporting."},
        {AfterSavePublish, false, false, "Please save your form before publishing."},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        core->gui.clear();
        // The notice is opened twice for each action: once to cancel, which must not ask for a
        // save, and once to continue.
        prefs->showAlertSave(nullptr, c.action);
        EXPECT_EQ(c.isExport, prefs->isExport());
        EXPECT_EQ(c.automated, prefs->isAutomatedExport());
        EXPECT_EQ(wxString(c.explanation), view->save.explanation);
        EXPECT_EQ(wxString("The form has been changed!"), view->save.heading);
        prefs->cancelSave();
        EXPECT_EQ(0u, core->gui.count("displaySaveProject"));

        prefs->showAlertSave(nullptr, c.action);
        prefs->continueSave();
        EXPECT_FALSE(prefs->saveNoticeUp());
        // A never-saved project asks for its file, carrying the action.
        ASSERT_EQ(1u, core->gui.count("displaySaveProject"));
        // The action travels as decimal text in the second argument, so that it can be carried out
        // once the save is done.
        EXPECT_EQ(wxString::Format("%d", c.action),
                  core->gui.lastCall("displaySaveProject").args.at(1));
    }
}

// ---------------------------------------------------------------------------
// The responsive-theme notice

TEST_F(PreferencesTest, TheResponsiveNoticeClosesAndOpensItsArticleOnTheWeb)
{
    start();
    prefs->showAlertResponsive();
    EXPECT_TRUE(prefs->responsiveNoticeUp());
    prefs->openResponsiveArticle();
    EXPECT_EQ((std::vector<std::string>{"https://www.quorvel.com/help/responsive-themes"}), opened);
    // Opening the article does not close the notice; that takes a call of its own.
    EXPECT_TRUE(prefs->responsiveNoticeUp());
    prefs->closeAlertResponsive();
    EXPECT_FALSE(prefs->responsiveNoticeUp());
    // The first entry comes from start-up, as the calls are not cleared here. Opening the article
    // asks nothing of the view.
    EXPECT_EQ(
        (std::vector<std::string>{"setBoxes", "beginResponsiveNotice", "endResponsiveNotice"}),
        view->calls);

    // Unticking the preferences' box keeps the notice away and leaves the
    // save notice's setting alone.
    prefs->enableShowResponsive(false);
    // Only the third box differs from a new store's true, true, true, false.
    expectBoxes({true, true, false, false}, storedBoxes());
}

} // namespace
