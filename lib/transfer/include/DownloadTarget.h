#pragma once
// The local file a download ends in. The bytes arrive in a temporary file
// beside the target, named after it (".name.qvpart"), and only a download
// that succeeded renames it over the target: a file that was there before
// stays as it was until that moment, whatever happens to the transfer.
//
// The temporary name is fixed so that a download that was paused, or broke
// off and is tried again, can be continued from what its temporary file
// holds; a download that ends failed or cancelled removes it. A fresh download
// removes whatever lies under that name and creates the file anew (never
// writing through a link somebody put there); a continued one opens an
// existing temporary file only when it is a regular file, not a link.
//
// Paths are the native bytes of ftpWorkerMsg::getLocalPathBytes.
//
// Threads: one object per running download, used by that worker only.

#include "TransferLocalFiles.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/types.h>

namespace transferfiles {

// Built on Replacement for the check of the target, the writing and the
// rename; its own are the fixed temporary name, which outlives the object,
// and the continuation.
class DownloadTarget : protected Replacement {
public:
    DownloadTarget() = default;
    // Closes the temporary file and leaves it where it is.
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    // The temporary file of a target path.
    static std::string TemporaryPathFor(const std::string& target);
    // Removes the temporary file of a download to the target, where
    // Prepare would look for it (beside the file a link leads to).
    static void RemoveTemporaryOf(const std::string& target);

    // Looks at the target: absent, or a regular file (a symbolic link to one
    // stays a link, and the file it leads to is replaced). Nothing is
    // created yet. False with the reason in problem().
    bool Prepare(const std::string& target);
    // Starts the temporary file empty.
    bool OpenFresh();
    // Continues a download: in the temporary file when there is one, else
    // in a copy of the target when there is one (the target itself is only
    // read), else in a new empty file. from -1 continues at the end; a byte
    // position beyond the end continues at the end too; a position inside
    // the file cuts the file there, since everything after it arrives anew.
    // The position reached goes to position.
    bool OpenToResume(int64_t from, int64_t* position);
    using Replacement::IsOpen;
    // Appends; false on a write error.
    using Replacement::Write;
    // Completes the temporary file and renames it over the target. False
    // when that fails; the temporary file is removed and the target is as
    // it was.
    using Replacement::Commit;
    // Closes the temporary file and keeps it for a later continuation.
    void Keep();
    // Closes the temporary file and removes it, also one kept before.
    void Discard();
    // The temporary file's size on disk; -1 when there is none.
    int64_t TemporarySize() const;

    using Replacement::problem;
    using Replacement::temporaryPath;

private:
    bool OpenTemporary(bool fresh);
    bool CopyTarget();
};

} // namespace transferfiles
