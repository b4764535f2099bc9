// The client request layer with its workers idle (they keep their slots and
// never take a job), so every job it adds stays in the engine as the layer
// made it.

#include "FtpWorkerBase.h"
#include "PostParameters.h"
#include "TestSupport.h"
#include "TransferTestSupport.h"

#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace transfertest;

namespace {

class TestLayer : public FtpWorkerBase {
public:
    TestLayer(WorkerControl& control, wxEvtHandler* owner)
        : FtpWorkerBase(owner, 1), m_control(control)
    {
    }
    ~TestLayer() override { ReleaseThreads(false); }
    ThreadPoolWorker* CreateWorkerThread(ThreadPoolMsg* slot, ThreadExitCallback onExit,
                                         void* exitData) override
    {
        return new TestWorker(slot, onExit, exitData, m_control);
    }

private:
    WorkerControl& m_control;
};

// A directory entry as the listing parser makes it (name, flags, size, time
// and the link target relative to the entry's folder).
struct Entry {
    wxString name;
    bool isDir = false;
    bool isLink = false;
    wxULongLongNative size = 0;
    wxDateTime modTime = wxDateTime(static_cast<time_t>(0));

    bool GetLink(int& ups, wxString& target) const
    {
        if (!isLink)
            return false;
        ups = 0;
        const int arrow = name.Find("-> ");
        target = arrow == wxNOT_FOUND ? name : name.Mid(static_cast<size_t>(arrow) + 3);
        if (target.StartsWith("/"))
            return false;
        if (target.StartsWith("./"))
            target = target.Mid(2);
        while (target.StartsWith("../")) {
            target = target.AfterFirst('/');
            ++ups;
        }
        return true;
    }
};

struct Box {
    wxString text;
    wxString caption;
    long style;
};

void recordBox(const wxString& text, const wxString& caption, long style, void* data)
{
    static_cast<std::vector<Box>*>(data)->push_back({text, caption, style});
}

class RefreshHandler : public wxEvtHandler {
public:
    RefreshHandler()
    {
        Bind(twEVT_REFRESH, [this](wxThreadEvent&) { ++refreshes; });
    }
    int refreshes = 0;
};

class Layer : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        control.passive = true;
        layer = std::make_unique<TestLayer>(control, &owner);
    }
    void TearDown() override
    {
        layer.reset();
        TraceFixture::TearDown();
    }
    ftpWorkerMsg* job(size_t number) { return layer->GetMsgByNumber(number); }
    // The jobs the layer added since the numbers stood at from.
    std::vector<ftpWorkerMsg*> jobsFrom(size_t from)
    {
        std::vector<ftpWorkerMsg*> found;
        for (size_t n = from; n < layer->nextJobNumber; ++n)
            if (ftpWorkerMsg* j = job(n))
                found.push_back(j);
        return found;
    }

    WorkerControl control;
    RecordingHandler owner;
    // Outlives the layer: jobs are announced until it goes.
    CallbackLog callbacks;
    std::unique_ptr<TestLayer> layer;
    qvtest::TempDir dir;
};

// What a request operation leaves in its job; a row names what it expects.
struct Expected {
    TaskType task;
    ConfirmType confirm;
    wxString remoteUrl;
    wxString remoteName;
    wxString localPath;
    EFtpWorkerProtocols protocol = ProtocolFtp;
    wxString proxy = "proxy:3128";
    FtpOptionFlags options = FtpOptPassive;
    bool userData = true;
    size_t clientId = 0;
    int64_t subClientId = 0;
    uint64_t fileSize = 0;
    bool fileTime = false;
    int64_t resumePos = 0;
    ETransferType transferType = TransferBinary;
    bool stream = false;
    wxString text;
    wxString switches;
    bool postParameters = false;
    // The handler the job reports to: the one given, or the owner.
    enum class Handler { Given, Owner, None } handler = Handler::Given;
    const char* trace = "";
};

int userDataMark;
StreamObject* const kStream = reinterpret_cast<StreamObject*>(&userDataMark);
const wxDateTime kTime(static_cast<time_t>(1577934245));

struct RequestCase {
    const char* name;
    // Calls the operation with handler h; returns the job's number.
    std::function<size_t(FtpWorkerBase&, wxEvtHandler* h, const std::string& file)> call;
    Expected expected;
};

// Numbers are read from nextJobNumber for the operations that return none.
size_t lastNumber(FtpWorkerBase& l)
{
    return l.nextJobNumber - 1;
}

