// The form's pictures in the working folder and below it: cleaning the
// pictures the page no longer uses, taking in a picture the user chose,
// vetting what a project calls its pictures, and the notes that tell the
// user what was left out. A hostile project's links point at a decoy
// folder that must come through byte for byte.

#include "FileSystem.h"
#include "PictureFixtures.h"
#include "PlatformTestSupport.h"

#include <functional>

#include <sys/stat.h>

using namespace qvplatformtest;

namespace {

using qvtest::wx;

// The decoy is a member initializer, so it is built once the PlatformTest base exists; it needs
// the base's tmp folder. GoogleTest makes a fresh fixture object for each test, so one test's
// links cannot spoil the decoy of the next.
class ImagesTest : public PlatformTest {
protected:
    // Tests compare pictures::snapshot(decoy.root) with decoy.before; any write or deletion that
    // went through a link shows up as a difference.
    pictures::Decoy decoy{tmp.file("Documents")};
};

// ---- cleaning the working folder ---------------------------------------------------

TEST_F(ImagesTest, CleanUnusedImagesKeepsOnlyTheNamedEntries)
{
    struct Case {
        const char* list;
        std::vector<std::string> kept;
    };
    // The list is split at '|' and matched by exact, case-sensitive name. "a.png|" names one
    // entry, so b.png, .DS_Store and sub all go. "A.png" matches nothing here, yet it is a name,
    // so the folder is emptied. Naming "sub" keeps the folder with its content, and a name without
    // a file, such as missing.png, creates nothing.
    const std::vector<Case> cases = {
        {"a.png|", {"a.png"}},
        {"a.png|sub|missing.png", {"a.png", "sub/", "sub/c.png"}},
        {"A.png", {}},
        // No name at all: the page gave no answer, nothing is deleted.
        {"", {".DS_Store", "a.png", "b.png", "sub/", "sub/c.png"}},
        {"|", {".DS_Store", "a.png", "b.png", "sub/", "sub/c.png"}},
    };
    FileSystem files("en");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The list becomes part of the folder name, which gives each case a folder of its own. The
        // log check after the loop depends on this: the first case cleans "images a.png|" and
        // loses b.png there.
        const std::string images = tmp.file(std::string("images ") + c.list);
        for (const char* name : {"a.png", "b.png", ".DS_Store", "sub/c.png"})
            writeFile(images + "/" + name, name);

        files.cleanUnusedImages(wx(images), c.list);

        // treeOf gives paths relative to the folder, with a trailing slash on folders, so "sub/"
        // and "sub/c.png" are two entries.
        EXPECT_EQ(c.kept, treeOf(images));
    }
    EXPECT_TRUE(recorders.logged("image no longer in use: " + tmp.file("images a.png|/b.png")));
}

TEST_F(ImagesTest, CleaningRestoresTheDefaultPictureOfTheWorkingFolderOnly)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string working = workDir() + "/common/images";
    // newTempDir has put the default picture here; it is removed so that the cleaning below has
    // something to restore.
    fs::remove(working + "/image_default.png");
    const std::string other = tmp.file("other images");
    writeFile(other + "/a.png", "a");

    // The folder cleaned is not the working one, yet the call also puts back the working folder's
    // default picture. "none.png" matches nothing, so a.png is deleted, and the cleaned folder
    // must stay empty instead of getting a default picture itself.
    files.cleanUnusedImages(wx(other), "none.png");

    EXPECT_TRUE(treeOf(other).empty());
    EXPECT_EQ(readFile(res + "/common/images/image_default.png"),
              readFile(working + "/image_default.png"));

    // An existing default picture is never replaced.
    writeFile(working + "/image_default.png", "changed");
    // The default picture has to be named in the list, or the cleaning would delete the changed
    // file and the restore step would then bring back the shipped one.
    files.cleanUnusedImages(wx(working), "image_default.png");
    EXPECT_EQ("changed", readFile(working + "/image_default.png"));
}

// ---- pictures the user takes in ---------------------------------------------------

