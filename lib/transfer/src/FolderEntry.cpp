/*
 * Models one entry of the local file system: it reads the entry's state into cached fields,
 * answers display questions from them, and renames, creates or deletes the entry on disk. The
 * first letter of perms decides whether the entry is a folder, a link or a file; without perms,
 * the shape of fileName decides. A link's fileName holds "path -> target" as one text, so code
 * that touches the disk must first cut out the link's own path, as diskPath() does. Checks for
 * existence look at the link itself and not at its target, so a dangling link still counts as
 * present.
 */
#include "FolderEntry.h"

#include "FilesHelper.h"
#include "FtpWorkerMessages.h"
#include "TransferLogPause.h"
#include "TransferTrace.h"

#include <wx/translation.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Trailing slashes are cut because lstat() on "link/" would follow the link instead of describing
// it. "/tmp/a//" becomes "/tmp/a", while the size check keeps "/" whole.
std::string bytesOf(const wxString& path)
{
    std::string bytes = ftpWorkerMsg::LocalPathToBytes(path);
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    return bytes;
}

// Fills info only when it returns true. Any failure of lstat(), not just a missing entry, reads as
// absent.
bool present(const std::string& path, struct stat* info = nullptr)
{
    struct stat status;
    return lstat(path.c_str(), info ? info : &status) == 0;
}

// Compares device and inode, so two spellings on a file system that ignores case count as one
// entry, and so do two hard links to one file.
bool sameEntry(const std::string& a, const std::string& b)
{
    struct stat first;
    struct stat second;
    return present(a, &first) && present(b, &second) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Renames without ever replacing what is at the target.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    // The kernel checks and renames in one step, so nothing can take the target name in between.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two codes mean the flag is not supported. Any other error, such as EEXIST for a
    // taken target, is the final answer and must not reach the plain rename below, which would
    // replace a file.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: check, then rename.
    return !present(to) && ::rename(from.c_str(), to.c_str()) == 0;
}

// Accepts one path component only. A slash would move the entry to another folder, and a NUL would
// cut the name short once it is passed on as a C string.
bool validName(const wxString& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const wxUniChar c : name)
        if (c == '/' || c == 0)
            return false;
    return true;
}

// Gives ten characters in the style of ls: a directory with mode 0755 becomes "drwxr-xr-x".
// isFolder() and isLink() rely on the first one.
wxString permsOf(mode_t mode)
{
    wxString text = S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    // The order must match the letters below, since both arrays are walked with one index.
    const mode_t bits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                           S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    const char letters[] = "rwxrwxrwx";
    for (size_t i = 0; i < 9; ++i)
        text += (mode & bits[i]) ? letters[i] : '-';
    return text;
}