const RequestCase kRequests[] = {
    {"putFile",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string& file) {
         return l.putFile(file, ProtocolFtp, "ftp://h/dir", "x.txt", "proxy:3128", h, FtpOptPassive,
                          &userDataMark, 7, TransferAscii);
     },
     {TaskPutFile,
      ConfirmCheck,
      "ftp://h/dir/",
      "x.txt",
      "@file",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive,
      true,
      7,
      0,
      5,
      false,
      0,
      TransferAscii,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to perform a PUT FILE"}},
    {"putFileHttpNoRemoteName",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string& file) {
         return l.putFile(file, ProtocolHttp, "http://h/up", "", "proxy:3128", h, FtpOptPassive,
                          &userDataMark, 0, TransferBinary);
     },
     {TaskPutFile,
      ConfirmNone,
      "http://h/up",
      "",
      "@file",
      ProtocolHttp,
      "proxy:3128",
      FtpOptPassive,
      true,
      0,
      0,
      5,
      false,
      0,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "to perform a PUT FILE"}},
    {"putBufferHttps",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         return l.putBuffer("body", ProtocolHttps, "https://h/d/", "f.txt", "proxy:3128", h,
                            FtpOptPassive, &userDataMark, 3, TransferBinary);
     },
     {TaskPutBuffer,
      ConfirmCheck,
      "https://h/d/",
      "f.txt",
      "",
      ProtocolHttps,
      "proxy:3128",
      FtpOptPassive,
      true,
      3,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "body",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to perform a PUT BUFFER"}},
    {"putBufferHttp",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         return l.putBuffer("body", ProtocolHttp, "http://h/d", "f.txt", "proxy:3128", h,
                            FtpOptPassive, &userDataMark, 3, TransferBinary);
     },
     {TaskPutBuffer,
      ConfirmNone,
      "http://h/d/",
      "f.txt",
      "",
      ProtocolHttp,
      "proxy:3128",
      FtpOptPassive,
      true,
      3,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "body",
      "",
      false,
      Expected::Handler::Given,
      "to perform a PUT BUFFER"}},
    {"putFolder",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         l.putFolder("/local/site", ProtocolSftp, "sftp://h/www", "site", "proxy:3128", h,
                     FtpOptPassive, 9, TransferAuto, -1);
         return lastNumber(l);
     },
     {TaskPutFolder,
      ConfirmNone,
      "sftp://h/www/",
      "site",
      "/local/site",
      ProtocolSftp,
      "proxy:3128",
      FtpOptPassive,
      false,
      9,
      0,
      0,
      false,
      0,
      TransferAuto,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to perform a PUT FOLDER"}},
    {"putNewDirWithSlash",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         l.putNewDir("ftp://h/a/b/", ProtocolFtp, "proxy:3128", h, FtpOptPassive, &userDataMark, 4,
                     TransferBinary);
         return lastNumber(l);
     },
     {TaskMakeFolder,
      ConfirmCheck,
      "ftp://h/a/",
      "b",
      "",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive,
      true,
      4,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu to perform a PUT NEW DIR: "}},
    {"putNewDirWithoutSlash",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         l.putNewDir("ftp://u@h/a/b", ProtocolFtp, "proxy:3128", h, FtpOptPassive, &userDataMark, 4,
                     TransferBinary);
         return lastNumber(l);
     },
     {TaskMakeFolder,
      ConfirmCheck,
      "ftp://u@h/a/",
      "b",
      "",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive,
      true,
      4,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "to perform a PUT NEW DIR: @h/a/b"}},
    {"getFile",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         return l.getFile("ftp://h/f.txt  ", ProtocolFtpsTls, "/local/f.txt", "proxy:3128", h,
                          FtpOptPassive, &userDataMark, ConfirmAsk, 2, wxULongLong(42), kTime,
                          TransferAuto);
     },
     {TaskGetFile,
      ConfirmAsk,
      "ftp://h/f.txt",
      "",
      "/local/f.txt",
      ProtocolFtpsTls,
      "proxy:3128",
      FtpOptPassive,
      true,
      2,
      0,
      42,
      true,
      0,
      TransferAuto,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to perform a GET FILE"}},
    {"getFileResumeToOwner",
     [](FtpWorkerBase& l, wxEvtHandler*, const std::string&) {
         return l.getFile("ftp://h/f.txt", ProtocolFtp, "/local/f.txt", "proxy:3128", nullptr,
                          FtpOptPassive, &userDataMark, ConfirmResume, 2, wxULongLong(42), kTime,
                          TransferBinary);
     },
     {TaskGetFile,
      ConfirmResume,
      "ftp://h/f.txt",
      "",
      "/local/f.txt",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive,
      true,
      2,
      0,
      42,
      true,
      -1,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Owner,
      "to perform a GET FILE"}},
    {"getFileIntoMemory",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         return l.getFile("ftp://h/f.txt", ProtocolFtp, "", "proxy:3128", h, FtpOptPassive,
                          &userDataMark, ConfirmResume, 2, wxULongLong(42), kTime, TransferBinary);
     },
     {TaskGetBuffer,
      ConfirmNone,
      "ftp://h/f.txt",
      "",
      "",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive,
      true,
      2,
      0,
      42,
      true,
      -1,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "to perform a GET FILE"}},
    {"getStream",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         l.getStream("ftp://h/s.bin", ProtocolFtp, "proxy:3128", kStream, h, FtpOptPassive, 6,
                     &userDataMark, wxULongLong(9), kTime, TransferBinary);
         return lastNumber(l);
     },
     {TaskGetStream,
      ConfirmNone,
      "ftp://h/s.bin",
      "",
      "",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive,
      true,
      6,
      0,
      9,
      true,
      0,
      TransferBinary,
      true,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to perform a GET STREAM"}},
    {"getZipStreamToOwner",
     [](FtpWorkerBase& l, wxEvtHandler*, const std::string&) {
         l.getZipStream("ftp://h/z.zip", ProtocolFtp, "proxy:3128", kStream, nullptr, FtpOptPassive,
                        6, wxULongLong(9), TransferBinary);
         return lastNumber(l);
     },
     {TaskGetZipStream,
      ConfirmNone,
      "ftp://h/z.zip",
      "",
      "",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive,
      false,
      6,
      0,
      9,
      false,
      0,
      TransferBinary,
      true,
      "",
      "",
      false,
      Expected::Handler::Owner,
      "Adding job %zu for server -1 to perform a GET ZIP STREAM"}},
    {"getFileInfo",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         return l.getFileInfo("sftp://h/i.txt", ProtocolSftp, "proxy:3128", h, FtpOptPassive,
                              &userDataMark);
     },
     {TaskFileInfo,
      ConfirmCheck,
      "sftp://h/i.txt",
      "",
      "",
      ProtocolSftp,
      "proxy:3128",
      FtpOptPassive,
      true,
      0,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to perform a GET FILE INFO"}},
    {"getDirListing",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         return l.getDirListing("ftp://h/www", ProtocolFtp, h, "proxy:3128", FtpOptPassive,
                                "/local/www", 8, &userDataMark, TransferAscii, 12);
     },
     {TaskList,
      ConfirmNone,
      "ftp://h/www/",
      "",
      "/local/www",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive,
      true,
      8,
      12,
      0,
      false,
      0,
      TransferAscii,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to get a DIRECTORY LISTING"}},
    {"rename",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         l.rename("ftp://h/www", ProtocolFtp, "old.txt", "new/new.txt", "proxy:3128", h,
                  FtpOptPassive, &userDataMark);
         return lastNumber(l);
     },
     {TaskRename,
      ConfirmCheck,
      "ftp://h/www/",
      "new/new.txt",
      "old.txt",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive | FtpOptRefreshListing,
      true,
      0,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu to perform a RENAME"}},
    {"delFile",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         l.delFile("ftp://h/www/", ProtocolFtp, "gone.txt", "proxy:3128", h, FtpOptPassive,
                   &userDataMark);
         return lastNumber(l);
     },
     {TaskDeleteFile,
      ConfirmNone,
      "ftp://h/www/",
      "gone.txt",
      "",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive | FtpOptRefreshListing,
      true,
      0,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to perform a DELETE FILE"}},
    {"delFolderWithContent",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         l.delFolderWithContent("ftp://h/www", ProtocolFtp, "old", "proxy:3128", h, FtpOptPassive,
                                &userDataMark);
         return lastNumber(l);
     },
     {TaskRemoveFolderContent,
      ConfirmNone,
      "ftp://h/www/",
      "old",
      "",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive | FtpOptRefreshListing,
      true,
      0,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to perform a DEL FOLDER WITH CONTENT"}},
    {"chmod",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         return l.chmod("ftp://h/www", ProtocolFtp, "run.sh", "0755", "proxy:3128", h,
                        FtpOptPassive, &userDataMark);
     },
     {TaskChmod,
      ConfirmNone,
      "ftp://h/www/",
      "run.sh",
      "0755",
      ProtocolFtp,
      "proxy:3128",
      FtpOptPassive | FtpOptRefreshListing,
      true,
      0,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "",
      "",
      false,
      Expected::Handler::Given,
      "Adding job %zu for server -1 to do a CHMOD"}},
    {"postRequest",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         CPostParametersList fields;
         fields.AddParameter(CPostParameter("a", wxString("1")));
         return l.postRequest("https://h/api", fields, h, "-x", "/local/reply.bin", &userDataMark);
     },
     {TaskPost,
      ConfirmNone,
      "https://h/api/",
      "",
      "/local/reply.bin",
      ProtocolHttp,
      "",
      FtpOptPassive,
      true,
      0,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "",
      "-x",
      true,
      Expected::Handler::Given,
      "Adding job %zu to perform a POST REQUEST"}},
    {"getRequest",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         return l.getRequest("https://h/page?q=1", h, "-y", &userDataMark);
     },
     {TaskHttpGet,
      ConfirmNone,
      "https://h/page?q=1",
      "",
      "",
      ProtocolHttp,
      "",
      FtpOptPassive,
      true,
      0,
      0,
      0,
      false,
      0,
      TransferBinary,
      false,
      "",
      "-y",
      false,
      Expected::Handler::Given,
      "Adding job %zu to perform a HTTP GET request"}},
};

wxString withNumber(const char* trace, size_t number)
{
    wxString text(trace);
    text.Replace("%zu", wxString::Format("%zu", number));
    return text;
}

} // namespace

TEST_F(Layer, EachRequestFillsItsJobAsTheTableSays)
{
    const std::string file = dir.file("local file.txt");
    ASSERT_TRUE(qvtest::writeFile(file, "12345"));
    RecordingHandler given;
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.name);
        const size_t number = c.call(*layer, &given, file);
        ftpWorkerMsg* j = job(number);
        ASSERT_NE(j, nullptr);
        const Expected& e = c.expected;
        EXPECT_EQ(j->task, e.task);
        EXPECT_EQ(j->confirm, e.confirm);
        EXPECT_EQ(j->remoteUrl, e.remoteUrl);
        EXPECT_EQ(j->remoteName, e.remoteName);
        EXPECT_EQ(j->localPath, e.localPath == "@file" ? wxString(file) : e.localPath);
        EXPECT_EQ(j->protocol, e.protocol);
        EXPECT_EQ(j->proxy, e.proxy);
        EXPECT_EQ(j->options.load(), e.options);
        EXPECT_EQ(j->userData, e.userData ? &userDataMark : nullptr);
        EXPECT_EQ(j->clientId, e.clientId);
        EXPECT_EQ(j->subClientId, e.subClientId);
        EXPECT_EQ(j->fileSize.GetValue(), e.fileSize);
        EXPECT_EQ(j->fileTime.IsValid() && j->fileTime == kTime, e.fileTime);
        EXPECT_EQ(j->resumePos, e.resumePos);
        EXPECT_EQ(j->transferType, e.transferType);
        EXPECT_EQ(j->stream, e.stream ? kStream : nullptr);
        EXPECT_EQ(j->text, e.text);
        EXPECT_EQ(j->switches, e.switches);
        EXPECT_EQ(j->postParameters != nullptr, e.postParameters);
        if (e.postParameters) {
            EXPECT_NE(j->postParameters->Find("a"), nullptr);
        }
        wxEvtHandler* handler = j->eventHandler.load();
        EXPECT_EQ(handler, e.handler == Expected::Handler::Owner
                               ? static_cast<wxEvtHandler*>(&owner)
                               : static_cast<wxEvtHandler*>(&given));
        EXPECT_EQ(j->serverId, -1);
        EXPECT_EQ(j->state.load(), StateQueued);
        EXPECT_TRUE(logged(withNumber(e.trace, number).ToStdString()))
            << withNumber(e.trace, number);
    }
}

TEST_F(Layer, EveryJobGetsTheLayersOptionsServerTimeZoneAndDefaultCallback)
{
    layer->m_listHidden = true;
    layer->m_tempUploadName = true;
    layer->m_serverTimeZone = -120;
    layer->defaultCallback = &CallbackLog::callback;

    layer->SetCurrentServer(3, true);
    const size_t timed =
        layer->getFileInfo("ftp://h/f", ProtocolFtp, "", nullptr, FtpOptSetRemoteTime, &callbacks);
    const size_t untimed = layer->getFileInfo("ftp://h/f", ProtocolFtp, "", nullptr, 0, &callbacks);
    layer->SetCurrentServer(-1, false);
    const size_t serverless =
        layer->getFileInfo("ftp://h/f", ProtocolFtp, "", nullptr, FtpOptSetLocalTime, &callbacks);

    EXPECT_EQ(job(timed)->options.load(), FtpOptSetRemoteTime | FtpOptShowHidden | FtpOptTempName);
    EXPECT_EQ(job(timed)->serverTimeZone, -120);
    EXPECT_EQ(job(untimed)->serverTimeZone, 0);
    EXPECT_EQ(job(serverless)->serverId, -1);
    EXPECT_EQ(job(serverless)->serverTimeZone, 0) << "no server, no time zone";
    for (size_t n : {timed, untimed, serverless})
        EXPECT_EQ(job(n)->callback.load(), &CallbackLog::callback);
}

TEST_F(Layer, TheCurrentServerIsUsedOnceUnlessKept)
{
    struct Step {
        const char* name;
        std::function<void()> setUp;
        std::vector<int> servers; // of putFile, putBuffer, putFile, putFile
    };
    const std::string file = dir.file("f");
    qvtest::writeFile(file, "x");
    auto run = [&] {
        std::vector<int> servers;
        servers.push_back(job(layer->putFile(file, ProtocolFtp, "ftp://h/", "f", "", nullptr, 0,
                                             nullptr, 0, TransferBinary))
                              ->serverId);
        servers.push_back(job(layer->putBuffer("t", ProtocolFtp, "ftp://h/", "t", "", nullptr, 0,
                                               nullptr, 0, TransferBinary))
                              ->serverId);
        for (int i = 0; i < 2; ++i)
            servers.push_back(job(layer->putFile(file, ProtocolFtp, "ftp://h/", "f", "", nullptr, 0,
                                                 nullptr, 0, TransferBinary))
                                  ->serverId);
        return servers;
    };
    const Step steps[] = {
        {"once", [&] { layer->SetCurrentServer(5, false); }, {5, -1, -1, -1}},
        {"kept", [&] { layer->SetCurrentServer(5, true); }, {5, 5, 5, 5}},
        {"none", [&] { layer->SetCurrentServer(-1, false); }, {-1, -1, -1, -1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.setUp();
        EXPECT_EQ(run(), step.servers);
    }

    layer->SetCurrentServer(5, false);
    const size_t buffer = layer->putBuffer("t", ProtocolFtp, "ftp://h/", "t", "", nullptr, 0,
                                           nullptr, 0, TransferBinary);
    const size_t after = layer->putFile(file, ProtocolFtp, "ftp://h/", "f", "", nullptr, 0, nullptr,
                                        0, TransferBinary);
    EXPECT_EQ(job(buffer)->serverId, 5);
    EXPECT_EQ(job(after)->serverId, 5) << "the buffer did not use the server up";

    layer->SetCurrentServer(6, false);
    layer->delFolderWithContent("ftp://h/", ProtocolFtp, "d", "", nullptr, 0, nullptr);
    EXPECT_EQ(job(lastNumber(*layer))->serverId, 6);
    EXPECT_EQ(layer->currentServerId, 6);
}

TEST_F(Layer, CommonTasksTakesServerZeroAsNoneAndKeepsAServerAlreadySet)
{
    layer->SetCurrentServer(4, false);
    auto* preset = new ftpWorkerMsg(layer->nextJobNumber++, nullptr, 0);
    preset->task = TaskList;
    preset->serverId = 9;
    layer->commonTasks(preset, 0);
    EXPECT_EQ(preset->serverId, 9);
    EXPECT_EQ(layer->currentServerId, 4) << "a job with a server does not use the current one";

    auto* fresh = new ftpWorkerMsg(layer->nextJobNumber++, nullptr, 0);
    fresh->task = TaskList;
    layer->commonTasks(fresh, 0);
    EXPECT_EQ(fresh->serverId, 4);
    EXPECT_EQ(layer->currentServerId, -1);

    auto* given = new ftpWorkerMsg(layer->nextJobNumber++, nullptr, 0);
    given->task = TaskList;
    layer->commonTasks(given, 8);
    EXPECT_EQ(given->serverId, 8);
}

TEST_F(Layer, LoopsPinAServerAndEveryLeaveClearsIt)
{
    EXPECT_FALSE(layer->LeaveLoop());
    EXPECT_TRUE(logged("NOT IN LOOP and trying to exit one"));
    EXPECT_EQ(layer->loopDepth, 0);

    EXPECT_TRUE(layer->EnterLoop(7));
    EXPECT_TRUE(layer->EnterLoop(-1));
    EXPECT_EQ(layer->currentServerId, 7);
    EXPECT_TRUE(layer->keepCurrentServer);
    EXPECT_EQ(layer->loopDepth, 2);
    EXPECT_TRUE(layer->LeaveLoop());
    EXPECT_EQ(layer->currentServerId, -1) << "the inner leave clears the outer pin";
    EXPECT_FALSE(layer->keepCurrentServer);
    EXPECT_TRUE(layer->LeaveLoop());
    EXPECT_EQ(layer->loopDepth, 0);
}

TEST_F(Layer, SetHttpAuthTypeIgnoresUnknownKinds)
{
    layer->SetHttpAuthType(HttpAuthDigest);
    layer->SetHttpAuthType(static_cast<EHttpAuthType>(3));
    EXPECT_EQ(layer->m_httpAuthType, HttpAuthDigest);
    layer->SetHttpAuthType(HttpAuthBasic);
    EXPECT_EQ(layer->m_httpAuthType, HttpAuthBasic);
}

TEST_F(Layer, NamesThatWouldBreakACommandAreRefusedBeforeAnythingIsSent)
{
    struct Refused {
        const char* name;
        std::function<void()> call;
        const char* text;
    };
    const wxString nul(wxUniChar(0));
    const char* lineText = "line break or a NUL";
    const char* modeText = "octal digits";
    const Refused cases[] = {
        {"deleteCrLf",
         [&] { layer->delFile("ftp://h/", ProtocolFtp, "a\r\nDELE b", "", nullptr, 0, nullptr); },
         lineText},
        {"renameFromLf",
         [&] { layer->rename("ftp://h/", ProtocolFtp, "a\nRMD x", "b", "", nullptr, 0, nullptr); },
         lineText},
        {"renameToNul",
         [&] {
             layer->rename("ftp://h/", ProtocolFtp, "a", "b" + nul + "c", "", nullptr, 0, nullptr);
         },
         lineText},
        {"makeFolderCr",
         [&] {
             layer->putNewDir("ftp://h/a\rb", ProtocolFtp, "", nullptr, 0, nullptr, 0,
                              TransferBinary);
         },
         lineText},
        {"chmodNameLf",
         [&] { layer->chmod("ftp://h/", ProtocolFtp, "x\nSITE", "755", "", nullptr, 0, nullptr); },
         lineText},
        {"listingAddressLf",
         [&] {
             layer->getDirListing("ftp://h/a\nb", ProtocolFtp, nullptr, "", 0, "", 0, nullptr,
                                  TransferBinary, 0);
         },
         lineText},
        {"modeWithCommand",
         [&] {
             layer->chmod("ftp://h/", ProtocolFtp, "x", "755 y\r\nDELE z", "", nullptr, 0, nullptr);
         },
         modeText},
        {"modeLetters",
         [&] { layer->chmod("ftp://h/", ProtocolFtp, "x", "u+x", "", nullptr, 0, nullptr); },
         modeText},
        {"modeEight",
         [&] { layer->chmod("ftp://h/", ProtocolFtp, "x", "758", "", nullptr, 0, nullptr); },
         modeText},
        {"modeEmpty",
         [&] { layer->chmod("ftp://h/", ProtocolFtp, "x", "", "", nullptr, 0, nullptr); },
         modeText},
        {"modeTooLong",
         [&] { layer->chmod("ftp://h/", ProtocolFtp, "x", "07555", "", nullptr, 0, nullptr); },
         modeText},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = layer->nextJobNumber;
        c.call();
        ftpWorkerMsg* j = job(lastNumber(*layer));
        ASSERT_EQ(layer->nextJobNumber.load(), before + 1);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->state.load(), StateFailed);
        EXPECT_EQ(j->resultCode, -1);
        EXPECT_TRUE(j->text.Contains(c.text)) << j->text;
        EXPECT_EQ(layer->GetJobQueueCount(false), 0u) << "never queued";
    }

    // Octal modes of three and four digits, and plain names, go through.
    for (const char* mode : {"644", "0755", "4755", "7"}) {
        const size_t number =
            layer->chmod("ftp://h/", ProtocolFtp, "x", mode, "", nullptr, 0, nullptr);
        EXPECT_EQ(job(number)->state.load(), StateQueued) << mode;
    }
}

TEST_F(Layer, ARefusedJobEndsWithItsFinalCallbackAndEvent)
{
    callbacks.engine = layer.get();
    layer->defaultCallback = &CallbackLog::callback;
    RecordingHandler handler;
    layer->delFile("ftp://h/", ProtocolFtp, "x\ny", "", &handler, 0, &callbacks);
    const size_t number = lastNumber(*layer);
    const auto calls = callbacks.snapshot();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, number);
    EXPECT_EQ(calls[0].second, StateFailed);
    handler.processAll();
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(handler.seen[0].state, StateFailed);
}

TEST_F(Layer, NoLogLineShowsTheLoginOfAnAddress)
{
    const char* password = "s3cr@t-pw";
    const wxString login = wxString("ftp://user:") + password + "@host:21";
    const std::string file = dir.file("f");
    qvtest::writeFile(file, "x");
    layer->putNewDir(login + "/a/b/", ProtocolFtp, "", nullptr, 0, nullptr, 0, TransferBinary);
    layer->putFile(file, ProtocolFtp, login + "/a", "f", "", nullptr, 0, nullptr, 0,
                   TransferBinary);
    layer->getFile(login + "/f", ProtocolFtp, file, "", nullptr, 0, nullptr, ConfirmCheck, 0, 0,
                   wxDateTime(), TransferBinary);
    layer->rename(login + "/", ProtocolFtp, "a\nb", "c", "", nullptr, 0, nullptr);
    layer->chmod(login + "/", ProtocolFtp, "x", "99", "", nullptr, 0, nullptr);
    wxLog::FlushActive();
    EXPECT_TRUE(logged("to perform a PUT NEW DIR: @host:21/a/b/"));
    for (const std::string& line : capture.texts()) {
        EXPECT_EQ(line.find("s3cr"), std::string::npos) << line;
        EXPECT_EQ(line.find("t-pw"), std::string::npos) << line;
    }
}

TEST_F(Layer, PutFilesQueuesFilesAndFoldersUnderOneClientId)
{
    const std::string local = dir.path() + "/";
    qvtest::writeFile(local + "a.txt", "aaa");
    mkdir((local + "site").c_str(), 0755);
    layer->SetCurrentServer(2, false);
    const size_t from = layer->nextJobNumber;
    layer->lastClientId = 40;

    wxArrayString names;
    names.Add("a.txt");
    names.Add("site");
    layer->putFiles(names, ProtocolFtp, "ftp://h/www", "", nullptr, FtpOptPassive, local,
                    &userDataMark, 0, TransferBinary);
    const auto jobs = jobsFrom(from);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0]->task, TaskPutFile);
    EXPECT_EQ(jobs[0]->localPath, wxString(local + "a.txt"));
    EXPECT_EQ(jobs[0]->remoteName, "a.txt");
    EXPECT_EQ(jobs[0]->fileSize.GetValue(), 3u);
    EXPECT_EQ(jobs[1]->task, TaskPutFolder);
    EXPECT_EQ(jobs[1]->remoteName, "site");
    EXPECT_EQ(jobs[1]->remoteUrl, "ftp://h/www/");
    for (ftpWorkerMsg* j : jobs) {
        EXPECT_EQ(j->clientId, 41u) << "a fresh batch id";
        EXPECT_EQ(j->serverId, 2) << "the whole batch on one server";
    }
    EXPECT_EQ(layer->loopDepth, 0);
    EXPECT_EQ(layer->currentServerId, -1);
    EXPECT_FALSE(layer->keepCurrentServer);

    // A given batch id is carried by every job; the entries form too.
    const size_t second = layer->nextJobNumber;
    std::vector<Entry> entries = {{"a.txt"}, {"site", true}};
    layer->putFiles(entries, ProtocolFtp, "ftp://h/www", "", nullptr, FtpOptPassive, local,
                    &userDataMark, 77, TransferBinary);
    const auto more = jobsFrom(second);
    ASSERT_EQ(more.size(), 2u);
    for (ftpWorkerMsg* j : more)
        EXPECT_EQ(j->clientId, 77u);
    EXPECT_EQ(layer->lastClientId.load(), 41u);
}