TEST_F(ImagesTest, PicturesTakenInGetNamesNoFileHas)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string images = workDir() + "/common/images";
    // Brackets are dropped from the name while spaces stay, so "My (new) logo.png" becomes "My new
    // logo.png".
    writeFile(tmp.file("x/My (new) logo.png"), pictures::png("logo"));
    writeFile(tmp.file("x/image_default.png"), pictures::png("mine"));
    writeFile(tmp.file("x/.hidden.gif"), pictures::gif89("hidden"));
    // A leftover file no picture was handed out for keeps its content.
    writeFile(images + "/leftover.jpg", "old");
    writeFile(tmp.file("x/leftover.jpg"), pictures::jpeg("new"));

    EXPECT_EQ("My new logo.png",
              files.copyFileToImagesInTempDir(wx(tmp.file("x/My (new) logo.png"))));
    // Taking the same file in again makes a second copy. The number goes before the extension,
    // which still has to name the kind of picture.
    EXPECT_EQ("My new logo_1.png",
              files.copyFileToImagesInTempDir(wx(tmp.file("x/My (new) logo.png"))));
    // The working folder already holds image_default.png from newTempDir, so the user's picture of
    // that name moves to "_1" and the shipped one is left as it was, as the content checks below
    // confirm.
    EXPECT_EQ("image_default_1.png",
              files.copyFileToImagesInTempDir(wx(tmp.file("x/image_default.png"))));
    EXPECT_EQ("leftover_1.jpg", files.copyFileToImagesInTempDir(wx(tmp.file("x/leftover.jpg"))));
    // The copy of a hidden file is no hidden file: the page refuses those.
    EXPECT_EQ("hidden.gif", files.copyFileToImagesInTempDir(wx(tmp.file("x/.hidden.gif"))));

    EXPECT_EQ(pictures::png("logo"), readFile(images + "/My new logo.png"));
    EXPECT_EQ(pictures::png("logo"), readFile(images + "/My new logo_1.png"));
    EXPECT_EQ(pictures::png("mine"), readFile(images + "/image_default_1.png"));
    EXPECT_EQ(readFile(res + "/common/images/image_default.png"),
              readFile(images + "/image_default.png"));
    EXPECT_EQ("old", readFile(images + "/leftover.jpg"));
    EXPECT_EQ(pictures::jpeg("new"), readFile(images + "/leftover_1.jpg"));
    EXPECT_EQ(pictures::gif89("hidden"), readFile(images + "/hidden.gif"));
    EXPECT_TRUE(recorders.errors().empty());
    EXPECT_TRUE(recorders.logged("COPY IMAGES FROM: " + tmp.file("x/leftover.jpg")));
    EXPECT_TRUE(recorders.logged("COPY IMAGES TO: " + images));
}

TEST_F(ImagesTest, AFileThatIsNoPictureTheFormCanUseIsRefusedAndTheUserToldWhy)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string images = workDir() + "/common/images";
    const std::string kNoPicture = "is not a picture the form can use";
    const std::string kUnreadable = "could not be read";
    struct Case {
        std::string name;
        // A content starting with '|' is a marker for the setup loop, not bytes to write. "" is a
        // real, empty file, which is why a missing file needs the marker "|none".
        std::string content; // or "|folder", "|fifo", "|none": no file at all
        std::string told;
    };
    // Both name and content must pass. "png-named.jpg" holds a valid PNG under the wrong
    // extension, "plain" has a valid PNG but no extension, and "().png" has no name left once its
    // brackets are dropped. A missing file gets the other message, since there is no content to
    // judge.
    const std::vector<Case> cases = {
        {"shell.png", pictures::kPhp, kNoPicture},
        {"shell.php", pictures::kPhp, kNoPicture},
        {"logo.svg", pictures::kSvgWithScript, kNoPicture},
        {".htaccess", pictures::kHtaccess, kNoPicture},
        {"png-named.jpg", pictures::png(), kNoPicture},
        {"empty.png", "", kNoPicture},
        {"plain", pictures::png(), kNoPicture},
        {"().png", pictures::png(), kNoPicture},
        {"folder.png", "|folder", kNoPicture},
        {"pipe.png", "|fifo", kNoPicture},
        {"missing.png", "|none", kUnreadable},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.file("chosen/" + c.name);
        if (c.content == "|folder")
            fs::create_directories(path);
        else if (c.content == "|fifo")
            ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
        else if (c.content != "|none")
            writeFile(path, c.content);
    }
    const std::vector<std::string> before = treeOf(images);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting the notes before the call ties the check to this case: a refusal shows exactly
        // one note, not none and not two.
        const size_t shown = recorders.errors().size();

        EXPECT_EQ(wxString(), files.copyFileToImagesInTempDir(wx(tmp.file("chosen/" + c.name))));

        // This has to be an ASSERT, because back() on an empty list is undefined.
        ASSERT_EQ(shown + 1, recorders.errors().size());
        const wxString note = recorders.errors().back();
        EXPECT_TRUE(note.Contains(wx(c.told))) << note;
        EXPECT_TRUE(note.Contains(wx(c.name))) << note;
    }
    EXPECT_EQ(before, treeOf(images));
    EXPECT_TRUE(recorders.logged("was not taken in"));
}

