// The export folder chooser over the real core and file system: what its
// panel proposes, which export an answer starts (and when the panel leaves),
// the names it refuses, and that Cancel exports nothing.

#include "ExportFolderChooser.h"
#include "WindowTestSupport.h"

using namespace windowtest;
using qvwindows::ExportFolderChooser;
using qvwindows::ExportPanelRequest;

namespace {

namespace fs = std::filesystem;

// Keeps the panel the chooser asked for until the test answers it; notes
// the main window coming forward and the panel leaving, with how many
// exports had started by then.
class FakeFolderView : public qvwindows::IExportFolderView {
public:
    explicit FakeFolderView(RecordingGui& gui) : m_gui(gui) {}

    std::vector<std::string> journal;
    std::vector<ExportPanelRequest> requests;
    PanelHandler pending;

    void bringMainWindowToFront() override { journal.push_back("front"); }
    void showExportPanel(const ExportPanelRequest& request, PanelHandler onEnd) override
    {
        journal.push_back("panel");
        requests.push_back(request);
        pending = std::move(onEnd);
    }
    void closeExportPanel() override
    {
        journal.push_back("close after " + std::to_string(m_gui.count("getExampleForPublish")));
    }
    void answer(bool ok, const wxString& path = wxString())
    {
        ASSERT_TRUE(pending);
        PanelHandler handler = std::move(pending);
        pending = nullptr;
        handler(ok, path);
    }

private:
    RecordingGui& m_gui;
};

// Keeps the alert the chooser asked for until the test answers it.
class FakeAlerts : public qvwindows::IAlertsView {
public:
    std::vector<qvwindows::AlertContent> shown;
    EndHandler pending;

    void showAlert(const qvwindows::AlertContent& alert, qvwindows::AlertPlace,
                   EndHandler onEnd) override
    {
        shown.push_back(alert);
        pending = std::move(onEnd);
    }
    void answer(int code)
    {
        ASSERT_TRUE(pending);
        EndHandler handler = std::move(pending);
        pending = nullptr;
        handler(code);
    }
};

class ExportFolderChooserTest : public pmplatform::RealProjectTest {
protected:
    void SetUp() override
    {
        RealProjectTest::SetUp();
        gui.setAnswer("getExampleForPublish", "<html><p>Orders</p></html>");
        gui.setAnswer("getValidationForClient", "window.QV_FORM_RULES = {};");
        gui.setAnswer("getValidationForServer", "{}");
        gui.setAnswer("getPaymentsRulesForServer", "{}");
        gui.setAnswer("getConditionalRulesForServer", "{}");
        gui.setAnswer("getHtmlForPublish", "<form>body</form>");
        gui.setAnswer("getHeadForPublish", "<link head>");
        gui.setAnswer("getManualIFrameCode", "<iframe/>");
        saved("Orders.qv");
        fs::create_directories(sites);
        gui.clear();
        chooser = std::make_unique<ExportFolderChooser>(*pm, &view);
        chooser->setAlertsView(&alerts);
    }

