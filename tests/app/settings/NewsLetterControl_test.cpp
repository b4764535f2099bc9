// The Mailing Lists panel inside the real settings window controller over the
// real form settings model: the key and Go, the views it asks for, the busy
// state while the reader works, the lists table into the settings, opening
// the field-matching sheet and what reaches it while it is up, and its links.

#include "MailingListTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace mailingtest;
using qvsettings::PanelId;
using qvsettings::SheetParent;

MailChimpSettings account()
{
    MailChimpSettings s;
    s.lists = {list("a1", "Customers", {field("EMAIL", "email", true)}),
               list("b2", "Partners", {field("EMAIL", "email", true)}, true)};
    return s;
}

class NewsLetterControlTest : public MailingListTest {
protected:
    // The project keeps the account's working key ("works-us6") with
    // Partners ticked; the window is open on the panel's log-in view, as
    // Change API Key leaves it.
    MailChimpSettings changingTheWorkingKey()
    {
        MailChimpSettings kept = account();
        kept.apiKey = "works-us6";
        store(kept);
        if (controller->isWindowLoaded())
            controller->refresh();
        controller->showWindow();
        controller->newsletterSettings();
        panel().newsLetterSettingsChange();
        return kept;
    }
};

TEST_F(NewsLetterControlTest, WithoutAKeyThePanelOpensOnItsLogInViewAndGoFollowsTheKey)
{
    open();
    EXPECT_EQ(PanelId::MailingLists, controller->lastNewsLetterView());
    EXPECT_EQ(wxString(), view.key);
    EXPECT_FALSE(view.goEnabled);
    EXPECT_FALSE(panel().goEnabled());

    // Return in an empty key field fetches nothing.
    panel().sendGoOnApiKeyEnter();
    EXPECT_TRUE(reader.seen.empty());

    // One character enables Go; Return then fetches.
    view.key = "k";
    panel().controlTextDidChange();
    EXPECT_TRUE(view.goEnabled);
    EXPECT_EQ(wxString("Go"), view.goTitle);
    panel().sendGoOnApiKeyEnter();
    ASSERT_EQ(1u, reader.seen.size());

    // Cleared again: Go goes off and Return does nothing.
    view.key.clear();
    panel().controlTextDidChange();
    EXPECT_FALSE(view.goEnabled);
    panel().sendGoOnApiKeyEnter();
    EXPECT_EQ(1u, reader.seen.size());
}

TEST_F(NewsLetterControlTest, AStoredKeyOpensTheListsViewWithTheStoredListsWithoutFetching)
{
    MailChimpSettings s = account();
    s.apiKey = "stored-us6";
    store(s);
    open();
    EXPECT_TRUE(reader.seen.empty());
    EXPECT_EQ(PanelId::MailingListsLoggedIn, controller->lastNewsLetterView());
    EXPECT_EQ(wxString("stored-us6"), view.key);
    EXPECT_EQ((std::vector<wxString>{"a1", "b2"}), panel().listIds());
    EXPECT_EQ((std::vector<wxString>{"Customers", "Partners"}), panel().listNames());
    EXPECT_EQ((std::vector<wxString>{"0", "1"}), panel().listStates());
    ASSERT_EQ(2u, panel().numberOfRows());
    EXPECT_EQ(wxString("0"), panel().objectValue("edited", 0));
    EXPECT_EQ(wxString("Partners"), panel().objectValue("name", 1));
    EXPECT_EQ(wxString(), panel().objectValue("edited", 2));
    EXPECT_EQ(wxString(), panel().objectValue("name", 7));

    // Changing the key goes back to the log-in view, nothing selected.
    view.selected = 1;
    panel().newsLetterSettingsChange();
    EXPECT_EQ(-1, view.selected);
    EXPECT_EQ(PanelId::MailingLists, controller->lastNewsLetterView());
    EXPECT_TRUE(view.goEnabled);
}