TEST_F(ImagesTest, APictureThatIsNoFileGivesNoName)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string images = workDir() + "/common/images";
    const std::vector<std::string> before = treeOf(images);
    fs::create_directories(tmp.file("folder.png"));

    // A missing file, a folder with a picture's name and an empty path. The empty path must not be
    // taken as the current folder or give a made-up name.
    for (const std::string& source :
         {tmp.file("missing.png"), tmp.file("folder.png"), std::string()}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(wxString(), files.copyFileToImagesInTempDir(wx(source)));
    }
    EXPECT_EQ(before, treeOf(images));
}

TEST_F(ImagesTest, ALinkedPictureIsCopiedAsThePicture)
{
    FileSystem files("en");
    files.newTempDir();
    writeFile(tmp.file("pictures/real.png"), pictures::png("real"));
    // The copy is named after the link, not after real.png, while the bytes come from the target.
    // Through link.jpg the same PNG is refused, since its content does not fit the extension
    // picked.
    fs::create_symlink(tmp.file("pictures/real.png"), tmp.file("pictures/link.png"));
    // The name picked decides the kind the content must show.
    fs::create_symlink(tmp.file("pictures/real.png"), tmp.file("pictures/link.jpg"));

    EXPECT_EQ("link.png", files.copyFileToImagesInTempDir(wx(tmp.file("pictures/link.png"))));
    EXPECT_EQ(wxString(), files.copyFileToImagesInTempDir(wx(tmp.file("pictures/link.jpg"))));

    const std::string copy = workDir() + "/common/images/link.png";
    // readFile would follow a link and find the right bytes as well, so the content check alone
    // cannot show that a regular file was written.
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(pictures::png("real"), readFile(copy));
    EXPECT_FALSE(fs::exists(workDir() + "/common/images/link.jpg"));
}

// ---- links and files a hostile project brings --------------------------------------

TEST_F(ImagesTest, CleaningNeverDeletesThroughALink)
{
    struct Case {
        const char* label;
        // Makes the situation; gives the folder handed to cleanUnusedImages.
        std::function<std::string(const std::string& working)> arrange;
    };
    // The link sits at three depths: at the end of a path outside the working folder, at the end
    // of the working path, and one level above it. In the last case "images" itself is a real
    // folder, so looking at the final path component alone would miss the link.
    const std::vector<Case> cases = {
        {"a folder of the user's that is a link",
         [&](const std::string&) {
             const std::string images = tmp.file("project/images");
             fs::create_directories(tmp.file("project"));
             fs::create_symlink(decoy.root + "/images", images);
             return images;
         }},
        {"the working images folder is a link",
         [&](const std::string& working) {
             // create_symlink fails if the name is taken, so the real folder has to go first.
             // remove_all deletes a link it meets without following it, so links left by an
             // earlier case do not endanger the decoy.
             fs::remove_all(working + "/common/images");
             fs::create_symlink(decoy.root + "/images", working + "/common/images");
             return working + "/common/images";
         }},
        {"the working common folder is a link",
         [&](const std::string& working) {
             fs::remove_all(working + "/common");
             fs::create_symlink(decoy.root, working + "/common");
             return working + "/common/images";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileSystem files("en");
        files.newTempDir();
        const std::string images = c.arrange(workDir());

        // The decoy's images folder holds keep.png, which "other.png" does not match; a cleaning
        // that followed the link would therefore delete it and change the snapshot.
        files.cleanUnusedImages(wx(images), "other.png");

        EXPECT_EQ(decoy.before, pictures::snapshot(decoy.root));
        EXPECT_TRUE(recorders.logged("Refused to clean \"" + images + "\""));
    }
}

TEST_F(ImagesTest, CleaningRemovesLinksAsLinks)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string images = workDir() + "/common/images";
    writeFile(images + "/keep.png", pictures::png("kept"));
    // Links to a folder, to a file, and one inside a real subfolder. The last is met only while
    // "sub" is being deleted recursively, where following it would empty the whole decoy.
    fs::create_symlink(decoy.root + "/images", images + "/folder-link");
    fs::create_symlink(decoy.root + "/images/keep.png", images + "/file-link.png");
    writeFile(images + "/sub/inner.png", pictures::png());
    fs::create_symlink(decoy.root, images + "/sub/deeper-link");

    files.cleanUnusedImages(wx(images), "keep.png|image_default.png");

    EXPECT_EQ((std::vector<std::string>{"image_default.png", "keep.png"}), treeOf(images));
    EXPECT_EQ(decoy.before, pictures::snapshot(decoy.root));
}

TEST_F(ImagesTest, VettingAFolderRemovesEverythingThatIsNoPicture)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string images = workDir() + "/compres/common/images";
    // Besides bad files such as shell.php and disguised.png, this set brings photo.png, one of the
    // two entries that survive the vetting.
    pictures::hostileFiles(images);
    // The extension is matched without regard to case, so shot.JPG stays.
    writeFile(images + "/shot.JPG", pictures::jpeg());
    writeFile(images + "/png-named.gif", pictures::png());
    writeFile(images + "/empty.webp", "");
    // Subfolders are not accepted, even with a valid picture inside. The result reports "sub" once
    // and does not list its content.
    writeFile(images + "/sub/inner.png", pictures::png());
    fs::create_symlink(decoy.root + "/images", images + "/folder-link");
    fs::create_symlink(decoy.root + "/images/keep.png", images + "/file-link.png");
    ASSERT_EQ(0, ::mkfifo((images + "/pipe.png").c_str(), 0600));

    const std::vector<std::string> dropped = files.dropUnacceptedImages(images);

    // The names come back in byte order, so the comparison does not depend on the order in which
    // the folder is read. file-link.png is dropped although it leads to a picture, because a link
    // is not accepted whatever its target.
    EXPECT_EQ((std::vector<std::string>{".htaccess", "disguised.png", "empty.webp", "file-link.png",
                                        "folder-link", "logo.svg", "pipe.png", "png-named.gif",
                                        "shell.php", "sub"}),
              dropped);
    EXPECT_EQ((std::vector<std::string>{"photo.png", "shot.JPG"}), treeOf(images));
    EXPECT_EQ(decoy.before, pictures::snapshot(decoy.root));
    // A second pass finds nothing more to remove, and a folder that does not exist counts as
    // having nothing to drop.
    EXPECT_TRUE(files.dropUnacceptedImages(images).empty());
    EXPECT_TRUE(files.dropUnacceptedImages(workDir() + "/compres/common/none").empty());
}