TEST_F(Layer, GetFilesQueuesOneDownloadPerEntry)
{
    const wxString remote = "ftp://h/www/";
    const wxString local = wxString(dir.path()) + "/";
    std::vector<Entry> entries = {
        {"page.html", false, false, 10, kTime},
        {"sub", true},                                 // a folder: only with FtpOptWithFolders
        {"abs -> /etc/passwd", false, true, 5},        // absolute target: nothing
        {"same -> img/logo.png", false, true, 7},      // target beside the entry
        {"up -> ../shared/style.css", false, true, 8}, // one folder up
    };
    layer->lastClientId = 10;
    const size_t from = layer->nextJobNumber;
    EXPECT_TRUE(layer->getFiles(entries, ProtocolFtp, remote, local, "", nullptr, FtpOptPassive,
                                &userDataMark, TransferBinary));
    const auto jobs = jobsFrom(from);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0]->remoteUrl, "ftp://h/www/page.html");
    EXPECT_EQ(jobs[0]->localPath, local + "page.html");
    EXPECT_EQ(jobs[0]->fileSize.GetValue(), 10u);
    EXPECT_TRUE(jobs[0]->fileTime == kTime);
    EXPECT_EQ(jobs[0]->confirm, ConfirmCheck);
    // No "../": the target follows the folder and a "/" of its own.
    EXPECT_EQ(jobs[1]->remoteUrl, "ftp://h/www//img/logo.png");
    EXPECT_EQ(jobs[1]->localPath, local + "img/logo.png");
    EXPECT_EQ(jobs[2]->remoteUrl, "ftp://h/shared/style.css");
    EXPECT_EQ(jobs[2]->localPath, local + "shared/style.css");
    for (ftpWorkerMsg* j : jobs) {
        EXPECT_EQ(j->clientId, 11u);
        EXPECT_EQ(j->task, TaskGetFile);
    }
    EXPECT_EQ(layer->loopDepth, 0);

    // With folders: the folder is made locally and listed.
    const size_t withFolders = layer->nextJobNumber;
    std::vector<Entry> folder = {{"sub", true}};
    layer->getFiles(folder, ProtocolFtp, remote, local, "", nullptr,
                    FtpOptPassive | FtpOptWithFolders, &userDataMark, TransferBinary);
    const auto listing = jobsFrom(withFolders);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0]->task, TaskList);
    EXPECT_EQ(listing[0]->remoteUrl, "ftp://h/www/sub/");
    EXPECT_EQ(listing[0]->localPath, local + "sub");
    EXPECT_TRUE(wxDirExists(local + "sub"));
    EXPECT_FALSE(wxDirExists(local + "sub/sub"));
    EXPECT_EQ(listing[0]->userData, nullptr);
    EXPECT_EQ(listing[0]->clientId, 12u);
}

