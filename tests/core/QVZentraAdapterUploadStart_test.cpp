// The start of a hosting upload against a cancel from the other thread: the
// list being filled belongs to the client, which a cancel tells to drop its
// list. Run under ThreadSanitizer too; without a service (the client is given
// the state a finished earlier sync leaves behind).

#include "ONDFileList.h"
#include "Ondo.h"
#include "ProjectManagerTestSupport.h"
#include "QVZentraAdapter.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

struct QVZentraAdapterTestPeer {
    // A client connected and idle after an earlier sync, with no engine
    // (nothing it would send goes anywhere), and what a transfer keeps.
    static void attach(QVZentraAdapter& adapter, IGui* gui, ProjectManager* manager,
                       const wxString& folder)
    {
        auto* client = new Ondo();
        client->SetCallbacks(&QVZentraAdapter::OnZentraConnect,
                             &QVZentraAdapter::OnZentraTransaction,
                             &QVZentraAdapter::OnZentraFinished, &adapter,
                             &QVZentraAdapter::OnZentraOutput, nullptr);
        client->SetSessionId("earlier-session"); // makes the message factory
        {
            Ondo::Guard lock(*client);
            client->m_state = ONDS_CONNECTED;
            client->m_syncData.accountId = 7;
        }
        adapter.m_client = client;
        adapter.m_gui = gui;
        adapter.m_manager = manager;
        adapter.m_uploadFolder = folder;
        adapter.m_folders = {QVZentraAdapter::FormFolder{"Contact", {}, {}, {}, {}, {}}};
    }
    static int startUpload(QVZentraAdapter& adapter)
    {
        adapter.setMode(QVZentraAdapter::ModeTransfer);
        return adapter.StartZentraUpload(7, adapter.attempt());
    }
};

namespace {

using pmtest::ProjectManagerTest;

TEST_F(ProjectManagerTest, ACancelWhileTheUploadListIsFilledNeverFreesItUnderTheFill)
{
    const std::string folder = tmp.file("upload");
    for (int d = 0; d < 8; ++d) {
        const std::string sub = folder + "/folder" + std::to_string(d);
        std::filesystem::create_directories(sub);
        for (int f = 0; f < 40; ++f)
            ASSERT_TRUE(qvtest::writeFile(sub + "/file" + std::to_string(f) + ".txt", "content"));
    }
    RecordingGui uploadGui;
    QVZentraAdapter adapter;
    QVZentraAdapterTestPeer::attach(adapter, &uploadGui, pm.get(), wxString::FromUTF8(folder));

    std::atomic<bool> filling{true};
    std::thread canceller([&] {
        while (filling.load())
            adapter.CancelZentraTransfer(true);
    });
    int started = 0;
    {
        wxLogNull quiet; // one resource key line per file otherwise
        for (int round = 0; round < 40; ++round)
            started += QVZentraAdapterTestPeer::startUpload(adapter);
    }
    filling = false;
    canceller.join();

    // The client knows no account, so no start succeeds; each attempt that
    // got past a cancel ends with Retry, the others report nothing.
    EXPECT_EQ(0, started);
    for (const RecordedCall& call : uploadGui.calls()) {
        if (call.name == "finishedProgress") {
            EXPECT_EQ(std::vector<wxString>{"false"}, call.args);
        }
    }
    adapter.Release();
}

} // namespace
