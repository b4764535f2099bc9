#pragma once
// The local files of transfers, opened by their native bytes (see
// ftpWorkerMsg::getLocalPathBytes) and never in a way that can block: a FIFO
// or a device named as a source or a target would otherwise hold the worker,
// and with it the engine's shutdown, until somebody opened its other end.
//
// Sources are read up to the size they had when opened, no further; targets
// the user keeps are replaced only by a complete file, written beside them
// under a temporary name and renamed over them.

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace transferfiles {

// Why a local file could not be used.
enum class Problem {
    None,
    Missing,    // not there, or not readable
    NotRegular, // a FIFO, a folder, a device or a socket
    CannotCreate,
    CannotReplace,
    Outside // a symbolic link (or "..") below the download's root folder
};

// Opens a regular file without blocking; -1 otherwise, with the reason.
// The descriptor is closed on exec.
int OpenRegular(const std::string& path, int flags, Problem* problem, struct stat* info);

// Creates the missing folders of path's parent folder (mode 0777 before the
// umask). False when one cannot be made.
bool MakeParentFolders(const std::string& path);

// Opens the folder that holds path and gives path's name in it. Without a
// root the folder is opened as it is named (symbolic links on the way
// followed: the user's own choice of place). With a root, a folder that path
// lies below (a download's destination), every folder below the root is
// opened relative to the one above it without following a link: a link put
// in the place of one, at any moment before, is refused (Outside), as is a
// ".." or a path not below the root; with create, missing folders are made
// on the way. -1 with the reason otherwise (Missing: a folder is not there);
// the descriptor is closed on exec.
int OpenFolderOf(const std::string& path, const std::string& root, bool create, Problem* problem,
                 std::string* name);

// The bytes free on the disk of path (or, when it is not there yet, of the
// nearest folder above it that is); -1 when unknown.
int64_t FreeBytesAt(const std::string& path);

// Makes the folders of relative ("a/b", "" for none) below root one level
// at a time, none of them through a link; root itself must be there. False
// with the reason otherwise.
bool MakeFoldersBelow(const std::string& root, const std::string& relative, Problem* problem);

// The body of an upload: a regular file, handed to libcurl up to the size it
// had when it was opened, never beyond, so that the request carries exactly
// the length it announced.
class UploadSource {
public:
    UploadSource() = default;
    ~UploadSource();
    UploadSource(const UploadSource&) = delete;
    UploadSource& operator=(const UploadSource&) = delete;

    bool Open(const std::string& path);
    void Close();
    Problem problem() const { return m_problem; }
    uint64_t size() const { return m_size; }
    // Whether the file ended early, its size, modification time or change
    // time is no longer what it was when opened (the bytes sent may be a
    // mix), or its name now holds another file.
    bool Changed();
    bool EndedEarly() const { return m_endedEarly; }
    // Which file this is and how it was when it was opened (device, inode,
    // size, modification and change time), as a text; empty before one was
    // opened. An interrupted upload is continued only from a file of the
    // same identity.
    const std::string& Identity() const { return m_identity; }
    // The identity the file at path has now (by the bytes of its name,
    // links followed); empty when it cannot be read.
    static std::string IdentityOf(const std::string& path);

    // libcurl's read, seek and rewind callbacks; data is the source.
    static size_t Read(char* buffer, size_t size, size_t count, void* data);
    static int Seek(void* data, curl_off_t offset, int origin);
    static bool Rewind(void* data);

private:
    int m_fd = -1;
    std::string m_path;
    uint64_t m_size = 0;
    uint64_t m_sent = 0;
    struct timespec m_modified = {};
    struct timespec m_changed = {};
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::string m_identity;
    bool m_endedEarly = false;
    Problem m_problem = Problem::None;
};

// A file that replaces target once it is complete. Written beside the target
// under a temporary name of its own (in the target's folder, so the rename
// stays on one file system; created exclusively, so never into a file or
// through a link somebody put there); Commit renames it over the target,
// anything else removes it, so a failure leaves the target as it was. The
// temporary file is renamed or removed only while its name still holds the
// file this object made (device and inode compared). DownloadTarget builds
// on it with a temporary file that outlives the object.
class Replacement {
public:
    Replacement() = default;
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Checks the target and creates the temporary file. Without a root the
    // target is absent or a regular file, also through symbolic links,
    // which stay (the file they lead to is replaced), and missing folders
    // are made. With a root (see OpenFolderOf) the folders below it are
    // opened without following links and made when missing, and a link as
    // the target is refused. False with the reason in problem().
    bool Open(const std::string& target, const std::string& root = std::string());
    bool IsOpen() const { return m_file != nullptr; }
    // Appends; false on a write error (the replacement is then discarded at
    // the end whatever is asked).
    bool Write(const char* data, size_t size);
    // Completes the temporary file and renames it over the target. False
    // when that fails; the temporary file is gone in either case.
    bool Commit();
    void Discard();
    Problem problem() const { return m_problem; }
    const std::string& temporaryPath() const { return m_temporary; }
    // The bytes free on the disk the file lands on; -1 when unknown.
    int64_t FreeBytes() const;

protected:
    // Looks at the target and records the file replaced in the end (a link
    // resolved when there is no root), whether it exists and its mode.
    // With a root its folder is opened already; nothing is created. False
    // with the reason in problem().
    bool CheckTarget(const std::string& target, const std::string& root);
    // Opens the target's folder when it is not open yet; with create the
    // missing folders are made. False with the reason in problem().
    bool OpenFolder(bool create);
    // Creates the temporary file "." + the target's name + infix + 8 hex
    // digits + suffix in the target's folder, with the target's mode.
    bool CreateTemporary(const char* infix, const char* suffix, bool create);
    // Makes the open descriptor the temporary file of that name; closed on
    // failure.
    bool UseTemporary(int fd, const std::string& name);
    // Whether the temporary name still holds the file this object wrote.
    bool StillOurs() const;
    // Removes the temporary file when the name still holds it, and forgets it.
    void RemoveTemporary();
    // Closes the temporary file and leaves it where it is.
    void Close();

    FILE* m_file = nullptr;
    std::string m_target; // the file replaced in the end (a link resolved without a root)
    std::string m_root;
    int m_folderFd = -1;
    std::string m_folder; // the target's folder
    std::string m_name;   // the target's name in it
    std::string m_tempName;
    std::string m_temporary; // its whole path
    dev_t m_tempDevice = 0;
    ino_t m_tempInode = 0;
    bool m_targetExists = false;
    mode_t m_mode = 0666;
    bool m_writeFailed = false;
    Problem m_problem = Problem::None;
};

} // namespace transferfiles
