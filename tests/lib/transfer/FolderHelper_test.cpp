/*
 * Runs the FolderHelper singleton over directory listings in several server styles and checks the
 * entries, return values, callback calls and log messages that come out. The ListingParser fixture
 * sets clock, callback and hidden-entry choice before a test and resets them afterwards, because
 * the helper outlives each test and would carry them over. Tables of cases feed parseFtp and the
 * link resolvers, with expectEntries comparing a parsed list in order. Further tests cover file
 * lookup, drag buffers, local paths, over-long lines and parsing on several threads. A test that
 * depends on another date has to call setNow before it parses.
 */
#include "CTipicalSingleton.h"
#include "DragFilesBuffer.h"
#include "FolderHelper.h"
#include "FtpWorkerMessages.h"
#include "TestSupport.h"
#include "TransferTestSupport.h"

#include <wx/regex.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace transfertest;

namespace {

// A local date and time; year 0 stands for the epoch (no date read).
struct When {
    // The default makes an empty {} in a table mean the epoch, which is what the parser is
    // expected to leave for a date that cannot exist, such as Feb 30.
    int year = 0;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
};

// Builds the moment in the local time zone, so expected and parsed times agree wherever the tests
// run. wxDateTime counts months from 0, hence the subtraction: {2024, 3, 5, 12, 30} passes month
// 2, which is March.
wxDateTime localTime(const When& w)
{
    // This has to come first: the epoch is an absolute moment, not midnight of some local day, and
    // year 0 must not reach the calendar constructor.
    if (w.year == 0)
        return wxDateTime(static_cast<time_t>(0));
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(w.day),
                      static_cast<wxDateTime::Month>(w.month - 1), w.year,
                      static_cast<wxDateTime::wxDateTime_t>(w.hour),
                      static_cast<wxDateTime::wxDateTime_t>(w.minute));
}

// One entry a parse should yield. The first letter of perms also decides which isDir and isLink
// values expectEntries demands, so the flags need no fields here.
struct Expected {
    const char* name;
    const char* perms;
    unsigned long long size;
    When time;
    // Left empty, the owner is not compared at all; it does not mean that the owner must be empty.
    const char* owner = "";
};

// Puts the whole list into the failure message, because a wrong entry count alone would not tell
// which entry is extra or absent.
std::string describe(const FileInfoList& list)
{
    std::ostringstream out;
    for (const FtpFileInfo& e : list)
        out << "[" << e.name.utf8_str().data() << " " << e.perms.utf8_str().data() << " " << e.size
            << " " << e.modTime.FormatISOCombined(' ').utf8_str().data() << "]";
    return out.str();
}

// These are globals because the callback is a plain function and cannot capture the fixture. SetUp
// clears both, so the counts belong to the current test.
int g_callbackCalls = 0;
wxString g_callbackBuffer;
// Keeps only the latest buffer but counts each call. The address of the counter doubles as the
// user data, which proves that the helper hands back the pointer given to setCallback.
void countCallback(const wxString& buffer, void* data)
{
    ++g_callbackCalls;
    g_callbackBuffer = buffer;
    EXPECT_EQ(&g_callbackCalls, data);
}

// Binary mode keeps the line ends as stored, including carriage returns. A file that cannot be
// opened yields an empty string; parseFtp accepts an empty buffer, so a lost fixture shows up as a
// wrong entry count and not as a failed parse.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/tests/lib/transfer/listings/" + name,
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Base of the tests here, tables included. Whatever a test changes on the helper beyond the
// callback, clock and hidden choice is not undone by TearDown, so the test has to restore it
// itself.
class ListingParser : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        // wxLog discards wxLogVerbose messages unless this is on, so checks with logged() could
        // not see a message sent that way.
        wxLog::SetVerbose(true);
        helper()->setCallback(countCallback, &g_callbackCalls);
        g_callbackCalls = 0;
        g_callbackBuffer.clear();
        FolderHelper::m_showHidden = false;
        // With this date, "Mar  5 12:30" in a listing means 5 March 2024, while "Dec 31 23:59"
        // means 2023. Tests that do not set a time of their own rely on it.
        setNow({2024, 4, 10, 9, 0});
    }
    void TearDown() override
    {
        helper()->setCallback(nullptr, nullptr);
        // A test's clock may refer to local variables of its body, which are gone by now, so it
        // must be replaced before another parse asks for the time.
        helper()->setClock({});
        FolderHelper::m_showHidden = false;
        TraceFixture::TearDown();
    }
    static FolderHelper* helper() { return CTipicalSingleton<FolderHelper>::GetInstance(); }
    static void setNow(const When& w)
    {
        const wxDateTime fixed = localTime(w);
        // The lambda holds a copy of the date, as the helper goes on calling it after this
        // function has returned.
        helper()->setClock([fixed] { return fixed; });
    }
    // Compares entry by entry, so the order of the list counts as well as its content. An index or
    // name is added to the messages to tell the entries of one listing apart.
    static void expectEntries(const FileInfoList& list, const std::vector<Expected>& expected)
    {
        // The assertion keeps list[i] below within range. It leaves only this function: the
        // calling test carries on with its next statement.
        ASSERT_EQ(expected.size(), list.size()) << describe(list);
        for (size_t i = 0; i < expected.size(); ++i) {
            const FtpFileInfo& e = list[i];
            const Expected& x = expected[i];
            EXPECT_EQ(wxString::FromUTF8(x.name), e.name) << i;
            EXPECT_EQ(wxString(x.perms), e.perms) << x.name;
            // A link is expected to count as a directory too: "www -> ../web" with "lrwxrwxrwx"
            // must have both isDir and isLink set.
            EXPECT_EQ(x.perms[0] == 'd' || x.perms[0] == 'l', e.isDir) << x.name;
            EXPECT_EQ(x.perms[0] == 'l', e.isLink) << x.name;
            EXPECT_EQ(x.size, e.size.GetValue()) << x.name;
            EXPECT_TRUE(e.modTime.IsValid()) << x.name;
            // The expectation above does not stop the test, so this guard keeps an invalid date
            // from being compared and formatted, which wxDateTime does not allow.
            if (e.modTime.IsValid()) {
                EXPECT_EQ(localTime(x.time), e.modTime)
                    << x.name << ": " << e.modTime.FormatISOCombined(' ').utf8_str().data();
            }
            if (*x.owner) {
                EXPECT_EQ(wxString(x.owner), e.owner) << x.name;
            }
        }
    }
};

