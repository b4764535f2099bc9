/*
 * Packs a working folder and a list of file names into one byte message, unpacks it, and turns the
 * names into absolute paths of existing regular files. encode and decode put each string through
 * the same checks, so neither side lets through what the other would refuse. resolveFiles is the
 * later step that looks at the disk, going through absolutePath for each name. Failures come back
 * as a reason in words, and decode and resolveFiles fill their results only once everything has
 * passed.
 */
#include "HandOverMessage.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>

namespace qvapp::handover {

namespace {

constexpr std::string_view kMagic = "QVHO";
constexpr unsigned char kVersion = 1;

// The length of the UTF-8 sequence starting at `at`, or 0 when it is not one.
std::size_t utf8Sequence(std::string_view bytes, std::size_t at)
{
    // The caller must pass an `at` inside the bytes, because the lead byte is read without a
    // check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t value = 0;
    // C0 and C1 are left out because they could only start overlong forms, which is why the check
    // at the end has no case for two bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    // Each following byte adds six bits. For E2 82 AC the value goes from 2 to 130 to 8364, which
    // is U+20AC.
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) ||
        (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    return length;
}

// Empty when the string may travel, else why not.
std::string checkString(std::string_view text, const char* what)
{
    if (text.empty())
        return std::string(what) + " is empty";
    if (text.size() > kMaxPathBytes)
        return std::string(what) + " is longer than " + std::to_string(kMaxPathBytes) + " bytes";
    // The system calls take C strings, so a name with a NUL inside would be cut there and reach
    // another file.
    if (text.find('\0') != std::string_view::npos)
        return std::string(what) + " holds a NUL byte";
    if (!isUtf8(text))
        return std::string(what) + " is not UTF-8";
    return std::string();
}

// Two bytes, high one first: 300 becomes 01 2C. Higher bits are dropped, so the value must not
// pass 65535; the limits on files and path bytes have to stay within that.
void putLength(std::string& out, std::size_t value)
{
    out.push_back(static_cast<char>((value >> 8) & 0xFFu));
    out.push_back(static_cast<char>(value & 0xFFu));
}

// Walks over the message without copying: the views it hands out point into the caller's bytes and
// live only as long as those. A read that fails leaves the position where it was.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    bool length(std::size_t& value)
    {
        // The position never passes the end, so this subtraction cannot wrap around.
        if (m_bytes.size() - m_at < 2)
            return false;
        value = (static_cast<std::size_t>(static_cast<unsigned char>(m_bytes[m_at])) << 8) |
                static_cast<unsigned char>(m_bytes[m_at + 1]);
        m_at += 2;
        return true;
    }
    bool take(std::size_t count, std::string_view& out)
    {
        if (m_bytes.size() - m_at < count)
            return false;
        out = m_bytes.substr(m_at, count);
        m_at += count;
        return true;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

} // namespace

bool isUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8Sequence(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// Makes bytes fit to show in a message: control characters and bytes that are not UTF-8 become
// escapes, so a newline turns into \x0a. The limit is tested before each piece, so the result may
// pass it by the rest of the last piece and the three dots.
std::string printable(std::string_view bytes, std::size_t limit)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size() && out.size() < limit) {
        const std::size_t length = utf8Sequence(bytes, at);
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            out += "\\x";
            out.push_back(digits[lead >> 4]);
            out.push_back(digits[lead & 0x0Fu]);
            // Only one byte is skipped, so reading picks up again at the next valid sequence.
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    if (at < bytes.size())
        out += "...";
    return out;
}

// Returns an empty string and a reason on failure; on success the reason is left empty. A request
// without files is valid.
std::string encode(const Request& request, std::string& reason)
{
    if (request.files.size() > kMaxFiles) {
        reason = "more than " + std::to_string(kMaxFiles) + " files";
        return std::string();
    }
    reason = checkString(request.workingDir, "the working folder");
    // front() needs a string that is not empty, which checkString has just made sure of.
    if (reason.empty() && request.workingDir.front() != '/')
        reason = "the working folder is not absolute";
    for (std::size_t i = 0; i < request.files.size() && reason.empty(); ++i)
        reason = checkString(request.files[i], "a file name");
    if (!reason.empty())
        return std::string();

    // Layout: magic, version, number of files, then the folder and each file with its length
    // before it. Folder "/a" with the file "b" takes 4 + 1 + 2 + (2 + 2) + (2 + 1) = 14 bytes.
    std::string out(kMagic);
    out.push_back(static_cast<char>(kVersion));
    putLength(out, request.files.size());
    putLength(out, request.workingDir.size());
    out += request.workingDir;
    for (const std::string& file : request.files) {
        putLength(out, file.size());
        out += file;
    }
    // Strings that each keep to their own limit can still add up to too much.
    if (out.size() > kMaxMessageBytes) {
        reason = "the message would be longer than " + std::to_string(kMaxMessageBytes) + " bytes";
        return std::string();
    }
    return out;
}

bool decode(std::string_view bytes, Request& request, std::string& reason)
{
    if (bytes.size() > kMaxMessageBytes) {
        reason = "the message is longer than " + std::to_string(kMaxMessageBytes) + " bytes";
        return false;
    }
    Reader reader(bytes);
    std::string_view magic;
    std::string_view version;
    if (!reader.take(kMagic.size(), magic) || magic != kMagic || !reader.take(1, version)) {
        reason = "the message is not a list of files";
        return false;
    }
    if (static_cast<unsigned char>(version[0]) != kVersion) {
        reason = "the message has version " +
                 std::to_string(static_cast<unsigned char>(version[0])) + ", not " +
                 std::to_string(kVersion);
        return false;
    }
    std::size_t count = 0;
    if (!reader.length(count)) {
        reason = "the message ends before its number of files";
        return false;
    }
    if (count > kMaxFiles) {
        reason = "the message names " + std::to_string(count) + " files, more than " +
                 std::to_string(kMaxFiles);
        return false;
    }
    Request read;
    // One round more than there are files: string 0 is the working folder, which the count does
    // not include.
    for (std::size_t i = 0; i <= count; ++i) {
        const char* what = i == 0 ? "the working folder" : "a file name";
        std::size_t length = 0;
        std::string_view text;
        if (!reader.length(length) || !reader.take(length, text)) {
            reason = "the message ends inside its strings";
            return false;
        }
        reason = checkString(text, what);
        if (!reason.empty())
            return false;
        if (i == 0)
            read.workingDir = std::string(text);
        else
            read.files.emplace_back(text);
    }
    // Bytes left over mean the count and the content disagree, so the whole message is refused.
    if (!reader.atEnd()) {
        reason = "the message goes on after its last file";
        return false;
    }
    if (read.workingDir.front() != '/') {
        reason = "the working folder is not absolute";
        return false;
    }
    // Until here the caller's request is untouched, so a refused message never leaves it half
    // filled.
    request = std::move(read);
    reason.clear();
    return true;
}

namespace {

// Empty pieces are dropped, so "/a//b/" gives "a" and "b".
std::vector<std::string> components(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > at)
            parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path.empty() ? "/" : path;
}

// An absolute path without its ".." (and ".") components, each taken as the
// file system takes it: the parent of a folder reached through a link is the
// parent of where the link leads, not the folder the link sits in. A path
// whose folders cannot all be looked at is left as it is, for opening it to
// report what is wrong with it.
std::string withoutParentSteps(const std::string& absolute)
{
    std::vector<std::string> parts;
    for (const std::string& part : components(absolute)) {
        if (part == ".")
            continue;
        if (part != "..") {
            parts.push_back(part);
            continue;
        }
        if (parts.empty())
            continue; // the root is its own parent
        const std::string folder = joined(parts);
        // stat tells whether the folder exists and is one, following links; lstat then tells
        // whether its last component is itself a link.
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return absolute;
        if (::lstat(folder.c_str(), &info) != 0)
            return absolute;
        if (S_ISLNK(info.st_mode)) {
            char real[PATH_MAX];
            if (::realpath(folder.c_str(), real) == nullptr)
                return absolute;
            // With "/a/link" leading to "/x/y", "/a/link/../f" continues from "/x/y" and ends as
            // "/x/f".
            parts = components(real);
        }
        // A link may lead to the root, which leaves no components to remove.
        if (!parts.empty())
            parts.pop_back();
    }
    return joined(parts);
}

} // namespace

std::string absolutePath(const std::string& workingDir, const std::string& file)
{
    if (file.empty())
        return file;
    std::string path;
    if (file.front() == '/') {
        path = file;
    } else {
        std::string_view rest = file;
        // Leading "./" steps go together with the slashes after them: ".//./a" becomes "a". A bare
        // "./" stays as it is.
        while (rest.size() > 2 && rest.substr(0, 2) == "./") {
            const std::size_t next = rest.find_first_not_of('/', 2);
            rest.remove_prefix(next == std::string_view::npos ? rest.size() : next);
        }
        path = workingDir;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += rest;
    }
    // One file named two ways (".../forms/../x/Rel.qv" and ".../x/Rel.qv")
    // would be two entries of the recent projects.
    const std::vector<std::string> parts = components(path);
    // Whole components are compared, so a name like "a..b" does not count. A path without ".." is
    // returned as written, with no look at the disk.
    for (const std::string& part : parts)
        if (part == "..")
            return withoutParentSteps(path);
    return path;
}

// All or nothing: one bad name refuses the whole request and leaves `files` as it was. An empty
// list succeeds and clears it.
bool resolveFiles(const Request& request, std::vector<std::string>& files, std::string& reason)
{
    if (request.workingDir.empty() || request.workingDir.front() != '/') {
        reason = "the working folder is not absolute";
        return false;
    }
    std::vector<std::string> resolved;
    for (const std::string& file : request.files) {
        if (file.empty()) {
            reason = "a file name is empty";
            return false;
        }
        std::string path = absolutePath(request.workingDir, file);
        // stat follows every link, so this is what opening the path reaches.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            // The path may hold control characters, which checkString lets through, so it is made
            // printable first.
            reason = "\"" + printable(path) + "\" does not exist or cannot be reached";
            return false;
        }
        // A link to a regular file passes; a folder, a device or a pipe does not.
        if (!S_ISREG(info.st_mode)) {
            reason = "\"" + printable(path) + "\" is not a regular file";
            return false;
        }
        resolved.push_back(std::move(path));
    }
    files = std::move(resolved);
    reason.clear();
    return true;
}

} // namespace qvapp::handover
