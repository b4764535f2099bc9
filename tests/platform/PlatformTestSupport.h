#pragma once
// Shared helpers of the platform tests: an environment of temporary roots
// (resources copied from the fixture tree, XDG data and cache folders, HOME),
// recorders for the system log and the error presenter, and a small zip
// writer for archives the zip program will not make (".." entries, links).

#include "Desktop.h"
#include "FileOps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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
        : res(tmp.file("res")),
          dataHome(tmp.file("data")),
          cacheHome(tmp.file("cache")),
          home(tmp.file("home")),
          envRes("QUORVEL_RESOURCES", res),
          envData("XDG_DATA_HOME", dataHome),
          envCache("XDG_CACHE_HOME", cacheHome),
          envHome("HOME", home)
    {
        fs::copy(std::string(QUORVEL_TEST_DATA) + "/resources", res, fs::copy_options::recursive);
        fs::create_directories(home);
    }

    std::string product() const { return "Quorvel Skiv"; }
    // U, W and P as the tests expect them.
    std::string userDir() const { return dataHome + "/Tarnwick Software/" + product(); }
    std::string perProcessDir() const
    {
        return cacheHome + "/Tarnwick Software/" + product() + "/" + std::to_string(::getpid());
    }
    std::string workDir() const { return perProcessDir() + "/quorvel"; }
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

// ---------------------------------------------------------------------------
// A minimal zip writer: stored (uncompressed) entries with Unix attributes.

struct RawEntry {
    std::string name;
    std::string data;
    std::uint32_t mode = 0100644; // Unix mode: 0120777 makes a symbolic link
};

inline std::uint32_t crc32Of(const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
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

inline std::string makeZip(const std::vector<RawEntry>& entries)
{
    std::string out;
    std::string dir;
    for (const RawEntry& e : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32Of(e.data);
        const std::uint32_t size = static_cast<std::uint32_t>(e.data.size());
        put32(out, 0x04034b50);
        put16(out, 10); put16(out, 0); put16(out, 0); // version, flags, stored
        put16(out, 0); put16(out, 0x21);              // time, date (1980-01-01)
        put32(out, crc); put32(out, size); put32(out, size);
        put16(out, static_cast<std::uint32_t>(e.name.size())); put16(out, 0);
        out += e.name;
        out += e.data;

        put32(dir, 0x02014b50);
        put16(dir, (3u << 8) | 30u); put16(dir, 10); // made by Unix, needed
        put16(dir, 0); put16(dir, 0); put16(dir, 0); put16(dir, 0x21);
        put32(dir, crc); put32(dir, size); put32(dir, size);
        put16(dir, static_cast<std::uint32_t>(e.name.size()));
        put16(dir, 0); put16(dir, 0); put16(dir, 0); put16(dir, 0); // extra, comment, disk, internal
        put32(dir, e.mode << 16);
        put32(dir, offset);
        dir += e.name;
    }
    const std::uint32_t dirOffset = static_cast<std::uint32_t>(out.size());
    out += dir;
    put32(out, 0x06054b50);
    put16(out, 0); put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(dir.size()));
    put32(out, dirOffset);
    put16(out, 0);
    return out;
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