// One row of the table: a listing, the settings to parse it under, and everything that should come
// out.
struct ListingCase {
    const char* title;
    std::string text;
    // Supplies the year for lines that show a time of day instead of one. A date that would lie
    // ahead goes to the year before: "Mar  5 12:30" is 2024 seen from 10 April 2024, but 2023 seen
    // from 1 February 2024.
    When now;
    // Affects dot names in Unix lines only: a Windows line for .profile is kept even when this is
    // false. The entries "." and ".." are dropped whatever the setting.
    bool showHidden;
    // False only where a line in the middle matched no expression. A line that was read but whose
    // entry was dropped, such as the one naming "a/b", does not make it false.
    bool result;
    // One call for a listing with an unread line in the middle, none when the unread line is the
    // first or the last, where servers put lines such as "total 8".
    int callbacks;
    std::vector<Expected> entries;
};

// WithParamInterface adds the parameter to an existing fixture, so the table runs with the same
// SetUp and TearDown as the plain tests.
class ListingTable : public ListingParser, public testing::WithParamInterface<ListingCase> {};

// GoogleTest builds the test name from this, so a title may hold only letters and digits and must
// not occur twice in the table.
std::string caseName(const testing::TestParamInfo<ListingCase>& info)
{
    return info.param.title;
}

} // namespace

// The case's clock and hidden choice replace those of SetUp and have to be in place before
// parseFtp, which reads both. The entries are compared even when false is expected, since a
// listing with an unread line still delivers the others.
TEST_P(ListingTable, Parses)
{
    const ListingCase& c = GetParam();
    setNow(c.now);
    FolderHelper::m_showHidden = c.showHidden;
    FileInfoList list;
    EXPECT_EQ(c.result, helper()->parseFtp(wxString::FromUTF8(c.text), list));
    expectEntries(list, c.entries);
    EXPECT_EQ(c.callbacks, g_callbackCalls);
}

