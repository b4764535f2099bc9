// The client request layer's batches with its workers idle: files and folders
// queued for upload and download, local folders, and the status events that
// release waiting jobs.

#include "FtpWorkerBaseTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace layertest;

// A client id of 0 asks putFiles for a fresh batch id, which is the last one plus one, while any
// other value is used as given. The two calls below take one path each.
TEST_F(Layer, PutFilesQueuesFilesAndFoldersUnderOneClientId)
{
    const std::string local = dir.path() + "/";
    qvtest::writeFile(local + "a.txt", "aaa");
    mkdir((local + "site").c_str(), 0755);
    // Server 2 is chosen for the coming batch only: the checks after the call expect both jobs to
    // carry it and the layer to be back at -1 with keepCurrentServer off.
    layer->SetCurrentServer(2, false);
    // Read before the call, so that jobsFrom returns just the jobs this batch adds.
    const size_t from = layer->nextJobNumber;
    // A known starting value makes the fresh id predictable: 40 becomes 41.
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
    // The caller passes no size, so the 3 has to come from the local file holding "aaa".
    EXPECT_EQ(jobs[0]->fileSize.GetValue(), 3u);
    EXPECT_EQ(jobs[1]->task, TaskPutFolder);
    EXPECT_EQ(jobs[1]->remoteName, "site");
    EXPECT_EQ(jobs[1]->remoteUrl, "ftp://h/www/");
    for (ftpWorkerMsg* j : jobs) {
        EXPECT_EQ(j->clientId, 41u) << "a fresh batch id";
        EXPECT_EQ(j->serverId, 2) << "the whole batch on one server";
    }
    // The batch has to undo its own state on the way out: a depth left above zero or a server left
    // selected would carry over into later requests.
    EXPECT_EQ(layer->loopDepth, 0);
    EXPECT_EQ(layer->currentServerId, -1);
    EXPECT_FALSE(layer->keepCurrentServer);

    // A given batch id is carried by every job; the entries form too.
    const size_t second = layer->nextJobNumber;
    // The second member of an Entry marks a folder, which is how this form tells "site" from a
    // file.
    std::vector<Entry> entries = {{"a.txt"}, {"site", true}};
    layer->putFiles(entries, ProtocolFtp, "ftp://h/www", "", nullptr, FtpOptPassive, local,
                    &userDataMark, 77, TransferBinary);
    const auto more = jobsFrom(second);
    ASSERT_EQ(more.size(), 2u);
    for (ftpWorkerMsg* j : more)
        EXPECT_EQ(j->clientId, 77u);
    // Still 41 from the first batch: an id supplied by the caller neither advances the counter nor
    // replaces it.
    EXPECT_EQ(layer->lastClientId.load(), 41u);
}

