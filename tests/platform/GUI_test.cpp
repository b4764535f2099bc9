// GUI without a display: every operation that goes to the application
// controller, with its arguments; the reports that the transfer worker thread
// hands to the main thread; the release of waiting reporters at shutdown;
// SettingsUI.

#include "FormSettingsAdapter.h"
#include "GUI.h"
#include "PlatformTestSupport.h"
#include "RecordingAppController.h"
#include "SettingsUI.h"

#include <wx/app.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace qvdesktop;

namespace {

using Args = std::vector<wxString>;

// Holds what a ControllerCall is compared on, its name and arguments. The thread flag is left out
// because the tests check it on the recorded calls separately.
struct Expected {
    std::string name;
    Args args;
};

// Writes each call as one line, name(arg,arg), so that a single string comparison covers the
// order, the number and the arguments of the calls, and a failure prints both lists readably. A
// saveDoc call with "5" and "Shop.qv" becomes saveDoc(5,Shop.qv). No calls give an empty string.
std::string describe(const std::vector<ControllerCall>& calls)
{
    std::string out;
    for (const ControllerCall& c : calls) {
        out += c.name + "(";
        for (size_t i = 0; i < c.args.size(); ++i)
            out += (i ? "," : "") + c.args[i].utf8_string();
        out += ")\n";
    }
    return out;
}

// Must keep exactly the layout of the overload for recorded calls, separators and line ends
// included, because the two results are compared with each other as plain text.
std::string describe(const std::vector<Expected>& calls)
{
    std::string out;
    for (const Expected& c : calls) {
        out += c.name + "(";
        for (size_t i = 0; i < c.args.size(); ++i)
            out += (i ? "," : "") + c.args[i].utf8_string();
        out += ")\n";
    }
    return out;
}

// Handles what other threads queued for the main thread until `done` holds.
void pumpUntil(const std::function<bool()>& done)
{
    // The condition is tested before each round and there is no time limit, so a caller must pass
    // a condition that the other thread is sure to reach once its queued work is handled.
    while (!done()) {
        // No event loop is running inside a test, so queued work is handled only by this call.
        // Without an application object there is nothing to pump and the loop merely yields.
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessPendingEvents();
        std::this_thread::yield();
    }
}

// Gives each test a new GUI wired to a recording controller and a MainThread. A test acts on gui
// and then reads the effects from controller and recorders. Members are destroyed in reverse order
// of declaration, so gui goes before hand and controller, the two objects it was given; keep it
// last.
class GuiTest : public ::testing::Test {
protected:
    // Declared first, so it is in place before the other members are built and is still there
    // while they are destroyed.
    qvplatformtest::Recorders recorders;
    RecordingAppController controller;
    MainThread hand;
    // Held by pointer so that a test can delete the GUI before the fixture ends, as the shutdown
    // test does.
    std::unique_ptr<GUI> gui = std::make_unique<GUI>(controller, hand);
};

// Each row runs one operation and lists all controller calls it may cause. Enum values arrive as
// decimal text and booleans as true or false: AfterSaveExit shows up as "5", AfterSavePublish as
// "8" and AfterSaveAutomatedExport as "9". Renumbering these enums therefore breaks the rows that
// use them.
TEST_F(GuiTest, EachOperationSendsItsControllerMessageWithItsArguments)
{
    struct Case {
        // Only a label for failure messages; the operation that really runs is the one called in
        // act.
        const char* operation;
        std::function<void(GUI&)> act;
        // The full list in order, queries included. An operation that asks for
        // getFolderNameExported must list that call too, ahead of the call that uses the answer.
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases = {
        {"displayOpenProject", [](GUI& g) { g.displayOpenProject(); }, {{"openDoc", {}}}},
        {"displaySaveProject",
         [](GUI& g) { g.displaySaveProject("Shop.qv", AfterSaveExit); },
         {{"saveDoc", {"5", "Shop.qv"}}}},
        {"displayOpenTheme", [](GUI& g) { g.displayOpenTheme(); }, {{"openTheme", {}}}},
        {"displayDirForExport",
         [](GUI& g) { g.displayDirForExport(AfterSaveAutomatedExport); },
         {{"showDirExport", {"9"}}}},
        {"displayImportEmail",
         [](GUI& g) { g.displayImportEmail(true); },
         {{"openImportFromTLV", {"true"}}}},
        // The kind is stored before the window is shown; the list is
        // [head, body, folder text].
        {"displayColorboxExportWin",
         [](GUI& g) {
             // The caller passes the body before the head, and the controller gets them the other
             // way round. The folder text is made from the path: /u/d/Form.html loses .html, gains
             // the suffix and arrives as /u/d/Form_exported. Swapping the two markup arguments
             // would still compile, as both are strings, so the row uses different texts for them.
             g.displayColorboxExportWin("<body>", "<head>", "/u/d/Form.html",
                                        ExportPublishLightbox);
         },
         {{"setExporType", {"5"}},
          {"getFolderNameExported", {}},
          {"showColorboxExportWin", {"<head>", "<body>", "/u/d/Form_exported"}}}},
        {"displayAutomatedExportWin",
         [](GUI& g) { g.displayAutomatedExportWin("b", "h", "/u/d/Form"); },
         {{"getFolderNameExported", {}},
          {"showAutomatedExportSuccessWin", {"h", "b", "/u/d/Form_exported"}}}},
        {"displayZentraPublishWin",
         [](GUI& g) { g.displayZentraPublishWin("<iframe>", "https://forms.example/f/"); },
         {{"showZentraPublishWin", {"<iframe>", "https://forms.example/f/"}}}},
        {"displayManualIFrameExportWin",
         [](GUI& g) { g.displayManualIFrameExportWin("<code>", "/u/d", "Form.html"); },
         {{"getFolderNameExported", {}},
          {"showManualIFrameExportWin", {"<code>", "/u/d/Form_exported"}}}},
        {"displaySaveBeforeManualExport",
         [](GUI& g) { g.displaySaveBeforeManualExport(true); },
         {{"showSaveBeforeManualExport", {"true"}}}},
        {"displaySaveBeforeManualIFrameExport",
         [](GUI& g) { g.displaySaveBeforeManualIFrameExport(false); },
         {{"showSaveBeforeManualIFrameExport", {"false"}}}},
        {"displaySaveBeforeAutomatedExport",
         [](GUI& g) { g.displaySaveBeforeAutomatedExport(true); },
         {{"showSaveBeforeAutomatedExport", {"true"}}}},
        {"displaySaveBeforeZentraPublish",
         [](GUI& g) { g.displaySaveBeforeZentraPublish(false); },
         {{"showSaveBeforeZentraPublish", {"false"}}}},
        // No main window is bound here.
        {"displayAlertPreview",
         [](GUI& g) { g.displayAlertPreview("/usr/bin/firefox"); },
         {{"showAlertPreview", {"no window", "/usr/bin/firefox"}}}},
        {"displayErrorsAndWarningAlert",
         [](GUI& g) { g.displayErrorsAndWarningAlert(6, AfterSavePublish); },
         {{"showAlerErrorsAndWarnings", {"no window", "6", "8"}}}},
        {"displayNotExistsProject",
         [](GUI& g) { g.displayNotExistsProject(); },
         {{"displaysNotExistsProject", {}}}},
        {"displayProjectChanged",
         [](GUI& g) {
             // Here path, file name, follow-up action and flag keep their order on the way to the
             // controller. The path and the name are separate arguments, so neither is derived
             // from the other.
             g.displayProjectChanged("/u/f/Orders.qv", "Orders.qv", AfterSaveExit, true);
         },
         {{"showProjectChanged", {"/u/f/Orders.qv", "Orders.qv", "5", "true"}}}},
        {"displayAlert",
         [](GUI& g) { g.displayAlert("Broken.|#|https://help.example/a"); },
         {{"displayAlert", {"Broken.|#|https://help.example/a"}}}},
        {"displayOpenThemeNotFound",
         [](GUI& g) { g.displayOpenThemeNotFound("Old.qvt"); },
         {{"openThemeNotFound", {"Old.qvt"}}}},
        {"displayNewsLetterMessage",
         [](GUI& g) { g.displayNewsLetterMessage("Title", "Message", true); },
         {{"showNewsLetterLogginAlert", {"Title", "Message", "true"}}}},
        {"displayResponsiveAlert",
         [](GUI& g) { g.displayResponsiveAlert(); },
         {{"displayResponsiveAlert", {}}}},
        {"exit", [](GUI& g) { g.exit(); }, {{"exit", {}}}},
        {"sendToDock", [](GUI& g) { g.sendToDock(); }, {{"sendToDock", {}}}},
        {"projectToRecentsMenu",
         [](GUI& g) { g.projectToRecentsMenu("/p/a.qv", 7); },
         {{"projectToRecentsMenu", {"/p/a.qv", "7"}}}},
        {"cleanRecentsMenu", [](GUI& g) { g.cleanRecentsMenu(); }, {{"cleanRecentsMenu", {}}}},
        {"setWinTitle",
         [](GUI& g) { g.setWinTitle("a.qv", "/p/a.qv"); },
         {{"setWinTitle", {"a.qv", "/p/a.qv"}}}},
        {"setWinTitle without a file",
         [](GUI& g) { g.setWinTitle("new form", ""); },
         {{"setWinTitle", {"new form", ""}}}},
        {"revertUndoBeforeSave",
         [](GUI& g) { g.revertUndoBeforeSave(); },
         {{"showRevertUndoBeforeSave", {}}}},
        {"thereisChanges", [](GUI& g) { g.thereisChanges(true); }, {{"thereisChanges", {"true"}}}},
        {"templateToTemplatesMenu",
         [](GUI& g) { g.templateToTemplatesMenu("/t/Event Registration.qv", "Sign-ups", true); },
         {{"templateToTemplatesMenu", {"/t/Event Registration.qv", "Sign-ups", "true"}}}},
        {"openLastTemplate", [](GUI& g) { g.openLastTemplate(); }, {{"openLastTemplate", {}}}},
        {"updateThemeBrowserSelectedTheme",
         [](GUI& g) { g.updateThemeBrowserSelectedTheme(); },
         {{"updateThemeBrowserSelectedTheme", {}}}},
        {"clearTLVTemplates",
         [](GUI& g) { g.clearTLVTemplates(false); },
         {{"clearTLVTemplates", {"false"}}}},
        // The path goes first, the key second.
        {"tlvTemplateToSettings",
         [](GUI& g) { g.tlvTemplateToSettings("k", "/x/t.qve", "N", true); },
         {{"tlvTemplateToSettings", {"/x/t.qve", "k", "N", "true"}}}},
        {"setEmailTemplate",
         [](GUI& g) { g.setEmailTemplate("k", "<p>Hi</p>", true, false); },
         {{"setEmailTemplate", {"k", "<p>Hi</p>", "true", "false"}}}},
        {"applyAccountResult",
         [](GUI& g) { g.applyAccountResult(-2, "https://site.example/"); },
         {{"applyAccountResult", {"-2", "https://site.example/"}}}},
        {"startTransfer", [](GUI& g) { g.startTransfer(); }, {{"startTransfer", {}}}},
        {"finishedProgress",
         [](GUI& g) { g.finishedProgress(false); },
         {{"finishedProgress", {"false"}}}},
        {"setMessageProgress",
         [](GUI& g) { g.setMessageProgress("Upload"); },
         {{"setMessageProgress", {"Upload"}}}},
        {"setNotification",
         [](GUI& g) { g.setNotification("Retrieving account information..."); },
         {{"setNotification", {"Retrieving account information..."}}}},
        {"confirmReplaceForm",
         [](GUI& g) { g.confirmReplaceForm(); },
         {{"confirmReplaceForm", {}}}},
        {"diplayMaximunFormsForSlugReached",
         [](GUI& g) { g.diplayMaximunFormsForSlugReached(); },
         {{"showMaximunFormsForSlugReached", {}}}},
    };
    for (const Case& c : cases) {
        // The controller is shared by all rows; without this, the calls of earlier rows would be
        // counted in the current one.
        controller.clear();
        c.act(*gui);
        const std::vector<ControllerCall> calls = controller.calls();
        EXPECT_EQ(describe(c.expected), describe(calls)) << c.operation;
        for (const ControllerCall& call : calls)
            EXPECT_TRUE(call.onMainThread) << c.operation;
    }
    // Checked once after all rows. A refused call or a failed text conversion leaves a line in
    // this log, so an empty log shows that no row went down such a path.
    EXPECT_TRUE(recorders.log().empty());
}

TEST_F(GuiTest, QueriesComeFromTheController)
{
    // The bytes C3 A9 are the UTF-8 form of an accented letter. FromUTF8 is named explicitly
    // because a plain narrow literal would be converted by the current locale and could give a
    // different text.
    controller.dragPath = wxString::FromUTF8("/home/u/Caf\xC3\xA9 orders.qv");
    controller.idProject = 12;
    EXPECT_EQ(wxString::FromUTF8("/home/u/Caf\xC3\xA9 orders.qv"), gui->getPathFromDrag());
    EXPECT_EQ(wxString::FromUTF8("Caf\xC3\xA9 orders.qv"), gui->getFilenameFromDrag());
    EXPECT_EQ(12, gui->getIdProject());

    // With nothing dragged the path is empty, and the file name must be empty as well rather than
    // an error.
    controller.dragPath = "";
    EXPECT_EQ("", gui->getFilenameFromDrag());

    // The build number: the last part of the version.
    const wxString build = gui->getBuildVersion();
    // Needed beside the next check: an empty build would reduce that one to asking whether the
    // version ends in a dot.
    EXPECT_FALSE(build.empty());
    // The dot makes the match cover the whole last part. For a version 1.2.34 the build 34 passes,
    // while 4 does not.
    EXPECT_TRUE(bundleVersion().EndsWith("." + build)) << bundleVersion() << " " << build;
}

// The reader upgrades documents of older builds, clearing their mailing-list
// key among other steps; the documents this build writes must read back as
// they were, or every reopened project loses its key.
TEST_F(GuiTest, ADocumentWrittenWithThisBuildsNumberKeepsItsMailingListKey)
{
    // The same build number goes to the writer and to the reader, which is the situation of a
    // project saved and reopened by one program.
    const wxString build = gui->getBuildVersion();
    const wxString key = "0123456789abcdef0123456789abcdef";
    FormSettingsAdapter written;
    // Starts from an empty JSON object without a key, so the mailing settings set below are the
    // ones that end up in the document.
    written.initSettings("{ }", wxString(), build);
    MailChimpSettings mailing;
    mailing.apiKey = "0123abcd-us7";
    written.setMailChimpSettings(&mailing);
    const wxString document = written.getSettings("Contact", key, build, false);

    // A second adapter makes sure that the value comes out of the document text and not from what
    // the first one still holds in memory.
    FormSettingsAdapter reopened;
    reopened.initSettings(document, key, build);
    EXPECT_EQ(wxString("0123abcd-us7"), reopened.getMailChimpSettings()->apiKey)
        << "build " << build;
}

TEST_F(GuiTest, WithoutPreferencesTheNoticesAreDropped)
{
    // With preferences present both operations reach the controller, as their rows in the table
    // test show, so the empty call list below is due to this flag alone.
    controller.hasPreferences = false;
    gui->displayAlertPreview("");
    gui->displayErrorsAndWarningAlert(1, AfterSaveManualExport);
    EXPECT_TRUE(controller.calls().empty());
}

// The function is static and takes the suffix as an argument, so neither a GUI nor a controller is
// needed. Only the last path component counts: the dot in /u/d.x/Form is left alone, a leading dot
// starts no extension, and a slash at the end is dropped before the suffix is added. The ending
// .html is cut, while .v2 stays.
TEST(GuiFolderText, IsThePathWithoutTheExtensionOfItsFileFollowedByTheSuffix)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"/u/d/Form.html", "/u/d/Form_exported"},
        {"/u/d/Form.qv", "/u/d/Form_exported"},
        {"/u/d/Form", "/u/d/Form_exported"},
        // The core hands "<folder>/<project name>": a dot in the project name
        // is part of the exported folder's name.
        {"/u/d/Order.v2", "/u/d/Order.v2_exported"},
        {"/u/d.x/Form", "/u/d.x/Form_exported"},
        {"/u/d/.hidden", "/u/d/.hidden_exported"},
        {"/u/d/Form/", "/u/d/Form_exported"},
        {"Form.html", "Form_exported"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GUI::exportedFolderText(c.path, "_exported")) << c.path;
}