// The rows fix the rules at their edges. Two-digit Windows years turn at 50: 49 is 2049 and 50 is
// 1950. 01:15PM becomes 13:15, while 12:30PM stays 12:30. A month is matched by exact case, so
// "DEC" falls back to January. Impossible days, hours or years give the epoch, yet the entry
// stays; 29 February 2024 is accepted as a leap day. A size too big for 64 bits becomes
// 18446744073709551615, the largest value. Names with a slash, a backslash or a parent step are
// dropped without failing the parse.
INSTANTIATE_TEST_SUITE_P(
    Listings, ListingTable,
    testing::Values(ListingCase{"UnixWithTotalInApril",
                                "total 8\n"
                                "drwxr-xr-x 2 u g 4096 Mar  5 12:30 docs\n"
                                "-rw-r--r-- 1 u g 10 Jan  2  2019 a.txt\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"docs", "drwxr-xr-x", 4096, {2024, 3, 5, 12, 30}, "u"},
                                 {"a.txt", "-rw-r--r--", 10, {2019, 1, 2}, "u"}}},
                    ListingCase{"UnixInFebruaryTakesLastYear",
                                "total 8\n"
                                "drwxr-xr-x 2 u g 4096 Mar  5 12:30 docs\n"
                                "-rw-r--r-- 1 u g 10 Jan  2  2019 a.txt\n",
                                {2024, 2, 1},
                                false,
                                true,
                                0,
                                {{"docs", "drwxr-xr-x", 4096, {2023, 3, 5, 12, 30}},
                                 {"a.txt", "-rw-r--r--", 10, {2019, 1, 2}}}},
                    ListingCase{"AcrossTheNewYear",
                                "-rw-r--r-- 1 u g 1 Dec 31 23:59 old.txt\n"
                                "-rw-r--r-- 1 u g 2 Jan  2 08:00 new.txt\n",
                                {2025, 1, 3},
                                false,
                                true,
                                0,
                                {{"old.txt", "-rw-r--r--", 1, {2024, 12, 31, 23, 59}},
                                 {"new.txt", "-rw-r--r--", 2, {2025, 1, 2, 8, 0}}}},
                    ListingCase{"OnNewYearsEve",
                                "-rw-r--r-- 1 u g 1 Dec 31 23:59 today.txt\n"
                                "-rw-r--r-- 1 u g 2 Jan  1 00:01 january.txt\n",
                                {2024, 12, 31, 23, 59},
                                false,
                                true,
                                0,
                                {{"today.txt", "-rw-r--r--", 1, {2024, 12, 31, 23, 59}},
                                 {"january.txt", "-rw-r--r--", 2, {2024, 1, 1, 0, 1}}}},
                    ListingCase{"WithoutGroupColumn",
                                "drwxr-xr-x 2 ftp 4096 Jan 15 10:00 sub\n"
                                "-rw-r--r-- 1 ftp 10 Jan  2  2019 a b.txt\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"sub", "drwxr-xr-x", 4096, {2024, 1, 15, 10, 0}, "ftp"},
                                 {"a b.txt", "-rw-r--r--", 10, {2019, 1, 2}, "ftp"}}},
                    ListingCase{"WindowsWithDir",
                                "12-31-99  11:59PM       <DIR>          old\r\n"
                                "01-05-49  10:00AM                1,024 a.txt\r\n"
                                "06-07-50  01:15PM                  512 fifty.txt\r\n"
                                "03-05-24  12:30PM                    7 my notes.txt\r\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"old", "d---------", 0, {1999, 12, 31, 23, 59}},
                                 {"a.txt", "----------", 1, {2049, 1, 5, 10, 0}},
                                 {"fifty.txt", "----------", 512, {1950, 6, 7, 13, 15}},
                                 {"my notes.txt", "----------", 7, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"WindowsDropsDotsKeepsHidden",
                                "03-05-24  12:30PM       <DIR>          .\r\n"
                                "03-05-24  12:30PM       <DIR>          ..\r\n"
                                "03-05-24  12:30PM                    5 .profile\r\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{".profile", "----------", 5, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"Links",
                                "lrwxrwxrwx 1 u g 7 Mar  5 12:30 www -> ../web\n"
                                "lrwxrwxrwx 1 u g 9 Mar  5 12:30 abs -> /var/web\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"www -> ../web", "lrwxrwxrwx", 7, {2024, 3, 5, 12, 30}},
                                 {"abs -> /var/web", "lrwxrwxrwx", 9, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"UnixDropsDotsAndHidden",
                                "drwxr-xr-x 4 u g 4096 Mar  5 12:30 .\n"
                                "drwxr-xr-x 9 u g 4096 Mar  5 12:30 ..\n"
                                "-rw------- 1 u g 220 Mar  5 12:30 .profile\n"
                                "-rw-r--r-- 1 u g 3 Mar  5 12:30 seen\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"seen", "-rw-r--r--", 3, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"UnixShowsHiddenWhenAsked",
                                "drwxr-xr-x 4 u g 4096 Mar  5 12:30 .\n"
                                "drwxr-xr-x 9 u g 4096 Mar  5 12:30 ..\n"
                                "-rw------- 1 u g 220 Mar  5 12:30 .profile\n",
                                {2024, 4, 10},
                                true,
                                true,
                                0,
                                {{".profile", "-rw-------", 220, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"CarriageReturnsStayOutOfNames",
                                "total 1\r\n-rw-r--r-- 1 u g 3 Mar  5 12:30 a.txt\r\n"
                                "-rw-r--r-- 1 ftp 4 Mar  5 12:30 b.txt\r\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"a.txt", "-rw-r--r--", 3, {2024, 3, 5, 12, 30}},
                                 {"b.txt", "-rw-r--r--", 4, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"UnknownMonthIsJanuary",
                                "-rw-r--r-- 1 u g 3 DEC  5 12:30 a.txt\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"a.txt", "-rw-r--r--", 3, {2024, 1, 5, 12, 30}}}},
                    ListingCase{"ImpossibleDatesKeepTheEpoch",
                                "-rw-r--r-- 1 u g 1 Feb 30 12:30 feb30\n"
                                "-rw-r--r-- 1 u g 2 Mar  5 25:61 late\n"
                                "-rw-r--r-- 1 u g 3 Mar 99  2019 day99\n"
                                "-rw-r--r-- 1 u g 4 Mar  5  0000 year0\n"
                                "-rw-r--r-- 1 u g 5 Feb 29  2024 leap\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"feb30", "-rw-r--r--", 1, {}},
                                 {"late", "-rw-r--r--", 2, {}},
                                 {"day99", "-rw-r--r--", 3, {}},
                                 {"year0", "-rw-r--r--", 4, {}},
                                 {"leap", "-rw-r--r--", 5, {2024, 2, 29}}}},
                    ListingCase{
                        "HugeSizeSaturates",
                        "-rw-r--r-- 1 u g 99999999999999999999999 Mar  5 12:30 big\n",
                        {2024, 4, 10},
                        false,
                        true,
                        0,
                        {{"big", "-rw-r--r--", 18446744073709551615ull, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"UnparsedFirstLine",
                                "garbage at the top\n-rw-r--r-- 1 u g 3 Mar  5 12:30 a\n"
                                "-rw-r--r-- 1 u g 4 Mar  5 12:30 b\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"a", "-rw-r--r--", 3, {2024, 3, 5, 12, 30}},
                                 {"b", "-rw-r--r--", 4, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"UnparsedMiddleLine",
                                "-rw-r--r-- 1 u g 3 Mar  5 12:30 a\ngarbage in the middle\n"
                                "-rw-r--r-- 1 u g 4 Mar  5 12:30 b\n",
                                {2024, 4, 10},
                                false,
                                false,
                                1,
                                {{"a", "-rw-r--r--", 3, {2024, 3, 5, 12, 30}},
                                 {"b", "-rw-r--r--", 4, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"UnparsedLastLine",
                                "-rw-r--r-- 1 u g 3 Mar  5 12:30 a\n"
                                "-rw-r--r-- 1 u g 4 Mar  5 12:30 b\n226 garbage at the end\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"a", "-rw-r--r--", 3, {2024, 3, 5, 12, 30}},
                                 {"b", "-rw-r--r--", 4, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"NonAsciiNames",
                                "-rw-r--r-- 1 u g 3 Mar  5 12:30 café €.txt\n"
                                "-rw-r--r-- 1 ftp 4 Mar  5 12:30 naïve €uro.txt\n"
                                "03-05-24  12:30PM                    5 Grüße €.txt\r\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"café €.txt", "-rw-r--r--", 3, {2024, 3, 5, 12, 30}},
                                 {"naïve €uro.txt", "-rw-r--r--", 4, {2024, 3, 5, 12, 30}},
                                 {"Grüße €.txt", "----------", 5, {2024, 3, 5, 12, 30}}}},
                    ListingCase{"HostileNamesAreDropped",
                                "-rw-r--r-- 1 u g 3 Mar  5 12:30 ../../etc/passwd\n"
                                "-rw-r--r-- 1 u g 3 Mar  5 12:30 a/b\n"
                                "-rw-r--r-- 1 u g 3 Mar  5 12:30 ..\\..\\boot.ini\n"
                                "drwxr-xr-x 2 u g 4096 Mar  5 12:30 ..\\\n"
                                "lrwxrwxrwx 1 u g 3 Mar  5 12:30 ../up -> x\n"
                                "03-05-24  12:30PM       <DIR>          ..\\..\r\n"
                                "03-05-24  12:30PM                    5 sub/x.txt\r\n"
                                "-rw-r--r-- 1 u g 3 Mar  5 12:30 fine\n",
                                {2024, 4, 10},
                                false,
                                true,
                                0,
                                {{"fine", "-rw-r--r--", 3, {2024, 3, 5, 12, 30}}}}),
    caseName);

// wxRegEx counts the whole match as slot 0, so a count of 10 means nine groups, and 1 means a
// pattern without groups. Adding or removing a group shifts the numbers of those after it, which
// this test brings to light when a pattern is edited.
TEST_F(ListingParser, ExpressionsHaveTheirSlotCounts)
{
    const std::vector<std::pair<ERegExIndexes, size_t>> counts = {
        {RX_BLANKLINE, 1},  {RX_LINUX, 10},         {RX_WINDOWS, 5}, {RX_HTML, 6},
        {RX_HTMLTABLE, 6},  {RX_LIGHTTPD, 6},       {RX_HTML2, 6},   {RX_APACHEIMGLINK, 6},
        {RX_SIMPLELINK, 5}, {RX_LINUX_NO_GROUP, 11}};
    for (const auto& [index, count] : counts) {
        // This call compiles the expression and puts it into the map; without it the at() calls
        // below could throw for an index nobody has used yet.
        ASSERT_TRUE(helper()->prepRegExp(index)) << index;
        ASSERT_TRUE(helper()->regExps().at(index)->IsValid()) << index;
        EXPECT_EQ(count, helper()->regExps().at(index)->GetMatchCount()) << index;
    }
    EXPECT_FALSE(logged("Can't create RE number"));
}

TEST_F(ListingParser, ANameHoldingANulIsDropped)
{
    // The NUL is added as a character of its own, because a C string literal passed to wxString
    // would end at it and the name would come out as a plain "a".
    wxString text = "-rw-r--r-- 1 u g 3 Mar  5 12:30 a";
    text += wxUniChar(0);
    text += "b\n-rw-r--r-- 1 u g 3 Mar  5 12:30 c\n";
    FileInfoList list;
    EXPECT_TRUE(helper()->parseFtp(text, list));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("c", list[0].name);
    // The log shows the NUL as a question mark, so the refused name can still be read in full.
    EXPECT_TRUE(logged("Refused the listing entry \"a?b\""));
}

// parseFtp adds to the caller's list and never clears it: the entry already there stays first and
// the count grows from 1 to 2 to 3. Callers who want only the new entries must pass an empty list.
TEST_F(ListingParser, AppendsAndLogsWhatItUsed)
{
    FileInfoList list(1);
    list[0].name = "kept";
    EXPECT_TRUE(helper()->parseFtp("-rw-r--r-- 1 u g 3 Mar  5 12:30 a\n", list));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("kept", list[0].name);
    EXPECT_TRUE(logged("FTP parsing used expression: RX_LINUX on 1 lines in "));
    // Without the group column the line no longer fits RX_LINUX, so the other expression reads it
    // and is the one named in the log.
    EXPECT_TRUE(helper()->parseFtp("-rw-r--r-- 1 ftp 3 Mar  5 12:30 b\n", list));
    EXPECT_TRUE(logged("FTP parsing used expression: RX_LINUX_NO_GROUP on 1 lines in "));
    EXPECT_EQ(3u, list.size());
}

// An empty buffer counts as success and leaves only a log message, so the return value alone does
// not tell it from an empty folder.
TEST_F(ListingParser, EmptyBufferChangesNothing)
{
    FileInfoList list;
    EXPECT_TRUE(helper()->parseFtp("", list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(logged("Empty buffer received."));
}

TEST_F(ListingParser, MiddleLineNobodyReadsTellsTheCallbackAndTheLog)
{
    const wxString text =
        "-rw-r--r-- 1 u g 3 Mar  5 12:30 a\n??\n-rw-r--r-- 1 u g 3 Mar  5 12:30 b\n";
    FileInfoList list;
    EXPECT_FALSE(helper()->parseFtp(text, list));
    EXPECT_EQ(1, g_callbackCalls);
    EXPECT_EQ(text, g_callbackBuffer);
    EXPECT_TRUE(logged("Some lines could not be parsed in this buffer by parseFtp:"));
}

// An empty result is not suspicious by itself. The warning needs both no entries and a line that
// nothing could read; parseFtp returns true in either case.
TEST_F(ListingParser, WarnsWhenNothingMatchedUnlessEverythingWasDropped)
{
    FileInfoList list;
    EXPECT_TRUE(helper()->parseFtp("drwxr-xr-x 4 u g 4096 Mar  5 12:30 .\n"
                                   "drwxr-xr-x 9 u g 4096 Mar  5 12:30 ..\n",
                                   list));
    EXPECT_TRUE(list.empty());
    // This must be checked before the second parse, because the log keeps its records and the
    // warning from there would be found here.
    EXPECT_FALSE(logged("WARNING no directory lines matched, check RegEx."));

    // Same entries as before, but "total 8" matches no expression, and that alone brings the
    // warning.
    EXPECT_TRUE(helper()->parseFtp("total 8\n"
                                   "drwxr-xr-x 4 u g 4096 Mar  5 12:30 .\n"
                                   "drwxr-xr-x 9 u g 4096 Mar  5 12:30 ..\n",
                                   list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(logged("WARNING no directory lines matched, check RegEx."));
}

// The listings come from files, and each gets a list of its own because parseFtp appends. Numeric
// owners are kept as text, and names with spaces or non-ASCII letters must arrive whole.
TEST_F(ListingParser, ListingsInTheStylesOfServers)
{
    setNow({2024, 4, 10, 9, 0});
    FileInfoList vsftpd;
    EXPECT_TRUE(helper()->parseFtp(wxString::FromUTF8(fixture("hand-unix.txt")), vsftpd));
    expectEntries(vsftpd, {{"docs", "drwxr-xr-x", 4096, {2024, 3, 5, 12, 30}, "1000"},
                           {"a.txt", "-rw-r--r--", 10, {2019, 1, 2}, "1000"},
                           {"New Year.txt", "-rw-r--r--", 0, {2023, 12, 31, 23, 59}},
                           {"www -> ../web", "lrwxrwxrwx", 6, {2024, 3, 5, 12, 31}}});

    FileInfoList sshd;
    EXPECT_TRUE(helper()->parseFtp(wxString::FromUTF8(fixture("sshd-sftp.txt")), sshd));
    expectEntries(sshd, {{"docs", "drwxr-xr-x", 4096, {2024, 3, 5, 12, 30}, "tester"},
                         {"a.txt", "-rw-r--r--", 10, {2019, 1, 2}, "tester"},
                         {"café €.txt", "-rw-r--r--", 2048, {2024, 2, 29, 8, 5}, "tester"}});

    FileInfoList iis;
    EXPECT_TRUE(helper()->parseFtp(wxString::FromUTF8(fixture("iis-windows.txt")), iis));
    expectEntries(iis, {{"docs", "d---------", 0, {2024, 3, 5, 12, 30}},
                        {"a.txt", "----------", 10, {2019, 1, 2, 9, 15}},
                        {"old", "d---------", 0, {1999, 12, 31, 23, 59}}});
}

// Listings the test servers really sent (the captures are refreshed by the
// integration tests with QUORVEL_WRITE_LISTINGS=1, on the day they ran).
TEST_F(ListingParser, ListingsCapturedFromVsftpdAndSshd)
{
    // The rows below with a time of day take their year from this date, so it has to move together
    // with the captures and with those rows. Seen from an earlier day, "Dec 15" would be put into
    // the year before.
    setNow({2026, 12, 15, 10, 0});
    // Owners are left out so that the same rows fit both the listing with names and the one with
    // numbers. Rows without a time come from dates shown with a year, which read as midnight. A
    // link's size is the length of its target: 6 for "folder", 9 for "plain.txt".
    const std::vector<Expected> seeded = {
        {"a file with spaces.txt", "-rw-r--r--", 7, {2019, 12, 31}},
        {"café.html", "-rw-r--r--", 13, {2020, 1, 1}},
        {"folder", "drwxr-xr-x", 4096, {2020, 12, 31}},
        {"link-to-folder -> folder", "lrwxrwxrwx", 6, {2026, 12, 15, 6, 13}},
        {"link-to-plain -> plain.txt", "lrwxrwxrwx", 9, {2026, 12, 15, 6, 13}},
        {"plain.txt", "-rw-r--r--", 11, {2026, 12, 13, 6, 13}},
        {"script.sh", "-rwxr-xr-x", 18, {2010, 1, 1}}};
    for (const char* name : {"vsftpd-unix.txt", "vsftpd-numeric-owners.txt"}) {
        SCOPED_TRACE(name);
        FileInfoList list;
        EXPECT_TRUE(helper()->parseFtp(wxString::FromUTF8(fixture(name)), list));
        expectEntries(list, seeded);
    }

    // The SFTP server lists in its own order, with "." and "..", and shows
    // hidden entries unless they are left out.
    FileInfoList sftp;
    EXPECT_TRUE(helper()->parseFtp(wxString::FromUTF8(fixture("sftp-longname.txt")), sftp));
    // The rows are picked by their position in seeded: link-to-plain, the name with spaces,
    // link-to-folder, café.html, script.sh, folder, plain.txt. Inserting or moving a row above
    // changes what these numbers mean.
    expectEntries(sftp,
                  {seeded[4], seeded[0], seeded[3], seeded[1], seeded[6], seeded[2], seeded[5]});
}

// Looks one name up in a listing and copies its details into the job. The same job is used for
// several lookups, so the later size check of 20 also shows that an earlier result of 10 is
// overwritten.
TEST_F(ListingParser, FindFileNameFillsTheJob)
{
    const wxString listing = "total 2\n"
                             "-rw-r--r-- 1 u g 10 Mar  5 12:30 Report.txt\n"
                             "-rw-r--r-- 1 u g 20 Jan  2  2019 .htaccess\n"
                             "lrwxrwxrwx 1 u g 7 Mar  5 12:31 www -> ../web\n";
    ftpWorkerMsg job(1, nullptr, 0);
    job.remoteName = "report.txt";
    // Names are compared with regard to case: only "Report.txt" is there, so this lookup fails. It
    // still changes the job, leaving a status other than the 4 of an exact match.
    EXPECT_FALSE(helper()->findFileName(&job, listing, true, nullptr));
    EXPECT_EQ(2, job.conflictStatus);

    job.remoteName = "Report.txt";
    wxDateTime when;
    // The last argument is optional. When given, it receives the same time that goes into the job.
    EXPECT_TRUE(helper()->findFileName(&job, listing, true, &when));
    EXPECT_EQ(4, job.conflictStatus);
    EXPECT_EQ(wxULongLong(10), job.fileSize);
    EXPECT_EQ(localTime({2024, 3, 5, 12, 30}), job.fileTime);
    EXPECT_EQ(localTime({2024, 3, 5, 12, 30}), when);

    // Hidden or not, a name that is there is found; a link by its own name.
    job.remoteName = ".htaccess";
    EXPECT_TRUE(helper()->findFileName(&job, listing, true, nullptr));
    EXPECT_EQ(wxULongLong(20), job.fileSize);
    // The lookup finds .htaccess without leaving the hidden choice switched on, which would change
    // what the next parse on this thread returns.
    EXPECT_FALSE(FolderHelper::m_showHidden);
    job.remoteName = "www";
    EXPECT_TRUE(helper()->findFileName(&job, listing, false, nullptr));

    EXPECT_TRUE(helper()->findFileName("Report.txt", listing));
    EXPECT_FALSE(helper()->findFileName("REPORT.TXT", listing));
    EXPECT_TRUE(helper()->findFileName(".htaccess", listing));
    // ".." is not reported as a file even when the listing has a line for it.
    EXPECT_FALSE(helper()->findFileName("..", "drwxr-xr-x 9 u g 4096 Mar  5 12:30 ..\n"));
}

// The two GetLink functions differ on purpose in these rows: the entry's own refuses an absolute
// target, while the helper returns its text.
struct LinkCase {
    const char* name;
    bool isLink;
    bool entryResult; // FtpFileInfo::GetLink
    // The number of leading "../" steps taken off the target; "../../lib/y" gives 2 and leaves
    // "lib/y". This and target are compared only where entryResult is true.
    int ups;
    const char* target;
    const char* helperText; // FolderHelper::GetLink
};

class LinkTable : public ListingParser, public testing::WithParamInterface<LinkCase> {};

// Feeds one entry to both resolvers. It becomes a link through its permissions alone, so a name
// such as "bare" without an arrow can be tested as a link too.
TEST_P(LinkTable, Resolves)
{
    const LinkCase& c = GetParam();
    FtpFileInfo entry;
    entry.name = c.name;
    if (c.isLink)
        entry.SetPerms("lrwxrwxrwx");
    // Start values that no case expects, so that an output left alone can be told from one that
    // was written.
    int ups = -7;
    wxString target = "untouched";
    EXPECT_EQ(c.entryResult, entry.GetLink(ups, target)) << c.name;
    if (c.entryResult) {
        EXPECT_EQ(c.ups, ups) << c.name;
        EXPECT_EQ(wxString(c.target), target) << c.name;
    }
    // For an entry that is no link, both outputs must keep their start values. For a link that is
    // refused they are left unchecked, so callers should not read them after false.
    if (!c.isLink) {
        EXPECT_EQ(-7, ups);
        EXPECT_EQ("untouched", target);
    }
    int helperUps = -7;
    EXPECT_EQ(wxString(c.helperText), helper()->GetLink(&entry, helperUps)) << c.name;
}

// Parent steps are accepted only at the front and only if something follows them: "a/../../x",
// "../" and ".." are all refused, as is a backslash. For "./docs/" the entry keeps the closing
// slash and gives "docs/", while the helper gives "docs". A link without an arrow resolves to its
// own name.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkTable,
    testing::Values(LinkCase{"www -> ../web", true, true, 1, "web", "web"},
                    LinkCase{"abs -> /var/web", true, false, 0, "", "/var/web"},
                    LinkCase{"here -> ./docs/", true, true, 0, "docs/", "docs"},
                    LinkCase{"deep -> ../../lib/y", true, true, 2, "lib/y", "lib/y"},
                    LinkCase{"bare", true, true, 0, "bare", "bare"},
                    LinkCase{"plain.txt", false, false, 0, "", ""},
                    LinkCase{"sneaky -> a/../../x", true, false, 0, "", ""},
                    LinkCase{"parent -> ../", true, false, 0, "", ""},
                    LinkCase{"dotdot -> ..", true, false, 0, "", ""},
                    LinkCase{"back -> ..\\x", true, false, 0, "", ""}));

// A round trip: parseToDragBuffer turns the listing into text and DragFilesBuffer reads it back.
// Each GetEntry moves on to the next file and refills the same fields, so they must be checked
// before the following call; false marks the end. The "total 8" line leaves no entry.
TEST_F(ListingParser, DragBufferOfAListing)
{
    const wxString text = helper()->parseToDragBuffer("total 8\n"
                                                      "drwxr-xr-x 2 u g 4096 Mar  5 12:30 docs\n"
                                                      "-rw-r--r-- 1 u g 10 Jan  2  2019 a.txt\n",
                                                      "/srv/");
    DragFilesBuffer reader(text);
    ASSERT_TRUE(reader.GetEntry());
    EXPECT_EQ(-1, reader.number);
    EXPECT_EQ("/srv/", reader.path);
    EXPECT_EQ("docs", reader.name);
    EXPECT_TRUE(reader.isDir);
    EXPECT_EQ(localTime({2024, 3, 5, 12, 30}), reader.modTime);
    ASSERT_TRUE(reader.GetEntry());
    EXPECT_EQ("a.txt", reader.name);
    EXPECT_EQ(wxULongLong(10), reader.size);
    EXPECT_FALSE(reader.isDir);
    EXPECT_FALSE(reader.GetEntry());
}

// Run on several threads against the one helper, this shows that parses sharing the compiled
// expressions do not mix up matches. The listing needs three expressions, one for each line, and
// the web page needs others again.
TEST_F(ListingParser, SeveralWorkersParseAtOnce)
{
    // Each worker keeps its own choice of hidden entries and gets exactly
    // its own listing's entries, however the parses interleave.
    const wxString listing = "total 3\n"
                             "-rw------- 1 u g 220 Mar  5 12:30 .profile\n"
                             "drwxr-xr-x 2 ftp 4096 Jan 15 10:00 sub\n"
                             "03-05-24  12:30PM                    5 win.txt\r\n";
    const wxString page = "<a href=\"folder/\">folder/</a>      05-Mar-2024 12:30      -\n"
                          "<a href=\"notes.txt\">notes.txt</a>  05-Mar-2024 12:31      10\n";
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 6; ++w) {
        // The worker number is copied because the loop variable changes while the thread runs.
        // Everything else is shared by reference and has to outlive the threads, which the joins
        // below ensure.
        workers.emplace_back([&, w] {
            // Workers 0, 2 and 4 show hidden entries. Workers 2 and 5 parse the web page instead,
            // so the listing is read by 0 and 4 with hidden entries and by 1 and 3 without.
            const bool hidden = w % 2 == 0;
            for (int i = 0; i < 150; ++i) {
                FolderHelper::m_showHidden = hidden;
                FileInfoList list;
                if (w % 3 == 2) {
                    // The size is tested before the elements, so a short list is never indexed.
                    // The page shows 10, which parseHttp reads as 10 * 1024 = 10240 bytes, and the
                    // slash after "folder" is gone from the name.
                    if (!helper()->parseHttp(page, list) || list.size() != 2 ||
                        list[0].name != "folder" || list[1].size != 10240)
                        ++failures;
                    continue;
                }
                helper()->parseFtp(listing, list);
                // The listing has three entries, of which .profile is the hidden one, so a worker
                // that picked up another's choice would get the wrong count.
                const size_t expected = hidden ? 3u : 2u;
                if (list.size() != expected || list.back().name != "win.txt" ||
                    (hidden && list[0].name != ".profile") || FolderHelper::m_showHidden != hidden)
                    ++failures;
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(0, failures.load());
}

// LocalPathInside has to judge where a path really ends up and not just how it is spelled, so the
// folder holds one symbolic link leading out and one staying within.
TEST_F(ListingParser, LocalPathsStayInsideTheFolder)
{
    qvtest::TempDir root;
    qvtest::TempDir outside;
    const std::string base = root.path() + "/target";
    ASSERT_EQ(0, mkdir(base.c_str(), 0777));
    ASSERT_EQ(0, mkdir((base + "/docs").c_str(), 0777));
    ASSERT_EQ(0, symlink(outside.path().c_str(), (base + "/escape").c_str()));
    // A relative link resolves from the folder it lies in, so "inner" leads to docs, and
    // "inner/c.txt" is expected to be accepted.
    ASSERT_EQ(0, symlink("docs", (base + "/inner").c_str()));
    const wxString folder = wxString::FromUTF8(base + "/");

    struct Case {
        const char* relative;
        bool inside;
    };
    // The path need not exist: "docs/new/b.txt" is fine although docs/new was never made.
    // "docs/../../x" starts inside but climbs out. The link "escape" is refused by itself as well
    // as with a file below it, and so is an empty name.
    const Case cases[] = {{"a.txt", true},        {"docs/new/b.txt", true},
                          {"inner/c.txt", true},  {"café €/d.txt", true},
                          {"../x", false},        {"docs/../../x", false},
                          {"/etc/passwd", false}, {"escape/e.txt", false},
                          {"escape", false},      {"", false},
                          {"a\\..\\x", false}};
    for (const Case& c : cases) {
        // A refusal must leave the caller's path as it was, so that no half-built path can be used
        // after false.
        wxString path = "unchanged";
        wxString problem;
        const wxString relative = wxString::FromUTF8(c.relative);
        EXPECT_EQ(c.inside, FolderHelper::LocalPathInside(folder, relative, path, problem))
            << c.relative;
        if (c.inside) {
            EXPECT_EQ(folder + relative, path);
            EXPECT_TRUE(problem.empty());
        } else {
            EXPECT_EQ("unchanged", path) << c.relative;
            EXPECT_TRUE(problem.Contains("would lead out of the folder")) << c.relative;
        }
    }
    wxString path;
    wxString problem;
    // A target folder that does not exist is refused as well, even for a harmless name, and a
    // reason is given.
    EXPECT_FALSE(FolderHelper::LocalPathInside(wxString::FromUTF8(root.path() + "/missing"), "a",
                                               path, problem));
    EXPECT_FALSE(problem.empty());
}

// Changes the shared helper and puts it back at the end. The checks are all EXPECT and not ASSERT,
// because an early return would skip the restoring lines and leave the broken pattern to the tests
// that follow.
TEST_F(ListingParser, AnExpressionThatDoesNotCompileMatchesNothing)
{
    // Put a broken pattern in the Windows style's place for this test only.
    FolderHelper* h = helper();
    const wxString stored = h->m_regExStrings[RX_WINDOWS];
    // Makes sure a compiled expression exists before it is moved out; otherwise a null pointer
    // would be stored here and put back at the end.
    h->prepRegExp(RX_WINDOWS);
    std::unique_ptr<wxRegEx> compiled = std::move(h->regExps()[RX_WINDOWS]);
    // The entry has to leave the map, or prepRegExp would find it and not compile the changed
    // pattern.
    h->regExps().erase(RX_WINDOWS);
    h->m_regExStrings[RX_WINDOWS] = "([0-9";

    EXPECT_FALSE(h->prepRegExp(RX_WINDOWS));
    EXPECT_TRUE(logged("Can't create RE number: 2!"));
    // Only the first attempt reports the failure; from then on the call returns true. The result
    // therefore does not say that the expression is usable, and the parse below has to cope with
    // one that matches nothing.
    EXPECT_TRUE(h->prepRegExp(RX_WINDOWS));
    FileInfoList list;
    // The Windows line now has no expression to read it and stands in the middle, so the parse
    // returns false while the two Unix lines around it still arrive.
    EXPECT_FALSE(h->parseFtp("-rw-r--r-- 1 u g 3 Mar  5 12:30 a\n"
                             "03-05-24  12:30PM                    5 win.txt\r\n"
                             "-rw-r--r-- 1 u g 3 Mar  5 12:30 b\n",
                             list));
    EXPECT_EQ(2u, list.size());

    h->m_regExStrings[RX_WINDOWS] = stored;
    h->regExps()[RX_WINDOWS] = std::move(compiled);
}

// A line of 2,000,000 characters is skipped rather than matched. As the caller passes no list for
// such lines, it counts as an unread line in the middle and the result is false.
TEST_F(ListingParser, AHugeLineIsNoEntryAndTheLogKeepsOnlyAPartOfTheListing)
{
    const std::string huge(2000000, 'x');
    const wxString text = "-rw-r--r-- 1 u g 3 Mar  5 12:30 a\n" + wxString(huge) +
                          "\n-rw-r--r-- 1 u g 3 Mar  5 12:30 b\n";
    // Drops the records made so far, so that the sum below measures this parse alone.
    capture.clear();
    FileInfoList list;
    EXPECT_FALSE(helper()->parseFtp(text, list)) << "a line in the middle was not read";
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(wxString("a"), list[0].name);
    EXPECT_EQ(wxString("b"), list[1].name);
    EXPECT_TRUE(logged("Skipped 1 listing lines longer than"));
    EXPECT_TRUE(logged("more characters not logged"));
    // Messages the active log target still holds back have to reach the capture before their sizes
    // are added up.
    wxLog::FlushActive();
    size_t written = 0;
    for (const std::string& record : capture.texts())
        written += record.size();
    // The bound is a multiple of the limit because the other messages of the parse are counted
    // too.
    EXPECT_LT(written, 4 * FolderHelper::kMaxLoggedListing) << "the listing itself is not logged";
}

// With a list for over-long lines, the same situation is no failure: the line is reported there
// and parseFtp returns true. The caller then has to look at that list, as the result no longer
// mentions the lost line.
TEST_F(ListingParser, ALineTooLongToReadIsNamedForTheCallerWhoAsks)
{
    const std::string longName(20000, 'n');
    const struct {
        const char* name;
        wxString line;
        wxString start; // what names it
    } cases[] = {
        {"a Unix line with a huge name",
         "-rw-r--r-- 1 u g 3 Mar  5 12:30 " + wxString(longName) + ".txt",
         wxString(std::string(FolderHelper::kShownOfLongLine, 'n'))},
        {"no listing line at all", wxString(std::string(20000, 'x')),
         wxString(std::string(FolderHelper::kShownOfLongLine, 'x'))},
        {"control characters shown as such",
         wxString("\x01\x02") + wxString(std::string(20000, 'y')),
         wxString("??") + wxString(std::string(FolderHelper::kShownOfLongLine - 2, 'y'))},
    };
    for (const auto& c : cases) {
        // In the middle of the listing: named, and the listing is read.
        const wxString text = "-rw-r--r-- 1 u g 3 Mar  5 12:30 a\n" + c.line +
                              "\n-rw-r--r-- 1 u g 3 Mar  5 12:30 b\n";
        FileInfoList list;
        std::vector<wxString> refused;
        std::vector<FolderHelper::LongLine> tooLong;
        EXPECT_TRUE(helper()->parseFtp(text, list, &refused, &tooLong)) << c.name;
        ASSERT_EQ(2u, list.size()) << c.name;
        ASSERT_EQ(1u, tooLong.size()) << c.name;
        EXPECT_EQ(c.start, tooLong[0].start) << c.name;
        // The length is that of the whole line and not of the part shown: for the first case 32
        // characters before the name, 20000 in it and 4 for ".txt", together 20036.
        EXPECT_EQ(c.line.length(), tooLong[0].length) << c.name;
        // A line that is too long goes into its own list only, so the caller does not report it
        // twice.
        EXPECT_TRUE(refused.empty()) << c.name;
    }
}

TEST_F(ListingParser, AParseHoldsNoLockThatAnotherThreadsParseWaitsFor)
{
    // The clock is asked in the middle of the first parse; from there a
    // second thread parses a listing of its own and the first waits for it
    // (a bound only against a hang). A lock held for the whole parse would
    // keep the second parse waiting until the first is over.
    std::mutex lock;
    std::condition_variable changed;
    // Written by the second thread and read by the waiting one, both under the mutex.
    bool otherDone = false;
    bool doneWhileInside = false;
    std::atomic<bool> asked{false};
    FileInfoList otherList;
    std::thread other;
    const wxDateTime fixed = localTime({2024, 4, 10, 9, 0});
    helper()->setClock([&]() -> wxDateTime {
        // Only the first request starts the thread. The second thread's parse asks the same clock,
        // finds the flag already set and gets the date at once; without this it would start a
        // thread of its own and wait in turn.
        if (asked.exchange(true))
            return fixed;
        other = std::thread([&] {
            // The hidden choice belongs to the thread that sets it, so the value from SetUp does
            // not count here.
            FolderHelper::m_showHidden = false;
            helper()->parseFtp("-rw-r--r-- 1 u g 3 Mar  5 12:30 other\n", otherList);
            std::lock_guard<std::mutex> guard(lock);
            otherDone = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> guard(lock);
        // The condition is tested before waiting, so a notification that came earlier is not lost,
        // and the mutex is released during the wait. After 30 seconds without success the result
        // is false and the test fails instead of hanging.
        doneWhileInside =
            changed.wait_for(guard, std::chrono::seconds(30), [&] { return otherDone; });
        return fixed;
    });
    FileInfoList list;
    EXPECT_TRUE(helper()->parseFtp("-rw-r--r-- 1 u g 3 Mar  5 12:30 first\n", list));
    // The join must come before otherList is read. It also needs the thread to have been started,
    // which happens because the listing line has no year and the parser must ask the clock for it;
    // joining a thread that never started would throw.
    other.join();
    EXPECT_TRUE(doneWhileInside);
    ASSERT_EQ(1u, list.size());
    ASSERT_EQ(1u, otherList.size());
    EXPECT_EQ(wxString("other"), otherList[0].name);
}
