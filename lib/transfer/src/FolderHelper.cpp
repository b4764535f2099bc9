/*
 * Parses the text of FTP directory listings into file entries. parseFtp() splits the buffer into
 * lines and tries each as a Unix line, then as a Windows one; the name searches and the drag
 * buffer are built on its result. Expressions are matched against a folded copy of the line, and
 * the columns are then cut from the original by position. Compiled expressions and the
 * hidden-files switch belong to each thread, the callback and clock are guarded by m_lock, and
 * date handling goes through one lock shared by all helpers.
 */
#include "FolderHelper.h"

#include "DragFilesBuffer.h"
#include "FolderHelperPrivate.h"
#include "FtpWorkerMessages.h"
#include "TransferTrace.h"

#include <wx/regex.h>
#include <wx/stopwatch.h>
#include <wx/tokenzr.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

using namespace folderhelper;

// Each thread has its own switch, starting at false: setting it in one thread changes nothing in
// another. This lets findFileName() flip it for a moment without disturbing other parses.
thread_local bool FolderHelper::m_showHidden = false;

namespace {

// Each thread's compiled expressions, by helper.
thread_local std::map<const FolderHelper*, FolderHelper::RegExMap> t_regExps;

} // namespace

namespace folderhelper {

// Replaces one character by one, so positions found in the folded text are valid in the original.
// Anything above 0x7E, such as "é", becomes "~", which the expressions accept as a printable
// character.
wxString foldForMatching(const wxString& line)
{
    wxString folded;
    folded.reserve(line.length());
    for (const wxUniChar c : line)
        folded += c.GetValue() > 0x7E ? wxUniChar('~') : c;
    return folded;
}

// Reads the positions left by the last successful Matches() on re, so it must run before re is
// used again, and line must be the text whose folded copy was matched. A group that took no part
// gives empty text.
wxString group(const wxRegEx& re, const wxString& line, size_t n)
{
    size_t start = 0;
    size_t length = 0;
    if (!re.GetMatch(&start, &length, n) || start > line.length())
        return wxString();
    return line.Mid(start, length);
}

// Stops at the first character that is not a digit: "120abc" gives 120, and text without leading
// digits gives 0. A number too large for 64 bits gives UINT64_MAX instead of wrapping.
uint64_t leadingNumber(const wxString& text)
{
    uint64_t value = 0;
    for (const wxUniChar c : text) {
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = static_cast<uint64_t>(c.GetValue() - '0');
        // Tests before multiplying. With 1844674407370955161 read so far, a next digit of 5 still
        // fits exactly, while 6 would overflow.
        if (value > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

// One mutex for all helpers and threads, created on first use. It is separate from m_lock, which
// belongs to one helper.
std::mutex& dateLock()
{
    static std::mutex lock;
    return lock;
}

// Control characters become "?", so a name sent by a server cannot break up a log line.
wxString printable(const wxString& text)
{
    wxString shown;
    for (const wxUniChar c : text)
        shown += c.GetValue() < 0x20 || c.GetValue() == 0x7F ? wxUniChar('?') : c;
    return shown;
}

} // namespace folderhelper

namespace {

// The number a listing writes for an hour, a day or a minute; larger than
// any date allows when it does not fit.
int smallNumber(const wxString& text)
{
    const uint64_t value = leadingNumber(text);
    // The cap keeps the cast to int from overflowing.
    return value > 100000 ? 100000 : static_cast<int>(value);
}

} // namespace

// Stores the expressions as text and compiles only the one for blank lines. The others are
// compiled by prepRegExp() when a thread first needs them.
FolderHelper::FolderHelper()
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months count from 0, as wxDateTime::Month does, so "Mar" is 2.
    for (int i = 0; i < 12; ++i)
        m_months[months[i]] = i;

    // As stored since the first release, except RX_LINUX_NO_GROUP's owner
    // group: written "([ [:graph:])(._-]+)*", a repeated group of a repeat,
    // it backtracks until the engine gives up and matches no line at all.
    // The form below reads the same columns and keeps the same count of
    // "(", which is what the slot counts the parsers check are made of.
    m_regExStrings = {
        {RX_BLANKLINE, R"rx(^\s*$)rx"},
        {RX_LINUX,
         R"rx(([-rwxdtsStTl]{10})\s+(\d+)\s+([^\s]+)\s+([^\s]+)\s+(\d+)\s+([\w]{3})\s+(\d{1,4})\s+([\d:]+)\s+(.+?)\s*$)rx"},
        {RX_WINDOWS,
         R"rx(([0-9/-]+)[[:space:]]+([0-9:APM]+)[[:space:]]+([<DIR>0-9,.]+)[[:space:]]+([ [:graph:]]+)[[:space:]]*)rx"},
        {RX_HTML,
         R"rx([<img]{4}[[:space:]]+[src="]{5}[ [:graph:]]+["]{1}[[:space:]]+[alt="]{5}([ [:graph:]]+)["/>]+[[:space:]]*[<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</a>]{4}[[:space:]]+([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+([0-9.,-]+))rx"},
        {RX_HTMLTABLE,
         R"rx([ [:graph:]]+[[:space:]]*[<img]{4}[[:space:]]+[src="]{5}[ [:graph:]]+["]{1}[[:space:]]+[alt="]{3}([ [:graph:]]+)["/>]+[</td>]{9}[<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</a>]{4}[</td>align"rightlefcn= ]{23}([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+[</td>align"rightlefcn= ]{23}[[:space:]]+([0-9.,-]+))rx"},
        {RX_LIGHTTPD,
         R"rx([ [:graph:]]+[[:space:]]*[<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+[[:space:]]*)[">]{2}[ [:graph:]]+[[:space:]]*[</a>][</td> clas="m]{19}([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[</td> clas="]{19}([0-9.,-]+)[ [:graph:]]+[[:space:]]*[</td> clas="]{19}([ [:graph:]]+)[[:space:]]*[</tdr>]{10})rx"},
        {RX_HTML2,
         R"rx([<img]{4}[[:space:]]+[src="]{5}[ [:graph:]]+["]{1}[[:space:]]+[alt="]{5}([ [:graph:]]{6})[[:space:]]+[ [:graph:]]+[[:space:]]*["/>]+[[:space:]]*[<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</aA>]{4}[[:space:]]+([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+([0-9.,-]+))rx"},
        {RX_APACHEIMGLINK,
         R"rx([<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[<img]{4}[[:space:]]+[src="]{5}[ [:graph:]]+["]{1}[[:space:]]+[alt="]{5}([ [:graph:]]{5})["/>]+[</a>]{4}[[:space:]][<a]{2}[[:space:]]+[href="]{6}[ [:graph:]]+[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</a>]{4}[[:space:]]+([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+([0-9.,-]+))rx"},
        {RX_SIMPLELINK,
         R"rx([<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</a>]{4}[[:space:]]+([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+([0-9.,-]+))rx"},
        {RX_LINUX_NO_GROUP,
         R"rx(([-rwxdtsStTl]{10})[[:space:]]+([0-9]+)[[:space:]]+([ [:graph:])(._-]*)[[:space:]]+([0-9]+)[[:space:]]+([[:alnum:]_]{3})[[:space:]]+([0-9]{1,4})[[:space:]]+([0-9:]+)[[:space:]]+([ [:graph:])(./_-]+)[[:space:]]*)rx"},
    };
    prepRegExp(RX_BLANKLINE);
}

FolderHelper::~FolderHelper()
{
    // Other threads' copies stay until those threads end; they hold the
    // same fixed expressions.
    t_regExps.erase(this);
}

// A wxRegEx keeps the positions of its last match, so threads sharing one would overwrite each
// other's results. The first call in a thread creates an empty map for this helper.
FolderHelper::RegExMap& FolderHelper::regExps()
{
    return t_regExps[this];
}

wxString FolderHelper::LoggedPart(const wxString& buffer)
{
    if (buffer.length() <= kMaxLoggedListing)
        return buffer;
    return buffer.Left(kMaxLoggedListing) +
           wxString::Format("\n... (%zu more characters not logged)",
                            buffer.length() - kMaxLoggedListing);
}

// Must run in the current thread before regExps()[index] is dereferenced, because the lookup alone
// would create an empty pointer.
bool FolderHelper::prepRegExp(ERegExIndexes index)
{
    RegExMap& compiled = regExps();
    // An expression that failed to compile also stays in the map, so a later call returns true for
    // it. The line readers therefore test IsValid() as well.
    if (compiled.count(index))
        return true;
    auto& re = compiled[index];
    re = std::make_unique<wxRegEx>();
    if (!re->Compile(m_regExStrings[index], kRegExFlags)) {
        TW_TRACE(TS_ERROR,
                 wxString::Format("Can't create RE number: %d!", static_cast<int>(index)));
        return false;
    }
    return true;
}

void FolderHelper::setCallback(ParseCallback fn, void* data)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_callback = fn;
    m_callbackData = data;
}

void FolderHelper::setClock(Clock clock)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_clock = std::move(clock);
}

// Hands out the function and its data as one consistent pair and leaves them registered. The
// caller invokes the function after the lock is released.
FolderHelper::ParseCallback FolderHelper::takeCallback(void** data)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    *data = m_callbackData;
    return m_callback;
}

wxDateTime FolderHelper::now()
{
    Clock clock;
    {
        // Only the copy is made under the lock; the clock itself runs outside it.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        clock = m_clock;
    }
    return clock ? clock() : wxDateTime::Now();
}

int FolderHelper::monthOf(const wxString& name) const
{
    // An unknown name reads as January. It is not remembered: the names come
    // from the server, and a map that grew by every word a server sends
    // would grow without end.
    const auto found = m_months.find(name);
    return found == m_months.end() ? 0 : found->second;
}

// Decides by name whether a parsed entry enters the list. Each dropped entry is counted, so that
// parseFtp() can tell a listing that was filtered empty from one that was not understood.
bool FolderHelper::keepEntry(FtpFileInfo& entry, bool unixStyle, bool showHidden, Dropped& dropped)
{
    const wxString own = entry.OwnName();
    // Tested first, so these two usual entries are never reported as refused.
    if (own == "." || own == "..") {
        ++dropped.count;
        return false;
    }
    if (!FtpFileInfo::IsSafeName(own)) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Refused the listing entry \"%s\": a name must not hold \"/\", "
                                  "\"\\\" or a NUL.",
                                  printable(entry.name)));
        ++dropped.count;
        // The caller gets the name as it was sent; only the log shows the printable form.
        if (dropped.refused)
            dropped.refused->push_back(entry.name);
        return false;
    }
    // The leading dot marks a hidden file only in Unix listings, so Windows entries are not
    // filtered by it.
    if (unixStyle && !showHidden && own.StartsWith(".")) {
        ++dropped.count;
        return false;
    }
    return true;
}