TEST_F(Layer, GetFilesRefusesEveryPathOutsideTheLocalFolder)
{
    std::vector<Box> boxes;
    layer->SetMessageBoxHook(&recordBox, &boxes);
    const wxString local = wxString(dir.path()) + "/in/";
    std::vector<Entry> entries = {
        {".."},
        {"a/../../b"},
        {"back\\slash"},
        {"."},
        {"deep -> ../x/../../../etc/cron.d/job", false, true},
        {"dots -> ./..", false, true},
        {"..", true},
        {"ok.txt"},
    };
    const size_t from = layer->nextJobNumber;
    layer->getFiles(entries, ProtocolFtp, "ftp://h/www/", local, "", nullptr,
                    FtpOptPassive | FtpOptWithFolders, nullptr, TransferBinary);
    const auto jobs = jobsFrom(from);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->localPath, local + "ok.txt");
    EXPECT_EQ(boxes.size(), 7u);
    for (const Box& box : boxes) {
        EXPECT_TRUE(box.text.Contains("outside the folder") || box.text.Contains("lead out"))
            << box.text;
        EXPECT_EQ(box.caption, "Tarnwick Portwell");
        EXPECT_EQ(box.style, wxOK | wxICON_ERROR | wxCENTRE);
    }
    // Nothing was written either: the folder named ".." was not made.
    EXPECT_FALSE(wxDirExists(wxString(dir.path()) + "/in"));
}

