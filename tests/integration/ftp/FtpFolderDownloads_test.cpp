// Folder downloads against each real server: a nested tree arrives
// byte-identical in the chosen local folder (hidden entries and links left
// out), a folder that cannot be listed fails the job, the zip download
// hands every folder and file to the receiver, and a folder whose name reads
// like an escape ("%41b") is the one fetched.

#include "DownloadsFixture.h"

#include <map>
#include <set>

using namespace downloads;
using ftpcommands::Server;

namespace {

class FolderDownloads : public Downloads {
protected:
    // The tree below "site" on the server, by relative path.
    void addTree()
    {
        tree = {
            {"a.txt", "alpha\n"},
            {"img/b.png", randomBytes(300000, 31)},
            {"deep/er/c d \xE2\x82\xAC.txt", "deep down\n"},
            {"deep/empty.bin", ""},
            {"\xC3\xBC"
             "ber/n\xC3\xA4he.txt",
             "umlauts\n"},
        };
        for (const auto& [path, bytes] : tree)
            ASSERT_TRUE(peer->server().addFile("site/" + path, bytes)) << path;
        ASSERT_TRUE(peer->server().addFolder("site/empty"));
        ASSERT_TRUE(peer->server().addFile("site/.hidden", "not wanted\n"));
        // A link back to its own folder: followed, it would never end.
        ASSERT_TRUE(peer->server().addLink("site/loop", "."));
        ASSERT_TRUE(peer->server().addLink("site/img/up", ".."));
    }
    // Downloads "site" into the local folder target and waits until every
    // job it queued has ended, each of them completed.
    peers::JobWatch::Outcome downloadSite(const std::string& target)
    {
        ftpWorkerMsg* job = newJob(TaskGetFolder, *peer);
        job->remoteName = "site";
        job->setLocalPathBytes(target);
        const auto outcome = run(job);
        waitQuiet();
        expectAllCompleted();
        return outcome;
    }
    // Every job the engine still holds ended completed.
    void expectAllCompleted()
    {
        EngineLocker lock(engine->engineMutex);
        for (const auto& [number, job] : engine->jobs_map)
            EXPECT_EQ(StateCompleted, job->state.load())
                << "job " << number << " " << utf8(job->remoteName) << ": " << utf8(job->text);
    }

    std::map<std::string, std::string> tree;
};

// Relative path -> content of every file below folder, and its folders
// (ending with "/").
std::map<std::string, std::string> localTree(const std::string& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().string().substr(folder.size() + 1);
        if (entry.is_directory())
            found[relative + "/"] = "";
        else
            found[relative] = qvtest::readFile(entry.path().string());
    }
    return found;
}

} // namespace

TEST_P(FolderDownloads, ANestedTreeArrivesByteIdentical)
{
    addTree();
    const std::string target = local.file("dl");
    const auto outcome = downloadSite(target);
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
    // The links left out are named for the person who asked (proftpd lists
    // no links).
    if (GetParam() != Server::Proftpd) {
        EXPECT_EQ("These entries of the folder were not downloaded:\n\"loop\": a symbolic link\n"
                  "\"img/up\": a symbolic link",
                  utf8(outcome.text));
    }

    std::map<std::string, std::string> expected;
    for (const auto& [path, bytes] : tree)
        expected[path] = bytes;
    for (const char* folder : {"img/", "deep/", "deep/er/", "empty/",
                               "\xC3\xBC"
                               "ber/"})
        expected[folder] = "";
    const auto found = localTree(target);
    ASSERT_EQ(expected.size(), found.size());
    for (const auto& [path, bytes] : expected) {
        ASSERT_TRUE(found.count(path)) << path;
        EXPECT_EQ(sha256(bytes), sha256(found.at(path))) << path;
    }
    expectNoPassword(outcome.text);
}

