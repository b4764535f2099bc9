// The fills of the hosting file lists over real temporary folders: the
// folder walk, the mixed list, the buffer, the JSON list, the single file,
// and the download list with its refusal of names that would leave the
// destination folder.

#include "FileItemDL.h"
#include "HostingTestSupport.h"
#include "ONDFileListForBuffer.h"
#include "ONDFileListForDownload.h"
#include "ONDFileListForFile.h"
#include "ONDFileListForJson.h"
#include "ONDFileListFromFolder.h"
#include "ONDFileListFromMixedSource.h"
#include "SSyncData.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <wx/filefn.h>

#include <map>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using hostingtest::makeFile;
using hostingtest::utf8;

namespace {

// What the tests compare of an item, as plain values. The defaulted comparison covers the four
// fields, so a whole map of items can be checked with one EXPECT_EQ.
struct Seen {
    std::string relPath;
    EFileType type;
    uint32_t flags;
    std::string local;
    bool operator==(const Seen&) const = default;
};

// gtest also uses this for values nested in a map, so a failed comparison of two trees shows
// readable entries.
void PrintTo(const Seen& s, std::ostream* os)
{
    *os << "{" << s.relPath << ", " << s.type << ", " << s.flags << ", " << s.local << "}";
}

std::string localOf(const FileItem* item)
{
    // A folder's full path ends with a slash, because its file name part is empty. GetPath leaves
    // the slash off, so expected values can be written as root + "/img".
    return utf8(item->type == FT_FOLDER ? item->fileName.GetPath() : item->fileName.GetFullPath());
}

// Items by full name (names are unique in these trees).
std::map<std::string, Seen> byName(const ONDFileList& list)
{
    std::map<std::string, Seen> out;
    // A later item replaces an earlier one of the same name in the map, so a test that could meet
    // duplicates must check GetCount as well.
    for (const FileItem* item : list.items)
        out[utf8(item->GetFullName())] = {utf8(item->relPath), item->type, item->flags,
                                          localOf(item)};
    return out;
}

// A name that is not in the list gives the largest size_t, so a folder that was never listed fails
// the "comes before its content" checks.
size_t indexOf(const ONDFileList& list, const std::string& name)
{
    size_t i = 0;
    for (const FileItem* item : list.items) {
        if (utf8(item->GetFullName()) == name)
            return i;
        ++i;
    }
    return static_cast<size_t>(-1);
}

// A failed ASSERT returns from this helper only. The failure is recorded, but the calling test
// runs on.
void makeDir(const std::string& path)
{
    ASSERT_EQ(0, ::mkdir(path.c_str(), 0755)) << path;
}

// A fresh tree for each test. Its visible files hold 4 bytes (a.txt), 2 (img/b.png) and 5
// (img/deep/c.ZIP); .htaccess and .git are there to be left out. Tests may add entries of their
// own before they fill a list.
class FolderFill : public testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path() + "/site";
        makeDir(root);
        makeFile(root + "/a.txt", "aaaa");
        makeFile(root + "/.htaccess", "deny");
        makeDir(root + "/img");
        makeFile(root + "/img/b.png", "bb");
        makeDir(root + "/img/deep");
        makeFile(root + "/img/deep/c.ZIP", "ccccc");
        makeDir(root + "/.git");
        makeFile(root + "/.git/config", "x");
    }
    qvtest::TempDir dir;
    std::string root;
};

TEST_F(FolderFill, WalksEverythingButHiddenEntriesWithFoldersBeforeTheirContent)
{
    SSyncData sync;
    sync.sourcePath = wxString::FromUTF8(root);
    // Blanks and mixed case are deliberate: " Zip " must still match c.ZIP, and that match is what
    // sets FLAG_ARCHIVE on it below.
    sync.extensions = " Zip ";
    ONDFileListFromFolder list(nullptr, &sync);
    list.totalSize = 999; // a fill starts from 0
    list.FillList("", "");
    EXPECT_EQ(
        (std::map<std::string, Seen>{
            {"a.txt", {"/", FT_FILE, 0, root + "/a.txt"}},
            {"img", {"/", FT_FOLDER, 0, root + "/img"}},
            {"b.png", {"/img/", FT_FILE, 0, root + "/img/b.png"}},
            {"deep", {"/img/", FT_FOLDER, 0, root + "/img/deep"}},
            {"c.ZIP", {"/img/deep/", FT_FILE, FileItem::FLAG_ARCHIVE, root + "/img/deep/c.ZIP"}}}),
        byName(list));
    EXPECT_LT(indexOf(list, "img"), indexOf(list, "b.png"));
    EXPECT_LT(indexOf(list, "deep"), indexOf(list, "c.ZIP"));
    // 4 + 2 + 5 bytes from the three visible files. The hidden .htaccess and .git/config would
    // have made it 16.
    EXPECT_EQ(11, list.totalSize);
    EXPECT_EQ(3, list.cumulativeIndex);
    EXPECT_EQ(0, list.GetCumulativeUploadedCount());
    std::set<uint64_t> ids;
    for (const FileItem* item : list.items)
        ids.insert(item->id);
    // Five items need five different ids, and 0 is not among them. The single-file list further
    // down does use 0 for its one item.
    EXPECT_EQ(5u, ids.size());
    EXPECT_EQ(0u, ids.count(0));
}

