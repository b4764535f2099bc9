// The web side of the listing parser: directory index pages in five styles.

#include "FolderHelper.h"
#include "FolderHelperPrivate.h"
#include "TransferLogPause.h"
#include "TransferTrace.h"

#include <wx/regex.h>
#include <wx/stopwatch.h>
#include <wx/tokenzr.h>

#include <cmath>

using namespace folderhelper;

namespace {

// The date group, then the time group, onto the entry's time.
void readDate(FtpFileInfo& entry, const wxString& date, const wxString& time)
{
    // The lock covers both calls. The date goes first and the time is then set on that day.
    // Neither result is checked, so a date that cannot be read does not cost the page its entry.
    std::lock_guard<std::mutex> dates(dateLock());
    entry.modTime.ParseDate(date);
    entry.modTime.ParseTime(time);
}

// Index pages give kilobytes. Read without the user's locale: the page's
// decimal point is always ".". A negative or absurd value gives 0.
void readSize(FtpFileInfo& entry, const wxString& text)
{
    double value = 0;
    if (text == "-" || !text.ToCDouble(&value))
        return;
    // A page's "1.5" becomes 1536 bytes; a fraction left after the multiplication is cut off by
    // the cast.
    const double bytes = value * 1024.0;
    // Converting a double the integer type cannot hold is undefined, so the range is tested first;
    // the limit is the largest double below 2^64. A rejected value leaves the 0 the constructor
    // set.
    if (std::isfinite(bytes) && bytes >= 0 && bytes < 18446744073709549568.0)
        entry.size = static_cast<wxULongLong_t>(bytes);
}

// The text before a target's last "/", for a folder's link.
wxString folderName(const wxString& target)
{
    return target.BeforeLast('/');
}

} // namespace

// Tries the styles in a fixed order and lets the first that fits fill the entry. The result tells
// whether a style recognised the line, not whether the list grew: a "/" target or a dropped entry
// still gives true. The label changes only on a match. Both strings must have the same length,
// since matching runs on folded and the groups are cut from line by position.
bool FolderHelper::readHttpLine(const wxString& line, const wxString& folded, FileInfoList& list,
                                wxString& label)
{
    auto matches = [&](ERegExIndexes index) {
        // Must come before the table is read, as the pointer is dereferenced without a null test.
        // The expression then keeps the positions of its match for the later group() calls.
        prepRegExp(index);
        const wxRegEx& re = *regExps()[index];
        return re.IsValid() && re.Matches(folded, 0);
    };
    // The image-and-link style in its two forms, the richer one first; one
    // without the slots the table reads counts as no match.
    auto matchedHtml = [&]() -> const wxRegEx* {
        // The first form that matches decides: if it has too few groups, the other is not tried.
        // The count includes the whole match, so 6 means that groups 1 to 5 exist.
        for (const ERegExIndexes index : {RX_HTML2, RX_HTML})
            if (matches(index))
                return regExps()[index]->GetMatchCount() >= 6 ? regExps()[index].get() : nullptr;
        return nullptr;
    };
    FtpFileInfo entry;
    if (matches(RX_APACHEIMGLINK)) {
        const wxRegEx& re = *regExps()[RX_APACHEIMGLINK];
        label = "RX_APACHEIMGLINK";
        const wxString target = group(re, line, 1);
        // A link to the root would leave an empty name once its slash is cut.
        if (target == "/")
            return true;
        entry.name = target.EndsWith("/") ? folderName(target) : target;
        entry.SetPerms(group(re, line, 2) == "[DIR]" ? "d---------" : "----------");
        readDate(entry, group(re, line, 3), group(re, line, 4));
        readSize(entry, group(re, line, 5));
    } else if (const wxRegEx* html = matchedHtml()) {
        const wxRegEx& re = *html;
        label = "RX_HTML";
        entry.SetPerms(group(re, line, 1) == "[DIR]\"" ? "d---------" : "----------");
        const wxString target = group(re, line, 2);
        if (target == "/")
            return true;
        // SetPerms must have run by now: here the cut depends on perms, where the first style
        // looks at the target's own slash.
        entry.name = entry.perms == "d---------" ? folderName(target) : target;
        readDate(entry, group(re, line, 3), group(re, line, 4));
        readSize(entry, group(re, line, 5));
    } else if (matches(RX_HTMLTABLE) && regExps()[RX_HTMLTABLE]->GetMatchCount() > 5) {
        const wxRegEx& re = *regExps()[RX_HTMLTABLE];
        label = "RX_HTMLTABLE";
        entry.SetPerms(group(re, line, 1) == "=\"[DIR]\"" ? "d---------" : "----------");
        const wxString target = group(re, line, 2);
        if (target == "/")
            return true;
        entry.name = entry.perms == "d---------" ? folderName(target) : target;
        readDate(entry, group(re, line, 3), group(re, line, 4));
        readSize(entry, group(re, line, 5));
    } else if (matches(RX_LIGHTTPD) && regExps()[RX_LIGHTTPD]->GetMatchCount() > 5) {
        const wxRegEx& re = *regExps()[RX_LIGHTTPD];
        label = "RX_LIGHTTPD";
        const wxString target = group(re, line, 1);
        if (target == "/")
            return true;
        entry.name = target.EndsWith("/") ? folderName(target) : target;
        readDate(entry, group(re, line, 2), group(re, line, 3));
        readSize(entry, group(re, line, 4));
        // The group must hold exactly this word, without its first letter, or the entry is marked
        // as a file. The name above is cut by the slash alone and does not depend on it.
        entry.SetPerms(group(re, line, 5) == "irectory" ? "d---------" : "----------");
    } else if (matches(RX_SIMPLELINK)) {
        const wxRegEx& re = *regExps()[RX_SIMPLELINK];
        label = "RX_SIMPLELINK";
        const wxString target = group(re, line, 1);
        // This style reads no type column, so the slash alone tells: "docs/" becomes the folder
        // "docs", while "docs" is a file.
        if (target.EndsWith("/")) {
            entry.name = folderName(target);
            entry.SetPerms("d---------");
        } else {
            entry.name = target;
            entry.SetPerms("----------");
        }
        readDate(entry, group(re, line, 2), group(re, line, 3));
        readSize(entry, group(re, line, 4));
    } else {
        return false;
    }
    // The parent ("../"), links that lead elsewhere ("http://...", "a/b")
    // and names no folder can hold give no entry.
    Dropped dropped;
    if (keepEntry(entry, false, true, dropped))
        list.push_back(std::move(entry));
    return true;
}