// Returns true when the line was understood, even if keepEntry() then drops the entry, so a
// filtered line is not counted as unparsed. The caller must have prepared RX_LINUX. For example,
// "-rw-r--r-- 1 bob staff 120 Mar 05 12:30 a.txt" gives owner bob, group staff, size 120, month 2,
// day 5 and the name a.txt.
bool FolderHelper::readUnixLine(const wxString& line, const wxString& folded, FileInfoList& list,
                                wxString& label, Dropped& dropped, const wxDateTime& current)
{
    FtpFileInfo entry;
    wxString timeText;
    int month = 0;
    int day = 0;
    const wxRegEx& withGroup = *regExps()[RX_LINUX];
    // The match count includes the whole match, so the nine groups make ten, and group 9 may be
    // read.
    if (withGroup.IsValid() && withGroup.Matches(folded, 0) && withGroup.GetMatchCount() > 9) {
        label = "RX_LINUX";
        // The columns are cut from line and not from folded, or names with accents would come out
        // with "~" in them.
        entry.SetPerms(group(withGroup, line, 1));
        entry.owner = group(withGroup, line, 3);
        entry.group = group(withGroup, line, 4);
        entry.size = leadingNumber(group(withGroup, line, 5));
        month = monthOf(group(withGroup, line, 6));
        day = smallNumber(group(withGroup, line, 7));
        timeText = group(withGroup, line, 8);
        entry.name = group(withGroup, line, 9);
    } else {
        if (!prepRegExp(RX_LINUX_NO_GROUP))
            return false;
        const wxRegEx& noGroup = *regExps()[RX_LINUX_NO_GROUP];
        if (!noGroup.IsValid() || !noGroup.Matches(folded, 0) || noGroup.GetMatchCount() <= 9)
            return false;
        // Slots 9 and 10 exist only through the count of "(": never read.
        label = "RX_LINUX_NO_GROUP";
        // Without a group column, everything from the size on sits one slot lower than above.
        entry.SetPerms(group(noGroup, line, 1));
        entry.owner = group(noGroup, line, 3);
        entry.size = leadingNumber(group(noGroup, line, 4));
        month = monthOf(group(noGroup, line, 5));
        day = smallNumber(group(noGroup, line, 6));
        timeText = group(noGroup, line, 7);
        entry.name = group(noGroup, line, 8);
    }

    int year = 0;
    int hour = 0;
    int minute = 0;
    // Held until the method returns, so it covers the date arithmetic below.
    std::lock_guard<std::mutex> dates(dateLock());
    if (timeText.Contains(":")) {
        // "12:30"; also read "1:30" as what it means.
        hour = smallNumber(timeText.BeforeFirst(':'));
        minute = smallNumber(timeText.AfterFirst(':'));
        // A line with a time carries no year. The current one is assumed, unless the month is
        // still to come: read in March 2024, "Dec 24 10:00" belongs to 2023, while any day in
        // March stays in 2024.
        year = current.GetYear();
        if (static_cast<int>(current.GetMonth()) < month)
            --year;
    } else {
        // The column holds a year here, as in "2021", and the time stays at midnight.
        year = smallNumber(timeText);
    }
    // A hostile or broken line may name any numbers: the base library
    // asserts on a date that does not exist, so such an entry keeps the
    // epoch, as one without a date does.
    if (year > 0 && year <= 9999 && month <= 11 && day > 0 && hour < 24 && minute < 60 &&
        day <= wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month), year)) {
        // The checks above bound the day, hour and minute, so the casts to the narrower type lose
        // nothing. A day such as Feb 30 does not get here.
        entry.modTime.Set(static_cast<wxDateTime::wxDateTime_t>(day),
                          static_cast<wxDateTime::Month>(month), year,
                          static_cast<wxDateTime::wxDateTime_t>(hour),
                          static_cast<wxDateTime::wxDateTime_t>(minute), 0, 0);
    }
    if (keepEntry(entry, true, m_showHidden, dropped))
        list.push_back(std::move(entry));
    return true;
}

