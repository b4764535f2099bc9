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
// anything is at `destination` or its parent folder is missing.
bool copyItem(const std::string& source, const std::string& destination);

// A path that a recursive delete may take: absolute, not "/", and with no
// empty, "." or ".." component after normalising repeated slashes.
bool isDeletablePath(const std::string& path);
// `path` lies strictly below `root` (both as written, compared by
// components).
bool isStrictlyInside(const std::string& path, const std::string& root);

// Deletes a file, a symbolic link (not its target) or a whole folder.
// Refuses (false, nothing deleted, a system-log line) a path that
// isDeletablePath rejects, and, when `allowedRoots` is not empty, a path that
// is not strictly inside one of them. True when nothing is at the path
// afterwards.
bool removeTree(const std::string& path, const std::vector<std::string>& allowedRoots);

// Whole content of a file; false with errno-style `error` when it cannot be
// read.
bool readBytes(const std::string& path, std::string& bytes, int& error);
// Writes the bytes to a temporary file beside `path`, flushes it to disk and
// renames it over `path`; an existing file's permissions are kept. On
// failure the old file is untouched and `error` holds the errno value.
bool writeAtomically(const std::string& path, const std::string& bytes, int& error);

} // namespace qvfiles
