// Preview, exports and publishing of ProjectManager over the recording
// fakes: the requests on never-saved, changed and saved projects, the
// errors-and-warnings stop, what each confirmation hands the platform and
// the result windows, failed exports, the confirmation snippet and the start
// of a hosting transfer. The folders the real FileSystem writes for these
// calls are in tests/platform/ProjectManagerExports_test.cpp.

#include "ProjectManagerTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using pmtest::ProjectManagerTest;
using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

// One name in three roles: the form's hosting user in acceptableSettings and both the name and the
// user of the entry storeHostingAccount adds. The transfer tests get credentials when these agree,
// so change them together.
const wxString kHostingUser = "alice@example.com";
// The last test searches the log for this text, so it must not be part of a value that the log may
// print for another reason.
const wxString kHostingPassword = "hosting-secret-9Z";
// Ends in a slash because the tests append the encoded form name directly, as in "Order%20Form/".
const wxString kFormsAddress = "https://forms.example.com/alice/";

// Fixture for the export tests. The fakes record calls in order with their arguments as text, so a
// test sets up a project, runs one request or confirmation and compares the recorded calls
// literally. The helpers below bring the project into the states that the requests tell apart:
// settings with or without problems, lightbox on or off, saved or changed.
class ExportsTest : public ProjectManagerTest {
protected:
    // The base fixture is set up first because the answers go into its gui. The texts differ from
    // one another, so two swapped arguments in a recorded doPublish or result window call show up
    // as a mismatch.
    void SetUp() override
    {
        ProjectManagerTest::SetUp();
        gui.setAnswer("getHtmlForPreview", "<html>preview</html>");
        gui.setAnswer("getExampleForPublish", "<html>example</html>");
        gui.setAnswer("getValidationForClient", "var rules = 1;");
        gui.setAnswer("getValidationForServer", "{\"name\":{\"required\":true}}");
        gui.setAnswer("getPaymentsRulesForServer", "{\"price\":{}}");
        gui.setAnswer("getConditionalRulesForServer", "{\"cond\":{}}");
        gui.setAnswer("getImagesApplied", "logo.png|");
        gui.setAnswer("getHtmlForPublish", "<form>body</form>");
        gui.setAnswer("getHeadForPublish", "<link head>");
        gui.setAnswer("getColorboxBody", "<a>lightbox</a>");
        gui.setAnswer("getColorboxHeader", "<link lightbox>");
        gui.setAnswer("getManualIFrameCode", "<iframe/>");
    }

    // Settings every kind of export accepts: results go by email, and the
    // form has a hosting account.
    void acceptableSettings()
    {
        // Starts from the settings in force and changes one flag, whereas the hosting settings
        // below start from defaults, so whatever an earlier step put into them is dropped.
        EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
        email.notification_message.is_present = true;
        pm->formSettingsAdapter()->setEmailSettings(&email);
        ZentraSettings zentra;
        // Text here, a number in the transfer: hostingTransfer turns "4711" into the account id
        // 4711, and the last test expects that number in the log line.
        zentra.idSlug = "4711";
        zentra.userName = kHostingUser;
        zentra.urlSlug = kFormsAddress;
        pm->formSettingsAdapter()->setZentraSettings(&zentra);
    }

    void lightbox(bool on)
    {
        GeneralSettings general = *pm->formSettingsAdapter()->getGeneralSettings();
        general.colorboxenabled = on;
        // The name is set even when the lightbox is off. The cases with it off thus show that the
        // switch decides, because they expect an empty lightbox name in doPublish although the
        // settings hold one.
        general.colorboxname = "Smooth Grey";
        pm->formSettingsAdapter()->setGeneralSettings(&general);
    }

    void storeHostingAccount()
    {
        DServer server;
        server.name = kHostingUser;
        server.user = kHostingUser;
        server.password = kHostingPassword;
        // The stored entry is told apart from other servers by more than its name: the transfer
        // test adds one with protocol 0 under an account's name and expects no credentials from
        // it.
        server.protocol = 7;
        pm->settingsAdapter()->addServer(&server);
    }

    // A saved project without changes.
    void savedAndAcceptable(const wxString& name = "Contact.qv")
    {
        // Settings come before the save, since setting them counts as a change to the project. The
        // other way round the check for changes below would fail.
        acceptableSettings();
        savedAs(name);
        // A failed ASSERT leaves just this helper, not the calling test, which would go on with a
        // project in the wrong state. Look for this failure first when later ones follow it.
        ASSERT_FALSE(pm->isThereChanges());
    }

    wxString tempSettings() const { return fs->file(fs->pathTo(PathTempSettings, false)); }

    // The page texts asked, in order.
    std::vector<std::string> pageQueries() const
    {
        std::vector<std::string> names;
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test for "get". The build version is asked through a "get" call too, but is not a text
        // of the page.
        for (const RecordedCall& call : gui.calls())
            if (call.name.rfind("get", 0) == 0 && call.name != "getBuildVersion")
                names.push_back(call.name);
        return names;
    }
};

// One kind of export as the person asks for it: the method to call, the action that the sheet and
// the folder dialog receive to know what to go on with, and the gui call that asks for a save
// first.
struct Request {
    const char* label;
    void (ProjectManager::*request)();
    AfterSave action;
    const char* saveQuestion;
};

