// The command base and the HTTP command base without a server: reply and
// header collection, the data and progress callbacks, the POST body and the
// attachment description, and how a libcurl result becomes the job's final
// state and user text.

#include "PostParameters.h"
#include "TestSupport.h"
#include "TransferLocalFiles.h"
#include "TransferTestSupport.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBaseHttp.h"
#include "ftpWorkerCmd_GET.h"
#include "ftpWorkerCmd_POST.h"

#include <wx/intl.h>

#include <clocale>
#include <filesystem>
#include <iterator>

using namespace transfertest;

namespace {

// Reaches the members a command keeps for itself.
class Probe : public ftpWorkerCmdPost {
public:
    using ftpWorkerCmdBase::m_errorBuffer;
    using ftpWorkerCmdBase::m_job;
    using ftpWorkerCmdBase::m_localFile;
    using ftpWorkerCmdBase::m_replies;
    using ftpWorkerCmdBase::m_result;
    using ftpWorkerCmdBaseHttp::m_httpStatus;
    using ftpWorkerCmdPost::ftpWorkerCmdPost;

    // The "%s" format keeps a percent sign in the text from being read as a format, and snprintf
    // cuts a text longer than the buffer while still ending it with a zero.
    void setError(const char* text) { snprintf(m_errorBuffer, sizeof m_errorBuffer, "%s", text); }
};

// Announcements of one job, in order.
struct Announced {
    std::vector<StateType> states;
    // The callback receives a job number and the user data but no state, so the state is read from
    // the job itself at the moment of the announcement. A later change of state cannot alter what
    // was recorded.
    static void callback(size_t, void* data)
    {
        auto* self = static_cast<Announced*>(data);
        self->states.push_back(self->job->state.load());
    }
    // Not owned. It is dereferenced without a check, so it must be set before the callback is
    // installed in the job, as SetUp does.
    ftpWorkerMsg* job = nullptr;
};

// Builds a session, a job and a command on top of them, so that a test can set the command's
// members and call its callbacks directly. The job reports to `announced`, which is a plain member
// and therefore still exists when TearDown destroys the job.
class CommandBase : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        session = std::make_unique<FtpCurlInfo>(nullptr);
        job = std::make_unique<ftpWorkerMsg>(7, nullptr, FtpOptPassive);
        job->task = TaskPost;
        job->protocol = ProtocolHttp;
        job->remoteUrl = "http://127.0.0.1:9/";
        announced.job = job.get();
        job->userData = &announced;
        job->callback = &Announced::callback;
        command = std::make_unique<Probe>(session.get());
        // Prepared for the job as the worker would; no request is made here.
        ASSERT_TRUE(command->Init(job.get(), nullptr, nullptr, std::string()));
        // Anything announced during the preparation is discarded, so a test sees only the
        // announcements it causes itself.
        announced.states.clear();
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp: the command was given plain pointers to the job and
        // the session, so it has to go before either of them.
        command.reset();
        job.reset();
        session.reset();
        TraceFixture::TearDown();
    }

    std::unique_ptr<FtpCurlInfo> session;
    std::unique_ptr<ftpWorkerMsg> job;
    std::unique_ptr<Probe> command;
    Announced announced;
};

// Plays the part of libcurl for one header line. The callback takes a writable char pointer, hence
// the copy; with an item size of 1 the count equals the length of the line, which is also the
// result expected from a callback that accepts it.
size_t feedHeader(size_t (*callback)(char*, size_t, size_t, void*), void* data,
                  const std::string& line)
{
    std::string copy = line;
    return callback(copy.data(), 1, copy.size(), data);
}

} // namespace

// ---------------------------------------------------------------------------
// Replies and headers

