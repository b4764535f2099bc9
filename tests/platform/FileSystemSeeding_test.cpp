#include "FileSystem.h"
#include "PlatformTestSupport.h"
#include "QVUtils.h"

#include <map>

using namespace qvplatformtest;

namespace {

class SeedingTest : public PlatformTest {
protected:
    std::string user(const std::string& rel) const { return userDir() + "/" + rel; }
};

TEST_F(SeedingTest, FirstStartCopiesEverySeedOfTheLanguage)
{
    ASSERT_FALSE(fs::exists(userDir()));
    FileSystem files("en");

    const std::vector<std::pair<std::string, std::string>> folders = {
        {"options-list", "option-lists/en"},
        {"timezones", "timezones/en"},
        {"colorbox", "colorbox"},
        {"themes", "themes"},
        {"Templates", "Templates/en"},
        {"Notifications", "Notifications/en"},
        {"Confirmations", "Confirmations/en"},
        {"Images", "Images"},
    };
    for (const auto& [userFolder, seed] : folders) {
        SCOPED_TRACE(userFolder);
        EXPECT_EQ(treeOf(res + "/" + seed), treeOf(user(userFolder)));
    }
    // Seeded copies keep the resources' modification times, so that a later
    // start can tell a newer resource from the user's own change.
    EXPECT_EQ(fs::last_write_time(res + "/option-lists/en/Months.txt"),
              fs::last_write_time(user("options-list/Months.txt")));
}

TEST_F(SeedingTest, GermanEditorSeedsTheGermanFolders)
{
    FileSystem files("de");
    EXPECT_EQ(treeOf(res + "/option-lists/de"), treeOf(user("options-list")));
    EXPECT_EQ(treeOf(res + "/timezones/de"), treeOf(user("timezones")));
    EXPECT_EQ(treeOf(res + "/Templates/de"), treeOf(user("Templates")));
}

TEST_F(SeedingTest, SecondStartBringsUserFoldersUpToDateWithoutLosingUserWork)
{
    {
        FileSystem first("en");
    }

    // The user adds a template and an option list, deletes a seeded list and
    // edits another one after the resources were made.
    writeFile(user("Templates/Mine.qv"), "my template");
    writeFile(user("options-list/Colors.txt"), "Red\nGreen\n");
    fs::remove(user("options-list/Countries.txt"));
    writeFile(user("Notifications/basic.html"), "<p>my notification</p>");
    setMTime(user("Notifications/basic.html"), 2000000000);
    setMTime(res + "/Notifications/en/basic.html", 1000000000);
    // A newer resource arrives with an update of the application.
    writeFile(res + "/option-lists/en/Months.txt", "January\nFebruary\nMarch\nApril\n");
    setMTime(user("options-list/Months.txt"), 1000000000);
    setMTime(res + "/option-lists/en/Months.txt", 1500000000);
    // Time zones are replaced as a whole, user additions included.
    writeFile(user("timezones/Mars.txt"), "Olympus;Olympus;Mars\n");
    writeFile(user("timezones/Europe.txt"), "edited");

    FileSystem second("en");

    EXPECT_EQ("my template", readFile(user("Templates/Mine.qv")));
    EXPECT_EQ("Red\nGreen\n", readFile(user("options-list/Colors.txt")));
    EXPECT_EQ(readFile(res + "/option-lists/en/Countries.txt"),
              readFile(user("options-list/Countries.txt")));
    EXPECT_EQ("<p>my notification</p>", readFile(user("Notifications/basic.html")));
    EXPECT_EQ("January\nFebruary\nMarch\nApril\n", readFile(user("options-list/Months.txt")));
    EXPECT_EQ(treeOf(res + "/timezones/en"), treeOf(user("timezones")));
    EXPECT_EQ(readFile(res + "/timezones/en/Europe.txt"), readFile(user("timezones/Europe.txt")));
}

TEST_F(SeedingTest, ItemsOfOtherEditorLanguagesAreRemovedAtEveryStart)
{
    {
        FileSystem first("en");
    }
    // Left over from a run in German and Spanish, plus the user's own list.
    writeFile(user("options-list/Monate.txt"), "Januar\n");
    writeFile(user("options-list/Meses.txt"), "Enero\n");
    writeFile(user("Templates/Kontakt.qv"), "de template");
    writeFile(user("Templates/Contacto.qv"), "es template");
    writeFile(user("options-list/Colors.txt"), "Red\n");
    // Named like a German list and an English one: removed, then re-seeded.
    writeFile(user("options-list/Countries.txt"), "user edit");
    setMTime(user("options-list/Countries.txt"), 2000000000);

    FileSystem second("en");

    EXPECT_FALSE(fs::exists(user("options-list/Monate.txt")));
    EXPECT_FALSE(fs::exists(user("options-list/Meses.txt")));
    EXPECT_FALSE(fs::exists(user("Templates/Kontakt.qv")));
    EXPECT_FALSE(fs::exists(user("Templates/Contacto.qv")));
    EXPECT_TRUE(fs::exists(user("options-list/Colors.txt")));
    EXPECT_EQ(readFile(res + "/option-lists/en/Countries.txt"),
              readFile(user("options-list/Countries.txt")));
}

// A themes folder an older version filled, started with the themes the
// application ships: an older theme file goes only once the same theme is
// installed under its present name (shipped, or imported by the person);
// every other one stays as it was, for the projects that name it. Names
// compare whatever their case.
TEST_F(SeedingTest, AnOlderThemeFileGoesOnlyOnceItsPresentFileIsInstalled)
{
    fs::remove_all(res + "/themes");
    fs::copy(std::string(QUORVEL_BUILD_RESOURCES) + "/themes", res + "/themes",
             fs::copy_options::recursive);
    const std::map<wxString, wxString> older = getOldThemesFiles();
    std::map<std::string, std::string> placed; // file name -> bytes
    for (const auto& [name, present] : older) {
        // Some in capitals, as a file manager may have left them.
        const std::string file =
            placed.size() % 2 == 0 ? name.utf8_string() : name.Upper().utf8_string();
        placed[file] = "the person's " + file;
        writeFile(user("themes/" + file), placed[file]);
    }
    // One present file the person imported earlier, the application not
    // shipping it.
    writeFile(user("themes/Quorvel_One_Note.qvt"), "imported One Note");
    writeFile(user("themes/My_Own.qvt"), "mine");

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        FileSystem files("en");
        for (const auto& [file, bytes] : placed) {
            SCOPED_TRACE(file);
            const std::string present = older.at(wxString::FromUTF8(file).Lower()).utf8_string();
            if (fs::exists(user("themes/" + present)))
                EXPECT_FALSE(fs::exists(user("themes/" + file)));
            else
                EXPECT_EQ(bytes, readFile(user("themes/" + file)));
        }
        // Named: the application ships no Academic and no Sky, and does
        // ship Default.
        EXPECT_TRUE(fs::exists(user("themes/academic.qvt")));
        EXPECT_TRUE(fs::exists(user("themes/SKY.QVT")));
        EXPECT_FALSE(fs::exists(user("themes/DEFAULT.QVT")));
        EXPECT_FALSE(fs::exists(user("themes/one_note.qvt")));
        EXPECT_EQ("imported One Note", readFile(user("themes/Quorvel_One_Note.qvt")));
        EXPECT_EQ("mine", readFile(user("themes/My_Own.qvt")));
        EXPECT_TRUE(fs::exists(user("themes/Quorvel_Default_Responsive.qvt")));
    }