// The order counts. The settings-problems test picks entries by index: 0 is manual, 1 iFrame, 2
// automated and 3 publish. Append new kinds at the end, or adapt those indexes.
const Request kRequests[] = {
    {"manual export", &ProjectManager::manualExport, AfterSaveManualExport,
     "displaySaveBeforeManualExport"},
    {"manual iFrame export", &ProjectManager::manualIFrameExport, AfterSaveManualIFrameExport,
     "displaySaveBeforeManualIFrameExport"},
    {"automated export", &ProjectManager::automatedExport, AfterSaveAutomatedExport,
     "displaySaveBeforeAutomatedExport"},
    {"publish", &ProjectManager::zentrapublish, AfterSavePublish, "displaySaveBeforeZentraPublish"},
};

// The fakes keep arguments as text, so expected enum values and flag sets are written in decimal
// the same way before they are compared.
wxString number(long value)
{
    return wxString::Format("%ld", value);
}

// ---------------------------------------------------------------------------
// Requests

TEST_F(ExportsTest, ANeverSavedProjectIsOnlyAskedToBeSaved)
{
    // Settings with problems: a check would show the sheet.
    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.label);
        // Drops the recorded calls of the previous round but not the answers given in SetUp; later
        // tests clear the log and still get those texts back.
        gui.clear();
        fs->clearCalls();

        (pm.get()->*r.request)();

        // Comparing the whole list, not just the count of one call, also proves that no settings
        // check ran: a check would have asked the page for getValidationForServer.
        EXPECT_EQ(gui.callNames(), Names{r.saveQuestion});
        // The argument tells the two questions apart: "false" here for a project without a file,
        // "true" in the next test for one that has a file but holds changes.
        EXPECT_EQ(gui.lastCall(r.saveQuestion).args, Args{"false"});
        EXPECT_EQ(fs->count("compresSaveData"), 0u);
        EXPECT_EQ(fs->count("doPublish"), 0u);
    }
}

TEST_F(ExportsTest, AChangedProjectGetsTheNoticeWhileItIsSwitchedOn)
{
    savedAndAcceptable();
    pm->pushUndo("<form>changed</form>");
    // The test relies on the notice being on by default. Were it off, the request would save at
    // once and the expectations below would fail for a misleading reason.
    ASSERT_TRUE(pm->settingsAdapter()->showAlreadySavedMessage());

    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.label);
        gui.clear();
        fs->clearCalls();

        (pm.get()->*r.request)();

        EXPECT_EQ(gui.callNames(), Names{r.saveQuestion});
        EXPECT_EQ(gui.lastCall(r.saveQuestion).args, Args{"true"});
        EXPECT_EQ(fs->count("compresSaveData"), 0u);
        // The notice by itself saves nothing, so the project is still changed and the next request
        // in the loop meets the same state without another pushUndo.
        EXPECT_TRUE(pm->isThereChanges());
    }
}

TEST_F(ExportsTest, AChangedProjectIsSavedFirstThenCheckedThenAsksForAFolder)
{
    savedAndAcceptable();
    ASSERT_TRUE(pm->settingsAdapter()->setShowAlreadySavedMessage(false));

    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.label);
        // Done anew in each round because the request itself saves the project. Without a fresh
        // change the second request would take the path of an unchanged project and save nothing.
        pm->pushUndo("<form>changed</form>");
        gui.clear();
        fs->clearCalls();

        (pm.get()->*r.request)();

        EXPECT_EQ(fs->count("compresSaveData"), 1u);
        // The save goes to the project's own file without asking for a name.
        EXPECT_EQ(fs->lastCall("compresSaveData").args, Args{at("Contact.qv")});
        EXPECT_FALSE(pm->isThereChanges());
        EXPECT_EQ(gui.count(r.saveQuestion), 0u);
        const Names names = gui.callNames();
        // Saving reports the new state to the window through this call, so its position marks the
        // moment of the save. Calls looked for from here onwards are thereby proven to come after
        // it.
        const auto saved = std::find(names.begin(), names.end(), "thereisChanges");
        ASSERT_NE(saved, names.end());
        if (r.action == AfterSavePublish) {
            // No folder to choose: the upload set is written at once.
            EXPECT_EQ(gui.count("displayDirForExport"), 0u);
            EXPECT_EQ(fs->lastCall("doPublish").args.at(0), "");
            EXPECT_NE(std::find(saved, names.end(), "startTransfer"), names.end());
            // The transfer ends (the service cannot be reached) before the
            // next request.
            ASSERT_TRUE(gui.waitForCall("finishedProgress"));
        } else {
            // Being the last call, the folder question comes after both the save and the check.
            EXPECT_EQ(names.back(), "displayDirForExport");
            EXPECT_EQ(gui.lastCall("displayDirForExport").args, Args{number(r.action)});
            EXPECT_EQ(fs->count("doPublish"), 0u);
        }
    }

    // Settings changed into ones with problems: saved, then stopped by the
    // check.
    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.label);
        // Both faults are set in every round because the kinds are stopped by different ones: the
        // table in the next but one test has manual and iFrame stopped by missing results,
        // automated and publish by the missing account. With both in place, each of the four
        // requests finds a problem.
        const ZentraSettings noAccount;
        pm->formSettingsAdapter()->setZentraSettings(&noAccount);
        const EmailSettings noResults;
        pm->formSettingsAdapter()->setEmailSettings(&noResults);
        ASSERT_TRUE(pm->isThereChanges());
        gui.clear();
        fs->clearCalls();

        (pm.get()->*r.request)();

        EXPECT_EQ(fs->count("compresSaveData"), 1u);
        EXPECT_EQ(gui.callNames().back(), "displayErrorsAndWarningAlert");
        // The second argument is the action, which the sheet needs to continue with the export
        // that was asked for.
        EXPECT_EQ(gui.lastCall("displayErrorsAndWarningAlert").args.at(1), number(r.action));
        EXPECT_EQ(gui.count("displayDirForExport"), 0u);
        EXPECT_EQ(fs->count("doPublish"), 0u);
        // Puts the good settings back and saves them, so that the faulty ones set in the next
        // round are a real change again, as the assertion at its start demands.
        acceptableSettings();
        savedAs("Contact.qv");
    }
}