// Uses stat(), so for a link this is the size of what it leads to. A failure, such as a dangling
// link, gives 0.
uint64_t sizeOnDisk(const wxString& path)
{
    struct stat info;
    if (stat(bytesOf(path).c_str(), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

} // namespace

// Both times start at the epoch. While modTime still equals noTime, the date and time getters
// return empty text.
FolderEntry::FolderEntry() : modTime(static_cast<time_t>(0)), noTime(static_cast<time_t>(0)) {}

FolderEntry FolderEntry::FromPath(const wxString& path)
{
    FolderEntry entry;
    const std::string bytes = bytesOf(path);
    struct stat info;
    // For a missing path perms stays empty, so isFolder() and isLink() later fall back to what
    // fileName looks like.
    if (!present(bytes, &info)) {
        entry.fileName.Assign(path);
        entry.label = entry.fileName.GetFullName();
        return entry;
    }
    entry.perms = permsOf(info.st_mode);
    entry.modTime = wxDateTime(info.st_mtime);
    const wxString plain = ftpWorkerMsg::LocalPathFromBytes(bytes);
    // AssignDir() makes the last component a directory, so the name is found in GetDirs() and not
    // in GetFullName(). The root has no directories and is labelled "/".
    if (S_ISDIR(info.st_mode)) {
        entry.fileName.AssignDir(plain);
        entry.label =
            entry.fileName.GetDirs().empty() ? wxString("/") : entry.fileName.GetDirs().Last();
    } else if (S_ISLNK(info.st_mode)) {
        // Some file systems report size 0 for a link, hence the fallback of 255. readlink() writes
        // no terminating NUL, so the text is built from the returned length.
        std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = readlink(bytes.c_str(), target.data(), target.size());
        const std::string text =
            length > 0 ? std::string(target.data(), static_cast<size_t>(length)) : std::string();
        // The label is taken from the plain path, because the combined text would be split at the
        // last slash of the target: "/a/cur -> ../b" would yield "b".
        entry.fileName.Assign(plain + " -> " + ftpWorkerMsg::LocalPathFromBytes(text));
        entry.label = wxFileName(plain).GetFullName();
    } else {
        entry.fileName.Assign(plain);
        entry.label = entry.fileName.GetFullName();
        entry.size = static_cast<wxULongLong_t>(info.st_size);
        entry.sizeKnown = true;
    }
    return entry;
}

wxString FolderEntry::diskPath() const
{
    if (isLink(false)) {
        const wxString link = getLinkToDelete();
        if (!link.empty())
            return link;
    }
    return fileName.GetFullPath();
}

bool FolderEntry::isFolder() const
{
    if (!perms.empty())
        return perms.StartsWith("d");
    return fileName.IsDir();
}

// byExtension matters only when perms is empty. A regular file read from disk as "x.lnk" is
// therefore not a link.
bool FolderEntry::isLink(bool byExtension) const
{
    if (!perms.empty())
        return perms.StartsWith("l");
    return byExtension && fileName.GetExt() == "lnk";
}

// Returns the text after the first arrow, without one leading "./": "/a/cur -> ./b" gives "b".
// Without an arrow it is empty.
wxString FolderEntry::getLink() const
{
    if (!isLink(true))
        return wxString();
    const wxString full = fileName.GetFullPath(wxPATH_UNIX);
    const int arrow = full.Find("-> ");
    if (arrow == wxNOT_FOUND)
        return wxString();
    wxString target = full.Mid(static_cast<size_t>(arrow) + 3);
    if (target.StartsWith("./"))
        target = target.AfterFirst('/');
    return target;
}

// The counterpart of getLink(): the text before the arrow, trimmed of the space in front of it, so
// "/a/cur -> b" gives "/a/cur". An entry that is a link only by its extension may have no arrow
// and gives empty text.
wxString FolderEntry::getLinkToDelete() const
{
    if (!isLink(true))
        return wxString();
    const wxString full = fileName.GetFullPath(wxPATH_UNIX);
    const int arrow = full.Find("-> ");
    if (arrow == wxNOT_FOUND) {
        TW_TRACE(TS_WARNING, wxString::Format("No -> found in the link: %s", full));
        return wxString();
    }
    return full.Left(static_cast<size_t>(arrow)).Trim(true).Trim(false);
}

// A stored size of 0 also stands for "not known" and makes the disk be asked, so an empty file is
// looked up on each call.
wxULongLong FolderEntry::getSize() const
{
    if (isFolder())
        return 0;
    return size != 0 ? size : wxULongLong(sizeOnDisk(diskPath()));
}

// A folder gets no text unless sizeKnown is set, which FromPath() does for neither folders nor
// links. Units step by 1024 with one decimal: 1536 bytes read "1.5 KB".
wxString FolderEntry::getFormatSize() const
{
    if (isFolder() && !sizeKnown)
        return wxString();
    const wxULongLong value = size != 0 ? size : wxULongLong(sizeOnDisk(diskPath()));
    return wxFileName::GetHumanReadableSize(value, "0 B", 1, wxSIZE_CONV_TRADITIONAL);
}

wxString FolderEntry::getModTime() const
{
    if (!modTime.IsValid() || (noTime.IsValid() && modTime == noTime))
        return wxString();
    return modTime.Format("%H:%M");
}

// Format 1 follows the locale; a number without a case falls back to year-month-day.
wxString FolderEntry::getModDate(int format) const
{
    if (!modTime.IsValid() || (noTime.IsValid() && modTime == noTime))
        return wxString();
    switch (format) {
    case 1:
        return modTime.Format("%x");
    case 2:
        return modTime.Format("%m/%d/%Y");
    case 3:
        return modTime.Format("%d-%m-%Y");
    case 4:
        return modTime.Format("%d/%m/%Y");
    case 5:
        return modTime.Format("%b %d, %Y");
    default:
        return modTime.Format("%Y-%m-%d");
    }
}

// Counts only the leading steps: "../../a/b" gives 2 and leaves "a/b" in rest.
int FolderEntry::getNumberUps(const wxString& link, wxString& rest)
{
    rest = link;
    int ups = 0;
    while (rest.StartsWith("../")) {
        rest = rest.AfterFirst('/');
        ++ups;
    }
    return ups;
}

// Works out the old and new paths, refuses a taken name, and moves the entry, with a detour
// through a temporary name when only the case changes. The fields are updated after the last move
// succeeds, so a failure leaves them as they were.
bool FolderEntry::rename(const wxString& newName)
{
    const bool folder = isFolder();
    TW_TRACE(TS_MESSAGE, wxString::Format("Renaming folder from %s to %s",
                                          folder ? label : fileName.GetFullPath(), newName));
    if (!validName(newName)) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Refused to rename to \"%s\": not a single name.", newName));
        return false;
    }
    TransferLogPause pause;

    // A link entry renames the link itself and keeps telling its target.
    const wxString linkTarget = isLink(false) ? getLink() : wxString();
    const wxFileName base =
        isLink(false) && !getLinkToDelete().empty() ? wxFileName(getLinkToDelete()) : fileName;
    wxFileName target = base;
    // A folder's name is its last directory component, so SetFullName() would add a file name
    // below it instead of replacing it.
    if (folder) {
        target.RemoveLastDir();
        target.AppendDir(newName);
    } else {
        target.SetFullName(newName);
    }
    const std::string original = bytesOf(base.GetFullPath());
    const std::string wanted = bytesOf(target.GetFullPath());
    // A target that is taken by another entry is refused before anything
    // moves; only the entry itself may already answer to the new name.
    if (present(wanted) && !sameEntry(original, wanted))
        return false;

    // Where the file system ignores case, "Readme" already answers to "README", and a rename that
    // never replaces would be refused. Moving the entry to a temporary name first frees the wanted
    // one.
    const bool caseOnly =
        folder ? newName.IsSameAs(label, false) : newName.IsSameAs(base.GetFullName(), false);
    std::string temporary;
    if (caseOnly) {
        wxFileName candidate = base;
        wxString tempName = folder ? label : base.GetFullName();
        // The suffix is added until the name is free: "Docs" tries "DocstwTemp", then
        // "DocstwTemptwTemp".
        do {
            tempName += folder ? "twTemp" : "twTEMP";
            if (folder) {
                candidate.RemoveLastDir();
                candidate.AppendDir(tempName);
            } else {
                candidate.SetFullName(tempName);
            }
        } while (present(bytesOf(candidate.GetFullPath())));
        if (!renameNoReplace(original, bytesOf(candidate.GetFullPath())))
            return false;
        temporary = bytesOf(candidate.GetFullPath());
    }
    const std::string from = temporary.empty() ? original : temporary;
    // Checked again after the detour. A second hard link to the same file passes the earlier test
    // but is refused here.
    if (present(wanted) || !renameNoReplace(from, wanted)) {
        // Back to where it was: a failed rename changes nothing.
        if (!temporary.empty())
            renameNoReplace(temporary, original);
        return false;
    }
    fileName = linkTarget.empty() ? target : wxFileName(target.GetFullPath() + " -> " + linkTarget);
    if (folder)
        label = newName;
    return true;
}

