/*
 * Describes one file, folder, in-memory text or resource of a transfer and tracks its digest,
 * state, error and reason. The type field decides how digest, size, time and existence are found:
 * files are examined on disk, buffers through their UTF-8 bytes. The digest is made on first
 * request and then kept, while size and time are taken afresh at each call. Failures are told
 * through return values or the error field, so callers have to check them.
 */
#include "FileItem.h"

#include "md5.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdio>

#include <sys/stat.h>

FileItem::FileItem() = default;

FileItem::FileItem(uint64_t itemId, const wxFileName& name, EFileType kind,
                   const std::string& permissions)
    : fileName(name), type(kind), perms(permissions), id(itemId)
{
}

FileItem::~FileItem() = default;

// Builds a folder path with "/" at both ends from base followed by path. For example, path "a\b"
// with base "x" gives "/x/a/b/", an empty path with base "x" gives "/x/", and two empty arguments
// give "/".
void FileItem::SetRelPath(const wxString& path, const wxString& base)
{
    if (path.empty() && base.empty()) {
        relPath = "/";
        return;
    }
    relPath = base;
    if (!relPath.StartsWith("/"))
        relPath.Prepend("/");
    if (!relPath.EndsWith("/"))
        relPath += "/";
    if (path.empty())
        return;
    wxString below = path;
    // Backslashes are turned first, so that the test for a leading separator sees them too. Just
    // one leading "/" is dropped, because relPath already ends with one.
    below.Replace("\\", "/");
    if (below.StartsWith("/"))
        below.Remove(0, 1);
    relPath += below;
    if (!relPath.EndsWith("/"))
        relPath += "/";
}

void FileItem::SetHash(const std::string& digest)
{
    // An empty digest is ignored, so a hash that is already present cannot be cleared this way.
    if (!digest.empty())
        hash = digest;
}

// A file or buffer that has a hash is not digested again, even if its content has changed since.
// The returned reference is to the member itself, so it follows later changes and ends with the
// item.
const std::string& FileItem::GetHash(bool utf8)
{
    switch (type) {
    case FT_FILE:
        // A file that cannot be digested is marked, not logged twice: the
        // digest routine has already said why.
        if (hash.empty() && !CalculateMD5())
            error = -1;
        break;
    case FT_BUFFER:
        if (hash.empty())
            CalculateMD5Buffer(utf8);
        break;
    case FT_FOLDER:
        // A folder has no content to digest, so a value stored through SetHash is dropped here. A
        // resource below keeps whatever was stored.
        hash.clear();
        break;
    case FT_RESOURCE:
        break;
    }
    return hash;
}

bool FileItem::CalculateMD5()
{
    if (type != FT_FILE || !fileName.FileExists())
        return false;
    // A failed digest leaves the hash empty, which is how GetHash knows to try again at its next
    // call.
    hash = CalculateMD5(fileName.GetFullPath());
    return !hash.empty();
}

// Returns 32 hexadecimal digits, or an empty string after logging the cause. Code 2 is used for a
// file that cannot be opened, code 3 for one that cannot be read or closed.
std::string FileItem::CalculateMD5(const wxString& path)
{
    std::FILE* file = std::fopen(path.fn_str(), "rb");
    if (!file) {
        wxLogError("md5 error: %s", md5_message(2));
        return std::string();
    }
    unsigned char digest[16];
    int code = md5_file(file, digest);
    // The file is closed whatever md5_file returned. A failed close counts as a read error only if
    // no earlier error is held, so the first cause is the one reported.
    if (std::fclose(file) != 0 && code == 0)
        code = 3;
    if (code != 0) {
        wxLogError("md5 error: %s", md5_message(code));
        return std::string();
    }
    char text[33];
    md5_digest_string(digest, text);
    return text;
}

void FileItem::CalculateMD5Buffer(bool /*utf8*/)
{
    // The flag chose between UTF-8 and the C library's multibyte encoding.
    // The worker never sets a locale, so the latter would be ASCII only and
    // lose every other text; and what is uploaded is the UTF-8 form. So the
    // digest is always of the UTF-8 bytes, the same bytes GetSize counts.
    if (type != FT_BUFFER)
        return;
    const std::string bytes = GetBufferBytes();
    if (bytes.empty() && !buffer.empty())
        return; // the text has no UTF-8 form (a lone surrogate)
    unsigned char digest[16];
    // An empty buffer reaches this point too and gets the digest of zero bytes, so its hash is not
    // left empty.
    md5_buffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    char text[33];
    md5_digest_string(digest, text);
    hash = text;
}

