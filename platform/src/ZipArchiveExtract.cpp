// Extracting a vetted archive: inflating each entry with zlib into files
// this code creates itself, inside a private scratch folder that only
// becomes the target once a walk with lstat finds nothing in it but files
// and folders. No other program reads the archive, so no other reading of
// it can matter.

#include "FileOps.h"
#include "ZipArchiveInternal.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvzip {

namespace detail {

ExtractResult refused(const std::string& reason)
{
    ExtractResult result;
    result.status = ExtractStatus::Refused;
    result.reason = reason;
    return result;
}

ExtractResult writeFailed(int error, const std::string& what)
{
    ExtractResult result;
    result.status = ExtractStatus::WriteFailed;
    result.error = error;
    result.reason = what + " (" + std::strerror(error) + ")";
    return result;
}

// Reads one entry in 64 KB steps and hands each piece to `sink`, which returns 0 or an errno
// value. The CRC and the final size are settled after the sink has had the data, so a caller must
// throw the output away when the result is not ok; extractArchive does so by removing its scratch
// folder.
ExtractResult streamEntry(const ZipSource& source, const ZipEntry& entry, const Sink& sink)
{
    constexpr std::size_t kChunk = 64 * 1024;
    const std::string shown = shownName(entry.name);
    std::vector<unsigned char> in(kChunk);
    std::uint64_t offset = entry.dataOffset;
    std::uint64_t remaining = entry.compressedSize;
    std::uint64_t produced = 0;
    uLong crc = ::crc32(0L, Z_NULL, 0);

    auto readChunk = [&](std::size_t& got) {
        // The last piece is shorter: 100000 bytes come as 65536 and 34464.
        got = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, remaining));
        if (!source.readAt(offset, in.data(), got))
            return false;
        offset += got;
        remaining -= got;
        return true;
    };
    auto deliver = [&](const unsigned char* data, std::size_t length) -> ExtractResult {
        // produced does not exceed entry.size, so the difference cannot wrap. The test comes
        // before the sink, which therefore gets at most the declared size, the figure vetEntries
        // added up against the total limit.
        if (length > entry.size - produced)
            return refused("the entry " + shown + " expands beyond its declared size");
        crc = ::crc32(crc, data, static_cast<uInt>(length));
        produced += length;
        if (const int error = length ? sink(data, length) : 0)
            return writeFailed(error, "cannot write the entry " + shown);
        ExtractResult fine;
        fine.status = ExtractStatus::Extracted;
        return fine;
    };

    if (entry.method == 0) {
        while (remaining > 0) {
            std::size_t got = 0;
            if (!readChunk(got))
                return refused("the data of the entry " + shown + " cannot be read");
            ExtractResult step = deliver(in.data(), got);
            if (!step.ok())
                return step;
        }
    } else {
        z_stream stream{};
        // A negative window size tells zlib to expect bare deflate data, the form zip entries use,
        // without zlib's own header and checksum.
        if (::inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return writeFailed(ENOMEM, "cannot start inflating");
        // Frees the inflate state on each of the returns below. It is declared after the
        // successful start, so it does not run for a stream that was not set up.
        struct End {
            z_stream* s;
            ~End() { ::inflateEnd(s); }
        } end{&stream};
        std::vector<unsigned char> out(kChunk);
        bool finished = false;
        while (!finished) {
            if (stream.avail_in == 0 && remaining > 0) {
                std::size_t got = 0;
                if (!readChunk(got))
                    return refused("the data of the entry " + shown + " cannot be read");
                stream.next_in = in.data();
                stream.avail_in = static_cast<uInt>(got);
            }
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            const int status = ::inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR just says that no progress was possible with the buffers at hand, so it
            // is not damage by itself.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return refused("damaged compressed data in the entry " + shown);
            const std::size_t length = out.size() - stream.avail_out;
            ExtractResult step = deliver(out.data(), length);
            if (!step.ok())
                return step;
            finished = status == Z_STREAM_END;
            // No output, no input left in the buffer and none in the archive: another turn would
            // change nothing, and without this test a truncated stream would loop for ever.
            if (!finished && length == 0 && stream.avail_in == 0 && remaining == 0)
                return refused("the compressed data of the entry " + shown + " ends early");
        }
        // Bytes no inflate reaches are where a second story could hide.
        if (stream.avail_in != 0 || remaining != 0)
            return refused("the compressed data of the entry " + shown +
                           " has bytes after its end");
    }
    // Too much output was refused on the way, so a difference here means too little. An empty
    // stored entry skips the loop above and must have CRC 0.
    if (produced != entry.size)
        return refused("the entry " + shown + " is shorter than its declared size");
    if (static_cast<std::uint32_t>(crc) != entry.crc)
        return refused("the entry " + shown + " fails its CRC check");
    ExtractResult done;
    done.status = ExtractStatus::Extracted;
    return done;
}

} // namespace detail

