#include "ZipArchive.h"

#include "Desktop.h"
#include "FileOps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvzip {

namespace {

constexpr std::uint32_t kEndOfCentralDir = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndOfCentralDir = 0x06064b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMacOSX = 19;

std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t le64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

class Reader {
public:
    explicit Reader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st;
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = static_cast<std::uint64_t>(st.st_size);
        else
            m_ok = false;
    }
    ~Reader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool ok() const { return m_fd >= 0 && m_ok; }
    std::uint64_t size() const { return m_size; }

    bool read(std::uint64_t offset, size_t length, std::vector<unsigned char>& out) const
    {
        if (offset > m_size || length > m_size - offset)
            return false;
        out.resize(length);
        size_t done = 0;
        while (done < length) {
            ssize_t n = ::pread(m_fd, out.data() + done, length - done,
                                static_cast<off_t>(offset + done));
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_fd;
    bool m_ok = true;
    std::uint64_t m_size = 0;
};

} // namespace

bool readEntries(const std::string& archive, std::vector<ZipEntry>& entries, std::string& reason)
{
    entries.clear();
    Reader file(archive);
    if (!file.ok()) {
        reason = "cannot be read";
        return false;
    }
    if (file.size() < kEndRecordSize) {
        reason = "not a zip archive";
        return false;
    }

    // The end record sits at the end, before a comment of at most 64 KiB.
    const std::uint64_t tailSize = std::min<std::uint64_t>(file.size(), kEndRecordSize + kMaxCommentSize);
    const std::uint64_t tailStart = file.size() - tailSize;
    std::vector<unsigned char> tail;
    if (!file.read(tailStart, static_cast<size_t>(tailSize), tail)) {
        reason = "cannot be read";
        return false;
    }
    std::int64_t endPos = -1;
    for (std::int64_t i = static_cast<std::int64_t>(tail.size() - kEndRecordSize); i >= 0; --i) {
        const unsigned char* p = tail.data() + i;
        if (le32(p) == kEndOfCentralDir &&
            static_cast<size_t>(i) + kEndRecordSize + le16(p + 20) == tail.size()) {
            endPos = i;
            break;
        }
    }
    if (endPos < 0) {
        reason = "not a zip archive";
        return false;
    }
    const unsigned char* end = tail.data() + endPos;
    const std::uint64_t endOffset = tailStart + static_cast<std::uint64_t>(endPos);
    std::uint64_t count = le16(end + 10);
    std::uint64_t dirSize = le32(end + 12);
    std::uint64_t dirOffset = le32(end + 16);
    std::uint64_t dirEnd = endOffset; // where the central directory must stop

    if (count == 0xFFFF || dirSize == 0xFFFFFFFFu || dirOffset == 0xFFFFFFFFu) {
        std::vector<unsigned char> locator;
        if (endOffset < 20 || !file.read(endOffset - 20, 20, locator) ||
            le32(locator.data()) != kZip64Locator) {
            reason = "damaged ZIP64 directory";
            return false;
        }
        const std::uint64_t recordOffset = le64(locator.data() + 8);
        std::vector<unsigned char> record;
        if (!file.read(recordOffset, 56, record) || le32(record.data()) != kZip64EndOfCentralDir) {
            reason = "damaged ZIP64 directory";
            return false;
        }
        count = le64(record.data() + 32);
        dirSize = le64(record.data() + 40);
        dirOffset = le64(record.data() + 48);
        dirEnd = recordOffset;
    }

    if (dirSize > dirEnd) {
        reason = "damaged central directory";
        return false;
    }
    // Data put in front of the archive shifts every offset; like unzip, trust
    // the directory's position at the end of the file over its stated offset.
    const std::uint64_t dirStart = dirEnd - dirSize;
    (void)dirOffset;

    std::vector<unsigned char> dir;
    if (!file.read(dirStart, static_cast<size_t>(dirSize), dir)) {
        reason = "damaged central directory";
        return false;
    }
    size_t pos = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (pos + 46 > dir.size() || le32(dir.data() + pos) != kCentralHeader) {
            reason = "damaged central directory";
            return false;
        }
        const unsigned char* h = dir.data() + pos;
        const unsigned host = le16(h + 4) >> 8;
        const size_t nameLen = le16(h + 28);
        const size_t extraLen = le16(h + 30);
        const size_t commentLen = le16(h + 32);
        const std::uint32_t external = le32(h + 38);
        if (pos + 46 + nameLen + extraLen + commentLen > dir.size()) {
            reason = "damaged central directory";
            return false;
        }
        ZipEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(h + 46), nameLen);
        const unsigned mode = external >> 16;
        if ((host == kHostUnix || host == kHostMacOSX) && mode != 0) {
            entry.isSymlink = (mode & 0170000) == 0120000;
            entry.isDirectory = (mode & 0170000) == 0040000;
        }
        if (!entry.name.empty() && entry.name.back() == '/')
            entry.isDirectory = true;
        entries.push_back(std::move(entry));
        pos += 46 + nameLen + extraLen + commentLen;
    }
    // Entries beyond the stated count would be hidden from this check.
    if (pos != dir.size()) {
        reason = "damaged central directory";
        entries.clear();
        return false;
    }
    return true;
}