TEST(ReplyCollector, GroupsReplyLinesByCodeAndFindsTheFirstError)
{
    FtpReplies replies;
    // "ab\r\n" has four bytes and is not stored, yet its full length must be returned like that of
    // the others, because libcurl ends a transfer when a header callback returns another count.
    for (const char* line : {"220 Welcome\r\n", "550-first\r\n", "550 second\r\n", "ab\r\n",
                             "226 Done\r\n", "HTTP/1.1 200 OK\r\n"})
        EXPECT_EQ(strlen(line), feedHeader(&ftpWorkerCmdBase::WriteHeaderCallback, &replies, line))
            << line;
    EXPECT_EQ(wxString("Welcome\r\n"), replies[220]);
    EXPECT_EQ(wxString("first\r\nsecond\r\n"), replies[550]) << "lines of one code accumulate";
    // The first four bytes are cut off as code and separator whatever they contain, so "HTTP/1.1
    // 200 OK" is kept as "/1.1 200 OK".
    EXPECT_EQ(wxString("/1.1 200 OK\r\n"), replies[0]) << "no code at the start counts as 0";
    // The four keys are 220, 550, 226 and 0.
    EXPECT_EQ(4u, replies.size()) << "a line shorter than five bytes is ignored";

    FtpCurlInfo session(nullptr);
    // Opens up the reply table, so that it can be filled without a server.
    struct Reader : ftpWorkerCmdBase {
        using ftpWorkerCmdBase::ftpWorkerCmdBase;
        using ftpWorkerCmdBase::m_replies;
    } reader(&session);
    reader.m_replies = replies;
    wxString text;
    // 220 and 226 are passed over and 550 is reported. Its text gets the code in brackets and
    // loses the line break at the end, while the one between the two lines stays.
    EXPECT_EQ(550, reader.GetFtpErrorCodeFromHeaders(&text));
    EXPECT_EQ(wxString("[550] first\r\nsecond"), text);
    // With 550 gone the codes 0, 220 and 226 remain. None of them counts as an error, which gives
    // -1.
    reader.m_replies.erase(550);
    EXPECT_EQ(-1, reader.GetFtpErrorCodeFromHeaders(&text));
}

TEST(HttpHeaders, StoresNameAndValueOfEachHeaderLine)
{
    std::map<std::string, std::string> headers;
    struct Case {
        std::string line;
        const char* name; // null: nothing stored
        const char* value;
    };
    // All cases feed the same map. The status line stands first, while the map is still empty: a
    // new response clears the map, so after a stored header it would upset the comparison of sizes
    // below.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n", nullptr, nullptr},
        {"\r\n", nullptr, nullptr},
        {"Content-Type: text/html\r\n", "Content-Type", "text/html"},
        {"X-NoBlank:value\r\n", "X-NoBlank", "alue"}, // one byte after the colon is always skipped
        {"X-Empty:\r\n", "X-Empty", ""},
        {"X-Short: \r\n", "X-Short", ""},
        {"Trailing:", nullptr, nullptr},
        {"Set-Cookie: a=1\r\n", "Set-Cookie", "a=1"},
        {"Set-Cookie: b=2\r\n", "Set-Cookie", "b=2"}, // the last one counts
    };
    for (const Case& c : cases) {
        const size_t before = headers.size();
        // The whole length is returned even for a line that stores nothing, since anything else
        // would make libcurl give up the transfer.
        EXPECT_EQ(c.line.size(),
                  feedHeader(&ftpWorkerCmdBaseHttp::WriteHttpHeaderCallback, &headers, c.line));
        if (!c.name) {
            EXPECT_EQ(before, headers.size()) << c.line;
            continue;
        }
        // The name is looked up with count() first, because the [] in the next check would insert
        // a missing name with an empty value.
        ASSERT_TRUE(headers.count(c.name)) << c.line;
        EXPECT_EQ(c.value, headers[c.name]) << c.line;
    }
}

// One transfer can bring several responses, here a redirect, an interim 100 and the final 200. If
// the Content-Disposition of the redirect survived, the plain text of the final response would be
// treated as an attachment.
TEST(HttpHeaders, EveryResponseStartsAfreshSoInterimHeadersDoNotCarryOver)
{
    std::map<std::string, std::string> headers;
    for (const char* line :
         {"HTTP/1.1 302 Found\r\n", "Location: /final\r\n",
          "Content-Disposition: attachment; filename=\"x\"\r\n", "\r\n",
          "HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/2 200\r\n", "content-type: text/plain\r\n"})
        feedHeader(&ftpWorkerCmdBaseHttp::WriteHttpHeaderCallback, &headers, line);
    EXPECT_EQ((std::map<std::string, std::string>{{"content-type", "text/plain"}}), headers);
}

