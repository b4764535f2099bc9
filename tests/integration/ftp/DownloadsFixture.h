#pragma once
// What the download tests share: one real server per test row, a local
// folder for the downloads, files compared by their SHA-256, a receiver of
// streamed downloads that records what reaches it, and the check that the
// password shows nowhere.

#include "DownloadTarget.h"
#include "FtpCommandsFixture.h"
#include "StreamObject.h"
#include "TestSupport.h"
#include "TransferDigests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace downloads {

using qvtest::utf8;

inline std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

inline std::string sha256(const std::string& bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char byte : transferdigests::sha256(bytes)) {
        const auto c = static_cast<unsigned char>(byte);
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

using qvtest::exists;

inline long long sizeOf(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The temporary files of downloads to target (".name.<8 hex>.qvpart" beside
// it, or ".name.qvpart" as an earlier version named its one), in name order.
inline std::vector<std::string> temporariesOf(const std::string& target)
{
    const std::filesystem::path file(target);
    const std::string prefix = "." + file.filename().string();
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(file.parent_path(), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= prefix.size() + 7 && name.rfind(prefix, 0) == 0 &&
            name.compare(name.size() - 7, 7, ".qvpart") == 0)
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The one temporary file of a download to target; a path that does not
// exist when there is none.
inline std::string temporaryOf(const std::string& target)
{
    const std::vector<std::string> found = temporariesOf(target);
    return found.empty() ? target + ".no-temporary-file" : found.front();
}

// Temporary download files anywhere below the folder.
inline size_t temporaryFiles(const std::string& folder)
{
    size_t found = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename().string().find(".qvpart") != std::string::npos)
            ++found;
    return found;
}

// What a stream receiver was handed, in order, from any worker thread.
class RecordingStream : public StreamObject {
public:
    struct Item {
        bool folder;
        std::string name;
        std::string bytes;
    };
    void AddData(const wxString& name, const char* bytes, size_t count) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.push_back({false, utf8(name), bytes ? std::string(bytes, count) : std::string()});
    }
    void AddFolder(const wxString& name) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.push_back({true, utf8(name), std::string()});
    }
    std::vector<Item> items()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_items;
    }

private:
    std::mutex m_lock;
    std::vector<Item> m_items;
};

class Downloads : public ftpcommands::Commands,
                  public testing::WithParamInterface<ftpcommands::Server> {
protected:
    void SetUp() override
    {
        Commands::SetUp();
        peer = std::make_unique<ftpcommands::Peer>(GetParam());
        ASSERT_TRUE(peer->start()) << peer->error();
    }
    // A download of the remote file folder/name to the local path.
    ftpWorkerMsg* getJob(TaskType task, const std::string& folder, const std::string& name,
                         const std::string& localPath = std::string())
    {
        ftpWorkerMsg* job = newJob(task, *peer, folder);
        job->remoteName = wxString::FromUTF8(name);
        if (!localPath.empty())
            job->setLocalPathBytes(localPath);
        return job;
    }
    std::string remote(const std::string& path) { return peer->home() + "/" + path; }
    // Nothing in the server's logs, the engine's log or the text shows the
    // password.
    void expectNoPassword(const wxString& text)
    {
        const std::string secret = ftpcommands::password();
        EXPECT_EQ(peer->logs().find(secret), std::string::npos) << "in the server's log";
        EXPECT_EQ(logged().find(secret), std::string::npos) << "in the engine's log";
        EXPECT_EQ(utf8(text).find(secret), std::string::npos) << "in the job's text";
    }
    // Waits until no job is queued or running any more.
    void waitQuiet()
    {
        ASSERT_TRUE(waitFor([&] {
            return engine->GetJobQueueCount(false) == 0 && engine->GetActiveJobCount() == 0;
        }));
    }
    std::string operations()
    {
        std::string all;
        for (const std::string& line : peer->operations())
            all += "  " + line + "\n";
        return "server saw:\n" + all;
    }
    bool sawOperation(const std::string& part)
    {
        for (const std::string& line : peer->operations())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<ftpcommands::Peer> peer;
    qvtest::TempDir local;
};

const size_t kSlowFile = 2 * 1024 * 1024;
// Slow enough to act on a download halfway, fast enough to end soon.
const long kSlowRate = 512 * 1024;
// What the temporary file holds before a test acts on the download.
const long long kHalfway = 64 * 1024;

// Downloads slow enough to pause, cancel or break off halfway.
class SlowDownloads : public Downloads {
protected:
    // A remote file (of kSlowFile bytes unless told otherwise) and a local
    // file of that name holding something else.
    void prepareSlowDownload(size_t size = kSlowFile)
    {
        engine->transferLimits.maxReceiveBytesPerSec = kSlowRate;
        content = randomBytes(size, 11);
        ASSERT_TRUE(peer->server().addFile("dl/big.bin", content));
        target = local.file("big.bin");
        ASSERT_TRUE(qvtest::writeFile(target, "the old content\n"));
    }
    bool halfway() { return sizeOf(temporaryOf(target)) >= kHalfway; }

    std::string content;
    std::string target;
};

using ftpcommands::rowName;

} // namespace downloads
