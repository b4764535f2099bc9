#include "Desktop.h"
#include "PlatformTestSupport.h"
#include "RecordingGui.h"

using namespace qvplatformtest;

namespace {

TEST(ChildProcess, RunsAnArgumentVectorWithoutAShell)
{
    qvdesktop::ProcessOptions capture;
    capture.captureOutput = true;
    // Shell syntax reaches the program as plain text.
    qvdesktop::ProcessResult echo =
        qvdesktop::spawnAndWait({"/bin/echo", "a b", "$(id)", ";", "*"}, capture);
    EXPECT_TRUE(echo.succeeded());
    EXPECT_EQ("a b $(id) ; *\n", echo.output);

    // Standard input is /dev/null: a reader finds its end at once.
    qvdesktop::ProcessResult cat = qvdesktop::spawnAndWait({"cat"}, capture);
    EXPECT_TRUE(cat.succeeded());
    EXPECT_EQ("", cat.output);

    qvtest::TempDir tmp;
    qvdesktop::ProcessOptions inFolder = capture;
    inFolder.workingDir = tmp.path();
    EXPECT_EQ(tmp.path() + "\n", qvdesktop::spawnAndWait({"/bin/pwd"}, inFolder).output);
}

TEST(ChildProcess, ReportsExitStatusSignalsAndStartFailures)
{
    qvdesktop::ProcessResult failed =
        qvdesktop::spawnAndWait({"/bin/sh", "-c", "echo oops >&2; exit 12"}, {});
    EXPECT_TRUE(failed.started);
    EXPECT_FALSE(failed.succeeded());
    EXPECT_EQ(12, failed.exitStatus);
    EXPECT_EQ("oops\n", failed.errors);
    EXPECT_EQ("exit status 12", failed.describe());

    qvdesktop::ProcessResult killed = qvdesktop::spawnAndWait({"/bin/sh", "-c", "kill -9 $$"}, {});
    EXPECT_FALSE(killed.succeeded());
    EXPECT_EQ(9, killed.termSignal);

    qvdesktop::ProcessResult missing = qvdesktop::spawnAndWait({"/no/such/program"}, {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.succeeded());
    EXPECT_EQ(0u, missing.describe().rfind("could not start", 0));

    EXPECT_FALSE(qvdesktop::spawnAndWait({}, {}).started);
}

TEST(ChildProcess, LargeOutputDoesNotBlock)
{
    qvdesktop::ProcessOptions capture;
    capture.captureOutput = true;
    qvdesktop::ProcessResult result = qvdesktop::spawnAndWait(
        {"/bin/sh", "-c", "head -c 1000000 /dev/zero; head -c 200000 /dev/zero >&2"}, capture);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(1000000u, result.output.size());
    EXPECT_EQ(64u * 1024u, result.errors.size());
}

TEST(Opening, AddressesMustBeHttpOrHttps)
{
    Recorders recorders;
    std::vector<std::pair<std::string, std::string>> opened;
    auto previous = qvdesktop::setOpener([&](const std::string& target, const std::string& app) {
        opened.emplace_back(target, app);
        return true;
    });
    const std::vector<std::pair<wxString, bool>> cases = {
        {"https://example.com/help", true},
        {"HTTP://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-https://example.com", false},
        {"/home/user/form.qv", false},
        {"", false},
    };
    for (const auto& [address, allowed] : cases)
        EXPECT_EQ(allowed, qvdesktop::openAddress(address)) << address;
    EXPECT_TRUE(qvdesktop::openAddress("https://example.com/a b", "firefox"));
    qvdesktop::setOpener(previous);

    EXPECT_EQ(
        (std::vector<std::pair<std::string, std::string>>{{"https://example.com/help", ""},
                                                          {"HTTP://example.com", ""},
                                                          {"https://example.com/a b", "firefox"}}),
        opened);
    EXPECT_TRUE(recorders.logged("Refused to open"));
}

// A control character never reaches the opener, nor xdg-open or a browser
// behind it: a newline would give whatever reads the address a second line.
// The refusal is logged on one line, without the address' credentials.
TEST(Opening, ControlCharactersAreRefusedBeforeTheOpener)
{
    Recorders recorders;
    std::vector<std::string> opened;
    auto previous = qvdesktop::setOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    const wxString nul(1, static_cast<wxChar>(0));
    const std::vector<std::pair<wxString, std::string>> addresses = {
        {"https://example.com/a\nb", "https://example.com/a%0Ab"},
        {"https://example.com/\r\nSet-Cookie: x=1", "https://example.com/%0D%0ASet-Cookie: x=1"},
        {"http://example.com/\tx", "http://example.com/%09x"},
        {"https://example.com/" + nul + "x", "https://example.com/%00x"},
        {"https://example.com/\x1B[2J", "https://example.com/%1B[2J"},
        {"https://example.com/\x7F", "https://example.com/%7F"},
        {"https://ann:s3cret@example.com/\n", "https://***:***@example.com/%0A"},
        {"https://ann:p@ss@example.com/x?a=@b\n", "https://***:***@example.com/x?a=@b%0A"},
        {"\nhttps://example.com/", "%0Ahttps://example.com/"},
        // C1 controls, U+0080 to U+009F: NEL is a line end to many readers.
        {wxString::FromUTF8("https://example.com/a\xC2\x85-b"), "https://example.com/a%C2%85-b"},
        {wxString::FromUTF8("https://example.com/\xC2\x80"), "https://example.com/%C2%80"},
        {wxString::FromUTF8("https://example.com/\xC2\x9B[2J"), "https://example.com/%C2%9B[2J"},
        {wxString::FromUTF8("https://ann:s3cret@example.com/\xC2\x9F"),
         "https://***:***@example.com/%C2%9F"},
    };
    for (const auto& [address, shown] : addresses) {
        EXPECT_FALSE(qvdesktop::openAddress(address)) << shown;
        EXPECT_TRUE(recorders.logged(wxString::FromUTF8("with a control character: " + shown)))
            << shown;
    }
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"/tmp/preview\n.html", "/tmp/preview%0A.html"},
        {std::string("/tmp/a\0b.html", 13), "/tmp/a%00b.html"},
        {"/tmp/\x7F.tlv", "/tmp/%7F.tlv"},
        {"/tmp/a\xC2\x85-b.html", "/tmp/a%C2%85-b.html"},
        {"/tmp/\xC2\x9F.tlv", "/tmp/%C2%9F.tlv"},
    };
    for (const auto& [path, shown] : paths) {
        EXPECT_FALSE(qvdesktop::openFile(path, "firefox")) << shown;
        EXPECT_TRUE(recorders.logged(wxString::FromUTF8("with a control character: " + shown)))
            << shown;
    }
    // Text beyond ASCII, spaces and escapes are no control characters; nor
    // are the characters either side of the C1 block (U+007E, U+00A0).
    EXPECT_TRUE(qvdesktop::openAddress(
        wxString::FromUTF8("https://example.com/caf\xC3\xA9 %0A?q=\xE2\x80\xA8")));
    EXPECT_TRUE(qvdesktop::openFile("/tmp/Caf\xC3\xA9 form.html"));
    EXPECT_TRUE(qvdesktop::openFile("/tmp/~\xC2\xA0\xC2\xBF.html"));
    qvdesktop::setOpener(previous);