// Reads date, time, then "<DIR>" or a size, then the name, as in "03-05-24 10:15AM <DIR> docs". As
// with the Unix reader, true means the line was understood, not that an entry was added.
bool FolderHelper::readWindowsLine(const wxString& line, const wxString& folded, FileInfoList& list,
                                   wxString& label, Dropped& dropped)
{
    if (!prepRegExp(RX_WINDOWS))
        return false;
    const wxRegEx& re = *regExps()[RX_WINDOWS];
    // Four groups and the whole match make five.
    if (!re.IsValid() || !re.Matches(folded, 0) || re.GetMatchCount() <= 4)
        return false;
    label = "RX_WINDOWS";
    FtpFileInfo entry;
    {
        std::lock_guard<std::mutex> dates(dateLock());
        entry.modTime.ParseDate(group(re, line, 1));
        const int year = entry.modTime.GetYear();
        // Two-digit years are split at 50: 24 becomes 2024 and 75 becomes 1975. A year of four
        // digits is left alone.
        if (year >= 0 && year <= 49)
            entry.modTime.SetYear(year + 2000);
        else if (year >= 50 && year <= 99)
            entry.modTime.SetYear(year + 1900);
        entry.modTime.ParseTime(group(re, line, 2));
    }
    const wxString sizeText = group(re, line, 3);
    if (sizeText == "<DIR>") {
        // The listing has no permissions, so a string is made up that carries only the type in its
        // first character.
        entry.SetPerms("d---------");
    } else {
        entry.SetPerms("----------");
        entry.size = leadingNumber(sizeText);
    }
    entry.name = group(re, line, 4);
    if (keepEntry(entry, false, true, dropped))
        list.push_back(std::move(entry));
    return true;
}