// Covers how an entry's name becomes a remote URL and a local path. A link entry is written "name
// -> target", and the target rather than the name decides both.
TEST_F(Layer, GetFilesQueuesOneDownloadPerEntry)
{
    const wxString remote = "ftp://h/www/";
    const wxString local = wxString(dir.path()) + "/";
    // The members are name, folder flag, link flag, size and time. Seven entries go in and five
    // jobs come out, because the folder lacks its option and the absolute target is skipped.
    std::vector<Entry> entries = {
        {"page.html", false, false, 10, kTime},
        {"sub", true},                                 // a folder: only with FtpOptWithFolders
        {"abs -> /etc/passwd", false, true, 5},        // absolute target: nothing
        {"same -> img/logo.png", false, true, 7},      // target beside the entry
        {"up -> ../shared/style.css", false, true, 8}, // one folder up
        // A "%" is a character of the name and of the target.
        {"a%41 100%.txt", false, false, 3},
        {"pc -> img/b%42.png", false, true, 4},
    };
    layer->lastClientId = 10;
    const size_t from = layer->nextJobNumber;
    // The result is true although two of the entries queue nothing, so it does not mean that each
    // entry got a job.
    EXPECT_TRUE(layer->getFiles(entries, ProtocolFtp, remote, local, "", nullptr, FtpOptPassive,
                                &userDataMark, TransferBinary));
    const auto jobs = jobsFrom(from);
    ASSERT_EQ(jobs.size(), 5u);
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
    // A "%" must become "%25" in the URL, or "%41" would be decoded to "A" and name another file.
    // The space stays as it is, and the local path keeps the plain name.
    EXPECT_EQ(jobs[3]->remoteUrl, "ftp://h/www/a%2541 100%25.txt");
    EXPECT_EQ(jobs[3]->localPath, local + "a%41 100%.txt");
    EXPECT_EQ(jobs[4]->remoteUrl, "ftp://h/www//img/b%2542.png");
    EXPECT_EQ(jobs[4]->localPath, local + "img/b%42.png");
    for (ftpWorkerMsg* j : jobs) {
        EXPECT_EQ(j->clientId, 11u);
        EXPECT_EQ(j->task, TaskGetFile);
    }
    EXPECT_EQ(layer->loopDepth, 0);

    // With folders: the folder is made locally and listed, under its own
    // name.
    const size_t withFolders = layer->nextJobNumber;
    // The second name checks that folders get the same "%" treatment as files: "%41b" is asked for
    // as "%2541b" but made locally as "%41b".
    std::vector<Entry> folder = {{"sub", true}, {"%41b", true}};
    layer->getFiles(folder, ProtocolFtp, remote, local, "", nullptr,
                    FtpOptPassive | FtpOptWithFolders, &userDataMark, TransferBinary);
    const auto listing = jobsFrom(withFolders);
    // Each folder yields a listing job, not a download. The jobs stand in the order of the
    // entries, so index 0 is "sub" and index 1 is "%41b".
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[1]->remoteUrl, "ftp://h/www/%2541b/");
    EXPECT_EQ(listing[1]->localPath, local + "%41b");
    EXPECT_TRUE(wxDirExists(local + "%41b"));
    EXPECT_EQ(listing[0]->task, TaskList);
    EXPECT_EQ(listing[0]->remoteUrl, "ftp://h/www/sub/");
    EXPECT_EQ(listing[0]->localPath, local + "sub");
    EXPECT_TRUE(wxDirExists(local + "sub"));
    // The name must be appended once only. Adding it both to the batch's local folder and again
    // when the folder is made would give "sub/sub".
    EXPECT_FALSE(wxDirExists(local + "sub/sub"));
    // The batch was given userDataMark, but the listing of a folder does not carry it, unlike the
    // client id checked next.
    EXPECT_EQ(listing[0]->userData, nullptr);
    // The first batch took 11, so this one takes 12, and its folder listings share that id just as
    // file jobs do.
    EXPECT_EQ(listing[0]->clientId, 12u);
}

// One refused entry must not stop the batch: the only good name comes last and still has to be
// queued after seven refusals.
TEST_F(Layer, GetFilesRefusesEveryPathOutsideTheLocalFolder)
{
    std::vector<Box> boxes;
    layer->SetMessageBoxHook(&recordBox, &boxes);
    // The folder "in" is deliberately not created here, so that the final check can show that no
    // refused entry made it.
    const wxString local = wxString(dir.path()) + "/in/";
    // In the "deep" target, "x" cancels one of the three ".." that follow it, which leaves two
    // steps up beyond the leading "../". The name ".." appears twice because a file and a folder
    // take different paths through getFiles.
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
    // One box for each refused entry: eight entries less "ok.txt".
    EXPECT_EQ(boxes.size(), 7u);
    // Either wording is accepted, since the message may speak of a path outside the folder or of
    // one that would lead out.
    for (const Box& box : boxes) {
        EXPECT_TRUE(box.text.Contains("outside the folder") || box.text.Contains("lead out"))
            << box.text;
        EXPECT_EQ(box.caption, "Tarnwick Portwell");
        EXPECT_EQ(box.style, wxOK | wxICON_ERROR | wxCENTRE);
    }
    // Nothing was written either: the folder named ".." was not made.
    EXPECT_FALSE(wxDirExists(wxString(dir.path()) + "/in"));
}