TEST_F(GuiTest, ATextWithoutUtf8FormArrivesEmptyAndIsLoggedOnce)
{
    // The valid text in front shows that the whole string is given up, not just the character that
    // cannot be converted.
    wxString broken = "before";
    broken += wxUniChar(0xD800); // a lone surrogate half: no UTF-8 form
    gui->displayAlert(broken);
    // The call still reaches the controller. Args{""} is a list with one empty text, which differs
    // from a call without arguments.
    EXPECT_EQ((Args{""}), controller.lastCall("displayAlert").args);

    // Counted instead of asked with logged(), since a conversion tried twice would log twice. Each
    // comparison adds 0 or 1.
    int failures = 0;
    for (const wxString& line : recorders.log())
        failures += line == "Failed WxToNs conversion";
    EXPECT_EQ(1, failures);

    // Characters outside the basic plane are no such case.
    const wxString emoji = wxString::FromUTF8("Caf\xC3\xA9 \xF0\x9F\x98\x80");
    // The four bytes F0 9F 98 80 are U+1F600, which needs a surrogate pair where wide characters
    // have 16 bits. A valid pair must arrive unchanged, unlike the lone half above.
    gui->setNotification(emoji);
    EXPECT_EQ((Args{emoji}), controller.lastCall("setNotification").args);
}