// Both the digest and the size are taken from these bytes, which keeps them in step. The length
// counts bytes, not characters: a text of one "é" gives 2.
std::string FileItem::GetBufferBytes() const
{
    const wxScopedCharBuffer bytes = buffer.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

wxString FileItem::GetFullName() const
{
    // A folder's name is held as its last directory component, with the file name part empty. A
    // folder without components falls through to that part.
    if (type == FT_FOLDER) {
        const wxArrayString& dirs = fileName.GetDirs();
        if (!dirs.empty())
            return dirs.Last();
    }
    return fileName.GetFullName();
}

wxString FileItem::GetExt(bool lower) const
{
    return lower ? fileName.GetExt().Lower() : fileName.GetExt();
}

bool FileItem::FileExists() const
{
    switch (type) {
    case FT_FILE:
    case FT_RESOURCE:
        return fileName.FileExists();
    case FT_FOLDER:
        return fileName.DirExists();
    case FT_BUFFER:
        break;
    }
    return false;
}

// Returns -1 for a file that cannot be examined, so code that sums sizes has to clamp the result.
// Folders and resources count as 0.
int64_t FileItem::GetSize() const
{
    switch (type) {
    case FT_FILE: {
        struct stat info;
        if (::stat(fileName.GetFullPath().fn_str(), &info) != 0)
            return -1;
        return static_cast<int64_t>(info.st_size);
    }
    case FT_BUFFER:
        return static_cast<int64_t>(GetBufferBytes().size());
    case FT_FOLDER:
    case FT_RESOURCE:
        break;
    }
    return 0;
}

// Returns whole seconds since 1970. The result is 0 for a resource or a path that cannot be
// examined, and -1 for a time outside the range accepted below.
int64_t FileItem::GetModificationTime() const
{
    int64_t milliseconds = 0;
    switch (type) {
    case FT_FILE:
    case FT_FOLDER: {
        // stat rather than the base library's file times, which log an error
        // for a file that went away; a missing time is simply 0 here.
        const wxString path = type == FT_FILE ? fileName.GetFullPath() : fileName.GetPath();
        struct stat info;
        if (::stat(path.fn_str(), &info) != 0)
            return 0;
        milliseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 +
                       static_cast<int64_t>(info.st_mtim.tv_nsec / 1000000);
        break;
    }
    case FT_BUFFER:
        milliseconds = wxDateTime::Now().GetValue().GetValue();
        break;
    case FT_RESOURCE:
        return 0;
    }
    if (milliseconds < 0)
        return -1;
    const int64_t seconds = milliseconds / 1000;
    // The upper limit itself is refused: 2147483646 is returned as it is, 2147483647 becomes -1.
    return seconds >= 2147483647 ? -1 : seconds;
}

bool FileItem::IsWritable() const
{
    return perms == "0666";
}

void FileItem::SetState(EFileItemState newState, int32_t newError)
{
    wxLogDebug("Set FileItem state for %s from %d to %d.", GetFullName(), static_cast<int>(state),
               static_cast<int>(newState));
    // A jump of more than one step forward, such as from 1 to 3, is logged but still carried out.
    // Steps back are not reported.
    if (static_cast<int64_t>(newState) - static_cast<int64_t>(state) > 1)
        wxLogError("Attempt to skip a state.");
    state = newState;
    // Zero means "leave the error alone" here. To clear an error, call SetError with 0 directly.
    if (newError != 0)
        SetError(newError);
}

void FileItem::SetError(int32_t newError)
{
    error = newError;
    wxLogDebug("Set FileItem error for %s to %d.", GetFullName(), static_cast<int>(newError));
}

void FileItem::SetReason(int32_t code, int32_t severity, const wxString& text)
{
    reasonCode = code;
    reasonSeverity = severity;
    reasonText = text;
}

int32_t FileItem::GetReason(int32_t& severity, wxString& text) const
{
    // Code 0 means that no reason is set, so severity and text are reset in the caller's variables
    // even if older values are still stored.
    if (reasonCode != 0) {
        severity = reasonSeverity;
        text = reasonText;
    } else {
        severity = 0;
        text.clear();
    }
    return reasonCode;
}