// On entry label must hold the path of the parent folder; afterwards it holds the new folder's own
// name.
bool FolderEntry::newfolder(const wxString& name)
{
    const wxString wanted = name.empty() ? wxGetTranslation("New folder") : name;
    if (!validName(wanted)) {
        TW_TRACE(
            TS_WARNING,
            wxString::Format("Refused to create the folder \"%s\": not a single name.", wanted));
        return false;
    }
    wxFileName parent = wxFileName::DirName(label);
    // A taken name gets a number counted from 1: "New folder", then "New folder 1", then "New
    // folder 2".
    wxString candidate = wanted;
    auto pathOf = [&](const wxString& leaf) {
        wxFileName folder = parent;
        folder.AppendDir(leaf);
        return folder;
    };
    // Whatever holds the name, folder or not, makes it taken.
    for (int counter = 1; present(bytesOf(pathOf(candidate).GetFullPath())); ++counter)
        candidate = wxString::Format("%s %d", wanted, counter);
    label = candidate;
    fileName = pathOf(candidate);
    // The umask narrows the mode. If something takes the name after the check above, mkdir() fails
    // and the result is false.
    return mkdir(bytesOf(fileName.GetFullPath()).c_str(), 0777) == 0;
}

// An entry that is already gone counts as success, since nothing is left to delete.
bool FolderEntry::del()
{
    const wxString path = diskPath();
    const std::string bytes = bytesOf(path);
    struct stat info;
    if (isFolder()) {
        if (!present(bytes, &info)) {
            TW_TRACE(TS_WARNING, wxString::Format("File %s doesn't exists", path));
            return true;
        }
        if (access(bytes.c_str(), W_OK) != 0) {
            TW_TRACE(TS_WARNING, wxString::Format("No permission to delete %s folder", path));
            return false;
        }
        TW_TRACE(TS_MESSAGE, wxString::Format("Deleting folder: %s", path));
        // Only an empty folder goes: its content is listed for the log and
        // left alone, so a folder that still holds files is never lost.
        FileInfoList content;
        FilesHelper::parseLocal(path, content, true);
        // rmdir() fails on a folder that still has content, and that failure is what the caller
        // gets.
        return rmdir(bytes.c_str()) == 0;
    }
    // Also fills info, which the link test below needs.
    if (!present(bytes, &info)) {
        TW_TRACE(TS_WARNING, wxString::Format("File %s doesn't exist", path));
        return true;
    }
    // A link is removed, never what it leads to; whether that is writable
    // does not matter.
    if (!S_ISLNK(info.st_mode) && access(bytes.c_str(), W_OK) != 0) {
        TW_TRACE(TS_WARNING, wxString::Format("No permission to delete %s file", path));
        return false;
    }
    TW_TRACE(TS_MESSAGE, wxString::Format("Deleting %s file", path));
    return unlink(bytes.c_str()) == 0;
}
