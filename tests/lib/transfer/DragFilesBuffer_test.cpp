#include "DragFilesBuffer.h"
#include "TransferTestSupport.h"

using namespace transfertest;

namespace {

class DragBuffer : public TraceFixture {};

} // namespace

TEST_F(DragBuffer, ARecordReadsBackAsWritten)
{
    wxString text;
    DragFilesBuffer writer(&text);
    writer.Append(-1, "/a", "x.txt", "-rw-r--r--", 5, wxDateTime());
    EXPECT_EQ("-1\t/a\tx.txt\t-rw-r--r--\t5\t-1\t", text);

    DragFilesBuffer reader(text);
    ASSERT_TRUE(reader.GetEntry());
    EXPECT_EQ(-1, reader.number);
    EXPECT_EQ("/a", reader.path);
    EXPECT_EQ("x.txt", reader.name);
    EXPECT_EQ(wxULongLong(5), reader.size);
    EXPECT_FALSE(reader.isDir);
    EXPECT_FALSE(reader.isLink);
    EXPECT_FALSE(reader.modTime.IsValid());
    EXPECT_FALSE(reader.GetEntry());
}

TEST_F(DragBuffer, RecordsFollowEachOther)
{
    wxString text;
    DragFilesBuffer writer(&text);
    const wxDateTime when(static_cast<time_t>(1457000000));
    writer.Append(7, "ftp://host/dir/", "sub", "drwxr-xr-x", 0, when);
    writer.Append(8, wxString::FromUTF8("/local/café €/"), wxString::FromUTF8("naïve file.txt"),
                  "-rw-r--r--", 12345678901ull, when);

    DragFilesBuffer reader(text);
    ASSERT_TRUE(reader.GetEntry());
    EXPECT_EQ(7, reader.number);
    EXPECT_TRUE(reader.isDir);
    EXPECT_EQ(when, reader.modTime);
    ASSERT_TRUE(reader.GetEntry());
    EXPECT_EQ(8, reader.number);
    EXPECT_EQ(wxString::FromUTF8("/local/café €/"), reader.path);
    EXPECT_EQ(wxString::FromUTF8("naïve file.txt"), reader.name);
    EXPECT_EQ(wxULongLong(12345678901ull), reader.size);
    EXPECT_FALSE(reader.isDir);
    EXPECT_FALSE(reader.GetEntry());
}

TEST_F(DragBuffer, TimesOutsideTheRangeAreNone)
{
    struct Case {
        wxDateTime time;
        const char* seconds;
    };
    const Case cases[] = {
        {wxDateTime(static_cast<time_t>(0)), "0"},
        {wxDateTime(static_cast<time_t>(2147483646)), "2147483646"},
        {wxDateTime(static_cast<time_t>(2147483647)), "-1"},
        {wxDateTime(static_cast<time_t>(4102444800)), "-1"},
        {wxDateTime(static_cast<time_t>(-1)), "-1"},
        {wxDateTime(1, wxDateTime::Jan, 1900), "-1"},
        {wxDateTime(), "-1"},
    };
    for (const Case& c : cases) {
        wxString text;
        DragFilesBuffer(&text).Append(0, "p", "n", "-", 0, c.time);
        EXPECT_EQ(wxString("0\tp\tn\t-\t0\t") + c.seconds + "\t", text) << c.seconds;
    }
}

TEST_F(DragBuffer, LinkRecordsTakeTheirNameFromThePath)
{
    DragFilesBuffer reader("1\tx -> ../lib/y\tx\tlrwxrwxrwx\t7\t100\t");
    ASSERT_TRUE(reader.GetEntry());
    EXPECT_TRUE(reader.isLink);
    EXPECT_FALSE(reader.isDir);
    EXPECT_EQ("../lib/y", reader.name);
    int ups = -1;
    wxString target;
    EXPECT_TRUE(reader.getLink(ups, target));
    EXPECT_EQ(1, ups);
    EXPECT_EQ("lib/y", target);

    DragFilesBuffer absolute("1\tx -> /etc/y\tx\tl---------\t7\t100\t");
    ASSERT_TRUE(absolute.GetEntry());
    EXPECT_FALSE(absolute.getLink(ups, target));

    DragFilesBuffer escaping("1\tx -> lib/../../y\tx\tl---------\t7\t100\t");
    ASSERT_TRUE(escaping.GetEntry());
    EXPECT_FALSE(escaping.getLink(ups, target));

    DragFilesBuffer notALink("1\t/a\tx\t-rw-r--r--\t7\t100\t");
    ASSERT_TRUE(notALink.GetEntry());
    EXPECT_FALSE(notALink.getLink(ups, target));
}

TEST_F(DragBuffer, NamesFromLinkPaths)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {{"scheme://host/dir/sub/", "sub"},
                          {"scheme://host/", ""},
                          {"docs/a.txt", "a.txt"},
                          {"a -> b/c", "b/c"},
                          {"/top/", ""},
                          {"x/../", ""}};
    for (const Case& c : cases) {
        DragFilesBuffer buffer(wxString(""));
        buffer.path = c.path;
        buffer.InitFileNameFromLink();
        EXPECT_EQ(wxString(c.name), buffer.name) << c.path;
    }
}

TEST_F(DragBuffer, ShortAndEmptyRecords)
{
    DragFilesBuffer reader("3\t/p\tn\t\t");
    ASSERT_TRUE(reader.GetEntry());
    EXPECT_EQ(3, reader.number);
    EXPECT_EQ("n", reader.name);
    EXPECT_FALSE(reader.isDir);
    EXPECT_FALSE(reader.isLink);
    EXPECT_EQ(wxULongLong(0), reader.size);
    EXPECT_FALSE(reader.modTime.IsValid());
    EXPECT_FALSE(reader.GetEntry());

    DragFilesBuffer empty(wxString(""));
    EXPECT_FALSE(empty.GetEntry());
}

TEST_F(DragBuffer, ATabInANameLeavesTheEntryOut)
{
    wxString text;
    DragFilesBuffer writer(&text);
    writer.Append(1, "/p", "evil\t9\tname", "-", 1, wxDateTime());
    writer.Append(2, "/p", "good", "-", 1, wxDateTime());
    EXPECT_EQ("2\t/p\tgood\t-\t1\t-1\t", text);
    EXPECT_TRUE(logged("Left the entry"));
}