TEST_F(ImagesTest, VettingNeverReachesThroughALinkedFolder)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string common = workDir() + "/compres/common";

    // The pictures folder itself a link: the link goes, its target stays.
    fs::create_directories(common);
    fs::create_symlink(decoy.root + "/images", common + "/images");
    EXPECT_EQ(std::vector<std::string>{"images"}, files.dropUnacceptedImages(common + "/images"));
    // exists() follows links and is false for a dangling one, so is_symlink() is needed too to
    // prove that the entry itself is gone.
    EXPECT_FALSE(fs::exists(common + "/images") || fs::is_symlink(common + "/images"));
    EXPECT_EQ(decoy.before, pictures::snapshot(decoy.root));

    // The folder above it a link: nothing is touched at all.
    fs::remove_all(common);
    fs::create_symlink(decoy.root, common);
    // The result is the same as for the linked pictures folder, although nothing was deleted:
    // "images" here tells the caller that the pictures are not usable.
    EXPECT_EQ(std::vector<std::string>{"images"}, files.dropUnacceptedImages(common + "/images"));
    EXPECT_TRUE(fs::is_symlink(common));
    EXPECT_EQ(decoy.before, pictures::snapshot(decoy.root));
}

TEST(ImageNotes, NameTheFilesLeftOutReadably)
{
    EXPECT_EQ(wxString(), FileSystem::droppedImagesNote({}));
    EXPECT_EQ(wxString(), FileSystem::leftOutImagesNote({}));
    EXPECT_EQ("Some files of this form are not pictures the form can use and were left out: "
              "shell.php, logo.svg, .htaccess",
              FileSystem::droppedImagesNote({"shell.php", "logo.svg", ".htaccess"}));
    EXPECT_TRUE(FileSystem::leftOutImagesNote({"shell.php"}).EndsWith("export: shell.php"));

    // A name cannot break the note into lines or carry bytes that are no text.
    const wxString odd = FileSystem::droppedImagesNote({"a\nb.php", "\xff\xfe.png"});
    EXPECT_TRUE(odd.EndsWith("a?b.php, ??.png")) << odd;

    std::vector<std::string> many;
    // A note names at most ten files. Of the 14 here, f0 to f9 are shown and the remaining 14 - 10
    // = 4 are given as a number.
    for (int i = 0; i < 14; ++i)
        many.push_back("f" + std::to_string(i) + ".php");
    const wxString long_ = FileSystem::droppedImagesNote(many);
    EXPECT_TRUE(long_.Contains("f9.php and 4 more")) << long_;
    EXPECT_FALSE(long_.Contains("f10.php")) << long_;
}

} // namespace