// A key saved on another installation, which this one cannot read: the
// empty field says that a key is kept, and closing the window keeps it and
// the ticked lists as they were.
TEST_F(NewsLetterControlTest, AKeyKeptFromAnotherInstallationShowsAsKeptAndStays)
{
    MailChimpSettings there = account();
    there.apiKey = "made-there-us6";
    FormSettingsAdapter madeThere;
    madeThere.setMailChimpSettings(&there);
    bool written = false;
    const wxString otherKey = "7a1d4e3f8b6c2a9d0e1f3a4b5f2b9c0e";
    const wxString document = madeThere.getSettings("Order", otherKey, "6012", false, &written);
    ASSERT_TRUE(written);
    settings().initSettings(document, pm->settingsAdapter()->getEncryptKey(), "6012");
    ASSERT_TRUE(settings().keepsUnreadable(FormSecret::MailChimpKey));
    open();
    EXPECT_EQ(wxString(), view.key);
    EXPECT_EQ(wxString("Kept from the computer that saved it"), view.keyHint);
    ASSERT_TRUE(controller->windowShouldClose());
    EXPECT_TRUE(settings().keepsUnreadable(FormSecret::MailChimpKey));
    ASSERT_EQ(2u, stored().lists.size());
    EXPECT_TRUE(stored().lists[1].is_present);
    // A project this installation reads shows no such text.
    pm->newProject();
    controller->refresh();
    EXPECT_EQ(wxString(), view.keyHint);
}

