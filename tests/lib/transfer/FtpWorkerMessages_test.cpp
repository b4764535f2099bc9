#include "PostParameters.h"
#include "TransferTestSupport.h"
#include "TransferText.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace transfertest;

namespace {

class JobRecord : public TraceFixture {};

struct CountingCallback {
    int calls = 0;
    size_t lastJob = 0;
    bool handlerHadEvent = false;
    RecordingHandler* handler = nullptr;

    static void callback(size_t jobNumber, void* data)
    {
        auto* self = static_cast<CountingCallback*>(data);
        ++self->calls;
        self->lastJob = jobNumber;
        // The event is posted before the callback runs.
        self->handlerHadEvent = self->handler && self->handler->HasPendingEvents();
    }
};

} // namespace

struct StateCase {
    StateType from;
    StateType to;
    bool announced;
};

class SetStateRules : public JobRecord, public testing::WithParamInterface<StateCase> {};

TEST_P(SetStateRules, AnnouncesBelowFiveAlwaysAndFinalStatesOnlyOnChange)
{
    const StateCase c = GetParam();
    RecordingHandler handler;
    CountingCallback cb;
    cb.handler = &handler;
    ftpWorkerMsg job(17, &handler, 0);
    job.state = c.from;
    job.callback = &CountingCallback::callback;
    job.userData = &cb;

    job.setState(c.to);

    EXPECT_EQ(c.to, job.state.load());
    EXPECT_EQ(c.announced ? 1 : 0, cb.calls);
    EXPECT_EQ(c.announced, handler.HasPendingEvents());
    if (c.announced) {
        EXPECT_TRUE(cb.handlerHadEvent);
        EXPECT_EQ(17u, cb.lastJob);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetStateRules,
                         testing::Values(StateCase{StatePaused, StatePaused, true},
                                         StateCase{StateQueued, StateQueued, true},
                                         StateCase{StateTransferring, StateTransferring, true},
                                         StateCase{StateCompleted, StateCompleted, true},
                                         StateCase{StateStarted, StateCompleted, true},
                                         StateCase{StateFailed, StateFailed, false},
                                         StateCase{StateCancelled, StateCancelled, false},
                                         StateCase{StateSkipped, StateSkipped, false},
                                         StateCase{StateTransferring, StateFailed, true},
                                         StateCase{StateFailed, StateCancelled, true},
                                         StateCase{StateCancelled, StateQueued, true}));

TEST_F(JobRecord, EventsCarryJobNumberStateAndRecord)
{
    RecordingHandler handler;
    ftpWorkerMsg job(42, &handler, 0);

    job.setState(StateStarted);
    job.setState(StateTransferring);
    job.setState(StateTransferring);
    job.setState(StateFailed);
    EXPECT_TRUE(handler.seen.empty()) << "posting queues the event, it is not handled at once";

    handler.processAll();
    ASSERT_EQ(4u, handler.seen.size());
    const wxEventType expectedTypes[] = {twEVT_WORKER_STATUS, twEVT_WORKER_PROGRESS,
                                         twEVT_WORKER_PROGRESS, twEVT_WORKER_STATUS};
    const long expectedStates[] = {StateStarted, StateTransferring, StateTransferring, StateFailed};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expectedTypes[i], handler.seen[i].type) << i;
        EXPECT_EQ(0, handler.seen[i].id);
        EXPECT_EQ(42, handler.seen[i].jobNumber);
        EXPECT_EQ(expectedStates[i], handler.seen[i].state) << i;
        EXPECT_EQ(&job, handler.seen[i].clientData);
    }
}

TEST_F(JobRecord, JobWithoutHandlerOrCallbackAnnouncesNothingAndSilencingStopsBoth)
{
    ftpWorkerMsg quiet(1, nullptr, 0);
    quiet.setState(StateStarted); // nothing to reach: must simply not crash
    EXPECT_EQ(StateStarted, quiet.state.load());

    RecordingHandler handler;
    CountingCallback cb;
    ftpWorkerMsg job(2, &handler, 0);
    job.callback = &CountingCallback::callback;
    job.userData = &cb;
    job.Silence();
    job.setState(StateCompleted);
    EXPECT_EQ(0, cb.calls);
    EXPECT_FALSE(handler.HasPendingEvents());
}

