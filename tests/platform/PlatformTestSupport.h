#pragma once
// Shared helpers of the platform tests: an environment of temporary roots
// (resources copied from the fixture tree, XDG data and cache folders, HOME),
// recorders for the system log and the error presenter, and a small zip
// writer for archives the zip program will not make (".." entries, links,
// lying sizes, hidden end records).

#include "Desktop.h"
#include "FileOps.h"
#include "ProductNames.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvplatformtest {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Collects what the platform bridge logs and shows while it lives.
class Recorders {
public:
    Recorders()
    {
        m_oldSink = qvdesktop::setSystemLogSink([this](const wxString& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.push_back(line);
        });
        m_oldPresenter = qvdesktop::setErrorPresenter([this](const wxString& text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_errors.push_back(text);
        });
    }
    ~Recorders()
    {
        qvdesktop::setSystemLogSink(m_oldSink);
        qvdesktop::setErrorPresenter(m_oldPresenter);
    }
    Recorders(const Recorders&) = delete;
    Recorders& operator=(const Recorders&) = delete;

    std::vector<wxString> log() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    std::vector<wxString> errors() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }
    bool logged(const wxString& part) const
    {
        for (const wxString& line : log())
            if (line.Contains(part))
                return true;
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<wxString> m_log;
    std::vector<wxString> m_errors;
    qvdesktop::LogSink m_oldSink;
    qvdesktop::ErrorPresenter m_oldPresenter;
};

// A fresh set of roots for every test: R (a copy of the fixture resources),
// the XDG data and cache folders and HOME, all in one temporary folder.
class PlatformTest : public ::testing::Test {
protected:
    PlatformTest()
        : res(tmp.file("res")), dataHome(tmp.file("data")), cacheHome(tmp.file("cache")),
          home(tmp.file("home")), envRes("QUORVEL_RESOURCES", res),
          envData("XDG_DATA_HOME", dataHome), envCache("XDG_CACHE_HOME", cacheHome),
          envHome("HOME", home)
    {
        fs::copy(std::string(QUORVEL_TEST_DATA) + "/resources", res, fs::copy_options::recursive);
        fs::create_directories(home);
    }

    std::string product() const { return QVProduct::Name; }
    // U, W and P as the tests expect them.
    std::string userDir() const { return dataHome + "/" + QVProduct::MakerName + "/" + product(); }
    std::string perProcessDir() const
    {
        return cacheHome + "/" + QVProduct::MakerName + "/" + product() + "/" +
               std::to_string(::getpid());
    }
    std::string workDir() const { return perProcessDir() + "/" + QVProduct::ProgramName; }
    std::string compresDir() const { return workDir() + "/compres"; }

    qvtest::TempDir tmp;
    std::string res, dataHome, cacheHome, home;
    ScopedEnv envRes, envData, envCache, envHome;
    Recorders recorders;
};

inline std::string readFile(const std::string& path)
{
    return qvtest::readFile(path);
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(qvtest::writeFile(path, bytes)) << path;
}

// Sets a file's modification time to `seconds` after the epoch.
inline void setMTime(const std::string& path, long seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
}

// Every file and folder below `root`, as relative paths ("a/", "a/b.txt"),
// sorted. Folders end in "/".
inline std::vector<std::string> treeOf(const std::string& root)
{
    std::vector<std::string> items;
    if (!fs::exists(root))
        return items;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(entry.path(), root).string();
        if (entry.is_directory() && !entry.is_symlink())
            rel += "/";
        items.push_back(rel);
    }
    std::sort(items.begin(), items.end());
    return items;
}

// The name of the one storage folder a manual export made in the form
// folder ("storage-" and 32 hexadecimal digits); empty when there is not
// exactly one.
inline std::string storageNameIn(const std::string& formFolder)
{
    std::vector<std::string> names;
    if (fs::is_directory(formFolder))
        for (const auto& entry : fs::directory_iterator(formFolder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 40 && name.rfind("storage-", 0) == 0 &&
                name.find_first_not_of("0123456789abcdef", 8) == std::string::npos)
                names.push_back(name);
        }
    return names.size() == 1 ? names.front() : std::string();
}

// treeOf for an export: a storage folder's random name shows as
// "storage-*", and the empty index pages every folder of a manual export's
// form folder gets are left out (their own test checks them).
inline std::vector<std::string> exportTreeOf(const std::string& root)
{
    std::vector<std::string> items;
    for (std::string item : treeOf(root)) {
        const std::string::size_type slash = item.rfind('/', item.size() - 2);
        const std::string last = item.substr(slash == std::string::npos ? 0 : slash + 1);
        if (last == "index.html")
            continue;
        const std::string::size_type at = item.find("storage-");
        if (at != std::string::npos && item.size() >= at + 40)
            item.replace(at + 8, 32, "*");
        items.push_back(item);
    }
    std::sort(items.begin(), items.end());
    return items;
}