TEST_F(NewsLetterControlTest, AFetchShowsItIsBusyAndPutsTheButtonsBackWhateverItsOutcome)
{
    struct Case {
        const char* name;
        bool answers;
        PanelId viewAfter;
        std::vector<wxString> namesAfter;
    };
    const Case cases[] = {
        {"read", true, PanelId::MailingListsLoggedIn, {"Customers", "Partners"}},
        {"failed", false, PanelId::MailingLists, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MailChimpSettings before;
        before.apiKey = "old-us1";
        before.lists = {list("z9", "Kept")};
        store(before);
        if (controller->isWindowLoaded())
            controller->refresh();
        else
            open();
        reader.seen.clear();
        pageGui.clear();
        reader.account = account();
        reader.answers = c.answers;
        view.key = "  new-us6 ";
        panel().newsLetterSendApiKey();

        ASSERT_EQ(1u, reader.seen.size());
        const FakeReader::Seen& during = reader.seen[0];
        EXPECT_EQ(wxString("new-us6"), during.key);
        EXPECT_EQ(wxString("Connecting..."), during.goTitle);
        EXPECT_FALSE(during.goEnabled);
        EXPECT_EQ(wxString("Refreshing..."), during.refreshTitle);
        EXPECT_FALSE(during.refreshEnabled);
        EXPECT_TRUE(during.working);

        EXPECT_EQ(wxString("Go"), view.goTitle);
        EXPECT_TRUE(view.goEnabled);
        EXPECT_EQ(wxString("Refresh"), view.refreshTitle);
        EXPECT_TRUE(view.refreshEnabled);
        EXPECT_FALSE(view.working);
        EXPECT_EQ(c.viewAfter, controller->lastNewsLetterView());
        EXPECT_EQ(c.namesAfter, panel().listNames());
        EXPECT_EQ(c.namesAfter.size(), panel().listStates().size());
        if (c.answers) {
            EXPECT_EQ(wxString("new-us6"), stored().apiKey);
            ASSERT_EQ(2u, stored().lists.size());
        } else {
            // The reader's failure is the core's to tell; nothing changed.
            EXPECT_EQ(1u, pageGui.count("displayNewsLetterMessage"));
            EXPECT_EQ(wxString("old-us1"), stored().apiKey);
            ASSERT_EQ(1u, stored().lists.size());
            EXPECT_EQ(wxString("z9"), stored().lists[0].listid);
        }
    }
}

TEST_F(NewsLetterControlTest, TickedListsAreWhatTheSettingsKeepAndOtherListsStayAsTheyWere)
{
    MailChimpSettings s = account();
    s.apiKey = "stored-us6";
    store(s);
    open();
    // Lists the table does not show (stored since) keep their state.
    MailChimpSettings grown = stored();
    grown.lists.push_back(list("c3", "Press", {}, true));
    store(grown);

    panel().setObjectValue("edited", 0); // 0 -> 1
    panel().setObjectValue("edited", 1); // 1 -> 0
    panel().setObjectValue("name", 0);   // not editable
    panel().setObjectValue("edited", 9); // no such row
    EXPECT_EQ((std::vector<wxString>{"1", "0"}), panel().listStates());

    // The settings window applies every panel when it stops being key. A
    // key typed but not read is not the account's: the lists stay with the
    // key they were read with.
    view.key = "typed-but-not-fetched";
    controller->windowDidResignKey();
    ASSERT_EQ(3u, stored().lists.size());
    EXPECT_TRUE(stored().lists[0].is_present);
    EXPECT_FALSE(stored().lists[1].is_present);
    EXPECT_TRUE(stored().lists[2].is_present);
    EXPECT_EQ(wxString("stored-us6"), stored().apiKey);
    EXPECT_EQ(1u, stored().lists[0].merge_tags.size());

    // Toggling twice is no change.
    panel().setObjectValue("edited", 0);
    panel().setObjectValue("edited", 0);
    controller->windowDidResignKey();
    EXPECT_TRUE(stored().lists[0].is_present);
}

// Whichever way the panel's values go back while a key waits for its read,
// or after the service refused it, the project keeps the key that works and
// its lists; closed and opened again, the window shows them.
TEST_F(NewsLetterControlTest, AKeyEntersTheProjectOnlyByAReadThatWorked)
{
    for (const bool keptAKey : {true, false}) {
        for (const settingstest::HandBack& way : settingstest::kHandBackWays) {
            SCOPED_TRACE(std::string(way.name) + (keptAKey ? ", a key kept" : ", a new form"));
            MailChimpSettings before;
            if (keptAKey) {
                before = account();
                before.apiKey = "works-us6";
            }
            store(before);
            if (controller->isWindowLoaded())
                controller->refresh();
            controller->showWindow();
            controller->newsletterSettings();
            reader.seen.clear();

            // Typed, handed back before Go: not yet the project's.
            panel().newsLetterSettingsChange();
            view.key = "refused-us6";
            panel().controlTextDidChange();
            way.handBack(*controller);
            EXPECT_EQ(before.apiKey, stored().apiKey);
            EXPECT_EQ(before.lists.size(), stored().lists.size());

            // Go, refused: handed back again, still not.
            controller->showWindow();
            view.key = "refused-us6";
            reader.answers = false;
            panel().newsLetterSendApiKey();
            ASSERT_EQ(1u, reader.seen.size());
            EXPECT_EQ(wxString("refused-us6"), reader.seen[0].key);
            way.handBack(*controller);
            EXPECT_EQ(before.apiKey, stored().apiKey);
            ASSERT_EQ(before.lists.size(), stored().lists.size());

            // Closed and opened again: what the project keeps.
            controller->hideSettingsWindow();
            controller->showWindow();
            controller->newsletterSettings();
            EXPECT_EQ(before.apiKey, view.key);
            EXPECT_EQ(keptAKey ? PanelId::MailingListsLoggedIn : PanelId::MailingLists,
                      controller->lastNewsLetterView());
            EXPECT_EQ(before.lists.size(), panel().numberOfRows());
            controller->hideSettingsWindow();
            reader.answers = true;
        }
    }

    // A read that works stores the key with its account's lists.
    controller->showWindow();
    reader.account = account();
    view.key = "other-us6";
    panel().newsLetterSendApiKey();
    EXPECT_EQ(wxString("other-us6"), stored().apiKey);
    EXPECT_EQ(2u, stored().lists.size());
}

// The ways the edit of the window ends: the window put away, or its values
// taken as the project is saved, ended or replaced.
struct EditEnd {
    const char* name;
    void (*end)(qvsettings::SettingsController&);
};
const EditEnd kEditEnds[] = {
    {"closing the window", [](qvsettings::SettingsController& c) { c.windowShouldClose(); }},
    {"putting the window away", [](qvsettings::SettingsController& c) { c.hideSettingsWindow(); }},
    {"Save, Quit, a hand-over or an opening command",
     [](qvsettings::SettingsController& c) { c.takeShownValues(); }},
};

// Emptying the key field is the first step of typing another key: only a
// field still empty when the edit is over parts the form from its account.
// A moment after the edit, or the keyboard gone elsewhere, decides nothing
// that the key typed next could not take back.
TEST_F(NewsLetterControlTest, AnEmptiedFieldPartsTheFormOnlyWhenTheEditIsOver)
{
    const auto keptAsBefore = [&]() {
        EXPECT_EQ(wxString("works-us6"), stored().apiKey);
        ASSERT_EQ(2u, stored().lists.size());
        EXPECT_FALSE(stored().lists[0].is_present);
        EXPECT_TRUE(stored().lists[1].is_present);
    };
    const auto emptied = [&]() {
        changingTheWorkingKey();
        view.key.clear();
        panel().controlTextDidChange();
        // The person's pause before typing the new key.
        controller->valuesEdited();
        controller->windowDidResignKey();
        keptAsBefore();
    };
    for (const EditEnd& end : kEditEnds) {
        for (const bool tried : {true, false}) {
            SCOPED_TRACE(std::string(end.name) + (tried ? ", the key refused" : ", never tried"));
            emptied();
            view.key = "typo-us6";
            panel().controlTextDidChange();
            if (tried) {
                reader.answers = false;
                panel().newsLetterSendApiKey();
                reader.answers = true;
            }
            controller->valuesEdited();
            end.end(*controller);
            keptAsBefore();
        }
        SCOPED_TRACE(std::string(end.name) + ", the field left empty");
        emptied();
        end.end(*controller);
        EXPECT_EQ(wxString(), stored().apiKey);
        controller->hideSettingsWindow();
    }
}

// A key put away unread is not kept; the person hears that, unless the
// service's answer already told them what became of it.
TEST_F(NewsLetterControlTest, AKeyNeverTriedIsNotDroppedWithoutAWord)
{
    struct Case {
        const char* name;
        std::vector<wxString> typed; // each typed in turn; Go after all but the last
        bool refused;
        const EditEnd* end;
        bool told;
    };
    const Case cases[] = {
        {"typed and closed", {"pasted-us6"}, false, &kEditEnds[0], true},
        {"typed and put away", {" pasted-us6 "}, false, &kEditEnds[1], true},
        {"refused and closed", {"typo-us6", "typo-us6"}, true, &kEditEnds[0], false},
        {"refused, changed and closed", {"typo-us6", "other-us6"}, true, &kEditEnds[0], true},
        {"the kept key", {" works-us6"}, false, &kEditEnds[0], false},
        {"emptied", {""}, false, &kEditEnds[0], false},
        // The window goes with the project; the save question comes next.
        {"typed and quit", {"pasted-us6"}, false, &kEditEnds[2], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changingTheWorkingKey();
        app.alerts.clear();
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            view.key = c.typed[i];
            panel().controlTextDidChange();
            if (i + 1 < c.typed.size()) {
                reader.answers = !c.refused;
                panel().newsLetterSendApiKey();
                reader.answers = true;
            }
        }
        c.end->end(*controller);
        if (c.told) {
            ASSERT_EQ(1u, app.alerts.size());
            EXPECT_EQ(pm->getLocalizedString(LS_MAILCHIMP_KEY_NOT_TRIED), app.alerts[0]);
        } else {
            EXPECT_TRUE(app.alerts.empty()) << app.alerts[0].utf8_string();
        }
        if (c.end != &kEditEnds[2]) {
            // Reopened on what the project keeps.
            controller->showWindow();
            EXPECT_EQ(stored().apiKey, view.key.Strip(wxString::both));
        }
        controller->hideSettingsWindow();
    }
}

// Before the project is saved, ended, replaced or exported with the window
// open, a key typed and never tried is told of on its panel, and the person
// may go back to it (Return and Escape do) or go on without it: then the
// panel shows the key the project keeps. A refused key, the kept one, or a
// field emptied has nothing to tell.
TEST_F(NewsLetterControlTest, AKeyNeverTriedIsToldOfBeforeTheProjectGoesOn)
{
    struct Case {
        const char* name;
        std::vector<wxString> typed; // each typed in turn; Go after all but the last
        bool told;
    };
    const Case cases[] = {
        {"typed", {"pasted-us6"}, true},
        {"refused", {"typo-us6", "typo-us6"}, false},
        {"refused, then another typed", {"typo-us6", "other-us6"}, true},
        {"the kept key", {" works-us6 "}, false},
        {"emptied", {""}, false},
    };
    for (const Case& c : cases) {
        for (const bool goOn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (goOn ? ", gone on" : ", gone back"));
            changingTheWorkingKey();
            controller->generalSettings();
            for (std::size_t i = 0; i < c.typed.size(); ++i) {
                view.key = c.typed[i];
                panel().controlTextDidChange();
                if (i + 1 < c.typed.size()) {
                    reader.answers = false;
                    panel().newsLetterSendApiKey();
                    reader.answers = true;
                }
            }
            window->alerts.clear();
            controller->takeShownValues();
            std::vector<bool> answers;
            const auto answered = [&answers](bool on) { answers.push_back(on); };
            if (!c.told) {
                EXPECT_TRUE(controller->toldOfUnkeptValues(answered));
                EXPECT_TRUE(window->alerts.empty());
                controller->hideSettingsWindow();
                break;
            }
            EXPECT_FALSE(controller->toldOfUnkeptValues(answered));
            ASSERT_EQ(1u, window->alerts.size());
            EXPECT_EQ(pm->getLocalizedString(LS_MAILCHIMP_KEY_UNTRIED),
                      window->alerts[0].texts.message);
            EXPECT_EQ(wxString("Go Back"), window->alerts[0].texts.defaultButton);
            EXPECT_EQ(wxString(), window->alerts[0].texts.alternateButton);
            EXPECT_EQ(wxString("Go On Without It"), window->alerts[0].texts.otherButton);
            // On the panel with the key.
            EXPECT_EQ(PanelId::MailingLists, controller->activeView());
            EXPECT_EQ(PanelId::MailingLists, window->selected);
            // Asked again meanwhile (another end): no second question.
            EXPECT_FALSE(controller->toldOfUnkeptValues(answered));
            EXPECT_TRUE(controller->isAskingAboutUnkeptValues());
            EXPECT_EQ(1u, window->alerts.size());

            window->answerAlert(goOn ? -1 : 1);
            EXPECT_FALSE(controller->isAskingAboutUnkeptValues());
            EXPECT_EQ(std::vector<bool>{goOn}, answers);
            EXPECT_EQ(wxString("works-us6"), stored().apiKey);
            EXPECT_EQ(goOn ? wxString("works-us6") : c.typed.back(), view.key);
            // Gone on, nothing is left to tell; gone back, the same again.
            EXPECT_EQ(goOn, controller->toldOfUnkeptValues(answered));
            EXPECT_EQ(goOn ? 0u : 1u, window->alerts.size());
            if (!goOn)
                window->answerAlert(1);
            controller->hideSettingsWindow();
        }
    }
}