TEST_F(JobRecord, SubJobCopyKeepsWhatToDoAndResetsTheOutcome)
{
    RecordingHandler handler;
    int data = 0;
    ftpWorkerMsg source(7, &handler, FtpOptPassive | FtpOptTempName);
    source.clientId = 3;
    source.subClientId = -9;
    source.localPath = "/tmp/a.txt";
    source.setRemoteUrl("ftp://host/dir");
    source.serverId = 12;
    source.proxy = "http://proxy:3128";
    source.remoteName = "a.txt";
    source.switches = "--basic";
    source.text = "reply";
    source.bytesTotal = 100;
    source.bytesDone = 50;
    source.speed = 10;
    source.sizeTransferred = 50;
    source.elapsedMs = 5000;
    source.startTime = wxDateTime::Now();
    source.fileTime = wxDateTime::Now();
    source.fileSize = 1234;
    source.task = TaskPutFile;
    source.state = StateTransferring;
    source.confirm = ConfirmResume;
    source.conflictStatus = 4;
    source.resultCode = 56;
    source.protocol = ProtocolSftp;
    source.resumePos = -1;
    source.transferType = TransferAuto;
    source.memory = new MemoryClass;
    source.postParameters = new CPostParametersList;
    source.userData = &data;
    source.callback = &CountingCallback::callback;
    source.serverTimeZone = 2;
    source.certInfo = "cert\t";
    source.deleteAfterRun = true;
    source.targetName = "name";
    source.targetHost = "host";

    ftpWorkerMsg copy(&source);

    EXPECT_EQ(7u, copy.jobNumber);
    EXPECT_EQ(3u, copy.clientId);
    EXPECT_EQ(-9, copy.subClientId);
    EXPECT_EQ("/tmp/a.txt", copy.localPath);
    EXPECT_EQ("ftp://host/dir/", copy.remoteUrl);
    EXPECT_EQ(12, copy.serverId);
    EXPECT_EQ("a.txt", copy.remoteName);
    EXPECT_EQ("--basic", copy.switches);
    EXPECT_EQ(wxULongLong(1234), copy.fileSize);
    EXPECT_EQ(TaskPutFile, copy.task);
    EXPECT_EQ(StateTransferring, copy.state.load());
    EXPECT_EQ(ConfirmResume, copy.confirm);
    EXPECT_EQ(4, copy.conflictStatus);
    EXPECT_EQ(ProtocolSftp, copy.protocol);
    EXPECT_EQ(-1, copy.resumePos);
    EXPECT_EQ(FtpOptPassive | FtpOptTempName, copy.options.load());
    EXPECT_EQ(TransferAuto, copy.transferType);
    EXPECT_EQ(&data, copy.userData);
    EXPECT_EQ(&CountingCallback::callback, copy.callback.load());
    EXPECT_EQ(&handler, copy.eventHandler.load());
    EXPECT_EQ(2, copy.serverTimeZone);
    EXPECT_TRUE(copy.deleteAfterRun);

    EXPECT_TRUE(copy.proxy.empty());
    EXPECT_TRUE(copy.text.empty());
    EXPECT_EQ(0, copy.bytesTotal.load());
    EXPECT_EQ(0, copy.bytesDone.load());
    EXPECT_EQ(0, copy.speed.load());
    EXPECT_EQ(0, copy.sizeTransferred.load());
    EXPECT_EQ(0, copy.elapsedMs.load());
    EXPECT_EQ(0, copy.startTime.GetValue().GetValue());
    EXPECT_FALSE(copy.fileTime.IsValid());
    EXPECT_EQ(0, copy.resultCode);
    EXPECT_EQ(nullptr, copy.memory);
    EXPECT_EQ(nullptr, copy.postParameters);
    EXPECT_TRUE(copy.certInfo.empty());
    EXPECT_TRUE(copy.targetName.empty());
    EXPECT_TRUE(copy.targetHost.empty());
}