// Builds a short description of a line that is too long to parse. It reads into its own list and
// counter, so nothing from the cut line reaches the caller's entries.
FolderHelper::LongLine FolderHelper::nameLongLine(const wxString& line, const wxDateTime& current)
{
    // Its head, read as a line of its own, cut off in the middle of the
    // name that a Unix line ends with; matching no more than that costs as
    // little as any line that is read.
    const wxString head = line.Left(kMaxLineLength);
    FileInfoList found;
    wxString label;
    Dropped none;
    // readUnixLine() uses this expression without preparing it, and this may be the first line the
    // thread has seen.
    prepRegExp(RX_LINUX);
    // The head itself serves as the name when it is no Unix line or when its entry is filtered
    // out, for instance as hidden.
    wxString name = head;
    if (readUnixLine(head, foldForMatching(head), found, label, none, current) && !found.empty())
        name = found.front().name;
    LongLine named;
    named.start = folderhelper::printable(name.Left(kShownOfLongLine));
    // The length of the whole line, not of the head.
    named.length = line.length();
    return named;
}

// Appends to list without clearing it; refused and tooLong may be null. The result is false when a
// line other than the first or last was not understood, but the entries that could be read are in
// the list even then.
bool FolderHelper::parseFtp(const wxString& buffer, FileInfoList& list,
                            std::vector<wxString>* refused, std::vector<LongLine>* tooLong)
{
    // An empty listing is a success with no entries.
    if (buffer.empty()) {
        TW_TRACE(TS_WARNING, "Empty buffer received.");
        return true;
    }
    TW_TRACE(TS_VERBOSE, LoggedPart(buffer));
    wxStopWatch watch;
    size_t lines = 0;
    Dropped dropped;
    dropped.refused = refused;
    size_t unparsed = 0;
    size_t longLines = 0;
    wxString label;
    // Taken once, so that all lines of a listing are dated against the same moment, even across
    // midnight.
    const wxDateTime current = now();
    prepRegExp(RX_BLANKLINE);
    const wxRegEx& blank = *regExps()[RX_BLANKLINE];
    // With only whitespace as delimiter, the default mode skips empty lines. Lines of spaces or a
    // lone carriage return still arrive and are caught by the blank expression.
    wxStringTokenizer tokens(buffer, "\n", wxTOKEN_DEFAULT);
    while (tokens.HasMoreTokens()) {
        const wxString line = tokens.GetNextToken();
        ++lines;
        // No expression is tried on a line no server writes: matching one
        // megabytes long took seconds and hundreds of megabytes.
        const bool readable = line.length() <= kMaxLineLength;
        if (!readable) {
            // Without tooLong there is no one to report the line to, so it goes on to the check
            // below and can fail the listing.
            ++longLines;
            if (tooLong) {
                // Named for the caller, who tells the user of it: not read,
                // and no reason to fail the listing.
                tooLong->push_back(nameLongLine(line, current));
                continue;
            }
        } else {
            const wxString folded = foldForMatching(line);
            if (blank.IsValid() && blank.Matches(folded, 0)) {
                // Blank lines are taken out of the count, so "first line" below means the first
                // one with content.
                --lines;
                continue;
            }
            // Costs only a map lookup once the thread has compiled it.
            prepRegExp(RX_LINUX);
            if (readUnixLine(line, folded, list, label, dropped, current))
                continue;
            if (readWindowsLine(line, folded, list, label, dropped))
                continue;
        }
        // The first line (a Unix listing's total) and the last one are
        // allowed to be something else.
        if (lines > 1 && tokens.HasMoreTokens())
            ++unparsed;
    }
    if (longLines > 0)
        TW_TRACE(TS_WARNING,
                 wxString::Format("Skipped %zu listing lines longer than %zu characters.",
                                  longLines, kMaxLineLength));
    TW_TRACE(TS_MESSAGE, wxString::Format("FTP parsing used expression: %s on %zu lines in %d ms ",
                                          label, lines, static_cast<int>(watch.Time())));
    if (unparsed > 0) {
        void* data = nullptr;
        // The callback receives the whole buffer, while the log gets a shortened one.
        if (ParseCallback callback = takeCallback(&data))
            callback(buffer, data);
        TW_TRACE(TS_VERBOSE,
                 wxString::Format("Some lines could not be parsed in this buffer by parseFtp:\n%s",
                                  LoggedPart(buffer)));
    }
    // A listing of just "." and ".." has two lines and two dropped entries, so its empty list
    // raises no warning.
    if (dropped.count < lines && list.empty())
        TW_TRACE(TS_WARNING, "WARNING no directory lines matched, check RegEx.");
    return unparsed == 0;
}