// Panels that load again as the window is put away (to show what the form
// keeps) do not choose the panel it opens on: that is the one it was closed
// on.
TEST_F(NewsLetterControlTest, TheWindowOpensAgainOnThePanelItWasClosedOn)
{
    MailChimpSettings s = account();
    s.apiKey = "works-us6";
    store(s);
    open();
    panel().newsLetterSettingsChange();
    view.key = "refused-us6";
    reader.answers = false;
    panel().newsLetterSendApiKey();

    controller->generalSettings();
    controller->hideSettingsWindow();
    controller->showWindow();
    EXPECT_EQ(PanelId::General, controller->activeView());
    EXPECT_EQ(wxString("General"), window->windowTitle);
    EXPECT_EQ(wxString("works-us6"), view.key);

    controller->newsletterSettings();
    controller->hideSettingsWindow();
    controller->showWindow();
    EXPECT_EQ(PanelId::MailingListsLoggedIn, controller->activeView());
    EXPECT_EQ(wxString("Mailing List Configuration"), window->windowTitle);
}

TEST_F(NewsLetterControlTest, TheTickedListsReachTheSavedProject)
{
    reader.account = account();
    open();
    view.key = "new-us6";
    panel().newsLetterSendApiKey();
    panel().setObjectValue("edited", 0);
    controller->windowDidResignKey();
    ASSERT_NO_FATAL_FAILURE(saved("Lists.qv"));
    const Json::Value root =
        pmplatform::parseJson(pmplatform::member(form("Lists.qv"), "settings.json"));
    const Json::Value& lists = root["mailchimp"]["lists"];
    ASSERT_EQ(2u, lists.size());
    EXPECT_EQ("a1", lists[0]["listid"].asString());
    EXPECT_TRUE(lists[0]["is_present"].asBool());
    EXPECT_TRUE(lists[1]["is_present"].asBool());
    // The key is a secret: never in the project as typed.
    EXPECT_EQ(std::string::npos,
              pmplatform::member(form("Lists.qv"), "settings.json").find("new-us6"));
}

