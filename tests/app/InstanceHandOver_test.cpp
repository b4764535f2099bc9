// One running instance per session over a real local socket: the first
// start listens, later starts hand their files over, hostile senders and
// messages are refused and logged, a dead instance's socket is replaced and
// a live one never is.

#include "InstanceHandOver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using qvapp::InstanceHandOver;
namespace handover = qvapp::handover;
namespace fs = std::filesystem;

namespace {

using Claim = InstanceHandOver::Claim;

// What an instance logged and received, from its own thread.
class Recorder {
public:
    InstanceHandOver::Log log()
    {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        };
    }
    InstanceHandOver::Receiver receiver()
    {
        return [this](std::vector<std::string> files) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back(std::move(files));
        };
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    std::vector<std::vector<std::string>> received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    bool logged(const std::string& part)
    {
        for (const std::string& line : lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::vector<std::vector<std::string>> m_received;
};

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
    return info.st_mode;
}

// A socket file nobody listens on, as a killed instance leaves it.
void leaveDeadSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    ::close(fd);
}

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tmp.file("work"));
        qvtest::writeFile(tmp.file("work/other.qv"), "PK");
        qvtest::writeFile(tmp.file("work/Blue.qvt"), "PK");
        socket = tmp.file("run/quorvel/instance-test.sock");
    }

    // The running instance, answering.
    std::unique_ptr<InstanceHandOver> running()
    {
        auto instance = std::make_unique<InstanceHandOver>(socket, first.log());
        std::string detail;
        EXPECT_EQ(Claim::Listening, instance->claim({tmp.path(), {}}, detail)) << detail;
        instance->start(first.receiver());
        return instance;
    }

    Claim secondStart(const handover::Request& request, std::string& detail)
    {
        InstanceHandOver second(socket, secondLog.log());
        return second.claim(request, detail);
    }

    std::string valid(const std::vector<std::string>& files)
    {
        std::string reason;
        return handover::encode({tmp.file("work"), files}, reason);
    }

    qvtest::TempDir tmp;
    std::string socket;
    Recorder first;
    Recorder secondLog;
};

TEST_F(InstanceTest, TheSocketLivesInAFolderOfTheSessionAndTheUserAlone)
{
    {
        qvtest::ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.path());
        qvtest::ScopedEnv display("DISPLAY", ":71");
        qvtest::ScopedEnv data("XDG_DATA_HOME", tmp.file("data"));
        const std::string path = InstanceHandOver::socketPath();
        EXPECT_EQ(0u, path.rfind(tmp.path() + "/quorvel/instance-", 0)) << path;
        EXPECT_EQ(".sock", path.substr(path.size() - 5));
        EXPECT_EQ(path, InstanceHandOver::socketPath());
        {
            // Another display, or other data folders, is another instance.
            qvtest::ScopedEnv otherDisplay("DISPLAY", ":72");
            EXPECT_NE(path, InstanceHandOver::socketPath());
        }
        {
            qvtest::ScopedEnv otherData("XDG_DATA_HOME", tmp.file("data2"));
            EXPECT_NE(path, InstanceHandOver::socketPath());
        }
    }
    // Without a usable runtime folder: the cache folder.
    qvtest::ScopedEnv cache("XDG_CACHE_HOME", tmp.file("cache"));
    for (const std::string& runtime : {std::string("relative/run"), tmp.file("missing")}) {
        qvtest::ScopedEnv env("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(0u, InstanceHandOver::socketPath().rfind(tmp.file("cache") + "/quorvel/", 0))
            << InstanceHandOver::socketPath();
    }

    auto instance = running();
    const std::string folder = tmp.file("run/quorvel");
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    EXPECT_EQ(0700u, modeOf(folder) & 0777);
    EXPECT_TRUE(S_ISSOCK(modeOf(socket)));
    EXPECT_EQ(0600u, modeOf(socket) & 0777);
}

TEST_F(InstanceTest, ASecondStartHandsItsFilesOverAndTheFirstGetsThemChecked)
{
    auto instance = running();
    std::string detail;
    EXPECT_EQ(Claim::HandedOver,
              secondStart({tmp.file("work"), {"other.qv", tmp.file("work/Blue.qvt")}}, detail))
        << detail;
    // Without files: only the window comes forward.
    EXPECT_EQ(Claim::HandedOver, secondStart({tmp.file("work"), {}}, detail)) << detail;
    // The answer is written after the receiver ran, so it has by now.
    const auto received = first.received();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ((std::vector<std::string>{tmp.file("work/other.qv"), tmp.file("work/Blue.qvt")}),
              received[0]);
    EXPECT_TRUE(received[1].empty());
    EXPECT_TRUE(first.lines().empty());
    // The running instance's socket is untouched by those starts.
    EXPECT_TRUE(S_ISSOCK(modeOf(socket)));
    EXPECT_TRUE(InstanceHandOver::send(socket, valid({})).accepted);
}

