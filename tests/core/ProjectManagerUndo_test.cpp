// Undo and redo through ProjectManager: HTML snapshots, undoing past the
// save point, theme changes, and the settings that steps of the page change
// along with the form.

#include "FieldNamingSettings.h"
#include "ProjectManagerTestSupport.h"

namespace {

using pmtest::ProjectManagerTest;
using Args = std::vector<wxString>;

TEST_F(ProjectManagerTest, UndoAndRedoWalkTheSnapshots)
{
    pm->pushUndo("A");
    pm->pushUndo("B");
    EXPECT_EQ(pm->undo(), "B");
    EXPECT_EQ(pm->undo(), "A");
    EXPECT_EQ(pm->redo(), "A");
    EXPECT_TRUE(pm->isThereRedo());

    pm->pushUndo("C");
    EXPECT_FALSE(pm->isThereRedo());
    EXPECT_EQ(pm->redo(), "");
    EXPECT_EQ(gui.count("revertUndoBeforeSave"), 0u);
}

TEST_F(ProjectManagerTest, UndoWithNothingToUndoAsksToGoPastTheSave)
{
    EXPECT_EQ(pm->undo(), "");
    EXPECT_EQ(gui.count("revertUndoBeforeSave"), 1u);

    // Confirmed, but nothing was saved before: nothing happens.
    pm->revertBeforeSave();
    EXPECT_EQ(gui.count("doUndo"), 0u);
    EXPECT_FALSE(pm->isThereChanges());
}

TEST_F(ProjectManagerTest, UndoPastTheSavePointSendsTheOlderSnapshot)
{
    pm->pushUndo("A");
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_FALSE(pm->isThereChanges());

    pm->pushUndo("B");
    EXPECT_EQ(pm->undo(), "B");
    EXPECT_EQ(pm->undo(), "");
    EXPECT_EQ(gui.count("revertUndoBeforeSave"), 1u);

    pm->revertBeforeSave();
    EXPECT_EQ(gui.lastCall("doUndo").args, Args{"A"});
    // The form is now older than its file.
    EXPECT_TRUE(pm->isThereChanges());
    EXPECT_FALSE(pm->isThereUndo());
}

TEST_F(ProjectManagerTest, OnlyTheEditsBetweenTheLastTwoSavesCanBeBroughtBack)
{
    pm->pushUndo("A");
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    EXPECT_FALSE(pm->isThereUndo());

    pm->revertBeforeSave();
    EXPECT_EQ(gui.count("doUndo"), 0u);
    EXPECT_FALSE(pm->isThereChanges());
}

TEST_F(ProjectManagerTest, CleanUndoKeepsTheHistoryBeforeTheSave)
{
    pm->pushUndo("A");
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    pm->pushUndo("B");
    pm->undo();
    pm->cleanUndo();
    EXPECT_FALSE(pm->isThereRedo());
    EXPECT_TRUE(pm->isThereUndo());
}

TEST_F(ProjectManagerTest, ThemeChangesAreUndoneAndRedoneWithoutNewEntries)
{
    const wxString defaultTheme = at("U/themes/Quorvel_Default_Responsive.qvt");
    const wxString seaside = at("U/themes/Quorvel_Seaside.qvt");

    pm->openThemeOK(seaside, true);
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    EXPECT_TRUE(pm->isThereChanges());

    fs->clearCalls();
    EXPECT_EQ(pm->undo(), "");
    EXPECT_EQ(fs->lastCall("decompresTheme").args, Args{defaultTheme});
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    EXPECT_FALSE(pm->isThereUndo());
    EXPECT_TRUE(pm->isThereRedo());

    EXPECT_EQ(pm->redo(), "");
    EXPECT_EQ(fs->lastCall("decompresTheme").args, Args{seaside});
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_FALSE(pm->isThereRedo());
    EXPECT_EQ(gui.count("revertUndoBeforeSave"), 0u);
}

TEST_F(ProjectManagerTest, ThemeChangeBeforeTheSaveIsUndoneAfterConfirming)
{
    pm->openThemeOK(at("U/themes/Quorvel_Seaside.qvt"), true);
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    EXPECT_EQ(pm->undo(), "");
    fs->clearCalls();

    pm->revertBeforeSave();
    EXPECT_EQ(fs->lastCall("decompresTheme").args,
              Args{at("U/themes/Quorvel_Default_Responsive.qvt")});
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    EXPECT_EQ(gui.count("doUndo"), 0u);
    EXPECT_TRUE(pm->isThereChanges());
}

// Every text that can name a field, one a line.
wxString namedTexts(const FormSettingsAdapter& adapter)
{
    const auto& n = adapter.getEmailSettings()->notification_message;
    const auto& a = adapter.getEmailSettings()->auto_response_message;
    wxString out;
    for (const wxString* text : {&n.custom.subject, &n.custom.body, &n.replyto, &a.to,
                                 &a.custom.body, &adapter.getRedirectSettings()->inline_message,
                                 &adapter.getRedirectSettings()->confirmpage,
                                 &adapter.getPaymentSettings()->confirmpayment})
        out += *text + "\n";
    for (const MailChimpList& list : adapter.getMailChimpSettings()->lists) {
        out += list.subscribe + "\n";
        for (const MailChimpFields& field : list.merge_tags)
            out += field.tag + "=" + field.qv_name + "\n";
    }
    return out;
}

// The settings window as the steps meet it: what it shows and has not
// handed back goes in when it is told of a change, and it hears of each.
class StepsWindowStandIn : public IFormSettingsFollower {
public:
    explicit StepsWindowStandIn(FormSettingsAdapter& adapter) : m_adapter(adapter) {}
    void formSettingsWillChange() override
    {
        if (typedSubject.empty())
            return;
        EmailSettings email = *m_adapter.getEmailSettings();
        email.notification_message.custom.subject = typedSubject;
        m_adapter.setEmailSettings(&email);
        typedSubject.clear();
    }
    void formSettingsChanged(const FormSettingsChange& change) override
    {
        changes.push_back(change);
    }

