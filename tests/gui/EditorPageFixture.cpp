/*
 * Runs the editor page inside a real project core and gives tests short calls to drive it, along
 * with a PHP server and a web view snapshot. SetUp() builds the window, the view, the GUI and the
 * core, opens a new project and waits until the page has the driver script. From then on the
 * helpers go through act(), ask() or evaluate() to the page. canvas() and savedMarkup() turn the
 * driver's JSON into the same Shown lists, so a test can compare the two directly. Waiting, here
 * and for the server or a snapshot, goes through runUntil().
 */
#include "EditorPageFixture.h"

#include "Desktop.h"

#include <webkit2/webkit2.h>
#include <wx/webview.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; PhpServer::start() copies the list for its child.
extern char** environ;

namespace editorpage {

namespace fs = std::filesystem;
using qvguitest::runUntil;
using qvguitest::settle;

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    // The old value is copied before setenv(), which may invalidate the pointer from getenv(). A
    // variable that was not set leaves m_old empty, which differs from one set to an empty string.
    if (const char* old = std::getenv(name))
        m_old = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

StderrLog::StderrLog() : m_previous(wxLog::SetActiveTarget(new wxLogStderr)) {}

StderrLog::~StderrLog()
{
    // SetActiveTarget() hands back the target active until now, and that one is deleted. A target
    // installed after this object must therefore be taken down before it.
    delete wxLog::SetActiveTarget(m_previous);
}

Json::Value parseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    // A non-fatal check, since ASSERT_TRUE cannot be used in a function that returns a value.
    // After a parse error the caller gets whatever the parser left in the value.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors << "\n" << text;
    return value;
}

std::vector<Shown> shownElements(const std::string& json)
{
    std::vector<Shown> list;
    const Json::Value all = parseJson(json);
    // A key missing from an item reads as null through the const access, and so becomes empty
    // text, false or an empty list of controls.
    for (const Json::Value& item : all) {
        Shown shown;
        shown.type = item["type"].asString();
        shown.name = item["name"].asString();
        shown.label = item["label"].asString();
        shown.required = item["required"].asBool();
        for (const Json::Value& c : item["controls"])
            shown.controls.push_back(c.asString());
        list.push_back(shown);
    }
    return list;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown. A
// required text field prints as {text "text1" "Full name" required [input:text:text1:required]}.
void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << "{" << shown.type << " \"" << shown.name << "\" \"" << shown.label << "\""
         << (shown.required ? " required" : "") << " [";
    for (size_t i = 0; i < shown.controls.size(); ++i)
        *out << (i ? " " : "") << shown.controls[i];
    *out << "]}";
}

// ---------------------------------------------------------------------------

EditorPageTest::EditorPageTest()
    : envRes("QUORVEL_RESOURCES", QUORVEL_BUILD_RESOURCES),
      envData("XDG_DATA_HOME", tmp.file("data")), envCache("XDG_CACHE_HOME", tmp.file("cache")),
      envHome("HOME", tmp.file("home")),
      // The web engine's processes outlive a test and inherit its cache
      // folder, which is gone after it: they keep no shader cache there.
      envShaderCache("MESA_SHADER_CACHE_DISABLE", "true")
{
    for (const char* folder : {"data", "cache", "home", "work"})
        fs::create_directories(tmp.file(folder));
    driverScript = qvtest::readFile(QUORVEL_TEST_DATA "/editor-driver.js");
}

void EditorPageTest::SetUp()
{
    // Checked here because a fatal assertion cannot be used in the constructor, where the script
    // is read.
    ASSERT_FALSE(driverScript.empty()) << "data/editor-driver.js";
    // Large enough for the palette, the form and the properties side by side.
    frame = new wxFrame(nullptr, wxID_ANY, "Quorvel", wxDefaultPosition, wxSize(1280, 820));
    view = new qvdesktop::MyWebView(frame);
    frame->Show();
    controller.mainWindow = frame;
    controller.webView = view;

    gui = std::make_unique<qvdesktop::GUI>(controller);
    gui->setInterface(frame, view);
    files = std::make_unique<FileSystem>("en");
    pm = std::make_unique<ProjectManager>(files.get(), gui.get(), "en");
    view->setManager(pm.get(), &controller);
    pm->newProject();
    // A fatal failure in a helper ends just that helper; the wrapper makes it end SetUp() too, and
    // GoogleTest then skips the test body.
    ASSERT_NO_FATAL_FAILURE(waitForEditor());
}

void EditorPageTest::TearDown()
{
    // SetUp() may have stopped before the window was made, so both pointers can still be null
    // here.
    if (view)
        view->setManager(nullptr, nullptr);
    if (frame)
        frame->Destroy();
    // Destroy() only schedules the frame's deletion, so pending events are handled before the core
    // goes. The project manager is then released ahead of the file system and the GUI it was given
    // as raw pointers.
    settle();
    pm.reset();
    files.reset();
    gui.reset();
}

void EditorPageTest::waitForEditor()
{
    ASSERT_TRUE(page().waitUntilLoaded());
    // A loaded document is not enough: the page's own application object must exist before the
    // driver is installed.
    ASSERT_TRUE(runUntil([&]() {
        return page().run("typeof QV === 'object' && QV.app ? 'up' : ''") == "up";
    })) << "the editor page did not start";
    wxString answer;
    ASSERT_TRUE(page().tryRun(wx(driverScript), answer));
    ASSERT_EQ("ready", answer);
}

void EditorPageTest::act(const wxString& function, const std::vector<wxString>& args)
{
    wxString answer;
    ASSERT_TRUE(page().tryCall(function, args, answer)) << function << systemLogTail();
    // Any answer other than "ok" is the driver's reason, such as "tool up is disabled". The
    // failure returns from act() alone, and the test goes on.
    ASSERT_EQ("ok", answer) << function << (args.empty() ? "" : "(" + args[0] + ")");
}