    const std::string sites = tmp.file("sites");
    FakeFolderView view{gui};
    FakeAlerts alerts;
    std::unique_ptr<ExportFolderChooser> chooser;
};

TEST_F(ExportFolderChooserTest, ProposesTheProjectNameAndStartsTheExportOfTheRequest)
{
    struct Case {
        int afterSave;
        const char* mode;   // what the page is asked to write for
        const char* window; // the result window asked for
        // How many exports had started when the panel left: the manual
        // export keeps it up while it writes.
        const char* closed;
    };
    const Case cases[] = {
        {AfterSaveManualExport, "manual", "displayColorboxExportWin", "close after 1"},
        {AfterSaveManualIFrameExport, "manual_iframe", "displayManualIFrameExportWin",
         "close after 0"},
        // The hosting adapter takes the automated export on from here.
        {AfterSaveAutomatedExport, "automated", nullptr, "close after 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterSave);
        gui.clear();
        view.journal.clear();
        view.requests.clear();
        chooser->showDirExport(c.afterSave);
        ASSERT_EQ((std::vector<std::string>{"front", "panel"}), view.journal);
        ASSERT_EQ(1u, view.requests.size());
        EXPECT_EQ(wxString("Orders_exported"), view.requests[0].proposedName);
        EXPECT_EQ(wxString("Export Files"), view.requests[0].prompt);
        EXPECT_EQ(wxString(), view.requests[0].message);

        // The proposed name accepted: the chosen folder is the export folder.
        const std::string chosen = sites + "/" + c.mode + "/Orders_exported";
        view.answer(true, wx(chosen));
        EXPECT_EQ(c.closed, view.journal.back());
        ASSERT_EQ(1u, gui.count("getExampleForPublish"));
        EXPECT_EQ(wxString(c.mode), gui.lastCall("getExampleForPublish").args.at(1));
        if (c.window) {
            EXPECT_EQ(1u, gui.count(c.window));
        }
        EXPECT_EQ(0u, gui.count("displayAlert"));
        EXPECT_TRUE(fs::exists(chosen + "/Orders/Orders.html"));
        EXPECT_FALSE(fs::exists(chosen + "/Orders_exported"));
    }
}

// A second export to the place of the first: one question naming the
// folder, then the export goes over it, never into it; Cancel changes
// nothing. Also when the panel was led into the earlier export (or deeper)
// and its name accepted there.
TEST_F(ExportFolderChooserTest, AnEarlierExportIsExportedOverAfterAQuestionNamingIt)
{
    const std::string exported = sites + "/Orders_exported";
    chooser->showDirExport(AfterSaveManualExport);
    view.answer(true, wx(exported));
    ASSERT_TRUE(fs::exists(exported + "/Orders/Orders.html"));
    EXPECT_TRUE(alerts.shown.empty());
    pmplatform::writeFile(exported + "/notes.txt", "the person's");

    struct Case {
        int afterSave;
        std::string answered; // the path the panel gives
        int answer;           // to the question
    };
    const Case cases[] = {
        {AfterSaveManualExport, exported, AnswerAlternate},
        {AfterSaveManualExport, exported, AnswerDefault},
        {AfterSaveManualIFrameExport, exported + "/Orders_exported", AnswerDefault},
        {AfterSaveAutomatedExport, exported + "/Orders/common/Orders_exported", AnswerDefault},
        {AfterSaveManualExport, exported + "/Orders/elsewhere", AnswerDefault},
    };
    std::size_t exports = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answered);
        alerts.shown.clear();
        view.journal.clear();
        const bool overManual = fs::exists(exported + "/Orders.php");
        chooser->showDirExport(c.afterSave);
        view.answer(true, wx(c.answered));
        // Asked once the panel has gone, before anything is written.
        ASSERT_EQ(1u, alerts.shown.size());
        EXPECT_EQ(exports, gui.count("getExampleForPublish"));
        EXPECT_EQ("close after " + std::to_string(exports), view.journal.back());
        const wxString& message = alerts.shown[0].message;
        EXPECT_NE(wxNOT_FOUND, message.Find("\"Orders_exported\"")) << utf8(message);
        EXPECT_NE(wxNOT_FOUND, message.Find(wx(sites))) << utf8(message);
        EXPECT_EQ(wxString("Export Over It"), alerts.shown[0].defaultButton);
        EXPECT_EQ(wxString("Cancel"), alerts.shown[0].alternateButton);
        // An automated export over a manual one says what stops working:
        // the form the web server serves there.
        const wxString& informative = alerts.shown[0].informative;
        const bool automatedOverManual = c.afterSave == AfterSaveAutomatedExport && overManual;
        EXPECT_EQ(automatedOverManual,
                  informative.Find("\"Orders.php\" stops working") != wxNOT_FOUND)
            << utf8(informative);
        EXPECT_NE(wxNOT_FOUND, informative.Find("(submissions, uploads, the CSV file)"))
            << utf8(informative);

        alerts.answer(c.answer);
        if (c.answer == AnswerDefault)
            ++exports;
        EXPECT_EQ(exports, gui.count("getExampleForPublish"));
        EXPECT_EQ(0u, gui.count("displayAlert"));
        EXPECT_EQ((std::vector<std::string>{"Orders_exported"}), qvfiles::listNames(sites));
        EXPECT_FALSE(fs::exists(exported + "/Orders_exported"));
        EXPECT_FALSE(fs::exists(exported + "/Orders/elsewhere"));
        EXPECT_EQ("the person's", pmplatform::readFile(exported + "/notes.txt"));
        // The manual form's server side is whole or gone, never half.
        EXPECT_EQ(fs::exists(exported + "/Orders.php"), fs::exists(exported + "/Orders/qvapp"));
        // The next panel opens where the export went.
        EXPECT_EQ(wx(sites), chooser->lastFolder());
    }

    // An empty folder of that name is simply written into; a folder of
    // that name that is no export of the form receives one.
    fs::remove_all(exported);
    fs::create_directories(exported + "/Orders_exported");
    alerts.shown.clear();
    chooser->showDirExport(AfterSaveManualExport);
    view.answer(true, wx(exported + "/Orders_exported"));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(fs::exists(exported + "/Orders_exported/Orders/Orders.html"));
}

TEST_F(ExportFolderChooserTest, AFolderOfAnotherNameReceivesTheExportFolder)
{
    const std::string picked = sites + "/www";
    fs::create_directories(picked);
    chooser->showDirExport(AfterSaveManualExport);
    view.answer(true, wx(picked));
    EXPECT_TRUE(fs::exists(picked + "/Orders_exported/Orders/Orders.html"));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(picked), fs::directory_iterator()));
}

