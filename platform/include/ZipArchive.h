#pragma once
// Zip archives of the platform bridge: reading an archive's entry list from
// its central directory (to vet archives from outside before unzip touches
// the disk), and packing and unpacking with /usr/bin/zip and /usr/bin/unzip.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvzip {

struct ZipEntry {
    std::string name;        // as stored, "/"-separated
    bool isDirectory = false;
    bool isSymlink = false;  // stored with Unix symbolic-link attributes
};

// The entries of a zip archive (ZIP64 included), read from its central
// directory. False with a reason when the file cannot be read or is no
// well-formed zip archive.
bool readEntries(const std::string& archive, std::vector<ZipEntry>& entries, std::string& reason);

// Why an entry must not be unpacked: an absolute name, a ".." segment ("/"
// and "\" both count as separators), an empty or NUL-holding name, or a
// symbolic link. Empty when the entry is fine.
std::string unsafeReason(const ZipEntry& entry);

// Reads the archive and vets every entry; false with a reason at the first
// problem. An archive without entries is refused too when `requireEntries`.
bool vetArchive(const std::string& archive, bool requireEntries, std::string& reason);

// Vets the archive, then runs unzip with the archive, `members` (patterns of
// the entries to extract; all when empty) and "-d" `folder`. Nothing is
// written when the archive is refused. unzip's warnings (status 1) count as
// success; any other failure gives false with a reason.
bool unzipInto(const std::string& archive, const std::string& folder,
               const std::vector<std::string>& members, std::string& reason);

// What an archive from outside may expand to; checked against the central
// directory before anything is written, and again while inflating.
struct ExtractLimits {
    std::uint64_t maxEntries = 10000;
    std::uint64_t maxTotalBytes = 512ull << 20;
    // Entries above `ratioFloor` bytes may expand at most `maxRatio` times.
    std::uint64_t ratioFloor = 1ull << 20;
    std::uint64_t maxRatio = 200;
};

enum class ExtractStatus {
    Extracted,
    Refused,     // the archive is damaged, hostile or past the limits; nothing written
    WriteFailed, // sound archive, but this computer could not store it
};

struct ExtractResult {
    ExtractStatus status = ExtractStatus::Refused;
    std::string reason; // for the log and the user; never file content
    int error = 0;      // errno of a WriteFailed
    bool ok() const { return status == ExtractStatus::Extracted; }
};

// Which entries to extract, by their stored name; all when empty.
using EntryFilter = std::function<bool(const std::string& name)>;

// Extracts the archive's regular files and folders into `folder`, which
// must not exist yet (its parent must). The archive must be a regular file.
// Extraction goes into a fresh private scratch folder beside `folder`,
// which is checked with lstat before it is renamed to `folder`; on any
// failure nothing is left behind.
ExtractResult extractArchive(const std::string& archive, const std::string& folder,
                             const EntryFilter& filter = {},
                             const ExtractLimits& limits = ExtractLimits());

// Zips the content of `folder` recursively into `archive` (which must not
// exist yet), with names relative to `folder`. False with a reason when zip
// fails.
bool zipFolder(const std::string& folder, const std::string& archive, std::string& reason);

} // namespace qvzip