// Looks for the job's remote name and can store the details of the first match in the job. The
// result of parseFtp() is not used: entries that were read are searched even if other lines
// failed. time may be null and is left untouched when there is no match.
bool FolderHelper::findFileName(ftpWorkerMsg* job, const wxString& listing, bool withDetails,
                                wxDateTime* time)
{
    // Whether a name is there does not depend on whether hidden entries are
    // shown: ".htaccess" must be found by the check before an upload.
    FileInfoList entries;
    // The old value is kept and put back, since the thread may have chosen to show hidden entries.
    const bool showHidden = m_showHidden;
    m_showHidden = true;
    parseFtp(listing, entries);
    m_showHidden = showHidden;
    // Set before the search and replaced by 4 on a match, so 2 remains when the name is not there.
    if (withDetails)
        job->conflictStatus = 2;
    for (const FtpFileInfo& entry : entries) {
        if (entry.OwnName() != job->remoteName)
            continue;
        if (withDetails) {
            job->fileTime = entry.modTime;
            job->fileSize = wxULongLong(entry.size);
            job->conflictStatus = 4;
        }
        if (time)
            *time = entry.modTime;
        return true;
    }
    return false;
}

// The plain form of the search above, with the same handling of hidden entries, for callers
// without a job.
bool FolderHelper::findFileName(const wxString& name, const wxString& listing)
{
    FileInfoList entries;
    const bool showHidden = m_showHidden;
    m_showHidden = true;
    parseFtp(listing, entries);
    m_showHidden = showHidden;
    for (const FtpFileInfo& entry : entries)
        if (entry.OwnName() == name)
            return true;
    return false;
}

