/*
 * Feeds HTML index pages, read from the listings folder or written inline, to
 * FolderHelper::parseHttp and compares the resulting list entry by entry. Log messages show which
 * expression matched the page, and a counting callback shows whether the helper reported a page
 * without entries. The helper is a singleton that outlives each test, so the fixture registers the
 * callback and zeroes the counter before a test and unregisters the callback afterwards. The last
 * tests check that parsing leaves the pause of the trace log as it found it.
 */
#include "CTipicalSingleton.h"
#include "FolderHelper.h"
#include "TraceSystem.h"
#include "TransferTestSupport.h"

#include <fstream>
#include <sstream>

using namespace transfertest;

namespace {

// Kept at file level because the callback is a plain function; SetUp resets it so that counts do
// not carry over between tests.
int g_pageCallbacks = 0;
void pageCallback(const wxString&, void*)
{
    ++g_pageCallbacks;
}

wxString page(const std::string& name)
{
    // A file that cannot be opened is not reported here: the text is then empty, which parseHttp
    // accepts with true, and the test fails later at the entry count.
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/tests/lib/transfer/listings/" + name,
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return wxString::FromUTF8(bytes.str());
}

wxDateTime at(int year, int month, int day, int hour, int minute)
{
    // Months are passed as 1 to 12 while wxDateTime::Month starts at 0, so 3 becomes 2, which is
    // March.
    return wxDateTime(
        static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year,
        static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute));
}

struct PageEntry {
    const char* name;
    bool folder;
    unsigned long long size;
    wxDateTime time;
};

class IndexPages : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        helper()->setCallback(pageCallback, nullptr);
        g_pageCallbacks = 0;
    }
    void TearDown() override
    {
        // Without this the singleton would go on calling pageCallback for code that runs after the
        // test.
        helper()->setCallback(nullptr, nullptr);
        TraceFixture::TearDown();
    }
    static FolderHelper* helper() { return CTipicalSingleton<FolderHelper>::GetInstance(); }
    static void expectEntries(const FileInfoList& list, const std::vector<PageEntry>& expected)
    {
        // The loop indexes both lists with the same i, so a difference in length has to stop here.
        // The ASSERT leaves only this helper; the test itself goes on.
        ASSERT_EQ(expected.size(), list.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(wxString::FromUTF8(expected[i].name), list[i].name) << i;
            EXPECT_EQ(expected[i].folder, list[i].isDir) << expected[i].name;
            // An index page tells nothing about access rights, so perms carries just the type
            // letter followed by nine dashes.
            EXPECT_EQ(wxString(expected[i].folder ? "d---------" : "----------"), list[i].perms);
            EXPECT_EQ(expected[i].size, list[i].size.GetValue()) << expected[i].name;
            EXPECT_EQ(expected[i].time, list[i].modTime)
                << expected[i].name << " "
                << list[i].modTime.FormatISOCombined(' ').utf8_str().data();
        }
    }
};

} // namespace

TEST_F(IndexPages, ApacheFancyIndex)
{
    // Starts with one blank entry to show that parsing replaces what the list held: a result that
    // was appended would have four entries, not three.
    FileInfoList list(1);
    EXPECT_TRUE(helper()->parseHttp(page("apache-fancy.html"), list));
    // The parent's row (target "/") gives nothing; sizes are kilobytes.
    expectEntries(list, {{"folder", true, 0, at(2024, 3, 5, 12, 30)},
                         {"notes.txt", false, 1536, at(2024, 3, 5, 12, 31)},
                         {"empty.bin", false, 0, at(2019, 1, 2, 8, 0)}});
    // Each page layout has its own expression, and the log names the one used. This catches a page
    // that gives the right entries through the wrong expression.
    EXPECT_TRUE(logged("HTTP parsing used expression: RX_HTML and on "));
    EXPECT_EQ(0, g_pageCallbacks);
}

TEST_F(IndexPages, ApacheTableIndex)
{
    FileInfoList list;
    EXPECT_TRUE(helper()->parseHttp(page("apache-table.html"), list));
    // Sizes come out in bytes: 10240 is 10 * 1024.
    expectEntries(list, {{"folder", true, 0, at(2024, 3, 5, 12, 30)},
                         {"notes.txt", false, 10240, at(2024, 3, 5, 12, 31)}});
    EXPECT_TRUE(logged("HTTP parsing used expression: RX_HTMLTABLE and on "));
}

TEST_F(IndexPages, NginxAutoindex)
{
    FileInfoList list;
    EXPECT_TRUE(helper()->parseHttp(page("nginx-autoindex.html"), list));
    // "../" is the parent: never an entry. Names are the links' targets.
    expectEntries(list, {{"folder", true, 0, at(2024, 3, 5, 12, 30)},
                         {"caf%C3%A9%20%E2%82%AC.txt", false, 2048, at(2024, 3, 5, 12, 31)},
                         {"notes.txt", false, 10240, at(2024, 3, 5, 12, 31)}});
    EXPECT_TRUE(logged("HTTP parsing used expression: RX_SIMPLELINK and on "));
}

TEST_F(IndexPages, LighttpdTypeColumn)
{
    FileInfoList list;
    EXPECT_TRUE(helper()->parseHttp(page("lighttpd.html"), list));
    expectEntries(list, {{"folder", true, 0, at(2024, 3, 5, 12, 30)},
                         {"notes.txt", false, 512, at(2024, 3, 5, 12, 31)}});
    EXPECT_TRUE(logged("HTTP parsing used expression: RX_LIGHTTPD and on "));
}

