// The settings window's controller: loading, the toolbar and the log-in views,
// refreshing, opening for an export problem, and key status with the export
// or publish that waited for the window (over the real project core, saves
// and exports included).

#include "SettingsControllerFixture.h"

#include <functional>

using namespace settingstest;
using pmplatform::member;
using pmplatform::parseJson;

namespace {

// The window is built lazily: the controller exists without one until showWindow. Loading happens
// once, so the second call further down leaves a single show entry.
TEST_F(SettingsControllerTest, TheFirstShowLoadsEveryPanelInOrderThenShowsGeneral)
{
    EXPECT_FALSE(controller->isWindowLoaded());
    EXPECT_FALSE(window);
    controller->showWindow();
    ASSERT_TRUE(window);
    // The mailing-list and form publishing panels choose their log-in view while they load, which
    // is why title and attach entries stand between the load entries. General loads last and is
    // then selected, so the views attached on the way do not stay. The list is compared whole,
    // including General's title set twice.
    const Journal expected = {
        "panels.setSettingsController",
        "panels.load(Email)",
        "panels.load(Data)",
        "panels.load(Redirect)",
        "panels.load(MailingLists)",
        "window.title(Mailing Lists)",
        "window.attach(MailingLists)",
        "panels.load(Payment)",
        "panels.load(FormPublishing)",
        "window.title(Form Publishing)",
        "window.attach(FormPublishing)",
        "panels.load(General)",
        "panels.setWebView",
        "window.select(General)",
        "window.title(General)",
        "window.title(General)",
        "window.attach(General)",
        "window.show",
    };
    EXPECT_EQ(expected, journal);
    EXPECT_EQ(&page, panels->page);
    EXPECT_EQ(controller.get(), panels->controller);
    // Every panel has to get the same project manager and the controller as its host, as a panel
    // reaches the application through that host.
    for (PanelSlot slot :
         {PanelSlot::Email, PanelSlot::Data, PanelSlot::Redirect, PanelSlot::FormPublishing,
          PanelSlot::MailingLists, PanelSlot::Payment, PanelSlot::General}) {
        EXPECT_EQ(pm.get(), panels->recording(slot)->manager()) << slotName(slot);
        EXPECT_EQ(controller.get(), panels->recording(slot)->host()) << slotName(slot);
    }

    // Shown again: nothing loads again.
    journal.clear();
    controller->showWindow();
    EXPECT_EQ(Journal{"window.show"}, journal);
}

TEST_F(SettingsControllerTest, PanelsThatDoNotExistAreSkipped)
{
    // With false, the form publishing and mailing-list panels are left out. Loading, refreshing
    // and applying each have to pass over the empty slots and keep the order of the five that
    // remain.
    make(false);
    controller->showWindow();
    EXPECT_EQ((Journal{"panels.load(Email)", "panels.load(Data)", "panels.load(Redirect)",
                       "panels.load(Payment)", "panels.load(General)"}),
              entries("panels.load"));
    journal.clear();
    controller->refresh();
    EXPECT_EQ((Journal{"panels.reset(Email)", "panels.load(Email)", "panels.reset(Data)",
                       "panels.load(Data)", "panels.reset(Redirect)", "panels.load(Redirect)",
                       "panels.reset(Payment)", "panels.load(Payment)", "panels.reset(General)",
                       "panels.load(General)"}),
              entries("panels."));
    journal.clear();
    // Loss of key status runs the same walk over the panels, now with one apply entry for each
    // existing panel.
    controller->windowDidResignKey();
    EXPECT_EQ((Journal{"panels.apply(Email)", "panels.apply(Data)", "panels.apply(Redirect)",
                       "panels.apply(Payment)", "panels.apply(General)"}),
              entries("panels."));
}

// The requests below can come before the window was ever shown. They are dropped without creating
// the window, and the two questions answer false without asking the panels.
TEST_F(SettingsControllerTest, BeforeTheWindowHasLoadedNothingReachesAPanel)
{
    // The fake panels would answer true from the start, so the false answers below can only come
    // from the controller's own check that the window has loaded.
    panels->paymentActive = true;
    panels->emailActive = true;
    controller->refresh();
    controller->openImportFromTlv(true);
    controller->setEmailTemplate("k", "<p>", true, false);
    controller->clearTLVTemplates(true);
    controller->tlvTemplateToSettings("/t", "k", "n", true);
    controller->applyAccountSuccess("a\t1\n");
    controller->updateNewsLetterTmpElement("a", "b");
    EXPECT_FALSE(controller->isPaymentActive());
    EXPECT_FALSE(controller->isEmailActive());
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(window);

    // After loading, the same questions get the panels' answers, and each request is passed on
    // with its arguments unchanged.
    loaded();
    EXPECT_TRUE(controller->isPaymentActive());
    EXPECT_TRUE(controller->isEmailActive());
    controller->openImportFromTlv(true);
    controller->setEmailTemplate("k", "<p>", true, false);
    controller->clearTLVTemplates(false);
    controller->tlvTemplateToSettings("/t", "k", "n", true);
    controller->applyAccountSuccess("a\t1\n");
    controller->updateNewsLetterTmpElement("a", "b");
    // Arrives at the panels under another name, saveCurrentPaymentOptions, as the expected journal
    // below shows.
    controller->savePaymentGatewayOption();
    controller->applyNewsLetterAccountSuccess();
    EXPECT_EQ(
        (Journal{"panels.openImportFromTlv(true)", "panels.setEmailTemplate(k,<p>,true,false)",
                 "panels.clearTLVTemplates(false)", "panels.tlvTemplateToSettings(/t,k,n,true)",
                 "panels.applyAccountSuccess(a\t1\n)", "panels.updateNewsLetterTmpElement(a,b)",
                 "panels.saveCurrentPaymentOptions", "panels.applyNewsLetterAccountSuccess"}),
        journal);
}

// Calls go through the IPanelHost reference, the way a panel makes them, and have to end up at the
// application object.
TEST_F(SettingsControllerTest, WhatThePanelsAskOfTheApplication)
{
    loaded();
    qvdesktop::ApplicationData edition;
    edition.setDisplayName("Talvio");
    // Set after the controller was made and the window loaded, so the check passes only if the
    // list is fetched from the application when a panel asks.
    app.tlvApps = {edition};
    qvsettings::IPanelHost& panelHost = *controller;
    // The text and the address behind the |#| mark reach the application as one string; the
    // controller does not split them.
    panelHost.displayAlert("Bad address|#|https://www.quorvel.com/help/emails");
    ASSERT_EQ(1u, panelHost.getTLVApps().size());
    EXPECT_EQ(wxString("Talvio"), panelHost.getTLVApps().front().displayName());
    EXPECT_EQ(std::vector<wxString>{"Bad address|#|https://www.quorvel.com/help/emails"},
              app.alerts);
}

// A toolbar action sets the title and attaches the view but does not select the item, so no select
// entry is expected in the first loop. The requests in the second loop come from elsewhere and
// have to select it themselves.
TEST_F(SettingsControllerTest, EachToolbarActionShowsItsPanelUnderItsTitle)
{
    loaded();
    struct Case {
        PanelId item;
        const char* title;
        PanelId view;
        Journal before; // what runs before the view is attached
    };
    // Confirm Options is the one row with work before the switch: its redirect data is updated
    // first, so the view is attached with current values.
    const Case cases[] = {
        {PanelId::NotificationEmail, "Notification Email", PanelId::NotificationEmail, {}},
        {PanelId::ConfirmEmail, "Confirm Email", PanelId::ConfirmEmail, {}},
        {PanelId::SavingData, "Saving Data", PanelId::SavingData, {}},
        {PanelId::ConfirmOptions,
         "Confirm Options",
         PanelId::ConfirmOptions,
         {"panels.updateRedirectData"}},
        {PanelId::FormPublishing, "Form Publishing", PanelId::FormPublishing, {}},
        {PanelId::MailingLists, "Mailing Lists", PanelId::MailingLists, {}},
        {PanelId::Payment, "Payment", PanelId::Payment, {}},
        {PanelId::General, "General", PanelId::General, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(panelName(c.item));
        journal.clear();
        controller->toolbarAction(c.item);
        // The expected journal is built from the row: the entries in before, then title, then
        // attach. Nothing else may run.
        Journal expected = c.before;
        expected.push_back("window.title(" + std::string(c.title) + ")");
        expected.push_back("window.attach(" + panelName(c.view) + ")");
        EXPECT_EQ(expected, journal);
        EXPECT_EQ(c.view, controller->activeView());
    }

    // The requests from outside the toolbar also highlight the item.
    struct Request {
        void (qvsettings::SettingsController::*show)();
        PanelId panel;
    };
    const Request requests[] = {
        {&qvsettings::SettingsController::showEmailNoticesPanel, PanelId::NotificationEmail},
        {&qvsettings::SettingsController::showAutoresponsePanel, PanelId::ConfirmEmail},
        {&qvsettings::SettingsController::showPaymentsPanel, PanelId::Payment},
    };
    for (const Request& r : requests) {
        journal.clear();
        ((*controller).*r.show)();
        EXPECT_EQ(r.panel, window->attached);
        EXPECT_EQ(r.panel, window->selected);
        ASSERT_FALSE(journal.empty());
        // The selection comes last, after the view has been attached.
        EXPECT_EQ("window.select(" + panelName(r.panel) + ")", journal.back());
    }
}

// The keys that switch panels go round the toolbar in its order, from the
// panel shown (either view of a panel is its item), selecting the item.
TEST_F(SettingsControllerTest, TheNeighbourPanelIsTheToolbarsNextOrLastRoundItsEnds)
{
    loaded();
    struct Case {
        PanelId shown;
        int step;
        PanelId next;
    };
    // A logged-in view counts as its toolbar item: from MailingListsLoggedIn, a step of 1 leads to
    // Payment and a step of -1 to ConfirmOptions. The ends join up, so General with -1 gives
    // FormPublishing, and FormPublishingLoggedIn with 1 gives General.
    const Case cases[] = {
        {PanelId::General, 1, PanelId::NotificationEmail},
        {PanelId::General, -1, PanelId::FormPublishing},
        {PanelId::ConfirmOptions, 1, PanelId::MailingLists},
        {PanelId::MailingListsLoggedIn, 1, PanelId::Payment},
        {PanelId::MailingListsLoggedIn, -1, PanelId::ConfirmOptions},
        {PanelId::FormPublishingLoggedIn, 1, PanelId::General},
        {PanelId::FormPublishing, -1, PanelId::Payment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(panelName(c.shown) + (c.step > 0 ? " forward" : " back"));
        // The logged-in views are no toolbar items, so they are reached through the calls their
        // panels use; the other views go through the toolbar action.
        if (c.shown == PanelId::MailingListsLoggedIn)
            controller->showNewsLetterLoggedInPanel();
        else if (c.shown == PanelId::FormPublishingLoggedIn)
            controller->showLoggedInPanel();
        else
            controller->toolbarAction(c.shown);
        // The step is counted from the view shown, so the row means nothing unless this view
        // really came up.
        ASSERT_EQ(c.shown, controller->activeView());
        controller->showNeighbourPanel(c.step);
        EXPECT_EQ(c.next, window->selected);
        // The active view may be a logged-in one while the selected item never is, so the view is
        // folded back to its item before comparing.
        EXPECT_EQ(c.next, controller->activeView() == PanelId::MailingListsLoggedIn
                              ? PanelId::MailingLists
                          : controller->activeView() == PanelId::FormPublishingLoggedIn
                              ? PanelId::FormPublishing
                              : controller->activeView());
        // The controller is shared by all rows and remembers the view last chosen, so both panels
        // go back to their log-in view. Without this, a logged-in choice would carry over into
        // later rows. The panel this leaves on show does not matter, as each row begins by showing
        // its own.
        controller->showNewsLetterLoggInPanel();
        controller->showLoggInPanel();
    }
}

// Form publishing and mailing lists each have two views. Choosing one shows it at once and also
// stores it, and the toolbar action later shows the stored view with the title that belongs to it.
TEST_F(SettingsControllerTest, TheLogInViewsAreRememberedAcrossPanels)
{
    loaded();
    // Form publishing: the view the panel chose on loading (log-in) until it
    // asks for the other one.
    controller->formPublishingSettings();
    EXPECT_EQ(PanelId::FormPublishing, window->attached);
    EXPECT_EQ(wxString("Form Publishing"), window->windowTitle);
    controller->showLoggedInPanel();
    EXPECT_EQ(PanelId::FormPublishingLoggedIn, window->attached);
    EXPECT_EQ(wxString("Form Publishing: Signed In"), window->windowTitle);
    // Going through General takes the view off the window, so the next call has to find the
    // logged-in view from what was stored.
    controller->generalSettings();
    controller->formPublishingSettings();
    EXPECT_EQ(PanelId::FormPublishingLoggedIn, window->attached);
    EXPECT_EQ(wxString("Form Publishing: Signed In"), window->windowTitle);
    controller->showLoggInPanel();
    EXPECT_EQ(PanelId::FormPublishing, window->attached);
    EXPECT_EQ(wxString("Form Publishing"), window->windowTitle);

    // Mailing lists: the log-in view is the default.
    controller->newsletterSettings();
    EXPECT_EQ(PanelId::MailingLists, window->attached);
    EXPECT_EQ(wxString("Mailing Lists"), window->windowTitle);
    controller->showNewsLetterLoggedInPanel();
    EXPECT_EQ(PanelId::MailingListsLoggedIn, window->attached);
    // The same view is titled from two entries of the text table: this one when the panel switches
    // to it, and LS_PANEL_LIST_CONFIG when the mailing-list action comes back to it.
    EXPECT_EQ(wxString::FromUTF8(text(LS_LIST_CONFIG_TITLE)), window->windowTitle);
    controller->paymentSettings();
    controller->newsletterSettings();
    EXPECT_EQ(PanelId::MailingListsLoggedIn, window->attached);
    EXPECT_EQ(wxString::FromUTF8(text(LS_PANEL_LIST_CONFIG)), window->windowTitle);
    controller->showNewsLetterLoggInPanel();
    EXPECT_EQ(PanelId::MailingLists, window->attached);
    EXPECT_EQ(wxString("Mailing Lists"), window->windowTitle);
}

TEST_F(SettingsControllerTest, RefreshRestoresEveryPanelInOrderAndKeepsThePanelShown)
{
    loaded();
    // A panel other than General, so that coming back to it can be told apart from the state after
    // a first load.
    controller->dataSettings();
    journal.clear();
    controller->refresh();
    // Each panel is reset right before its own load, rather than all being reset first. General
    // comes last, as in the first load, but here Payment goes before FormPublishing, as on the
    // first show too.
    const Journal restores = {
        "panels.reset(Email)",        "panels.load(Email)",           "panels.reset(Data)",
        "panels.load(Data)",          "panels.reset(Redirect)",       "panels.load(Redirect)",
        "panels.reset(MailingLists)", "panels.load(MailingLists)",    "panels.reset(Payment)",
        "panels.load(Payment)",       "panels.reset(FormPublishing)", "panels.load(FormPublishing)",
        "panels.reset(General)",      "panels.load(General)",
    };
    EXPECT_EQ(restores, entries("panels."));
    // The window updates itself after the panels and before the panel shown
    // comes back.
    const Journal shown = entries("window.");
    // Reloading makes some panels attach views of their own, so only the last three window entries
    // are checked; the size check keeps the subtraction from wrapping round.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ("window.update", shown[shown.size() - 3]);
    EXPECT_EQ("window.title(Saving Data)", shown[shown.size() - 2]);
    EXPECT_EQ("window.attach(SavingData)", shown.back());
}

// After the reload, refresh finds the panel to show by comparing the title from before with the
// known titles. Where none matches, it attaches nothing itself and the window keeps what the
// loading panels left there.
TEST_F(SettingsControllerTest, RefreshMatchesTheTitleShownBefore)
{
    struct Case {
        const char* name;
        std::function<void(qvsettings::SettingsController&)> show;
        bool mailingListLoggedIn;
        PanelId after;
        const char* title;
    };
    using C = qvsettings::SettingsController;
    // For "publishing logged in" the title before is "Form Publishing: Signed In", which matches
    // nothing. The form publishing panel loads after the mailing-list panel and picks its log-in
    // view again, so that view and its title "Form Publishing" are what remains.
    const Case cases[] = {
        {"general", [](C& c) { c.generalSettings(); }, false, PanelId::General, "General"},
        {"notification", [](C& c) { c.emailSettings(); }, false, PanelId::NotificationEmail,
         "Notification Email"},
        {"confirm", [](C& c) { c.autoresponseSettings(); }, false, PanelId::ConfirmEmail,
         "Confirm Email"},
        {"data", [](C& c) { c.dataSettings(); }, false, PanelId::SavingData, "Saving Data"},
        {"options", [](C& c) { c.redirectSettings(); }, false, PanelId::ConfirmOptions,
         "Confirm Options"},
        {"payment", [](C& c) { c.paymentSettings(); }, false, PanelId::Payment, "Payment"},
        // A form publishing title matches none: the view loading left stays.
        {"publishing", [](C& c) { c.formPublishingSettings(); }, false, PanelId::FormPublishing,
         "Form Publishing"},
        {"publishing logged in", [](C& c) { c.showLoggedInPanel(); }, false,
         PanelId::FormPublishing, "Form Publishing"},
        {"mailing lists", [](C& c) { c.newsletterSettings(); }, false, PanelId::MailingLists,
         "Mailing Lists"},
        // The configuration title runs the mailing-list action, which shows
        // the view chosen last.
        {"mailing list configuration", [](C& c) { c.showNewsLetterLoggedInPanel(); }, true,
         PanelId::MailingListsLoggedIn, "Mailing List Configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(true);
        // Set before loading, so that the first load and the reload in refresh see the same log-in
        // state.
        panels->mailingListLoggedIn = c.mailingListLoggedIn;
        loaded();
        c.show(*controller);
        controller->refresh();
        EXPECT_EQ(c.after, window->attached);
        EXPECT_EQ(c.after, controller->activeView());
        EXPECT_EQ(wxString::FromUTF8(c.title), window->windowTitle);
    }
}

// The flags name the problems that stopped an export. They are set before the window loads, and
// have to survive both loading and the choice of the panel, because closing the window still needs
// them.
TEST_F(SettingsControllerTest, ProblemFlagsOpenTheirPanelThenSelectItsItem)
{
    struct Case {
        int flags;
        // An empty value stands for flags that lead to no panel; title is then null and must not
        // be read.
        std::optional<PanelId> panel; // none: the panel shown stays
        const char* title;
    };
    // Where several bits are set, one panel wins. 0x45 is 0x40 | 0x4 | 0x1 and opens
    // FormPublishing, so 0x1 goes before 0x40 and 0x4. 0x38 is 0x20 | 0x10 | 0x8 and opens
    // SavingData. 0x80 and 0 lead nowhere.
    const Case cases[] = {
        {0x42, PanelId::NotificationEmail, "Notification Email"},
        {0x40, PanelId::NotificationEmail, "Notification Email"},
        {0x45, PanelId::FormPublishing, "Form Publishing"},
        {0x4, PanelId::ConfirmEmail, "Confirm Email"},
        {0x38, PanelId::SavingData, "Saving Data"},
        {0x10, PanelId::SavingData, "Saving Data"},
        {0x80, std::nullopt, nullptr},
        {0, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        make(true);
        controller->setFlagsAndAction(c.flags, AfterSaveManualExport);
        loaded();
        controller->updatedSelectedView();
        EXPECT_EQ(c.flags, controller->iflags());
        EXPECT_EQ(AfterSaveManualExport, controller->closeAction());
        if (!c.panel) {
            // General is still there from the first load, and the empty journal shows that it was
            // not attached a second time.
            EXPECT_TRUE(journal.empty());
            EXPECT_EQ(PanelId::General, window->attached);
            EXPECT_EQ(PanelId::General, window->selected);
            continue;
        }
        // Exactly three entries, so the item is selected once and after its view is attached.
        ASSERT_EQ(3u, journal.size());
        EXPECT_EQ("window.title(" + std::string(c.title) + ")", journal[0]);
        EXPECT_EQ("window.attach(" + panelName(c.panel) + ")", journal[1]);
        EXPECT_EQ("window.select(" + panelName(c.panel) + ")", journal[2]);
    }

    // Runs on the controller of the last row, whose action is still AfterSaveManualExport, so the
    // zero below is a real change.
    controller->resetFlagsAndAction();
    EXPECT_EQ(0, controller->iflags());
    EXPECT_EQ(0, controller->closeAction());
}

TEST_F(SettingsControllerTest, BecomingKeyRefreshesTheEditorThenTheFieldsOfTheEmailPanels)
{
    loaded();
    controller->windowDidBecomeKey();
    EXPECT_EQ(1u, gui.count("refreshEditor"));
    // Gaining key status only brings fields up to date. No load, reset or apply entry may appear,
    // as a reload here could overwrite values still being typed.
    EXPECT_EQ((Journal{"panels.updateEmailData", "panels.updateRedirectData"}), journal);
}

// The export or publish that waited for the settings: which request of the
// project core it comes back as.
struct Resumed {
    int action;
    const char* name;
};
// The name is used twice: as the trace label and as part of the form name that the closing test
// looks for in the saved file.
const Resumed kResumed[] = {
    {AfterSaveManualExport, "manual export"},
    {AfterSavePublish, "hosting publish"},
    {AfterSaveAutomatedExport, "automated export"},
    {AfterSaveManualIFrameExport, "manual iFrame export"},
};

// The action of the request the core made after the settings: the folder
// panel, or the errors-and-warnings notice when the settings still have a
// problem; -1 when there was neither.
int requestedAction(const RecordingGui& gui, size_t& requests)
{
    // Set here rather than by the caller, so one variable can serve several calls. The returned
    // action is that of the last matching call, which is why callers check this count as well.
    requests = 0;
    int action = -1;
    for (const RecordedCall& call : gui.calls()) {
        if (call.name == "displayDirForExport") {
            ++requests;
            // The recorded arguments are texts. The action is the first argument here but the
            // second in the errors-and-warnings notice.
            action = static_cast<int>(std::stol(call.args.at(0).ToStdString()));
        } else if (call.name == "displayErrorsAndWarningAlert") {
            ++requests;
            action = static_cast<int>(std::stol(call.args.at(1).ToStdString()));
        } else if (call.name.rfind("displayColorbox", 0) == 0 ||
                   call.name.rfind("displayZentra", 0) == 0 ||
                   call.name.rfind("displaySaveBefore", 0) == 0) {
            // These notices are matched by the start of their name and carry no action that is
            // read here. They raise the count while the action stays as it was, so a caller
            // expecting no request catches them too.
            ++requests;
        }
    }
    return action;
}

// Closing runs as a chain: apply the panels, order the window out, save the project, then make the
// waiting request again. Each action goes through the whole chain, and the state it leaves is
// checked for a second, unwanted run.
TEST_F(SettingsControllerTest, ClosingTheWindowAppliesSavesAndResumesTheWaitingAction)
{
    for (const Resumed& r : kResumed) {
        SCOPED_TRACE(r.name);
        saved("order.qv");
        make(true);
        // The General panel writes this name into the project when it is applied. Finding it in
        // the saved file is what proves that the apply came before the save.
        panels->appliedFormName = wxString("Resumed ") + r.name;
        controller->setFlagsAndAction(0x2, r.action);
        loaded();
        controller->apply();

        EXPECT_EQ(kApplyAll, entries("panels."));
        EXPECT_EQ(1u, entries("window.orderOut").size());
        // Saved after the panels were applied: the file holds what the
        // General panel applied, and nothing is left unsaved.
        const Json::Value settingsFile = parseJson(member(form("order.qv"), "settings.json"));
        EXPECT_NE(std::string::npos,
                  settingsFile.toStyledString().find(std::string("Resumed ") + r.name + " 1"))
            << settingsFile.toStyledString();
        EXPECT_FALSE(pm->isThereChanges());
        // Then the request that waited, once.
        size_t requests = 0;
        // The call fills requests by reference, and the next line checks it: the right action on
        // its own would not rule out a second request.
        EXPECT_EQ(r.action, requestedAction(gui, requests));
        EXPECT_EQ(1u, requests);
        // Both values are cleared once the action has resumed, so a later close cannot start the
        // same export again.
        EXPECT_EQ(0, controller->closeAction());
        EXPECT_EQ(0, controller->iflags());

        // The loss of key status the closing brings applies nothing again:
        // the project stays as saved.
        journal.clear();
        // The recorded calls are dropped too, otherwise requestedAction would count the request
        // that was just checked.
        gui.clear();
        controller->windowDidResignKey();
        EXPECT_TRUE(entries("panels.").empty());
        requestedAction(gui, requests);
        EXPECT_EQ(0u, requests);
        EXPECT_FALSE(pm->isThereChanges());
        // One entry, from the loss of key status: the application is still told about the focus
        // although no panel is applied. The list is cleared because app is shared by all rows.
        EXPECT_EQ(std::vector<bool>{true}, app.focusFromSettings);
        app.focusFromSettings.clear();
    }
}

// The export waits for the settings of the project it was asked for: once
// another project has taken its place (the core refreshes the window when
// it loads one), closing the window exports nothing.
TEST_F(SettingsControllerTest, AnExportWaitingForTheWindowIsDroppedWhenTheProjectIsReplaced)
{
    saved("order.qv");
    saved("other.qv");
    // A new project and another opened file are the two ways the project can change under an open
    // window.
    const std::function<void()> replacements[] = {
        [this]() { pm->newProject(); },
        [this]() { pm->openProjectOK(wx(form("other.qv")), "other.qv", false); },
    };
    for (const auto& replace : replacements) {
        // Each pass leaves another project open, so the first one is opened again before the
        // export is set waiting for it.
        pm->openProjectOK(wx(form("order.qv")), "order.qv", false);
        controller->setFlagsAndAction(0x2, AfterSaveManualExport);
        loaded();
        replace();
        controller->refresh();
        // The waiting action and its flags are dropped at the refresh, before the window is
        // closed.
        EXPECT_EQ(0, controller->closeAction());
        EXPECT_EQ(0, controller->iflags());
        gui.clear();
        controller->apply();
        size_t requests = 0;
        requestedAction(gui, requests);
        EXPECT_EQ(0u, requests);
        // An action still waiting would bring up the save question for the new, never saved
        // project, so its absence shows that the close did not try to save either.
        EXPECT_EQ(0u, gui.count("displaySaveProject"));
    }
}

// No file is saved beforehand, so the project has no place to be saved to when the window closes.
TEST_F(SettingsControllerTest, ANeverSavedFormIsAskedForAFileFirst)
{
    controller->setFlagsAndAction(0x2, AfterSaveManualExport);
    loaded();
    controller->apply();
    // The save question comes first; the request finds the form unsaved and
    // asks again rather than exporting.
    const std::vector<std::string> calls = gui.callNames();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(1u, gui.count("displaySaveProject"));
    // The request was made and ended in its own question, so the folder panel does not appear. The
    // waiting action is used up all the same, and a later close will not repeat it.
    EXPECT_EQ(1u, gui.count("displaySaveBeforeManualExport"));
    EXPECT_EQ(0u, gui.count("displayDirForExport"));
    EXPECT_EQ(0, controller->closeAction());
}

TEST_F(SettingsControllerTest, NoActionWaitingOnlyApplies)
{
    saved("order.qv");
    make(true);
    loaded();
    controller->windowDidResignKey();
    // The whole journal is just the applies: the window is not ordered out. Without a waiting
    // action nothing is saved either, so the project is left with unsaved changes.
    EXPECT_EQ(kApplyAll, journal);
    EXPECT_TRUE(pm->isThereChanges());
    size_t requests = 0;
    requestedAction(gui, requests);
    EXPECT_EQ(0u, requests);
    EXPECT_EQ(std::vector<bool>{true}, app.focusFromSettings);
}

// Taking the shown values is an apply without a close: it neither hides the window, saves, nor
// resumes the waiting export. It works only while the window is up.
TEST_F(SettingsControllerTest, WhatTheOpenWindowShowsIsTakenOnRequestAndAMomentAfterAnEdit)
{
    saved("order.qv");
    make(true);
    // An export is set waiting from the start, so that each later step can show it was left alone.
    controller->setFlagsAndAction(0x2, AfterSaveManualExport);

    // Before the window is up there is nothing of the person's to take.
    controller->takeShownValues();
    controller->valuesEdited();
    EXPECT_TRUE(entries("panels.apply").empty());
    EXPECT_EQ(0, app.edits);
    EXPECT_FALSE(pm->isThereChanges());

    loaded();
    // Asked for by a command that ends or replaces the project: every
    // panel applied, the window stays, the waiting export stays waiting.
    controller->takeShownValues();
    // Only the entries of the panels are compared, and the project now holds changes that the file
    // does not.
    EXPECT_EQ(kApplyAll, entries("panels."));
    EXPECT_TRUE(pm->isThereChanges());
    EXPECT_EQ(AfterSaveManualExport, controller->closeAction());
    EXPECT_TRUE(app.focusFromSettings.empty());
    // The application is not told here, since the command that asked already knows; the count goes
    // up only after an edit.
    EXPECT_EQ(0, app.edits);
    size_t requests = 0;
    requestedAction(gui, requests);
    EXPECT_EQ(0u, requests);

    // A moment after an edit: applied, and the application told.
    journal.clear();
    controller->valuesEdited();
    EXPECT_EQ(kApplyAll, entries("panels."));
    EXPECT_EQ(1, app.edits);
    EXPECT_EQ(AfterSaveManualExport, controller->closeAction());

    // Closed: neither takes anything any more.
    controller->setFlagsAndAction(0, 0);
    controller->apply();
    journal.clear();
    controller->takeShownValues();
    controller->valuesEdited();
    EXPECT_TRUE(entries("panels.apply").empty());
    // Still the one edit counted while the window was open.
    EXPECT_EQ(1, app.edits);
}

TEST_F(SettingsControllerTest, LosingKeyStatusWhileOpenResumesNothing)
{
    // The window loses key status to a sign-in sheet, a pop-up, the main
    // window clicked or the window manager: the user is still at the
    // settings.
    saved("order.qv");
    make(true);
    // The stored settings are kept as text, to show later that losing key status applied the
    // panels without writing the file.
    const std::string before = member(form("order.qv"), "settings.json");
    controller->setFlagsAndAction(0x1, AfterSavePublish);
    loaded();
    controller->showZentraWrongAccountInfoMessage("https://www.quorvel.com/zentra/");
    journal.clear();

    // Twice, because a single loss could pass even if it used up the waiting action or stopped
    // later applies.
    for (int i = 0; i < 2; ++i) {
        controller->windowDidResignKey();
        EXPECT_EQ(kApplyAll, entries("panels."));
        journal.clear();
    }
    EXPECT_EQ(AfterSavePublish, controller->closeAction());
    EXPECT_EQ(0x1, controller->iflags());
    // Applied twice, yet the file is unchanged: the save belongs to closing the window, as
    // resuming does.
    EXPECT_EQ(before, member(form("order.qv"), "settings.json"));
    size_t requests = 0;
    requestedAction(gui, requests);
    EXPECT_EQ(0u, requests);
    // One entry for each loss of key status.
    EXPECT_EQ((std::vector<bool>{true, true}), app.focusFromSettings);

    // Closed: the publish is judged again.
    controller->apply();
    // The publish was still waiting after both losses, and the close now makes the request exactly
    // once.
    EXPECT_EQ(AfterSavePublish, requestedAction(gui, requests));
    EXPECT_EQ(1u, requests);
    EXPECT_EQ(0, controller->closeAction());
}

TEST_F(SettingsControllerTest, TheRealPanelsLoadWithTheWindow)
{
    // The product's panel set, without a display.
    auto product = std::make_unique<qvsettings::SettingsController>(
        *pm, &page, app, qvsettings::SettingsController::ViewFactory());
    // The view factory is empty, so no window is ever made and the controller has to run with a
    // null one. The panel set is the controller's own, and its named accessors must return the
    // same objects as the slots used for loading.
    ASSERT_NE(nullptr, product->panelSet());
    EXPECT_EQ(&product->panels(), product->panelSet());
    EXPECT_EQ(&product->panelSet()->formPublishing(),
              product->panels().panel(PanelSlot::FormPublishing));
    EXPECT_EQ(&product->panelSet()->newsLetter(), product->panels().panel(PanelSlot::MailingLists));
    product->showWindow();
    // Loaded means that the panels were loaded, not that a window exists, so this is true while
    // getWindow returns null.
    EXPECT_TRUE(product->isWindowLoaded());
    EXPECT_EQ(nullptr, product->getWindow());
    EXPECT_EQ(PanelId::General, product->activeView());
    // The form publishing panel chose its view as it loaded.
    EXPECT_EQ(PanelId::FormPublishing, product->lastFormPublishingView());
    // Refreshing, losing key status and closing all normally touch the window; here they have to
    // get through without one, and the close is allowed.
    product->refresh();
    product->windowDidResignKey();
    EXPECT_TRUE(product->windowShouldClose());
    // The fixture's controller was given fake panels, so it has no panel set of its own to return.
    EXPECT_EQ(nullptr, controller->panelSet());
}

// The window can outlive its controller, so it has to learn that the controller has gone before
// anything in it calls back. The flag is read before and after, which ties the change to the
// destruction.
TEST_F(SettingsControllerTest, TheWindowIsToldWhenTheControllerGoes)
{
    loaded();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->controlGone);
    controller.reset();
    EXPECT_TRUE(window->controlGone);
}

} // namespace