// Unlike the name searches, this respects the thread's setting for hidden entries, so dot files
// are left out of a Unix listing while it is off.
wxString FolderHelper::parseToDragBuffer(const wxString& listing, const wxString& folder)
{
    wxString result;
    DragFilesBuffer buffer(&result);
    FileInfoList entries;
    parseFtp(listing, entries);
    for (const FtpFileInfo& entry : entries)
        buffer.Append(-1, folder, entry.name, entry.perms, wxULongLong(entry.size), entry.modTime);
    return result;
}

// Splits a link's target into the number of leading "../" steps and the path that remains: "cur ->
// ../../a/b/" gives ups 2 and "a/b". For an entry that is no link, ups is not written.
wxString FolderHelper::GetLink(FtpFileInfo* entry, int& ups)
{
    if (!entry->isLink)
        return wxString();
    ups = 0;
    const int arrow = entry->name.Find("-> ");
    // A name without an arrow is taken as the target as a whole.
    wxString text =
        arrow == wxNOT_FOUND ? entry->name : entry->name.Mid(static_cast<size_t>(arrow) + 3);
    // An absolute target is returned as it stands, with ups at 0.
    if (text.StartsWith("/"))
        return text;
    if (text.StartsWith("./"))
        text.Remove(0, 2);
    while (text.StartsWith("../")) {
        text = text.AfterFirst('/');
        ++ups;
    }
    if (!text.empty() && text.EndsWith("/"))
        text.RemoveLast();
    // Runs last, on the path whose leading steps are already counted and removed. A refused target
    // gives the same empty text as an entry that is no link, though ups may then be above 0.
    if (!FtpFileInfo::IsSafeRelativePath(text))
        return wxString();
    return text;
}
