#pragma once
// One directory entry, remote or local, and the ordered list of them: what
// the listing parsers (FolderHelper) and the local listing (FilesHelper)
// produce and what the folder commands and batch downloads walk. Plain
// values without a lock, owned by whoever holds them.
//
// A symbolic link of a Unix listing keeps the listing's whole text as its
// name ("www -> ../web") and counts as a folder as well as a link.

#include <wx/datetime.h>
#include <wx/longlong.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

class FtpFileInfo {
public:
    // Texts empty, size 0, modTime the epoch (a valid time), aux numbers -1,
    // flags false.
    FtpFileInfo();

    // Sets name, size, modTime, isDir, isLink, auxIndex and auxFlag; the
    // other fields keep their values.
    void Init(const wxString& newName, const wxULongLongNative& newSize, wxDateTime time,
              bool folder, bool link, int index, bool flag);
    // Stores perms; "d..." makes the entry a folder, "l..." a folder and a
    // link. Nothing clears either flag.
    void SetPerms(const wxString& text);

    // The target of a link entry relative to the entry's folder: `ups`
    // folders up from there, then `target`. False (and both untouched) for
    // an entry that is no link; false for an absolute target and for one
    // that would still climb or leave its folder after the leading "../"
    // parts (an inner "..", a "\", a NUL, nothing left at all), so that no
    // caller builds a local path outside the folder it writes into.
    bool GetLink(int& ups, wxString& target) const;

    // The entry's own name: for a link, the part before " -> ".
    wxString OwnName() const;

    // Whether text can be one entry of a folder: not empty, not "." nor
    // "..", and without "/", "\" or a NUL. Remote names that fail it never
    // become entries (a recursive command must never walk into a parent).
    static bool IsSafeName(const wxString& text);
    // Whether text is a relative path that stays inside its folder: not
    // empty, not absolute, no ".." part, no "\" and no NUL.
    static bool IsSafeRelativePath(const wxString& text);

    wxString name;
    wxString auxText; // carried along; nothing in the library fills it
    wxULongLongNative size;
    wxDateTime modTime; // local time
    wxString owner;
    wxString group;
    wxString perms; // "drwxr-xr-x"; made-up "d---------"/"----------" where a listing has none
    int32_t auxIndex = -1;
    int64_t auxId = -1;
    bool isDir = false;
    bool auxFlag = false;
    bool isLink = false;
};

typedef std::vector<FtpFileInfo> FileInfoList;
