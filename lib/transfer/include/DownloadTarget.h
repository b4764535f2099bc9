#pragma once
// The local file a download ends in. The bytes arrive in a temporary file
// beside the target, of a name of its own (".name.<8 hex digits>.qvpart",
// created exclusively), and only a download that succeeded renames it over
// the target: a file that was there before stays as it was until that
// moment, whatever happens to the transfer, and two downloads to one target
// never share a temporary file: each opens, commits and removes only its own
// (checked by device and inode before each rename and removal).
//
// A download that is paused keeps its temporary file (Keep), and its job
// remembers which file that is (KeptFile); the resumed download continues in
// it only while it is still that file, and starts over otherwise. A download
// that ends failed or cancelled removes it.
//
// With a root (the destination folder of a folder download), the folders
// between the root and the target are opened one by one without following a
// link, and the file is made in the folder so opened: a link that somebody
// puts in the place of one of those folders, or of the target, at any moment,
// is refused (Problem::Outside) instead of leading the download elsewhere.
//
// Paths are the native bytes of ftpWorkerMsg::getLocalPathBytes.
//
// Threads: one object per running download, used by that worker only.

#include "KeptFile.h"
#include "TransferLocalFiles.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/types.h>

namespace transferfiles {

// Built on Replacement for the check of the target, the writing and the
// rename; its own are the kept temporary file, which outlives the object,
// and the continuation.
class DownloadTarget : protected Replacement {
public:
    DownloadTarget() = default;
    // Closes the temporary file and leaves it where it is.
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    // Removes a kept temporary file when its name still holds it.
    static void RemoveKept(const KeptFile& kept);

    // Looks at the target: absent, or a regular file (without a root a
    // symbolic link to one stays a link, and the file it leads to is
    // replaced). kept is the temporary file this download kept when it was
    // paused (empty for none). Nothing is created yet. False with the reason
    // in problem().
    bool Prepare(const std::string& target, const std::string& root = std::string(),
                 const KeptFile& kept = KeptFile());
    // Starts a temporary file of its own, empty; a kept one is removed.
    bool OpenFresh();
    // Continues a download: in the kept temporary file while it is still the
    // one this download wrote (when it is not, from the beginning: the
    // position is then 0); without one, in a copy of the target when there
    // is one (the target itself is only read), else in a new empty file.
    // from -1 continues at the end; a byte position beyond the end
    // continues at the end too; a position inside the file cuts the file
    // there, since everything after it arrives anew. The position reached
    // goes to position.
    bool OpenToResume(int64_t from, int64_t* position);
    using Replacement::IsOpen;
    // Appends; false on a write error.
    using Replacement::Write;
    // Completes the temporary file and renames it over the target. False
    // when that fails; the temporary file is removed and the target is as
    // it was.
    bool Commit();
    // Closes the temporary file and keeps it for a later continuation.
    void Keep();
    // The temporary file a later run of the download continues in, as it is
    // after Keep; empty when there is none.
    KeptFile Kept() const;
    // Closes the temporary file and removes it, also one kept before.
    void Discard();
    // The temporary file's size on disk; -1 when there is none.
    int64_t TemporarySize() const;

    using Replacement::FreeBytes;
    using Replacement::problem;
    using Replacement::temporaryPath;

private:
    bool OpenKept();
    bool CopyTarget();

    KeptFile m_kept;
};

} // namespace transferfiles