// The header name is compared without regard to case, but the value has to begin with
// "attachment": a leading blank or another disposition in front of the word is enough to refuse
// it.
TEST_F(CommandBase, AttachmentIsRecognisedByTheDispositionWhateverTheNamesLetterCase)
{
    struct Case {
        const char* name;
        const char* value;
        bool attachment;
    };
    const Case cases[] = {
        {"Content-Disposition", "attachment; filename=\"a.zip\"", true},
        {"content-disposition", "attachment; filename=\"a.zip\"", true},
        {"CONTENT-DISPOSITION", "attachment", true},
        {"Content-Disposition", "inline; filename=\"a.zip\"", false},
        {"Content-Disposition", " attachment", false},
        {"Content-Disposition", "form-data; attachment", false},
        {"Content-Type", "attachment", false},
    };
    for (const Case& c : cases) {
        // Without this the attachment header of an earlier case could decide the later ones.
        command->m_headers.clear();
        command->m_headers[c.name] = c.value;
        EXPECT_EQ(c.attachment, command->IsAttachment()) << c.name << ": " << c.value;
    }
}

// Follows one command through all targets a body can have: the job's memory, the local file, and
// neither of them. IsAttachment's answer picks the target, so changing m_headers between the calls
// is what redirects the bytes.
TEST_F(CommandBase, AttachmentGoesToTheLocalPathAndAnyOtherBodyToMemory)
{
    qvtest::TempDir folder;
    const std::string path = folder.path() + "/new/folder/reply.zip";
    // Neither "new" nor "folder" exists yet; writing the attachment has to create both.
    job->localPath = wxString::FromUTF8(path);
    job->memory = new MemoryClass;
    char first[] = "PK12";
    char second[] = "34";

    // Not an attachment: memory, even with a local path.
    command->m_headers["Content-Type"] = "application/json";
    EXPECT_EQ(4u, ftpWorkerCmdBaseHttp::AttachmentWrite(first, 1, 4, command.get()));
    EXPECT_EQ(std::string("PK12"), std::string(job->memory->data, job->memory->size));
    EXPECT_FALSE(std::filesystem::exists(path));

    command->m_headers["Content-Disposition"] = "attachment; filename=\"reply.zip\"";
    // Two items of two bytes each: the result counts bytes, so 4 is expected and not 2.
    EXPECT_EQ(4u, ftpWorkerCmdBaseHttp::AttachmentWrite(first, 2, 2, command.get()));
    EXPECT_EQ(2u, ftpWorkerCmdBaseHttp::AttachmentWrite(second, 1, 2, command.get()));
    EXPECT_FALSE(std::filesystem::exists(path))
        << "the local file appears only once the reply is complete";
    // This step puts the collected bytes in place under the local path. The file holds "PK12" and
    // "34" from the two attachment calls; the first "PK12" went to memory and is not part of it.
    EXPECT_TRUE(command->FinishAttachment(true));
    EXPECT_EQ("PK1234", qvtest::readFile(path)) << "missing folders are made, blocks appended";
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder.path() + "/new/folder"),
                               std::filesystem::directory_iterator()))
        << "no temporary file is left beside it";

    // No place for the bytes: the write fails.
    command->m_headers.clear();
    // The test created this buffer and deletes it here. The pointer is cleared as well, because
    // the next write asks the job for its memory.
    delete job->memory;
    job->memory = nullptr;
    // Only inequality is checked: libcurl takes any count other than the one it handed over as a
    // failed write, so the exact value does not matter.
    EXPECT_NE(2u, ftpWorkerCmdBaseHttp::AttachmentWrite(second, 1, 2, command.get()));
    EXPECT_TRUE(logged("Failed to get memory buffer."));

    command->m_headers["Content-Disposition"] = "attachment";
    // The path already names a regular file, so no folder can be made there and opening the target
    // must fail.
    job->localPath = wxString::FromUTF8(path + "/below-a-file");
    EXPECT_NE(2u, ftpWorkerCmdBaseHttp::AttachmentWrite(second, 1, 2, command.get()));
    EXPECT_TRUE(logged("Failed to open file for writing attachment."));
}