TEST_F(FolderFill, ALinkBackUpTheTreeEndsTheWalk)
{
    // The link sits inside the tree and points at its root, so a walk that entered it would come
    // round to the same link again. The expected 6 is the usual five items plus the link itself.
    ASSERT_EQ(0, ::symlink(root.c_str(), (root + "/img/loop").c_str()));
    SSyncData sync;
    sync.sourcePath = wxString::FromUTF8(root);
    ONDFileListFromFolder list(nullptr, &sync);
    list.FillList("", "");
    EXPECT_EQ(1u, byName(list).count("loop")); // listed once, not entered
    EXPECT_EQ(6u, list.GetCount());
}

TEST_F(FolderFill, MissingSourceFolderFillsNothing)
{
    SSyncData sync;
    sync.sourcePath = wxString::FromUTF8(root + "/none");
    ONDFileListFromFolder list(nullptr, &sync);
    list.FillList("", "");
    EXPECT_EQ(0u, list.GetCount());
    // The table is made even when there is nothing to list, and then holds just its closing 0.
    EXPECT_EQ((std::vector<int64_t>{0}), list.cumulativeSizes);
}

TEST_F(FolderFill, MixedListOfFilesAndFoldersBelowTheSourceFolder)
{
    makeDir(root + "/sub");
    makeFile(root + "/sub/a.txt", "second a");
    SSyncData sync;
    sync.sourcePath = wxString::FromUTF8(root + "/");
    // Pieces are separated by tabs, so a doubled tab gives an empty piece. Naming img/deep also
    // brings in its content: the four items are a.txt, deep, c.ZIP and missing.txt.
    sync.source = "a.txt\t\timg/deep\t\tsub/a.txt\tmissing.txt\t";
    ONDFileListFromMixedSource list(nullptr, &sync);
    list.FillList("", "");
    // The second a.txt is dropped; an empty piece makes nothing.
    auto items = byName(list);
    EXPECT_EQ((Seen{"/", FT_FILE, 0, root + "/a.txt"}), items["a.txt"]);
    EXPECT_EQ((Seen{"/img/", FT_FOLDER, 0, root + "/img/deep"}), items["deep"]);
    // No extensions are set in this test, so the same file carries no archive flag here.
    EXPECT_EQ((Seen{"/img/deep/", FT_FILE, 0, root + "/img/deep/c.ZIP"}), items["c.ZIP"]);
    EXPECT_EQ((Seen{"/", FT_FILE, 0, root + "/missing.txt"}), items["missing.txt"]);
    EXPECT_EQ(4u, list.GetCount());
    EXPECT_EQ(4 + 5, list.totalSize); // a missing file adds nothing
}

TEST_F(FolderFill, RepeatedNamesAreKeptWithAnUploadNameWhenCopiesAreAsked)
{
    makeDir(root + "/sub");
    makeFile(root + "/sub/a.txt", "second a");
    SSyncData sync;
    sync.sourcePath = wxString::FromUTF8(root + "/");
    sync.source = "a.txt\tsub/a.txt";
    // Without this option the second a.txt is dropped, as in the test above. With it both stay,
    // and only the later one gets an upload name.
    sync.options = SYNC_OPT_COPY_WHEN_EXISTS;
    ONDFileListFromMixedSource list(nullptr, &sync);
    list.FillList("", "");
    ASSERT_EQ(2u, list.GetCount());
    EXPECT_EQ("", list.items.front()->uploadName);
    EXPECT_EQ("new name", list.items.back()->uploadName);
    EXPECT_EQ(utf8(wxString::FromUTF8(root + "/sub/a.txt")),
              utf8(list.items.back()->fileName.GetFullPath()));
    EXPECT_EQ(4 + 8, list.totalSize);
}

