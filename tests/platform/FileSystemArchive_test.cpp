#include "FileSystem.h"
#include "PictureFixtures.h"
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
        writeFile(workDir() + "/common/images/photo.png", pictures::png("data"));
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

    std::set<std::string> expected{"container.data",  "counters.data", "settings.json",
                                   "validation.data", "payments.data", "theme.data"};
    for (const std::string& item : savedTree)
        expected.insert(item);
    EXPECT_EQ(expected, zipListing(project));
    EXPECT_EQ(0u, zipListing(project).count("result.qv"));
    // Nothing is left beside the project file.
    EXPECT_EQ(std::vector<std::string>({"My Form.qv", "cache/", "data/", "home/", "res/"}), [&] {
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
    EXPECT_EQ(pictures::png("data"), readFile(compresDir() + "/common/images/photo.png"));

    wxString html, counters, settings, validation, payments = "{}";
    const wxString theme = files.loadData(PathCompresDir, counters, settings, validation, payments);
    EXPECT_TRUE(files.GetFileContents(files.pathTo(PathCompresContainer, false), html, false));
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
        EXPECT_TRUE(treeOf(compresDir()).empty());
        EXPECT_TRUE(treeOf(outside).empty());
        EXPECT_FALSE(fs::exists(tmp.file("evil.txt")));
        EXPECT_FALSE(fs::exists(workDir() + "/evil.txt"));
    }
    EXPECT_EQ(UnpackResult::Damaged,
              files.decompresDataFile(wxString::FromUTF8(tmp.file("missing.qv"))));
}

// The user's documents beside the working folder, where a link in a
// project file once led: unpacking and what follows it deleted files there.
class HostileProjectTest : public ProjectArchiveTest {
protected:
    std::string decoy() const { return perProcessDir() + "/Documents"; }
    void fillDecoy()
    {
        writeFile(decoy() + "/letter.txt", "Dear Sir");
        writeFile(decoy() + "/photos/cat.png", std::string("\x89PNG\0cat", 8));
    }
    // A sound project file, saved by the application itself.
    std::string saveGoodProject(FileSystem& files)
    {
        fillProject(files, "<form>good</form>");
        const std::string project = tmp.file("Good.qv");
        EXPECT_TRUE(files.compresSaveData(wxString::FromUTF8(project)));
        return project;
    }
    void expectGoodProjectOpens(FileSystem& files, const std::string& project)
    {
        files.createCompresDir();
        EXPECT_EQ(UnpackResult::Unpacked, files.decompresDataFile(wxString::FromUTF8(project)));
        EXPECT_EQ("<form>good</form>", readFile(compresDir() + "/container.data"));
    }
};

// The hidden directory of twoDirectories in ZipArchive_test.cpp, for a
// project: the end record's comment holds a second directory with a link.
std::string projectWithHiddenDirectory()
{
    return withHiddenDirectory(
        {"container.data", "<form/>"},
        {.name = "common/images", .data = "../../../Documents", .mode = 0120777, .host = 5});
}

TEST_F(HostileProjectTest, LinksAndDevicesOfAnyHostLeaveTheUsersFilesAlone)
{
    FileSystem files("en");
    const std::string good = saveGoodProject(files);
    fillDecoy();
    const auto decoyBefore = snapshotOf(decoy());

    std::vector<std::pair<std::string, std::string>> cases;
    for (unsigned host : {2u, 3u, 5u, 16u, 19u, 30u}) {
        cases.push_back({"link made by host " + std::to_string(host),
                         makeZip({{"container.data", "<form/>"},
                                  {.name = "common/images",
                                   .data = "../../../Documents",
                                   .mode = 0120777,
                                   .host = host},
                                  {"common/images/letter.txt", "overwritten"}})});
    }
    cases.push_back({"hidden second directory", projectWithHiddenDirectory()});
    cases.push_back(
        {"FIFO entry",
         makeZip({{.name = "container.data", .data = "", .mode = 0010644, .host = 0}})});
    cases.push_back(
        {"local header naming another entry", makeZip({{.name = "container.data",
                                                        .data = "<form/>",
                                                        .localName = "../Documents/letter.txt"}})});
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        const std::string archive = tmp.file("Orders.qv");
        writeFile(archive, bytes);
        files.createCompresDir();
        EXPECT_EQ(UnpackResult::Damaged, files.decompresDataFile(wxString::FromUTF8(archive)));
        EXPECT_TRUE(treeOf(compresDir()).empty());
        // What the project core does after any open: nothing reaches the decoy.
        files.createCompresDir();
        EXPECT_EQ(decoyBefore, snapshotOf(decoy()));
        expectGoodProjectOpens(files, good);
    }
    EXPECT_TRUE(recorders.errors().empty());
}