TEST_F(NewsLetterControlTest, OpeningFieldMatchingNeedsAChosenList)
{
    MailChimpSettings s = account();
    s.apiKey = "stored-us6";
    store(s);
    open();

    panel().newsLetterOpenFieldsMatchingWindow();
    ASSERT_EQ(1u, window->alerts.size());
    EXPECT_EQ(text(LS_SELECT_LIST), window->alerts[0].texts.message.utf8_string());
    EXPECT_EQ(wxString("OK"), window->alerts[0].texts.defaultButton);
    EXPECT_EQ(wxString(), window->alerts[0].texts.informative);
    EXPECT_EQ(wxString("alert_64.png"), window->alerts[0].texts.icon);
    EXPECT_EQ(SheetParent::Window, window->alerts[0].parent);
    EXPECT_TRUE(sheets.empty());
    // A double click on no row does nothing at all.
    panel().doubleClickedTable();
    EXPECT_EQ(1u, window->alerts.size());

    view.selected = 1;
    panel().doubleClickedTable();
    ASSERT_NE(nullptr, upSheet());
    EXPECT_TRUE(sheet().isSheetUp());
    EXPECT_EQ(wxString("b2"), sheet().listId());
    EXPECT_EQ(wxString("Partners"), sheet().listName());
    EXPECT_EQ(1u, sheet().records().size());
    EXPECT_EQ(text(LS_CREATE_ALL_ELEMENTS), sheet().creationButtonTitle().utf8_string());
}

