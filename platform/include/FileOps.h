#pragma once
// File primitives of the platform bridge, on native paths (UTF-8 byte
// strings, "/"-separated). Copies keep modification times, because the user
// data folders are brought up to date by comparing them.

#include <ctime>
#include <string>
#include <vector>

namespace qvfiles {

// `base` and `component` joined with exactly one "/" between them; leading
// slashes of `component` are dropped. An empty `base` gives the empty path.
std::string joinPath(const std::string& base, const std::string& component);
// The path without its last component ("/a/b" gives "/a", "/a" gives "/").
std::string parentPath(const std::string& path);
// The last component; trailing slashes are ignored, "/" gives "/".
std::string lastComponent(const std::string& path);
// The extension of a file name without its dot; none for ".hidden".
std::string extensionOf(const std::string& name);
// The file name without its extension.
std::string stemOf(const std::string& name);

// Anything at the path (symbolic links followed).
bool exists(const std::string& path);
// Anything at the path, a dangling symbolic link included.
bool existsNoFollow(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool modificationTime(const std::string& path, timespec& time);
// a later than b.
bool isLater(const timespec& a, const timespec& b);

// Creates the folder and its missing parents; true when it exists afterwards.
bool createFolder(const std::string& path);
// Creates the folder and its missing parents; the folder itself (only it)
// gets `mode`, also when it existed.
bool createPrivateFolder(const std::string& path, unsigned mode);

// Every name of the folder (hidden ones included, "." and ".." excluded), in
// byte order. Empty when the folder cannot be read.
std::vector<std::string> listNames(const std::string& folder);

// Copies a file, a symbolic link or a whole folder to `destination`, keeping
// permissions and modification times. Fails, changing nothing, when
// anything is at `destination` or its parent folder is missing. An item that
// cannot be copied (a device, a pipe, an unreadable file) makes it false
// after the others were copied.
bool copyItem(const std::string& source, const std::string& destination);

// A path that a recursive delete may take: absolute, not "/", and with no
// empty, "." or ".." component after normalising repeated slashes.
bool isDeletablePath(const std::string& path);
// `path` lies strictly below `root` (both as written, compared by
// components).
bool isStrictlyInside(const std::string& path, const std::string& root);

// Whether removeTree may delete what is at `path`, and if so `real`: the
// real path of its parent folder joined with its last component (the item
// itself is not followed, so a link there is a link to remove). With
// `allowedRoots`, `real` must lie strictly inside the real path of one of
// them. A path whose parent folder does not exist (nothing can be there) is
// judged by its text.
bool mayRemove(const std::string& path, const std::vector<std::string>& allowedRoots,
               std::string& real);
// Deletes a file, a symbolic link (not its target) or a whole folder, never
// following a link inside it. Refuses (false, nothing deleted, a system-log
// line) what mayRemove refuses. True when nothing is at the path afterwards.
bool removeTree(const std::string& path, const std::vector<std::string>& allowedRoots);

// One replacement of replaceByCopies: `destination` becomes a copy of
// `source`; an empty or missing `source` leaves no destination.
struct CopyPair {
    std::string source;
    std::string destination;
};
// What stopped replaceByCopies: the item that failed (a file deep inside a
// copied folder, say), the destination it was for, and the errno value.
struct CopyFailure {
    std::string item;
    std::string destination;
    int error = 0;
};
// Replaces every destination by a copy of its source, all or none. Each
// copy is made complete in a private folder beside its destination (so
// that the renames stay on one file system) before any destination
// changes; then the destinations are swapped in by renames, the old items
// put aside and deleted last. On any failure every destination is as it
// was, no folder of the copies is left, and `failure` says why. Each
// destination must pass mayRemove with `allowedRoots`.
bool replaceByCopies(const std::vector<CopyPair>& pairs,
                     const std::vector<std::string>& allowedRoots, CopyFailure& failure);

// The file a save to `path` replaces: a symbolic link, also one whose target
// does not exist yet, is followed to the path it names, and that path's
// folder is taken by its real path. False with the errno value (ELOOP for
// a circle of links, EISDIR for a path naming no file).
bool resolveSaveTarget(const std::string& path, std::string& target, int& error);
// What keeps a save from replacing the file at `path`: the file, when it
// exists and its owner has no write permission or the user cannot write
// it; else its folder, when that has no write permission for its owner or
// the user cannot write in it.
enum class WriteBlock { None, File, Folder };
WriteBlock writeBlock(const std::string& path);

// Whole content of a file; false with errno-style `error` when it cannot be
// read.
bool readBytes(const std::string& path, std::string& bytes, int& error);
// Whether a file written must reach the disk before it replaces the old
// one. A file the user keeps must; a scratch file of the per-process working
// folder, which a crash loses with the process anyway, need not, and its
// flush would cost a wait on the disk for nothing.
enum class Flush { ToDisk, NotNeeded };

// Writes the bytes to a temporary file beside `path` (a short hidden name, so
// any valid file name works), flushes it to disk unless told otherwise and
// renames it over `path`; an existing file's permissions are kept. On
// failure the old file is untouched and `error` holds the errno value.
bool writeAtomically(const std::string& path, const std::string& bytes, int& error,
                     Flush flush = Flush::ToDisk);

// Puts the folder `built` at `place` in one rename. When something is at
// `place` already, the two are exchanged: `built` then holds what was
// there and `exchanged` is true, so the caller can delete it, or undo by
// calling this again. False, nothing moved, with errno set on failure.
bool swapInFolder(const std::string& built, const std::string& place, bool& exchanged);

// Folders reached through an open descriptor, so that nothing on the way
// can be swapped for a link between a check and its use.
//
// Every name of the open folder ("." and ".." excluded), in byte order;
// false when it cannot be read.
bool listNamesAt(int folderFd, std::vector<std::string>& names);
// Deletes the entry `name` of the open folder: a link as the link, a
// folder with what it holds, never following a link on the way. True when
// nothing is there afterwards.
bool removeAt(int folderFd, const std::string& name);

} // namespace qvfiles
