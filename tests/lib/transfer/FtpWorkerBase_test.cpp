// The client request layer with its workers idle: servers, loops, what it
// refuses before anything is sent, and what its log shows.

#include "FtpWorkerBaseTestSupport.h"

#include <sys/stat.h>

using namespace layertest;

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
