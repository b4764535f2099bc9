// The engine's own worker thread, for what needs no server: tasks without a
// command, skipped jobs, jobs nobody waits for, text that cannot be
// converted, and the target check of an engine that asks for one. (Requests
// against real servers are in the integration tests.)

#include "TestSupport.h"
#include "TransferTestSupport.h"
#include "ftpWorkerThread.h"

#include <clocale>
#include <memory>

using namespace transfertest;

namespace {

// No server listens here; none of these jobs gets as far as connecting.
const char* const kNowhere = "http://127.0.0.1:9/folder/";

class Worker : public TraceFixture {
protected:
    void TearDown() override
    {
        engine.reset();
        TraceFixture::TearDown();
    }
    ftpWorkerMsg* job(TaskType task, EFtpWorkerProtocols protocol = ProtocolHttp)
    {
        auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr, FtpOptPassive);
        job->task = task;
        job->protocol = protocol;
        job->confirm = ConfirmNone;
        job->setRemoteUrl(kNowhere);
        job->remoteName = "name.txt";
        job->userData = &log;
        job->callback = &CallbackLog::callback;
        return job;
    }
    size_t add(ftpWorkerMsg* record)
    {
        engine->AddJob(record, true, false);
        return record->jobNumber;
    }
    // The job's state once it is final (its record stays with the engine).
    StateType finalState(size_t number)
    {
        StateType state = StateQueued;
        EXPECT_TRUE(waitUntil([&] {
            ftpWorkerMsg* record = engine->GetMsgByNumber(number);
            state = record ? record->state.load() : StateQueued;
            return state >= StateCompleted && !engine->pool->IsActiveJob(number);
        })) << "job "
            << number;
        return state;
    }

    std::unique_ptr<FtpWorkerEngine> engine = std::make_unique<FtpWorkerEngine>();
    CallbackLog log;
};

} // namespace

TEST_F(Worker, TasksWithoutACommandFailAsUnknownTasks)
{
    log.engine = engine.get();
    struct Case {
        TaskType task;
        EFtpWorkerProtocols protocol;
    };
    const Case cases[] = {
        {TaskGetFile, ProtocolFtp},
        {TaskGetBuffer, ProtocolHttp},
        // The remote-folder commands run over FTP, FTPS and SFTP only.
        {TaskFileInfo, ProtocolHttp},
        {TaskList, ProtocolHttps},
        {TaskRename, ProtocolHttp},
        {TaskDeleteFile, ProtocolHttp},
        {TaskRemoveFolder, ProtocolFtp},
        {TaskRemoveFolderContent, ProtocolSftp},
        {TaskHttpGet, ProtocolHttps},
        // Uploads of files and folders: over FTP, FTPS and SFTP only.
        {TaskPutFile, ProtocolZentra},
        {TaskPutFolder, ProtocolZentra},
        {static_cast<TaskType>(4), ProtocolFtp},
        {static_cast<TaskType>(23), ProtocolHttp},
    };
    for (const Case& c : cases) {
        const size_t number = add(job(c.task, c.protocol));
        EXPECT_EQ(StateFailed, finalState(number)) << c.task;
        ftpWorkerMsg* record = engine->GetMsgByNumber(number);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(-1, record->resultCode) << c.task;
        EXPECT_EQ(wxString("Unregnized FTP job type."), record->text) << c.task;
    }
    EXPECT_TRUE(logged("Undefined job type!"));
    EXPECT_FALSE(logged("Transfer failed for job")) << "no request was made";
}

TEST_F(Worker, SkippedJobIsReportedWithoutARequest)
{
    log.engine = engine.get();
    ftpWorkerMsg* record = job(TaskPost);
    record->confirm = ConfirmSkip;
    const size_t number = add(record);
    EXPECT_EQ(StateSkipped, finalState(number));
    const auto calls = log.snapshot();
    ASSERT_FALSE(calls.empty());
    for (const auto& [n, state] : calls)
        EXPECT_NE(StateStarted, state) << "never started";
    EXPECT_TRUE(
        logged(wxString::Format("starts on job %zu: Type 20, Confirm 5", number).ToStdString()));
}

