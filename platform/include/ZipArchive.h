#pragma once
// Zip archives of the platform bridge: reading an archive's entry list from
// its central directory (to vet archives from outside before unzip touches
// the disk), and packing and unpacking with /usr/bin/zip and /usr/bin/unzip.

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

// Zips the content of `folder` recursively into `archive` (which must not
// exist yet), with names relative to `folder`. False with a reason when zip
// fails.
bool zipFolder(const std::string& folder, const std::string& archive, std::string& reason);

} // namespace qvzip