    wxString typedSubject;
    std::vector<FormSettingsChange> changes;

private:
    FormSettingsAdapter& m_adapter;
};

class SettingsStepsTest : public ProjectManagerTest {
protected:
    void SetUp() override
    {
        ProjectManagerTest::SetUp();
        qvtest::nameFieldsInSettings(*pm->formSettingsAdapter());
        original = texts();
        window = std::make_unique<StepsWindowStandIn>(*pm->formSettingsAdapter());
        pm->formSettingsAdapter()->setFollower(window.get());
    }
    void TearDown() override
    {
        pm->formSettingsAdapter()->setFollower(nullptr);
        ProjectManagerTest::TearDown();
    }

    wxString texts() { return namedTexts(*pm->formSettingsAdapter()); }

    // A step of the page: what it makes the settings follow, then its state.
    void removal(const wxString& token, const wxString& state)
    {
        pm->updateNameInSettings(token, wxString());
        pm->pushUndo(state);
    }

    // An undo or redo as the web view takes it: the manager's step, then the
    // page applying the state, telling the names it changes, then the end.
    wxString undoAsThePage(const std::vector<std::pair<wxString, wxString>>& announced = {})
    {
        const wxString state = pm->undo();
        for (const auto& [from, to] : announced)
            pm->updateNameInSettings(from, to);
        pm->endHistoryStep();
        return state;
    }

