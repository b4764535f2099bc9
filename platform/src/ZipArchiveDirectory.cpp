// Reading an archive's central directory, the way that leaves no room for a
// second reading: one end record in the tail and no more, a directory
// exactly where the end record says, and every entry agreeing with its
// local header. Other zip readers resolve each of these doubts their own
// way; an archive that needs one resolved is refused.

#include "ZipArchiveInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvzip {

using detail::shownName;

namespace {

// Signatures as le32 reads them: the first stands in the file as the bytes 50 4b 03 04.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentralDir = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndOfCentralDir = 0x06064b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64RecordSize = 56;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// The comment length is a 16-bit field, so an end record that closes the file starts at most 22 +
// 65535 = 65557 bytes before its end.
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraTimestamp = 0x5455;
// Encrypted, strongly encrypted, or with the local headers masked.
constexpr std::uint16_t kEncryptionFlags = 0x0001 | 0x0040 | 0x2000;
constexpr std::uint16_t kDataDescriptorFlag = 0x0008;

std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p)
{
    // Each byte is widened before it is shifted: p[3] promoted to int and shifted by 24 would
    // overflow a signed value from 0x80 on.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t le64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// After a false return the bytes in `out` mean nothing. The lengths passed in are record sizes,
// the capped tail or sums of 16-bit fields, at most 3 * 65535 = 196605 bytes, so a damaged archive
// cannot ask for a huge buffer here.
bool readBytes(const ZipSource& source, std::uint64_t offset, std::size_t length,
               std::vector<unsigned char>& out)
{
    out.resize(length);
    return length == 0 || source.readAt(offset, out.data(), length);
}

// The extra fields of a central record, which must fill its extra area
// exactly.
struct Extra {
    std::uint16_t id;
    // Borrowed from the buffer given to splitExtras; it dangles once that buffer is refilled,
    // which readEntries does for each entry before splitting again.
    const unsigned char* data;
    std::size_t size;
};

// Walks id, length and data in turn. Nine bytes holding one field of length 5 fit (4 + 5), while a
// tenth byte would be left without a field header and fail the whole area. An empty area gives an
// empty list.
bool splitExtras(const unsigned char* p, std::size_t length, std::vector<Extra>& out)
{
    out.clear();
    std::size_t pos = 0;
    while (pos < length) {
        if (length - pos < 4)
            return false;
        const std::uint16_t id = le16(p + pos);
        const std::size_t size = le16(p + pos + 2);
        if (size > length - pos - 4)
            return false;
        out.push_back({id, p + pos + 4, size});
        pos += 4 + size;
    }
    return true;
}

// Local headers may carry padding after their extras (aligning tools put
// zeros there); only the ZIP64 sizes are looked for.
bool localZip64Sizes(const unsigned char* p, std::size_t length, std::uint64_t& size,
                     std::uint64_t& compressedSize)
{
    std::size_t pos = 0;
    // Zero padding reads as fields of id 0 and length 0 and is stepped over 4 bytes at a time; a
    // rest of one to three bytes ends the loop. pos cannot pass length, because each field is
    // checked to fit first.
    while (length - pos >= 4) {
        const std::uint16_t id = le16(p + pos);
        const std::size_t fieldSize = le16(p + pos + 2);
        if (fieldSize > length - pos - 4)
            return false;
        if (id == kExtraZip64) {
            // In a local header the field must carry both 8-byte sizes, uncompressed first, even
            // if a single 32-bit size overflowed; both outputs are replaced.
            if (fieldSize < 16)
                return false;
            size = le64(p + pos + 4);
            compressedSize = le64(p + pos + 12);
            return true;
        }
        pos += 4 + fieldSize;
    }
    return false;
}

// DOS times are local times, as unzip reads them.
std::int64_t dosTime(std::uint16_t time, std::uint16_t date)
{
    // A zero date counts as no time recorded; -1 makes setTime leave the file's time alone.
    if (date == 0)
        return -1;
    std::tm tm{};
    // Years count from 1980 while tm_year counts from 1900. The date 0x5A21 gives 45 + 80 = 125,
    // so 2025, month 1 (tm_mon 0) and day 1. Odd values such as month 0 are not refused; mktime
    // carries them over.
    tm.tm_year = ((date >> 9) & 0x7F) + 80;
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = (time >> 11) & 0x1F;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<std::int64_t>(t);
}

struct DirectoryPlace {
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Finds the end record, lets a ZIP64 record replace its fields when there is one, then checks that
// the directory reaches right up to the first end record. After true, offset + size lies inside
// the file and cannot overflow, which readEntries relies on for its bounds.
bool findDirectory(const ZipSource& source, DirectoryPlace& place, std::string& reason)
{
    const std::uint64_t fileSize = source.size();
    if (fileSize < kEndRecordSize) {
        reason = "not a zip archive";
        return false;
    }
    // Reads just the part where an end record can start: of a 100000-byte file the last 65557
    // bytes, from offset 34443 on. endPos is relative to that part, hence the tailStart added
    // later.
    const std::uint64_t tailSize =
        std::min<std::uint64_t>(fileSize, kEndRecordSize + kMaxCommentSize);
    const std::uint64_t tailStart = fileSize - tailSize;
    std::vector<unsigned char> tail;
    if (!readBytes(source, tailStart, static_cast<std::size_t>(tailSize), tail)) {
        reason = "cannot be read";
        return false;
    }

    // unzip takes the last signature, other readers the first whose comment
    // fits: with two candidates they may read two different archives.
    std::size_t endPos = 0;
    int candidates = 0;
    // The search does not stop at a match, because a second signature, even one inside the
    // comment, is cause for refusal. Positions with fewer than 22 bytes left cannot hold a record
    // and are left out.
    for (std::size_t i = 0; i + kEndRecordSize <= tail.size(); ++i) {
        if (le32(tail.data() + i) == kEndOfCentralDir) {
            endPos = i;
            ++candidates;
        }
    }
    if (candidates == 0) {
        reason = "not a zip archive";
        return false;
    }
    if (candidates > 1) {
        reason = "more than one end of central directory record";
        return false;
    }
    const unsigned char* end = tail.data() + endPos;
    // Record and comment must end exactly with the file: a record at tail position 100 with a
    // 5-byte comment needs a tail of 127 bytes. Bytes appended to the archive fail here too.
    if (endPos + kEndRecordSize + le16(end + 20) != tail.size()) {
        reason = "the archive comment does not end the file";
        return false;
    }
    const std::uint64_t endOffset = tailStart + endPos;
    const std::uint16_t disk = le16(end + 4);
    const std::uint16_t dirDisk = le16(end + 6);
    const std::uint16_t countOnDisk = le16(end + 8);
    place.count = le16(end + 10);
    place.size = le32(end + 12);
    place.offset = le32(end + 16);
    std::uint64_t dirEnd = endOffset;

    std::vector<unsigned char> locator;
    // The locator's presence decides, not overflowed fields in the end record. The order of the
    // tests matters: the offset check keeps the subtraction from wrapping, and the read must
    // succeed before locator has bytes to look at.
    const bool zip64 =
        endOffset >= kZip64LocatorSize &&
        readBytes(source, endOffset - kZip64LocatorSize, kZip64LocatorSize, locator) &&
        le32(locator.data()) == kZip64Locator;
    if (zip64) {
        const std::uint64_t recordOffset = le64(locator.data() + 8);
        const std::uint64_t locatorOffset = endOffset - kZip64LocatorSize;
        std::vector<unsigned char> record;
        // The record has to reach exactly to the locator. Its length field leaves out the first 12
        // bytes, so a 56-byte record must say 44. The tests depend on their order: offsets are
        // compared before they are subtracted, and the record is read before it is looked into.
        if (le32(locator.data() + 4) != 0 || le32(locator.data() + 16) > 1 ||
            recordOffset > locatorOffset || locatorOffset - recordOffset < kZip64RecordSize ||
            !readBytes(source, recordOffset, kZip64RecordSize, record) ||
            le32(record.data()) != kZip64EndOfCentralDir ||
            le64(record.data() + 4) != locatorOffset - recordOffset - 12 ||
            le32(record.data() + 16) != 0 || le32(record.data() + 20) != 0 ||
            le64(record.data() + 24) != le64(record.data() + 32)) {
            reason = "a damaged ZIP64 end record";
            return false;
        }
        // The small fields either overflowed or say the same.
        const std::uint64_t count = le64(record.data() + 32);
        const std::uint64_t size = le64(record.data() + 40);
        const std::uint64_t offset = le64(record.data() + 48);
        // A small field at its highest value defers to the ZIP64 one; another value must match it,
        // or a reader ignoring ZIP64 would see a different directory.
        if ((place.count != 0xFFFF && place.count != count) ||
            (countOnDisk != 0xFFFF && countOnDisk != count) ||
            (place.size != 0xFFFFFFFFu && place.size != size) ||
            (place.offset != 0xFFFFFFFFu && place.offset != offset) ||
            (disk != 0xFFFF && disk != 0) || (dirDisk != 0xFFFF && dirDisk != 0)) {
            reason = "a ZIP64 end record that disagrees with the end record";
            return false;
        }
        place.count = count;
        place.size = size;
        place.offset = offset;
        dirEnd = recordOffset;
    } else if (disk != 0 || dirDisk != 0 || countOnDisk != place.count) {
        reason = "a multi-part archive";
        return false;
    }

    // Data put in front of an archive shifts every offset; such files are
    // not what this application writes, and guessing the shift is one more
    // way two readers can disagree.
    if (place.offset > dirEnd || dirEnd - place.offset != place.size) {
        reason = "a central directory that is not where the end record says";
        return false;
    }
    return true;
}

// The local header must tell the same story as the central record.
bool checkLocalHeader(const ZipSource& source, ZipEntry& entry, std::uint64_t localOffset,
                      std::uint16_t flags, std::uint64_t dirOffset, std::string& reason)
{
    const std::string shown = shownName(entry.name);
    std::vector<unsigned char> header;
    // The entry must already hold its name, method, CRC and final 64-bit sizes, as the header is
    // compared with them. A local header has to start at least 30 bytes before the directory, so
    // it can lie neither in it nor behind it.
    if (localOffset > dirOffset || dirOffset - localOffset < kLocalHeaderSize ||
        !readBytes(source, localOffset, kLocalHeaderSize, header) ||
        le32(header.data()) != kLocalHeader) {
        reason = "no local header for the entry " + shown;
        return false;
    }
    const std::uint16_t localFlags = le16(header.data() + 6);
    const std::uint16_t localMethod = le16(header.data() + 8);
    const std::uint32_t localCrc = le32(header.data() + 14);
    std::uint64_t localCompressed = le32(header.data() + 18);
    std::uint64_t localSize = le32(header.data() + 22);
    const std::size_t nameLength = le16(header.data() + 26);
    const std::size_t extraLength = le16(header.data() + 28);
    const std::uint64_t dataOffset = localOffset + kLocalHeaderSize + nameLength + extraLength;
    std::vector<unsigned char> variable;
    if (dataOffset > dirOffset ||
        !readBytes(source, localOffset + kLocalHeaderSize, nameLength + extraLength, variable)) {
        reason = "a damaged local header for the entry " + shown;
        return false;
    }
    // Lengths are compared first, as std::equal reads as many bytes from `variable` as the name
    // has. The cast makes bytes above 0x7F compare equal where char is signed.
    if (nameLength != entry.name.size() ||
        !std::equal(entry.name.begin(), entry.name.end(), variable.begin(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
        reason = "a local header naming another entry than " + shown;
        return false;
    }
    if (localMethod != entry.method ||
        (localFlags & kEncryptionFlags) != (flags & kEncryptionFlags)) {
        reason = "a local header that disagrees with the directory for the entry " + shown;
        return false;
    }
    // With the descriptor flag the directory's sizes and CRC stand alone here, and streamEntry
    // holds the data to them later. Without it the header must repeat them, and either 32-bit size
    // at 0xFFFFFFFF sends both to the ZIP64 field.
    if (!(localFlags & kDataDescriptorFlag)) {
        if ((localCompressed == 0xFFFFFFFFu || localSize == 0xFFFFFFFFu) &&
            !localZip64Sizes(variable.data() + nameLength, extraLength, localSize,
                             localCompressed)) {
            reason = "a damaged ZIP64 local header for the entry " + shown;
            return false;
        }
        if (localCrc != entry.crc || localCompressed != entry.compressedSize ||
            localSize != entry.size) {
            reason =
                "a local header whose sizes or CRC disagree with the directory for the entry " +
                shown;
            return false;
        }
    }
    // dataOffset is known not to pass dirOffset, so the subtraction cannot wrap, whatever
    // compressedSize claims.
    if (entry.compressedSize > dirOffset - dataOffset) {
        reason = "the data of the entry " + shown + " runs past the end of the entries";
        return false;
    }
    entry.dataOffset = dataOffset;
    return true;
}

} // namespace

bool MemorySource::readAt(std::uint64_t offset, void* buffer, std::size_t length) const
{
    // offset + length could wrap for a huge offset; testing the offset first and then the length
    // against what is left cannot.
    if (offset > m_size || length > m_size - offset)
        return false;
    if (length != 0)
        std::memcpy(buffer, m_data + offset, length);
    return true;
}

namespace detail {

FileSource::FileSource(const std::string& path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Failure is reported through m_problem, not by throwing. m_ok is set as the last step, and
    // readAt refuses while it is false. The destructor closes the descriptor on the later failure
    // paths too.
    if (m_fd < 0) {
        m_problem = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return;
    }
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        m_problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        m_problem = "not a regular file";
        return;
    }
    // The flag was needed for the open alone; with the file known to be regular it is taken off
    // again, and the other status flags stay as they were.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        m_problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return;
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
    m_ok = true;
}

FileSource::~FileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSource::readAt(std::uint64_t offset, void* buffer, std::size_t length) const
{
    if (!m_ok || offset > m_size || length > m_size - offset)
        return false;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // pread takes its own offset, so the descriptor's position stays where it is. It may return
    // less than asked for, 4096 of 65536 bytes for instance, and the loop then asks for the rest.
    while (done < length) {
        const ssize_t n =
            ::pread(m_fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A file that shrinks under the reader is as damaged as a short one.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace detail

bool readEntries(const ZipSource& source, std::vector<ZipEntry>& entries, std::string& reason,
                 const ExtractLimits& limits)
{
    // On each failure below, entries is left empty, so a caller cannot go on with half a
    // directory.
    entries.clear();
    DirectoryPlace place;
    if (!findDirectory(source, place, reason))
        return false;
    if (place.count > limits.maxEntries) {
        reason = "more than " + std::to_string(limits.maxEntries) + " entries";
        return false;
    }
    // Each record takes at least 46 bytes, so a directory of 100 bytes can hold no more than 2.
    // Checked before reserve, this keeps a false count from claiming memory the archive could not
    // back.
    if (place.count > place.size / kCentralHeaderSize) {
        reason = "a damaged central directory";
        return false;
    }

    struct Span {
        std::uint64_t start, end;
    };
    std::vector<Span> spans;
    std::vector<Extra> extras;
    std::vector<unsigned char> header, variable;
    std::uint64_t pos = place.offset;
    const std::uint64_t dirEnd = place.offset + place.size;
    entries.reserve(static_cast<std::size_t>(place.count));
    for (std::uint64_t i = 0; i < place.count; ++i) {
        // pos moves by lengths already checked against dirEnd, so dirEnd - pos cannot wrap.
        if (dirEnd - pos < kCentralHeaderSize ||
            !readBytes(source, pos, kCentralHeaderSize, header) ||
            le32(header.data()) != kCentralHeader) {
            reason = "a damaged central directory";
            entries.clear();
            return false;
        }
        const unsigned char* h = header.data();
        const std::size_t nameLength = le16(h + 28);
        const std::size_t extraLength = le16(h + 30);
        const std::size_t commentLength = le16(h + 32);
        const std::size_t variableLength = nameLength + extraLength + commentLength;
        if (dirEnd - pos - kCentralHeaderSize < variableLength ||
            !readBytes(source, pos + kCentralHeaderSize, variableLength, variable)) {
            reason = "a damaged central directory";
            entries.clear();
            return false;
        }
        pos += kCentralHeaderSize + variableLength;

        ZipEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(variable.data()), nameLength);
        const std::string shown = shownName(entry.name);
        entry.host = le16(h + 4) >> 8;
        const std::uint16_t flags = le16(h + 8);
        entry.method = le16(h + 10);
        entry.crc = le32(h + 16);
        entry.compressedSize = le32(h + 20);
        entry.size = le32(h + 24);
        std::uint64_t diskStart = le16(h + 34);
        // The upper half of the external attributes holds a Unix mode: 0x81A40000 gives 0100644, a
        // regular file. A 0 there, no type at all, passes the type tests below.
        entry.mode = le32(h + 38) >> 16;
        std::uint64_t localOffset = le32(h + 42);

        if (!splitExtras(variable.data() + nameLength, extraLength, extras)) {
            reason = "damaged extra fields for the entry " + shown;
            entries.clear();
            return false;
        }
        std::int64_t utcTime = -1;
        for (const Extra& extra : extras) {
            if (extra.id == kExtraZip64) {
                // Only the overflowed fields are there, in this order.
                std::size_t at = 0;
                // Takes the next value from the ZIP64 field. With just the compressed size
                // overflowed, the first 8 bytes are that size; a field too short for what is asked
                // fails.
                auto take = [&](std::uint64_t& field, std::size_t width) {
                    if (extra.size - at < width)
                        return false;
                    field = width == 8 ? le64(extra.data + at) : le32(extra.data + at);
                    at += width;
                    return true;
                };
                if ((entry.size == 0xFFFFFFFFu && !take(entry.size, 8)) ||
                    (entry.compressedSize == 0xFFFFFFFFu && !take(entry.compressedSize, 8)) ||
                    (localOffset == 0xFFFFFFFFu && !take(localOffset, 8)) ||
                    (diskStart == 0xFFFF && !take(diskStart, 4))) {
                    reason = "a damaged ZIP64 field for the entry " + shown;
                    entries.clear();
                    return false;
                }
            } else if (extra.id == kExtraTimestamp && extra.size >= 5 && (extra.data[0] & 1)) {
                // Read as signed 32-bit seconds: a value from 0x80000000 on turns negative, and
                // the DOS time is used instead.
                utcTime = static_cast<std::int32_t>(le32(extra.data + 1));
            }
        }
        entry.mtime = utcTime >= 0 ? utcTime : dosTime(le16(h + 12), le16(h + 14));

        if (diskStart != 0) {
            reason = "a multi-part archive";
            entries.clear();
            return false;
        }
        if (flags & kEncryptionFlags) {
            reason = "the entry " + shown + " is encrypted";
            entries.clear();
            return false;
        }
        if (entry.method != 0 && entry.method != 8) {
            reason =
                "the entry " + shown + " uses compression method " + std::to_string(entry.method);
            entries.clear();
            return false;
        }
        if (entry.method == 0 && entry.compressedSize != entry.size) {
            reason = "the stored entry " + shown + " has two sizes";
            entries.clear();
            return false;
        }

        // Whatever system made the archive, the mode decides what the entry
        // would become; a type that is neither file nor folder is flagged.
        const std::uint32_t type = entry.mode & 0170000;
        entry.isSymlink = type == 0120000;
        entry.isSpecial = type != 0 && type != 0100000 && type != 0040000 && !entry.isSymlink;
        // A trailing slash marks a folder even when no Unix mode was stored, so either sign
        // counts.
        entry.isDirectory = type == 0040000 || (!entry.name.empty() && entry.name.back() == '/');

        if (!checkLocalHeader(source, entry, localOffset, flags, place.offset, reason)) {
            entries.clear();
            return false;
        }
        spans.push_back({localOffset, entry.dataOffset + entry.compressedSize});
        entries.push_back(std::move(entry));
    }
    // Entries beyond the stated count would be seen by one reader only.
    if (pos != dirEnd) {
        reason = "a central directory with more than its stated entries";
        entries.clear();
        return false;
    }
    // Entries sharing their bytes multiply what a small file expands to.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    // Once sorted by start, comparing neighbours is enough: if each span starts no earlier than
    // the one before it ends, no two share a byte. Spans 0 to 100 and 100 to 180 pass; 0 to 100
    // and 99 to 180 do not. Two records naming the same local header fail here.
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].start < spans[i - 1].end) {
            reason = "entries that overlap";
            entries.clear();
            return false;
        }
    }
    return true;
}

bool readEntries(const std::string& archive, std::vector<ZipEntry>& entries, std::string& reason)
{
    // Cleared here as well, since a source that did not open returns before the other overload
    // runs. That overload, called without limits, uses its default ones.
    entries.clear();
    detail::FileSource source(archive);
    if (!source.ok()) {
        reason = source.problem();
        return false;
    }
    return readEntries(source, entries, reason);
}

} // namespace qvzip