// The lower-case "set-cookie" must be masked too. WWW-Authenticate is the server's challenge and
// carries no credentials, so it stays readable in the log.
TEST_F(CommandBase, HeaderLogKeepsCookiesAndAuthorisationOut)
{
    command->m_headers = {{"Content-Type", "text/plain"},
                          {"set-cookie", "session=cookie-secret"},
                          {"Authorization", "Basic auth-secret"},
                          {"WWW-Authenticate", "Basic realm=\"files\""}};
    command->HttpHeaderLogDump();
    EXPECT_TRUE(logged("Content-Type  text/plain"));
    EXPECT_TRUE(logged("set-cookie  ***"));
    EXPECT_TRUE(logged("Authorization  ***"));
    EXPECT_TRUE(logged("WWW-Authenticate  Basic realm=\"files\""));
    // Searches for the values themselves, so that another log line repeating them would be noticed
    // as well.
    EXPECT_FALSE(logged("cookie-secret"));
    EXPECT_FALSE(logged("auth-secret"));

    command->m_headers.clear();
    command->HttpHeaderLogDump();
    EXPECT_TRUE(logged("No HTTP headers in buffer."));
}

// ---------------------------------------------------------------------------
// POST body and the description of attachment headers

TEST_F(CommandBase, PostBodyEncodesEveryByteOfEveryFieldInNameOrder)
{
    EXPECT_EQ("", command->MakeParameterList()) << "no fields: an empty body";
    job->postParameters = new CPostParametersList;
    job->postParameters->AddParameter(CPostParameter("message", wxString("{}")));
    job->postParameters->AddParameter(CPostParameter("a", wxString("x y")));
    // "message" was added first but comes second, since the fields are sorted by name. A blank is
    // written as %20, not as a plus sign.
    EXPECT_EQ("a=x%20y&message=%7B%7D", command->MakeParameterList());

    // Empties the list but leaves it usable: the body expected next contains only the two fields
    // added after this call.
    job->postParameters->Release();
    // The length 6 is given explicitly because a string built from the literal alone would end at
    // the zero byte. The value also contains "&" and "=", which separate fields and names and
    // would split the body if they were not encoded.
    job->postParameters->AddParameter("bin", std::string("a\0b\xff&=", 6));
    job->postParameters->AddParameter(CPostParameter("text", wxString::FromUTF8("Grüße")));
    EXPECT_EQ("bin=a%00b%FF%26%3D&text=Gr%C3%BC%C3%9Fe", command->MakeParameterList())
        << "a zero byte does not end the value";
}

// DescribeHeaders does two things: it returns the headers as JSON text and, when the job has no
// remote name yet, takes one from the filename in the disposition.
TEST_F(CommandBase, AttachmentHeadersAreDescribedAndNameTheFile)
{
    command->m_headers = {{"Content-Disposition", "attachment; filename=\"a.zip\""},
                          {"Content-Length", "3"}};
    // The quotation marks around the file name are escaped inside the JSON string.
    EXPECT_EQ(
        wxString("{\"headers\":{\"Content-Disposition\":\"attachment; filename=\\\"a.zip\\\"\","
                 "\"Content-Length\":\"3\"}}"),
        command->DescribeHeaders());
    EXPECT_EQ(wxString("a.zip"), job->remoteName);

    job->remoteName = "chosen.zip";
    command->m_headers["X-Path"] = "C:\\files";
    const wxString text = command->DescribeHeaders();
    EXPECT_EQ(wxString("chosen.zip"), job->remoteName) << "a name already given stays";
    EXPECT_NE(wxString::npos, text.find("\"X-Path\":\"C:\\files\""))
        << "a backslash stays as it is";
}

// ---------------------------------------------------------------------------
// Data callbacks

TEST(DataCallbacks, MemoryReceivesBlocksWithATerminatingZero)
{
    MemoryClass memory;
    char a[] = "abc";
    char b[] = "de";
    EXPECT_EQ(3u, ftpWorkerCmdBase::WriteMemoryCallback(a, 1, 3, &memory));
    // One item of two bytes, the other way round from the call before: the size of a block is the
    // product of both arguments.
    EXPECT_EQ(2u, ftpWorkerCmdBase::WriteMemoryCallback(b, 2, 1, &memory));
    // The terminating zero is not counted, so "abc" and "de" give 5.
    ASSERT_EQ(5u, memory.size);
    EXPECT_STREQ("abcde", memory.data);
    char none[] = "";
    EXPECT_EQ(0u, ftpWorkerCmdBase::BlackholeCallback(none, 1, 0, nullptr));
    // The claimed 2 x 3 = 6 bytes exceed the four bytes of the array, so the callback may only
    // multiply and must not look at the block.
    EXPECT_EQ(6u, ftpWorkerCmdBase::BlackholeCallback(a, 2, 3, nullptr));
}