TEST_F(FolderFill, MixedListOfFullPathsWalksEachFolderFromItsParent)
{
    SSyncData sync;
    sync.fullPaths = true;
    // With fullPaths each piece carries its own location. FillList then writes sourcePath itself,
    // and the last check finds the parent folder of the listed entries there in place of this
    // value.
    sync.sourcePath = "/unused/";
    sync.source = wxString::FromUTF8(root + "/img\t" + root + "/a.txt");
    ONDFileListFromMixedSource list(nullptr, &sync);
    list.FillList("", "");
    auto items = byName(list);
    // The walk counts from the parent of img, so img lies in "/" and its files in "/img/". Counted
    // from img itself, the folder's name would be lost from the remote paths.
    EXPECT_EQ((Seen{"/", FT_FOLDER, 0, root + "/img"}), items["img"]);
    EXPECT_EQ((Seen{"/img/", FT_FILE, 0, root + "/img/b.png"}), items["b.png"]);
    EXPECT_EQ((Seen{"/img/deep/", FT_FILE, 0, root + "/img/deep/c.ZIP"}), items["c.ZIP"]);
    EXPECT_EQ((Seen{"/", FT_FILE, 0, root + "/a.txt"}), items["a.txt"]);
    EXPECT_EQ(root + "/", utf8(sync.sourcePath));
}

TEST(BufferFill, OneItemNamedByTheTargetWhoseFolderBecomesTheTarget)
{
    SSyncData sync;
    // For a buffer the target names the file. FillList takes page.HTML as the item's name and cuts
    // destPath down to "/docs", so code that reads destPath after the fill sees only the folder.
    sync.destPath = "/docs/page.HTML";
    sync.source = wxString::FromUTF8("<p>d\xc3\xa9j\xc3\xa0</p>");
    sync.extensions = "html";
    ONDFileListForBuffer list(nullptr, &sync);
    list.FillList("", "");
    ASSERT_EQ(1u, list.GetCount());
    const FileItem* item = list.items.front();
    EXPECT_EQ("page.HTML", utf8(item->GetFullName()));
    EXPECT_EQ(FT_BUFFER, item->type);
    EXPECT_EQ("/", utf8(item->relPath));
    EXPECT_EQ(FileItem::FLAG_ARCHIVE, item->flags);
    EXPECT_EQ("/docs", utf8(sync.destPath));
    // "<p>" and "</p>" take 7 bytes, and the four letters between them take 6, since two are
    // accented.
    EXPECT_EQ(13, list.totalSize); // bytes of the UTF-8 text
    EXPECT_EQ((std::vector<int64_t>{13, 0}), list.cumulativeSizes);
}

TEST(SingleFileFill, OneWritableItemWithIdZeroAndNoTable)
{
    SSyncData sync;
    sync.sourcePath = "/local/folder";
    sync.source = "a/b.txt";
    sync.destPath = "/remote";
    ONDFileListForFile list(nullptr, &sync);
    // This fill does no size accounting: the preset 5 is still there afterwards and the table
    // stays empty, whereas the folder fill starts over from 0.
    list.totalSize = 5;
    list.FillList("", "");
    ASSERT_EQ(1u, list.GetCount());
    const FileItem* item = list.items.front();
    EXPECT_EQ(0u, item->id);
    EXPECT_EQ(FT_FILE, item->type);
    EXPECT_EQ("0666", item->perms);
    EXPECT_EQ("/local/folder/a/b.txt", utf8(item->fileName.GetFullPath()));
    EXPECT_EQ(5, list.totalSize);
    EXPECT_TRUE(list.cumulativeSizes.empty());

    // An empty target is what turns the item into a buffer, although source still holds the text
    // of a file name.
    sync.destPath.clear();
    ONDFileListForFile buffer(nullptr, &sync);
    buffer.FillList("", "");
    EXPECT_EQ(FT_BUFFER, buffer.items.front()->type);
}

