#include "FileSystem.h"
#include "PlatformTestSupport.h"
#include "ZipArchive.h"

#include <set>

using namespace qvplatformtest;

namespace {

class ProjectArchiveTest : public PlatformTest {
protected:
    // A project in the unpacked project folder, as a save leaves it.
    void fillProject(FileSystem& files, const wxString& html)
    {
        files.newTempDir();
        writeFile(workDir() + "/common/images/photo.png", std::string("\x89PNG\0data", 9));
        writeFile(workDir() + "/notification/email.html", "<p>notify</p>");
        writeFile(workDir() + "/notification/name.txt", "Notify");
        writeFile(workDir() + "/autoresponse/email.html", "<p>thanks</p>");
        files.createCompresDir();
        files.copyResources(PathTempCommon, PathCompresCommon);
        files.copyResources(PathTempAutoResponse, PathCompresAutoResponse);
        files.copyResources(PathTempNotification, PathCompresNotification);
        ASSERT_TRUE(files.saveFile(html, PathCompresContainer));
        ASSERT_TRUE(files.saveFile("{\"count\":3}", PathCompresCounters));
        ASSERT_TRUE(files.saveFile("{\"form_name\":\"x\"}", PathCompresSettings));
        ASSERT_TRUE(files.saveFile("[]", PathCompresValidation));
        ASSERT_TRUE(files.saveFile("{\"rules\":1}", PathCompresPayments));
        ASSERT_TRUE(files.saveFile("Quorvel_Sky.qvt", PathCompresThemeName));
    }