TEST_F(Layer, GetFolderMakesTheLocalFolderThenQueuesItsListing)
{
    RefreshHandler handler;
    const wxString parent = wxString(dir.path());
    const size_t from = layer->nextJobNumber;
    layer->getFolder("ftp://h/www/site", ProtocolFtp, parent, "", &handler, FtpOptPassive,
                     &userDataMark, 5, TransferAscii);
    EXPECT_TRUE(wxDirExists(parent + "/site"));
    EXPECT_EQ(handler.refreshes, 1) << "processed at once, not queued";
    auto jobs = jobsFrom(from);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->task, TaskList);
    EXPECT_EQ(jobs[0]->remoteUrl, "ftp://h/www/site/");
    EXPECT_EQ(jobs[0]->localPath, parent + "/site");
    EXPECT_EQ(jobs[0]->clientId, 5u);
    EXPECT_EQ(jobs[0]->transferType, TransferAscii);

    // Already there: no refresh, still listed.
    layer->getFolder("ftp://h/www/site", ProtocolFtp, parent, "", &handler, 0, nullptr, 5,
                     TransferAscii);
    EXPECT_EQ(handler.refreshes, 1);
    EXPECT_EQ(jobsFrom(from).size(), 2u);
}

TEST_F(Layer, AFolderThatCannotBeMadeIsReportedAndStillListed)
{
    const std::string blocker = dir.file("file");
    qvtest::writeFile(blocker, "not a folder");
    const size_t from = layer->nextJobNumber;

    // Without a hook the message is logged.
    layer->getFolder("ftp://h/www/site", ProtocolFtp, blocker, "", nullptr, 0, nullptr, 0,
                     TransferBinary);
    EXPECT_TRUE(logged("Cannot create local folder:"));

    std::vector<Box> boxes;
    layer->SetMessageBoxHook(&recordBox, &boxes);
    layer->getFolder("ftp://h/www/site", ProtocolFtp, blocker, "", nullptr, 0, nullptr, 0,
                     TransferBinary);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot create local folder:\n\n" + wxString(blocker) + "/site");
    EXPECT_EQ(boxes[0].caption, "Tarnwick Portwell");
    EXPECT_EQ(jobsFrom(from).size(), 2u);

    // A remote name leading out of the parent makes and lists nothing.
    layer->getFolder("ftp://h/www/..", ProtocolFtp, wxString(dir.path()), "", nullptr, 0, nullptr,
                     0, TransferBinary);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(jobsFrom(from).size(), 2u);
}

