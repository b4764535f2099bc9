// The alerts of the application controller over the real project core: what
// each shows, where, and what each answer does.

#include "Alerts.h"
#include "RequestWindowsFixture.h"
#include "SettingsAdapter.h"

#include <sqlite3.h>

using namespace requestwindows;
using qvwindows::AlertContent;
using qvwindows::AlertPlace;
using qvwindows::Alerts;
using qvwindows::AnswerAlternate;
using qvwindows::AnswerDefault;
using qvwindows::AnswerOther;

namespace {

// Keeps the alerts it is asked for until the test answers them.
class FakeAlertsView : public qvwindows::IAlertsView {
public:
    // Holds copies of the content and place together with the handler, so a test can look at an
    // alert and answer it later, even after the core was detached.
    struct Shown {
        AlertContent alert;
        AlertPlace place;
        EndHandler onEnd;
    };
    void showAlert(const AlertContent& alert, AlertPlace place, EndHandler onEnd) override
    {
        shown.push_back({alert, place, std::move(onEnd)});
    }
    // Needs at least one alert waiting, as back() on an empty vector is undefined. The reference
    // ends with the next answer(), which removes that alert.
    const AlertContent& last() const { return shown.back().alert; }
    // Answers the alert shown last, as its button would.
    void answer(int code)
    {
        // A fatal check in a helper leaves the helper and not the test, which goes on with its
        // next line.
        ASSERT_FALSE(shown.empty());
        // The alert is taken off the list before its handler runs. The handler may show another
        // alert, which then becomes the last one and must not be removed in its place.
        Shown alert = shown.back();
        shown.pop_back();
        // An alert may come without a handler, as the general alert does when it has no Help
        // button.
        if (alert.onEnd)
            alert.onEnd(code);
    }
    std::vector<Shown> shown;
};

class AlertsTest : public RealCoreTest {
protected:
    void SetUp() override
    {
        RealCoreTest::SetUp();
        // Each route adds to a counter of the fixture, so a test can tell that a window was asked
        // for and how many times, without any real window.
        Alerts::Routes routes;
        routes.showThemesBrowser = [this]() { ++themesBrowser; };
        routes.closePublishProgress = [this]() { ++progressClosed; };
        routes.showPaymentsPanel = [this]() { ++paymentsPanel; };
        alerts = std::make_unique<Alerts>(view, routes);
        // The core is given separately from the view and the routes, and can be taken away again
        // with a null pointer while alerts are still waiting.
        alerts->setManager(pm.get());
    }