TEST_P(FolderDownloads, AFolderThatCannotBeListedFailsTheJob)
{
    addTree();
    ASSERT_TRUE(peer->server().addFile("site/locked/secret.txt", "hidden away\n"));
    ASSERT_EQ(0, chmod(remote("site/locked").c_str(), 0));
    ftpWorkerMsg* job = newJob(TaskGetFolder, *peer);
    job->remoteName = "site";
    job->setLocalPathBytes(local.file("dl"));
    const auto outcome = run(job);
    chmod(remote("site/locked").c_str(), 0755);
    waitQuiet();
    EXPECT_EQ(StateFailed, outcome.state) << operations();
    const std::string text = utf8(outcome.text);
    EXPECT_NE(std::string::npos, text.find("Failed to get directory listing of remote folder"))
        << text;
    EXPECT_NE(std::string::npos, text.find("***:***@")) << text;
    EXPECT_NE(std::string::npos, text.find("site/locked")) << text;
    EXPECT_FALSE(exists(local.file("dl/locked/secret.txt")));
    expectNoPassword(outcome.text);

    // A folder that is not there at all.
    ftpWorkerMsg* missing = newJob(TaskGetFolderZip, *peer);
    RecordingStream stream;
    missing->stream = &stream;
    missing->remoteName = "no-such-folder";
    const auto gone = run(missing);
    EXPECT_EQ(StateFailed, gone.state);
    EXPECT_TRUE(stream.items().empty());
    expectNoPassword(gone.text);
}

TEST_P(FolderDownloads, TheZipDownloadHandsEveryFolderAndFileToTheReceiver)
{
    addTree();
    RecordingStream stream;
    ftpWorkerMsg* job = newJob(TaskGetFolderZip, *peer);
    job->remoteName = "site";
    job->stream = &stream;
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
    waitQuiet();
    expectAllCompleted();

    const std::string base = peer->folderUrl() + "site";
    const auto items = stream.items();
    std::map<std::string, size_t> folderAt;
    std::map<std::string, std::string> files;
    for (size_t i = 0; i < items.size(); ++i) {
        ASSERT_EQ(0u, items[i].name.rfind(base, 0)) << items[i].name;
        const std::string relative = items[i].name.substr(base.size());
        if (items[i].folder) {
            EXPECT_FALSE(folderAt.count(relative)) << "announced once: " << relative;
            folderAt[relative] = i;
            continue;
        }
        files[relative] = items[i].bytes;
        // Its folder was announced first.
        const std::string folder = relative.substr(0, relative.rfind('/'));
        ASSERT_TRUE(folderAt.count(folder)) << relative;
    }
    const std::set<std::string> folders = {"",
                                           "/img",
                                           "/deep",
                                           "/deep/er",
                                           "/empty",
                                           "/\xC3\xBC"
                                           "ber"};
    std::set<std::string> announced;
    for (const auto& [folder, at] : folderAt)
        announced.insert(folder);
    EXPECT_EQ(folders, announced);
    for (const auto& [folder, at] : folderAt) {
        if (!folder.empty()) {
            EXPECT_LT(folderAt[folder.substr(0, folder.rfind('/'))], at) << "parent first";
        }
    }
    ASSERT_EQ(tree.size(), files.size());
    for (const auto& [path, bytes] : tree) {
        ASSERT_TRUE(files.count("/" + path)) << path;
        EXPECT_EQ(sha256(bytes), sha256(files.at("/" + path))) << path;
    }
    expectNoPassword(outcome.text);
}

TEST_P(FolderDownloads, AListedNameIsOneSegmentOfTheFolderWalked)
{
    // Beside the folder downloaded: a walk that took "%2e%2e" for ".." would
    // list this folder (and the downloaded one below it) over and over.
    ASSERT_TRUE(peer->server().addFile("outside.txt", "outside\n"));
    ASSERT_TRUE(peer->server().addFile("site/a.txt", "alpha\n"));
    ASSERT_TRUE(peer->server().addFile("site/%2e%2e/x.txt", "dots\n"));
    ASSERT_TRUE(peer->server().addFile("site/%41b/b.txt", "bee\n"));
    ASSERT_TRUE(peer->server().addFile("site/%41b/a%41.txt", "a percent\n"));
    ASSERT_TRUE(peer->server().addFile("site/x%2f..%2f..%2fa/c.txt", "sea\n"));
    const std::string target = local.file("dl");
    const auto outcome = downloadSite(target);
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
    // "%2e%2e" is left out (a name that decodes to ".."), and named; "%41b"
    // and "a%41.txt" are names, and so is a folder name with "%2f" in it: it
    // goes to the server as one segment, as itself.
    const std::map<std::string, std::string> expected = {
        {"a.txt", "alpha\n"},     {"%41b/", ""},
        {"%41b/b.txt", "bee\n"},  {"%41b/a%41.txt", "a percent\n"},
        {"x%2f..%2f..%2fa/", ""}, {"x%2f..%2f..%2fa/c.txt", "sea\n"}};
    EXPECT_EQ(expected, localTree(target)) << operations();
    EXPECT_EQ("These entries of the folder were not downloaded:\n\"%2e%2e\": a name that is no "
              "name inside the folder",
              utf8(outcome.text));
    expectNoPassword(outcome.text);
}