TEST_F(HostileProjectTest, FilesThatAreNoPicturesAreLeftOutWhenOpeningAndTheUserIsTold)
{
    FileSystem files("en");
    const std::string archive = tmp.file("Orders.qv");
    writeFile(archive, makeZip({{"container.data", "<form/>"},
                                {"common/images/photo.png", pictures::png("photo")},
                                {"common/images/shell.php", pictures::kPhp},
                                {"common/images/logo.svg", pictures::kSvgWithScript},
                                {"common/images/.htaccess", pictures::kHtaccess},
                                {"common/images/disguised.png", pictures::kPhp}}));
    files.newTempDir();
    files.createCompresDir();

    ASSERT_EQ(UnpackResult::Unpacked, files.decompresDataFile(wxString::FromUTF8(archive)));

    EXPECT_EQ(std::vector<std::string>({"photo.png"}),
              qvfiles::listNames(compresDir() + "/common/images"));
    EXPECT_EQ(pictures::png("photo"), readFile(compresDir() + "/common/images/photo.png"));
    ASSERT_EQ(1u, recorders.errors().size());
    const wxString note = recorders.errors().front();
    for (const char* name : {"shell.php", "logo.svg", ".htaccess", "disguised.png"})
        EXPECT_TRUE(note.Contains(name)) << name << " in " << note;
    EXPECT_FALSE(note.Contains("photo.png"));
}

TEST_F(HostileProjectTest, ExpansionPastTheLimitsIsRefusedWithoutExtracting)
{
    FileSystem files("en");
    const std::string good = saveGoodProject(files);
    std::uint32_t gibCrc = 0, picturesCrc = 0;
    const std::string gib = deflatedZeros(1ull << 30, gibCrc);
    const std::string pictures = deflatedZeros(64u << 20, picturesCrc);
    ASSERT_LT(gib.size(), 2u << 20);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a gibibyte of form", makeZip({{.name = "container.data",
                                         .data = "",
                                         .method = 8,
                                         .crc = gibCrc,
                                         .size = 1u << 30,
                                         .packed = gib}})},
        {"a picture a thousand times its size", makeZip({{"container.data", "<form/>"},
                                                         {.name = "common/images/big.png",
                                                          .data = "",
                                                          .method = 8,
                                                          .crc = picturesCrc,
                                                          .size = 64u << 20,
                                                          .packed = pictures}})},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        const std::string archive = tmp.file("Bomb.qv");
        writeFile(archive, bytes);
        files.createCompresDir();
        EXPECT_EQ(UnpackResult::Damaged, files.decompresDataFile(wxString::FromUTF8(archive)));
        EXPECT_TRUE(treeOf(compresDir()).empty());
        EXPECT_EQ(std::vector<std::string>({"compres/"}), [&] {
            std::vector<std::string> hidden;
            for (const auto& e : fs::directory_iterator(workDir()))
                if (e.path().filename().string()[0] == '.' || e.path().filename() == "compres")
                    hidden.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
            return hidden;
        }());
        expectGoodProjectOpens(files, good);
    }
}

TEST_F(HostileProjectTest, AFifoNamedLikeAProjectIsRefusedAtOnce)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string fifo = tmp.file("Orders.qv");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ(0, inChildWithDeadline([&] {
                  files.createCompresDir();
                  const UnpackResult result = files.decompresDataFile(wxString::FromUTF8(fifo));
                  return result == UnpackResult::Damaged ? 0 : 1;
              }));
}

TEST_F(HostileProjectTest, TheNamedFileIsOpenedEvenWithWildcardsInItsName)
{
    FileSystem files("en");
    files.newTempDir();
    writeFile(tmp.file("Order 2.qv"), makeZip({{"container.data", "<form>other</form>"}}));
    writeFile(tmp.file("Order [v2].qv"), makeZip({{"container.data", "<form>v2</form>"}}));
    files.createCompresDir();
    ASSERT_EQ(UnpackResult::Unpacked,
              files.decompresDataFile(wxString::FromUTF8(tmp.file("Order [v2].qv"))));
    EXPECT_EQ("<form>v2</form>", readFile(compresDir() + "/container.data"));
}