    wxString original;
    std::unique_ptr<StepsWindowStandIn> window;
};

TEST_F(SettingsStepsTest, UndoOfARemovalBringsBackWhatItTookFromTheSettingsAndRedoTakesItAgain)
{
    for (const char* token : {"[fullname]", "[email]", "[ticket]", "[topic]"}) {
        SCOPED_TRACE(token);
        removal(token, wxString("removed ") + token);
        const wxString removed = texts();
        EXPECT_NE(removed, original);

        const std::size_t told = window->changes.size();
        EXPECT_EQ(undoAsThePage(), wxString("removed ") + token);
        EXPECT_EQ(texts(), original);
        // An open settings window shows what came back, once.
        ASSERT_EQ(window->changes.size(), told + 1);
        EXPECT_FALSE(window->changes.back().isRename());

        EXPECT_EQ(pm->redo(), wxString("removed ") + token);
        pm->updateNameInSettings(token, wxString()); // the page tells it again
        pm->endHistoryStep();
        EXPECT_EQ(texts(), removed);
        EXPECT_EQ(undoAsThePage(), wxString("removed ") + token);
        EXPECT_EQ(texts(), original);
    }
}

TEST_F(SettingsStepsTest, RemovalsUndoneOneAfterTheOtherGiveBackEveryToken)
{
    removal("[fullname]", "one");
    removal("[email]", "two");
    pm->pushUndo("a step that names nothing");
    undoAsThePage();
    undoAsThePage();
    EXPECT_NE(texts(), original);
    undoAsThePage();
    EXPECT_EQ(texts(), original);
    pm->redo();
    pm->redo();
    EXPECT_EQ(pm->formSettingsAdapter()->getEmailSettings()->notification_message.custom.body,
              "<p> asks about [topic] from </p>");
}

TEST_F(SettingsStepsTest, WhatThePersonTypedAfterTheStepStaysThroughItsUndo)
{
    removal("[fullname]", "removed");
    RedirectSettings redirect = *pm->formSettingsAdapter()->getRedirectSettings();
    redirect.inline_message = "Thanks!";
    pm->formSettingsAdapter()->setRedirectSettings(&redirect);

    undoAsThePage();
    const auto* settings = pm->formSettingsAdapter();
    EXPECT_EQ(settings->getEmailSettings()->notification_message.custom.subject,
              "New entry from [fullname]");
    EXPECT_EQ(settings->getRedirectSettings()->inline_message, "Thanks!");
}

TEST_F(SettingsStepsTest, WhatTheWindowShowsGoesInBeforeARemovalAndStaysThroughItsUndo)
{
    window->typedSubject = "Typed: [fullname] asks";
    removal("[fullname]", "removed");
    const auto* settings = pm->formSettingsAdapter();
    EXPECT_EQ(settings->getEmailSettings()->notification_message.custom.subject, "Typed:  asks");
    // The removal is told once, as a removal, though the step keeps a copy.
    ASSERT_EQ(window->changes.size(), 1u);
    EXPECT_EQ(window->changes[0].oldToken, "[fullname]");
    EXPECT_TRUE(window->changes[0].newToken.empty());

    undoAsThePage();
    EXPECT_EQ(settings->getEmailSettings()->notification_message.custom.subject,
              "Typed: [fullname] asks");
}

TEST_F(SettingsStepsTest, ALineTheWindowGaveBackWithoutItsBlanksIsStillTheSteps)
{
    removal("[fullname]", "removed");
    const auto* settings = pm->formSettingsAdapter();
    ASSERT_EQ(settings->getEmailSettings()->notification_message.custom.subject, "New entry from ");
    // The window shows the subject and hands it back as it does every line.
    window->typedSubject = "New entry from";
    undoAsThePage();
    EXPECT_EQ(settings->getEmailSettings()->notification_message.custom.subject,
              "New entry from [fullname]");
}

TEST_F(SettingsStepsTest, ARenameUndoneAndRedoneKeepsItsTokens)
{
    pm->updateNameInSettings("[fullname]", "[person]");
    pm->pushUndo("renamed");
    const wxString renamed = texts();
    EXPECT_NE(renamed, original);
    undoAsThePage({{"[person]", "[fullname]"}});
    EXPECT_EQ(texts(), original);
    pm->redo();
    pm->updateNameInSettings("[fullname]", "[person]");
    pm->endHistoryStep();
    EXPECT_EQ(texts(), renamed);
}

TEST_F(SettingsStepsTest, NamesThePageTellsWhileApplyingAnUndoBelongToNoStep)
{
    pm->updateNameInSettings("[fullname]", "[person]");
    pm->pushUndo("renamed");
    // Typed in the settings window after the rename: the page's undo renames
    // it back too, as it tells the name it changes.
    RedirectSettings redirect = *pm->formSettingsAdapter()->getRedirectSettings();
    redirect.inline_message = "Bye [person]";
    pm->formSettingsAdapter()->setRedirectSettings(&redirect);
    undoAsThePage({{"[person]", "[fullname]"}});
    EXPECT_EQ(pm->formSettingsAdapter()->getRedirectSettings()->inline_message, "Bye [fullname]");

    // The next step of the page names no field: its undo changes no setting.
    pm->pushUndo("moved");
    const wxString before = texts();
    undoAsThePage();
    EXPECT_EQ(texts(), before);
}

TEST_F(SettingsStepsTest, AFieldAnUndoTookOutGetsItsTokensBackWithTheRedo)
{
    // A duplicate or a pasted copy: its own name, which nothing names yet;
    // then the person names it in the settings.
    pm->pushUndo("copy added");
    RedirectSettings redirect = *pm->formSettingsAdapter()->getRedirectSettings();
    redirect.inline_message = "Thanks [fullname2]";
    pm->formSettingsAdapter()->setRedirectSettings(&redirect);
    const auto inlineMessage = [&]() {
        return pm->formSettingsAdapter()->getRedirectSettings()->inline_message;
    };

    // Undone, the copy leaves the form and the page tells its name gone.
    undoAsThePage({{"[fullname2]", ""}});
    EXPECT_EQ(inlineMessage(), "Thanks ");
    // Redone, it comes back, and so does what named it.
    pm->redo();
    pm->endHistoryStep();
    EXPECT_EQ(inlineMessage(), "Thanks [fullname2]");
    undoAsThePage({{"[fullname2]", ""}});
    EXPECT_EQ(inlineMessage(), "Thanks ");
}

TEST_F(SettingsStepsTest, APasteTakingBackACutNameBringsBackWhatTheCutTookAsPartOfItsStep)
{
    removal("[fullname]", "cut");
    const wxString cut = texts();
    pm->pushUndo("another field selected and moved");

    pm->restoreNameInSettings("[fullname]");
    pm->pushUndo("pasted");
    EXPECT_EQ(texts(), original);

    undoAsThePage();
    EXPECT_EQ(texts(), cut);
    pm->redo();
    pm->endHistoryStep();
    EXPECT_EQ(texts(), original);

    // A name no removal took out brings nothing.
    pm->restoreNameInSettings("[nobody]");
    pm->pushUndo("pasted again");
    undoAsThePage();
    EXPECT_EQ(texts(), original);
}

TEST_F(SettingsStepsTest, ACutNeverPastedActsAsADeleteAndAnotherProjectForgetsIt)
{
    removal("[email]", "cut");
    EXPECT_EQ(pm->formSettingsAdapter()->getEmailSettings()->auto_response_message.to, "");
    const FormSettingsGroups cut = pm->formSettingsAdapter()->groups();

    // The same texts in another project: the cut of the one before is not
    // its own.
    pm->newProject();
    pm->formSettingsAdapter()->replaceGroups(cut);
    pm->restoreNameInSettings("[email]");
    EXPECT_EQ(pm->formSettingsAdapter()->getEmailSettings()->auto_response_message.to, "");
}

// A cut pasted back after another removal from the same texts: each text gets
// the pasted field's name back where it stood, and the other removal stays.
TEST_F(SettingsStepsTest, ACutPastedBackAfterAnotherRemovalTakesItsPlaceInEveryText)
{
    removal("[fullname]", "cut");
    removal("[topic]", "deleted");
    gui.clear();
    pm->restoreNameInSettings("[fullname]");
    pm->pushUndo("pasted");

    const auto* settings = pm->formSettingsAdapter();
    const EmailSettings::NotifMessage& n = settings->getEmailSettings()->notification_message;
    EXPECT_EQ(n.custom.subject, "New entry from [fullname]");
    EXPECT_EQ(n.custom.body, "<p>[fullname] asks about  from [email]</p>");
    EXPECT_EQ(settings->getRedirectSettings()->inline_message, "Thank you, [fullname]");
    EXPECT_EQ(settings->getPaymentSettings()->confirmpayment,
              "<p>[fullname] paid [ticket_price] for [ticket_invoicetext]</p>");
    EXPECT_EQ(gui.count("displayAlert"), 0u);

    // Undone, the paste takes out only what it brought.
    undoAsThePage();
    EXPECT_EQ(n.custom.body, "<p> asks about  from [email]</p>");
    undoAsThePage();
    undoAsThePage();
    EXPECT_EQ(texts(), original);
}

// A removal undone after the person edited a text it changed: the name goes
// back into the edited text, and the edit stays.
TEST_F(SettingsStepsTest, ARemovalUndoneAfterAnEditOfTheTextPutsTheNameBackIntoTheEdit)
{
    removal("[fullname]", "removed");
    window->typedSubject = "New entry from  now";
    undoAsThePage();
    const auto* settings = pm->formSettingsAdapter();
    EXPECT_EQ(settings->getEmailSettings()->notification_message.custom.subject,
              "New entry from [fullname] now");
    // Redone and undone again, the edit stays with it.
    pm->redo();
    pm->updateNameInSettings("[fullname]", wxString());
    pm->endHistoryStep();
    EXPECT_EQ(settings->getEmailSettings()->notification_message.custom.subject,
              "New entry from  now");
    undoAsThePage();
    EXPECT_EQ(settings->getEmailSettings()->notification_message.custom.subject,
              "New entry from [fullname] now");
}

// A text rewritten around the name, or emptied, cannot take it back: the
// person is told once which texts no longer name it.
TEST_F(SettingsStepsTest, TextsThatCannotTakeTheirNameBackAreToldOnce)
{
    removal("[fullname]", "removed");
    RedirectSettings redirect = *pm->formSettingsAdapter()->getRedirectSettings();
    redirect.inline_message = "We got it, bye";
    pm->formSettingsAdapter()->setRedirectSettings(&redirect);
    window->typedSubject = "Something else";
    gui.clear();

    undoAsThePage();
    const auto* settings = pm->formSettingsAdapter();
    EXPECT_EQ(settings->getRedirectSettings()->inline_message, "We got it, bye");
    EXPECT_EQ(settings->getEmailSettings()->notification_message.custom.subject, "Something else");
    EXPECT_EQ(settings->getEmailSettings()->notification_message.custom.body,
              "<p>[fullname] asks about [topic] from [email]</p>");
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    const wxString told = gui.lastCall("displayAlert").args.at(0);
    EXPECT_TRUE(told.StartsWith(pm->getLocalizedString(LS_NAMES_NOT_BACK).BeforeFirst('{')))
        << told;
    EXPECT_NE(told.Find("Notification Email, Subject: [fullname]"), wxNOT_FOUND) << told;
    EXPECT_NE(told.Find("Confirm Options, inline message: [fullname]"), wxNOT_FOUND) << told;
    EXPECT_EQ(told.Find("message: [fullname]\nNotification Email, message"), wxNOT_FOUND);
    EXPECT_EQ(told.Find("{0}"), wxNOT_FOUND);

    // A paste that finds a text emptied says so as well.
    removal("[email]", "cut");
    EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
    email.auto_response_message.to = "someone@example.com";
    pm->formSettingsAdapter()->setEmailSettings(&email);
    gui.clear();
    pm->restoreNameInSettings("[email]");
    pm->pushUndo("pasted");
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_NE(gui.lastCall("displayAlert").args.at(0).Find("Confirm Email, To: [email]"),
              wxNOT_FOUND);
    EXPECT_EQ(settings->getEmailSettings()->auto_response_message.to, "someone@example.com");
    EXPECT_EQ(settings->getEmailSettings()->notification_message.replyto, "[email]");
}

// A text that still names the field elsewhere but lost one of its places is
// told, with how many.
TEST_F(SettingsStepsTest, ATextThatLostOneOfItsPlacesIsTold)
{
    EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
    email.notification_message.custom.body = "<p>Dear [fullname],</p><p>[fullname] wrote</p>";
    pm->formSettingsAdapter()->setEmailSettings(&email);
    removal("[fullname]", "removed");
    email = *pm->formSettingsAdapter()->getEmailSettings();
    email.notification_message.custom.body = "<p>Dear,</p><p> wrote</p>";
    pm->formSettingsAdapter()->setEmailSettings(&email);
    gui.clear();

    undoAsThePage();
    EXPECT_EQ(pm->formSettingsAdapter()->getEmailSettings()->notification_message.custom.body,
              "<p>Dear,</p><p>[fullname] wrote</p>");
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_NE(gui.lastCall("displayAlert")
                  .args.at(0)
                  .Find("Notification Email, message: [fullname] (1 of its 2 places)"),
              wxNOT_FOUND)
        << gui.lastCall("displayAlert").args.at(0);
}

// The page renames a field back after the undo of its rename has merged the
// texts: what that rename names again is not missing, and nothing is told.
TEST_F(SettingsStepsTest, WhatTheUndoneRenameNamesAgainIsNotTold)
{
    pm->updateNameInSettings("[fullname]", "[person]");
    pm->pushUndo("renamed");
    // A body rewritten further than the merge follows: only the page's
    // rename finds the name in it.
    wxString body;
    for (int i = 0; i < 3000; ++i)
        body += wxString::Format("w%d ", (i * 7) % 10);
    EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
    email.notification_message.custom.body = "<p>[person]</p>" + body;
    pm->formSettingsAdapter()->setEmailSettings(&email);
    gui.clear();

    undoAsThePage({{"[person]", "[fullname]"}});
    EXPECT_EQ(pm->formSettingsAdapter()->getEmailSettings()->notification_message.custom.body,
              "<p>[fullname]</p>" + body);
    EXPECT_EQ(gui.count("displayAlert"), 0u) << gui.lastCall("displayAlert").args.at(0);
}

TEST_F(SettingsStepsTest, UndoPastTheSaveBringsTheNameBackIntoWhatWasTypedAfterTheSave)
{
    removal("[fullname]", "removed");
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    window->typedSubject = "New entry from  (urgent)";
    EXPECT_EQ(pm->undo(), "");
    pm->revertBeforeSave();
    EXPECT_EQ(pm->formSettingsAdapter()->getEmailSettings()->notification_message.custom.subject,
              "New entry from [fullname] (urgent)");
}

TEST_F(SettingsStepsTest, UndoPastTheSaveBringsBackTheSettingsOfTheStep)
{
    removal("[fullname]", "removed");
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    EXPECT_EQ(pm->undo(), "");
    pm->revertBeforeSave();
    EXPECT_EQ(gui.lastCall("doUndo").args, Args{"removed"});
    EXPECT_EQ(texts(), original);
    EXPECT_TRUE(pm->isThereChanges());
}

} // namespace
