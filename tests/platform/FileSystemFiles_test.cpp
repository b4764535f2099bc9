/*
 * Exercises the FileSystem class and the qvfiles functions on real files in temporary folders:
 * reading text in several encodings, saving, filling the working folder, copying project parts and
 * deleting trees. Tests put known files in place, make one call, and compare names, contents or
 * permissions with what was there before; failures that the user must hear of are counted in the
 * recorded errors. Order matters in the setups: newTempDir() resets the working folder, so old
 * project files are written after it, and createCompresDir() must run before anything is saved to
 * the unpacked project folder. Two rules recur: deletion is confined to given root folders, and a
 * failed copy or save leaves its destination as it was.
 */
#include "FileSystem.h"
#include "PlatformTestSupport.h"

#include <cstring>

using namespace qvplatformtest;

namespace {

class FileSystemFilesTest : public PlatformTest {};

TEST_F(FileSystemFilesTest, GetFileContentsDetectsTheEncoding)
{
    FileSystem files("en");
    struct Case {
        const char* label;
        // The UTF-16 cases need an explicit length, because a plain literal would end at its first
        // zero byte: two bytes of mark and four characters of two bytes make 10. Some literals are
        // split since "c" is a hex digit and would otherwise be read as part of the escape before
        // it.
        std::string bytes;
        wxString text;
    };
    const wxString cafe = wxString::FromUTF8("caf\xC3\xA9 \xE2\x82\xAC");
    // In the Latin-1 case the byte E9 would start a three-byte UTF-8 sequence, but a space
    // follows, so the text is not valid UTF-8 and is read byte by byte. A4 then becomes U+00A4,
    // the currency sign, not the euro sign.
    const std::vector<Case> cases = {
        {"UTF-8", "caf\xC3\xA9 \xE2\x82\xAC", cafe},
        {"UTF-8 with byte-order mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9 \xE2\x82\xAC",
         cafe},
        {"Latin-1", "caf\xE9 \xA4", wxString::FromUTF8("caf\xC3\xA9 \xC2\xA4")},
        {"UTF-16LE with byte-order mark",
         std::string("\xFF\xFE"
                     "c\0a\0f\0\xE9\0",
                     10),
         wxString::FromUTF8("caf\xC3\xA9")},
        {"UTF-16BE with byte-order mark", std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10),
         wxString::FromUTF8("caf\xC3\xA9")},
        {"empty", "", wxString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = tmp.file("text.txt");
        writeFile(path, c.bytes);
        // The old value must be replaced in every case, also by the empty text of an empty file,
        // which counts as a successful read.
        wxString text = "previous";
        EXPECT_TRUE(files.GetFileContents(wxString::FromUTF8(path), text, false));
        EXPECT_EQ(c.text, text);
    }
}

TEST_F(FileSystemFilesTest, GetFileContentsOfAnUnreadablePathLeavesTheText)
{
    FileSystem files("en");
    fs::create_directories(tmp.file("folder"));
    // Opening a pipe for reading normally waits until someone writes to it. No one does here, so a
    // plain open would hang the test instead of failing.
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
    // Trailing slashes do not count, however many there are: "/tmp/folder//" gives "folder". The
    // root has no last component and is returned as it is, and an empty path stays empty.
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
    // The link itself exists but its target does not; existence is judged by the target, so the
    // answer is false.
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
    // The old content is longer than the new one, so a save that wrote over it without shortening
    // the file would leave a tail behind.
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
    // The save must not create the missing folder on its own; it only reports the file it could
    // not write.
    EXPECT_FALSE(fs::exists(compresDir()));
    ASSERT_EQ(1u, recorders.errors().size());
    EXPECT_TRUE(recorders.errors()[0].Contains("container.data"));
}

TEST_F(FileSystemFilesTest, NewTempDirRefillsAPrivateWorkingFolder)
{
    FileSystem files("en");
    files.newTempDir();
    // One added file and one changed file: the second newTempDir() has to remove the first and
    // restore the second, not merely fill in what is missing.
    writeFile(workDir() + "/leftover.txt", "old project");
    writeFile(workDir() + "/common/js/form.js", "changed");

    files.newTempDir();

    // The listing is in byte order, so the capital letter of "Quorvel.html" puts it before the
    // folders.
    EXPECT_EQ(std::vector<std::string>(
                  {"Quorvel.html", "common/", "editordata/", "settings.json", "theme/"}),
              [&] {
                  std::vector<std::string> top;
                  // Keeps top-level items only: a name without a slash, or one whose first slash
                  // is its last character. "common/" passes, while "common/js/" has its first
                  // slash in the middle and is dropped.
                  for (const std::string& item : treeOf(workDir()))
                      if (item.find('/') == std::string::npos || item.find('/') == item.size() - 1)
                          top.push_back(item);
                  return top;
              }());
    EXPECT_EQ(treeOf(res + "/common"), treeOf(workDir() + "/common"));
    // The editor's own copy of the form runtime sits beside the page's files.
    std::vector<std::string> editorData = treeOf(res + "/editordata");
    editorData.push_back("runtime/");
    for (const std::string& item : treeOf(res + "/common"))
        editorData.push_back("runtime/" + item);
    // The runtime entries were appended at the end, so the expected list has to be sorted again to
    // match the order treeOf() gives.
    std::sort(editorData.begin(), editorData.end());
    EXPECT_EQ(editorData, treeOf(workDir() + "/editordata"));
    EXPECT_EQ(readFile(res + "/common/js/form.js"),
              readFile(workDir() + "/editordata/runtime/js/form.js"));
    EXPECT_EQ(readFile(res + "/common/js/form.js"), readFile(workDir() + "/common/js/form.js"));
    EXPECT_EQ(readFile(res + "/Quorvel.html"), readFile(workDir() + "/Quorvel.html"));
    EXPECT_TRUE(fs::is_directory(perProcessDir() + "/thumbs"));
    // Access for the owner alone, since the working folder holds the user's open project.
    EXPECT_EQ(fs::perms::owner_all, fs::status(workDir()).permissions());
    EXPECT_TRUE(recorders.logged("Temp dir: " + wxString::FromUTF8(workDir())));
}

TEST_F(FileSystemFilesTest, CopyResourcesReplacesWhileCopyDirResourcesMerges)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string target = tmp.file("export/common");
    // One leftover inside a folder the source also has, and one at the top that the source does
    // not know, tell replacing and merging apart.
    writeFile(target + "/js/old.js", "old");
    writeFile(target + "/extra.txt", "extra");