// Here the names themselves look harmless, and only the links already on disk decide where a path
// ends. The check therefore has to follow links and cannot rest on the text of the path.
TEST_F(Layer, LocalLinksLeadingOutOfTheFolderAreRefusedToo)
{
    std::vector<Box> boxes;
    layer->SetMessageBoxHook(&recordBox, &boxes);
    qvtest::TempDir outside;
    const std::string base = dir.path() + "/in";
    ASSERT_EQ(0, mkdir(base.c_str(), 0755));
    ASSERT_EQ(0, mkdir((base + "/docs").c_str(), 0755));
    ASSERT_EQ(0, symlink(outside.path().c_str(), (base + "/escape").c_str()));
    // The target file is not created, so this link dangles. It must be refused all the same,
    // because writing through it would create the file in the other folder.
    ASSERT_EQ(0, symlink((outside.path() + "/file.txt").c_str(), (base + "/file.txt").c_str()));
    // A relative link is resolved from the folder that holds it, so "inner" leads to base/docs and
    // stays inside.
    ASSERT_EQ(0, symlink("docs", (base + "/inner").c_str()));
    const wxString local = wxString::FromUTF8(base + "/");
    std::vector<Entry> entries = {
        {"file.txt"},                         // already a link to a file elsewhere
        {"escape", true},                     // a folder that is a link elsewhere
        {"via -> escape/x.txt", false, true}, // a target through that link
        {"docs", true},                       // a folder of its own
        {"ok -> inner/y.txt", false, true},   // a link that stays inside
        {"plain.txt"},
    };
    const size_t from = layer->nextJobNumber;
    layer->getFiles(entries, ProtocolFtp, "ftp://h/www/", local, "", nullptr,
                    FtpOptPassive | FtpOptWithFolders, nullptr, TransferBinary);
    const auto jobs = jobsFrom(from);
    ASSERT_EQ(jobs.size(), 3u);
    // With FtpOptWithFolders, "docs" turns into a listing. The refused "file.txt" and "escape"
    // before it leave no gap, so it is the first job.
    EXPECT_EQ(jobs[0]->task, TaskList);
    EXPECT_EQ(jobs[0]->localPath, local + "docs");
    // The path keeps the link's own name "inner" and is not rewritten to "docs".
    EXPECT_EQ(jobs[1]->localPath, local + "inner/y.txt");
    EXPECT_EQ(jobs[2]->localPath, local + "plain.txt");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[0].text.Contains("\"file.txt\"")) << boxes[0].text;
    EXPECT_TRUE(boxes[1].text.Contains("\"escape\"")) << boxes[1].text;
    // For a link entry the message quotes the local target, not the name "via" that the entry was
    // listed under.
    EXPECT_TRUE(boxes[2].text.Contains("\"escape/x.txt\"")) << boxes[2].text;

    // The folder download itself refuses a local folder that is such a link.
    layer->getFolder("ftp://h/www/escape", ProtocolFtp, local, "", nullptr, 0, nullptr, 0,
                     TransferBinary);
    // Both counts run on from above: a fourth box for this refusal, and still the three jobs of
    // the batch.
    EXPECT_EQ(boxes.size(), 4u);
    EXPECT_EQ(jobsFrom(from).size(), 3u);
}

TEST_F(Layer, GetFolderMakesTheLocalFolderThenQueuesItsListing)
{
    RefreshHandler handler;
    // The parent has no trailing slash, so getFolder has to put one between it and "site", the
    // last part of the remote URL.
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
    // The handler is told only when a folder was really created, so the count stays at 1 while the
    // number of jobs grows to two.
    EXPECT_EQ(handler.refreshes, 1);
    EXPECT_EQ(jobsFrom(from).size(), 2u);
}

// Failing to make the folder is not treated like a name that leads out: the first is reported and
// the listing still queued, the second is reported and nothing is queued.
TEST_F(Layer, AFolderThatCannotBeMadeIsReportedAndStillListed)
{
    // A plain file stands where the parent folder should be. Creating "site" below it fails
    // whatever rights the user running the tests has.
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
    // Both failed attempts queued their listing, the logged one and the one shown in a box.
    EXPECT_EQ(jobsFrom(from).size(), 2u);

    // A remote name leading out of the parent makes and lists nothing.
    layer->getFolder("ftp://h/www/..", ProtocolFtp, wxString(dir.path()), "", nullptr, 0, nullptr,
                     0, TransferBinary);
    // The refusal adds the second box, while the job count below stays at two.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(jobsFrom(from).size(), 2u);
}

