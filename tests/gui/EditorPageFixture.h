#pragma once
// The editor page as the application runs it: the real project core
// (ProjectManager) over the real FileSystem, with the staged resources and
// the user data, cache and home folders in a temporary folder; the desktop
// IGui forwarding the core's page calls to a shown editor web view bound
// with setManager; a recording controller in place of the application
// shell. The page is driven through its own interface by the script in
// data/editor-driver.js.

#include "FileSystem.h"
#include "GUI.h"
#include "GuiTestSupport.h"
#include "MyWebView.h"
#include "ProjectManager.h"
#include "RecordingAppController.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace editorpage {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The project core logs through the base library: to standard error, never
// to a GUI log target, whose modal dialog nobody answers under Xvfb.
class StderrLog {
public:
    StderrLog();
    ~StderrLog();
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

private:
    wxLog* m_previous;
};

Json::Value parseJson(const std::string& text);
using qvtest::utf8;
using qvtest::wx;

// One element as the driver describes it.
struct Shown {
    std::string type;
    std::string name;
    std::string label;
    bool required = false;
    std::vector<std::string> controls;
    bool operator==(const Shown&) const = default;
};
std::vector<Shown> shownElements(const std::string& json);
void PrintTo(const Shown& shown, std::ostream* out);

class EditorPageTest : public ::testing::Test {
protected:
    EditorPageTest();
    void SetUp() override;
    void TearDown() override;

    qvdesktop::PageCaller& page() { return view->page(); }

    // Waits until the editor page has loaded and started, and installs the
    // driver. Every load of the page (a new project) needs it again.
    void waitForEditor();

    // A driver function that must answer "ok".
    void act(const wxString& function, const std::vector<wxString>& args = {});
    // A page call whose answer is wanted.
    std::string ask(const wxString& function, const std::vector<wxString>& args = {});
    std::string evaluate(const wxString& expression);

    // The form as the canvas shows it, and as the page's saved markup
    // (js_get_html) has it.
    std::vector<Shown> canvas();
    std::vector<Shown> savedMarkup();

    // Adds an element from the palette; it is selected afterwards.
    void add(const std::string& type);
    void select(const std::string& nameOrType);
    void type(const std::string& key, const std::string& value);

    // The folder where the tests keep their own files (projects, exports).
    std::string work(const std::string& name) const { return tmp.file("work/" + name); }

    // The application's own log lines, for a failed page call to tell why
    // (refused while the page waited, no answer, an exception in the page).
    std::string systemLogTail() const;

    StderrLog stderrLog;
    qvguitest::LogCapture systemLog;
    qvtest::TempDir tmp;
    ScopedEnv envRes, envData, envCache, envHome, envShaderCache;
    RecordingAppController controller;
    wxFrame* frame = nullptr;
    qvdesktop::MyWebView* view = nullptr;
    std::unique_ptr<qvdesktop::GUI> gui;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<ProjectManager> pm;
    std::string driverScript;
};

// PHP's built-in web server over a folder, on a free loopback port, started
// as a child process and stopped by its process id. Requests are logged to
// a file in `logFolder`; QV_RECORD_FILE is set to `recordFile` for the
// scripts it runs.
class PhpServer {
public:
    PhpServer() = default;
    ~PhpServer();
    PhpServer(const PhpServer&) = delete;
    PhpServer& operator=(const PhpServer&) = delete;

    // False, with the reason in `error`, when the server could not start.
    bool start(const std::string& root, const std::string& recordFile, const std::string& logFile,
               std::string& error);
    void stop();
    int port() const { return m_port; }
    std::string address(const std::string& path) const;

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// Writes the visible part of a web view to a PNG file (WebKitGTK's
// snapshot). False when no picture could be had or written.
bool writeSnapshot(wxWebView* view, const std::string& pngPath, int& width, int& height);

} // namespace editorpage