    FakeAlertsView view;
    std::unique_ptr<Alerts> alerts;
    int themesBrowser = 0;
    int progressClosed = 0;
    int paymentsPanel = 0;
};

TEST(AlertsSplit, TheHelpAddressIsTheTextAfterTheOnlySeparator)
{
    // split is the expected return value. When it is false, message is the whole text, separator
    // included, and address is empty.
    struct Case {
        const char* text;
        bool split;
        const char* message;
        const char* address;
    };
    // A split needs one separator with something after it. Nothing is trimmed: a space before the
    // separator stays at the end of the message and one after it at the start of the address. An
    // empty message still splits, and two separators leave the text whole, as it would be unclear
    // where the address starts.
    const Case cases[] = {
        {"Plain text", false, "Plain text", ""},
        {"Message|#|https://help.example/page", true, "Message", "https://help.example/page"},
        // Nothing after the separator: no Help button that opens nothing.
        {"No address|#|", false, "No address|#|", ""},
        {"Two|#|https://a.example/|#|https://b.example/", false,
         "Two|#|https://a.example/|#|https://b.example/", ""},
        {"|#|https://help.example/", true, "", "https://help.example/"},
        {"Line one\nline two|#|https://help.example/x?y=1", true, "Line one\nline two",
         "https://help.example/x?y=1"},
        {"Caf\xC3\xA9 |#| https://help.example/", true, "Caf\xC3\xA9 ", " https://help.example/"},
        {"|#|", false, "|#|", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start with other text, so the checks also show that they are written when
        // there is no split, and not just left alone.
        wxString message = "stale";
        wxString address = "stale";
        EXPECT_EQ(c.split, Alerts::splitHelpAddress(wx(c.text), message, address));
        EXPECT_EQ(wx(c.message), message);
        EXPECT_EQ(wx(c.address), address);
    }
}

TEST_F(AlertsTest, TheGeneralAlertOffersHelpOnTheKeyWindowOnlyForOneAddress)
{
    alerts->displayAlert("Could not connect.|#|https://help.example/connect");
    ASSERT_EQ(1u, view.shown.size());
    EXPECT_EQ(AlertPlace::KeyWindow, view.shown.back().place);
    EXPECT_EQ(wxString("Could not connect."), view.last().message);
    EXPECT_EQ(wxString(), view.last().informative);
    EXPECT_EQ(wxString("OK"), view.last().defaultButton);
    EXPECT_EQ(wxString(), view.last().alternateButton);
    EXPECT_EQ(wxString("Help"), view.last().otherButton);
    EXPECT_EQ(Alerts::kHelpAlertExtraWidth, view.last().extraWidth);
    // OK closes the alert and opens nothing. The answer takes the alert off the list, so it is
    // shown a second time to try Help.
    view.answer(AnswerDefault);
    EXPECT_TRUE(opened.empty());

    alerts->displayAlert("Could not connect.|#|https://help.example/connect");
    view.answer(AnswerOther);
    EXPECT_EQ((std::vector<std::string>{"https://help.example/connect"}), opened);
    // The desktop's own opener, no other program.
    EXPECT_EQ((std::vector<std::string>{""}), openedWith);

    // Without a help part: the whole text, OK alone, and no handler to open
    // anything.
    alerts->displayAlert("a|#|b|#|c");
    EXPECT_EQ(AlertPlace::KeyWindow, view.shown.back().place);
    EXPECT_EQ(wxString("a|#|b|#|c"), view.last().message);
    EXPECT_EQ(wxString(), view.last().otherButton);
    EXPECT_EQ(0, view.last().extraWidth);
    // With no handler there is nothing that an answer could open.
    EXPECT_FALSE(view.shown.back().onEnd);
}

TEST_F(AlertsTest, HelpOpensOnlyWebAddresses)
{
    struct Case {
        const char* address;
        bool opens;
    };
    // The last address starts like a web address but has a line break in it, so looking at the
    // start alone would let it through.
    const Case cases[] = {
        {"https://help.example/a", true}, {"http://help.example/b", true},
        {"file:///etc/passwd", false},    {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},        {"https://help.example/\nrm -rf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Addresses add up across the rounds, so the list is emptied for each case.
        opened.clear();
        alerts->displayAlert(wxString("Message|#|") + wx(c.address));
        // Help is offered for refused addresses too. The refusal comes when the button is
        // answered, so an empty list below is due to the address and not to a missing button.
        ASSERT_EQ(wxString("Help"), view.last().otherButton);
        view.answer(AnswerOther);
        EXPECT_EQ(c.opens ? std::vector<std::string>{c.address} : std::vector<std::string>{},
                  opened);
    }
}

TEST_F(AlertsTest, ANeverSavedFormIsSavedWithItsActionOrLeftAlone)
{
    struct Case {
        AfterSave action;
        const char* informative;
    };
    // The three exports share one sentence and publishing has its own, so a wrong choice between
    // the two shows in the informative text.
    const Case cases[] = {
        {AfterSaveManualExport, "Please save your form before exporting."},
        {AfterSaveManualIFrameExport, "Please save your form before exporting."},
        {AfterSaveAutomatedExport, "Please save your form before exporting."},
        {AfterSavePublish, "Please save your form before publishing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        gui.clear();
        alerts->showNeedsSaving(c.action);
        // One waiting alert in each round, since the answers of the round before removed theirs.
        ASSERT_EQ(1u, view.shown.size());
        EXPECT_EQ(AlertPlace::MainWindow, view.shown.back().place);
        EXPECT_EQ(wxString("Your form needs to be saved!"), view.last().message);
        EXPECT_EQ(wxString(c.informative), view.last().informative);
        EXPECT_EQ(wxString("Save..."), view.last().defaultButton);
        EXPECT_EQ(wxString("Cancel"), view.last().alternateButton);
        EXPECT_EQ(wxString(), view.last().otherButton);

        // Cancel must not ask for a file. It also closes the alert, so the same one is shown again
        // to try Save.
        view.answer(AnswerAlternate);
        EXPECT_EQ(0u, gui.count("displaySaveProject"));

        // The core asks for a file, and carries the action out after the
        // save.
        alerts->showNeedsSaving(c.action);
        view.answer(AnswerDefault);
        ASSERT_EQ(1u, gui.count("displaySaveProject"));
        // The action travels with the request as a decimal number in the second argument; a lost
        // or changed action would leave the save without the right export or publish after it.
        EXPECT_EQ(wxString::Format("%d", static_cast<int>(c.action)),
                  gui.lastCall("displaySaveProject").args.at(1));
    }
}

TEST_F(AlertsTest, AMissingThemeStartsOverOrTakesTheDefaultAndShowsTheBrowser)
{
    // Starts from a named theme, checked on the next line, so that taking the default below is a
    // visible change.
    pm->openThemeOK(pm->getOpenThemePath("Quorvel_Seaside.qvt"), false);
    ASSERT_EQ(wxString("Quorvel_Seaside.qvt"), pm->GetThemeName());

    alerts->openThemeNotFound("/u/themes/Gone.qvt");
    ASSERT_EQ(1u, view.shown.size());
    EXPECT_EQ(AlertPlace::MainWindow, view.shown.back().place);
    EXPECT_EQ(wxString("The following theme is missing:\n\n/u/themes/Gone.qvt"),
              view.last().message);
    EXPECT_EQ(wxString("You can choose another theme or cancel and build a new form."),
              view.last().informative);
    EXPECT_EQ(wxString("Cancel"), view.last().defaultButton);
    EXPECT_EQ(wxString("Choose"), view.last().alternateButton);
    gui.clear();
    // Choose is the alternate button and Cancel the default one, so here the default answer is the
    // one that gives up the current project.
    view.answer(AnswerAlternate);
    EXPECT_EQ(wxString(Alerts::kDefaultResponsiveTheme), pm->GetThemeName());
    EXPECT_EQ(1, themesBrowser);
    // Choosing is a step the user can undo.
    EXPECT_TRUE(pm->isThereChanges());

    // Cancel: a new, empty project replaces the current one; no browser.
    alerts->openThemeNotFound("/u/themes/Gone.qvt");
    // Calls made while choosing are dropped, so the count below belongs to Cancel.
    gui.clear();
    view.answer(AnswerDefault);
    EXPECT_EQ(1u, gui.count("setUrlToTempDir"));
    // The project had changes a moment ago, so their absence shows that it was replaced. The
    // browser count of 1 below is still the one from Choose.
    EXPECT_FALSE(pm->isThereChanges());
    EXPECT_EQ(1, themesBrowser);
}

TEST_F(AlertsTest, AMissingProjectIsToldWithOK)
{
    alerts->displaysNotExistsProject();
    ASSERT_EQ(1u, view.shown.size());
    EXPECT_EQ(AlertPlace::MainWindow, view.shown.back().place);
    EXPECT_EQ(wxString("The form does not exist in this location"), view.last().message);
    EXPECT_EQ(wxString("OK"), view.last().defaultButton);
    // An empty label means that the alert has no such button.
    EXPECT_EQ(wxString(), view.last().alternateButton);
    EXPECT_EQ(wxString(), view.last().otherButton);
    EXPECT_EQ(wxString(), view.last().informative);
}

TEST_F(AlertsTest, EveryMaximumFormsButtonClosesThePublishAndTwoOpenTheDashboard)
{
    struct Case {
        int answer;
        const char* opens;
    };
    // An empty opens means that no page may be opened. The two dashboard pages differ in the
    // ending of the address, which tells the Upgrade button from the Remove one.
    const Case cases[] = {
        {AnswerDefault, ""},
        {AnswerAlternate, "https://www.quorvel.com/zentra/dashboard/forms/?upgrade"},
        {AnswerOther, "https://www.quorvel.com/zentra/dashboard/forms/?remove"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        opened.clear();
        // Set back for each answer, so the 1 expected below means closed once by this button,
        // Cancel included.
        progressClosed = 0;
        alerts->showMaximumFormsReached();
        ASSERT_EQ(1u, view.shown.size());
        EXPECT_EQ(wxString("Make room for this form!"), view.last().message);
        EXPECT_TRUE(view.last().informative.StartsWith("Oh no! You've reached the maximum"));
        EXPECT_EQ(wxString("Cancel"), view.last().defaultButton);
        EXPECT_EQ(wxString("Upgrade"), view.last().alternateButton);
        EXPECT_EQ(wxString("Remove"), view.last().otherButton);
        view.answer(c.answer);
        EXPECT_EQ(1, progressClosed);
        // An empty text is turned into an empty list, because a list holding one empty address
        // would mean that something was opened.
        EXPECT_EQ(std::string(c.opens).empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.opens},
                  opened);
    }
}

TEST_F(AlertsTest, ThePaymentAlertLeadsToThePaymentSettingsOnlyOnOK)
{
    alerts->showPaymentsAlert();
    ASSERT_EQ(1u, view.shown.size());
    EXPECT_EQ(wxString("Please Check Payment Settings"), view.last().message);
    EXPECT_EQ(wxString("OK"), view.last().defaultButton);
    EXPECT_EQ(wxString("Cancel"), view.last().alternateButton);
    // The refused alert is gone after this answer and the counter stays at 0, so the second alert
    // below starts from a clear state.
    view.answer(AnswerAlternate);
    EXPECT_EQ(0, paymentsPanel);
    alerts->showPaymentsAlert();
    view.answer(AnswerDefault);
    EXPECT_EQ(1, paymentsPanel);
}

TEST_F(AlertsTest, AnswersAfterTheCoreHasGoneDoNothing)
{
    // Three alerts are left waiting and then answered from the last to the first: one missing
    // theme gets Choose, the other Cancel, and the save question gets Save. Each of these would
    // act on the core if it were still attached.
    alerts->showNeedsSaving(AfterSavePublish);
    alerts->openThemeNotFound("Gone.qvt");
    alerts->openThemeNotFound("Gone.qvt");
    alerts->setManager(nullptr);
    // The project manager itself still lives in the fixture, so a handler that had kept its own
    // way to it would leave calls here.
    gui.clear();
    view.answer(AnswerAlternate);
    view.answer(AnswerDefault);
    view.answer(AnswerDefault);
    EXPECT_TRUE(gui.calls().empty());
    EXPECT_EQ(0, themesBrowser);

    // Without a core there are no texts either, and nothing breaks.
    alerts->displayAlert("Text|#|https://help.example/");
    EXPECT_EQ(wxString("Text"), view.last().message);
    // The message comes from the caller and is still split from its address, while the button
    // label is a text of the core and stays empty.
    EXPECT_EQ(wxString(), view.last().defaultButton);
}

} // namespace

namespace {

// Another program holding the settings database: an exclusive transaction
// on a connection of its own, for as long as the object lives.
class StoreHolder {
public:
    // The checks here are not fatal ones, because a constructor cannot use those. An exclusive
    // transaction takes its lock at once, without waiting for a first write.
    explicit StoreHolder(const wxString& path)
    {
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.utf8_str(), &m_db));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    }
    // Closing the connection rolls back the open transaction, which frees the database for others.
    ~StoreHolder() { sqlite3_close(m_db); }
    // A copy would close the same connection a second time.
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;

private:
    sqlite3* m_db = nullptr;
};

} // namespace

// A settings store another program holds is said at start with what it
// means, and tried again on request until it opens; one that cannot open
// for another reason says what to check.
TEST_F(AlertsTest, ASettingsStoreThatDidNotOpenIsToldAndALockedOneTriedAgain)
{
    alerts->showSettingsStoreProblem();
    EXPECT_TRUE(view.shown.empty()) << "the store is open";

    const wxString store = files->pathTo(PathSharedSettings, false);
    const wxString seed = files->pathTo(PathResSharedSettings, false);
    SettingsAdapter& settings = *pm->settingsAdapter();
    // A short wait in milliseconds, so each attempt on the held database fails soon.
    settings.setBusyTimeout(50);
    {
        // Kept by pointer so that the lock can be given up between two answers. It has to be taken
        // before initSettings(), which is meant to meet it.
        auto holder = std::make_unique<StoreHolder>(store);
        ASSERT_FALSE(settings.initSettings(store, seed));
        ASSERT_TRUE(settings.wasLocked());
        alerts->showSettingsStoreProblem();
        ASSERT_EQ(1u, view.shown.size());
        const AlertContent shown = view.last();
        EXPECT_EQ(wxString("Try Again"), shown.defaultButton);
        EXPECT_EQ(wxString("Go On Without It"), shown.alternateButton);
        for (const char* said : {"cannot be read or stored", "recent files", "Another program"})
            EXPECT_NE(wxNOT_FOUND, shown.informative.Find(said)) << said;

        // Still held: asked again.
        view.answer(AnswerDefault);
        // The first alert was removed by its answer, so this is a new one, shown because the
        // second attempt failed as well.
        ASSERT_EQ(1u, view.shown.size());
        EXPECT_FALSE(pm->settingsStoreOpen());
        // Freed before the next Try Again, which can then open the store.
        holder.reset();
    }
    gui.clear();
    view.answer(AnswerDefault);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(pm->settingsStoreOpen());
    // An open store alone is not enough: the key must have been read from it, and the recent files
    // menu is refreshed once, since it could not be filled while the store was held.
    EXPECT_FALSE(pm->settingsAdapter()->getEncryptKey().empty());
    EXPECT_EQ(1u, gui.count("cleanRecentsMenu"));

    // A file that is no database: nothing to try again, what to check.
    ASSERT_TRUE(qvtest::writeFile(utf8(store), std::string(4096, 'x')));
    // The path now holds 4096 bytes that do not begin with an SQLite header, so opening fails
    // without any lock.
    ASSERT_FALSE(settings.initSettings(store, seed));
    // The answer concerns the latest attempt: it was true while the store was held and must not
    // stay so, or the alert would offer a useless Try Again.
    EXPECT_FALSE(settings.wasLocked());
    alerts->showSettingsStoreProblem();
    ASSERT_EQ(1u, view.shown.size());
    EXPECT_EQ(wxString("OK"), view.last().defaultButton);
    EXPECT_TRUE(view.last().alternateButton.empty());
    EXPECT_NE(wxNOT_FOUND, view.last().informative.Find("can be written"));
    // OK just closes this alert: no new attempt is made, no further alert follows and the store
    // stays shut.
    view.answer(AnswerDefault);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_FALSE(pm->settingsStoreOpen());
}
