#pragma once
// Which files a form may use as pictures. A project is outside input, and
// what it calls pictures ends up on the user's own web server with every
// export, so a picture is judged by its name and by its first bytes
// together: a plain file name (no "/", no leading "."), the extension png,
// jpg, jpeg, gif or webp in any case, and content that starts with the
// signature of that same family. A PNG named ".jpg" is refused too: a
// server decides how to serve a file by its extension, and a file whose
// name and content disagree was not made by a picture program.
//
// SVG is never a picture here: it can carry scripts and event handlers that
// run with the form's origin, and a sanitiser for it is more than the forms
// need.
//
// No wx, no state: every function may be called from any thread. Files are
// judged as they are: a symbolic link, a folder, a pipe or a device is not
// a picture, and only the first bytes of a file are read.

#include <cstddef>
#include <string>
#include <string_view>

namespace qvimages {

enum class Family { None, Png, Jpeg, Gif, Webp };

enum class Verdict {
    Accepted,
    BadName,     // not a plain file name with a picture extension
    Missing,     // nothing of that name
    NotAFile,    // a link, folder, pipe, device or socket
    Unreadable,  // could not be opened or read
    NotAPicture, // the first bytes show no picture (an empty file included)
    WrongFamily, // a picture, but not of the family its extension names
};

// The family a file name claims; None for a name that is not plain (empty,
// with a "/" or a NUL, starting with ".") or whose extension is none of the
// accepted ones.
Family familyOfName(std::string_view name);

// The family the first bytes of a file show; None when they show none.
Family familyOfContent(std::string_view head);

// The most bytes familyOfContent looks at.
constexpr std::size_t kSignatureLength = 12;

// Judges the entry `name` of the folder open as `folderFd` (AT_FDCWD: `name`
// is a path, and its last component is the name judged).
Verdict checkImageAt(int folderFd, const std::string& name);
// Judges the file at `path`; its last component is the name judged.
Verdict checkImage(const std::string& path);

// Opens the entry `name` of `folderFd` for reading when it is an accepted
// picture: a descriptor (close-on-exec, blocking, positioned at the start)
// the caller closes, so what is copied is the very file that was judged.
// -1 otherwise, with the reason in `verdict`.
int openImageAt(int folderFd, const std::string& name, Verdict& verdict);
// The same for the regular file at `path` (a link in its last component is
// refused) whose name was judged elsewhere: its content must show `family`.
int openImageContent(const std::string& path, Family family, Verdict& verdict);

// A short English reason for log lines ("not a picture", ...).
const char* describe(Verdict verdict);

} // namespace qvimages
