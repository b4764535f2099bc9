// A real listing, read by the listing parser into real directory entries,
// handed to the request layer's batch download: one download per file, the
// link's target beside the folder, the sub-folder listed when folders are
// wanted, a link to a folder further up fetched into the same place below
// the local folder, and a link whose target climbs inside it skipped.

#include "FolderHelper.h"
#include "FtpCommandsFixture.h"
#include "FtpWorkerBase.h"

#include <gtest/gtest.h>

#include <map>

using namespace ftpcommands;

namespace {

void ignore(size_t, void*) {}

void recordBox(const wxString& text, const wxString&, long, void* data)
{
    static_cast<std::vector<wxString>*>(data)->push_back(text);
}

} // namespace

TEST_F(Commands, ARealListingBecomesOneDownloadPerEntry)
{
    Peer peer(Server::FtpPassive);
    ASSERT_TRUE(peer.start()) << peer.error();
    ASSERT_TRUE(peer.server().addFile("www/page.html", "<p>12345</p>\n"));
    ASSERT_TRUE(peer.server().addFile("www/img/logo.png", "png"));
    ASSERT_TRUE(peer.server().addLink("www/logo", "img/logo.png"));
    ASSERT_TRUE(peer.server().addLink("www/up", "../shared/style.css"));
    ASSERT_TRUE(peer.server().addLink("www/sneaky", "img/../../../x"));
    ASSERT_TRUE(peer.server().setTime("www/page.html", 1614834367));

    const auto outcome = run(newJob(TaskList, peer, "www/"));
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text;
    FileInfoList entries;
    FolderHelper parser;
    ASSERT_TRUE(parser.parseFtp(outcome.text, entries)) << outcome.text;
    ASSERT_EQ(5u, entries.size()) << outcome.text;

    FtpWorkerBase layer(0);
    // Kept in the jobs map once done, for the test to read.
    layer.defaultCallback = &ignore;
    std::vector<wxString> boxes;
    layer.SetMessageBoxHook(&recordBox, &boxes);
    qvtest::TempDir local;
    const wxString localFolder = wxString::FromUTF8(local.path()) + "/";
    const wxString remote = wxString::FromUTF8(peer.folderUrl("www/"));
    const size_t from = layer.nextJobNumber;
    layer.getFiles(entries, ProtocolFtp, remote, localFolder, "", nullptr,
                   FtpOptPassive | FtpOptWithFolders, nullptr, TransferBinary);

    std::map<wxString, const ftpWorkerMsg*> byLocal;
    for (size_t n = from; n < layer.nextJobNumber; ++n)
        if (const ftpWorkerMsg* job = layer.GetMsgByNumber(n))
            byLocal[job->localPath.Mid(localFolder.length())] = job;
    ASSERT_EQ(4u, byLocal.size());
    const ftpWorkerMsg* page = byLocal["page.html"];
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(TaskGetFile, page->task);
    EXPECT_EQ(remote + "page.html", page->remoteUrl);
    EXPECT_EQ(13u, page->fileSize.GetValue());
    const ftpWorkerMsg* logo = byLocal["img/logo.png"];
    ASSERT_NE(nullptr, logo) << "the link's target, beside the folder";
    EXPECT_EQ(TaskGetFile, logo->task);
    EXPECT_EQ(remote + "/img/logo.png", logo->remoteUrl);
    const ftpWorkerMsg* img = byLocal["img"];
    ASSERT_NE(nullptr, img) << "the sub-folder, listed";
    EXPECT_EQ(TaskList, img->task);
    EXPECT_EQ(remote + "img/", img->remoteUrl);
    const ftpWorkerMsg* up = byLocal["shared/style.css"];
    ASSERT_NE(nullptr, up) << "one folder up on the server, inside the local folder";
    EXPECT_EQ(wxString::FromUTF8(peer.folderUrl("shared/style.css")), up->remoteUrl);
    EXPECT_TRUE(boxes.empty());
    layer.ReleaseThreads(false);
}