TEST(JsonFill, EntriesOfEachTypeBelowTheSourceFolderAndTheBase)
{
    SSyncData sync;
    sync.sourcePath = "/src";
    sync.extensions = "zip";
    ONDFileListForJson list(nullptr, &sync);
    list.totalSize = 100; // not reset: the list adds
    // Names are placed below the source folder and the base: "x/y.zip" becomes /src/base/x/y.zip
    // locally and "/base/x/" remotely. The list may sit inside "response", as here, or at the top
    // level, as in the next test.
    list.FillList("{\"response\":{\"files\":["
                  "{\"name\":\"a/b\",\"type\":\"dir\"},"
                  "{\"name\":\"x/y.zip\",\"type\":\"file\",\"size\":10,\"writable\":1,"
                  "\"mode\":\"binary\"},"
                  "{\"name\":\"t.txt\",\"type\":\"buffer\",\"size\":-1,\"writable\":0},"
                  "{\"name\":\"/abs/r.png\"},"
                  "{\"name\":\"big\",\"type\":\"file\",\"size\":4294967297}"
                  "]}}",
                  "base");
    ASSERT_EQ(5u, list.GetCount());
    auto it = list.items.begin();
    const FileItem* dirItem = *it++;
    EXPECT_EQ(FT_FOLDER, dirItem->type);
    EXPECT_EQ("b", utf8(dirItem->GetFullName()));
    EXPECT_EQ("/base/a/", utf8(dirItem->relPath));
    EXPECT_EQ("/src/base/a/b", utf8(dirItem->fileName.GetPath()));

    const FileItem* file = *it++;
    EXPECT_EQ(FT_FILE, file->type);
    EXPECT_EQ("/src/base/x/y.zip", utf8(file->fileName.GetFullPath()));
    EXPECT_EQ("/base/x/", utf8(file->relPath));
    EXPECT_EQ(FileItem::FLAG_ARCHIVE | FileItem::FLAG_BINARY, file->flags);
    EXPECT_EQ("0666", file->perms);
    EXPECT_EQ(10, file->size);
    EXPECT_EQ(nullptr, dynamic_cast<const FileItemDL*>(file)); // an upload

    const FileItem* buffer = *it++;
    EXPECT_EQ(FT_BUFFER, buffer->type);
    // "writable":0 leaves the permissions empty, while 1 gave "0666" for the file above.
    EXPECT_EQ("", buffer->perms);
    EXPECT_EQ("/base/", utf8(buffer->relPath));

    // An entry without a type becomes a resource. Its absolute name is kept as the local path,
    // with neither /src nor the base in front, and its remote folder is the base alone.
    const FileItem* resource = *it++;
    EXPECT_EQ(FT_RESOURCE, resource->type);
    EXPECT_EQ("/abs/r.png", utf8(resource->fileName.GetFullPath()));
    EXPECT_EQ("/base/", utf8(resource->relPath));

    // 4294967297 is 2^32 + 1, so 1 is what remains.
    EXPECT_EQ(1, (*it)->size); // 32 bits of the listed size
    // In order: the preset 100, y.zip, the buffer's -1 taken as it stands, the resource without a
    // size, and the 1 left of the large size.
    EXPECT_EQ(100 + 10 - 1 + 0 + 1, list.totalSize);
}

TEST(JsonFill, RejectedTextsFillNothingAndKeepTheTable)
{
    SSyncData sync;
    // A usable list is ready here, yet none of the texts below falls back to it. Only an empty
    // text does, as the end of the test shows.
    sync.source = "{\"files\":[{\"name\":\"from-item-text\",\"type\":\"file\",\"size\":1}]}";
    for (const char* text : {"[{\"name\":\"a\"}]", "{\"other\":[]}", "{\"files\":", "{}",
                             "{\"files\":{\"name\":\"a\"}}"}) {
        ONDFileListForJson list(nullptr, &sync);
        // The 7 must survive: a rejected text returns before the table is touched. The download
        // list differs and rebuilds its table to a single 0.
        list.cumulativeSizes = {7};
        list.FillList(text, "");
        EXPECT_EQ(0u, list.GetCount()) << text;
        EXPECT_EQ((std::vector<int64_t>{7}), list.cumulativeSizes) << text;
    }
    ONDFileListForJson fromItemText(nullptr, &sync);
    fromItemText.FillList("", "");
    ASSERT_EQ(1u, fromItemText.GetCount());
    EXPECT_EQ("from-item-text", utf8(fromItemText.items.front()->GetFullName()));
}

