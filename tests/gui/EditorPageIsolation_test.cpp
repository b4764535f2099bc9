// The editor page keeps to its own files. A project and a theme are made by
// anyone: the style sheets they bring may name remote addresses, and opening
// them must not make the editor fetch a single one (a beacon would learn
// who opened which form, and when). Nor can a script of the page take the
// view away from the editor, to an empty page or anywhere else.

#include "Desktop.h"
#include "EditorPageFixture.h"
#include "PageCaller.h"

#include <wx/webview.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace editorpage;
using qvguitest::runUntil;
using qvguitest::settle;

namespace {

namespace fs = std::filesystem;

// A loopback HTTP listener that notes the first line of every request and
// answers each with an empty "404". A connection that sends nothing is
// noted too: whoever connects has been told where to go.
class BeaconListener {
public:
    BeaconListener() = default;
    ~BeaconListener() { stop(); }
    BeaconListener(const BeaconListener&) = delete;
    BeaconListener& operator=(const BeaconListener&) = delete;

    bool start(std::string& error)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
            error = std::strerror(errno);
            return false;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0: the system picks a free one, so no other program can
        // take it between choosing and binding.
        socklen_t size = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            error = std::strerror(errno);
            return false;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this]() { serve(); });
        return true;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            const char byte = 'x';
            (void)!::write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        for (int* fd : {&m_fd, &m_wake[0], &m_wake[1]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    std::string address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
    }

    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // Requests whose first line names `part`.
    size_t count(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& line : requests())
            n += line.find(part) != std::string::npos;
        return n;
    }

private:
    // Waits for `fd` or the stop signal; false when stopping.
    bool waitFor(int fd)
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (;;) {
            const int r = ::poll(fds, 2, -1);
            if (r < 0 && errno == EINTR)
                continue;
            return r > 0 && fds[1].revents == 0;
        }
    }

    void serve()
    {
        while (waitFor(m_fd)) {
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 &&
                   waitFor(client)) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(head.empty() ? "(a connection, no request)"
                                                  : head.substr(0, head.find("\r\n")));
            }
            static const char answer[] =
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!::write(client, answer, sizeof answer - 1);
            ::close(client);
        }
    }

    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

// A style sheet that fetches every way CSS can: an import, a background
// picture of the canvas' elements that `selector` picks (each sheet its
// own, or a later sheet's picture would hide an earlier one's) and a web
// font. `tag` names the requests; `marker` is a declaration that shows the
// sheet was applied.
std::string beaconCss(const BeaconListener& beacon, const std::string& tag,
                      const std::string& selector, const std::string& marker)
{
    return "@import url(\"" + beacon.address(tag + "-import.css") +
           "\");\n"
           "@font-face { font-family: \"Beacon " +
           tag + "\"; src: url(\"" + beacon.address(tag + "-font.woff") + "\"); }\n" + selector +
           " { background-image: url(\"" + beacon.address(tag + "-picture.png") +
           "\"); }\n"
           ".qv-form-container { font-family: \"Beacon " +
           tag +
           "\", sans-serif; }\n"
           ".qv-page { " +
           marker + " }\n";
}

bool run(const std::string& folder, const std::vector<std::string>& argv)
{
    qvdesktop::ProcessOptions options;
    options.workingDir = folder;
    const qvdesktop::ProcessResult result = qvdesktop::spawnAndWait(argv, options);
    EXPECT_TRUE(result.succeeded()) << argv[0] << ": " << result.describe() << "\n"
                                    << result.errors;
    return result.succeeded();
}

class EditorIsolationTest : public EditorPageTest {
protected:
    void TearDown() override
    {
        beacon.stop();
        if (plainFrame)
            plainFrame->Destroy();
        EditorPageTest::TearDown();
    }

    // A theme package like the shipped Seaside one whose style sheet and
    // plugin style sheet call the beacon, put among the user's themes under
    // a name the application has not registered: it is applied as its own
    // descriptor says. Its file name is returned.
    std::string makeBeaconTheme()
    {
        const std::string folder = work("beacon-theme");
        fs::create_directories(folder);
        if (!run(folder, {"unzip", "-q", QUORVEL_BUILD_RESOURCES "/themes/Quorvel_Seaside.qvt"}))
            return std::string();
        qvtest::writeFile(
            folder + "/theme/theme.css",
            beaconCss(beacon, "theme", ".qv-page", "border-left: 3px solid rgb(1, 2, 3);"));
        qvtest::writeFile(folder + "/theme/plugin.css",
                          beaconCss(beacon, "plugin", ".qv-form-container",
                                    "border-right: 3px solid rgb(4, 5, 6);"));
        Json::Value descriptor = parseJson(qvtest::readFile(folder + "/descriptor.json"));
        descriptor["tarnwick_theme_manifest"]["plugins"]["beacon"]["css"].append("plugin.css");
        qvtest::writeFile(folder + "/descriptor.json", descriptor.toStyledString());
        const std::string name = "Beacon_Theme.qvt";
        if (!run(folder,
                 {"zip", "-q", "-r", utf8(files->pathTo(PathUserThemes, false)) + "/" + name, "."}))
            return std::string();
        return name;
    }