TEST_P(FolderDownloads, TheFolderNamedIsTheOneDownloadedWhateverItsNameLooksLike)
{
    // Read as an escape, "%41b" is "Ab", the folder beside it.
    ASSERT_TRUE(peer->server().addFile("site/Ab/b.txt", "the other folder\n"));
    ASSERT_TRUE(peer->server().addFile("site/Ab/in/c.txt", "the other folder\n"));
    ASSERT_TRUE(peer->server().addFile("site/%41b/b.txt", "bee\n"));
    ASSERT_TRUE(peer->server().addFile("site/%41b/in/c.txt", "sea\n"));
    const std::map<std::string, std::string> expected = {
        {"b.txt", "bee\n"}, {"in/", ""}, {"in/c.txt", "sea\n"}};

    const std::string target = local.file("dl");
    ftpWorkerMsg* job = getJob(TaskGetFolder, "site/", "%41b", target);
    const auto outcome = run(job);
    waitQuiet();
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
    expectAllCompleted();
    EXPECT_EQ(expected, localTree(target)) << operations();

    // Into a receiver: the folders it is told of are the named one and
    // the one below it, and the files theirs.
    RecordingStream stream;
    ftpWorkerMsg* zip = getJob(TaskGetFolderZip, "site/", "%41b");
    zip->stream = &stream;
    const auto zipped = run(zip);
    waitQuiet();
    ASSERT_EQ(StateCompleted, zipped.state) << utf8(zipped.text) << operations();
    expectAllCompleted();
    const std::string base = peer->folderUrl("site/") + "%2541b";
    std::map<std::string, std::string> received;
    for (const RecordingStream::Item& item : stream.items()) {
        ASSERT_EQ(0u, item.name.rfind(base, 0)) << item.name;
        const std::string relative = item.name.substr(base.size());
        received[item.folder ? relative + "/" : relative] = item.bytes;
    }
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"/", ""}, {"/b.txt", "bee\n"}, {"/in/", ""}, {"/in/c.txt", "sea\n"}}),
              received)
        << operations();
    expectNoPassword(outcome.text);
    expectNoPassword(zipped.text);
}

TEST_P(FolderDownloads, AFolderSwappedForALinkWhileTheDownloadRunsLeadsNothingOut)
{
    // Two files of one folder, fetched one after the other: between them
    // the folder is swapped for a link to a place outside the destination.
    engine->SetMaxThreadNumber(1);
    ASSERT_TRUE(peer->server().addFile("site/a/1.txt", "first\n"));
    ASSERT_TRUE(peer->server().addFile("site/a/2.txt", "second\n"));
    const std::string target = local.file("dl");
    const std::string outside = local.file("outside");
    ASSERT_EQ(0, mkdir(outside.c_str(), 0755));
    ftpWorkerMsg* job = newJob(TaskGetFolder, *peer);
    job->remoteName = "site";
    job->setLocalPathBytes(target);
    size_t first = 0;
    // The first file's download ends on the worker: the second waits.
    job->callback = nullptr;
    engine->AddJob(job, true, false);
    ASSERT_TRUE(waitFor([&] { return exists(target + "/a/1.txt"); })) << operations();
    {
        EngineLocker lock(engine->engineMutex);
        for (const auto& [number, queued] : engine->jobs_map)
            if (utf8(queued->remoteName) == "1.txt")
                first = number;
    }
    ASSERT_EQ(0, rename((target + "/a").c_str(), local.file("moved").c_str()));
    ASSERT_EQ(0, symlink(outside.c_str(), (target + "/a").c_str()));
    waitQuiet();

    EXPECT_TRUE(std::filesystem::is_empty(outside)) << "nothing written through the link";
    EXPECT_EQ("first\n", qvtest::readFile(local.file("moved/1.txt")));
    EngineLocker lock(engine->engineMutex);
    for (const auto& [number, queued] : engine->jobs_map) {
        if (utf8(queued->remoteName) != "2.txt" || number == first)
            continue;
        EXPECT_EQ(StateFailed, queued->state.load());
        EXPECT_NE(std::string::npos, utf8(queued->text).find("a symbolic link stands in its way"))
            << utf8(queued->text);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FolderDownloads,
                         testing::Values(Server::FtpPassive, Server::ExplicitTls,
                                         Server::ImplicitTls, Server::Proftpd, Server::Sftp),
                         rowName);