TEST_F(InstanceTest, HostileMessagesAreRefusedLoggedAndNothingIsOpened)
{
    fs::create_directories(tmp.file("work/folder.qv"));
    ASSERT_EQ(0, ::mkfifo(tmp.file("work/fifo.qv").c_str(), 0600));
    auto instance = running();
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", valid({"folder.qv"}), "not a regular file"},
        {"a missing file", valid({"missing.qv"}), "does not exist"},
        {"a FIFO", valid({"fifo.qv"}), "not a regular file"},
        {"one bad among good", valid({"other.qv", "missing.qv"}), "does not exist"},
        {"not a list", "please open /etc/shadow", "not a list of files"},
        {"empty", "", "not a list of files"},
        {"oversized", std::string(handover::kMaxMessageBytes + 4096, 'Q'), "longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstanceHandOver::Reply reply = InstanceHandOver::send(socket, c.bytes);
        EXPECT_TRUE(reply.connected);
        EXPECT_FALSE(reply.accepted);
        // A sender cut off mid-message may see the connection reset
        // instead of the reason; the log says it either way.
        if (reply.answered) {
            EXPECT_NE(std::string::npos, reply.text.find(c.reason)) << reply.text;
        }
        EXPECT_TRUE(first.logged(c.reason)) << c.reason;
    }
    EXPECT_TRUE(first.received().empty());
    for (const std::string& line : first.lines())
        EXPECT_EQ(0u, line.rfind("Refused files handed over by another start: ", 0)) << line;

    // A start handing over a missing file is told so, and ends.
    std::string detail;
    EXPECT_EQ(Claim::Refused, secondStart({tmp.file("work"), {"missing.qv"}}, detail));
    EXPECT_NE(std::string::npos, detail.find("missing.qv")) << detail;
    EXPECT_TRUE(first.received().empty());
    // Still answering after all that.
    EXPECT_EQ(Claim::HandedOver, secondStart({tmp.file("work"), {"other.qv"}}, detail)) << detail;
}

TEST_F(InstanceTest, AnotherUsersMessageIsRefused)
{
    // Another account cannot be made here: the instance is told to accept
    // only a user id this process does not have.
    InstanceHandOver instance(socket, first.log(), ::getuid() + 1);
    std::string detail;
    ASSERT_EQ(Claim::Listening, instance.claim({tmp.path(), {}}, detail)) << detail;
    instance.start(first.receiver());

    const InstanceHandOver::Reply reply = InstanceHandOver::send(socket, valid({"other.qv"}));
    EXPECT_TRUE(reply.answered);
    EXPECT_FALSE(reply.accepted);
    EXPECT_NE(std::string::npos, reply.text.find("user id " + std::to_string(::getuid())))
        << reply.text;
    EXPECT_TRUE(first.logged("not this user"));
    EXPECT_TRUE(first.received().empty());
}

TEST_F(InstanceTest, ADeadInstancesSocketIsReplaced)
{
    fs::create_directories(tmp.file("run/quorvel"));
    ::chmod(tmp.file("run/quorvel").c_str(), 0700);
    ASSERT_NO_FATAL_FAILURE(leaveDeadSocket(socket));
    ASSERT_TRUE(S_ISSOCK(modeOf(socket)));

    auto instance = running();
    EXPECT_TRUE(first.logged("Replaced the socket a previous instance left behind"));
    std::string detail;
    EXPECT_EQ(Claim::HandedOver, secondStart({tmp.file("work"), {"other.qv"}}, detail)) << detail;
    EXPECT_EQ(1u, first.received().size());
}

TEST_F(InstanceTest, OnlyASocketOfItsOwnIsEverRemoved)
{
    // Something that is not a socket where the socket goes: left alone.
    fs::create_directories(tmp.file("run/quorvel"));
    qvtest::writeFile(socket, "keep me");
    InstanceHandOver blocked(socket, first.log());
    std::string detail;
    EXPECT_EQ(Claim::Unavailable, blocked.claim({tmp.path(), {}}, detail));
    EXPECT_NE(std::string::npos, detail.find("not a socket")) << detail;
    EXPECT_EQ("keep me", qvtest::readFile(socket));
    fs::remove(socket);

    // An instance whose socket was replaced by another's leaves that one be.
    auto old = running();
    fs::remove(socket);
    InstanceHandOver newer(socket, secondLog.log());
    ASSERT_EQ(Claim::Listening, newer.claim({tmp.path(), {}}, detail)) << detail;
    old->stop();
    EXPECT_TRUE(S_ISSOCK(modeOf(socket)));
    newer.stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

TEST_F(InstanceTest, AFolderThatIsNotTheUsersAloneIsMadeSoOrNotUsed)
{
    // Left open by someone: closed to others before the socket is made.
    fs::create_directories(tmp.file("run/quorvel"));
    ::chmod(tmp.file("run/quorvel").c_str(), 0755);
    {
        auto instance = running();
        EXPECT_EQ(0700u, modeOf(tmp.file("run/quorvel")) & 0777);
    }
    // A link in its place is not followed.
    fs::remove_all(tmp.file("run/quorvel"));
    fs::create_directories(tmp.file("elsewhere"));
    fs::create_symlink(tmp.file("elsewhere"), tmp.file("run/quorvel"));
    InstanceHandOver linked(socket, first.log());
    std::string detail;
    EXPECT_EQ(Claim::Unavailable, linked.claim({tmp.path(), {}}, detail));
    EXPECT_TRUE(fs::is_empty(tmp.file("elsewhere")));

    // A path the socket address cannot hold.
    InstanceHandOver tooLong(tmp.file(std::string(120, 'x') + "/instance.sock"), first.log());
    EXPECT_EQ(Claim::Unavailable, tooLong.claim({tmp.path(), {}}, detail));
    EXPECT_NE(std::string::npos, detail.find("too long")) << detail;
}

TEST_F(InstanceTest, ASilentSenderDoesNotStopTheInstanceAnswering)
{
    auto instance = running();
    // Connects and says nothing: the instance gives up on it after a while.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.data(), socket.size());
    ASSERT_EQ(0, ::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    std::string detail;
    EXPECT_EQ(Claim::HandedOver, secondStart({tmp.file("work"), {"other.qv"}}, detail)) << detail;
    ::close(silent);
    EXPECT_TRUE(first.logged("did not end in time"));
    EXPECT_EQ(1u, first.received().size());
}

} // namespace