TEST(DataCallbacks, APausedDownloadHandsItsBlockBackAndWritesNothing)
{
    // libcurl may read many blocks before its next progress call: each that
    // reaches a paused job goes back to libcurl, which hands it again on
    // the resume, and nothing lands beside the local file.
    qvtest::TempDir dir;
    FtpCurlInfo session(nullptr);
    ftpWorkerMsg job(3, nullptr, FtpOptPassive);
    job.task = TaskGetFile;
    job.protocol = ProtocolFtp;
    job.remoteUrl = "ftp://127.0.0.1:9/";
    job.remoteName = "a.bin";
    job.setLocalPathBytes(dir.file("a.bin"));
    ftpWorkerCmdGet command(&session);
    ASSERT_TRUE(command.Init(&job, nullptr, nullptr, std::string()));
    // Set after Init, so that the pause is in force when the block arrives.
    job.state = StatePaused;
    char block[] = "the block";
    EXPECT_EQ(static_cast<size_t>(CURL_WRITEFUNC_PAUSE),
              ftpWorkerCmdGet::WriteTargetCallback(block, 1, 9, &command));
    // Neither the target nor a temporary file may have been opened, which is why the whole folder
    // is checked and not just the name.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(DataCallbacks, APausedUploadReadsNoBlockOfItsFileUntilItIsResumed)
{
    // libcurl may ask for many blocks before its next progress call: a
    // paused job's file is not read, libcurl is told to pause, and it asks
    // again after the resume.
    qvtest::TempDir dir;
    const std::string path = dir.file("a.bin");
    ASSERT_TRUE(qvtest::writeFile(path, "the file's bytes"));
    FtpCurlInfo session(nullptr);
    ftpWorkerMsg job(3, nullptr, FtpOptPassive);
    job.task = TaskPutFile;
    job.protocol = ProtocolFtp;
    job.remoteUrl = "ftp://127.0.0.1:9/";
    job.remoteName = "a.bin";
    job.setLocalPathBytes(path);
    // Makes UploadFromFile callable from here, so that the file can be prepared without starting a
    // transfer.
    struct Sender : ftpWorkerCmdBase {
        using ftpWorkerCmdBase::ftpWorkerCmdBase;
        using ftpWorkerCmdBase::UploadFromFile;
    } command(&session);
    ASSERT_TRUE(command.Init(&job, nullptr, nullptr, std::string()));
    // Passed by reference and owned by the test; it has to live until the last read callback
    // below.
    transferfiles::UploadSource source;
    ASSERT_TRUE(command.UploadFromFile(source));
    char block[64] = {};
    job.state = StatePaused;
    EXPECT_EQ(static_cast<size_t>(CURL_READFUNC_PAUSE),
              ftpWorkerCmdBase::ReadSourceCallback(block, 1, sizeof block, &command));
    job.state = StateTransferring;
    // The file has 16 bytes and the block has room for 64, so the callback returns fewer than
    // asked for. Had the paused call consumed anything, the text would not start at its first
    // byte.
    ASSERT_EQ(16u, ftpWorkerCmdBase::ReadSourceCallback(block, 1, sizeof block, &command));
    EXPECT_EQ("the file's bytes", std::string(block, 16)) << "from its first byte";
}

TEST(DataCallbacks, MemoryRefusesTheBlockThatWouldPassItsLimit)
{
    MemoryClass memory;
    memory.limit = 5;
    char block[] = "abc";
    EXPECT_EQ(3u, ftpWorkerCmdBase::WriteMemoryCallback(block, 1, 3, &memory));
    EXPECT_FALSE(memory.overLimit);
    // Three bytes are kept and three more would make 6, above the limit of 5. The block is refused
    // as a whole; the two bytes that would still fit are not taken.
    EXPECT_EQ(0u, ftpWorkerCmdBase::WriteMemoryCallback(block, 1, 3, &memory))
        << "the write fails: the transfer ends";
    // The flag lets a caller tell this refusal from another failed write, since libcurl sees just
    // a wrong count in both cases.
    EXPECT_TRUE(memory.overLimit);
    EXPECT_EQ(3u, memory.size) << "what was kept stays as it was";
    EXPECT_STREQ("abc", memory.data);
}

TEST(DataCallbacks, UploadBufferHandsOutItsBytesCountsThemAndStartsOver)
{
    // This option selects UTF-8 for the conversion: the six characters become seven bytes, because
    // "ä" takes two.
    ftpWorkerMsg job(1, nullptr, FtpOptUtf8);
    UploadBuffer buffer;
    ASSERT_TRUE(buffer.setBuffer(wxString::FromUTF8("ä-text"), &job));
    EXPECT_EQ(std::string("\xC3\xA4-text"), buffer.m_bytes);

    char out[16];
    // Two items of two bytes, so at most 4 of the 7 bytes are handed out.
    EXPECT_EQ(4u, ftpWorkerCmdBase::ReadMemoryCallback(out, 2, 2, &buffer));
    EXPECT_EQ(7.0, job.bytesTotal.load());
    // The progress lags one call behind: bytes count as done when libcurl comes back for more. The
    // three calls therefore show 0, then 4, then 7.
    EXPECT_EQ(0.0, job.bytesDone.load());
    EXPECT_EQ(3u, ftpWorkerCmdBase::ReadMemoryCallback(out + 4, 1, 16, &buffer));
    EXPECT_EQ(4.0, job.bytesDone.load());
    // A result of 0 is how a read callback tells libcurl that the upload is complete.
    EXPECT_EQ(0u, ftpWorkerCmdBase::ReadMemoryCallback(out + 7, 1, 16, &buffer)) << "the end";
    EXPECT_EQ(7.0, job.bytesDone.load());
    EXPECT_EQ(std::string("\xC3\xA4-text"), std::string(out, 7));

    // A second round of the same request (authentication, retry).
    EXPECT_EQ(CURL_SEEKFUNC_OK, ftpWorkerCmdBase::SeekMemoryCallback(&buffer, 0, SEEK_SET));
    // All 7 bytes come again after the rewind, so the position alone was reset and the data was
    // kept.
    EXPECT_EQ(7u, ftpWorkerCmdBase::ReadMemoryCallback(out, 1, 16, &buffer));
    // Position 8 lies beyond the 7 bytes and is refused.
    EXPECT_EQ(CURL_SEEKFUNC_CANTSEEK, ftpWorkerCmdBase::SeekMemoryCallback(&buffer, 8, SEEK_SET));

    ftpWorkerMsg empty(2, nullptr, FtpOptUtf8);
    UploadBuffer nothing;
    // An empty text is a valid upload: the conversion succeeds and the first read already reports
    // the end.
    ASSERT_TRUE(nothing.setBuffer(wxString(), &empty));
    EXPECT_EQ(0u, ftpWorkerCmdBase::ReadMemoryCallback(out, 1, 16, &nothing));
    EXPECT_EQ(0.0, empty.bytesTotal.load());
    EXPECT_EQ(0.0, empty.bytesDone.load());
}

TEST(DataCallbacks, TextTheLocaleCannotWriteIsRefusedNotSentEmpty)
{
    // Copied into a string, because the next setlocale call may overwrite the buffer the returned
    // pointer refers to.
    const std::string previous = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "C");
    // Without the UTF-8 option the text is converted by the locale, and the "C" locale set above
    // has no "ü" or "ß".
    ftpWorkerMsg job(1, nullptr, 0);
    UploadBuffer buffer;
    EXPECT_TRUE(buffer.setBuffer("plain ascii", &job));
    EXPECT_EQ("plain ascii", buffer.m_bytes);
    EXPECT_FALSE(buffer.setBuffer(wxString::FromUTF8("Grüße"), &job));
    // The locale belongs to the whole process, so it must be put back for the tests that follow.
    // The checks above are all EXPECTs, since a failing ASSERT would return before this line.
    setlocale(LC_CTYPE, previous.c_str());
}

