/*
 * Holds one listing entry and answers where its name or link target may lead. Listing parsers fill
 * it through Init and SetPerms, whose flags GetLink and OwnName then rely on to split a "name ->
 * target" text. The two path checks work on text alone and never look at the disk.
 */
#include "FtpFileInfo.h"

#include <wx/tokenzr.h>

#include <ctime>

FtpFileInfo::FtpFileInfo() : size(0), modTime(static_cast<time_t>(0)) {}

void FtpFileInfo::Init(const wxString& newName, const wxULongLongNative& newSize, wxDateTime time,
                       bool folder, bool link, int index, bool flag)
{
    if (&newName != &name)
        name = newName;
    size = newSize;
    modTime = time;
    isDir = folder;
    isLink = link;
    auxIndex = index;
    auxFlag = flag;
}

void FtpFileInfo::SetPerms(const wxString& text)
{
    // The flags are only ever turned on: a later "-" text does not clear isDir. A link counts as a
    // folder too.
    perms = text;
    if (text.StartsWith("d")) {
        isDir = true;
    } else if (text.StartsWith("l")) {
        isDir = true;
        isLink = true;
    }
}

// For "cur -> ../../rel/a" it gives ups 2 and target "rel/a". An absolute target gives false.
bool FtpFileInfo::GetLink(int& ups, wxString& target) const
{
    if (!isLink)
        return false;
    ups = 0;
    const int arrow = name.Find("-> ");
    target = arrow == wxNOT_FOUND ? name : name.Mid(static_cast<size_t>(arrow) + 3);
    if (target.StartsWith("/"))
        return false;
    if (target.StartsWith("./"))
        target.Remove(0, 2);
    while (target.StartsWith("../")) {
        target = target.AfterFirst('/');
        ++ups;
    }
    return IsSafeRelativePath(target);
}

wxString FtpFileInfo::OwnName() const
{
    if (isLink) {
        const int arrow = name.Find(" -> ");
        if (arrow != wxNOT_FOUND)
            return name.Left(static_cast<size_t>(arrow));
    }
    return name;
}

bool FtpFileInfo::IsSafeName(const wxString& text)
{
    if (text.empty() || text == "." || text == "..")
        return false;
    for (const wxUniChar c : text)
        if (c == '/' || c == '\\' || c == 0)
            return false;
    return true;
}

bool FtpFileInfo::IsSafeRelativePath(const wxString& text)
{
    if (text.empty() || text.StartsWith("/"))
        return false;
    for (const wxUniChar c : text)
        if (c == '\\' || c == 0)
            return false;
    // Empty parts are skipped, so "a//b" passes, while "./" names nothing and fails.
    bool anyPart = false;
    wxStringTokenizer parts(text, "/", wxTOKEN_STRTOK);
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken();
        if (part == "..")
            return false;
        if (part != ".")
            anyPart = true;
    }
    return anyPart;
}