    // A project saved by the application, then changed as anyone can: its
    // copy of the form runtime's style sheet calls the beacon, and it names
    // the beacon theme.
    std::string makeBeaconProject(const std::string& theme)
    {
        add("text");
        const std::string saved = work("Saved.qv");
        pm->saveProjectOK(wx(saved), "Saved.qv", AfterSaveNothing);
        const std::string folder = work("beacon-project");
        fs::create_directories(folder);
        if (!run(folder, {"unzip", "-q", saved}))
            return std::string();
        EXPECT_TRUE(fs::exists(folder + "/common/css/qvform.css"));
        qvtest::writeFile(
            folder + "/common/css/qvform.css",
            beaconCss(beacon, "project", ".qv-field", "border-top: 3px solid rgb(7, 8, 9);"));
        qvtest::writeFile(folder + "/theme.data", theme);
        const std::string project = work("Beacon.qv");
        if (!run(folder, {"zip", "-q", "-r", project, "."}))
            return std::string();
        return project;
    }

    // A computed style of the canvas' page, inside the canvas' shadow root.
    std::string canvasPageStyle(const std::string& property)
    {
        return evaluate(wx("(function(){var h=document.querySelector('.qe-canvas-host');"
                           "var p=h&&(h.shadowRoot||h).querySelector('.qv-page');"
                           "return p?getComputedStyle(p).getPropertyValue('" +
                           property + "'):'';})()"));
    }

    // A plain web view, with no policy of the application's, showing a page
    // that links `css`: the listener must hear from it, which shows that it
    // would have heard the editor too.
    void loadInPlainView(const std::string& css)
    {
        const std::string folder = work("plain");
        fs::create_directories(folder);
        qvtest::writeFile(folder + "/plain.css", css);
        qvtest::writeFile(
            folder + "/plain.html",
            "<!DOCTYPE html><html><head><link rel=\"stylesheet\" href=\"plain.css\"></head>"
            "<body><div class=\"qv-page\"><div class=\"qv-form-container\">Text</div></div>"
            "</body></html>");
        plainFrame = new wxFrame(nullptr, wxID_ANY, "Plain", wxDefaultPosition, wxSize(400, 300));
        wxWebView* plain = wxWebView::New(plainFrame, wxID_ANY);
        plainFrame->Show();
        plain->LoadURL(wx("file://" + folder + "/plain.html"));
    }

    BeaconListener beacon;
    wxFrame* plainFrame = nullptr;
};