// ---------------------------------------------------------------------------
// Progress

TEST_F(CommandBase, ProgressCountsTheBytesOfTheTasksDirection)
{
    struct Case {
        TaskType task;
        double total;
        double done;
        bool announced;
    };
    // The callback gets 100/40 for the download and 300/70 for the upload. Downloads and POST take
    // the first pair, a file upload the second, and the other tasks leave the counters at 0.
    const Case cases[] = {
        {TaskGetFile, 100, 40, true}, {TaskPost, 100, 40, true},
        {TaskPutFile, 300, 70, true}, {TaskPutBuffer, 0, 0, true}, // its read callback counts
        {TaskList, 0, 0, false},      {TaskMakeFolder, 0, 0, false},
    };
    for (const Case& c : cases) {
        job->task = c.task;
        job->bytesTotal = 0;
        job->bytesDone = 0;
        job->state = StateStarted;
        announced.states.clear();
        // The result 0 lets libcurl go on with the transfer.
        EXPECT_EQ(0, ftpWorkerCmdBase::ProgressCallback(command.get(), 100, 40, 300, 70)) << c.task;
        EXPECT_EQ(c.total, job->bytesTotal.load()) << c.task;
        EXPECT_EQ(c.done, job->bytesDone.load()) << c.task;
        EXPECT_EQ(c.announced,
                  !announced.states.empty() && announced.states.back() == StateTransferring)
            << c.task;
    }
}