TEST_F(JobRecord, NewRecordDefaults)
{
    RecordingHandler handler;
    ftpWorkerMsg job(5, &handler, FtpOptInsecure);
    EXPECT_EQ(5u, job.jobNumber);
    EXPECT_EQ(&handler, job.eventHandler.load());
    EXPECT_EQ(FtpOptInsecure, job.options.load());
    EXPECT_EQ(StateQueued, job.state.load());
    EXPECT_EQ(ConfirmCheck, job.confirm);
    EXPECT_EQ(-1, job.serverId);
    EXPECT_EQ(TransferBinary, job.transferType);
    EXPECT_EQ(ProtocolFtp, job.protocol);
    EXPECT_FALSE(job.fileTime.IsValid());
    EXPECT_EQ(0, job.startTime.GetValue().GetValue());
    EXPECT_EQ(nullptr, job.callback.load());
}

TEST_F(JobRecord, OwnedPostFieldsAndBufferGoWithTheJobWhateverTheTask)
{
    // Run under the address sanitizer, a leak here fails the test run.
    auto* job = new ftpWorkerMsg(1, nullptr, 0);
    job->task = TaskPutBuffer;
    job->postParameters = new CPostParametersList;
    job->postParameters->AddParameter("message", std::string("{}"));
    job->memory = new MemoryClass;
    ASSERT_TRUE(job->memory->myAlloc(16));
    delete job;
}

TEST_F(JobRecord, LocalPathKeepsEveryByteOfTheNativeName)
{
    // Bytes that are no UTF-8 (a Latin-1 name, a stray continuation byte)
    // come back as they were, and apart from the UTF-8 name they resemble.
    const std::string cases[] = {"/tmp/caf\xE9.txt", "/tmp/caf\xC3\xA9.txt", "/tmp/\x80\xFF/x",
                                 "plain", ""};
    for (const std::string& bytes : cases) {
        ftpWorkerMsg job(1, nullptr, 0);
        job.setLocalPathBytes(bytes);
        EXPECT_EQ(bytes, job.getLocalPathBytes());
        EXPECT_EQ(bytes, ftpWorkerMsg::LocalPathToBytes(ftpWorkerMsg::LocalPathFromBytes(bytes)));
    }
    EXPECT_NE(ftpWorkerMsg::LocalPathFromBytes("caf\xE9"),
              ftpWorkerMsg::LocalPathFromBytes("caf\xC3\xA9"));
    EXPECT_EQ(wxString::FromUTF8("café"), ftpWorkerMsg::LocalPathFromBytes("caf\xC3\xA9"))
        << "UTF-8 reads as text";
    EXPECT_EQ("caf\xC3\xA9", ftpWorkerMsg::LocalPathToBytes(wxString::FromUTF8("café")));
}

TEST_F(JobRecord, RemoteUrlAlwaysEndsWithSlash)
{
    ftpWorkerMsg job(1, nullptr, 0);
    job.setRemoteUrl("");
    EXPECT_EQ("/", job.remoteUrl);
    job.setRemoteUrl("ftp://host/dir");
    EXPECT_EQ("ftp://host/dir/", job.remoteUrl);
    job.setRemoteUrl("ftp://host/dir/");
    EXPECT_EQ("ftp://host/dir/", job.remoteUrl);
}

TEST_F(JobRecord, ServerNameAndTargetPathLeaveCredentialsAndLastSegmentOut)
{
    ftpWorkerMsg job(1, nullptr, 0);
    job.remoteUrl = "ftp://user@example.com/a/b/c.txt";
    EXPECT_EQ("example.com", job.getServerName());
    EXPECT_EQ("ftp://example.com/a/b", job.getTargetPath(false));

    job.remoteUrl = "  https://user:secret@example.com:8443/my%20dir/file%C3%A9.txt ";
    EXPECT_EQ("https://example.com/my%20dir", job.getTargetPath(false));
    EXPECT_EQ("https://example.com/my dir", job.getTargetPath(true));

    job.remoteUrl = "/";
    EXPECT_EQ("", job.getServerName());

    job.remoteUrl = "   ";
    EXPECT_EQ("", job.getTargetPath(false));
    EXPECT_TRUE(logged("Empty property: 'remoteUrl'."));
}

struct TargetCase {
    TaskType task;
    const char* name;
    const char* host;
};

class TargetsByTask : public JobRecord, public testing::WithParamInterface<TargetCase> {};

