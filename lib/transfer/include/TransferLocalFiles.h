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
    CannotReplace
};

// Opens a regular file without blocking; -1 otherwise, with the reason.
// The descriptor is closed on exec.
int OpenRegular(const std::string& path, int flags, Problem* problem, struct stat* info);

// Creates the missing folders of path's parent folder (mode 0777 before the
// umask). False when one cannot be made.
bool MakeParentFolders(const std::string& path);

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
    // Whether the file ended early, or its size or modification time is no
    // longer what it was when opened: the bytes sent may be a mix.
    bool Changed();
    bool EndedEarly() const { return m_endedEarly; }
    // Which file this is and how it was when it was opened (device, inode,
    // size, modification time), as a text; empty before one was opened. An
    // interrupted upload is continued only from a file of the same
    // identity.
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
    uint64_t m_size = 0;
    uint64_t m_sent = 0;
    struct timespec m_modified = {};
    std::string m_identity;
    bool m_endedEarly = false;
    Problem m_problem = Problem::None;
};

// A file that replaces target once it is complete. Written beside the target
// under a temporary name (in the target's folder, so the rename stays on one
// file system); Commit renames it over the target, anything else removes it,
// so a failure leaves the target as it was. DownloadTarget builds on it with
// a temporary file that outlives the object.
class Replacement {
public:
    Replacement() = default;
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Checks the target (absent, or a regular file, also through symbolic
    // links, which stay: the file they lead to is replaced), makes missing
    // folders and creates the temporary file. False with the reason in
    // problem().
    bool Open(const std::string& target);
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

protected:
    // ".<name><suffix>" in the folder of the target's file.
    static std::string BesideTarget(const std::string& target, const char* suffix);
    // Looks at the target and records the file replaced in the end (a link
    // resolved), whether it exists and its mode. Nothing is created. False
    // with the reason in problem().
    bool CheckTarget(const std::string& target);
    // Creates the temporary file under path with the target's mode. O_EXCL:
    // never into a file (or through a link) somebody put there. False with
    // errno as the creation left it (EEXIST: the name is taken).
    bool CreateTemporary(const std::string& path);
    // Makes the open descriptor the temporary file; closed on failure.
    bool UseTemporary(int fd);
    // Closes the temporary file and leaves it where it is.
    void Close();

    FILE* m_file = nullptr;
    std::string m_target; // the file replaced in the end (a link resolved)
    std::string m_temporary;
    bool m_targetExists = false;
    mode_t m_mode = 0666;
    bool m_writeFailed = false;
    Problem m_problem = Problem::None;
};

} // namespace transferfiles
