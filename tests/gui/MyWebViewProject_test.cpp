// The editor web view bound to a project core: the page's "nativeApp" calls
// answered by the script bridge, undo and redo through the core's stacks, a
// file handed over before the page was ready, and files dropped on the view
// (which never replace the editor page).

#include "FakeFileSystem.h"
#include "GuiTestSupport.h"
#include "ProjectManager.h"
#include "RecordingAppController.h"
#include "RecordingGui.h"
#include "TestSupport.h"

#include <wx/log.h>
#include <wx/webview.h>

#include <memory>
#include <string>
#include <vector>

using namespace qvguitest;
using namespace qvdesktop;

namespace {

// The project core reports through the base library's log: to standard
// error, never to a GUI target made on demand, whose modal dialog nobody
// answers under Xvfb.
class StderrLog {
public:
    StderrLog() : m_previous(wxLog::SetActiveTarget(new wxLogStderr)) {}
    ~StderrLog() { delete wxLog::SetActiveTarget(m_previous); }
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

private:
    wxLog* m_previous;
};

class BoundViewTest : public WebViewTest {
protected:
    void SetUp() override
    {
        // The project core over recording fakes; its settings store cannot
        // be opened here, which the undo history does not need.
        fs = std::make_unique<FakeFileSystem>(wxString::FromUTF8(tmp.path()));
        qvtest::writeFile(tmp.file("blocker"), "x");
        fs->setPath(PathSharedSettings, wxString::FromUTF8(tmp.file("blocker/store.tws")));
        fs->setPath(PathResSharedSettings, wxString::FromUTF8(tmp.file("blocker/seed.tws")));
        pm = std::make_unique<ProjectManager>(fs.get(), &coreGui, "en");
        pm->newProject();
        coreGui.clear();

        WebViewTest::SetUp();
        controller.mainWindow = frame;
        controller.webView = view;
        view->setManager(pm.get(), &controller);
        call("rec_clear");
    }

    void TearDown() override
    {
        if (view)
            view->setManager(nullptr, nullptr);
        WebViewTest::TearDown();
        pm.reset();
    }

    // What the page's own call of a "nativeApp" method answered.
    wxString native(const wxString& method, const wxString& arg)
    {
        return call("call_native", {method, arg});
    }

    // Asks the view's engine to go to an address, as a drop on the view
    // does: the request does not come through loadPageFile.
    void navigateTo(const std::string& url)
    {
        view->webView()->LoadURL(wxString::FromUTF8(url));
        settle();
    }