TEST_F(CommandBase, ProgressAbortsACancelledJobOrAThreadThatMustEnd)
{
    job->state = StateCancelled;
    // Any result other than 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    EXPECT_EQ(1, ftpWorkerCmdBase::ProgressCallback(command.get(), 0, 0, 0, 0));
    EXPECT_TRUE(logged("Transfer of job 7 has been KILLED"));

    // Takes the cancellation back, so that the second half depends on the thread's flag alone.
    job->state = StateStarted;
    bool end = false;
    // A lambda without captures converts to a plain function pointer. It reads the flag through
    // the address given to Init, so setting `end` later takes effect without another Init.
    auto mustEnd = [](void* flag) { return *static_cast<bool*>(flag); };
    // A null job keeps the one set before: the progress call below still moves it to
    // StateTransferring.
    ASSERT_TRUE(command->Init(nullptr, mustEnd, &end, std::string()));
    EXPECT_EQ(0, ftpWorkerCmdBase::ProgressCallback(command.get(), 0, 0, 0, 0));
    end = true;
    EXPECT_EQ(1, ftpWorkerCmdBase::ProgressCallback(command.get(), 0, 0, 0, 0));
    EXPECT_FALSE(command->GetFeedback()) << "a thread that must end leaves the job as it is";
    EXPECT_EQ(StateTransferring, job->state.load());
}

TEST_F(CommandBase, TransferModeComesFromTheTaskAndTheName)
{
    struct Case {
        TaskType task;
        ETransferType given;
        const char* url;
        ETransferType used;
    };
    // A given mode is used for uploads and downloads unless it is TransferAuto. POST and listings
    // use ASCII even though binary is given.
    const Case cases[] = {
        {TaskGetFile, TransferAuto, "ftp://h/dir/", TransferBinary}, // no name
        {TaskGetFile, TransferAuto, "ftp://h/dir/a.bin", TransferBinary},
        {TaskPutFile, TransferAscii, "ftp://h/", TransferAscii},
        {TaskPutBuffer, TransferBinary, "ftp://h/", TransferBinary},
        {TaskPost, TransferBinary, "http://h/", TransferAscii},
        {TaskList, TransferBinary, "ftp://h/", TransferAscii},
    };
    for (const Case& c : cases) {
        job->task = c.task;
        job->transferType = c.given;
        job->remoteUrl = c.url;
        EXPECT_EQ(c.used, command->GetTransferMode()) << c.task << " " << c.url;
    }
}

// ---------------------------------------------------------------------------
// Feedback: the job's final state and text

