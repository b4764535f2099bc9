#pragma once
// The temporary file a paused download keeps for its resume, as the job
// remembers it between two runs of its command: where it lies and which file
// it is (device, inode and the time of its last change, since a new file may
// get the inode of a removed one), so that the resume continues, and a cancel
// removes, only the file that this download wrote, never one that took its
// name meanwhile.
//
// A plain value, written and read under the engine's lock.

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace transferfiles {

struct KeptFile {
    std::string folder; // the folder that holds it (native bytes)
    std::string root;   // the download's root folder, "" for none (see DownloadTarget)
    std::string name;   // its name in the folder
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed = {};

    // Whether the status is that of the file kept.
    bool Is(const struct stat& status) const
    {
        return S_ISREG(status.st_mode) && status.st_dev == device && status.st_ino == inode &&
               status.st_ctim.tv_sec == changed.tv_sec && status.st_ctim.tv_nsec == changed.tv_nsec;
    }

    bool empty() const { return name.empty(); }
    std::string path() const { return folder + "/" + name; }
};

} // namespace transferfiles
