// The user's cancel and pause against the final step of an upload under a
// temporary name (the new file takes the name of the file that is there):
// a cancel that comes while the file travels drops the upload and leaves
// the file that is there as it was; a job paused once its file has
// travelled takes no step before it is resumed; once the final step has
// begun it runs to its end, so that no cancel or pause can leave the user's
// file set aside or removed, and a cancel that came then is told as what it
// was: too late, the job completed. Against the hostile FTP server, which
// holds the rename's reply or the size's back, the size's until the pause
// has reached the job's worker. Threaded: also run under the
// thread sanitizer.

#include "PauseCrossing.h"
#include "ftpWorkerThreadPool.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace downloads;

namespace {

class FinalStep : public pausecrossing::HostileJobs {
protected:
    ftpWorkerMsg* upload(const std::string& name, const std::string& bytes)
    {
        const std::string path = local.file(name);
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        ftpWorkerMsg* upload = job(TaskPutFile, name, FtpOptionFlags{FtpOptTempName});
        upload->setLocalPathBytes(path);
        return upload;
    }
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
        if (c.cancel) {
            // One end is told, the one that happened.
            peers::JobWatch::Outcome outcome;
            watch->snapshot(number, &outcome);
            EXPECT_EQ(StateCompleted, outcome.state) << where;
            EXPECT_EQ(outcome.seen.end(),
                      std::find(outcome.seen.begin(), outcome.seen.end(), StateCancelled))
                << where;
            EXPECT_TRUE(outcome.text.Contains("The cancel came after \"" + name +
                                              "\" was in place on the server"))
                << utf8(outcome.text) << where;
        }
    }
}

TEST_F(FinalStep, AJobPausedOnceItsFileTravelledTakesNoStepBeforeItIsResumed)
{
    // The server keeps its answer to the size of the file just sent back.
    const std::string hold =
        R"({"rules": [{"verb": "SIZE", "path": "dir/.#tw#held.txt*", "action": "hold"}]})";
    ASSERT_TRUE(server.start(hold));
    ASSERT_TRUE(server.addStored("dir/held.txt", "the user's file\n"));
    const std::string fresh = randomBytes(40000, 43);
    ftpWorkerMsg* job = upload("held.txt", fresh);
    const size_t number = job->jobNumber;
    engine->AddJob(job, true, false);
    ASSERT_TRUE(waitFor([&] { return seenStartingWith("held SIZE dir/.#tw#held.txt"); }))
        << server.log();
    ASSERT_TRUE(engine->PauseJob(number));
    ASSERT_TRUE(watch->waitState(number, StatePaused));
    // The worker has taken the pause before the answer comes.
    ASSERT_TRUE(waitFor([&] { return pausecrossing::standsStill(logged(), number); })) << logged();

    // The size is answered; the paused job leaves the user's file alone.
    server.configure("{}");
    ASSERT_TRUE(waitFor([&] { return seenStartingWith("answered SIZE dir/.#tw#held.txt"); }))
        << server.log();
    const size_t answered = server.commands().size();
    // The worker holds the size it was given, and the job its place.
    ASSERT_TRUE(waitFor([&] {
        return pausecrossing::keepsItsReply(logged(), number) || !engine->pool->IsActiveJob(number);
    }));
    EXPECT_TRUE(pausecrossing::keepsItsReply(logged(), number)) << server.log();
    EXPECT_EQ("the user's file\n", server.stored("dir/held.txt")) << server.log();
    peers::JobWatch::Outcome paused;
    watch->snapshot(number, &paused);
    EXPECT_LT(paused.state, StateCompleted) << utf8(paused.text);

    ASSERT_TRUE(engine->ResumeJob(number));
    peers::JobWatch::Outcome outcome;
    ASSERT_TRUE(watch->waitFinal(number, &outcome));
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << server.log();
    EXPECT_TRUE(fresh == server.stored("dir/held.txt"));
    // Every step of the final one came after the resume, and it went on
    // with the size it was given: the file travelled once.
    const std::vector<std::string> commands = server.commands();
    for (size_t i = 0; i < answered && i < commands.size(); ++i)
        EXPECT_NE(0u, commands[i].rfind("RNFR ", 0)) << commands[i] << "\n" << server.log();
    EXPECT_EQ(1, std::count_if(commands.begin(), commands.end(),
                               [](const std::string& c) { return c.rfind("STOR ", 0) == 0; }))
        << server.log();
}