TEST_F(ExportsTest, ASavedProjectWithoutProblemsGoesStraightToTheFolder)
{
    savedAndAcceptable();

    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.label);
        gui.clear();
        fs->clearCalls();

        (pm.get()->*r.request)();

        EXPECT_EQ(fs->count("compresSaveData"), 0u);
        EXPECT_EQ(gui.count("displayErrorsAndWarningAlert"), 0u);
        if (r.action == AfterSavePublish) {
            EXPECT_EQ(fs->count("doPublish"), 1u);
            EXPECT_EQ(gui.count("startTransfer"), 1u);
            ASSERT_TRUE(gui.waitForCall("finishedProgress"));
        } else {
            // The check asks the page for its server rules even when it finds nothing, since
            // upload fields and list rules are judged by them. An empty result then leads to the
            // folder question without a sheet.
            EXPECT_EQ(gui.callNames(), (Names{"getValidationForServer", "displayDirForExport"}));
            EXPECT_EQ(gui.lastCall("displayDirForExport").args, Args{number(r.action)});
        }
    }
}

TEST_F(ExportsTest, SettingsProblemsStopAtTheSheetWhoseContinueGoesOn)
{
    struct Case {
        const char* label;
        std::function<void()> settings;
        // A reference into kRequests, which lives for the whole program, so the cases may keep it.
        const Request& request;
        std::uint32_t flags;
    };
    auto withoutResults = [this]() {
        acceptableSettings();
        // Takes away just the one way to receive results that acceptableSettings has switched on.
        // The hosting account stays, so the expected flags hold FSCHECK_NO_RESULTS alone.
        EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
        email.notification_message.is_present = false;
        pm->formSettingsAdapter()->setEmailSettings(&email);
    };
    auto withoutAccount = [this]() {
        acceptableSettings();
        const ZentraSettings none;
        pm->formSettingsAdapter()->setZentraSettings(&none);
    };
    // Two problems at once, a missing account and a database that the hosting ignores. The case
    // expects both flags joined in one number, which shows that the check goes on after its first
    // finding.
    auto accountAndDatabase = [this]() {
        acceptableSettings();
        ZentraSettings zentra;
        pm->formSettingsAdapter()->setZentraSettings(&zentra);
        DataSettings data = *pm->formSettingsAdapter()->getDataSettings();
        data.save_database.is_present = true;
        pm->formSettingsAdapter()->setDataSettings(&data);
    };
    // The page's rules of a form with one upload field more than PHP takes
    // files in one request.
    auto manyUploads = [this]() {
        acceptableSettings();
        wxString rules = "{\"name\":{\"type\":\"text\"}";
        // Runs up to and including the limit, which gives one field too many: with a limit of 20
        // it would write file0 to file20, 21 fields. The text field before the loop makes each
        // leading comma valid JSON and must not be counted as an upload.
        for (int n = 0; n <= kPhpMaxFileUploads; ++n)
            rules += wxString::Format(",\"file%d\":{\"type\":\"fileupload\"}", n);
        gui.setAnswer("getValidationForServer", rules + "}");
    };
    // A ticked list whose subscribe rule names a check box the form no
    // longer has.
    auto ruleOfARemovedBox = [this]() {
        acceptableSettings();
        MailChimpSettings lists;
        lists.apiKey = "0123456789abcdef-us6";
        MailChimpList list;
        list.listid = "l1";
        list.name = "Customers";
        list.is_present = true;
        // Nothing stands before the equals sign, which is how a rule looks once its element is
        // gone. The unsubscribe rule below still names the check box "optin" and a value that the
        // page's answer lists, so exactly one of the two rules fails.
        list.subscribe = "=Yes please";
        list.unsubscribe = "optin=No thanks";
        lists.lists.push_back(list);
        pm->formSettingsAdapter()->setMailChimpSettings(&lists);
        gui.setAnswer("getValidationForServer",
                      "{\"optin\":{\"type\":\"checkbox\",\"values\":[\"No thanks\"]}}");
    };
    const std::vector<Case> cases = {
        {"manual, a list rule of a removed element", ruleOfARemovedBox, kRequests[0],
         FSCHECK_LIST_RULE_NOT_HOLDING},
        {"publish, a list rule of a removed element", ruleOfARemovedBox, kRequests[3],
         FSCHECK_LIST_RULE_NOT_HOLDING},
        {"manual, no way to receive results", withoutResults, kRequests[0], FSCHECK_NO_RESULTS},
        {"iFrame, no way to receive results", withoutResults, kRequests[1], FSCHECK_NO_RESULTS},
        {"automated, no account", withoutAccount, kRequests[2], FSCHECK_NO_HOSTING_ACCOUNT},
        {"publish, no account and a database", accountAndDatabase, kRequests[3],
         FSCHECK_NO_HOSTING_ACCOUNT | FSCHECK_HOSTING_IGNORES_DATABASE},
        // Last: the page keeps these rules for the cases after it.
        {"manual, too many upload fields", manyUploads, kRequests[0], FSCHECK_TOO_MANY_UPLOADS},
        {"publish, too many upload fields", manyUploads, kRequests[3], FSCHECK_TOO_MANY_UPLOADS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new project comes first so that list rules, database settings and the like from the
        // previous case do not add their flags to this one.
        pm->newProject();
        c.settings();
        savedAs("Contact.qv");

        (pm.get()->*c.request.request)();

        // There is no clear before the request, yet exactly two calls are expected. This relies on
        // savedAs leaving the gui's log empty; a change to that helper would break this
        // comparison.
        EXPECT_EQ(gui.callNames(),
                  (Names{"getValidationForServer", "displayErrorsAndWarningAlert"}));
        EXPECT_EQ(gui.lastCall("displayErrorsAndWarningAlert").args,
                  (Args{number(c.flags), number(c.request.action)}));
        EXPECT_EQ(fs->count("doPublish"), 0u);
        // The temporary copy of the settings belongs to the confirmation, so a request stopped at
        // the sheet must not have written it.
        EXPECT_EQ(fs->count("saveFile"), 0u);
        // The notice names the rule as the Match Fields sheet shows it.
        if (c.flags & FSCHECK_LIST_RULE_NOT_HOLDING) {
            ASSERT_EQ(1u, pm->listRulesNotHolding().size());
            EXPECT_EQ("Customers", pm->listRulesNotHolding()[0].list);
            // False means that the subscribe rule is the one reported.
            EXPECT_FALSE(pm->listRulesNotHolding()[0].unsubscribe);
            EXPECT_EQ("(removed element) = Yes please",
                      pm->listRuleLabel(pm->listRulesNotHolding()[0].rule));
        }

        // The sheet's continue action.
        gui.clear();
        // Continuing must not run the check again, or the person would be held at the same sheet.
        // Publishing goes on to its confirmation directly, the others to the folder question, and
        // that question is then the one call recorded.
        if (c.request.action == AfterSavePublish) {
            pm->zentrapublishOK();
            EXPECT_EQ(fs->count("doPublish"), 1u);
            ASSERT_TRUE(gui.waitForCall("finishedProgress"));
        } else {
            pm->exportChooseDir(c.request.action);
            EXPECT_EQ(gui.callNames(), Names{"displayDirForExport"});
            EXPECT_EQ(gui.lastCall("displayDirForExport").args, Args{number(c.request.action)});
        }
    }
}

// ---------------------------------------------------------------------------
// Preview

TEST_F(ExportsTest, PreviewNeedsNoSaveAndShowsTheHintWhileItIsOn)
{
    // Each state is built on a new project, so "never saved" has nothing to do. The three must
    // behave alike, because a preview works from the page's texts and not from the project file.
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"never saved", [] {}},
        {"changed",
         [this] {
             savedAs("Contact.qv");
             pm->pushUndo("<form>changed</form>");
         }},
        {"saved", [this] { savedAs("Contact.qv"); }},
    };
    for (const auto& [label, state] : states) {
        SCOPED_TRACE(label);
        pm->newProject();
        state();
        // Switched on again in each round because the second half of the round switches it off,
        // and the setting is not part of the project that newProject replaces.
        ASSERT_TRUE(pm->settingsAdapter()->setShowAlertPreview(true));
        gui.clear();
        fs->clearCalls();

        pm->preview("/usr/bin/firefox");
        EXPECT_EQ(gui.callNames(), Names{"displayAlertPreview"});
        // The browser goes into the hint unchanged, and nothing is written while the hint is
        // shown.
        EXPECT_EQ(gui.lastCall("displayAlertPreview").args, Args{"/usr/bin/firefox"});
        EXPECT_EQ(fs->count("doPreview"), 0u);

        ASSERT_TRUE(pm->settingsAdapter()->setShowAlertPreview(false));
        gui.clear();
        pm->preview("");
        EXPECT_EQ(gui.callNames(), (Names{"getHtmlForPreview", "getValidationForClient"}));
        EXPECT_EQ(fs->lastCall("doPreview").args,
                  (Args{"<html>preview</html>", "var rules = 1;", ""}));
        // Even the changed project is not saved by a preview.
        EXPECT_EQ(fs->count("compresSaveData"), 0u);
    }
}

