#pragma once
// What a second start of the application may tell the running one: the
// folder it was started in and the files it was handed, and nothing else.
// The running instance reads these bytes from any process of the user, so
// the reader is strict and the files are checked before anything opens.
//
// Free of the GUI library; pure functions, callable from any thread.
//
// The bytes, every length big-endian:
//   "QVHO", a version byte (1), the number of files (2 bytes, at most
//   kMaxFiles), then 1 + that many strings, each a length (2 bytes, 1 to
//   kMaxPathBytes) and that many bytes of UTF-8 without NUL. The first
//   string is the sender's working folder (absolute), the others the files.
//   Nothing follows the last string; the whole is at most kMaxMessageBytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvapp::handover {

inline constexpr std::size_t kMaxFiles = 64;
inline constexpr std::size_t kMaxPathBytes = 4096;
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;

struct Request {
    std::string workingDir;         // absolute
    std::vector<std::string> files; // absolute, or relative to workingDir
};

// The bytes of a request; empty (and `reason` set) when it cannot be framed:
// too many files, an empty, over-long, non-UTF-8 or NUL-holding string, a
// working folder that is not absolute, or a whole past the limit.
std::string encode(const Request& request, std::string& reason);

// Reads a request, refusing (false, `reason` set, `request` unchanged)
// anything that is not exactly the layout above.
bool decode(std::string_view bytes, Request& request, std::string& reason);

// A file named on a command line as the path it names from `workingDir`
// (absolute) where that command ran: an absolute name stays, a relative one
// is joined to the folder, leading "./" dropped. A ".." is resolved as the
// file system resolves it (through a link, to the parent of where the link
// leads), so one file has one name; links themselves stay as named, and a
// path whose folders cannot be looked at stays as it is.
std::string absolutePath(const std::string& workingDir, const std::string& file);

// The files of a request as absolute paths, each checked to name an existing
// regular file once links are followed. False at the first that does not
// (a folder, a device, a pipe, a socket, a missing file), with `reason`
// naming it; then `files` is left unchanged. The paths keep the names the
// sender gave (joined to its folder), so a window titled after a link's
// name shows that name.
bool resolveFiles(const Request& request, std::vector<std::string>& files, std::string& reason);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::string_view bytes);

// A text fit for one log line: control characters and bytes that are not
// UTF-8 become "\xNN", and it is cut at `limit` bytes.
std::string printable(std::string_view bytes, std::size_t limit = 300);

} // namespace qvapp::handover