TEST_F(GuiTest, PageOperationsWithoutAWebViewDoNothing)
{
    // The operations without a result must simply return, and those with one must return an empty
    // text, so callers need no check for a web view of their own.
    gui->setHtml("<form></form>");
    gui->doUndo("state");
    gui->refreshEditor();
    gui->setUrlToTempDir("/nowhere/index.html");
    EXPECT_EQ("", gui->getHtml());
    EXPECT_EQ("", gui->getHtmlForPublish("MyForm.php", "manual"));
    EXPECT_EQ("", gui->createMailchimpFields("{}"));
    // No theme was applied, so the theme's log line would be a false report.
    gui->applyTheme("theme.css", "a.js", "a.css");
    EXPECT_FALSE(recorders.logged("Theme applied"));
    // None of the page operations turns to the controller instead when there is no page to work
    // on.
    EXPECT_TRUE(controller.calls().empty());
}

TEST_F(GuiTest, WorkerReportsTakeEffectOnTheMainThreadInOrderWhileTheWorkerWaits)
{
    // The number of reports that have come back to the worker. It is atomic because the worker
    // raises it while the main thread reads it.
    std::atomic<int> returned{0};
    std::atomic<bool> done{false};
    // Filled by onCall, that is, while a controller call is being made, and compared only after
    // the worker has been joined.
    std::vector<int> returnedWhenRun;
    // Samples the counter during each controller call. The fourth report must see 3: a higher
    // number would mean that the worker had gone on without waiting, a lower one that the calls
    // had run out of order.
    controller.onCall = [&](const ControllerCall&) { returnedWhenRun.push_back(returned.load()); };

    std::thread worker([&]() {
        gui->applyAccountResult(0, "https://a.example/\t1\n");
        ++returned;
        gui->setMessageProgress("Upload");
        ++returned;
        gui->setNotification("Retrieving account information...");
        ++returned;
        gui->confirmReplaceForm();
        ++returned;
        gui->diplayMaximunFormsForSlugReached();
        ++returned;
        gui->finishedProgress(true);
        ++returned;
        // One report that makes three controller calls. The worker is held until the last of them
        // has run, so all three see the same count, 6.
        gui->displayColorboxExportWin("body", "head", "/u/Form", ExportAutomatedLightbox);
        ++returned;
        gui->displayZentraPublishWin("code", "https://f.example/");
        ++returned;
        gui->displayNewsLetterMessage("T", "M", false);
        ++returned;
        // Set after the last report has returned. If it came sooner, the pump could stop with a
        // report still queued and the join would never end.
        done = true;
    });
    // Must come before the join. The worker waits for the main thread to handle its reports, so a
    // main thread already blocked in join would leave both waiting for ever.
    pumpUntil([&]() { return done.load(); });
    worker.join();

    // Nine reports make eleven calls, as the colorbox report accounts for three. The list of
    // counts compared further down has the same eleven places.
    const std::vector<Expected> expected = {
        {"applyAccountResult", {"0", "https://a.example/\t1\n"}},
        {"setMessageProgress", {"Upload"}},
        {"setNotification", {"Retrieving account information..."}},
        {"confirmReplaceForm", {}},
        {"showMaximunFormsForSlugReached", {}},
        {"finishedProgress", {"true"}},
        {"setExporType", {"3"}},
        {"getFolderNameExported", {}},
        {"showColorboxExportWin", {"head", "body", "/u/Form_exported"}},
        {"showZentraPublishWin", {"code", "https://f.example/"}},
        {"showNewsLetterLogginAlert", {"T", "M", "false"}},
    };
    const std::vector<ControllerCall> calls = controller.calls();
    EXPECT_EQ(describe(expected), describe(calls));
    for (const ControllerCall& call : calls)
        EXPECT_TRUE(call.onMainThread) << call.name;
    // Each report ran before its caller went on.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 8}), returnedWhenRun);
    // A report that has been served must also be taken off the count of waiting threads, which the
    // shutdown test relies on to see that its worker is blocked.
    EXPECT_EQ(0u, hand.waitingThreads());
}