TEST_F(IndexPages, LinkWrappedImages)
{
    FileInfoList list;
    // In the first two rows the icon sits in a link of its own, so each target occurs twice in the
    // row but may give only one entry. The third row has a bare icon with extra attributes. A
    // trailing slash marks a folder and is dropped from the name, "-" gives size 0, and 2.5
    // becomes 2.5 * 1024 = 2560.
    EXPECT_TRUE(helper()->parseHttp(
        "<a href=\"sub/\"><img src=\"/icons/folder.gif\" alt=\"[DIR]\"></a> <a "
        "href=\"sub/\">sub/</a>                    05-Jan-2024 10:00    -   \n"
        "<a href=\"x.zip\"><img src=\"/icons/compressed.gif\" alt=\"[   ]\"></a> <a "
        "href=\"x.zip\">x.zip</a>                    05-Jan-2024 10:01  2.5   \n"
        "<img src=\"/icons/folder.gif\" alt=\"[DIR]\" width=\"20\" height=\"22\"> <a "
        "href=\"wide/\">wide/</a>   05-Jan-2024 10:02    -   \n",
        list));
    expectEntries(list, {{"sub", true, 0, at(2024, 1, 5, 10, 0)},
                         {"x.zip", false, 2560, at(2024, 1, 5, 10, 1)},
                         {"wide", true, 0, at(2024, 1, 5, 10, 2)}});
}

TEST_F(IndexPages, HostileLinksGiveNoEntry)
{
    FileInfoList list;
    // Of the nine rows only two survive. A target must be one plain name, with at most a slash at
    // its end: paths with several parts, full URLs, backslashes and the special targets "../",
    // "./" and "/" are skipped. The skipped rows do not make the call fail.
    EXPECT_TRUE(helper()->parseHttp(
        "<a href=\"../../etc/passwd\">passwd</a>      05-Mar-2024 12:30      1\n"
        "<a href=\"http://elsewhere.example/x\">x</a>  05-Mar-2024 12:30      1\n"
        "<a href=\"../\">../</a>                        05-Mar-2024 12:30      -\n"
        "<a href=\"./\">./</a>                          05-Mar-2024 12:30      -\n"
        "<a href=\"/\">root</a>                         05-Mar-2024 12:30      -\n"
        "<a href=\"a\\b.txt\">a\\b.txt</a>              05-Mar-2024 12:30      1\n"
        "<a href=\"deep/er/\">deep/er/</a>              05-Mar-2024 12:30      -\n"
        "<a href=\"-5\">minus</a>                       05-Mar-2024 12:30     -5\n"
        "<a href=\"ok.txt\">ok.txt</a>                  05-Mar-2024 12:30      1\n",
        list));
    // A leading dash is fine in a name, but the size of -5 must become 0; converted straight to
    // the unsigned size type it would turn into a huge number.
    expectEntries(list, {{"-5", false, 0, at(2024, 3, 5, 12, 30)},
                         {"ok.txt", false, 1024, at(2024, 3, 5, 12, 30)}});
}

TEST_F(IndexPages, PageWithoutEntriesTellsTheCallback)
{
    // The two blank entries must be gone even though the call fails, so a caller never sees old
    // content next to a false result.
    FileInfoList list(2);
    EXPECT_FALSE(helper()->parseHttp("<html><body><p>Forbidden</p></body></html>\n", list));
    EXPECT_TRUE(list.empty());
    // Text without a single matching row is reported to the callback exactly once, in addition to
    // the warning in the log.
    EXPECT_EQ(1, g_pageCallbacks);
    EXPECT_TRUE(logged("FolderHelper::parseHttp: WARNING no directory lines matched, check RegEx"));
}

TEST_F(IndexPages, EmptyPageClearsTheList)
{
    FileInfoList list(2);
    // An empty page is a success, unlike a page with text but no rows: the list is emptied, the
    // log notes it and the callback stays silent.
    EXPECT_TRUE(helper()->parseHttp("", list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(logged("Empty buffer received."));
    EXPECT_EQ(0, g_pageCallbacks);
}

TEST_F(IndexPages, LogOutputIsActiveAgainAfterwards)
{
    FileInfoList list;
    helper()->parseHttp(page("apache-fancy.html"), list);
    // Drops everything logged during parsing, so the check below can only be met by the message
    // sent afterwards.
    capture.clear();
    wxLogMessage("after the page");
    EXPECT_TRUE(logged("after the page"));
    // The pause was taken and given back: another can be taken now.
    EXPECT_EQ(TraceSystem::TS_OK, TraceSystem::GetInstance()->EnableLogOutput(false));
    EXPECT_EQ(TraceSystem::TS_OK, TraceSystem::GetInstance()->EnableLogOutput(true));
}

TEST_F(IndexPages, APauseSomebodyElseHoldsIsLeftAlone)
{
    // The test holds the pause itself before parsing. parseHttp must then still deliver all three
    // entries and must not release a pause it did not take; if it did, the first resume below
    // would already report the wrong state.
    ASSERT_EQ(TraceSystem::TS_OK, TraceSystem::GetInstance()->EnableLogOutput(false));
    FileInfoList list;
    helper()->parseHttp(page("nginx-autoindex.html"), list);
    EXPECT_EQ(3u, list.size());
    // Still paused: resuming succeeds exactly once.
    EXPECT_EQ(TraceSystem::TS_OK, TraceSystem::GetInstance()->EnableLogOutput(true));
    EXPECT_EQ(TraceSystem::TS_WRONG_STATE, TraceSystem::GetInstance()->EnableLogOutput(true));
}