    // Here the destination is replaced as a whole: both leftovers must be gone and the trees
    // equal.
    files.copyResources(PathResCommon, wxString::FromUTF8(target));
    EXPECT_EQ(treeOf(res + "/common"), treeOf(target));

    const std::string merged = tmp.file("merged");
    writeFile(merged + "/js/old.js", "old");
    writeFile(merged + "/extra.txt", "extra");
    // Merging works at the top level only: extra.txt survives because the source has no item of
    // that name, while "js" exists in both and is exchanged completely.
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
    // The language's option list would be removed by name, but the given folder is not one of the
    // application's, so the deletion is refused and logged.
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
    // The third path leads to the existing folder "keep" by way of "..". Copying replaces its
    // destination, so accepting the path would delete keep/file.txt.
    for (const std::string& destination :
         {std::string(), std::string("relative/common"), tmp.file("keep/../keep")}) {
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
    // Paths must be absolute, free of "." and "..", and strictly below a root; the root itself is
    // refused. Doubled and trailing slashes do no harm. The one case that deletes comes last, so
    // the refused paths had something real to lose.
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

TEST_F(FileSystemFilesTest, SaveFileWritesATextWithU0000Whole)
{
    FileSystem files("en");
    files.createCompresDir();
    wxString text = "<p>before";
    text += wxUniChar(0);
    text += wxString::FromUTF8("after caf\xC3\xA9</p>");
    ASSERT_TRUE(files.saveFile(text, PathCompresContainer));
    const char expected[] = "<p>before\0after caf\xC3\xA9</p>";
    // The size minus one leaves out the closing zero of the array but keeps the one inside the
    // text. Built without a length, the string would end after "<p>before".
    EXPECT_EQ(std::string(expected, sizeof expected - 1),
              readFile(compresDir() + "/container.data"));

    // A text UTF-8 cannot carry is refused whole, the old file kept.
    wxString broken = "x";
    // D800 is half of a surrogate pair and has no UTF-8 form on its own, so the text cannot be
    // converted without loss.
    broken += wxUniChar(0xD800);
    EXPECT_FALSE(files.saveFile(broken, PathCompresContainer));
    EXPECT_EQ(sizeof expected - 1, readFile(compresDir() + "/container.data").size());
    // Only the refused save may report an error; the text with the zero character was saved
    // without one.
    EXPECT_EQ(1u, recorders.errors().size());
}

// The project's parts as an open leaves them in the working folder, and the
// next project's parts in the unpacked project folder.
class ProjectPartsTest : public FileSystemFilesTest {
protected:
    // Each pair is source and destination, from the unpacked project folder to the working folder.
    // copyResources() takes the whole list in one call so that the parts change together or not at
    // all.
    const std::vector<std::pair<TypePath, TypePath>> parts = {
        {PathCompresCommon, PathTempCommon},
        {PathCompresAutoResponse, PathTempAutoResponse},
        {PathCompresNotification, PathTempNotification},
        {PathCompresSettings, PathTempSettings},
    };

    void arrange(FileSystem& files)
    {
        // This call starts the working folder afresh, so the old project's files can be written
        // only after it.
        files.newTempDir();
        writeFile(workDir() + "/common/images/old.png", "old picture");
        writeFile(workDir() + "/autoresponse/email.html", "<p>old thanks</p>");
        writeFile(workDir() + "/settings.json", "{\"old\":1}");
        files.createCompresDir();
        writeFile(compresDir() + "/common/images/new.png", std::string(100000, 'p'));
        writeFile(compresDir() + "/common/js/form.js", "new runtime");
        // The new project gets a notification but no autoresponse, and the old one the reverse.
        // One part therefore has to appear and another to vanish.
        writeFile(compresDir() + "/notification/email.html", "<p>new notice</p>");
        writeFile(compresDir() + "/settings.json", "{\"new\":1}");
    }

    // What is in the working folder, apart from the parts that no copy
    // touches.
    std::vector<std::string> workingParts()
    {
        // Files are listed with their content, for example settings.json={"old":1}, so comparing
        // two lists also finds a file that was changed but kept its name.
        std::vector<std::string> items;
        for (const std::string& item : treeOf(workDir()))
            if (item.rfind("compres", 0) != 0 && item.rfind("editordata", 0) != 0 &&
                item.rfind("theme", 0) != 0)
                items.push_back(item + (fs::is_regular_file(workDir() + "/" + item)
                                            ? "=" + readFile(workDir() + "/" + item)
                                            : std::string()));
        return items;
    }
};

TEST_F(ProjectPartsTest, ReplaceTheWorkingPartsAllAtOnce)
{
    FileSystem files("en");
    arrange(files);

    ASSERT_TRUE(files.copyResources(parts));

    EXPECT_EQ(treeOf(compresDir() + "/common"), treeOf(workDir() + "/common"));
    EXPECT_EQ(std::string(100000, 'p'), readFile(workDir() + "/common/images/new.png"));
    EXPECT_EQ("<p>new notice</p>", readFile(workDir() + "/notification/email.html"));
    EXPECT_EQ("{\"new\":1}", readFile(workDir() + "/settings.json"));
    // The project has no confirmation design: the old one goes.
    EXPECT_FALSE(fs::exists(workDir() + "/autoresponse"));
    // No copy is left beside them.
    for (const auto& entry : fs::directory_iterator(workDir()))
        EXPECT_NE(0u, entry.path().filename().string().rfind(".qvcopy-", 0)) << entry.path();
    EXPECT_TRUE(recorders.errors().empty());
}

TEST_F(ProjectPartsTest, APartThatCannotBeCopiedLeavesEveryPartAsItWas)
{
    FileSystem files("en");
    struct Case {
        const char* label;
        std::string blocker; // made in the unpacked project folder
    };
    // The first part fails, or the last after the others were copied whole.
    for (const Case& c : {Case{"a pipe among the email files", "notification/pipe"},
                          Case{"a pipe among the pictures", "common/images/pipe"}}) {
        SCOPED_TRACE(c.label);
        arrange(files);
        const std::vector<std::string> before = workingParts();
        // The pipe goes into the source and can be neither copied as a file nor entered as a
        // folder. The list taken before describes the destination, which the failed copy has to
        // leave alone.
        ASSERT_EQ(0, ::mkfifo((compresDir() + "/" + c.blocker).c_str(), 0600));
        // Errors from the previous case are still recorded, so the one new message is counted from
        // here.
        const size_t errors = recorders.errors().size();

        EXPECT_FALSE(files.copyResources(parts));

        EXPECT_EQ(before, workingParts());
        ASSERT_EQ(errors + 1, recorders.errors().size());
        EXPECT_TRUE(recorders.errors().back().Contains("\"pipe\"")) << recorders.errors().back();
    }
}

TEST_F(ProjectPartsTest, ACopyThatFailsLeavesItsDestinationAndSaysWhy)
{
    FileSystem files("en");
    arrange(files);
    // This test copies the other way, from the working folder to the unpacked project folder, so
    // the pipe is placed among the working pictures.
    const std::string fifo = workDir() + "/common/images/pipe";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::vector<std::string> before = treeOf(compresDir());

    EXPECT_FALSE(files.copyResources(PathTempCommon, PathCompresCommon));

    EXPECT_EQ(before, treeOf(compresDir()));
    // The listing compares names only; this also shows that the old picture kept its content.
    EXPECT_EQ(std::string(100000, 'p'), readFile(compresDir() + "/common/images/new.png"));
    ASSERT_EQ(1u, recorders.errors().size());
    EXPECT_TRUE(recorders.errors()[0].Contains("\"pipe\"")) << recorders.errors()[0];

    // Nothing to copy: the destination goes, which is a complete copy of
    // nothing.
    fs::remove(fifo);
    fs::remove_all(workDir() + "/notification");
    EXPECT_TRUE(files.copyResources(PathTempNotification, PathCompresNotification));
    EXPECT_FALSE(fs::exists(compresDir() + "/notification"));
    // With source and destination both gone there is nothing left to do, and that is still a
    // success.
    EXPECT_TRUE(files.copyResources(PathTempNotification, PathCompresNotification));
}

TEST_F(ProjectPartsTest, AWorkingFolderRemovedWhileRunningIsMadeAgain)
{
    FileSystem files("en");
    arrange(files);
    // Removes the cache folder under a FileSystem object that is still in use, as a cleaning tool
    // might. The object must not rely on folders it made earlier.
    fs::remove_all(cacheHome);

    files.createCompresDir();
    writeFile(compresDir() + "/common/images/new.png", "picture");
    // Only the pictures were unpacked again. The other parts have no source, which counts as a
    // complete copy of nothing and not as a failure.
    ASSERT_TRUE(files.copyResources(parts));
    EXPECT_EQ("picture", readFile(workDir() + "/common/images/new.png"));
    // The folder made again must be as private as the first one.
    EXPECT_EQ(fs::perms::owner_all, fs::status(workDir()).permissions());
}

// What counts is where the item's parent really lies, after links are resolved, compared with the
// root's real path. The item itself is not resolved: a link is removed as a link and its target
// stays.
TEST(RemoveTree, ComparesRealPathsAndNeverFollowsTheItem)
{
    qvtest::TempDir tmp;
    Recorders recorders;
    const std::string root = tmp.file("root");
    const std::string outside = tmp.file("outside");
    writeFile(root + "/inner/file.txt", "x");
    writeFile(outside + "/keep.txt", "keep");
    writeFile(outside + "/sub/keep.txt", "keep");
    fs::create_symlink(outside, root + "/link-out"); // a link as the item
    fs::create_symlink(outside, root + "/through");  // a link above the item
    fs::create_symlink(root, tmp.file("root-link")); // the root by another name
    fs::create_symlink(outside + "/sub", root + "/inner/sub-link");
    struct Case {
        std::string path;
        std::vector<std::string> roots;
        bool removed;
    };
    // Order matters, because the cases share one tree: the path through sub-link is tried while
    // the link exists, and "inner" goes only after the cases inside it. An empty list of roots
    // permits nothing. A path that does not exist gives true below a root, since nothing is left
    // to remove, and false elsewhere.
    const std::vector<Case> cases = {
        // Its parent resolves outside the root.
        {root + "/through/keep.txt", {root}, false},
        {root + "/through/sub", {root}, false},
        {root + "/inner/sub-link/keep.txt", {root}, false},
        // The root itself, by its other name.
        {tmp.file("root-link"), {root}, false},
        {root + "/inner/../../outside/keep.txt", {}, false},
        // Removed as links; what they lead to stays.
        {root + "/link-out", {root}, true},
        {root + "/inner/sub-link", {root}, true},
        // The same folders by another name.
        {tmp.file("root-link") + "/inner/file.txt", {root}, true},
        {root + "/inner", {tmp.file("root-link")}, true},
        // Nothing can be under a parent that does not exist.
        {root + "/gone/deeper", {root}, true},
        {outside + "/gone/deeper", {root}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.removed, qvfiles::removeTree(c.path, c.roots));
    }
    EXPECT_EQ("keep", readFile(outside + "/keep.txt"));
    EXPECT_EQ("keep", readFile(outside + "/sub/keep.txt"));
    // symlink_status() looks at the link itself. Its target still exists, so a plain exists() on
    // the path would follow a link that was left over and could not tell link and target apart.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/link-out")));
    EXPECT_FALSE(fs::exists(root + "/inner"));
    EXPECT_TRUE(fs::is_symlink(tmp.file("root-link")));
}

TEST(WriteAtomically, ReplacesAFileWithTheLongestNameAllowed)
{
    qvtest::TempDir tmp;
    // 255 bytes is the usual limit for one file name on Linux, so a temporary name made by adding
    // something to this one would be too long to create.
    const std::string name(255, 'n');
    const std::string path = tmp.file(name);
    int error = 0;
    ASSERT_TRUE(qvfiles::writeAtomically(path, "first", error)) << std::strerror(error);
    // The mode is narrowed between the two writes: replacing the file must carry its permissions
    // over and not fall back to those of a newly created file.
    ASSERT_EQ(0, ::chmod(path.c_str(), 0600));
    ASSERT_TRUE(qvfiles::writeAtomically(path, std::string("sec\0ond", 7), error))
        << std::strerror(error);
    // The content has a zero byte in the middle; all 7 bytes must arrive.
    EXPECT_EQ(std::string("sec\0ond", 7), readFile(path));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(path).permissions());
    EXPECT_EQ(std::vector<std::string>{name}, treeOf(tmp.path()));
}

TEST(CopyItem, KeepsTimesAndLinksAndNeverOverwrites)
{
    qvtest::TempDir tmp;
    const std::string src = tmp.file("src");
    writeFile(src + "/a.txt", "a");
    writeFile(src + "/sub/b.txt", "b");
    fs::create_symlink("a.txt", src + "/link");
    setMTime(src + "/a.txt", 1234567890);
    // The folder's time is set after its file was written, because creating an entry changes the
    // folder's time. A copy faces the same order: it has to set the time once the folder is
    // filled.
    setMTime(src + "/sub", 1111111111);

    ASSERT_TRUE(qvfiles::copyItem(src, tmp.file("dst")));
    EXPECT_EQ(treeOf(src), treeOf(tmp.file("dst")));
    EXPECT_EQ(fs::last_write_time(src + "/a.txt"), fs::last_write_time(tmp.file("dst/a.txt")));
    EXPECT_EQ(fs::last_write_time(src + "/sub"), fs::last_write_time(tmp.file("dst/sub")));
    EXPECT_TRUE(fs::is_symlink(tmp.file("dst/link")));
    // The link's text is copied unchanged. Being relative, it leads to the a.txt inside the copy
    // and not back to the source.
    EXPECT_EQ("a.txt", fs::read_symlink(tmp.file("dst/link")).string());

    writeFile(tmp.file("taken.txt"), "taken");
    EXPECT_FALSE(qvfiles::copyItem(src + "/a.txt", tmp.file("taken.txt")));
    EXPECT_EQ("taken", readFile(tmp.file("taken.txt")));
    // A missing parent folder is not created for the copy; the call fails instead.
    EXPECT_FALSE(qvfiles::copyItem(src + "/a.txt", tmp.file("no/parent.txt")));
}

} // namespace
