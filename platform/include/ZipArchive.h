#pragma once
// Zip archives of the platform bridge. Archives from outside (projects,
// themes, email templates) are read and extracted by our own reader: the
// directory is found, cross-checked and vetted before anything is written,
// data is inflated with zlib straight into a private scratch folder, and
// only regular files and folders ever come out. /usr/bin/zip still packs.
//
// Threading: nothing here keeps state between calls; any thread may call
// any function. Nothing here logs or shows anything: callers do, with the
// reasons handed back (which name entries, never their content).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvzip {

struct ZipEntry {
    std::string name;         // as stored, "/"-separated
    bool isDirectory = false; // a name ending in "/" or a folder's mode
    bool isSymlink = false;   // a symbolic link by its mode, whatever the "made by" system
    bool isSpecial = false;   // a device, FIFO or socket by its mode
    unsigned host = 0;        // the "made by" system of the central record
    std::uint32_t mode = 0;   // upper 16 bits of the external attributes
    std::uint16_t method = 0; // 0 stored, 8 deflated: nothing else is read
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t dataOffset = 0; // where the entry's data starts in the file
    std::int64_t mtime = -1;      // seconds since the epoch; -1 when unknown
};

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

// Where the archive's bytes come from. An archive named by path is opened
// once, as a regular file, and read through that descriptor only.
class ZipSource {
public:
    virtual ~ZipSource() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly `length` bytes at `offset`; false when they are not all there.
    virtual bool readAt(std::uint64_t offset, void* buffer, std::size_t length) const = 0;
};

// An archive held in memory (the fuzz target, tests).
class MemorySource : public ZipSource {
public:
    MemorySource(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data)), m_size(size)
    {
    }
    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, void* buffer, std::size_t length) const override;

private:
    const unsigned char* m_data;
    std::size_t m_size;
};

// The entries of a zip archive (ZIP64 included), read from its central
// directory and cross-checked with every local header. False with a reason
// when the file cannot be read, is no regular file, or is no zip archive
// this reader takes without doubt: more than one end record in the tail, a
// comment that does not end the file, a directory not where it says it is
// (data put in front of an archive is refused, not skipped), a local header
// that disagrees, data outside the file or overlapping, an encrypted entry,
// a method other than stored or deflated, more entries than `limits` allow.
// Unsafe names and types are listed, not refused: see unsafeReason.
bool readEntries(const ZipSource& source, std::vector<ZipEntry>& entries, std::string& reason,
                 const ExtractLimits& limits = ExtractLimits());
bool readEntries(const std::string& archive, std::vector<ZipEntry>& entries, std::string& reason);

// Why an entry must not be unpacked: an absolute name, a ".." segment, a
// backslash, an empty name or one holding NUL or control characters, a
// component too long for the file system, or anything that would become
// something other than a regular file or a folder (link, device, FIFO,
// socket). Empty when the entry is fine.
std::string unsafeReason(const ZipEntry& entry);

// The entries as a whole: each one safe, no name twice (after dropping "./"
// and a trailing "/"), no file that is also a folder of another entry, no
// folder entry with content, and the declared sizes within `limits`.
bool vetEntries(const std::vector<ZipEntry>& entries, const ExtractLimits& limits,
                std::string& reason);

// Everything extractArchive checks, without writing: the directory, the
// entries, and every entry inflated to its declared size and CRC. An
// archive without entries is refused too when `requireEntries`.
bool vetArchive(const std::string& archive, bool requireEntries, std::string& reason);
ExtractResult testArchive(const ZipSource& source, const ExtractLimits& limits = ExtractLimits());

// Extracts the archive's regular files and folders into `folder`, which
// must be missing or an empty folder (its parent must exist). The archive
// must be a regular file. Extraction goes into a fresh private scratch
// folder beside `folder`, which is checked with lstat before it is renamed
// to `folder`; on any failure nothing is left behind. Every entry is vetted
// (the filter only chooses what is written), and folders of the chosen
// entries are made as needed. Files get mode 0644 and folders 0755 (less
// the umask), with the archive's modification times.
ExtractResult extractArchive(const std::string& archive, const std::string& folder,
                             const EntryFilter& filter = {},
                             const ExtractLimits& limits = ExtractLimits());

// Zips the content of `folder` recursively into `archive` (which must not
// exist yet), with names relative to `folder`. False with a reason when zip
// fails.
bool zipFolder(const std::string& folder, const std::string& archive, std::string& reason);

} // namespace qvzip