TEST_F(NewsLetterControlTest, ReloadingWhileTheSheetIsUpClosesItWithoutStoringAnything)
{
    pageGui.candidates["email"] = "email|work_email";
    MailChimpSettings s = account();
    s.apiKey = "stored-us6";
    s.lists[0].merge_tags[0].qv_name = "email";
    store(s);
    open();
    view.selected = 0;
    panel().openFieldsMatchingWindow();
    ASSERT_NE(nullptr, upSheet());
    FakeSheet* up = upSheet();
    sheet().setElementSelected(0, "work_email");

    // The project core asks the window to show the settings again.
    controller->refresh();
    EXPECT_FALSE(up->up);
    EXPECT_FALSE(sheet().isSheetUp());
    EXPECT_EQ(wxString("email"), stored().lists[0].merge_tags[0].qv_name);
}

TEST_F(NewsLetterControlTest, RenamesReachTheSheetOnlyWhileItIsUp)
{
    pageGui.candidates["email"] = "email";
    MailChimpSettings s = account();
    s.apiKey = "stored-us6";
    s.lists[0].merge_tags[0].qv_name = "email";
    store(s);
    open();
    view.selected = 0;
    panel().openFieldsMatchingWindow();
    ASSERT_TRUE(sheet().isSheetUp());

    // As the editor page reports a rename, through the window.
    controller->updateNewsLetterTmpElement("email", "contact_email");
    EXPECT_EQ(std::vector<wxString>{"contact_email"}, sheet().matchingFieldsTmp());

    sheet().closeNoApplyFieldsChanges();
    controller->updateNewsLetterTmpElement("contact_email", "mail");
    EXPECT_EQ(std::vector<wxString>{"contact_email"}, sheet().matchingFieldsTmp());
}

TEST_F(NewsLetterControlTest, TheLinksOpenTheSignUpAndHelpPages)
{
    open();
    panel().launchMailChimpAccount();
    panel().showNewsLetterHelp();
    EXPECT_EQ(
        (std::vector<std::string>{"https://login.mailchimp.com/signup/?pid=quorvel&source=website",
                                  "https://www.quorvel.com/help/articles/930/"}),
        opened);
}

TEST_F(NewsLetterControlTest, TheAccountSuccessOfTheWindowFetchesAgain)
{
    reader.account = account();
    open();
    view.key = "new-us6";
    controller->applyNewsLetterAccountSuccess();
    ASSERT_EQ(1u, reader.seen.size());
    EXPECT_EQ(2u, panel().numberOfRows());
}

} // namespace
