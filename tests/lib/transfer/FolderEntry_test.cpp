/*
 * Runs FolderEntry against real files, folders and symbolic links in a TempDir set up per test,
 * and against entries filled in by hand whose paths need not exist. The disk tests get an entry
 * from FromPath, or put a parent folder in its label, then call rename, del or newfolder and
 * compare both the disk and the entry's own fields with what is expected. Output of the trace log
 * is process-wide state behind the TraceSystem singleton, so several tests finish by checking that
 * its pause is not still held.
 */
#include "FolderEntry.h"
#include "TestSupport.h"
#include "TraceSystem.h"
#include "TransferTestSupport.h"

#include <clocale>

#include <sys/stat.h>
#include <unistd.h>

using namespace transfertest;

namespace {

class LocalEntry : public TraceFixture {
protected:
    // The base fixture comes up first and goes down last, so the folder is made and removed while
    // the tracing set-up is in place.
    void SetUp() override
    {
        TraceFixture::SetUp();
        dir = std::make_unique<qvtest::TempDir>();
    }
    void TearDown() override
    {
        dir.reset();
        TraceFixture::TearDown();
    }
    bool exists(const std::string& name)
    {
        // lstat looks at the name itself and does not follow links, so a link whose target is
        // missing still counts as existing. Delete relies on that for "dangling".
        struct stat info;
        return lstat(dir->file(name).c_str(), &info) == 0;
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The mode is still cut
    // down by the umask.
    void makeFolder(const std::string& name) { ASSERT_EQ(0, mkdir(dir->file(name).c_str(), 0777)); }
    wxString path(const std::string& name) { return wxString::FromUTF8(dir->file(name)); }
    // The trace log's pause is free again.
    static void expectOutputEnabled()
    {
        // The order matters: false takes the pause and true gives it back, which leaves output
        // running for whatever comes next.
        EXPECT_EQ(TraceSystem::TS_OK, TraceSystem::GetInstance()->EnableLogOutput(false));
        EXPECT_EQ(TraceSystem::TS_OK, TraceSystem::GetInstance()->EnableLogOutput(true));
    }

    std::unique_ptr<qvtest::TempDir> dir;
};

} // namespace

TEST_F(LocalEntry, FromPathKnowsFilesFoldersAndLinks)
{
    ASSERT_TRUE(qvtest::writeFile(dir->file("a b.txt"), "12345"));
    makeFolder("Docs");
    // The target is written as "./Docs" on purpose: getLink is expected to return it without the
    // leading "./".
    ASSERT_EQ(0, symlink("./Docs", dir->file("shortcut").c_str()));

    const FolderEntry file = FolderEntry::FromPath(path("a b.txt"));
    EXPECT_FALSE(file.isFolder());
    EXPECT_FALSE(file.isLink(true));
    EXPECT_EQ("a b.txt", file.label);
    EXPECT_EQ(wxULongLong(5), file.getSize());
    EXPECT_EQ("5 B", file.getFormatSize());
    // Only the owner's part is compared, because the remaining letters depend on the umask.
    EXPECT_TRUE(file.perms.StartsWith("-rw"));

    const FolderEntry folder = FolderEntry::FromPath(path("Docs"));
    EXPECT_TRUE(folder.isFolder());
    EXPECT_EQ("Docs", folder.label);
    EXPECT_EQ(wxULongLong(0), folder.getSize());
    EXPECT_EQ("", folder.getFormatSize());

    const FolderEntry link = FolderEntry::FromPath(path("shortcut"));
    // A link to a folder is a link and not a folder, so code that treats folders specially does
    // not walk through it. getLink gives the target, getLinkToDelete the path of the link itself.
    EXPECT_TRUE(link.isLink(false));
    EXPECT_FALSE(link.isFolder());
    EXPECT_EQ("Docs", link.getLink());
    EXPECT_EQ(path("shortcut"), link.getLinkToDelete());
}

TEST_F(LocalEntry, KindsWithoutPermissionText)
{
    // With perms empty, the kind has to come from fileName: a directory path means folder, and the
    // ending ".lnk" means link, but only when isLink gets true and the case matches.
    FolderEntry entry;
    entry.fileName = wxFileName::DirName("/srv/site");
    EXPECT_TRUE(entry.isFolder());
    entry.fileName = wxFileName("/srv/site/Start.lnk");
    EXPECT_FALSE(entry.isFolder());
    EXPECT_TRUE(entry.isLink(true));
    EXPECT_FALSE(entry.isLink(false));
    entry.fileName = wxFileName("/srv/site/Start.LNK");
    EXPECT_FALSE(entry.isLink(true));
    // wxFileName splits at the last slash, which leaves "x -> .." among the directories and "y" as
    // the name. The target "../y" can therefore only be found in the full path.
    entry.fileName = wxFileName("/srv/site/x -> ../y");
    entry.perms = "lrwxrwxrwx";
    EXPECT_EQ("../y", entry.getLink());
    // perms still starts with "l" from above, so this is a link without an arrow: both getters
    // return empty text and the log says why.
    entry.fileName = wxFileName("/srv/site/plain");
    EXPECT_EQ("", entry.getLink());
    EXPECT_EQ("", entry.getLinkToDelete());
    EXPECT_TRUE(logged("No -> found in the link: /srv/site/plain"));
}

TEST_F(LocalEntry, SizesAndDates)
{
    FolderEntry entry;
    entry.fileName = wxFileName("/nowhere/x");
    entry.perms = "-rw-r--r--";
    // 1536 / 1024 = 1.5, shown with one decimal; plain bytes have none.
    entry.size = 1536;
    EXPECT_EQ("1.5 KB", entry.getFormatSize());
    entry.size = 3u * 1024 * 1024;
    EXPECT_EQ("3.0 MB", entry.getFormatSize());
    entry.size = 0;
    EXPECT_EQ("0 B", entry.getFormatSize());

    // modTime has not been set yet, and an invalid date must give empty text instead of being
    // formatted.
    EXPECT_EQ("", entry.getModTime());
    EXPECT_EQ("", entry.getModDate(5));
    entry.modTime = wxDateTime(3, wxDateTime::Mar, 2016, 14, 7);
    EXPECT_EQ("14:07", entry.getModTime());
    const char* saved = setlocale(LC_TIME, nullptr);
    // The text is copied because a later setlocale call may overwrite the buffer that the returned
    // pointer refers to.
    const std::string previous = saved ? saved : "C";
    setlocale(LC_TIME, "C");
    // Formats 5 and 1 are compared under the C locale, since month names and short dates vary with
    // LC_TIME. The old locale is put back before the purely numeric formats.
    EXPECT_EQ("Mar 03, 2016", entry.getModDate(5));
    EXPECT_EQ("03/03/16", entry.getModDate(1));
    setlocale(LC_TIME, previous.c_str());
    EXPECT_EQ("03/03/2016", entry.getModDate(2));
    EXPECT_EQ("03-03-2016", entry.getModDate(3));
    EXPECT_EQ("03/03/2016", entry.getModDate(4));
    EXPECT_EQ("2016-03-03", entry.getModDate(0));
    // A format number outside the known ones falls back to the result of format 0.
    EXPECT_EQ("2016-03-03", entry.getModDate(9));

    entry.perms = "drwxr-xr-x";
    EXPECT_EQ("", entry.getFormatSize());
    // A folder shows a size only once sizeKnown is set; until then the text is empty, here even
    // with size at 0.
    entry.sizeKnown = true;
    entry.size = 2048;
    EXPECT_EQ("2.0 KB", entry.getFormatSize());
}

TEST_F(LocalEntry, NumberOfUps)
{
    wxString rest;
    // Only leading "../" steps are counted and removed: two here, leaving "lib/x". A ".." further
    // inside stays in the rest and counts as 0.
    EXPECT_EQ(2, FolderEntry::getNumberUps("../../lib/x", rest));
    EXPECT_EQ("lib/x", rest);
    EXPECT_EQ(0, FolderEntry::getNumberUps("lib/../x", rest));
    EXPECT_EQ("lib/../x", rest);
}

TEST_F(LocalEntry, NewFolderNumbersTakenNames)
{
    makeFolder("New folder");
    makeFolder("New folder 1");
    FolderEntry entry;
    // label is input and output: it holds the parent folder before the call and the name of the
    // new folder after it.
    entry.label = wxString::FromUTF8(dir->path());
    // An empty name asks for the default one. "New folder" and "New folder 1" are taken, so the
    // number goes on to 2.
    EXPECT_TRUE(entry.newfolder(""));
    EXPECT_TRUE(exists("New folder 2"));
    EXPECT_EQ("New folder 2", entry.label);
    EXPECT_TRUE(entry.fileName.IsDir());
    EXPECT_EQ(path("New folder 2") + "/", entry.fileName.GetFullPath());

    FolderEntry named;
    named.label = wxString::FromUTF8(dir->path());
    EXPECT_TRUE(named.newfolder(wxString::FromUTF8("Grüße €")));
    EXPECT_TRUE(exists("Grüße €"));

    for (const char* bad : {"../outside", "a/b", "..", "."}) {
        FolderEntry refused;
        refused.label = wxString::FromUTF8(dir->path());
        EXPECT_FALSE(refused.newfolder(bad)) << bad;
    }
    // This name would land beside the temporary folder, so it is looked for there as well.
    EXPECT_FALSE(exists("../outside"));
}

TEST_F(LocalEntry, RenameFolderChangesLetterCaseThroughATemporaryName)
{
    makeFolder("Docs");
    // Occupies the first temporary name. POSIX rename silently replaces an empty folder, so the
    // rename must pick another name, leave this folder in place and leave no "DocstwTemptwTemp"
    // behind.
    makeFolder("DocstwTemp");
    ASSERT_TRUE(qvtest::writeFile(dir->file("Docs/inside.txt"), "kept"));
    FolderEntry entry = FolderEntry::FromPath(path("Docs"));
    EXPECT_TRUE(entry.rename("DOCS"));
    EXPECT_EQ("DOCS", entry.label);
    EXPECT_TRUE(exists("DOCS"));
    EXPECT_FALSE(exists("Docs"));
    EXPECT_FALSE(exists("DocstwTemptwTemp"));
    EXPECT_TRUE(exists("DocstwTemp"));
    EXPECT_EQ("kept", qvtest::readFile(dir->file("DOCS/inside.txt")));
    expectOutputEnabled();
}

TEST_F(LocalEntry, RenameToATakenNameChangesNothing)
{
    makeFolder("Docs");
    // Needs a file system that tells letter case apart; elsewhere this name would already be taken
    // by "Docs".
    makeFolder("docs");
    makeFolder("Other");
    FolderEntry entry = FolderEntry::FromPath(path("Docs"));
    // "Other" is empty, so a bare POSIX rename would succeed and replace it. The refusal has to
    // come from a check made beforehand.
    EXPECT_FALSE(entry.rename("Other"));
    // Only the letter case differs, but another folder has that name.
    EXPECT_FALSE(entry.rename("docs"));
    EXPECT_TRUE(exists("Docs"));
    EXPECT_FALSE(exists("DocstwTemp"));
    EXPECT_EQ("Docs", entry.label);
    expectOutputEnabled();

    ASSERT_TRUE(qvtest::writeFile(dir->file("a.txt"), "a"));
    ASSERT_TRUE(qvtest::writeFile(dir->file("b.txt"), "b"));
    FolderEntry file = FolderEntry::FromPath(path("a.txt"));
    // The same holds for files: a bare rename would overwrite b.txt, hence both contents are read
    // back.
    EXPECT_FALSE(file.rename("b.txt"));
    EXPECT_EQ("a", qvtest::readFile(dir->file("a.txt")));
    EXPECT_EQ("b", qvtest::readFile(dir->file("b.txt")));
    expectOutputEnabled();
}

TEST_F(LocalEntry, RenameFiles)
{
    ASSERT_TRUE(qvtest::writeFile(dir->file("report.txt"), "r"));
    FolderEntry entry = FolderEntry::FromPath(path("report.txt"));
    EXPECT_TRUE(entry.rename("Report.TXT"));
    EXPECT_TRUE(exists("Report.TXT"));
    EXPECT_FALSE(exists("report.txt"));
    EXPECT_FALSE(exists("report.txttwTEMP"));
    // The second rename starts from the same entry, so it works only if the first one updated the
    // entry's path to "Report.TXT".
    EXPECT_TRUE(entry.rename(wxString::FromUTF8("Bericht €.txt")));
    EXPECT_EQ("r", qvtest::readFile(dir->file("Bericht €.txt")));
    EXPECT_TRUE(logged("Renaming folder from "));

    // A new name must be a single path component; anything that could move the file to another
    // folder is refused and the file keeps its name.
    for (const char* bad : {"../escaped.txt", "sub/x.txt", ".."}) {
        EXPECT_FALSE(entry.rename(bad)) << bad;
    }
    EXPECT_TRUE(exists("Bericht €.txt"));
    EXPECT_FALSE(exists("../escaped.txt"));
    expectOutputEnabled();
}

TEST_F(LocalEntry, RenameALinkRenamesTheLinkOnly)
{
    makeFolder("target");
    ASSERT_EQ(0, symlink("target", dir->file("old").c_str()));
    FolderEntry entry = FolderEntry::FromPath(path("old"));
    EXPECT_TRUE(entry.rename("new"));
    EXPECT_TRUE(exists("new"));
    EXPECT_FALSE(exists("old"));
    EXPECT_TRUE(exists("target"));
    // After the rename the entry points at the link's new path, while the target text is
    // unchanged.
    EXPECT_EQ(path("new"), entry.getLinkToDelete());
    EXPECT_EQ("target", entry.getLink());
}

TEST_F(LocalEntry, Delete)
{
    ASSERT_TRUE(qvtest::writeFile(dir->file("gone.txt"), "x"));
    FolderEntry file = FolderEntry::FromPath(path("gone.txt"));
    EXPECT_TRUE(file.del());
    EXPECT_FALSE(exists("gone.txt"));
    // Cleared so that the count below covers only the second del. Deleting a file that is already
    // gone counts as success and logs one message; the flush brings out messages the log still
    // holds.
    capture.clear();
    EXPECT_TRUE(file.del());
    wxLog::FlushActive();
    EXPECT_EQ(1u, capture.count("doesn't exist"));

    makeFolder("empty");
    FolderEntry emptyFolder = FolderEntry::FromPath(path("empty"));
    EXPECT_TRUE(emptyFolder.del());
    EXPECT_FALSE(exists("empty"));
    EXPECT_TRUE(logged("Deleting folder: "));
    expectOutputEnabled();

    // A folder that still holds something stays, content and all.
    makeFolder("full");
    ASSERT_TRUE(qvtest::writeFile(dir->file("full/keep.txt"), "k"));
    FolderEntry fullFolder = FolderEntry::FromPath(path("full"));
    // del does not empty a folder first: one with content makes it return false.
    EXPECT_FALSE(fullFolder.del());
    EXPECT_EQ("k", qvtest::readFile(dir->file("full/keep.txt")));

    // A link goes, what it leads to stays; also a link that leads nowhere.
    ASSERT_EQ(0, symlink("full", dir->file("to-full").c_str()));
    ASSERT_EQ(0, symlink("nowhere", dir->file("dangling").c_str()));
    EXPECT_TRUE(FolderEntry::FromPath(path("to-full")).del());
    EXPECT_TRUE(FolderEntry::FromPath(path("dangling")).del());
    EXPECT_FALSE(exists("to-full"));
    EXPECT_FALSE(exists("dangling"));
    EXPECT_TRUE(exists("full/keep.txt"));
}