namespace {

using detail::refused;
using detail::shownName;
using detail::writeFailed;

// Owns one descriptor, or none at -1. Declaring the moves rules out copies, so no two objects
// close the same number, which by then could belong to another file.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    int get() const { return m_fd; }
    // Gives up ownership without closing, for writeFile, which closes the file itself to see the
    // result.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Errors an archive's content can cause (vetting should have caught every
// one); all others are this computer's and are reported as write failures.
bool isContentError(int error)
{
    return error == EEXIST || error == ENOTDIR || error == EISDIR || error == ENAMETOOLONG ||
           error == ELOOP || error == EINVAL || error == EILSEQ;
}

ExtractResult failure(int error, const std::string& what)
{
    if (isContentError(error))
        return refused(what + " (" + std::strerror(error) + ")");
    return writeFailed(error, what);
}

ExtractResult success()
{
    ExtractResult result;
    result.status = ExtractStatus::Extracted;
    return result;
}

// The process's umask, read without changing it (umask() would change it
// for every thread for a moment).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Octal digits follow the name, and strtoul skips the blank in front: 0022 gives 022.
        // Where the line or /proc is missing, 022 is assumed.
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

// Opens (making it when missing) each folder of `parts` below `root`,
// never through a link; the last one's descriptor.
ExtractResult openFolders(int root, const std::vector<std::string>& parts, std::size_t count,
                          Fd& folder, const std::string& shown)
{
    // A duplicate, so that closing `current` on the way down leaves the caller's root open; with
    // count 0 this duplicate is what `folder` receives.
    Fd current(::dup(root));
    if (current.get() < 0)
        return writeFailed(errno, "cannot open the scratch folder");
    for (std::size_t i = 0; i < count; ++i) {
        // EEXIST is expected, as entries share folders. Whether the thing there is a real folder
        // is settled by openat, whose O_DIRECTORY and O_NOFOLLOW turn down files and links; going
        // one component at a time applies that to every level.
        if (::mkdirat(current.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST)
            return failure(errno, "cannot make the folder of " + shown);
        Fd next(::openat(current.get(), parts[i].c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return failure(errno, "cannot open the folder of " + shown);
        current = std::move(next);
    }
    folder = std::move(current);
    return success();
}

// Works on the descriptor itself when `name` is null, else on the path below it. Results are
// ignored, so a time that cannot be set does not fail the extraction. A negative mtime stands for
// unknown.
void setTime(int fd, const char* name, std::int64_t mtime)
{
    if (mtime < 0)
        return;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(mtime);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    if (name)
        ::utimensat(fd, name, times, AT_SYMLINK_NOFOLLOW);
    else
        ::futimens(fd, times);
}

// Makes the folders above the file, creates it and streams the entry into it. The name must have
// passed vetEntries: without at least one component, parts.size() - 1 would wrap. The mode stored
// in the archive is not applied; the file is created with 0666 less the umask.
ExtractResult writeFile(const ZipSource& source, int root, const ZipEntry& entry)
{
    const std::string shown = shownName(entry.name);
    const std::vector<std::string> parts = detail::nameComponents(entry.name);
    Fd folder;
    ExtractResult step = openFolders(root, parts, parts.size() - 1, folder, shown);
    if (!step.ok())
        return step;
    // O_EXCL and O_NOFOLLOW: whatever is already there, nothing is written
    // through it.
    Fd file(::openat(folder.get(), parts.back().c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // On a file system that ignores case, an archive holding both a.txt and A.txt ends here with
    // EEXIST, as vetting takes them for two names; failure turns that into a refusal.
    if (file.get() < 0)
        return failure(errno, "cannot create " + shown);
    const int fd = file.get();
    step = detail::streamEntry(source, entry, [fd](const unsigned char* data, std::size_t length) {
        while (length > 0) {
            const ssize_t n = ::write(fd, data, length);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            data += n;
            length -= static_cast<std::size_t>(n);
        }
        return 0;
    });
    if (!step.ok())
        return step;
    // After the last write, which would move the time again, and before close, while the
    // descriptor is still there.
    setTime(fd, nullptr, entry.mtime);
    // A network file system may report a failed write only here; the
    // descriptor is gone whatever close returns.
    if (::close(file.release()) != 0 && errno != EINTR)
        return writeFailed(errno, "cannot write " + shown);
    return success();
}

// Nothing but files and folders below `folder`: the second line behind
// the vetting, in case anything made a link or a device appear.
ExtractResult checkTree(int folder, const std::string& path, std::size_t depth)
{
    // Vetted names have at most 64 components, so a tree made from them stays under this bound,
    // which limits the recursion and the descriptors held open, one per level.
    if (depth > 128)
        return refused("the extracted tree is nested too deeply");
    std::vector<std::string> names;
    if (!qvfiles::listNamesAt(folder, names))
        return writeFailed(errno, "cannot check the extracted files");
    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return writeFailed(errno, "cannot check the extracted files");
        const std::string relative = path.empty() ? name : path + "/" + name;
        if (S_ISDIR(st.st_mode)) {
            Fd sub(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.get() < 0)
                return refused("the extracted folder " + shownName(relative) + " cannot be opened");
            ExtractResult inner = checkTree(sub.get(), relative, depth + 1);
            if (!inner.ok())
                return inner;
        } else if (!S_ISREG(st.st_mode)) {
            return refused("the extraction produced something other than a file or folder: " +
                           shownName(relative));
        }
    }
    return success();
}

// Removes everything below `folder` without following any link.
void removeContent(int folder)
{
    std::vector<std::string> names;
    // The result is not checked: whatever was listed is removed, and anything left over makes the
    // rmdir in removeScratch fail, so the folder then stays.
    qvfiles::listNamesAt(folder, names);
    for (const std::string& name : names)
        qvfiles::removeAt(folder, name);
}

void removeScratch(const std::string& scratch)
{
    Fd root(::open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() >= 0)
        removeContent(root.get());
    ::rmdir(scratch.c_str());
}

bool isEmptyFolder(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    // A folder that cannot be listed counts as not empty, so extractArchive reports it as in use
    // and does not replace it.
    if (!dir)
        return false;
    bool empty = true;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

// Reads and vets everything a reader can check without writing.
ExtractResult vetSource(const ZipSource& source, const ExtractLimits& limits,
                        std::vector<ZipEntry>& entries)
{
    std::string reason;
    if (!readEntries(source, entries, reason, limits) || !vetEntries(entries, limits, reason))
        return refused(reason);
    return success();
}

ExtractResult extractInto(const detail::FileSource& source, const std::vector<ZipEntry>& entries,
                          const EntryFilter& filter, int root)
{
    std::vector<const ZipEntry*> folders;
    for (const ZipEntry& entry : entries) {
        // An empty filter takes all. A folder entry turned down here is still made by openFolders
        // if an accepted entry lies below it, but without its stored time.
        if (filter && !filter(entry.name))
            continue;
        if (entry.isDirectory) {
            const std::vector<std::string> parts = detail::nameComponents(entry.name);
            Fd folder;
            ExtractResult step =
                openFolders(root, parts, parts.size(), folder, shownName(entry.name));
            if (!step.ok())
                return step;
            folders.push_back(&entry);
            continue;
        }
        ExtractResult step = writeFile(source, root, entry);
        if (!step.ok())
            return step;
    }
    // Folder times last: every file made inside a folder moves its time.
    for (const ZipEntry* entry : folders) {
        // Rebuilt from the components, so a//b/ becomes a/b. Setting one folder's time does not
        // move its parent's, so the order among the folders does not matter.
        std::string path;
        for (const std::string& part : detail::nameComponents(entry->name))
            path += (path.empty() ? "" : "/") + part;
        setTime(root, path.c_str(), entry->mtime);
    }
    return success();
}

} // namespace

// Runs the same reading, vetting and inflating as an extraction, with a sink that drops the data,
// so sizes and CRCs are checked without writing.
ExtractResult testArchive(const ZipSource& source, const ExtractLimits& limits)
{
    std::vector<ZipEntry> entries;
    ExtractResult result = vetSource(source, limits, entries);
    if (!result.ok())
        return result;
    for (const ZipEntry& entry : entries) {
        if (entry.isDirectory)
            continue;
        result =
            detail::streamEntry(source, entry, [](const unsigned char*, std::size_t) { return 0; });
        if (!result.ok())
            return result;
    }
    return result;
}

bool vetArchive(const std::string& archive, bool requireEntries, std::string& reason)
{
    detail::FileSource source(archive);
    if (!source.ok()) {
        reason = source.problem();
        return false;
    }
    std::vector<ZipEntry> entries;
    std::string ignored;
    // This first reading serves the test for emptiness; testArchive then reads the directory again
    // and vets it. On success, too, reason is replaced, by result.reason.
    if (!readEntries(source, entries, ignored)) {
        reason = ignored;
        return false;
    }
    if (requireEntries && entries.empty()) {
        reason = "an empty archive";
        return false;
    }
    const ExtractResult result = testArchive(source);
    reason = result.reason;
    return result.ok();
}

// The archive's directory is vetted before anything is created; the entries are then unpacked into
// a scratch folder beside the target, which is renamed into place. When a step fails, the scratch
// folder is removed and the target has not been touched.
ExtractResult extractArchive(const std::string& archive, const std::string& folder,
                             const EntryFilter& filter, const ExtractLimits& limits)
{
    detail::FileSource source(archive);
    if (!source.ok())
        return refused("the archive " + source.problem());
    std::vector<ZipEntry> entries;
    ExtractResult result = vetSource(source, limits, entries);
    if (!result.ok())
        return result;

    std::string target = folder;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    // For out/dir// the target is out/dir, its parent out and its last part dir; a bare dir has
    // the parent ".", and /data the parent "/". An empty name or a lone / leaves no last part and
    // is turned down.
    const std::string::size_type slash = target.rfind('/');
    const std::string parent =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
    if (last.empty() || last == "." || last == ".." || last == "/")
        return writeFailed(EINVAL, "no folder to extract into");
    struct stat st;
    // lstat, so a link counts as in use even if it points to an empty folder. A missing target or
    // an empty one goes on, as rename can replace an empty folder.
    if (::lstat(target.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode) || !isEmptyFolder(target))
            return writeFailed(EEXIST, "the folder to extract into is in use");
    } else if (errno != ENOENT) {
        return writeFailed(errno, "cannot reach the folder to extract into");
    }

    // Beside the target, as rename needs both on one file system. mkdtemp writes its own
    // characters over the X's, so from then on this string names the real folder.
    std::string scratch = parent + "/." + last + ".extract-XXXXXX";
    if (!::mkdtemp(scratch.data()))
        return writeFailed(errno, "cannot make a scratch folder");
    Fd root(::open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() < 0)
        result = writeFailed(errno, "cannot open the scratch folder");
    else
        result = extractInto(source, entries, filter, root.get());
    if (result.ok())
        result = checkTree(root.get(), std::string(), 0);
    // mkdtemp made the folder private; the result looks like any folder.
    if (result.ok() && ::fchmod(root.get(), 0777 & ~currentUmask()) != 0)
        result = writeFailed(errno, "cannot set up the extracted folder");
    // Last, so that the target appears with its content and mode complete. If it was filled in the
    // meantime, rename fails instead of mixing the two.
    if (result.ok() && ::rename(scratch.c_str(), target.c_str()) != 0)
        result = writeFailed(errno, "cannot move the extracted folder into place");
    root.reset();
    if (!result.ok())
        removeScratch(scratch);
    return result;
}

} // namespace qvzip