namespace {

wxThreadEvent statusOf(ftpWorkerMsg* j, StateType state)
{
    wxThreadEvent event(twEVT_WORKER_STATUS, 0);
    event.SetInt(static_cast<int>(j->jobNumber));
    event.SetExtraLong(state);
    event.SetPayload(j);
    return event;
}

} // namespace

TEST_F(Layer, OnStatusForwardsCurrentEventsToTheOwnerOnly)
{
    const size_t number = layer->getFileInfo("ftp://h/f", ProtocolFtp, "", nullptr, 0, nullptr);
    ftpWorkerMsg* j = job(number);
    // The job reports to the owner itself (queued): those events are not
    // the layer's.
    owner.processAll();
    owner.seen.clear();

    wxThreadEvent stale = statusOf(j, StateCompleted);
    layer->ProcessEvent(stale);
    owner.processAll();
    EXPECT_TRUE(owner.seen.empty()) << "a stale state is ignored";

    wxThreadEvent current = statusOf(j, StateQueued);
    layer->ProcessEvent(current);
    EXPECT_TRUE(owner.seen.empty()) << "queued, not processed at once";
    owner.processAll();
    ASSERT_EQ(owner.seen.size(), 1u);
    EXPECT_EQ(owner.seen[0].jobNumber, static_cast<int>(number));

    wxThreadEvent unknown = statusOf(j, StateQueued);
    unknown.SetInt(9999);
    layer->ProcessEvent(unknown);
    owner.processAll();
    EXPECT_EQ(owner.seen.size(), 1u);
}