TEST_F(Worker, JobNobodyWaitsForLeavesTheEngineAndGoesWithTheWorker)
{
    ftpWorkerMsg* record = job(TaskList, ProtocolHttp);
    record->callback = nullptr;
    record->userData = nullptr;
    // Once a worker has it, the record is the worker's: its number is read
    // before it is handed over (a fresh engine keeps it).
    const size_t number = record->jobNumber;
    engine->AddJob(record, true, false);
    // The worker takes it out of the jobs map and deletes it after the run
    // (the address sanitizer reports it if it were left behind).
    ASSERT_TRUE(waitUntil(
        [&] { return !engine->GetMsgByNumber(number) && engine->GetActiveJobCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return logged("Undefined job type!"); }));
}

TEST_F(Worker, TextThatCannotBeConvertedFailsWithTheInternalErrorText)
{
    const std::string previous = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "C");
    for (const EFtpWorkerProtocols protocol : {ProtocolHttp, ProtocolFtp}) {
        ftpWorkerMsg* record = job(TaskPutBuffer, protocol);
        record->text = wxString::FromUTF8("Grüße"); // not in the C locale, and not marked UTF-8
        record->serverId = 3;
        const size_t number = add(record);
        EXPECT_EQ(StateFailed, finalState(number)) << protocol;
        ftpWorkerMsg* done = engine->GetMsgByNumber(number);
        EXPECT_EQ(-1, done->resultCode);
        EXPECT_TRUE(done->text.StartsWith("Internal error, failed to convert the data"))
            << done->text;
    }
    EXPECT_FALSE(logged("Could not recover")) << "a conversion failure is no connection problem";
    setlocale(LC_CTYPE, previous.c_str());
}

TEST_F(Worker, EngineThatAsksForConfirmationHasLocalTargetsChecked)
{
    struct AskingEngine : FtpWorkerEngine {
        ~AskingEngine() override { ReleaseThreads(false); }
        bool NeedsConfirmation(ftpWorkerMsg*) override { return true; }
        void OnAskConfirm(wxThreadEvent& event) override { asked.push_back(event.GetInt()); }
        void processQueued()
        {
            bool pending;
            {
                wxCriticalSectionLocker guard(m_pendingEventsLock);
                pending = m_pendingEvents && !m_pendingEvents->IsEmpty();
            }
            if (pending)
                ProcessPendingEvents();
        }
        std::vector<int> asked;
    };
    auto* asking = new AskingEngine;
    engine.reset(asking);
    log.engine = engine.get();
    qvtest::TempDir folder;
    ASSERT_TRUE(qvtest::writeFile(folder.file("there.txt"), "x"));

    ftpWorkerMsg* existing = job(TaskGetFile);
    existing->localPath = wxString::FromUTF8(folder.file("there.txt"));
    const size_t waiting = add(existing);
    ASSERT_TRUE(
        waitUntil([&] { return !asking->asked.empty(); }, [&] { asking->processQueued(); }));
    EXPECT_EQ(std::vector<int>{static_cast<int>(waiting)}, asking->asked);
    ASSERT_TRUE(waitUntil([&] { return !engine->pool->IsActiveJob(waiting); }));
    EXPECT_EQ(3, existing->conflictStatus);
    EXPECT_EQ(ConfirmAsk, existing->confirm);
    EXPECT_LT(existing->state.load(), StateStarted) << "left for the user's decision, not run";

    ftpWorkerMsg* missing = job(TaskGetFile);
    missing->localPath = wxString::FromUTF8(folder.file("not-there.txt"));
    const size_t number = add(missing);
    EXPECT_EQ(StateFailed, finalState(number))
        << "checked, then run (and there is no download command yet)";
    EXPECT_EQ(2, missing->conflictStatus);

    // Only FTP, FTPS and SFTP servers can be asked about a remote target.
    const size_t remote = add(job(TaskPutFile));
    EXPECT_EQ(StateFailed, finalState(remote));
    EXPECT_EQ(-1, engine->GetMsgByNumber(remote)->resultCode);
}
