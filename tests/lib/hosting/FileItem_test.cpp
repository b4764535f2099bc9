// The items of a hosting sync: remote folders, digests, sizes and times,
// the protocol states with their log lines, and the server's reasons.

#include "FileItem.h"
#include "FileItemDL.h"
#include "HostingTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <ctime>

using hostingtest::LevelCapture;
using hostingtest::makeFile;
using hostingtest::utf8;

namespace {

// One row of the table. SetRelPath gets path and base as UTF-8, and relPath holds the bytes
// expected back.
struct RelPathCase {
    const char* path;
    const char* base;
    const char* relPath;
};

// gtest finds this overload through the namespace of its argument, so it must stay beside
// RelPathCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const RelPathCase& c, std::ostream* os)
{
    *os << "path \"" << c.path << "\" base \"" << c.base << "\"";
}

class RelPath : public testing::TestWithParam<RelPathCase> {};

TEST_P(RelPath, BeginsAndEndsWithASlash)
{
    FileItem item;
    // The old value proves that SetRelPath replaces the folder and does not add to it: "a/b"
    // without a base must give "/a/b/", with no trace of "/stale/".
    item.relPath = "/stale/";
    item.SetRelPath(wxString::FromUTF8(GetParam().path), wxString::FromUTF8(GetParam().base));
    EXPECT_EQ(GetParam().relPath, utf8(item.relPath));
}

// The base comes first and the seam gets a single slash: "/a/b/" under "/site/" gives
// "/site/a/b/". Backslashes come out as slashes, and with nothing in either part the result is one
// slash.
INSTANTIATE_TEST_SUITE_P(
    Table, RelPath,
    testing::Values(RelPathCase{"", "", "/"}, RelPathCase{"a/b", "", "/a/b/"},
                    RelPathCase{"/a", "site", "/site/a/"}, RelPathCase{"", "site", "/site/"},
                    RelPathCase{"a\\b", "", "/a/b/"}, RelPathCase{"/", "", "/"},
                    RelPathCase{"/a/b/", "/site/", "/site/a/b/"},
                    RelPathCase{"//a", "", "//a/"}, // only one leading slash goes
                    RelPathCase{"x", "/", "/x/"},
                    RelPathCase{"d\xc3\xa9j\xc3\xa0", "", "/d\xc3\xa9j\xc3\xa0/"}));

TEST(FileItemHash, EmptyBufferHasTheDigestOfNoBytes)
{
    FileItem item(1, wxFileName("empty.txt"), FT_BUFFER, "");
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", item.GetHash(true));
    EXPECT_EQ(0, item.error);
}

TEST(FileItemHash, BufferDigestIsOfItsUtf8Bytes)
{
    FileItem item(1, wxFileName("page.html"), FT_BUFFER, "");
    // Five characters but six bytes, because é takes two in UTF-8. A digest over another encoding,
    // or a size counted in characters, would fail below.
    item.buffer = wxString::FromUTF8("h\xc3\xa9llo");
    std::string out;
    // md5sum serves as an independent reference. Its output is 32 hex digits followed by the
    // input's name, hence the substr.
    ASSERT_EQ(0, qvtest::runProgram("md5sum", {"-"}, "h\xc3\xa9llo", out));
    // Either flag: what is uploaded is the UTF-8 form, so the digest is too.
    EXPECT_EQ(out.substr(0, 32), item.GetHash(false));
    EXPECT_EQ(6, item.GetSize());
}

TEST(FileItemHash, FileDigestIsComputedOnceAndKept)
{
    qvtest::TempDir dir;
    makeFile(dir.file("a.txt"), "abc");
    FileItem item(1, wxFileName(dir.file("a.txt")), FT_FILE, "");
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", item.GetHash(true));
    // The file changes between the two calls, and the second must still give the MD5 of "abc". An
    // item does not notice a later change of its file once the digest was asked for.
    makeFile(dir.file("a.txt"), "changed");
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", item.GetHash(true));
}

TEST(FileItemHash, MissingFileGivesAnEmptyDigestAndErrorMinusOne)
{
    qvtest::TempDir dir;
    FileItem item(1, wxFileName(dir.file("gone.txt")), FT_FILE, "");
    LevelCapture log;
    EXPECT_EQ("", item.GetHash(true));
    EXPECT_EQ(-1, item.error);
    EXPECT_FALSE(log.any("md5 error")); // a missing file is not logged
}

TEST(FileItemHash, UnreadableFileIsLoggedWithTheOpeningText)
{
    // Runs before the capture exists, so whatever this call logs is not counted; the one line
    // expected below belongs to the missing path alone.
    EXPECT_EQ("", FileItem::CalculateMD5(wxString("/")));
    LevelCapture log;
    // Called directly, CalculateMD5 logs a missing file as an error, while GetHash in the test
    // above reports it through the error field without such a line.
    EXPECT_EQ("", FileItem::CalculateMD5(wxString("/nonexistent-dir/x")));
    EXPECT_EQ(1, log.count(wxLOG_Error, "md5 error: md5:002:File Error Opening/Creating Files."));
}

TEST(FileItemHash, FolderDigestIsAlwaysEmptyAndResourceKeepsWhatWasSet)
{
    FileItem folder(1, wxFileName::DirName("/tmp"), FT_FOLDER, "");
    folder.hash = "left over";
    EXPECT_EQ("", folder.GetHash(true));

    // Nothing exists at this path, so the key and the error of 0 show that a resource's digest is
    // the stored key and is not read from disk.
    FileItem resource(2, wxFileName("/nowhere/r.png"), FT_RESOURCE, "");
    resource.SetHash("key-1");
    resource.SetHash(""); // an empty key changes nothing
    EXPECT_EQ("key-1", resource.GetHash(true));
    EXPECT_EQ(0, resource.error);
}

TEST(FileItemProperties, SizesByKind)
{
    qvtest::TempDir dir;
    makeFile(dir.file("f.bin"), std::string(1234, 'x'));
    // A missing file gives -1, which keeps it apart from an empty one. Folders and resources give
    // 0 even when they exist: the resource below names the same file of 1234 bytes.
    EXPECT_EQ(1234, FileItem(1, wxFileName(dir.file("f.bin")), FT_FILE, "").GetSize());
    EXPECT_EQ(-1, FileItem(1, wxFileName(dir.file("none")), FT_FILE, "").GetSize());
    EXPECT_EQ(0, FileItem(1, wxFileName::DirName(dir.path()), FT_FOLDER, "").GetSize());
    EXPECT_EQ(0, FileItem(1, wxFileName(dir.file("f.bin")), FT_RESOURCE, "").GetSize());
    FileItemDL download(1, wxFileName(dir.file("f.bin")), FT_FILE, "");
    download.size = 77;
    EXPECT_EQ(77, download.GetSize()); // the listing's size, not the disk's
}

TEST(FileItemProperties, NamesExtensionsAndWritable)
{
    // DirName puts every part into the folder path and leaves the file name empty, so for a folder
    // item GetFullName has to take the last folder.
    FileItem folder(1, wxFileName::DirName("/a/b/img"), FT_FOLDER, "");
    EXPECT_EQ("img", utf8(folder.GetFullName()));
    FileItem file(2, wxFileName("/a/b/Photo.JPG"), FT_FILE, "0666");
    EXPECT_EQ("Photo.JPG", utf8(file.GetFullName()));
    EXPECT_EQ("jpg", utf8(file.GetExt(true)));
    EXPECT_EQ("JPG", utf8(file.GetExt(false)));
    EXPECT_TRUE(file.IsWritable());
    EXPECT_FALSE(FileItem(3, wxFileName("x"), FT_FILE, "0644").IsWritable());
    EXPECT_FALSE(FileItem(3, wxFileName("x"), FT_FILE, "").IsWritable());
}

TEST(FileItemProperties, ExistenceByKind)
{
    qvtest::TempDir dir;
    makeFile(dir.file("r.css"), "body{}");
    EXPECT_TRUE(FileItem(1, wxFileName(dir.file("r.css")), FT_FILE, "").FileExists());
    // A resource whose file is there can be sent when the service asks.
    EXPECT_TRUE(FileItem(1, wxFileName(dir.file("r.css")), FT_RESOURCE, "").FileExists());
    EXPECT_FALSE(FileItem(1, wxFileName(dir.file("no.css")), FT_RESOURCE, "").FileExists());
    EXPECT_TRUE(FileItem(1, wxFileName::DirName(dir.path()), FT_FOLDER, "").FileExists());
    // The name matches a file on disk, yet the answer is false: a buffer's content is in the item.
    EXPECT_FALSE(FileItem(1, wxFileName(dir.file("r.css")), FT_BUFFER, "").FileExists());
}

TEST(FileItemTime, ModificationTimeByKindAndRange)
{
    qvtest::TempDir dir;
    makeFile(dir.file("old.txt"), "x", 1000000000);
    // The largest signed 32-bit time is already out of range and gives -1, as does a time before
    // 1970. A missing file gives 0 instead, so the two cases stay distinct.
    makeFile(dir.file("far.txt"), "x", 2147483647);
    makeFile(dir.file("before.txt"), "x", -5);
    EXPECT_EQ(1000000000,
              FileItem(1, wxFileName(dir.file("old.txt")), FT_FILE, "").GetModificationTime());
    EXPECT_EQ(-1, FileItem(1, wxFileName(dir.file("far.txt")), FT_FILE, "").GetModificationTime());
    EXPECT_EQ(-1,
              FileItem(1, wxFileName(dir.file("before.txt")), FT_FILE, "").GetModificationTime());
    EXPECT_EQ(0, FileItem(1, wxFileName(dir.file("none.txt")), FT_FILE, "").GetModificationTime());
    EXPECT_EQ(0,
              FileItem(1, wxFileName(dir.file("old.txt")), FT_RESOURCE, "").GetModificationTime());

    // A buffer has no file time and reports the current one, so the value is checked between two
    // clock readings, not against a fixed number.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t now = FileItem(1, wxFileName("b.txt"), FT_BUFFER, "").GetModificationTime();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(FileItemState, SkippingForwardIsLoggedButTaken)
{
    FileItem item(1, wxFileName("a.txt"), FT_FILE, "");
    LevelCapture log;
    // A new item is in state 0 and this state is 2, so the call jumps over 1. The error line is
    // only a notice: the state is set all the same.
    item.SetState(FIS_MANIFEST_SENT, 0);
    EXPECT_EQ(FIS_MANIFEST_SENT, item.state);
    EXPECT_EQ(1, log.count(wxLOG_Error, "Attempt to skip a state."));
    EXPECT_EQ(1, log.count(wxLOG_Debug, "Set FileItem state for a.txt from 0 to 2."));

    // Dropped so that the count of 0 below covers just the next three calls.
    log.lines.clear();
    item.SetState(FIS_ANSWERED, 0);    // one step
    item.SetState(FIS_IN_MANIFEST, 0); // back
    item.SetState(FIS_IN_MANIFEST, 0); // again
    EXPECT_EQ(FIS_IN_MANIFEST, item.state);
    EXPECT_EQ(0, log.count(wxLOG_Error, "Attempt to skip a state."));
}

TEST(FileItemState, ErrorZeroKeepsAnEarlierError)
{
    FileItem item(1, wxFileName("a.txt"), FT_FILE, "");
    LevelCapture log;
    item.SetState(FIS_IN_MANIFEST, 135);
    EXPECT_EQ(135, item.error);
    EXPECT_EQ(1, log.count(wxLOG_Debug, "Set FileItem error for a.txt to 135."));
    // An error of 0 means nothing new to report, so 135 survives the change of state. The 7
    // further down is a real code and replaces it.
    item.SetState(FIS_MANIFEST_SENT, 0);
    EXPECT_EQ(135, item.error);
    item.SetState(FIS_ANSWERED, 7);
    EXPECT_EQ(7, item.error);
}

TEST(FileItemReason, GivenOnlyWithACode)
{
    FileItem item(1, wxFileName("a.txt"), FT_FILE, "");
    // Both outputs start with leftovers, which shows that GetReason overwrites them even when
    // there is no reason to give.
    int32_t severity = 9;
    wxString text = "old";
    EXPECT_EQ(0, item.GetReason(severity, text));
    EXPECT_EQ(0, severity);
    EXPECT_TRUE(text.empty());

    item.SetReason(411, 1, "gone");
    EXPECT_EQ(411, item.GetReason(severity, text));
    EXPECT_EQ(1, severity);
    EXPECT_EQ("gone", utf8(text));

    // Code 0 withdraws the reason: neither this severity and text nor the earlier 411 is handed
    // out afterwards.
    item.SetReason(0, 2, "ignored without a code");
    EXPECT_EQ(0, item.GetReason(severity, text));
    EXPECT_EQ(0, severity);
    EXPECT_TRUE(text.empty());
}

} // namespace