    // An update that ships Sky: its older file gives way at that start.
    writeFile(res + "/themes/Quorvel_Sky.qvt", "shipped Sky");
    FileSystem updated("en");
    EXPECT_EQ("shipped Sky", readFile(user("themes/Quorvel_Sky.qvt")));
    EXPECT_FALSE(fs::exists(user("themes/SKY.QVT")));
    EXPECT_TRUE(fs::exists(user("themes/academic.qvt")));
}

TEST_F(SeedingTest, MissingResourceFolderLeavesTheUserFolderAlone)
{
    fs::remove_all(res + "/colorbox");
    writeFile(user("colorbox/Mine/colorbox.css"), "mine");
    FileSystem files("en");
    EXPECT_EQ(std::vector<std::string>({"Mine/", "Mine/colorbox.css"}), treeOf(user("colorbox")));
}

TEST_F(SeedingTest, CopyFolderNewItemsReplacesOnlyOlderItems)
{
    FileSystem files("en");
    const std::string src = tmp.file("src");
    const std::string dst = user("merge/target");
    writeFile(src + "/same.txt", "resource");
    writeFile(src + "/newer.txt", "resource newer");
    writeFile(src + "/folder/inner.txt", "inner");
    writeFile(src + "/.hidden", "hidden");
    writeFile(dst + "/same.txt", "user");
    writeFile(dst + "/newer.txt", "user older");
    writeFile(dst + "/only-user.txt", "kept");
    setMTime(src + "/same.txt", 1000000000);
    setMTime(dst + "/same.txt", 1000000000);
    setMTime(src + "/newer.txt", 1500000000);
    setMTime(dst + "/newer.txt", 1000000000);

    files.copyFolderNewItems(wxString::FromUTF8(dst), wxString::FromUTF8(src));

    EXPECT_EQ("user", readFile(dst + "/same.txt"));
    EXPECT_EQ("resource newer", readFile(dst + "/newer.txt"));
    EXPECT_EQ("kept", readFile(dst + "/only-user.txt"));
    EXPECT_EQ("inner", readFile(dst + "/folder/inner.txt"));
    EXPECT_EQ("hidden", readFile(dst + "/.hidden"));
}

} // namespace