TEST_F(GuiTest, AWaitingReporterIsReleasedAtShutdownAndItsReportDropped)
{
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        gui->startTransfer();
        done = true;
    });
    // The main thread does not handle events: the worker waits.
    while (hand.waitingThreads() == 0)
        std::this_thread::yield();
    // The worker is counted as waiting and nothing has been pumped, so it must still be inside
    // startTransfer.
    EXPECT_FALSE(done.load());

    // This is what lets the join return, as no events have been handled for the worker up to here.
    hand.shutdown();
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(
        recorders.logged("GUI::startTransfer: not shown, the application is shutting down"));

    // The queued work is dropped, not run later; later reports are dropped
    // too, even from the main thread.
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->ProcessPendingEvents();
    // Made on the main thread, where the same call reaches the controller as long as there was no
    // shutdown.
    gui->setNotification("late");
    // Covers both reports at once: the transfer that was queued before the shutdown and the
    // notification sent after it.
    EXPECT_TRUE(controller.calls().empty());

    // Deleting GUI after the shutdown is safe.
    gui.reset();
}

TEST_F(GuiTest, MainThreadOperationsCalledFromAnotherThreadAreRefused)
{
    // Starts with a text that getHtml does not return here, so an empty value later proves that
    // the worker's assignment took place. The join orders the write before the read.
    wxString html = "unchanged";
    std::thread worker([&]() {
        gui->displayAlert("from a worker");
        gui->setWinTitle("t", "");
        gui->setHtml("<form></form>");
        html = gui->getHtml();
    });
    // Joined without pumping. These operations are refused at once and do not wait for the main
    // thread as the reports do; if they waited, the test would hang here.
    worker.join();
    EXPECT_TRUE(controller.calls().empty());
    EXPECT_EQ("", html);
    // The log line names the operation, so a call made from the wrong thread can be traced to its
    // source.
    EXPECT_TRUE(recorders.logged("GUI::displayAlert called off the main thread: ignored"));
    EXPECT_TRUE(recorders.logged("GUI::setWinTitle called off the main thread: ignored"));
    EXPECT_TRUE(recorders.logged("GUI::getHtml called off the main thread: ignored"));
}

TEST(SettingsUITest, RefreshReachesTheSettingsWindowOnTheMainThreadOnly)
{
    // There is no fixture here, so the test sets up its own recorders before the objects whose log
    // lines it reads.
    qvplatformtest::Recorders recorders;
    RecordingAppController settingsWindow;
    SettingsUI ui(settingsWindow);
    // The calls go through the interface, so the test covers refresh as a holder of an ISettingsUI
    // reference reaches it.
    ISettingsUI& core = ui;

    core.refresh();
    EXPECT_EQ(1u, settingsWindow.count("refresh"));

    std::thread worker([&]() { core.refresh(); });
    worker.join();
    // Still one: the call from the worker added nothing, and the log line below tells that it was
    // ignored rather than left waiting.
    EXPECT_EQ(1u, settingsWindow.count("refresh"));
    EXPECT_TRUE(recorders.logged("SettingsUI::refresh called off the main thread: ignored"));
}

} // namespace