std::string unsafeReason(const ZipEntry& entry)
{
    const std::string& name = entry.name;
    if (name.empty())
        return "an entry without a name";
    if (name.find('\0') != std::string::npos)
        return "an entry name holding a NUL byte";
    if (entry.isSymlink)
        return "a symbolic link: " + name;
    if (name[0] == '/' || name[0] == '\\')
        return "an absolute entry: " + name;
    std::string::size_type start = 0;
    while (start <= name.size()) {
        std::string::size_type sep = name.find_first_of("/\\", start);
        if (sep == std::string::npos)
            sep = name.size();
        if (name.compare(start, sep - start, "..") == 0 && sep - start == 2)
            return "an entry outside the folder: " + name;
        start = sep + 1;
    }
    return std::string();
}

bool vetArchive(const std::string& archive, bool requireEntries, std::string& reason)
{
    std::vector<ZipEntry> entries;
    if (!readEntries(archive, entries, reason))
        return false;
    if (requireEntries && entries.empty()) {
        reason = "an empty archive";
        return false;
    }
    for (const ZipEntry& entry : entries) {
        reason = unsafeReason(entry);
        if (!reason.empty())
            return false;
    }
    return true;
}

bool unzipInto(const std::string& archive, const std::string& folder,
               const std::vector<std::string>& members, std::string& reason)
{
    if (!vetArchive(archive, false, reason))
        return false;
    std::vector<std::string> argv{"/usr/bin/unzip", archive};
    argv.insert(argv.end(), members.begin(), members.end());
    argv.push_back("-d");
    argv.push_back(folder);
    qvdesktop::ProcessResult result = qvdesktop::runProcess(argv);
    // Status 1: warnings only, everything was extracted.
    if (result.started && result.termSignal == 0 &&
        (result.exitStatus == 0 || result.exitStatus == 1))
        return true;
    reason = "unzip failed (" + result.describe() + ")";
    if (!result.errors.empty())
        reason += ": " + result.errors;
    return false;
}

bool zipFolder(const std::string& folder, const std::string& archive, std::string& reason)
{
    qvdesktop::ProcessOptions options;
    options.workingDir = folder;
    qvdesktop::ProcessResult result =
        qvdesktop::runProcess({"/usr/bin/zip", "-r", "-q", archive, "."}, options);
    if (result.succeeded() && qvfiles::isRegularFile(archive))
        return true;
    reason = "zip failed (" + result.describe() + ")";
    if (!result.errors.empty())
        reason += ": " + result.errors;
    return false;
}

} // namespace qvzip
