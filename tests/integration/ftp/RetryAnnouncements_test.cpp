// A job that fails with a connection error is tried once more on a single
// connection to its server; it is announced failed once, when no second try
// follows, with the text of its last try, and a job the user cancelled in
// between is not announced failed at all. Threaded: also run under the
// thread sanitizer.

#include "FtpCommandsFixture.h"

#include <algorithm>

using namespace ftpcommands;

namespace {

class RetryAnnouncements : public Commands {
protected:
    // A download from a loopback port nobody listens on: every try ends
    // with a refused connection.
    ftpWorkerMsg* refusedJob(int serverId)
    {
        auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr, FtpOptPassive);
        job->task = TaskGetBuffer;
        job->protocol = ProtocolFtp;
        job->confirm = ConfirmNone;
        job->serverId = serverId;
        job->setRemoteUrl(wxString::Format("ftp://user:Secret-pw9@127.0.0.1:%d/", m_closedPort));
        job->remoteName = "file.txt";
        watch->watchAnnouncements(job);
        return job;
    }

    int m_closedPort = peers::freePort();
};

size_t countOf(const std::vector<StateType>& seen, StateType state)
{
    return static_cast<size_t>(std::count(seen.begin(), seen.end(), state));
}

} // namespace

TEST_F(RetryAnnouncements, AJobTriedAgainIsAnnouncedFailedOnceWhenItIsFinal)
{
    const struct {
        const char* row;
        int serverId;
        size_t tries;
    } rows[] = {
        {"a job of a server: tried twice", 5, 2},
        {"a job of no server: tried once", -1, 1},
    };
    for (const auto& row : rows) {
        const auto outcome = run(refusedJob(row.serverId));
        EXPECT_EQ(StateFailed, outcome.state) << row.row;
        EXPECT_EQ(CURLE_COULDNT_CONNECT, outcome.resultCode) << row.row;
        // Each announcement comes from the thread that changed the state,
        // one made under the engine's lock when that thread lets go of it:
        // "queued" can arrive after the worker that took the job announced
        // it started, or even failed. So the states are counted as
        // announced, and only a start announced after the failure would be
        // a try after it.
        const auto& announced = outcome.announced;
        EXPECT_EQ(1u, countOf(announced, StateFailed)) << row.row;
        const auto failed = std::find(announced.begin(), announced.end(), StateFailed);
        EXPECT_EQ(announced.end(), std::find(failed, announced.end(), StateStarted)) << row.row;
        EXPECT_EQ(row.tries, countOf(announced, StateStarted)) << row.row;
        EXPECT_NE(std::string::npos, std::string(outcome.text.utf8_str()).find("[7]"))
            << row.row << ": " << outcome.text;
        EXPECT_EQ(std::string::npos, std::string(outcome.text.utf8_str()).find("Secret-pw9"));
    }
}