    std::set<std::string> zipListing(const std::string& archive)
    {
        std::vector<std::string> lines = outputLines("unzip", {"-Z1", archive});
        return std::set<std::string>(lines.begin(), lines.end());
    }
};

TEST_F(ProjectArchiveTest, SaveAndOpenRoundTrip)
{
    FileSystem files("en");
    fillProject(files, wxString::FromUTF8("<form>caf\xC3\xA9</form>"));
    const std::vector<std::string> savedTree = treeOf(compresDir());
    const std::string project = tmp.file("My Form.qv");

    ASSERT_TRUE(files.compresSaveData(wxString::FromUTF8(project)));

    std::set<std::string> expected{"container.data", "counters.data", "settings.json",
                                   "validation.data", "payments.data", "theme.data"};
    for (const std::string& item : savedTree)
        expected.insert(item);
    EXPECT_EQ(expected, zipListing(project));
    EXPECT_EQ(0u, zipListing(project).count("result.qv"));
    // Nothing is left beside the project file.
    EXPECT_EQ(std::vector<std::string>({"My Form.qv", "cache/", "data/", "home/", "res/"}),
              [&] {
                  std::vector<std::string> top;
                  for (const auto& e : fs::directory_iterator(tmp.path()))
                      top.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
                  std::sort(top.begin(), top.end());
                  return top;
              }());

    files.createCompresDir();
    EXPECT_TRUE(treeOf(compresDir()).empty());
    ASSERT_EQ(UnpackResult::Unpacked, files.decompresDataFile(wxString::FromUTF8(project)));
    EXPECT_EQ(savedTree, treeOf(compresDir()));
    EXPECT_EQ(std::string("\x89PNG\0data", 9), readFile(compresDir() + "/common/images/photo.png"));

    wxString html, counters, settings, validation, payments = "{}";
    const wxString theme =
        files.loadData(PathCompresDir, html, counters, settings, validation, payments);
    EXPECT_EQ(wxString::FromUTF8("<form>caf\xC3\xA9</form>"), html);
    EXPECT_EQ("{\"count\":3}", counters);
    EXPECT_EQ("{\"form_name\":\"x\"}", settings);
    EXPECT_EQ("[]", validation);
    EXPECT_EQ("{\"rules\":1}", payments);
    EXPECT_EQ(wxString::FromUTF8(userDir() + "/themes/Quorvel_Sky.qvt"), theme);
}

TEST_F(ProjectArchiveTest, SavingOverAProjectReplacesItEntirely)
{
    FileSystem files("en");
    const std::string project = tmp.file("form.qv");
    fillProject(files, "first");
    ASSERT_TRUE(files.compresSaveData(wxString::FromUTF8(project)));

    fillProject(files, "second");
    fs::remove_all(compresDir() + "/notification");
    fs::remove(compresDir() + "/payments.data");
    ASSERT_TRUE(files.compresSaveData(wxString::FromUTF8(project)));

    const std::set<std::string> listing = zipListing(project);
    EXPECT_EQ(0u, listing.count("payments.data"));
    EXPECT_EQ(0u, listing.count("notification/"));
    EXPECT_EQ(0u, listing.count("notification/email.html"));
    EXPECT_EQ(1u, listing.count("container.data"));
}

TEST_F(ProjectArchiveTest, FailedSaveLeavesTheOldProjectByteIdentical)
{
    FileSystem files("en");
    const std::string project = tmp.file("form.qv");
    fillProject(files, "first");
    ASSERT_TRUE(files.compresSaveData(wxString::FromUTF8(project)));
    const std::string before = readFile(project);
    const auto listBeside = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> besideBefore = listBeside();

    // zip fails: there is nothing to pack.
    files.createCompresDir();
    EXPECT_FALSE(files.compresSaveData(wxString::FromUTF8(project)));
    EXPECT_EQ(before, readFile(project));
    EXPECT_EQ(besideBefore, listBeside());
    EXPECT_EQ(1u, recorders.errors().size());

    // zip succeeds but its archive is gone before the rename.
    fillProject(files, "second");
    auto previous = qvdesktop::setProcessRunner(
        [](const std::vector<std::string>& argv, const qvdesktop::ProcessOptions& options) {
            qvdesktop::ProcessResult result = qvdesktop::spawnAndWait(argv, options);
            if (argv[0] == "/usr/bin/zip")
                fs::remove(argv[3]);
            return result;
        });
    const bool saved = files.compresSaveData(wxString::FromUTF8(project));
    qvdesktop::setProcessRunner(previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(before, readFile(project));
    EXPECT_EQ(besideBefore, listBeside());
    EXPECT_EQ(2u, recorders.errors().size());

    // The destination cannot be replaced by a file.
    const std::string folder = tmp.file("folder.qv");
    writeFile(folder + "/inside.txt", "inside");
    EXPECT_FALSE(files.compresSaveData(wxString::FromUTF8(folder)));
    EXPECT_EQ("inside", readFile(folder + "/inside.txt"));

    // The destination's folder does not exist.
    EXPECT_FALSE(files.compresSaveData(wxString::FromUTF8(tmp.file("missing/form.qv"))));
    EXPECT_FALSE(fs::exists(tmp.file("missing")));
}

TEST_F(ProjectArchiveTest, DangerousOrDamagedArchivesAreRefusedAndWriteNothing)
{
    FileSystem files("en");
    const std::string outside = tmp.file("outside");
    fs::create_directories(outside);
    std::string corrupt = makeZip({{"container.data", "some form html"}});
    corrupt[30 + 14 + 2] ^= 0x55; // a byte of the stored data: the CRC no longer matches

    struct Case {
        const char* label;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"parent segment", makeZip({{"container.data", "x"}, {"../evil.txt", "evil"}})},
        {"nested parent segment", makeZip({{"common/../../evil.txt", "evil"}})},
        {"backslash parent segment", makeZip({{"..\\evil.txt", "evil"}})},
        {"absolute", makeZip({{"container.data", "x"}, {outside + "/evil.txt", "evil"}})},
        {"symbolic link", makeZip({{"link", outside, 0120777}, {"link/evil.txt", "evil"}})},
        {"no zip archive", "this is not a zip archive at all"},
        {"no entries", makeZip({})},
        {"damaged data", corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string archive = tmp.file("bad.qv");
        writeFile(archive, c.bytes);
        files.createCompresDir();
        EXPECT_EQ(UnpackResult::Damaged, files.decompresDataFile(wxString::FromUTF8(archive)));
        if (std::string(c.label) != "damaged data") {
            EXPECT_TRUE(treeOf(compresDir()).empty());
        }
        EXPECT_TRUE(treeOf(outside).empty());
        EXPECT_FALSE(fs::exists(tmp.file("evil.txt")));
        EXPECT_FALSE(fs::exists(workDir() + "/evil.txt"));
    }
    EXPECT_EQ(UnpackResult::Damaged, files.decompresDataFile(wxString::FromUTF8(tmp.file("missing.qv"))));
}

TEST_F(ProjectArchiveTest, LoadDataKeepsDefaultsAndReadsLatin1)
{
    FileSystem files("en");
    files.createCompresDir();
    writeFile(compresDir() + "/container.data", "<p>caf\xE9</p>");
    writeFile(compresDir() + "/settings.json", "{}");

    wxString html, counters = "c0", settings, validation = "v0", payments = "{}";
    const wxString theme =
        files.loadData(PathCompresDir, html, counters, settings, validation, payments);
    EXPECT_EQ(wxString::FromUTF8("<p>caf\xC3\xA9</p>"), html);
    EXPECT_EQ("c0", counters);
    EXPECT_EQ("{}", settings);
    EXPECT_EQ("v0", validation);
    EXPECT_EQ("{}", payments);
    EXPECT_EQ(wxString::FromUTF8(userDir() + "/themes"), theme);
}

TEST_F(ProjectArchiveTest, LoadDataTakesOnlyTheThemeFileName)
{
    FileSystem files("en");
    files.createCompresDir();
    const wxString themes = wxString::FromUTF8(userDir() + "/themes");
    const std::vector<std::pair<std::string, wxString>> cases = {
        {"Quorvel_Sky.qvt", themes + "/Quorvel_Sky.qvt"},
        {"  Quorvel_Sky.qvt \r\n", themes + "/Quorvel_Sky.qvt"},
        {"/Users/someone/themes/Quorvel_Sky.qvt", themes + "/Quorvel_Sky.qvt"},
        {"../../../../etc/passwd", themes + "/passwd"},
        {"..", themes},
        {"", themes},
    };
    for (const auto& [content, expected] : cases) {
        SCOPED_TRACE(content);
        writeFile(compresDir() + "/theme.data", content);
        wxString a, b, c, d, e;
        EXPECT_EQ(expected, files.loadData(PathCompresDir, a, b, c, d, e));
    }
}

TEST(ZipEntries, ReadsTheCentralDirectoryOfZipArchives)
{
    qvtest::TempDir tmp;
    writeFile(tmp.file("in/a.txt"), "a");
    writeFile(tmp.file("in/sub/b.txt"), "b");
    fs::create_symlink("a.txt", tmp.file("in/link"));
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"-fz"}}) {
        SCOPED_TRACE(extra.empty() ? "plain" : "ZIP64");
        const std::string archive = tmp.file(extra.empty() ? "plain.zip" : "zip64.zip");
        std::vector<std::string> argv{"/usr/bin/zip", "-r", "-q", "-y"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(archive);
        argv.push_back(".");
        qvdesktop::ProcessOptions options;
        options.workingDir = tmp.file("in");
        ASSERT_TRUE(qvdesktop::spawnAndWait(argv, options).succeeded());

        std::vector<qvzip::ZipEntry> entries;
        std::string reason;
        ASSERT_TRUE(qvzip::readEntries(archive, entries, reason)) << reason;
        std::map<std::string, std::pair<bool, bool>> seen;
        for (const auto& e : entries)
            seen[e.name] = {e.isDirectory, e.isSymlink};
        const std::map<std::string, std::pair<bool, bool>> expected = {
            {"a.txt", {false, false}},
            {"sub/", {true, false}},
            {"sub/b.txt", {false, false}},
            {"link", {false, true}},
        };
        EXPECT_EQ(expected, seen);
        EXPECT_FALSE(qvzip::vetArchive(archive, true, reason));
        EXPECT_NE(std::string::npos, reason.find("link"));
    }
}

TEST(ZipEntries, UnsafeNames)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"container.data", true},
        {"common/images/a.png", true},
        {"common/", true},
        {"a..b/c..", true},
        {"...", true},
        {"../x", false},
        {"a/../../x", false},
        {"a/..", false},
        {"..", false},
        {"a\\..\\x", false},
        {"/etc/passwd", false},
        {"\\x", false},
        {"", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, safe] : cases) {
        qvzip::ZipEntry entry;
        entry.name = name;
        EXPECT_EQ(safe, qvzip::unsafeReason(entry).empty()) << name;
    }
    qvzip::ZipEntry link;
    link.name = "harmless-name";
    link.isSymlink = true;
    EXPECT_FALSE(qvzip::unsafeReason(link).empty());
}

} // namespace
