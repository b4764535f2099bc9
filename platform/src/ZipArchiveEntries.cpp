// Vetting the entries of an archive from outside: each name must stay a
// plain path inside the target folder, each entry must become a file or a
// folder, and the archive as a whole must be one reading of one tree of a
// size this computer is willing to write.

#include "ZipArchiveInternal.h"

#include <map>
#include <set>

namespace qvzip {

namespace {

// Longer components fail at open (ENAMETOOLONG) half-way through.
constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxName = 4095;
// Extraction holds one descriptor per level while it checks the tree.
constexpr std::size_t kMaxDepth = 64;

} // namespace

namespace detail {

std::string shownName(const std::string& name)
{
    constexpr std::size_t kShown = 160;
    std::string text;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        text += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    if (text.size() > kShown) {
        std::size_t cut = kShown;
        // Never half a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut) + "...";
    }
    return "\"" + text + "\"";
}

std::vector<std::string> nameComponents(const std::string& name)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= name.size()) {
        std::string::size_type sep = name.find('/', start);
        if (sep == std::string::npos)
            sep = name.size();
        std::string part = name.substr(start, sep - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = sep + 1;
    }
    return parts;
}

} // namespace detail

std::string unsafeReason(const ZipEntry& entry)
{
    const std::string& name = entry.name;
    if (name.empty())
        return "an entry without a name";
    if (name.find('\0') != std::string::npos)
        return "an entry name holding a NUL byte";
    const std::string shown = detail::shownName(name);
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "an entry name holding a control character: " + shown;
    }
    if (entry.isSymlink)
        return "a symbolic link: " + shown;
    if (entry.isSpecial)
        return "a device, FIFO or socket: " + shown;
    if (name[0] == '/' || name[0] == '\\')
        return "an absolute entry: " + shown;
    // Windows tools read a backslash as a separator; on this side it would
    // be part of a name, so an archive meant one way lands the other.
    if (name.find('\\') != std::string::npos)
        return "an entry name with a backslash: " + shown;
    if (name.size() > kMaxName)
        return "an entry name too long: " + shown;
    const std::vector<std::string> parts = detail::nameComponents(name);
    if (parts.empty())
        return "an entry without a name";
    if (parts.size() > kMaxDepth)
        return "an entry nested too deeply: " + shown;
    for (const std::string& part : parts) {
        if (part == "..")
            return "an entry outside the folder: " + shown;
        if (part.size() > kMaxComponent)
            return "an entry name too long: " + shown;
    }
    return std::string();
}

bool vetEntries(const std::vector<ZipEntry>& entries, const ExtractLimits& limits,
                std::string& reason)
{
    if (entries.size() > limits.maxEntries) {
        reason = "more than " + std::to_string(limits.maxEntries) + " entries";
        return false;
    }
    // Normalised name -> whether it is a folder.
    std::map<std::string, bool> seen;
    std::set<std::string> folders;
    std::uint64_t total = 0;
    for (const ZipEntry& entry : entries) {
        reason = unsafeReason(entry);
        if (!reason.empty())
            return false;
        const std::string shown = detail::shownName(entry.name);
        if (entry.isDirectory && entry.size != 0) {
            reason = "a folder entry with content: " + shown;
            return false;
        }
        const std::vector<std::string> parts = detail::nameComponents(entry.name);
        std::string key;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0)
                key += '/';
            key += parts[i];
            if (i + 1 < parts.size())
                folders.insert(key);
        }
        // The second copy would either overwrite the first or be dropped,
        // and readers differ in which.
        if (!seen.emplace(key, entry.isDirectory).second) {
            reason = "an entry stored twice: " + shown;
            return false;
        }
        if (entry.size > limits.maxTotalBytes - total) {
            reason = "content larger than " + std::to_string(limits.maxTotalBytes >> 20) + " MB";
            return false;
        }
        total += entry.size;
        const bool overRatio = limits.maxRatio != 0 &&
                               entry.compressedSize <= UINT64_MAX / limits.maxRatio &&
                               entry.size > entry.compressedSize * limits.maxRatio;
        if (entry.size > limits.ratioFloor && overRatio) {
            reason = "the entry " + shown + " expands more than " +
                     std::to_string(limits.maxRatio) + " times";
            return false;
        }
    }
    for (const std::string& folder : folders) {
        const auto it = seen.find(folder);
        if (it != seen.end() && !it->second) {
            reason = "an entry that is a file and a folder: " + detail::shownName(folder);
            return false;
        }
    }
    return true;
}

} // namespace qvzip