    StderrLog stderrLog;
    qvtest::TempDir tmp;
    std::unique_ptr<FakeFileSystem> fs;
    RecordingGui coreGui;
    std::unique_ptr<ProjectManager> pm;
    RecordingAppController controller;
};

TEST_F(BoundViewTest, ThePagesCallsAreAnsweredByTheProjectCore)
{
    EXPECT_EQ("{\"type\":\"string\",\"value\":\"en\"}",
              call("call_native", {"getApplicationLanguage"}));
    EXPECT_EQ("{\"type\":\"string\",\"value\":\"\"}", call("call_native", {"projectName"}));
    EXPECT_EQ("{\"type\":\"boolean\",\"value\":false}", call("call_native", {"useColorbox"}));
    EXPECT_EQ("{\"type\":\"number\",\"value\":-1}", call("call_native", {"getColorboxAutoTime"}));
    native("displayAlert_", "Hello|#|https://help.example/");
    EXPECT_EQ((std::vector<wxString>{"Hello|#|https://help.example/"}),
              controller.lastCall("displayAlert").args);
    native("updateNameInSettings_", "[a],[b]");
    EXPECT_EQ((std::vector<wxString>{"a", "b"}), controller.lastCall("updateNameInNewsTmp").args);
}

TEST_F(BoundViewTest, UndoAndRedoGoThroughTheCoresStacks)
{
    LogCapture log;
    EXPECT_FALSE(view->canRedo());
    native("pushUndo_", "<one \"1\">");
    native("pushUndo_", wxString::FromUTF8("<two \xF0\x9F\x98\x80>"));
    EXPECT_TRUE(view->canUndo());

    view->undo();
    EXPECT_EQ(wxString::FromUTF8("<two \xF0\x9F\x98\x80>"),
              call("rec_arg", {"js_undo_change", "0"}));
    view->undo();
    EXPECT_EQ("<one \"1\">", call("rec_arg", {"js_undo_change", "0"}));
    EXPECT_TRUE(view->canRedo());
    view->redo();
    EXPECT_EQ("<one \"1\">", call("rec_arg", {"js_redo_change", "0"}));
    // Each first has the page commit the typing it holds back.
    EXPECT_EQ("js_commit_typing\njs_undo_change\njs_commit_typing\njs_undo_change\n"
              "js_commit_typing\njs_redo_change",
              call("rec_calls"));
    // The log says how big the states are, not what the form holds.
    EXPECT_TRUE(log.contains("undo: editor state of 9 characters"));
    EXPECT_TRUE(log.contains("redo: editor state of 9 characters"));
    EXPECT_FALSE(log.contains("<one"));

    // Nothing left to undo: the core asks about undoing past the last save
    // itself, and the page gets nothing to apply.
    view->undo();
    view->undo();
    call("rec_clear");
    coreGui.clear();
    const size_t linesBefore = log.lines().size();
    view->undo();
    EXPECT_EQ("js_commit_typing", call("rec_calls"));
    EXPECT_EQ(linesBefore, log.lines().size());
    EXPECT_EQ(1u, coreGui.count("revertUndoBeforeSave"));
}

// The edited mark and the Edit menu follow each step as it is recorded or
// taken; a key of the Edit menu the page hands on by name reaches the menu's
// item (after the page's call, when the item may call the page again).
TEST_F(BoundViewTest, StepsAndTheEditMenusKeysReachTheWindowAtOnce)
{
    int stateChanges = 0;
    std::vector<int> items;
    view->setEditStateHandler([&]() { ++stateChanges; });
    view->setEditKeyHandler([&](int item) { items.push_back(item); });

    native("pushUndo_", "<one>");
    EXPECT_EQ(1, stateChanges);
    view->undo();
    view->redo();
    EXPECT_EQ(3, stateChanges);

    for (const char* key : {"undo", "redo", "cut", "copy", "paste", "delete", "Copy", "selectall"})
        native("editCommand_", key);
    settle();
    EXPECT_EQ(
        (std::vector<int>{wxID_UNDO, wxID_REDO, wxID_CUT, wxID_COPY, wxID_PASTE, wxID_DELETE}),
        items);
}

TEST_F(BoundViewTest, AFileHandedOverEarlyOpensOnceThePageHasLoaded)
{
    FakeFileSystem::ProjectData data;
    data.container = "<form>from the file</form>";
    data.settings = R"({"general_settings":{"formname":"Orders"}})";
    data.themePath = wxString::FromUTF8(tmp.file("themes/Theme.qvt"));
    fs->setProjectData(data);
    fs->setExists(fs->pathTo(PathCompresContainer, false));
    fs->setExists(data.themePath);

    pm->fileFromFileManager("/home/u/Orders.qv", "Orders.qv");
    view->loadPageFile(recordingPage());
    ASSERT_TRUE(page().waitUntilLoaded());
    ASSERT_TRUE(runUntil([&]() { return coreGui.count("setHtml") > 0; }));
    EXPECT_EQ((std::vector<wxString>{"<form>from the file</form>"}),
              coreGui.lastCall("setHtml").args);
    EXPECT_TRUE(pm->isSaved());

    // Only once: the next load finds nothing waiting.
    coreGui.clear();
    view->loadPageFile(recordingPage());
    ASSERT_TRUE(page().waitUntilLoaded());
    settle();
    EXPECT_EQ(0u, coreGui.count("setHtml"));
}

TEST_F(BoundViewTest, ADroppedProjectFileGoesToTheControllerAndThePageStays)
{
    const wxString pageUrl = view->webView()->GetCurrentURL();
    navigateTo("file:///home/u/My%20Form.qv");
    ASSERT_TRUE(runUntil([&]() { return controller.count("openDocFromDrag") > 0; }));
    EXPECT_EQ((std::vector<wxString>{"/home/u/My Form.qv"}),
              controller.lastCall("openDocFromDrag").args);

    // The editor page is still there, with its state.
    call("rec_answer", {"js_get_html", "text", "still here"});
    EXPECT_EQ("still here", run("js_get_html()"));
    EXPECT_EQ(pageUrl, view->webView()->GetCurrentURL());
}

TEST_F(BoundViewTest, OtherDropsAndAddressesAreRefusedSilently)
{
    for (const char* url : {"file:///home/u/Form.QV", "file:///home/u/picture.png",
                            "file:///home/u/qv", "http://127.0.0.1:9/Form.qv", "about:srcdoc"}) {
        navigateTo(url);
        call("rec_answer", {"js_get_html", "text", "still here"});
        EXPECT_EQ("still here", run("js_get_html()")) << url;
    }
    settle();
    EXPECT_EQ(0u, controller.count("openDocFromDrag"));
}

} // namespace