// ---------------------------------------------------------------------------
// Confirmations

TEST_F(ExportsTest, EachConfirmationWritesTheServerSettingsThenHandsThePlatformItsExport)
{
    struct Case {
        const char* label;
        std::function<void(ProjectManager&)> confirm;
        bool lightboxOn;
        Args example; // base, mode
        Args publish; // the twelve arguments of doPublish
    };
    const wxString chosen = at("sites");
    const wxString base = kFormsAddress + "Order%20Form/";
    // The exact text of the snippet has its own test further down, so the function may supply the
    // expected value here.
    const wxString confirm = pm->getConfirmHtml(base);
    // The seven arguments that do not depend on the kind of export: the project's file name, the
    // client and server rules, the payment and conditional rules, a flag and the images.
    const Args common = {"Order Form.qv",  "var rules = 1;", "{\"name\":{\"required\":true}}",
                         "{\"price\":{}}", "{\"cond\":{}}",  "false",
                         "logo.png|"};
    // Puts the twelve arguments together in the order doPublish takes them: folder and example
    // page, the seven common ones, then the hosting flag, the confirmation snippet and the
    // lightbox name, so 2 + 7 + 3.
    auto args = [&](const wxString& folder, bool forHosting, const wxString& confirmHtml,
                    const wxString& lightboxName) {
        Args a = {folder, "<html>example</html>"};
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), {forHosting ? "true" : "false", confirmHtml, lightboxName});
        return a;
    };
    // Watch the last two arguments. The manual export gets no lightbox name although the lightbox
    // is on, since its form goes into the page itself. The confirmation snippet goes to the
    // automated export alone; a publish is for the hosting too, but gets an empty one.
    const std::vector<Case> cases = {
        {"manual",
         [&](ProjectManager& p) { p.manualExportOK(chosen); },
         true,
         {"", "manual"},
         args(chosen, false, "", "")},
        {"iFrame, lightbox on",
         [&](ProjectManager& p) { p.manualIFrameExportOK(chosen); },
         true,
         {"", "manual_iframe"},
         args(chosen, false, "", "Smooth Grey")},
        {"iFrame, lightbox off",
         [&](ProjectManager& p) { p.manualIFrameExportOK(chosen); },
         false,
         {"", "manual_iframe"},
         args(chosen, false, "", "")},
        {"automated",
         [&](ProjectManager& p) { p.automatedExportOK(chosen); },
         true,
         {base, "automated"},
         args(chosen, true, confirm, "Smooth Grey")},
        {"publish",
         [&](ProjectManager& p) { p.zentrapublishOK(); },
         false,
         {"./", "publish"},
         args("", true, "", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pm->newProject();
        acceptableSettings();
        lightbox(c.lightboxOn);
        savedAs("Order Form.qv");

        c.confirm(*pm);

        // The server copy first, then the page's texts, each asked once.
        const Names effects = pmtest::namesOf(pmtest::effects(*fs));
        // Guards the two indexed reads below: with fewer effects the test stops here instead of
        // reading past the end.
        ASSERT_GE(effects.size(), 2u);
        EXPECT_EQ(effects[0], "saveFile");
        EXPECT_EQ(effects[1], "doPublish");
        EXPECT_EQ(fs->lastCall("saveFile").args.at(1), number(PathTempSettings));
        EXPECT_EQ(tempSettings(), pm->formSettingsAdapter()->getLastSettingsText());
        // The comparison above would also hold for two empty texts; the key proves that real
        // settings were written.
        EXPECT_NE(tempSettings().Find("\"formname\""), wxNOT_FOUND);

        EXPECT_EQ(gui.lastCall("getExampleForPublish").args, c.example);
        const Names queries = pageQueries();
        const Names expectedOrder = {"getExampleForPublish",         "getValidationForClient",
                                     "getValidationForServer",       "getPaymentsRulesForServer",
                                     "getConditionalRulesForServer", "getImagesApplied"};
        ASSERT_GE(queries.size(), expectedOrder.size());
        // Compares the first six queries only, because the result windows may ask for more texts
        // after the export. The assertion before it keeps the iterator inside the list.
        EXPECT_EQ(Names(queries.begin(), queries.begin() + 6), expectedOrder);
        EXPECT_EQ(fs->count("doPublish"), 1u);
        EXPECT_EQ(fs->lastCall("doPublish").args, c.publish);
    }
}

// The page a manual export makes posts to the front page the export writes
// beside the form's folder, named as the project's file is: the address must
// name those bytes, whatever letters the name holds and however they are
// written.
TEST_F(ExportsTest, AManualExportsPageNamesItsFrontPageAsTheFileIsNamed)
{
    acceptableSettings();
    // The first two names look the same but differ in bytes: one holds the single letter, C3 A7,
    // the other a plain c followed by a combining cedilla, CC A7. Each must keep its own bytes in
    // the address, so a conversion to one form would fail here. In the second literal the escape
    // ends before the u, which is no hex digit.
    const std::pair<const char*, const char*> cases[] = {
        {"Reçu", "Re%C3%A7u"},
        {"Rec\xCC\xA7u", "Rec%CC%A7u"},
        {"Façade Straße", "Fa%C3%A7ade%20Stra%C3%9Fe"},
    };
    for (const auto& [name, encoded] : cases) {
        savedAs(wxString::FromUTF8(name) + ".qv");
        pm->manualExportOK(at("sites"));
        // Index 2 is the project's file name, after the folder and the example page. It stays
        // unencoded, whereas the address checked next is percent-encoded.
        EXPECT_EQ(wxString::FromUTF8(name) + ".qv", fs->lastCall("doPublish").args.at(2));
        EXPECT_EQ(gui.lastCall("getHtmlForPublish").args,
                  (Args{wxString(encoded) + ".php", "manual"}));
    }
}

TEST_F(ExportsTest, ManualResultWindowsNameTheExportFolder)
{
    acceptableSettings();
    savedAs("Order Form.qv");

    pm->manualExportOK(at("sites"));
    EXPECT_EQ(gui.lastCall("getHtmlForPublish").args, (Args{"Order%20Form.php", "manual"}));
    // The window shows the path without its extension and with "_exported"
    // appended: the folder the platform wrote, not the chosen one. The
    // form goes into the page itself, without a lightbox.
    EXPECT_EQ(gui.lastCall("displayColorboxExportWin").args,
              (Args{"<form>body</form>", "<link head>", at("sites/Order Form.qv"),
                    number(ExportManualInPage)}));

    // The iFrame export in a lightbox, with or without a slash after the
    // chosen folder.
    lightbox(true);
    // Both spellings must give the same path with a single slash between the folder and the file
    // name.
    for (const wxString& folder : {at("sites"), at("sites/")}) {
        gui.clear();
        pm->manualIFrameExportOK(folder);
        EXPECT_EQ(gui.lastCall("getColorboxBody").args, Args{""});
        EXPECT_EQ(gui.lastCall("getColorboxHeader").args, Args{""});
        EXPECT_EQ(gui.lastCall("displayColorboxExportWin").args,
                  (Args{"<a>lightbox</a>", "<link lightbox>", at("sites/Order Form.qv"),
                        number(ExportManual)}));
        EXPECT_EQ(gui.count("displayManualIFrameExportWin"), 0u);
    }

    lightbox(false);
    gui.clear();
    pm->manualIFrameExportOK(at("sites"));
    // Unlike the lightbox window, this one receives the folder and the file name as two arguments.
    EXPECT_EQ(gui.lastCall("displayManualIFrameExportWin").args,
              (Args{"<iframe/>", at("sites"), "Order Form.qv"}));
    EXPECT_EQ(gui.count("displayColorboxExportWin"), 0u);
}

// The head code and the body code go into the same page of the person's:
// each names the form's files by the same base, and a form on the hosting
// service by its full address (a path would be relative to a page that lies
// anywhere). The lightbox of an automated export is the one whose files stay
// in the export folder, which its help has uploaded into the page's folder.
TEST_F(ExportsTest, EveryHeadCodeNamesTheFormsFilesWhereItsBodyCodeDoes)
{
    struct Case {
        const char* label;
        std::function<void(ProjectManager&)> confirm;
        bool lightboxOn;
        const char* headCall;
        const char* bodyCall;
        wxString base;
    };
    // The form's name is percent-encoded as one path segment and closed with a slash, so file
    // names can be appended to it.
    const wxString hosted = kFormsAddress + "Order%20Form/";
    const std::vector<Case> cases = {
        {"manual", [&](ProjectManager& p) { p.manualExportOK(at("sites")); }, false,
         "getHeadForPublish", "getHtmlForPublish", "Order%20Form.php"},
        {"automated", [&](ProjectManager& p) { p.automatedExportOK(at("sites")); }, false,
         "getHeadForPublish", "getHtmlForPublish", hosted},
        {"automated, lightbox", [&](ProjectManager& p) { p.automatedExportOK(at("sites")); }, true,
         "getColorboxHeader", "getColorboxBody", ""},
        {"publish, lightbox", [&](ProjectManager& p) { p.zentrapublishOK(); }, true,
         "getColorboxHeader", "getColorboxBody", hosted},
        {"iFrame, lightbox", [&](ProjectManager& p) { p.manualIFrameExportOK(at("sites")); }, true,
         "getColorboxHeader", "getColorboxBody", ""},
    };
    storeHostingAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pm->newProject();
        acceptableSettings();
        lightbox(c.lightboxOn);
        savedAs("Order Form.qv");
        gui.clear();

        c.confirm(*pm);

        // Asserted, not just expected, because the argument checks below read the last call by
        // name and need one to exist.
        ASSERT_EQ(gui.count(c.headCall), 1u);
        ASSERT_EQ(gui.count(c.bodyCall), 1u);
        EXPECT_EQ(gui.lastCall(c.headCall).args.at(0), c.base);
        EXPECT_EQ(gui.lastCall(c.bodyCall).args.at(0), c.base);
        // A hosting transfer ends when the service cannot be reached.
        if (gui.count("startTransfer") > 0) {
            ASSERT_TRUE(gui.waitForCall("finishedProgress"));
        }
    }
}

