#pragma once
// Jobs against the hostile FTP server, and a pause that falls between a
// command and its reply on purpose: the server holds the reply, the user's
// pause reaches the job's worker, and only then does the reply come. What
// the worker wrote to the engine's log tells the test where it stands.

#include "DownloadsFixture.h"
#include "HostileFtp.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace pausecrossing {

// Jobs against the hostile FTP server, in its folder "dir/", as the test
// account.
class HostileJobs : public ftpcommands::Commands {
protected:
    ftpWorkerMsg* job(TaskType task, const std::string& remoteName, FtpOptionFlags options)
    {
        auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr,
                                     FtpOptionFlags{FtpOptPassive | options});
        job->task = task;
        job->protocol = ProtocolFtp;
        job->confirm = ConfirmNone;
        job->setRemoteUrl(wxString::FromUTF8(server.url("tester", "hostile", "dir/")));
        job->remoteName = wxString::FromUTF8(remoteName);
        watch->watch(job);
        return job;
    }
    // Whether the server logged an event that begins so.
    bool seenStartingWith(const std::string& prefix) const
    {
        const std::vector<std::string> all = server.events();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
    }

    peers::HostileFtp server;
    qvtest::TempDir local;
};

// The worker has seen its job's pause while a request ran.
inline bool standsStill(const std::string& log, size_t number)
{
    return log.find("Job " + std::to_string(number) + " stands still until it is resumed.") !=
           std::string::npos;
}

// A request of the job ended with its reply while the job was paused, and
// the worker holds the reply for the resume.
inline bool keepsItsReply(const std::string& log, size_t number)
{
    return log.find("Job " + std::to_string(number) +
                    ": its request ended while it was paused; the reply waits for the "
                    "resume.") != std::string::npos;
}

// A data callback of the job's request holds its block for the resume.
inline bool dataWaits(const std::string& log, size_t number)
{
    return log.find("Job " + std::to_string(number) + ": its data waits for the resume.") !=
           std::string::npos;
}

} // namespace pausecrossing
