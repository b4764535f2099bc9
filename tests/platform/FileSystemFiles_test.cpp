#include "FileSystem.h"
#include "PlatformTestSupport.h"

using namespace qvplatformtest;

namespace {

class FileSystemFilesTest : public PlatformTest {};

TEST_F(FileSystemFilesTest, GetFileContentsDetectsTheEncoding)
{
    FileSystem files("en");
    struct Case {
        const char* label;
        std::string bytes;
        wxString text;
    };
    const wxString cafe = wxString::FromUTF8("caf\xC3\xA9 \xE2\x82\xAC");
    const std::vector<Case> cases = {
        {"UTF-8", "caf\xC3\xA9 \xE2\x82\xAC", cafe},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC", cafe},
        {"Latin-1", "caf\xE9 \xA4", wxString::FromUTF8("caf\xC3\xA9 \xC2\xA4")},
        {"UTF-16LE with byte-order mark", std::string("\xFF\xFE" "c\0a\0f\0\xE9\0", 10),
         wxString::FromUTF8("caf\xC3\xA9")},
        {"UTF-16BE with byte-order mark", std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10),
         wxString::FromUTF8("caf\xC3\xA9")},
        {"empty", "", wxString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = tmp.file("text.txt");
        writeFile(path, c.bytes);
        wxString text = "previous";
        EXPECT_TRUE(files.GetFileContents(wxString::FromUTF8(path), text, false));
        EXPECT_EQ(c.text, text);
    }
}

TEST_F(FileSystemFilesTest, GetFileContentsOfAnUnreadablePathLeavesTheText)
{
    FileSystem files("en");
    fs::create_directories(tmp.file("folder"));
    ASSERT_EQ(0, ::mkfifo(tmp.file("pipe.txt").c_str(), 0600));
    for (const std::string& path :
         {tmp.file("missing.txt"), tmp.file("folder"), tmp.file("pipe.txt"), std::string()}) {
        wxString text = "unchanged";
        EXPECT_FALSE(files.GetFileContents(wxString::FromUTF8(path), text, true)) << path;
        EXPECT_EQ("unchanged", text);
    }
}

TEST_F(FileSystemFilesTest, LastComponentOfPath)
{
    FileSystem files("en");
    const std::vector<std::pair<wxString, wxString>> cases = {
        {"/tmp/form.qv", "form.qv"},
        {"/tmp/folder/", "folder"},
        {"/tmp/folder//", "folder"},
        {"form.qv", "form.qv"},
        {"/", "/"},
        {"", ""},
        {wxString::FromUTF8("/tmp/Caf\xC3\xA9.qv"), wxString::FromUTF8("Caf\xC3\xA9.qv")},
    };
    for (const auto& [path, last] : cases)
        EXPECT_EQ(last, files.lastComponentOfPath(path)) << path;
}

TEST_F(FileSystemFilesTest, ExistsFileFindsFilesAndFolders)
{
    FileSystem files("en");
    writeFile(tmp.file("a.txt"), "a");
    fs::create_symlink(tmp.file("nowhere"), tmp.file("dangling"));
    EXPECT_TRUE(files.existsFile(wxString::FromUTF8(tmp.file("a.txt"))));
    EXPECT_TRUE(files.existsFile(wxString::FromUTF8(tmp.path())));
    EXPECT_FALSE(files.existsFile(wxString::FromUTF8(tmp.file("b.txt"))));
    EXPECT_FALSE(files.existsFile(wxString::FromUTF8(tmp.file("dangling"))));
    EXPECT_FALSE(files.existsFile(wxString()));
}

TEST_F(FileSystemFilesTest, SaveFileWritesUtf8WithoutByteOrderMarkAndReplaces)
{
    FileSystem files("en");
    files.createCompresDir();
    const std::string path = compresDir() + "/container.data";
    writeFile(path, "an older and much longer content");
    ASSERT_TRUE(files.saveFile(wxString::FromUTF8("<p>caf\xC3\xA9</p>"), PathCompresContainer));
    EXPECT_EQ("<p>caf\xC3\xA9</p>", readFile(path));
    // No temporary file is left beside it.
    EXPECT_EQ(std::vector<std::string>({"container.data"}), treeOf(compresDir()));
    EXPECT_TRUE(recorders.logged("path: " + wxString::FromUTF8(path)));
    EXPECT_TRUE(recorders.errors().empty());
}

TEST_F(FileSystemFilesTest, SaveFileIntoAMissingFolderShowsTheErrorAndWritesNothing)
{
    FileSystem files("en");
    // No working folder yet: the unpacked project folder does not exist.
    EXPECT_FALSE(files.saveFile("text", PathCompresContainer));
    EXPECT_FALSE(fs::exists(compresDir()));
    ASSERT_EQ(1u, recorders.errors().size());
    EXPECT_TRUE(recorders.errors()[0].Contains("container.data"));
}

TEST_F(FileSystemFilesTest, NewTempDirRefillsAPrivateWorkingFolder)
{
    FileSystem files("en");
    files.newTempDir();
    writeFile(workDir() + "/leftover.txt", "old project");
    writeFile(workDir() + "/common/js/form.js", "changed");

    files.newTempDir();

    EXPECT_EQ(std::vector<std::string>({"Quorvel.html", "common/", "editordata/", "settings.json",
                                        "theme/"}),
              [&] {
                  std::vector<std::string> top;
                  for (const std::string& item : treeOf(workDir()))
                      if (item.find('/') == std::string::npos || item.find('/') == item.size() - 1)
                          top.push_back(item);
                  return top;
              }());
    EXPECT_EQ(treeOf(res + "/common"), treeOf(workDir() + "/common"));
    EXPECT_EQ(treeOf(res + "/editordata"), treeOf(workDir() + "/editordata"));
    EXPECT_EQ(readFile(res + "/common/js/form.js"), readFile(workDir() + "/common/js/form.js"));
    EXPECT_EQ(readFile(res + "/Quorvel.html"), readFile(workDir() + "/Quorvel.html"));
    EXPECT_TRUE(fs::is_directory(perProcessDir() + "/thumbs"));
    EXPECT_EQ(fs::perms::owner_all, fs::status(workDir()).permissions());
    EXPECT_TRUE(recorders.logged("Temp dir: " + wxString::FromUTF8(workDir())));
}

TEST_F(FileSystemFilesTest, CopyResourcesReplacesWhileCopyDirResourcesMerges)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string target = tmp.file("export/common");
    writeFile(target + "/js/old.js", "old");
    writeFile(target + "/extra.txt", "extra");