TEST(JsonFill, DownloadListGivesDownloadItemsAndRefusesNamesLeavingTheDestination)
{
    SSyncData sync;
    // This option makes the JSON list produce FileItemDL items and apply the name check, so
    // "../up.txt" and "/../etc" are dropped and one entry of three remains.
    sync.options = SYNC_OPT_DOWNLOAD;
    ONDFileListForJson list(nullptr, &sync);
    list.FillList("{\"files\":[{\"name\":\"../up.txt\",\"type\":\"file\"},"
                  "{\"name\":\"ok/f.txt\",\"type\":\"file\",\"size\":3},"
                  "{\"name\":\"/../etc\",\"type\":\"dir\"}]}",
                  "");
    ASSERT_EQ(1u, list.GetCount());
    EXPECT_NE(nullptr, dynamic_cast<const FileItemDL*>(list.items.front()));
    // No such file was made on disk, so the 3 comes from the listing.
    EXPECT_EQ(3, list.items.front()->GetSize());
}

class DownloadFill : public testing::Test {
protected:
    // The dest folder is not created here, since these tests only look at the paths a fill builds.
    // The second argument, which the JSON list takes as its base, must leave no trace in them.
    void fill(const std::string& reply)
    {
        sync.destPath = wxString::FromUTF8(dir.path() + "/dest");
        list.FillList(wxString::FromUTF8(reply), "ignored");
    }
    qvtest::TempDir dir;
    SSyncData sync;
    ONDFileListForDownload list{nullptr, &sync};
};

TEST_F(DownloadFill, BuildsLocalPathsBelowTheDestination)
{
    fill("{\"response\":{\"message_id\":210100,\"files\":["
         "{\"name\":\"x/y.txt\",\"type\":\"file\",\"size\":12,\"mtime\":1000000000,"
         "\"permissions\":\"0644\",\"hash\":\"abc\"},"
         "{\"name\":\"x\",\"type\":\"dir\",\"mtime\":-1},"
         "{\"name\":\"top.txt\",\"type\":\"file\",\"size\":3}]}}");
    ASSERT_EQ(3u, list.GetCount());
    auto it = list.items.begin();
    const FileItem* file = *it++;
    EXPECT_EQ(dir.path() + "/dest/x/y.txt", utf8(file->fileName.GetFullPath()));
    EXPECT_EQ("/x/", utf8(file->relPath));
    EXPECT_EQ(12, file->GetSize());
    // The listing gives seconds while wxDateTime counts milliseconds. The product, 10^12, does not
    // fit in 32 bits, hence wxLongLong.
    EXPECT_EQ(wxLongLong(1000000000) * 1000, file->modTime.GetValue());
    EXPECT_EQ("0644", file->perms);
    EXPECT_EQ("abc", file->serverHash);
    EXPECT_NE(nullptr, dynamic_cast<const FileItemDL*>(file));

    const FileItem* folder = *it++;
    EXPECT_EQ(FT_FOLDER, folder->type);
    EXPECT_EQ(dir.path() + "/dest/x", utf8(folder->fileName.GetPath()));
    EXPECT_EQ("/", utf8(folder->relPath));
    EXPECT_FALSE(folder->modTime.IsValid()); // -1: no time

    const FileItem* top = *it;
    EXPECT_EQ("/", utf8(top->relPath));
    EXPECT_EQ(0, top->modTime.GetValue()); // missing: the epoch
    EXPECT_EQ(15, list.totalSize);
    // Read from the back, this is the running sum of the file sizes in list order: 0, then 12,
    // then 12 + 3 = 15. The folder adds no entry.
    EXPECT_EQ((std::vector<int64_t>{15, 12, 0}), list.cumulativeSizes);
}

TEST_F(DownloadFill, ALeadingSlashIsTheSyncRoot)
{
    // Both spellings must lead to the same place: "/x/y.txt" is not an absolute local path but
    // x/y.txt below the destination.
    for (const char* name : {"/x/y.txt", "x/y.txt"}) {
        // The list belongs to the fixture and is filled again in each round, so the items of the
        // round before are let go first to keep the count to this fill.
        list.Release();
        fill(std::string("{\"files\":[{\"name\":\"") + name +
             "\",\"type\":\"file\",\"size\":2},{\"name\":\"/x/z\",\"type\":\"dir\"}]}");
        ASSERT_EQ(2u, list.GetCount()) << name;
        const FileItem* file = list.items.front();
        EXPECT_EQ(dir.path() + "/dest/x/y.txt", utf8(file->fileName.GetFullPath())) << name;
        EXPECT_EQ("/x/", utf8(file->relPath)) << name;
        const FileItem* folder = list.items.back();
        EXPECT_EQ(dir.path() + "/dest/x/z/", utf8(folder->fileName.GetFullPath())) << name;
        EXPECT_EQ("/x/", utf8(folder->relPath)) << name;
    }
}