TEST_F(CommandBase, FeedbackTurnsTheResultIntoTheJobsStateAndText)
{
    // Translated here in the same way, so that the comparison also holds when a translation is
    // loaded.
    const wxString internal =
        wxGetTranslation("Internal error, failed to convert the data to a format that the "
                         "server is able to process. May be the file or text contains "
                         "unexpected characters.");
    struct Case {
        const char* name;
        int result;
        TaskType task;
        StateType before;
        // What this text means depends on the task. For a POST it is the server's answer and is
        // quoted after an error, for a text upload it is what was to be sent and is replaced, and
        // for a file upload a text already there is kept.
        const char* text;  // the job's text before
        const char* error; // libcurl's error buffer
        long httpStatus;
        StateType after;
        wxString expected;
    };
    const Case cases[] = {
        {"completed", 0, TaskPost, StateStarted, "", "", 0, StateCompleted, ""},
        {"certificate", 60, TaskPost, StateStarted, "", "SSL certificate problem", 0, StateFailed,
         FtpWorkerEngine::ErrorMessage(60)},
        {"time-out", 28, TaskPost, StateStarted, "", "Operation too slow", 0, StateFailed,
         FtpWorkerEngine::ErrorMessage(28) + " Additional information: Operation too slow."},
        {"command's own text stays", 7, TaskPutFile, StateStarted, "kept", "", 0, StateFailed,
         "kept"},
        {"text upload gets the table text", 7, TaskPutBuffer, StateStarted, "the upload", "", 0,
         StateFailed, FtpWorkerEngine::ErrorMessage(7)},
        {"conversion", -1, TaskPutBuffer, StateStarted, "", "", 0, StateFailed, internal},
        {"error status", 22, TaskPost, StateStarted, "{\"error\":\"denied\"}", "HTTP status 403",
         403, StateFailed,
         FtpWorkerEngine::ErrorMessage(22) + " Additional information: HTTP status 403." +
             "\n Server has replied: {\"error\":\"denied\"}."},
        {"cancelled", 42, TaskPutFile, StateCancelled, "", "", 0, StateCancelled, ""},
        {"paused, then timed out", 28, TaskPutFile, StatePaused, "", "", 0, StatePaused, ""},
    };
    for (const Case& c : cases) {
        // One command and one job serve all cases, so every input GetFeedback works from is set
        // again each time.
        job->task = c.task;
        job->state = c.before;
        job->text = c.text;
        command->m_result = c.result;
        command->m_httpStatus = c.httpStatus;
        command->setError(c.error);
        announced.states.clear();
        EXPECT_TRUE(command->GetFeedback()) << c.name;
        EXPECT_EQ(c.after, job->state.load()) << c.name;
        // The code is stored even where the state stays, as for the cancelled job with 42 and the
        // paused one with 28.
        EXPECT_EQ(c.result, job->resultCode) << c.name;
        EXPECT_EQ(c.expected, job->text) << c.name;
        if (c.after != c.before) {
            // Exactly one announcement, made with the final state already set.
            EXPECT_EQ(std::vector<StateType>{c.after}, announced.states)
                << c.name << ": the text was there first";
        }
    }
}

TEST_F(CommandBase, FeedbackAfterAnAbortAnnouncesTheStateAgainUnlessItIsFinal)
{
    job->state = StateStarted;
    command->m_result = CURLE_ABORTED_BY_CALLBACK;
    command->GetFeedback();
    // The state has not changed, yet it is announced once more.
    EXPECT_EQ(std::vector<StateType>{StateStarted}, announced.states);
    EXPECT_TRUE(logged("Aborted by callback"));

    announced.states.clear();
    job->state = StateCancelled;
    command->GetFeedback();
    EXPECT_TRUE(announced.states.empty());
}

TEST_F(CommandBase, FeedbackAddsTheServersErrorReplyAndSkipsHiddenDownloads)
{
    job->task = TaskPutBuffer;
    command->m_result = CURLE_UPLOAD_FAILED;
    // A success code stored next to the error: only the 553 reply may appear in the text.
    command->m_replies[226] = "Done";
    command->m_replies[553] = "Could not create file.\r\n";
    command->GetFeedback();
    // CURLE_UPLOAD_FAILED is 25. The reply loses its line break but keeps its own full stop, and
    // the sentence adds another, hence the two at the end.
    EXPECT_EQ(FtpWorkerEngine::ErrorMessage(25) +
                  "\n Server has replied: [553] Could not create file..",
              job->text);

    // The first half left the job in a final state, so it is set back before the next feedback.
    job->state = StateStarted;
    job->task = TaskGetFile;
    // The leading dot in the name turns the failed download into a skipped one.
    job->remoteUrl = "ftp://host/dir/.htaccess";
    job->text.clear();
    command->m_result = CURLE_FTP_COULDNT_RETR_FILE;
    command->GetFeedback();
    EXPECT_EQ(StateSkipped, job->state.load());
    // CURLE_FTP_COULDNT_RETR_FILE is 19. The 553 reply is still in the table, but it is not added
    // to the text of a skipped job.
    EXPECT_EQ(FtpWorkerEngine::ErrorMessage(19), job->text);
}