std::string EditorPageTest::ask(const wxString& function, const std::vector<wxString>& args)
{
    wxString answer;
    EXPECT_TRUE(page().tryCall(function, args, answer)) << function << systemLogTail();
    return utf8(answer);
}

std::string EditorPageTest::systemLogTail() const
{
    const std::vector<std::string> lines = systemLog.lines();
    std::string tail = "\nthe application's last log lines:";
    // With 11 lines this starts at index 3 and shows the last eight. The size test keeps the
    // unsigned subtraction from wrapping when there are fewer.
    for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
        tail += "\n  " + lines[i];
    return tail;
}

std::string EditorPageTest::evaluate(const wxString& expression)
{
    wxString answer;
    EXPECT_TRUE(page().tryRun(expression, answer)) << expression;
    return utf8(answer);
}

std::vector<Shown> EditorPageTest::canvas()
{
    return shownElements(ask("qvt_canvas"));
}

std::vector<Shown> EditorPageTest::savedMarkup()
{
    // The markup comes out through the GUI object and goes back to the page as an argument, where
    // the driver describes it in the form used for the canvas.
    return shownElements(ask("qvt_markup", {gui->getHtml()}));
}

void EditorPageTest::add(const std::string& type)
{
    act("qvt_add", {wx(type)});
}

void EditorPageTest::select(const std::string& nameOrType)
{
    act("qvt_select", {wx(nameOrType)});
}

void EditorPageTest::type(const std::string& key, const std::string& value)
{
    act("qvt_type", {wx(key), wx(value)});
}

// ---------------------------------------------------------------------------

namespace {

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

PhpServer::~PhpServer()
{
    stop();
}

bool PhpServer::start(const std::string& root, const std::string& recordFile,
                      const std::string& logFile, std::string& error)
{
    // A port found free can be taken before php binds it, so an early exit of php leads to another
    // attempt, five in total. Other failures return at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = qvtest::freeLoopbackPort();
        if (port == 0) {
            error = "no free loopback port";
            return false;
        }
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> args = {"php", "-n", "-S", listen, "-t", root};
        // These pointers refer to the strings' own buffers, so args must be complete before this
        // and unchanged until the spawn. The same holds for envText and envp.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> envText;
        for (char** e = environ; e && *e; ++e) {
            // The 15 characters include the equals sign, so a longer name with the same beginning
            // is kept. Dropping the inherited entry avoids two values for one name.
            if (std::strncmp(*e, "QV_RECORD_FILE=", 15) != 0)
                envText.emplace_back(*e);
        }
        envText.push_back("QV_RECORD_FILE=" + recordFile);
        std::vector<char*> envp;
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        // File actions run in the order added: output must already point to the log when errors
        // are joined to it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, "php", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawnp() returns the error number itself, so errno is not consulted.
        if (spawned != 0) {
            error = std::string("php cannot be started: ") + std::strerror(spawned);
            return false;
        }
        m_pid = pid;
        m_port = port;

        bool exited = false;
        const bool up = runUntil([&]() {
            int status = 0;
            // Looked at before the port, because another program holding the port would accept the
            // connection too. A successful waitpid() also reaps the child, so its id must not be
            // used again.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                exited = true;
                return true;
            }
            return accepts(port);
        });
        if (exited) {
            // The port was taken meanwhile, or php does not run at all.
            m_pid = -1;
            error = "php -S exited: " + qvtest::readFile(logFile);
            continue;
        }
        if (!up) {
            stop();
            error = "php -S does not answer on " + listen;
            return false;
        }
        return true;
    }
    return false;
}

void PhpServer::stop()
{
    // Makes repeated calls harmless, and keeps kill() from getting 0 or -1, which address whole
    // groups of processes.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // Waits until the child has ended, so no zombie remains; a wait interrupted by a signal is
    // repeated.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::string PhpServer::address(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

// ---------------------------------------------------------------------------

namespace {

struct SnapshotState {
    bool done = false;
    cairo_surface_t* surface = nullptr;
};

// The state is shared with the callback, which may come after a waiter
// that gave up.
void onSnapshot(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes over the heap-allocated shared pointer and frees it on return, while the waiter's own
    // copy keeps the state alive for as long as it needs it.
    std::unique_ptr<std::shared_ptr<SnapshotState>> holder(
        static_cast<std::shared_ptr<SnapshotState>*>(data));
    SnapshotState& state = **holder;
    GError* error = nullptr;
    state.surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error)
        g_error_free(error);
    // Set after a failure as well, so the waiter stops at once and sees the null surface.
    state.done = true;
}

} // namespace

bool writeSnapshot(wxWebView* view, const std::string& pngPath, int& width, int& height)
{
    void* backend = view ? view->GetNativeBackend() : nullptr;
    if (!backend || !WEBKIT_IS_WEB_VIEW(backend))
        return false;
    auto state = std::make_shared<SnapshotState>();
    webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(backend), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, onSnapshot,
                                 new std::shared_ptr<SnapshotState>(state));
    if (!runUntil([&]() { return state->done; }) || !state->surface)
        return false;
    width = cairo_image_surface_get_width(state->surface);
    height = cairo_image_surface_get_height(state->surface);
    bool ok = width > 0 && height > 0;
    // An empty path skips the file, and the caller just gets the size.
    if (ok && !pngPath.empty())
        ok = cairo_surface_write_to_png(state->surface, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(state->surface);
    state->surface = nullptr;
    return ok;
}

} // namespace editorpage