TEST_F(ExportFolderChooserTest, CancelAndUnknownRequestsExportNothing)
{
    for (int afterSave :
         {AfterSaveManualExport, AfterSaveAutomatedExport, AfterSaveManualIFrameExport}) {
        chooser->showDirExport(afterSave);
        view.answer(false);
    }
    for (int afterSave : {AfterSaveNothing, AfterSavePublish, AfterSaveOpenTemplate}) {
        chooser->showDirExport(afterSave);
        view.answer(true, wx(sites + "/Orders_exported"));
    }
    EXPECT_EQ(0u, gui.count("getExampleForPublish"));
    EXPECT_TRUE(gui.calls().empty());
    EXPECT_FALSE(fs::exists(sites + "/Orders_exported"));
    EXPECT_EQ(6u, view.requests.size());
}

TEST_F(ExportFolderChooserTest, RefusedNamesKeepThePanelWithTheReason)
{
    const wxString tooLong(251, 'n');
    const std::pair<wxString, wxString> cases[] = {
        {"Ord:ers", "The following characters are not valid: & \\ / : * ? \" < > |"},
        {"Ord|ers", ""},
        {"Ord\"ers", ""},
        {tooLong, "The project name can not exceed 250 characters"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(utf8(name));
        view.requests.clear();
        chooser->showDirExport(AfterSaveManualExport);
        view.answer(true, wx(sites + "/") + name);
        // The panel comes back where the user was, with the name and why
        // it was refused.
        ASSERT_EQ(2u, view.requests.size());
        EXPECT_EQ(name, view.requests[1].proposedName);
        EXPECT_EQ(wx(sites), view.requests[1].startFolder);
        EXPECT_EQ(wxString("Export Files"), view.requests[1].prompt);
        if (!message.empty()) {
            EXPECT_EQ(message, view.requests[1].message);
        }
        EXPECT_FALSE(view.requests[1].message.empty());
        view.answer(false);
    }
    EXPECT_EQ(0u, gui.count("getExampleForPublish"));

    // A corrected name goes on with the export.
    chooser->showDirExport(AfterSaveManualExport);
    view.answer(true, wx(sites + "/Ord:ers"));
    view.answer(true, wx(sites + "/Orders_exported"));
    EXPECT_EQ(1u, gui.count("getExampleForPublish"));
    EXPECT_EQ(1u, gui.count("displayColorboxExportWin"));
}

// From the request to the export written for the answer, another start must
// not replace the project: the chooser answers for it until then, through a
// refused name and its panel again, and no longer after Cancel or the export.
TEST_F(ExportFolderChooserTest, AnswersForThePanelUntilItsExportIsWritten)
{
    EXPECT_FALSE(chooser->isAnswering());
    chooser->showDirExport(AfterSaveManualExport);
    EXPECT_TRUE(chooser->isAnswering());
    view.answer(false);
    EXPECT_FALSE(chooser->isAnswering());

    chooser->showDirExport(AfterSaveManualExport);
    view.answer(true, wx(sites + "/Ord:ers"));
    EXPECT_TRUE(chooser->isAnswering());
    view.answer(true, wx(sites + "/Orders_exported"));
    EXPECT_EQ(1u, gui.count("displayColorboxExportWin"));
    EXPECT_FALSE(chooser->isAnswering());
}

// Never in the application's working folder, where the toolkit would open:
// beside the project's file, then where the last export was chosen; a form
// never saved starts in the documents folder, the home folder without one.
TEST_F(ExportFolderChooserTest, OpensBesideTheProjectThenWhereTheLastExportWent)
{
    chooser->showDirExport(AfterSaveManualExport);
    ASSERT_EQ(1u, view.requests.size());
    EXPECT_EQ(wx(form("")).BeforeLast('/'), view.requests[0].startFolder);
    const std::string picked = sites + "/www";
    fs::create_directories(picked);
    view.answer(true, wx(picked));
    chooser->showDirExport(AfterSaveManualIFrameExport);
    ASSERT_EQ(2u, view.requests.size());
    EXPECT_EQ(wx(sites), view.requests[1].startFolder);
    view.answer(false);

    // A new form: the documents folder the desktop names, else the home.
    pm->newProject();
    const std::string config = tmp.file("config");
    const std::string papers = tmp.file("home/Papers");
    fs::create_directories(config);
    const pmplatform::ScopedEnv configHome("XDG_CONFIG_HOME", config);
    pmplatform::writeFile(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    struct Case {
        bool made; // the documents folder exists
        std::string expected;
    };
    for (const Case& c : {Case{false, tmp.file("home")}, Case{true, papers}}) {
        SCOPED_TRACE(c.expected);
        if (c.made)
            fs::create_directories(papers);
        ExportFolderChooser fresh(*pm, &view);
        view.requests.clear();
        fresh.showDirExport(AfterSaveManualExport);
        ASSERT_EQ(1u, view.requests.size());
        EXPECT_EQ(wx(c.expected), view.requests[0].startFolder);
        view.answer(false);
    }
}

} // namespace