TEST_F(EditorIsolationTest, OpeningAProjectFetchesNothingItsStyleSheetsName)
{
    std::string error;
    ASSERT_TRUE(beacon.start(error)) << error;
    const std::string theme = makeBeaconTheme();
    ASSERT_FALSE(theme.empty());
    const std::string project = makeBeaconProject(theme);
    ASSERT_FALSE(project.empty());

    pm->newProject();
    ASSERT_NO_FATAL_FAILURE(waitForEditor());
    // What the engine refuses, as the page hears it.
    evaluate("(function(){window.qvtRefused=[];document.addEventListener('securitypolicyviolation',"
             "function(e){window.qvtRefused.push(e.blockedURI);},true);return 'ok';})()");

    controller.clear();
    pm->openProjectOK(wx(project), "Beacon.qv", false);
    EXPECT_EQ(0u, controller.count("displayAlert"));
    EXPECT_EQ(0u, controller.count("openThemeNotFound"));
    const std::vector<Shown> shown = canvas();
    EXPECT_TRUE(shown.size() == 1 && shown[0].name == "text1");

    // The theme's sheet and its plugin's are applied: their rules reached
    // the canvas, so their pictures and fonts were asked for.
    ASSERT_TRUE(runUntil([&]() {
        return canvasPageStyle("border-left-color") == "rgb(1, 2, 3)" &&
               canvasPageStyle("border-right-color") == "rgb(4, 5, 6)";
    })) << "the beacon theme was not applied";
    // The runtime's sheet is the application's own: the project's copy of
    // it is never read.
    EXPECT_NE("rgb(7, 8, 9)", canvasPageStyle("border-top-color"));
    const std::string sheets = evaluate(
        "(function(){var h=document.querySelector('.qe-canvas-host');var r=h.shadowRoot||h;"
        "return Array.prototype.map.call(r.querySelectorAll('link'),function(l){return "
        "l.getAttribute('href');})"
        ".join(' ');})()");
    EXPECT_EQ(std::string::npos, sheets.find("common/")) << sheets;
    EXPECT_NE(std::string::npos, sheets.find("qvform.css")) << sheets;

    // Every remote address the theme names is refused by the engine.
    std::string refusals = "(function(){var r=window.qvtRefused;return [";
    for (const char* name :
         {"theme-import.css", "theme-picture.png", "plugin-import.css", "plugin-picture.png"})
        refusals += "'" + beacon.address(name) + "',";
    refusals += "].every(function(a){return r.indexOf(a)>=0;})?'yes':'no';})()";
    EXPECT_TRUE(runUntil([&]() { return evaluate(wx(refusals)) == "yes"; }))
        << "refused: " << evaluate("window.qvtRefused.join(' ')");

    // A plain view of the same kind of sheet reaches the listener; by then
    // anything the editor asked for would have arrived before it.
    loadInPlainView(beaconCss(beacon, "plain", ".qv-page", "color: rgb(1, 1, 1);"));
    ASSERT_TRUE(runUntil([&]() { return beacon.count("/plain-") > 0; }))
        << "the listener heard nothing";
    settle();
    std::vector<std::string> fromEditor;
    for (const std::string& line : beacon.requests())
        if (line.find("/plain-") == std::string::npos)
            fromEditor.push_back(line);
    EXPECT_EQ(std::vector<std::string>{}, fromEditor);
}

// The page's navigations as the web view reports them, before the editor
// view decides on them.
class NavigationLog {
public:
    explicit NavigationLog(wxWebView* view) : m_view(view)
    {
        m_view->Bind(wxEVT_WEBVIEW_NAVIGATING, &NavigationLog::onEvent, this);
        m_view->Bind(wxEVT_WEBVIEW_NAVIGATED, &NavigationLog::onEvent, this);
        m_view->Bind(wxEVT_WEBVIEW_LOADED, &NavigationLog::onEvent, this);
        m_view->Bind(wxEVT_WEBVIEW_ERROR, &NavigationLog::onEvent, this);
    }
    ~NavigationLog()
    {
        m_view->Unbind(wxEVT_WEBVIEW_NAVIGATING, &NavigationLog::onEvent, this);
        m_view->Unbind(wxEVT_WEBVIEW_NAVIGATED, &NavigationLog::onEvent, this);
        m_view->Unbind(wxEVT_WEBVIEW_LOADED, &NavigationLog::onEvent, this);
        m_view->Unbind(wxEVT_WEBVIEW_ERROR, &NavigationLog::onEvent, this);
    }
    NavigationLog(const NavigationLog&) = delete;
    NavigationLog& operator=(const NavigationLog&) = delete;

    bool saw(const std::string& entry) const
    {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }

    std::vector<std::string> entries;

private:
    void onEvent(wxWebViewEvent& event)
    {
        event.Skip();
        const char* kind = event.GetEventType() == wxEVT_WEBVIEW_NAVIGATING  ? "navigating "
                           : event.GetEventType() == wxEVT_WEBVIEW_NAVIGATED ? "navigated "
                           : event.GetEventType() == wxEVT_WEBVIEW_LOADED    ? "loaded "
                                                                             : "error ";
        entries.push_back(kind + utf8(event.GetURL()));
    }

    wxWebView* m_view;
};

