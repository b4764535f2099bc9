#pragma once
// One entry of a local file view: decides whether it is a folder or a link,
// formats its size and dates, and renames, creates and deletes local files
// and folders. Meant for the thread that runs the user interface; a plain
// value without a lock.
//
// A link entry may carry its target in its file name, as listings write it
// ("docs -> ../shared/docs"); the link itself is the part before "-> ".
//
// Names given to rename and newfolder are single names: one holding "/" or
// a NUL, or "." or "..", is refused, so an entry never moves or creates
// anything outside its own folder.

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/longlong.h>
#include <wx/string.h>

class FolderEntry {
public:
    // No file, no time (modTime == noTime, the epoch), size unknown.
    FolderEntry();
    // What is at path now, link or not (not followed): a folder becomes a
    // folder-form file name, a link carries " -> " and its target; perms as
    // "ls -l" writes them, label the entry's last name, the size known for
    // files.
    static FolderEntry FromPath(const wxString& path);

    bool isFolder() const;
    bool isLink(bool byExtension) const;
    // The link's target with a leading "./" removed; empty for no link.
    wxString getLink() const;
    // The link itself: the file name's text before "-> ", trimmed.
    wxString getLinkToDelete() const;
    wxULongLong getSize() const;
    wxString getFormatSize() const;
    wxString getModTime() const;
    // 1 the locale's date, 2 "%m/%d/%Y", 3 "%d-%m-%Y", 4 "%d/%m/%Y",
    // 5 "%b %d, %Y", anything else "%Y-%m-%d".
    wxString getModDate(int format) const;
    // Renames in place; a change of letter case only goes through a
    // temporary name. False, with everything as it was, when the target is
    // taken or the rename fails.
    bool rename(const wxString& newName);
    // Creates the folder name (the translated "New folder" when empty) in
    // the folder that label names, numbering it "name 1", "name 2" ... while
    // the name is taken; the entry then is that folder.
    bool newfolder(const wxString& name);
    // Deletes the file or the (empty) folder; true when it is gone.
    bool del();
    // How many leading "../" link has; rest is link without them.
    static int getNumberUps(const wxString& link, wxString& rest);

    wxFileName fileName;
    wxDateTime modTime;
    wxString perms;
    wxULongLong size = 0;
    wxString label;
    wxDateTime noTime;
    bool sizeKnown = false;

private:
    // The path of the entry on disk: for a link, the link itself.
    wxString diskPath() const;
};
