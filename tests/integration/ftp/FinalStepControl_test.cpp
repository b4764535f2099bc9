// The user's cancel and pause against the final step of an upload under a
// temporary name (the new file takes the name of the file that is there):
// a cancel that comes while the file travels drops the upload and leaves
// the file that is there as it was; once the final step has begun it runs
// to its end, so that no cancel or pause can leave the user's file set
// aside or removed. Against the hostile FTP server, which holds the
// rename's reply back for a moment. Threaded: also run under the thread
// sanitizer.

#include "DownloadsFixture.h"
#include "HostileFtp.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace downloads;

namespace {

class FinalStep : public ftpcommands::Commands {
protected:
    ftpWorkerMsg* upload(const std::string& name, const std::string& bytes)
    {
        const std::string path = local.file(name);
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr,
                                     FtpOptionFlags{FtpOptPassive | FtpOptTempName});
        job->task = TaskPutFile;
        job->protocol = ProtocolFtp;
        job->confirm = ConfirmNone;
        job->setRemoteUrl(wxString::FromUTF8(server.url("tester", "hostile", "dir/")));
        job->remoteName = wxString::FromUTF8(name);
        job->setLocalPathBytes(path);
        watch->watch(job);
        return job;
    }
    bool seenStartingWith(const std::string& prefix) const
    {
        const std::vector<std::string> all = server.events();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
    }

    peers::HostileFtp server;
    qvtest::TempDir local;
};

} // namespace

TEST_F(FinalStep, ACancelOrPauseDuringTheFinalStepLeavesNoFileAsideOrRemoved)
{
    // Renames onto a file refused: the file that is there steps aside
    // first, and the server takes its time with that.
    ASSERT_TRUE(server.start(R"({"rename_over": "refuse", "rules": [
        {"verb": "RNTO", "path": "dir/.#tw#*.txt.*", "action": "delay", "seconds": 1}]})"));
    const struct {
        const char* name;
        bool cancel; // else a pause
    } cases[] = {{"cancelled.txt", true}, {"paused.txt", false}};
    const std::string fresh = randomBytes(40000, 41);
    for (const auto& c : cases) {
        const std::string name = c.name;
        ASSERT_TRUE(server.addStored("dir/" + name, "the user's file\n"));
        ftpWorkerMsg* job = upload(name, fresh);
        const size_t number = job->jobNumber;
        engine->AddJob(job, true, false);
        // The file that is there is stepping aside.
        ASSERT_TRUE(waitFor([&] { return seenStartingWith("delayed RNTO dir/.#tw#" + name); }))
            << server.log();
        if (c.cancel)
            engine->CancelJob(number, false);
        else
            engine->PauseJob(number);
        ASSERT_TRUE(waitFor([&] {
            return engine->GetActiveJobCount() == 0 && engine->GetJobQueueCount(false) == 0;
        }));
        const std::string where = name + "\n" + server.log();
        EXPECT_TRUE(fresh == server.stored("dir/" + name)) << "the new file in place" << where;
        std::vector<std::string> names;
        for (const std::string& stored : server.storedNames("dir"))
            if (stored.find(name) != std::string::npos)
                names.push_back(stored);
        EXPECT_EQ((std::vector<std::string>{name}), names) << "nothing aside or left" << where;
    }
}