TEST_P(TargetsByTask, FillsDisplayNameAndHost)
{
    const TargetCase c = GetParam();
    ftpWorkerMsg job(1, nullptr, 0);
    job.task = c.task;
    job.localPath = "/home/u/docs/local.txt";
    job.remoteUrl = "ftp://u@files.example.com/pub/archive.zip";
    job.remoteName = "sub/new.txt";
    job.targetName = "before";
    job.targetHost = "before";
    job.getTargets();
    EXPECT_EQ(c.name, job.targetName);
    EXPECT_EQ(c.host, job.targetHost);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetsByTask,
    testing::Values(TargetCase{TaskGetFile, "local.txt", "localhost"},
                    TargetCase{TaskPost, "local.txt", "localhost"},
                    TargetCase{TaskGetBuffer, "", ""}, TargetCase{TaskList, "", ""},
                    TargetCase{TaskGetZipStream, "archive.zip", "files.example.com"},
                    TargetCase{TaskPutFile, "sub/new.txt", "files.example.com"},
                    TargetCase{TaskPutBuffer, "sub/new.txt", "files.example.com"},
                    TargetCase{TaskDeleteFile, "sub/new.txt", "files.example.com"},
                    TargetCase{TaskChmod, "sub/new.txt", "files.example.com"},
                    TargetCase{TaskMakeFolder, "", "files.example.com"},
                    TargetCase{TaskRename, "new.txt", "files.example.com"},
                    TargetCase{TaskHttpGet, "before", "before"}));

TEST_F(JobRecord, SpeedNeedsTwoMillisecondsAndUsesTheAverageOnceCompleted)
{
    ftpWorkerMsg job(1, nullptr, 0);
    job.bytesDone = 4000;
    job.elapsedMs = 1;
    EXPECT_EQ(0, job.getSpeed());
    job.elapsedMs = 2000;
    EXPECT_DOUBLE_EQ(2000.0, job.getSpeed());
    EXPECT_EQ("1.95 KB", job.getSpeedS()); // 4000 bytes over 2 s

    job.speed = 5;
    job.state = StateCompleted;
    EXPECT_EQ("  5 B", job.getSpeedS());
}

struct BytesCase {
    double value;
    double seconds;
    const char* text;
};

class BytesToString : public testing::TestWithParam<BytesCase> {};

TEST_P(BytesToString, Formats)
{
    const BytesCase c = GetParam();
    EXPECT_EQ(c.text, twFormat::bytesToString(c.value, c.seconds));
}

constexpr double kTB = 1024.0 * 1024.0 * 1024.0 * 1024.0;

INSTANTIATE_TEST_SUITE_P(
    Cases, BytesToString,
    testing::Values(BytesCase{0, 0, "  0 B"}, BytesCase{5, 0, "  5 B"},
                    BytesCase{1022, 0, "1022 B"}, BytesCase{1023, 0, "1.00 KB"},
                    BytesCase{1048575, 0, "1.00 MB"}, BytesCase{5000, 1, "4.88 KB"},
                    BytesCase{5000, 2, "2.44 KB"}, BytesCase{5000, 0.5, "4.88 KB"},
                    BytesCase{3.5 * 1024 * 1024 * 1024, 0, "3.50 GB"},
                    BytesCase{1022 * kTB, 0, "1022.00 TB"}, BytesCase{1023 * kTB, 0, ""},
                    BytesCase{5000 * kTB, 0, ""}));

TEST_F(JobRecord, GetBufferDecodesUtf8AndMarksTheJob)
{
    ftpWorkerMsg job(1, nullptr, 0);
    MemoryClass memory;
    memory.job = &job;
    const char text[] = "Gr\xC3\xBC\xC3\x9F"
                        "e";
    ASSERT_TRUE(memory.myAlloc(sizeof(text)));
    std::memcpy(memory.data, text, sizeof(text));
    memory.size = sizeof(text) - 1;

    wxString out;
    memory.GetBuffer(&out);
    EXPECT_EQ(wxString::FromUTF8("Grüße"), out);
    EXPECT_TRUE(job.options & FtpOptUtf8);
    EXPECT_EQ(nullptr, memory.data);
    EXPECT_EQ(0u, memory.size);
}

TEST_F(JobRecord, GetBufferStopsAtTheFirstZeroByte)
{
    ftpWorkerMsg job(1, nullptr, 0);
    MemoryClass memory;
    memory.job = &job;
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    ASSERT_TRUE(memory.myAlloc(sizeof(bytes)));
    std::memcpy(memory.data, bytes, sizeof(bytes));
    memory.size = sizeof(bytes);
    wxString out;
    memory.GetBuffer(&out);
    EXPECT_EQ("ab", out);
}