// Success is judged by the list alone, as readHttpLine's result is ignored: true with at least one
// entry, false with none. An empty buffer is the exception, giving true and an empty list without
// calling the callback.
bool FolderHelper::parseHttp(const wxString& buffer, FileInfoList& list)
{
    list.clear();
    if (buffer.empty()) {
        TW_TRACE(TS_WARNING, "Empty buffer received.");
        return true;
    }
    TW_TRACE(TS_VERBOSE, LoggedPart(buffer));
    wxStopWatch watch;
    size_t lines = 0;
    // Each recognised line overwrites it, so the trace names the style of the last one, or nothing
    // when no line fitted.
    wxString label;
    {
        // Lasts for the loop only: the block ends it before the summary is traced.
        TransferLogPause pause;
        // With a whitespace delimiter the default mode skips empty tokens, so "a\n\nb" counts as 2
        // lines. A "\r" before the break stays in the line.
        wxStringTokenizer tokens(buffer, "\n", wxTOKEN_DEFAULT);
        while (tokens.HasMoreTokens()) {
            const wxString line = tokens.GetNextToken();
            ++lines;
            readHttpLine(line, foldForMatching(line), list, label);
        }
    }
    TW_TRACE(TS_MESSAGE,
             wxString::Format("HTTP parsing used expression: %s and on %zu lines in %d ms ", label,
                              lines, static_cast<int>(watch.Time())));
    if (list.empty()) {
        TW_TRACE(TS_WARNING,
                 "FolderHelper::parseHttp: WARNING no directory lines matched, check RegEx");
        TW_TRACE(TS_VERBOSE,
                 wxString::Format("Buffer received in parseHttp was:\n%s", LoggedPart(buffer)));
        void* data = nullptr;
        if (ParseCallback callback = takeCallback(&data))
            callback(buffer, data);
        return false;
    }
    return true;
}