TEST_F(Layer, OnStatusCleansUpConnectionResetsWithoutTellingTheOwner)
{
    auto* reset = new ftpWorkerMsg(layer->nextJobNumber++, nullptr, 0);
    reset->task = TaskResetConnection;
    layer->AddJob(reset, true, true);
    const size_t number = reset->jobNumber;
    wxThreadEvent event = statusOf(reset, StateQueued);
    layer->ProcessEvent(event);
    owner.processAll();
    EXPECT_EQ(job(number), nullptr);
    EXPECT_TRUE(owner.seen.empty());
}

TEST_F(Layer, AMadeFolderReleasesItsWaitingUploads)
{
    const std::string local = dir.path() + "/";
    qvtest::writeFile(local + "one.txt", "1");
    qvtest::writeFile(local + "two.txt", "22");
    RecordingHandler uploads;

    layer->putNewDir("ftp://h/www/new", ProtocolFtp, "", nullptr, FtpOptPassive, &userDataMark, 31,
                     TransferAscii);
    const size_t made = lastNumber(*layer);
    SFilesWaitingForFolderInfo waiting;
    waiting.files.Add("one.txt");
    waiting.files.Add("two.txt");
    waiting.remoteUrl = "ftp://h/www/new";
    waiting.localFolder = local;
    waiting.eventHandler = &uploads;
    layer->m_filesWaitingForFolder[made] = waiting;

    // Not final: the entry waits on.
    wxThreadEvent started = statusOf(job(made), StateQueued);
    layer->ProcessEvent(started);
    EXPECT_EQ(layer->m_filesWaitingForFolder.count(made), 1u);

    job(made)->state = StateCompleted;
    const size_t from = layer->nextJobNumber;
    wxThreadEvent done = statusOf(job(made), StateCompleted);
    layer->ProcessEvent(done);
    EXPECT_EQ(layer->m_filesWaitingForFolder.count(made), 0u);
    EXPECT_EQ(job(made), nullptr) << "the make-folder job is cleaned up";
    const auto jobs = jobsFrom(from);
    ASSERT_EQ(jobs.size(), 2u);
    for (ftpWorkerMsg* j : jobs) {
        EXPECT_EQ(j->task, TaskPutFile);
        EXPECT_EQ(j->remoteUrl, "ftp://h/www/new/");
        EXPECT_EQ(j->eventHandler.load(), &uploads);
        EXPECT_EQ(j->clientId, 31u);
        EXPECT_EQ(j->userData, &userDataMark);
        EXPECT_EQ(j->transferType, TransferAscii);
    }
    EXPECT_EQ(jobs[1]->remoteName, "two.txt");
    owner.processAll();
    EXPECT_TRUE(owner.seen.empty());
}

TEST_F(Layer, AFailedFolderHandsItsEventToTheWaitingHandlerOnly)
{
    RecordingHandler uploads;
    layer->putNewDir("ftp://h/www/new", ProtocolFtp, "", nullptr, 0, nullptr, 0, TransferBinary);
    const size_t made = lastNumber(*layer);
    SFilesWaitingForFolderInfo waiting;
    waiting.files.Add("one.txt");
    waiting.eventHandler = &uploads;
    layer->m_filesWaitingForFolder[made] = waiting;

    job(made)->state = StateFailed;
    const size_t from = layer->nextJobNumber;
    wxThreadEvent failed = statusOf(job(made), StateFailed);
    layer->ProcessEvent(failed);
    EXPECT_EQ(layer->m_filesWaitingForFolder.count(made), 0u);
    EXPECT_TRUE(jobsFrom(from).empty());
    EXPECT_NE(job(made), nullptr) << "the failed job stays for its owner";
    ASSERT_EQ(uploads.seen.size(), 1u) << "processed at once";
    EXPECT_EQ(uploads.seen[0].state, StateFailed);
    owner.processAll();
    EXPECT_TRUE(owner.seen.empty());
}