    files.copyResources(PathResCommon, wxString::FromUTF8(target));
    EXPECT_EQ(treeOf(res + "/common"), treeOf(target));

    const std::string merged = tmp.file("merged");
    writeFile(merged + "/js/old.js", "old");
    writeFile(merged + "/extra.txt", "extra");
    files.copyDirResources(wxString::FromUTF8(res + "/common"), wxString::FromUTF8(merged));
    EXPECT_TRUE(fs::exists(merged + "/extra.txt"));
    // "js" was replaced as a whole.
    EXPECT_FALSE(fs::exists(merged + "/js/old.js"));
    EXPECT_EQ(treeOf(res + "/common/js"), treeOf(merged + "/js"));

    // Between two locations.
    writeFile(workDir() + "/theme/stale.css", "stale");
    files.copyResources(PathResTheme, PathTempTheme);
    EXPECT_EQ(treeOf(res + "/theme"), treeOf(workDir() + "/theme"));
}

TEST_F(FileSystemFilesTest, RecursiveDeletesStayInTheApplicationFolders)
{
    FileSystem files("en");
    // A "user folder" outside the application's folders is not cleaned.
    const std::string outside = tmp.file("outside");
    writeFile(outside + "/Monate.txt", "keep");
    files.removeResourcesForLang("de", wxString::FromUTF8(outside),
                                 wxString::FromUTF8(res + "/option-lists"));
    EXPECT_TRUE(fs::exists(outside + "/Monate.txt"));
    EXPECT_TRUE(recorders.logged("Refused to delete"));

    // Inside the user data folder it is.
    writeFile(userDir() + "/options-list/Monate.txt", "remove");
    files.removeResourcesForLang("de", files.pathTo(PathUserOptionLists, false),
                                 files.pathTo(PathResOptionLists, false));
    EXPECT_FALSE(fs::exists(userDir() + "/options-list/Monate.txt"));

    // A caller-given destination that is no proper path is never deleted.
    writeFile(tmp.file("keep/file.txt"), "keep");
    for (const std::string& destination : {std::string(), std::string("relative/common"),
                                           tmp.file("keep/../keep")}) {
        files.copyResources(PathResCommon, wxString::FromUTF8(destination));
    }
    EXPECT_EQ("keep", readFile(tmp.file("keep/file.txt")));
}

TEST(RemoveTree, RefusesPathsOutsideItsRoots)
{
    qvtest::TempDir tmp;
    Recorders recorders;
    const std::string root = tmp.file("root");
    writeFile(root + "/inner/file.txt", "x");
    writeFile(tmp.file("outside/file.txt"), "x");
    struct Case {
        std::string path;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"", false},
        {"/", false},
        {"relative/path", false},
        {root + "/inner/../../outside", false},
        {root + "/./inner", false},
        {root, false},
        {tmp.file("outside"), false},
        {root + "//inner/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.removed, qvfiles::removeTree(c.path, {root}));
    }
    EXPECT_FALSE(fs::exists(root + "/inner"));
    EXPECT_TRUE(fs::exists(root));
    EXPECT_TRUE(fs::exists(tmp.file("outside/file.txt")));
}

TEST(CopyItem, KeepsTimesAndLinksAndNeverOverwrites)
{
    qvtest::TempDir tmp;
    const std::string src = tmp.file("src");
    writeFile(src + "/a.txt", "a");
    writeFile(src + "/sub/b.txt", "b");
    fs::create_symlink("a.txt", src + "/link");
    setMTime(src + "/a.txt", 1234567890);
    setMTime(src + "/sub", 1111111111);

    ASSERT_TRUE(qvfiles::copyItem(src, tmp.file("dst")));
    EXPECT_EQ(treeOf(src), treeOf(tmp.file("dst")));
    EXPECT_EQ(fs::last_write_time(src + "/a.txt"), fs::last_write_time(tmp.file("dst/a.txt")));
    EXPECT_EQ(fs::last_write_time(src + "/sub"), fs::last_write_time(tmp.file("dst/sub")));
    EXPECT_TRUE(fs::is_symlink(tmp.file("dst/link")));
    EXPECT_EQ("a.txt", fs::read_symlink(tmp.file("dst/link")).string());

    writeFile(tmp.file("taken.txt"), "taken");
    EXPECT_FALSE(qvfiles::copyItem(src + "/a.txt", tmp.file("taken.txt")));
    EXPECT_EQ("taken", readFile(tmp.file("taken.txt")));
    EXPECT_FALSE(qvfiles::copyItem(src + "/a.txt", tmp.file("no/parent.txt")));
}

} // namespace