namespace {

// Builds a status event the way the layer reads it: job number in the int, state in the extra
// long, job pointer as payload. The state is a separate argument so that an event can disagree
// with the job it is about.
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
    // With no handler given, the job reports to the owner.
    const size_t number = layer->getFileInfo("ftp://h/f", ProtocolFtp, "", nullptr, 0, nullptr);
    ftpWorkerMsg* j = job(number);
    // The job reports to the owner itself (queued): those events are not
    // the layer's.
    owner.processAll();
    owner.seen.clear();

    // The event says completed while the job is still queued, so the layer must take it as out of
    // date.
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
    // Only the number is changed and the payload still points to a real job, which shows that the
    // layer finds the job by its number.
    unknown.SetInt(9999);
    layer->ProcessEvent(unknown);
    owner.processAll();
    EXPECT_EQ(owner.seen.size(), 1u);
}

// A reset is the layer's own housekeeping. Its job is removed on a status event that still says
// queued, so the task and not a final state decides here.
TEST_F(Layer, OnStatusCleansUpConnectionResetsWithoutTellingTheOwner)
{
    auto* reset = new ftpWorkerMsg(layer->nextJobNumber++, nullptr, 0);
    reset->task = TaskResetConnection;
    layer->AddJob(reset, true, true);
    // Copied beforehand, because the job is gone once the event has been processed and reset must
    // not be read after that.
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
    // The entry names only files, folders and handler. Client id, user data and transfer type are
    // left out, since the uploads take them from the make-folder job.
    SFilesWaitingForFolderInfo waiting;
    waiting.files.Add("one.txt");
    waiting.files.Add("two.txt");
    waiting.remoteUrl = "ftp://h/www/new";
    waiting.localFolder = local;
    waiting.eventHandler = &uploads;
    // The key is the number of the make-folder job, which is how its status event finds the files
    // waiting for it.
    layer->m_filesWaitingForFolder[made] = waiting;

    // Not final: the entry waits on.
    wxThreadEvent started = statusOf(job(made), StateQueued);
    layer->ProcessEvent(started);
    EXPECT_EQ(layer->m_filesWaitingForFolder.count(made), 1u);

    // The job's state is set before the event is sent, because an event that differs from it would
    // be ignored as stale.
    job(made)->state = StateCompleted;
    const size_t from = layer->nextJobNumber;
    wxThreadEvent done = statusOf(job(made), StateCompleted);
    layer->ProcessEvent(done);
    // The entry goes as the uploads are queued, so a repeated event could not release them twice.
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
    // Neither the queued nor the completed event of a folder with waiting uploads reaches the
    // owner.
    EXPECT_TRUE(owner.seen.empty());
}

TEST_F(Layer, AFailedFolderHandsItsEventToTheWaitingHandlerOnly)
{
    RecordingHandler uploads;
    layer->putNewDir("ftp://h/www/new", ProtocolFtp, "", nullptr, 0, nullptr, 0, TransferBinary);
    const size_t made = lastNumber(*layer);
    // No URL or local folder is filled in, because a failed folder must not lead to uploads that
    // would use them.
    SFilesWaitingForFolderInfo waiting;
    waiting.files.Add("one.txt");
    waiting.eventHandler = &uploads;
    layer->m_filesWaitingForFolder[made] = waiting;

    job(made)->state = StateFailed;
    const size_t from = layer->nextJobNumber;
    wxThreadEvent failed = statusOf(job(made), StateFailed);
    layer->ProcessEvent(failed);
    EXPECT_EQ(layer->m_filesWaitingForFolder.count(made), 0u);
    // Without the remote folder the upload would have nowhere to go, so the waiting file is
    // dropped and not queued.
    EXPECT_TRUE(jobsFrom(from).empty());
    EXPECT_NE(job(made), nullptr) << "the failed job stays for its owner";
    ASSERT_EQ(uploads.seen.size(), 1u) << "processed at once";
    EXPECT_EQ(uploads.seen[0].state, StateFailed);
    owner.processAll();
    EXPECT_TRUE(owner.seen.empty());
}