// ---------------------------------------------------------------------------
// A zip writer for the archives the zip program will not make: ".."
// entries, links and devices for any "made by" system, data that lies
// about its size or CRC, local headers that disagree with the directory,
// end records hidden in comments, ZIP64 end records.

struct RawEntry {
    std::string name;
    std::string data;
    std::uint32_t mode = 0100644; // Unix mode: 0120777 makes a symbolic link
    unsigned host = 3;            // "made by": 0 MS-DOS, 3 Unix, 5 Atari, 19 OS X, ...
    std::uint16_t method = 0;     // 0 stores `data`, 8 deflates it
    std::uint16_t flags = 0;
    // What the headers declare when it is not the truth about `data`.
    std::optional<std::uint32_t> crc = std::nullopt;
    std::optional<std::uint32_t> size = std::nullopt;
    std::optional<std::string> packed = std::nullopt; // the stored bytes, in place of `data` packed
    // The local header's own story, where it differs from the directory's.
    std::optional<std::string> localName = std::nullopt;
    std::optional<std::uint16_t> localMethod = std::nullopt;
    std::optional<std::uint16_t> localFlags = std::nullopt;
    std::optional<std::uint32_t> localCrc = std::nullopt;
    std::optional<std::uint32_t> localSize = std::nullopt;
};

