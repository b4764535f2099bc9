// The user's pause between a command and its reply, for each kind of job
// whose steps are commands on the control connection: a file's information
// (SIZE), a removal (DELE), a rename (RNTO), an upload's look for the file
// that is there (SIZE before STOR), a listing (LIST) and a download (RETR).
// The hostile FTP server holds the reply until the pause has reached the
// job's worker. The reply is kept: the job stands still with it, goes on
// with it once resumed and completes, and no command is sent twice. Where
// the reply ends the request (no data follows), the worker says that it
// holds it; where data follows, its data callback holds that. Threaded:
// also run under the thread sanitizer.

#include "PauseCrossing.h"
#include "ftpWorkerThreadPool.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace downloads;

namespace {

class PausedReply : public pausecrossing::HostileJobs {
protected:
    long sent(const std::string& command) const
    {
        const std::vector<std::string> all = server.commands();
        return std::count(all.begin(), all.end(), command);
    }
};

} // namespace

TEST_F(PausedReply, APauseBetweenACommandAndItsReplyKeepsTheReplyForTheResume)
{
    ASSERT_TRUE(server.start("{}"));
    const std::string upload = randomBytes(30000, 47);
    const struct Case {
        const char* name;
        TaskType task;
        const char* remoteName;
        const char* verb;
        const char* held;    // the path of the held command ("": any)
        const char* command; // as sent, and how often in all
        long times;
        // No data follows the reply: the request ends with it (else the
        // data callback holds the data that follows).
        bool endsTheRequest;
        std::function<void(ftpWorkerMsg*)> prepare;
        std::function<void(ftpWorkerMsg*, const peers::JobWatch::Outcome&)> check;
    } cases[] = {
        {"information", TaskFileInfo, "info.txt", "SIZE", "dir/info.txt", "SIZE info.txt", 1, true,
         [&](ftpWorkerMsg*) { ASSERT_TRUE(server.addStored("dir/info.txt", "0123456789")); },
         [&](ftpWorkerMsg* job, const peers::JobWatch::Outcome&) {
             EXPECT_EQ(4, job->conflictStatus);
             EXPECT_EQ(10u, job->fileSize.GetValue());
         }},
        {"removal", TaskDeleteFile, "gone.txt", "DELE", "dir/gone.txt", "DELE gone.txt", 1, true,
         [&](ftpWorkerMsg*) { ASSERT_TRUE(server.addStored("dir/gone.txt", "gone\n")); },
         [&](ftpWorkerMsg*, const peers::JobWatch::Outcome&) {
             EXPECT_EQ("missing", server.stored("dir/gone.txt"));
         }},
        {"rename", TaskRename, "new.txt", "RNTO", "dir/new.txt", "RNTO new.txt", 1, true,
         [&](ftpWorkerMsg* job) {
             ASSERT_TRUE(server.addStored("dir/old.txt", "renamed\n"));
             job->localPath = "old.txt";
         },
         [&](ftpWorkerMsg*, const peers::JobWatch::Outcome&) {
             EXPECT_EQ("renamed\n", server.stored("dir/new.txt"));
             EXPECT_EQ("missing", server.stored("dir/old.txt"));
         }},
        {"upload's look", TaskPutFile, "up.txt", "SIZE", "dir/up.txt", "SIZE up.txt", 2, true,
         [&](ftpWorkerMsg* job) {
             ASSERT_TRUE(server.addStored("dir/up.txt", "the user's file\n"));
             const std::string path = local.file("up.txt");
             ASSERT_TRUE(qvtest::writeFile(path, upload));
             job->setLocalPathBytes(path);
         },
         [&](ftpWorkerMsg*, const peers::JobWatch::Outcome&) {
             EXPECT_TRUE(upload == server.stored("dir/up.txt"));
             EXPECT_EQ(1, sent("STOR up.txt"));
         }},
        {"listing", TaskList, "", "LIST", "", "LIST", 1, false,
         [&](ftpWorkerMsg*) { ASSERT_TRUE(server.addStored("dir/listed.txt", "listed\n")); },
         [&](ftpWorkerMsg*, const peers::JobWatch::Outcome& outcome) {
             EXPECT_TRUE(outcome.text.Contains("listed.txt")) << utf8(outcome.text);
         }},
        {"download", TaskGetFile, "down.txt", "RETR", "dir/down.txt", "RETR down.txt", 1, false,
         [&](ftpWorkerMsg* job) {
             ASSERT_TRUE(server.addStored("dir/down.txt", upload));
             job->setLocalPathBytes(local.file("down.txt"));
         },
         [&](ftpWorkerMsg*, const peers::JobWatch::Outcome&) {
             EXPECT_TRUE(upload == qvtest::readFile(local.file("down.txt")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string verb = c.verb;
        const std::string held = c.held;
        // Only the first such command: an upload asks for the size of the
        // file it sent under the same name as well.
        const std::string path = held.empty() ? "" : R"(, "path": ")" + held + "\"";
        server.configure(R"({"rules": [{"verb": ")" + verb + "\"" + path +
                         R"(, "action": "hold", "count": 1}]})");
        ftpWorkerMsg* job = this->job(c.task, c.remoteName, FtpOptionFlags{});
        c.prepare(job);
        const size_t number = job->jobNumber;
        engine->AddJob(job, true, false);
        ASSERT_TRUE(waitFor([&] { return seenStartingWith("held " + verb + " " + held); }))
            << server.log();
        ASSERT_TRUE(engine->PauseJob(number));
        ASSERT_TRUE(watch->waitState(number, StatePaused));
        ASSERT_TRUE(waitFor([&] { return pausecrossing::standsStill(logged(), number); }))
            << logged();

        server.configure("{}");
        ASSERT_TRUE(waitFor([&] { return seenStartingWith("answered " + verb + " " + held); }))
            << server.log();
        // The worker holds what came: the reply itself (after the commands
        // that go with it in the same request, as a NOOP), or the data
        // after it.
        const auto holds = [&] {
            return c.endsTheRequest ? pausecrossing::keepsItsReply(logged(), number)
                                    : pausecrossing::dataWaits(logged(), number);
        };
        ASSERT_TRUE(waitFor([&] { return holds() || !engine->pool->IsActiveJob(number); }));
        EXPECT_TRUE(holds()) << server.log();
        EXPECT_EQ(StatePaused, job->state.load()) << utf8(job->text) << server.log();
        EXPECT_TRUE(engine->pool->IsActiveJob(number)) << "the job keeps its place";

        ASSERT_TRUE(engine->ResumeJob(number));
        peers::JobWatch::Outcome outcome;
        ASSERT_TRUE(watch->waitFinal(number, &outcome));
        ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << server.log();
        c.check(job, outcome);
        EXPECT_EQ(c.times, sent(c.command)) << "not sent again" << server.log();
        ASSERT_TRUE(waitFor([&] { return engine->GetActiveJobCount() == 0; }));
    }
}
