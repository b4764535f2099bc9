/*
 * Turns file entries into TAB-separated text and back. An object made with a target string adds
 * entries through Append; one made from a text reads them one at a time with GetEntry, which
 * overwrites the object's fields on each call. An entry is six fields, each closed by a TAB:
 * number, path, name, permissions, size and time in seconds. getLink works on the entry read last.
 */
#include "DragFilesBuffer.h"

#include "FtpFileInfo.h"
#include "TransferTrace.h"

#include <climits>

// Empty fields must come back as empty tokens, or the fields after them would move up by one. This
// mode ignores the closing TAB at the end of the text.
DragFilesBuffer::DragFilesBuffer(const wxString& text) : tokenizer(text, "\t", wxTOKEN_RET_EMPTY) {}

DragFilesBuffer::DragFilesBuffer(wxString* targetText) : target(targetText) {}

void DragFilesBuffer::Append(int64_t entryNumber, const wxString& entryPath,
                             const wxString& entryName, const wxString& perms,
                             const wxULongLong& entrySize, const wxDateTime& time)
{
    if (!target)
        return;
    if (entryPath.Contains("\t") || entryName.Contains("\t") || perms.Contains("\t")) {
        TW_TRACE(TS_WARNING, wxString::Format("Left the entry \"%s\" out of a drag buffer: its "
                                              "texts hold a TAB.",
                                              entryName));
        return;
    }
    // -1 stands for no usable time: invalid, before 1970, or not below INT_MAX seconds. GetEntry
    // turns it back into an invalid date.
    long long seconds = -1;
    if (time.IsValid()) {
        const wxLongLong ms = time.GetValue();
        if (ms >= 0) {
            const long long quotient = (ms / 1000).GetValue();
            if (quotient < INT_MAX)
                seconds = quotient;
        }
    }
    *target += wxString::Format("%lld\t%s\t%s\t%s\t%llu\t%lld\t",
                                static_cast<long long>(entryNumber), entryPath, entryName, perms,
                                static_cast<unsigned long long>(entrySize.GetValue()), seconds);
}

bool DragFilesBuffer::GetEntry()
{
    if (!tokenizer.HasMoreTokens())
        return false;
    wxString fields[6];
    // A text that ends early leaves the remaining fields empty, which read as number 0, size 0 and
    // no time.
    for (wxString& field : fields)
        if (tokenizer.HasMoreTokens())
            field = tokenizer.GetNextToken();

    long long readNumber = 0;
    number = fields[0].ToLongLong(&readNumber) ? readNumber : 0;
    path = fields[1];
    name = fields[2];
    const wxString& perms = fields[3];
    unsigned long long readSize = 0;
    size = fields[4].ToULongLong(&readSize) ? readSize : 0;
    isDir = false;
    isLink = false;
    if (perms.StartsWith("l")) {
        isLink = true;
        // Needs path to be set already and replaces the name read from the text.
        InitFileNameFromLink();
    } else if (perms.StartsWith("d")) {
        isDir = true;
    }
    long long seconds = -1;
    if (!fields[5].ToLongLong(&seconds) || seconds < 0 || seconds >= INT_MAX)
        modTime = wxDateTime();
    else
        modTime = wxDateTime(static_cast<time_t>(seconds));
    return true;
}

void DragFilesBuffer::InitFileNameFromLink()
{
    const int arrow = path.Find("-> ");
    if (arrow != wxNOT_FOUND) {
        // "lib -> ../usr/lib" gives the name "../usr/lib".
        name = path.Mid(static_cast<size_t>(arrow) + 3);
        return;
    }
    wxString copy = path;
    if (copy.EndsWith("/") && copy.length() >= 2 && copy[copy.length() - 2] != '.')
        copy.RemoveLast();
    const int doubleSlash = copy.Find("//");
    const wxString rest =
        doubleSlash == wxNOT_FOUND ? copy.Mid(1) : copy.Mid(static_cast<size_t>(doubleSlash) + 2);
    if (!rest.Contains("/"))
        copy.clear();
    name = copy.AfterLast('/');
}

// Splits a relative link target into the levels to climb and the path below: "../../a/b/" gives
// ups 2 and "a/b". Absolute targets are refused. Both outputs are written even when the result is
// false, so they count only on true.
bool DragFilesBuffer::getLink(int& ups, wxString& linkTarget)
{
    if (!isLink)
        return false;
    linkTarget = name;
    ups = 0;
    const int arrow = linkTarget.Find("-> ");
    if (arrow != wxNOT_FOUND)
        linkTarget = linkTarget.Mid(static_cast<size_t>(arrow) + 3);
    if (linkTarget.StartsWith("/"))
        return false;
    if (linkTarget.StartsWith("./"))
        linkTarget.Remove(0, 2);
    while (linkTarget.StartsWith("../")) {
        linkTarget = linkTarget.AfterFirst('/');
        ++ups;
    }
    if (linkTarget.EndsWith("/"))
        linkTarget.RemoveLast();
    return FtpFileInfo::IsSafeRelativePath(linkTarget);
}