inline std::uint32_t crc32Of(const std::string& data)
{
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

inline void put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline void put64(std::string& out, std::uint64_t v)
{
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

// Raw deflate (no zlib header), as zip stores it.
inline std::string deflateRaw(const std::string& data)
{
    z_stream s{};
    EXPECT_EQ(Z_OK, ::deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
    std::string out(::deflateBound(&s, data.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, ::deflate(&s, Z_FINISH));
    out.resize(s.total_out);
    ::deflateEnd(&s);
    return out;
}

// `size` zero bytes deflated, made in pieces so that the zeros are never
// all in memory; `crc` gets their CRC.
inline std::string deflatedZeros(std::uint64_t size, std::uint32_t& crc)
{
    const std::string zeros(1 << 20, '\0');
    z_stream s{};
    EXPECT_EQ(Z_OK, ::deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_RLE));
    std::string out;
    std::string buffer(1 << 16, '\0');
    uLong sum = ::crc32(0L, Z_NULL, 0);
    for (std::uint64_t left = size;;) {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        left -= piece;
        sum = ::crc32(sum, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(piece));
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        s.avail_in = static_cast<uInt>(piece);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            s.next_out = reinterpret_cast<Bytef*>(buffer.data());
            s.avail_out = static_cast<uInt>(buffer.size());
            status = ::deflate(&s, flush);
            out.append(buffer.data(), buffer.size() - s.avail_out);
        } while (s.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        if (left == 0)
            break;
    }
    ::deflateEnd(&s);
    crc = static_cast<std::uint32_t>(sum);
    return out;
}

class ZipBuilder {
public:
    // Writes the entry's local header and data, and keeps its central record.
    ZipBuilder& add(const RawEntry& e)
    {
        const std::uint32_t offset = static_cast<std::uint32_t>(m_bytes.size());
        const std::string packed =
            e.packed ? *e.packed : (e.method == 8 ? deflateRaw(e.data) : e.data);
        const std::uint32_t crc = e.crc.value_or(crc32Of(e.data));
        const std::uint32_t size = e.size.value_or(static_cast<std::uint32_t>(e.data.size()));
        const std::uint32_t packedSize = static_cast<std::uint32_t>(packed.size());
        const std::string localName = e.localName.value_or(e.name);

        put32(m_bytes, 0x04034b50);
        put16(m_bytes, 20);
        put16(m_bytes, e.localFlags.value_or(e.flags));
        put16(m_bytes, e.localMethod.value_or(e.method));
        put16(m_bytes, 0);
        put16(m_bytes, 0x21); // time, date (1980-01-01)
        put32(m_bytes, e.localCrc.value_or(crc));
        put32(m_bytes, packedSize);
        put32(m_bytes, e.localSize.value_or(size));
        put16(m_bytes, static_cast<std::uint32_t>(localName.size()));
        put16(m_bytes, 0);
        m_bytes += localName;
        m_bytes += packed;

        std::string record;
        put32(record, 0x02014b50);
        put16(record, (e.host << 8) | 30u);
        put16(record, 20); // made by, needed
        put16(record, e.flags);
        put16(record, e.method);
        put16(record, 0);
        put16(record, 0x21);
        put32(record, crc);
        put32(record, packedSize);
        put32(record, size);
        put16(record, static_cast<std::uint32_t>(e.name.size()));
        put16(record, 0);
        put16(record, 0);
        put16(record, 0);
        put16(record, 0); // extra, comment, disk, internal
        put32(record, e.mode << 16);
        put32(record, offset);
        record += e.name;
        m_records.push_back(record);
        return *this;
    }

    const std::string& bytes() const { return m_bytes; }

    // The central records of the entries at `which` (all when empty).
    std::string centralDirectory(const std::vector<std::size_t>& which = {}) const
    {
        std::string dir;
        if (which.empty())
            for (const std::string& record : m_records)
                dir += record;
        for (std::size_t i : which)
            dir += m_records.at(i);
        return dir;
    }

    static std::string endRecord(std::size_t count, std::size_t dirSize, std::size_t dirOffset,
                                 std::size_t commentLength)
    {
        std::string end;
        put32(end, 0x06054b50);
        put16(end, 0);
        put16(end, 0);
        put16(end, static_cast<std::uint32_t>(count));
        put16(end, static_cast<std::uint32_t>(count));
        put32(end, static_cast<std::uint32_t>(dirSize));
        put32(end, static_cast<std::uint32_t>(dirOffset));
        put16(end, static_cast<std::uint32_t>(commentLength));
        return end;
    }

    // The archive: the entries, their directory and an end record.
    std::string finish(const std::string& comment = "") const
    {
        const std::string dir = centralDirectory();
        return m_bytes + dir +
               endRecord(m_records.size(), dir.size(), m_bytes.size(), comment.size()) + comment;
    }

    // The same with a ZIP64 end record and locator; the end record's fields
    // say "see ZIP64".
    std::string finishZip64() const
    {
        const std::string dir = centralDirectory();
        std::string out = m_bytes + dir;
        const std::uint64_t recordOffset = out.size();
        put32(out, 0x06064b50);
        put64(out, 44);
        put16(out, (3u << 8) | 45u);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, m_records.size());
        put64(out, m_records.size());
        put64(out, dir.size());
        put64(out, m_bytes.size());
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, recordOffset);
        put32(out, 1);
        put32(out, 0x06054b50);
        put16(out, 0xFFFF);
        put16(out, 0xFFFF);
        put16(out, 0xFFFF);
        put16(out, 0xFFFF);
        put32(out, 0xFFFFFFFFu);
        put32(out, 0xFFFFFFFFu);
        put16(out, 0);
        return out;
    }

private:
    std::string m_bytes;
    std::vector<std::string> m_records;
};

inline std::string makeZip(const std::vector<RawEntry>& entries)
{
    ZipBuilder builder;
    for (const RawEntry& e : entries)
        builder.add(e);
    return builder.finish();
}

// An archive whose end record's comment hides a second central directory
// listing `hidden` beside `shown`, with an end record of its own whose
// comment length does not fit. A reader that takes the first fitting end
// record sees only `shown`; unzip (the last signature) sees both.
inline std::string withHiddenDirectory(const RawEntry& shown, const RawEntry& hidden)
{
    ZipBuilder b;
    b.add(shown);
    b.add(hidden);
    const std::string dir1 = b.centralDirectory({0});
    const std::string dir2 = b.centralDirectory({0, 1});
    const std::size_t dir1Offset = b.bytes().size();
    const std::string tail =
        dir2 + ZipBuilder::endRecord(2, dir2.size(), dir1Offset + dir1.size() + 22, 7);
    return b.bytes() + dir1 + ZipBuilder::endRecord(1, dir1.size(), dir1Offset, tail.size()) + tail;
}

// Runs `work` in a child process that an alarm ends after 60 seconds, so a
// call that would block for ever fails the test instead of hanging it. The
// child's exit status is what `work` returns; 128 + the signal when a
// signal ended it.
inline int inChildWithDeadline(const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        ::_exit(work());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Files larger than `bytes` cannot be written while the object lives:
// writes past it fail with EFBIG (the signal is ignored meanwhile).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        EXPECT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_oldHandler = SIG_DFL;
};

// Every item below `root` with its content (links as "-> target",
// folders as "/"), for checking that a folder stayed byte for byte as it
// was.
inline std::map<std::string, std::string> snapshotOf(const std::string& root)
{
    std::map<std::string, std::string> items;
    if (!fs::exists(fs::symlink_status(root)))
        return items;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        if (entry.is_symlink())
            items[rel] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            items[rel] = "/";
        else
            items[rel] = readFile(entry.path().string());
    }
    return items;
}

// Makes `root` hold exactly what snapshotOf took.
inline void restoreSnapshot(const std::string& root,
                            const std::map<std::string, std::string>& items)
{
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& [rel, content] : items) {
        const std::string path = root + "/" + rel;
        if (content == "/") {
            fs::create_directories(path);
        } else if (content.rfind("-> ", 0) == 0) {
            fs::create_directories(fs::path(path).parent_path());
            fs::create_symlink(content.substr(3), path);
        } else {
            fs::create_directories(fs::path(path).parent_path());
            writeFile(path, content);
        }
    }
}

// Lines of a program's standard output.
inline std::vector<std::string> outputLines(const std::string& program,
                                            const std::initializer_list<std::string>& args)
{
    std::string output;
    int status = qvtest::runProgram(program, args, "", output);
    EXPECT_EQ(0, status) << program;
    std::vector<std::string> lines;
    std::string line;
    for (char c : output) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace qvplatformtest