// An import stages a theme in a hidden ".extract-XXXXXX" folder of the
// themes folder; a crash in the middle leaves it there. The next start
// clears such folders, and nothing else: not a link named so (nor what it
// points at), not a file, not a name of another shape, not a folder of that
// shape anywhere else.
TEST_F(SeedingTest, InterruptedThemeImportsLeaveNothingAfterTheNextStart)
{
    const std::string themes = user("themes");
    const std::string outside = tmp.file("outside");
    writeFile(outside + "/keep.txt", "not ours");
    writeFile(themes + "/.extract-Ab3xYz/My.qvt", "staged copy");
    writeFile(themes + "/.extract-Ab3xYz/content/theme/style.css", "body{}");
    writeFile(themes + "/.extract-000000/x", "");
    // Inside a leftover, a link is removed as a link.
    fs::create_directory_symlink(outside, themes + "/.extract-000000/link");
    fs::create_directory_symlink(outside, themes + "/.extract-L1nked");
    writeFile(themes + "/.extract-FileOk", "a file");
    const std::vector<std::string> kept = {
        ".extract-abc", ".extract-ABCDEFG", ".extract-AB_DEF", "extract-ABCDEF", ".Extract-ABCDEF",
    };
    for (const std::string& name : kept)
        writeFile(themes + "/" + name + "/x", "user's");
    writeFile(themes + "/My.qvt", "installed");
    writeFile(user("Images/Themes/.extract-Zz9Zz9/x"), "elsewhere");

    FileSystem files("en");

    EXPECT_FALSE(fs::exists(themes + "/.extract-Ab3xYz"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(themes + "/.extract-000000")));
    EXPECT_EQ("not ours", readFile(outside + "/keep.txt"));
    EXPECT_TRUE(fs::is_symlink(themes + "/.extract-L1nked"));
    EXPECT_TRUE(fs::is_regular_file(themes + "/.extract-FileOk"));
    for (const std::string& name : kept)
        EXPECT_EQ("user's", readFile(themes + "/" + name + "/x")) << name;
    EXPECT_EQ("installed", readFile(themes + "/My.qvt"));
    EXPECT_EQ("elsewhere", readFile(user("Images/Themes/.extract-Zz9Zz9/x")));
    EXPECT_TRUE(fs::exists(themes + "/Quorvel_Default_Responsive.qvt"));
}