// The base library's decoder also takes sequences that are no Unicode text
// and cannot be encoded again (its next UTF-8 conversion fails an assertion):
// such a reply is read one character per byte, in any locale.
TEST_F(JobRecord, GetBufferReadsMalformedUtf8ByteByByte)
{
    struct Case {
        const char* name;
        const char* bytes;
    };
    const Case cases[] = {
        {"past U+10FFFF", "a\xF4\xA2\x8B\x9A.txt"},
        {"surrogate", "a\xED\xA0\x80.txt"},
        {"overlong", "a\xC0\xAF.txt"},
        {"cut short", "a\xE2\x82"},
    };
    const char* const locales[] = {"C", "C.UTF-8"};
    for (const char* locale : locales) {
        const std::string saved = std::setlocale(LC_CTYPE, nullptr);
        std::setlocale(LC_CTYPE, locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + locale);
            ftpWorkerMsg job(1, nullptr, 0);
            MemoryClass memory;
            memory.job = &job;
            const std::size_t length = std::strlen(c.bytes);
            ASSERT_TRUE(memory.myAlloc(length + 1));
            std::memcpy(memory.data, c.bytes, length + 1);
            memory.size = length;
            wxString out;
            memory.GetBuffer(&out);
            ASSERT_EQ(length, out.length()) << "one character per byte";
            EXPECT_TRUE(transfertext::IsEncodable(out));
            EXPECT_EQ(out.utf8_str().length(), std::string(out.utf8_str()).length());
            EXPECT_FALSE(job.options & FtpOptUtf8);
        }
        std::setlocale(LC_CTYPE, saved.c_str());
    }
    const char* const wellFormed = "Gr\xC3\xBC\xC3\x9F\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
    EXPECT_TRUE(transfertext::IsWellFormedUtf8(wellFormed, std::strlen(wellFormed)));
    EXPECT_EQ(transfertext::FromReplyBytes("\xF4\x90\x80\x80", 4).length(), 4u);
}

TEST_F(JobRecord, GetBufferKeepsBytesThatAreNotUtf8)
{
    ftpWorkerMsg job(1, nullptr, 0);
    MemoryClass memory;
    memory.job = &job;
    const char bytes[] = "caf\xE9 au lait";
    ASSERT_TRUE(memory.myAlloc(sizeof(bytes)));
    std::memcpy(memory.data, bytes, sizeof(bytes));
    memory.size = sizeof(bytes) - 1;
    wxString out;
    memory.GetBuffer(&out);
    ASSERT_EQ(12u, out.length()) << "one character per byte";
    EXPECT_TRUE(out.StartsWith("caf"));
    EXPECT_TRUE(out.EndsWith(" au lait"));
    EXPECT_FALSE(job.options & FtpOptUtf8);
    EXPECT_EQ(nullptr, memory.data);
}

TEST_F(JobRecord, GetBufferOfEmptyBlockAndOfNoBlock)
{
    ftpWorkerMsg job(1, nullptr, 0);
    MemoryClass empty;
    empty.job = &job;
    ASSERT_TRUE(empty.myAlloc(1));
    empty.size = 0;
    wxString out = "old";
    empty.GetBuffer(&out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(job.options & FtpOptUtf8);

    ftpWorkerMsg other(2, nullptr, 0);
    MemoryClass none;
    none.job = &other;
    out = "old";
    none.GetBuffer(&out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(other.options & FtpOptUtf8);
}

TEST_F(JobRecord, MyAllocKeepsTheContentWhenGrowing)
{
    MemoryClass memory;
    ASSERT_TRUE(memory.myAlloc(4));
    std::memcpy(memory.data, "abcd", 4);
    ASSERT_TRUE(memory.myAlloc(1 << 20));
    EXPECT_EQ(0, std::memcmp(memory.data, "abcd", 4));
}

TEST(TransferEvents, EventTypesAreDistinct)
{
    const wxEventType types[] = {twEVT_WORKER_STATUS, twEVT_WORKER_PROGRESS,
                                 twEVT_WORKER_ASKCONFIRM, twEVT_REFRESH, twEVT_UPDATE_SERVER};
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = i + 1; j < 5; ++j)
            EXPECT_NE(types[i], types[j]);
}