TEST_F(HostileProjectTest, ContentThisComputerCannotStoreIsToldToTheUser)
{
    FileSystem files("en");
    const std::string good = saveGoodProject(files);
    const std::string orders = tmp.file("Orders.qv");
    fs::copy_file(good, orders);

    files.createCompresDir();
    {
        ScopedFileSizeLimit limit(4);
        EXPECT_EQ(UnpackResult::NotWritten, files.decompresDataFile(wxString::FromUTF8(orders)));
    }
    EXPECT_TRUE(treeOf(compresDir()).empty());

    // The cache folder removed under the application.
    fs::remove_all(workDir());
    EXPECT_EQ(UnpackResult::NotWritten, files.decompresDataFile(wxString::FromUTF8(orders)));

    EXPECT_EQ(std::vector<wxString>(
                  {"The form \"Orders.qv\" could not be opened: its content could not be stored on "
                   "this computer (File too large).",
                   "The form \"Orders.qv\" could not be opened: its content could not be stored on "
                   "this computer (No such file or directory)."}),
              recorders.errors());
    expectGoodProjectOpens(files, good);
}

TEST_F(ProjectArchiveTest, LoadDataKeepsDefaultsAndReadsLatin1)
{
    FileSystem files("en");
    files.createCompresDir();
    writeFile(compresDir() + "/container.data", "<p>caf\xE9</p>");
    writeFile(compresDir() + "/settings.json", "{}");

    wxString html, counters = "c0", settings, validation = "v0", payments = "{}";
    const wxString theme = files.loadData(PathCompresDir, counters, settings, validation, payments);
    EXPECT_TRUE(files.GetFileContents(files.pathTo(PathCompresContainer, false), html, false));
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
        wxString a, b, c, d;
        EXPECT_EQ(expected, files.loadData(PathCompresDir, a, b, c, d));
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

// ---------------------------------------------------------------------------
// Saving over what the user keeps: the file's mode, links to it, files and
// folders that are read-only, names as long as a name may be.

class ProjectSaveTargetTest : public ProjectArchiveTest {
protected:
    void SetUp() override
    {
        fs::create_directories(forms());
        fs::create_directories(synced());
    }
    // Where the user saves, and a folder elsewhere (a synced one, say).
    std::string forms() const { return tmp.file("forms"); }
    std::string synced() const { return tmp.file("synced"); }

    bool save(FileSystem& files, const std::string& path)
    {
        return files.compresSaveData(wxString::FromUTF8(path));
    }
    std::string formIn(const std::string& archive)
    {
        std::string out;
        EXPECT_EQ(0, qvtest::runProgram("unzip", {"-p", archive, "container.data"}, "", out));
        return out;
    }
    // Names in the folder; a scratch folder left behind would show here.
    std::vector<std::string> namesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static unsigned modeOf(const std::string& path)
    {
        struct stat st;
        EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
        return st.st_mode & 07777;
    }
};

TEST_F(ProjectSaveTargetTest, TheReplacementKeepsTheModeOfTheFile)
{
    FileSystem files("en");
    fillProject(files, "<form>new</form>");
    for (unsigned mode : {0600u, 0640u, 0664u, 0644u}) {
        SCOPED_TRACE(mode);
        const std::string path = forms() + "/Order.qv";
        writeFile(path, "the old project");
        ASSERT_EQ(0, ::chmod(path.c_str(), mode));
        ASSERT_TRUE(save(files, path));
        EXPECT_EQ("<form>new</form>", formIn(path));
        EXPECT_EQ(mode, modeOf(path));
    }
    EXPECT_EQ(std::vector<std::string>{"Order.qv"}, namesIn(forms()));
}

TEST_F(ProjectSaveTargetTest, AReadOnlyFileOrFolderIsNotReplaced)
{
    FileSystem files("en");
    fillProject(files, "<form>new</form>");
    struct Case {
        const char* label;
        unsigned fileMode; // 0: no file yet
        unsigned folderMode;
        const char* named;
    };
    const Case cases[] = {
        {"file 0444", 0444, 0755, "\"Order.qv\" is read-only"},
        {"file 0400", 0400, 0755, "\"Order.qv\" is read-only"},
        {"file in a folder 0555", 0644, 0555, "forms\" is read-only"},
        {"new file in a folder 0555", 0, 0555, "forms\" is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(0, ::chmod(forms().c_str(), 0755));
        fs::remove(forms() + "/Order.qv");
        const std::string path = forms() + "/Order.qv";
        if (c.fileMode != 0) {
            writeFile(path, "the user's project");
            ASSERT_EQ(0, ::chmod(path.c_str(), c.fileMode));
        }
        ASSERT_EQ(0, ::chmod(forms().c_str(), c.folderMode));
        const size_t errors = recorders.errors().size();

        EXPECT_FALSE(save(files, path));

        ASSERT_EQ(errors + 1, recorders.errors().size());
        EXPECT_TRUE(recorders.errors().back().Contains(c.named)) << recorders.errors().back();
        EXPECT_EQ(c.folderMode, modeOf(forms()));
        if (c.fileMode != 0) {
            EXPECT_EQ("the user's project", readFile(path));
            EXPECT_EQ(c.fileMode, modeOf(path));
            EXPECT_EQ(std::vector<std::string>{"Order.qv"}, namesIn(forms()));
        } else {
            EXPECT_TRUE(namesIn(forms()).empty());
        }
    }
    ASSERT_EQ(0, ::chmod(forms().c_str(), 0755));
}

TEST_F(ProjectSaveTargetTest, ALinkIsSavedThroughAndStaysALink)
{
    FileSystem files("en");
    fillProject(files, "<form>new</form>");
    writeFile(synced() + "/decoy.qv", "a decoy");
    struct Case {
        const char* label;
        std::string linkTarget; // as the link holds it
        std::string realFile;   // the file the save must replace
        bool existed;
    };
    const Case cases[] = {
        {"relative link", "../synced/Order.qv", synced() + "/Order.qv", true},
        {"absolute link", synced() + "/Order.qv", synced() + "/Order.qv", true},
        {"dangling link", "../synced/New.qv", synced() + "/New.qv", false},
        {"link to a link", "Chain.qv", synced() + "/Order.qv", true},
    };
    fs::create_symlink("../synced/Order.qv", forms() + "/Chain.qv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(synced() + "/New.qv");
        writeFile(synced() + "/Order.qv", "the old project");
        const std::string link = forms() + "/Link.qv";
        fs::remove(link);
        fs::create_symlink(c.linkTarget, link);

        ASSERT_TRUE(save(files, link));

        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(c.linkTarget, fs::read_symlink(link).string());
        EXPECT_EQ("<form>new</form>", formIn(c.realFile));
        if (c.realFile != synced() + "/Order.qv") {
            EXPECT_EQ("the old project", readFile(synced() + "/Order.qv"));
        }
        EXPECT_EQ("a decoy", readFile(synced() + "/decoy.qv"));
        EXPECT_EQ((std::vector<std::string>{"Chain.qv", "Link.qv"}), namesIn(forms()));
        std::vector<std::string> expected{"Order.qv", "decoy.qv"};
        if (!c.existed)
            expected = {"New.qv", "Order.qv", "decoy.qv"};
        EXPECT_EQ(expected, namesIn(synced()));
    }

    // Links in a circle name no file.
    fs::create_symlink("Loop-b.qv", forms() + "/Loop-a.qv");
    fs::create_symlink("Loop-a.qv", forms() + "/Loop-b.qv");
    EXPECT_FALSE(save(files, forms() + "/Loop-a.qv"));
    EXPECT_TRUE(fs::is_symlink(forms() + "/Loop-a.qv"));
    EXPECT_EQ(1u, recorders.errors().size());
}

TEST_F(ProjectSaveTargetTest, ANameOfTheLongestLengthSaves)
{
    FileSystem files("en");
    fillProject(files, "<form>long</form>");
    const std::string name = std::string(252, 'x') + ".qv";
    ASSERT_EQ(255u, name.size());
    const std::string path = forms() + "/" + name;

    ASSERT_TRUE(save(files, path));
    ASSERT_TRUE(save(files, path)); // and replaces itself
    EXPECT_EQ("<form>long</form>", formIn(path));
    EXPECT_EQ(std::vector<std::string>{name}, namesIn(forms()));
    EXPECT_TRUE(recorders.errors().empty());
}

} // namespace
