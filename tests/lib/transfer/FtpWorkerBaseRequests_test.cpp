// Every request operation of the client request layer, as a table: the job
// it leaves in the engine and the trace line it writes.

#include "FtpWorkerBaseTestSupport.h"

using namespace layertest;

namespace {

// What a request operation leaves in its job; a row names what it expects.
struct ExpectedJob {
    // Rows fill these members by position. A member added in the middle shifts the values of each
    // row, and since many are plain numbers or flags the compiler may accept the wrong ones.
    TaskType task;
    ConfirmType confirm;
    wxString remoteUrl;
    wxString remoteName;
    // "@file" stands for the path of the temporary file, known only when the test runs. Some
    // operations store other things here: rename its old name and chmod its mode.
    wxString localPath;
    EFtpWorkerProtocols protocol = ProtocolFtp;
    wxString proxy = "proxy:3128";
    FtpOptionFlags options = FtpOptPassive;
    // True expects the address of userDataMark and false expects null, for operations that take no
    // user data.
    bool userData = true;
    size_t clientId = 0;
    int64_t subClientId = 0;
    uint64_t fileSize = 0;
    // True expects a valid time equal to kTime. False expects the job not to carry that time.
    bool fileTime = false;
    // The rows asking for ConfirmResume expect -1 here, and the others 0.
    int64_t resumePos = 0;
    ETransferType transferType = TransferBinary;
    bool stream = false;
    wxString text;
    wxString switches;
    bool postParameters = false;
    // The handler the job reports to: the one given, or the owner.
    enum class Handler { Given, Owner, None } handler = Handler::Given;
    // Text that must appear in the log, either a whole line start or a fragment. "%zu" in it is
    // replaced by the number of the job.
    const char* trace = "";
};

// Not a real stream, just a recognisable address. It may be compared but must not be read through.
StreamObject* const kStream = reinterpret_cast<StreamObject*>(&userDataMark);

// Ties a call to the job it should leave. Operations with different signatures fit one table
// because each is wrapped in a lambda that returns the job's number.
struct RequestCase {
    const char* name;
    // Calls the operation with handler h; returns the job's number.
    std::function<size_t(FtpWorkerBase&, wxEvtHandler* h, const std::string& file)> call;
    ExpectedJob expected;
};

// The time kTime is read only inside the lambdas, when the test runs, so building the table does
// not depend on it being initialised first.
const RequestCase kRequests[] = {
    {"putFile",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string& file) {
         // The remote folder gains its slash and the name stays separate. The expected size of 5
         // is that of the local file, as the call passes none.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu for server -1 to perform a PUT FILE"}},
    {"putFileHttpNoRemoteName",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string& file) {
         // Without a remote name the URL is the target itself, so no slash may be added, and no
         // confirmation is asked for.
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
      ExpectedJob::Handler::Given,
      "to perform a PUT FILE"}},
    {"putBufferHttps",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The URL already ends in a slash and must not get a second one. The content travels in
         // the text member, and the file size stays 0 although "body" has four characters.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu for server -1 to perform a PUT BUFFER"}},
    {"putBufferHttp",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The same upload over plain HTTP: the confirmation changes from ConfirmCheck to
         // ConfirmNone, and here the missing slash is added.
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
      ExpectedJob::Handler::Given,
      "to perform a PUT BUFFER"}},
    {"putFolder",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // This call takes no user data, so the row expects null there.
         l.putFolder("/local/site", ProtocolSftp, "sftp://h/www", "site", "proxy:3128", h,
                     FtpOptPassive, 9, TransferAuto, -1);
         // The operation returns no number, so the job is found as the last one added. That holds
         // only while nothing else adds jobs in between.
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
      ExpectedJob::Handler::Given,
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
      ExpectedJob::Handler::Given,
      "Adding job %zu to perform a PUT NEW DIR: "}},
    {"putNewDirWithoutSlash",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // Without the final slash the split is the same. The trace shows the URL from the "@" on,
         // so the user name "u" is kept out of the log while the job's URL still has it.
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
      ExpectedJob::Handler::Given,
      "to perform a PUT NEW DIR: @h/a/b"}},
    {"getFile",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The two spaces after the URL are trimmed. The size of 42 and the time come from the
         // caller, since the file is still remote, and the caller's ConfirmAsk is kept.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu for server -1 to perform a GET FILE"}},
    {"getFileResumeToOwner",
     [](FtpWorkerBase& l, wxEvtHandler*, const std::string&) {
         // A null handler makes the job report to the owner. ConfirmResume sets the resume
         // position to -1 instead of 0.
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
      ExpectedJob::Handler::Owner,
      "to perform a GET FILE"}},
    {"getFileIntoMemory",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // An empty local path turns the download into one to memory: the task becomes
         // TaskGetBuffer and the confirmation ConfirmNone, as there is no local file to ask about.
         // The resume position still follows the ConfirmResume that was passed, and the trace
         // still says GET FILE.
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
      ExpectedJob::Handler::Given,
      "to perform a GET FILE"}},
    {"getStream",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The stream pointer must arrive in the job unchanged, and the local path stays empty
         // because the data goes to the stream.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu for server -1 to perform a GET STREAM"}},
    {"getZipStreamToOwner",
     [](FtpWorkerBase& l, wxEvtHandler*, const std::string&) {
         // Unlike getStream, this takes neither user data nor a time, so the row expects both to
         // be absent. The null handler again falls back to the owner.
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
      ExpectedJob::Handler::Owner,
      "Adding job %zu for server -1 to perform a GET ZIP STREAM"}},
    {"getFileInfo",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The URL names a file, so it gets no slash. There is no parameter for a client id, which
         // leaves it at 0.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu for server -1 to perform a GET FILE INFO"}},
    {"getDirListing",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The 8 is the client id and the 12 at the end the sub-client id, and the two must not be
         // swapped. The URL names a folder here and so gains its slash.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu for server -1 to get a DIRECTORY LISTING"}},
    {"rename",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The old name is stored in the local path and the new one in the remote name. The new
         // name may contain a folder and is kept whole. FtpOptRefreshListing is added to the
         // caller's options, as in the other rows that change existing remote items.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu to perform a RENAME"}},
    {"delFile",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // Deleting adds the refresh option like a rename, but expects ConfirmNone where the
         // rename expects ConfirmCheck.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu for server -1 to perform a DELETE FILE"}},
    {"delFolderWithContent",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The folder to delete is given as parent and name, so the job's URL is that of the
         // parent and "old" stays in the remote name.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu for server -1 to perform a DEL FOLDER WITH CONTENT"}},
    {"chmod",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The mode travels as text in the local path, so "0755" keeps its leading zero.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu for server -1 to do a CHMOD"}},
    {"postRequest",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // This list ends with the lambda, yet the test looks up "a" in the job afterwards, so the
         // job must not point to this local object.
         CPostParametersList fields;
         fields.AddParameter(CPostParameter("a", wxString("1")));
         // The URL gains a slash, and the protocol is ProtocolHttp even for an https address.
         // There are no parameters for proxy or options, so the row expects an empty proxy and
         // passive mode.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu to perform a POST REQUEST"}},
    {"getRequest",
     [](FtpWorkerBase& l, wxEvtHandler* h, const std::string&) {
         // The URL is left alone, unlike in postRequest: a slash after "?q=1" would become part of
         // the query value.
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
      ExpectedJob::Handler::Given,
      "Adding job %zu to perform a HTTP GET request"}},
};

// For job 12, "Adding job %zu to perform a RENAME" becomes "Adding job 12 to perform a RENAME". A
// trace without the placeholder comes back unchanged, which lets rows use fragments.
wxString withNumber(const char* trace, size_t number)
{
    wxString text(trace);
    text.Replace("%zu", wxString::Format("%zu", number));
    return text;
}

} // namespace

// The rows share one layer, so their jobs pile up and each is looked up by the number its call
// returned. A new operation needs only a row in the table.
TEST_F(Layer, EachRequestFillsItsJobAsTheTableSays)
{
    const std::string file = dir.file("local file.txt");
    // These five characters are the size that the putFile rows expect, so changing the text means
    // changing those rows.
    ASSERT_TRUE(qvtest::writeFile(file, "12345"));
    RecordingHandler given;
    for (const RequestCase& c : kRequests) {
        // Adds the row's name to a failure message, since the line number is the same for each
        // row.
        SCOPED_TRACE(c.name);
        const size_t number = c.call(*layer, &given, file);
        ftpWorkerMsg* j = job(number);
        // An assertion and not an expectation, because the checks below read through j. A missing
        // job therefore ends the test, and later rows are not run.
        ASSERT_NE(j, nullptr);
        const ExpectedJob& e = c.expected;
        EXPECT_EQ(j->task, e.task);
        EXPECT_EQ(j->confirm, e.confirm);
        EXPECT_EQ(j->remoteUrl, e.remoteUrl);
        EXPECT_EQ(j->remoteName, e.remoteName);
        // The placeholder is resolved here, and other values are compared as written.
        EXPECT_EQ(j->localPath, e.localPath == "@file" ? wxString(file) : e.localPath);
        EXPECT_EQ(j->protocol, e.protocol);
        EXPECT_EQ(j->proxy, e.proxy);
        EXPECT_EQ(j->options.load(), e.options);
        EXPECT_EQ(j->userData, e.userData ? &userDataMark : nullptr);
        EXPECT_EQ(j->clientId, e.clientId);
        EXPECT_EQ(j->subClientId, e.subClientId);
        EXPECT_EQ(j->fileSize.GetValue(), e.fileSize);
        // The row holds only a flag, so the job's time is first reduced to one: valid and equal to
        // kTime.
        EXPECT_EQ(j->fileTime.IsValid() && j->fileTime == kTime, e.fileTime);
        EXPECT_EQ(j->resumePos, e.resumePos);
        EXPECT_EQ(j->transferType, e.transferType);
        EXPECT_EQ(j->stream, e.stream ? kStream : nullptr);
        EXPECT_EQ(j->text, e.text);
        EXPECT_EQ(j->switches, e.switches);
        EXPECT_EQ(j->postParameters != nullptr, e.postParameters);
        // The pointer is null for requests without form fields, so the lookup is made only where
        // the row expects them.
        if (e.postParameters) {
            EXPECT_NE(j->postParameters->Find("a"), nullptr);
        }
        wxEvtHandler* handler = j->eventHandler.load();
        // The casts give both arms of the choice the pointer type that the job stores.
        EXPECT_EQ(handler, e.handler == ExpectedJob::Handler::Owner
                               ? static_cast<wxEvtHandler*>(&owner)
                               : static_cast<wxEvtHandler*>(&given));
        // No row selects a server, so each job must still be at -1, which is also the number in
        // the traces that mention a server.
        EXPECT_EQ(j->serverId, -1);
        // The workers are idle, so a job just added must still be waiting.
        EXPECT_EQ(j->state.load(), StateQueued);
        // The number is filled in only now, because it is not known until the call has returned.
        EXPECT_TRUE(logged(withNumber(e.trace, number).ToStdString()))
            << withNumber(e.trace, number);
    }
}