    EXPECT_EQ(
        (std::vector<std::string>{"https://example.com/caf\xC3\xA9 %0A?q=\xE2\x80\xA8",
                                  "/tmp/Caf\xC3\xA9 form.html", "/tmp/~\xC2\xA0\xC2\xBF.html"}),
        opened);
    for (const wxString& line : recorders.log()) {
        EXPECT_FALSE(line.Contains("s3cret") || line.Contains("p@ss")) << line;
        EXPECT_FALSE(line.Contains("\n")) << line;
    }
}

TEST(Opening, AMissingProgramIsReportedAsNotStarted)
{
    Recorders recorders;
    EXPECT_FALSE(qvdesktop::openFile("/tmp/x.html", "/no/such/browser"));
    EXPECT_FALSE(qvdesktop::openFile("", ""));
}

// Folders go to xdg-open as one argument each, from an argument vector, and
// it starts in the folder asked for. Here xdg-open is a script that writes
// down where it started and what it was given.
TEST(Opening, FoldersGoToTheOpenerAsOneArgumentStartedInTheirFolder)
{
    Recorders recorders;
    qvtest::TempDir tmp;
    const std::string bin = tmp.file("bin");
    fs::create_directories(bin);
    const std::string log = tmp.file("opened.txt");
    writeFile(bin + "/xdg-open",
              "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
              "> \"" +
                  log + ".part\" && mv \"" + log + ".part\" \"" + log + "\"\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));

    const std::string folder = tmp.file("Caf\xC3\xA9 form_exported; $(id)");
    const std::string resources = tmp.file("resources");
    fs::create_directories(folder);
    fs::create_directories(resources);
    struct Case {
        std::string folder;
        std::string workingDir;
        std::string startedIn;
    };
    const Case cases[] = {
        {folder, "", folder},
        {folder, resources, resources},
        // A folder that has gone is handed over all the same; the opener
        // starts where we are.
        {tmp.file("gone"), "", fs::current_path().string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::remove(log);
        ASSERT_TRUE(qvdesktop::openFolder(c.folder, c.workingDir));
        // It runs on its own; wait (boundedly) for what it wrote.
        for (int i = 0; i < 1000 && !fs::exists(log); ++i)
            ::usleep(10000);
        EXPECT_EQ(c.startedIn + "\n" + c.folder + "\n", readFile(log));
    }

    // Nothing to open, or a control character: refused before any opener.
    std::vector<std::string> opened;
    auto previous = qvdesktop::setFolderOpener([&](const std::string& f, const std::string& w) {
        opened.push_back(f + "|" + w);
        return true;
    });
    EXPECT_FALSE(qvdesktop::openFolder(""));
    EXPECT_FALSE(qvdesktop::openFolder("/tmp/a\nb"));
    EXPECT_FALSE(qvdesktop::openFolder("/tmp/a", "/tmp/\x7F"));
    EXPECT_FALSE(qvdesktop::openFolder("/tmp/a\xC2\x85-b"));
    EXPECT_FALSE(qvdesktop::openFolder("/tmp/a", "/tmp/\xC2\x9F"));
    EXPECT_TRUE(qvdesktop::openFolder("/tmp/a"));
    EXPECT_TRUE(qvdesktop::openFolder("/tmp/a", "/tmp"));
    qvdesktop::setFolderOpener(previous);
    EXPECT_EQ((std::vector<std::string>{"/tmp/a|/tmp/a", "/tmp/a|/tmp"}), opened);
    EXPECT_TRUE(recorders.logged("Refused to open a folder with a control character"));
}

TEST(Version, BuildNumberIsTheLastPart)
{
    const std::vector<std::pair<wxString, wxString>> cases = {
        {"2.10.123", "123"}, {"2.10", "10"}, {"57", "57"}, {"", ""}};
    for (const auto& [version, build] : cases)
        EXPECT_EQ(build, qvdesktop::lastVersionPart(version)) << version;
    EXPECT_TRUE(qvdesktop::bundleVersion().StartsWith("2.10."));
    EXPECT_FALSE(qvdesktop::lastVersionPart(qvdesktop::bundleVersion()).empty());
}

TEST(SystemLog, SinkAndPresenterAreReplaceable)
{
    std::vector<wxString> lines;
    auto oldSink =
        qvdesktop::setSystemLogSink([&](const wxString& line) { lines.push_back(line); });
    auto oldPresenter = qvdesktop::setErrorPresenter(nullptr);
    qvdesktop::systemLog("hello");
    // Without a presenter of its own, an error goes to the system log.
    qvdesktop::presentError("disk full");
    // A text UTF-8 cannot carry.
    const wxString lone(1, static_cast<wxChar>(0xD800));
    EXPECT_EQ("", qvdesktop::toNative(lone));
    qvdesktop::setSystemLogSink(oldSink);
    qvdesktop::setErrorPresenter(oldPresenter);
    EXPECT_EQ((std::vector<wxString>{"hello", "Error: disk full", "Failed WxToNs conversion"}),
              lines);
}

TEST(RecordingGuiFake, RecordsCallsInOrderAndAnswersQueries)
{
    RecordingGui gui;
    IGui& ui = gui;
    gui.setAnswer("getHtml", "<form/>");
    gui.setAnswer("getBuildVersion", "5447");
    gui.setIdProject(7);

    ui.displaySaveProject("My Form", AfterSaveManualExport);
    EXPECT_EQ("<form/>", ui.getHtml());
    EXPECT_EQ(wxString(), ui.getCounters());
    EXPECT_EQ(7, ui.getIdProject());
    ui.displayColorboxExportWin("body", "head", "/out", ExportPublishLightbox);
    ui.tlvTemplateToSettings("key", "/x/t.qve", "Name", true);
    ui.displayNewsLetterMessage("Title", "Text", false);
    EXPECT_EQ("5447", ui.getBuildVersion());

    EXPECT_EQ(
        (std::vector<std::string>{"displaySaveProject", "getHtml", "getCounters", "getIdProject",
                                  "displayColorboxExportWin", "tlvTemplateToSettings",
                                  "displayNewsLetterMessage", "getBuildVersion"}),
        gui.callNames());
    EXPECT_EQ((std::vector<wxString>{"My Form", "7"}), gui.lastCall("displaySaveProject").args);
    EXPECT_EQ((std::vector<wxString>{"body", "head", "/out", "5"}),
              gui.lastCall("displayColorboxExportWin").args);
    EXPECT_EQ((std::vector<wxString>{"key", "/x/t.qve", "Name", "true"}),
              gui.lastCall("tlvTemplateToSettings").args);
    EXPECT_EQ((std::vector<wxString>{"Title", "Text", "false"}),
              gui.lastCall("displayNewsLetterMessage").args);
    EXPECT_EQ(1u, gui.count("getHtml"));
    EXPECT_TRUE(gui.lastCall("displayAlert").name.empty());
    gui.clear();
    EXPECT_TRUE(gui.calls().empty());
}

} // namespace