// Scripts of the page that go to an empty page: the page itself, and a
// frame it makes (the frame keeps the document it has: its window still
// holds what was put on it).
TEST_F(EditorIsolationTest, NoScriptTakesTheViewToAnEmptyPage)
{
    add("text");
    const wxString pageUrl = view->webView()->GetCurrentURL();
    struct Case {
        const char* who;
        const char* script;
        const char* stillThere;
    };
    const std::vector<Case> cases = {
        {"the page", "location.href='about:blank'", "typeof js_form_is_empty==='function'"},
        {"the page, replacing itself", "location.replace('about:blank')",
         "typeof js_form_is_empty==='function'"},
        {"a frame of the page",
         "var f=document.createElement('iframe');f.id='qvt-frame';document.body.appendChild(f);"
         "f.contentWindow.qvtMark='kept';f.contentWindow.location.href='about:blank'",
         "document.getElementById('qvt-frame').contentWindow.qvtMark==='kept'"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        NavigationLog log(view->webView());
        evaluate(wx(std::string("(function(){") + c.script + ";return 'ok';})()"));
        ASSERT_TRUE(runUntil([&]() { return log.saw("navigating about:blank"); })) << c.who;
        // A later navigation of the page's, asked for once the view has
        // decided on the empty page: had that one been let through, the
        // page's timers would be gone with it and only the empty page's load
        // would come.
        const std::string after = "https://example.invalid/after-" + std::to_string(i);
        evaluate(wx("(function(){setTimeout(function(){location.href='" + after +
                    "';},0);return 'ok';})()"));
        ASSERT_TRUE(runUntil([&]() {
            return log.saw("navigating " + after) || log.saw("loaded about:blank");
        })) << c.who;
        EXPECT_FALSE(log.saw("loaded about:blank")) << c.who;
        EXPECT_EQ("true", evaluate(wx(std::string("String(") + c.stillThere + ")"))) << c.who;
        EXPECT_EQ(pageUrl, view->webView()->GetCurrentURL()) << c.who;
        const std::vector<Shown> shown = canvas();
        EXPECT_TRUE(shown.size() == 1 && shown[0].name == "text1") << c.who;
    }
    EXPECT_EQ(0u, controller.count("openDocFromDrag"));
}

// The policy leaves the page whole: its own sheets, icons and the form's
// pictures load, a theme given as inline CSS styles the canvas, a picture
// given as a data address shows, and the page's calls reach the
// application. The engine refuses nothing on the way.
TEST_F(EditorIsolationTest, ThePolicyLeavesThePageItsOwnFilesAndCalls)
{
    evaluate("(function(){window.qvtRefused=[];document.addEventListener('securitypolicyviolation',"
             "function(e){window.qvtRefused.push(e.violatedDirective+' "
             "'+e.blockedURI);},true);return 'ok';})()");

    // A picture of the user's on an image element, taken in as the
    // application does when the page asks for one.
    add("image");
    controller.clear();
    act("qvt_press", {wx("Choose picture\xE2\x80\xA6")});
    ASSERT_EQ(1u, controller.count("getBackGroundImage"));
    const std::string picture = work("Shop front.png");
    fs::copy_file(QUORVEL_BUILD_RESOURCES "/common/images/image_default.png", picture);
    const wxString taken = pm->copyImageToTempDir(wx(picture));
    ASSERT_EQ("Shop front.png", taken);
    view->applyBackGroundImage(taken, controller.lastCall("getBackGroundImage").args.at(0));
    gui->applyTheme(".qv-page { border-bottom: 3px solid rgb(9, 8, 7); }", "", "");

    const char* loaded =
        "(function(){var h=document.querySelector('.qe-canvas-host');var r=h.shadowRoot||h;"
        "function all(root,sel){return Array.prototype.slice.call(root.querySelectorAll(sel));}"
        "var links=all(document,'link').concat(all(r,'link'));"
        "var imgs=all(document,'img').concat(all(r,'img'));"
        "var p=r.querySelector('.qv-page');"
        "return links.length>0&&links.every(function(l){return l.sheet!==null;})&&"
        "imgs.length>0&&imgs.every(function(i){return i.complete&&i.naturalWidth>0;})&&"
        "p!==null&&getComputedStyle(p).borderBottomColor==='rgb(9, 8, 7)'?'yes':'no';})()";
    EXPECT_TRUE(runUntil([&]() { return evaluate(loaded) == "yes"; }));
    EXPECT_NE(std::string::npos,
              evaluate("(function(){var r=document.querySelector('.qe-canvas-host').shadowRoot;"
                       "return r.querySelector('img[src*=\"Shop\"]').src;})()")
                  .find("/common/images/Shop%20front.png"));

    // A one-pixel picture as a data address.
    evaluate("(function(){var i=new Image();i.id='qvt-data';i.src='data:image/png;base64,"
             "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVOR"
             "K5CYII=';"
             "document.body.appendChild(i);return 'ok';})()");
    EXPECT_TRUE(runUntil([&]() {
        return evaluate("(function(){var i=document.getElementById('qvt-data');"
                        "return i.complete&&i.naturalWidth===1?'yes':'no';})()") == "yes";
    }));

    // A page call into the application and back.
    EXPECT_EQ("en", evaluate("nativeApp.getApplicationLanguage()"));

    EXPECT_EQ("", evaluate("window.qvtRefused.join(' | ')"));
}

} // namespace