// DownloadFill is a plain fixture, so the parameter comes in through WithParamInterface. That lets
// TEST_P reuse fill() and the list.
class HostileNames : public DownloadFill, public testing::WithParamInterface<const char*> {};

TEST_P(HostileNames, AreRefusedAndNothingPointsOutsideTheDestination)
{
    const std::string name = GetParam();
    for (const char* type : {"file", "dir"}) {
        list.Release();
        hostingtest::LevelCapture log;
        // A good entry follows the bad one to show that a refusal skips just that entry: fine.txt
        // is still listed, and the refused 5 bytes are not in the total.
        fill(std::string("{\"files\":[{\"name\":") + "\"" + name + "\",\"type\":\"" + type +
             "\",\"size\":5},{\"name\":\"fine.txt\",\"type\":\"file\",\"size\":1}]}");
        ASSERT_EQ(1u, list.GetCount()) << name << " as " << type;
        EXPECT_EQ("fine.txt", utf8(list.items.front()->GetFullName()));
        EXPECT_EQ(1, list.totalSize);
        EXPECT_EQ(1, log.count(wxLOG_Warning, "Refused the download entry"));
    }
    // The names are written as in JSON; the check sees them decoded.
    Json::Value decoded;
    std::istringstream in("\"" + name + "\"");
    in >> decoded;
    // The length is passed along with the bytes below. Without it the name with the zero byte
    // would end there and be checked as an empty string, which is refused for another reason.
    const std::string bytes = decoded.asString();
    EXPECT_FALSE(
        ONDFileListForDownload::IsSafeRemoteName(wxString::FromUTF8(bytes.data(), bytes.size())));
}

// Empty, "." and ".." parts are refused wherever they stand, so "a/.." fails although it would
// stay inside the destination. One leading slash is allowed, but "//x" leaves an empty part behind
// it and "a/" one at the end. A backslash is refused as well.
INSTANTIATE_TEST_SUITE_P(Table, HostileNames,
                         testing::Values("..", "../evil.txt", "a/../../evil.txt", "a/..", "/..",
                                         "/", "//x", "/../x", "a//b", "a/", "", ".", "./a", "a/./b",
                                         "\\u0000x", "back\\\\slash", "..\\\\x"));

TEST(DownloadNames, OrdinaryNamesAreAccepted)
{
    // Dots matter only when they are a whole part, so "..a" and "a/..." pass. "/etc/passwd" passes
    // too, because its leading slash means the destination and the file would land in etc below
    // it.
    for (const char* name :
         {"a", "a/b/c.txt", "..a", "a..", "a/...", "with space/é.txt", "/x/y.txt", "/etc/passwd"})
        EXPECT_TRUE(ONDFileListForDownload::IsSafeRemoteName(wxString::FromUTF8(name))) << name;
}

TEST_F(DownloadFill, UnusableRepliesGiveNoItemsAndATableFromZero)
{
    for (const char* reply : {"", " {\"files\":[]}", "{\"files\":7}", "{\"files\":[5,\"x\"]}",
                              "{\"files\":[{\"name\":\"a\",\"type\":\"link\"}]}"}) {
        // A leftover total must not get into the new table, which has to come out as a single 0
        // for each of these replies.
        list.totalSize = 9;
        fill(reply);
        EXPECT_EQ(0u, list.GetCount()) << reply;
        EXPECT_EQ((std::vector<int64_t>{0}), list.cumulativeSizes) << reply;
    }
}

TEST_F(DownloadFill, ReadsTheItemTextWhenNoTextIsGiven)
{
    // An empty reply makes the fill read this text instead. In the test above source was empty
    // too, so the same empty reply gave no items.
    sync.source = "{\"files\":[{\"name\":\"n.txt\",\"type\":\"file\",\"size\":2}]}";
    fill("");
    ASSERT_EQ(1u, list.GetCount());
    EXPECT_EQ(dir.path() + "/dest/n.txt", utf8(list.items.front()->fileName.GetFullPath()));
}

} // namespace