TEST_F(ExportsTest, AFailedExportIsReportedAndNeverShownAsDone)
{
    struct Case {
        const char* label;
        std::function<void(ProjectManager&)> confirm;
        const char* failing;
        const char* alertPart;
    };
    const std::vector<Case> cases = {
        {"manual", [&](ProjectManager& p) { p.manualExportOK(at("sites")); }, "doPublish",
         "could not be exported"},
        {"iFrame", [&](ProjectManager& p) { p.manualIFrameExportOK(at("sites")); }, "doPublish",
         "could not be exported"},
        {"automated", [&](ProjectManager& p) { p.automatedExportOK(at("sites")); }, "doPublish",
         "could not be exported"},
        {"publish", [&](ProjectManager& p) { p.zentrapublishOK(); }, "doPublish",
         "could not be prepared for publishing"},
        {"manual, settings copy not written",
         [&](ProjectManager& p) { p.manualExportOK(at("sites")); }, "saveFile",
         "could not be exported"},
        {"publish, settings copy not written", [&](ProjectManager& p) { p.zentrapublishOK(); },
         "saveFile", "could not be prepared for publishing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Results set on the fake last beyond the round. Without this reset the failure of the
        // previous case would also hit the save that prepares this one.
        fs->setResult("doPublish", true);
        fs->setResult("saveFile", true);
        pm->newProject();
        acceptableSettings();
        savedAs("Contact.qv");
        // Set after the save, so that preparing the project succeeds and the failure strikes
        // inside the confirmation.
        fs->setResult(c.failing, false);

        c.confirm(*pm);

        EXPECT_EQ(gui.count("displayAlert"), 1u);
        EXPECT_NE(gui.lastCall("displayAlert").args.at(0).Find(c.alertPart), wxNOT_FOUND);
        // getHtmlForPublish is in this list because its text is for the result window: asking for
        // it would mean that the export was taken as done.
        for (const char* success : {"displayColorboxExportWin", "displayManualIFrameExportWin",
                                    "getHtmlForPublish", "startTransfer"})
            EXPECT_EQ(gui.count(success), 0u) << success;
        // The settings copy is written before the export, so when it fails the platform must not
        // be asked to export at all.
        if (std::string(c.failing) == "saveFile") {
            EXPECT_EQ(fs->count("doPublish"), 0u);
        }
    }
}

// ---------------------------------------------------------------------------
// Confirmation snippet and hosting transfer

TEST_F(ExportsTest, ConfirmHtmlIsTheNineLinesAroundTheEscapedBase)
{
    const wxString base = "https://forms.example.com/alice/Order%20Form/";
    EXPECT_EQ(pm->getConfirmHtml(base),
              "<script type=\"text/javascript\" "
              "src=\"https://forms.example.com/alice/Order%20Form/confirm.js.php\"></script>\n"
              "<noscript>\n"
              "<html>\n"
              "<head></head>\n"
              "<body style=\"margin:0;\">\n"
              "<iframe src=\"https://forms.example.com/alice/Order%20Form/confirm.php\" "
              "allowtransparency=\"true\" scrolling=\"auto\" "
              "style=\"border:none;width:100%;height:100%;\" frameborder=\"0\"/>\n"
              "</body>\n"
              "</html>\n"
              "</noscript>\n");

    // An address cannot leave the attribute it stands in.
    const wxString hostile = "https://x.example/a?b=1&c=\"><script>alert('x')</script>/";
    const wxString escaped =
        "https://x.example/a?b=1&amp;c=&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;/";
    const wxString confirmHtml = pm->getConfirmHtml(hostile);
    EXPECT_EQ(confirmHtml.Find(hostile), wxNOT_FOUND);
    // The snippet's own opening tag carries attributes, so it does not match this search; a hit
    // could come from the address alone.
    EXPECT_EQ(confirmHtml.Find("<script>"), wxNOT_FOUND);
    EXPECT_NE(confirmHtml.Find("src=\"" + escaped + "confirm.js.php\""), wxNOT_FOUND);
    EXPECT_NE(confirmHtml.Find("src=\"" + escaped + "confirm.php\""), wxNOT_FOUND);
    size_t count = 0;
    // Counts the places that hold the escaped address, which must be just the two src attributes.
    // Starting one character further makes each search move on. Inside the loop the variable hides
    // the fixture's path helper of the same name.
    for (size_t at = confirmHtml.find(escaped); at != wxString::npos;
         at = confirmHtml.find(escaped, at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST_F(ExportsTest, TransferArgumentsComeFromTheFormAndTheStoredAccount)
{
    acceptableSettings();
    storeHostingAccount();
    savedAs("Order Form.qv");

    ProjectManager::HostingTransfer t = pm->hostingTransfer(true, at("sites"), ExportAutomated);
    EXPECT_EQ(t.user, kHostingUser);
    EXPECT_EQ(t.password, kHostingPassword);
    EXPECT_EQ(t.accountId, 4711);
    EXPECT_EQ(t.formsAddress, kFormsAddress);
    EXPECT_EQ(t.uploadFolder, fs->pathTo(PathTempUpload, false));
    EXPECT_TRUE(t.automated);
    EXPECT_EQ(t.resourcesVersion, SettingsAdapter::kMinZentraResourcesVersion);
    // The chosen folder plus the project's name without its extension. It is a path on disk, so
    // the space stays a space, unlike in the web address.
    EXPECT_EQ(t.localFolder, at("sites/Order Form"));
    EXPECT_EQ(t.type, ExportAutomated);

    EXPECT_EQ(pm->hostingTransfer(true, at("sites/"), ExportAutomatedLightbox).localFolder,
              at("sites/Order Form"));
    // The publish has no folder of its own.
    t = pm->hostingTransfer(false, "", ExportPublish);
    // Without a chosen folder the name stands alone, with no slash before it.
    EXPECT_EQ(t.localFolder, "Order Form");
    EXPECT_FALSE(t.automated);

    struct Slug {
        const char* idSlug;
        long accountId;
    };
    // The id is read from the leading digits: "123abc" gives 123, "007" gives 7. Text without
    // leading digits gives 0, and so does a number too large for the type, which must not end up
    // as the largest value.
    for (const Slug& s : {Slug{"123abc", 123}, Slug{"", 0}, Slug{"abc", 0}, Slug{"007", 7},
                          Slug{"99999999999999999999999", 0}}) {
        ZentraSettings zentra = *pm->formSettingsAdapter()->getZentraSettings();
        zentra.idSlug = s.idSlug;
        pm->formSettingsAdapter()->setZentraSettings(&zentra);
        EXPECT_EQ(pm->hostingTransfer(false, "", ExportPublish).accountId, s.accountId) << s.idSlug;
    }

    // An account that is not stored: the sign-in runs without credentials.
    ZentraSettings zentra = *pm->formSettingsAdapter()->getZentraSettings();
    // No server is stored under this name yet, so user and password must both come back empty
    // instead of falling back to the account stored at the start.
    zentra.userName = "bob@example.com";
    pm->formSettingsAdapter()->setZentraSettings(&zentra);
    t = pm->hostingTransfer(false, "", ExportPublish);
    EXPECT_EQ(t.user, "");
    EXPECT_EQ(t.password, "");

    // A file-transfer server that happens to carry the account's name: its
    // password must not go to the hosting service.
    DServer ftp;
    ftp.name = "bob@example.com";
    ftp.user = "bob";
    ftp.password = "ftp-secret";
    ftp.protocol = 0;
    pm->settingsAdapter()->addServer(&ftp);
    t = pm->hostingTransfer(false, "", ExportPublish);
    EXPECT_EQ(t.user, "");
    EXPECT_EQ(t.password, "");
}

TEST_F(ExportsTest, HostingConfirmationsStartTheTransferWithTheirKind)
{
    struct Case {
        const char* label;
        std::function<void(ProjectManager&)> confirm;
        bool lightboxOn;
        wxString transfer; // the log line of the start
    };
    const wxString upload = fs->pathTo(PathTempUpload, false);
    // Builds the complete log line, so a wrong kind, flag, account, address or folder fails the
    // case. The local folder is the full path for an automated export and the bare "Order" for a
    // publish.
    auto line = [&](ExportType type, const char* automated, const wxString& local) {
        return wxString::Format("Hosting transfer: kind %d, automated %s, account 4711, "
                                "address \"%s\", upload folder \"%s\", local folder \"%s\"",
                                static_cast<int>(type), automated, kFormsAddress, upload, local);
    };
    const std::vector<Case> cases = {
        {"automated", [&](ProjectManager& p) { p.automatedExportOK(at("sites")); }, false,
         line(ExportAutomated, "yes", at("sites/Order"))},
        {"automated, lightbox", [&](ProjectManager& p) { p.automatedExportOK(at("sites")); }, true,
         line(ExportAutomatedLightbox, "yes", at("sites/Order"))},
        {"publish", [&](ProjectManager& p) { p.zentrapublishOK(); }, false,
         line(ExportPublish, "no", "Order")},
        {"publish, lightbox", [&](ProjectManager& p) { p.zentrapublishOK(); }, true,
         line(ExportPublishLightbox, "no", "Order")},
    };
    storeHostingAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pm->newProject();
        acceptableSettings();
        lightbox(c.lightboxOn);
        savedAs("Order.qv");
        // Cleared after the save, so that what is found later stems from this confirmation. It
        // matters for the resources version line, which reads the same in all four cases and could
        // otherwise be left from the one before.
        log.clear();

        c.confirm(*pm);

        EXPECT_TRUE(log.contains(c.transfer)) << c.transfer;
        // The hosting adapter took over: its publish window runs, and ends
        // when the service cannot be reached.
        EXPECT_EQ(gui.count("startTransfer"), 1u);
        // The transfer goes on after the confirmation has returned, so the test has to wait for
        // its end. Otherwise its late calls could land in the log of the next case.
        ASSERT_TRUE(gui.waitForCall("finishedProgress"));
        EXPECT_EQ(gui.callNames().back(), "finishedProgress");
        // wxWidgets holds back messages logged on other threads until the log is flushed. The
        // flush has to come before the searches below, both for the line that must be there and
        // for the password that must not.
        wxLog::FlushActive();
        EXPECT_TRUE(log.contains(wxString::Format("LOG_RESOURCES_VERSION_ZENTRA: %d",
                                                  SettingsAdapter::kMinZentraResourcesVersion)));
        EXPECT_FALSE(log.contains(kHostingPassword));
        // A transfer that ended without reaching the service must not be followed by the window
        // with the finished code.
        EXPECT_EQ(gui.count("displayColorboxExportWin"), 0u);
    }
}

} // namespace
