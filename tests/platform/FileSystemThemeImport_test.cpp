#include "ThemesFixture.h"

#include <sys/stat.h>

using namespace qvplatformtest;

// A file is installed only once it passed every check, and never over an
// installed theme.

namespace {

TEST_F(ThemesTest, ImportInstallsACopyAndARefusedFileKeepsTheInstalledTheme)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string outside = tmp.file("downloads/Quorvel_Sky.qvt");
    writeFile(outside, makeZip(skyTheme()));

    const wxString installed = files.importTheme(wxString::FromUTF8(outside));

    EXPECT_EQ(wxString::FromUTF8(themesDir() + "/Quorvel_Sky.qvt"), installed);
    EXPECT_EQ(readFile(outside), readFile(themesDir() + "/Quorvel_Sky.qvt"));
    const auto pair = files.populateThemeDescriptor(installed);
    EXPECT_EQ(wxString::FromUTF8(thumbsDir() + "/Quorvel_Sky/descriptor.json"), pair.first);
    EXPECT_EQ("Quorvel_Sky.qvt", pair.second);
    EXPECT_EQ(descriptorText("Sky", "sky.png"),
              readFile(thumbsDir() + "/Quorvel_Sky/descriptor.json"));

    // The same name again with a file that has no style folder: refused,
    // and the installed theme stays as it is.
    writeFile(outside, makeZip({{"descriptor.json", descriptorText("Other", "p.png")}}));
    EXPECT_EQ("", files.importTheme(wxString::FromUTF8(outside)));
    EXPECT_EQ(makeZip(skyTheme()), readFile(themesDir() + "/Quorvel_Sky.qvt"));

    // A theme without descriptor is not installed; the pair names where its
    // descriptor would be.
    const std::string bare = tmp.file("downloads/Bare.qvt");
    writeFile(bare, makeZip({{"theme/theme.css", "x"}}));
    EXPECT_EQ("", files.importTheme(wxString::FromUTF8(bare)));
    EXPECT_FALSE(fs::exists(themesDir() + "/Bare.qvt"));
    const auto barePair =
        files.populateThemeDescriptor(wxString::FromUTF8(themesDir() + "/Bare.qvt"));
    EXPECT_EQ(wxString::FromUTF8(thumbsDir() + "/Bare/descriptor.json"), barePair.first);
    EXPECT_EQ("Bare.qvt", barePair.second);
    EXPECT_FALSE(fs::exists(thumbsDir() + "/Bare/descriptor.json"));
}

struct DamagedTheme {
    const char* label;
    std::string bytes;
};

std::vector<DamagedTheme> damagedThemes()
{
    const std::string good = ThemesTest::zipOf(ThemesTest::skyMembers());
    std::string badChecksum = good;
    const std::string::size_type css = badChecksum.find("color: blue");
    badChecksum[css + 7] = 'g'; // stored, so the checksum no longer holds
    return {
        {"no descriptor",
         ThemesTest::zipOf({{"sky.png", ThemesTest::kPng}, {"theme/theme.css", "x"}})},
        {"descriptor that is no JSON",
         ThemesTest::zipOf(ThemesTest::skyMembers("{ \"tarnwick_theme_manifest\": "))},
        {"descriptor without the root key",
         ThemesTest::zipOf(
             ThemesTest::skyMembers(R"({"theme_manifest": {"description": {"display_name": "Sky",)"
                                    R"( "theme_css": "theme.css"}}})"))},
        {"descriptor naming no style sheet",
         ThemesTest::zipOf(ThemesTest::skyMembers(R"({"tarnwick_theme_manifest": {"description":)"
                                                  R"( {"display_name": "Sky"}}})"))},
        {"display name leaving its folder", ThemesTest::zipOf(ThemesTest::skyMembers(
                                                ThemesTest::descriptorText("../Sky", "sky.png")))},
        {"descriptor that is no UTF-8", ThemesTest::zipOf(ThemesTest::skyMembers(
                                            ThemesTest::descriptorText("Caf\xE9", "sky.png")))},
        {"no style folder",
         ThemesTest::zipOf({{"descriptor.json", ThemesTest::descriptorText("Sky", "sky.png")},
                            {"sky.png", ThemesTest::kPng}})},
        {"truncated", good.substr(0, good.size() / 2)},
        {"truncated directory", good.substr(0, good.size() - 10)},
        {"member that fails its checksum", badChecksum},
        {"empty archive", ThemesTest::zipOf({})},
        {"no zip archive", "Sky, but as text"},
    };
}

TEST_F(ThemesTest, DamagedThemeFilesAreRefusedLeaveNothingAndBlockNothing)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string download = tmp.file("downloads/Sky.qvt");
    const std::vector<std::string> themesBefore = treeOf(themesDir());
    for (const DamagedTheme& c : damagedThemes()) {
        SCOPED_TRACE(c.label);
        writeFile(download, c.bytes);
        const std::vector<std::string> thumbsBefore = treeOf(thumbsDir());

        EXPECT_EQ("", files.importTheme(wxString::FromUTF8(download)));

        // Nothing installed, no staging or extraction left anywhere.
        EXPECT_EQ(themesBefore, treeOf(themesDir()));
        EXPECT_EQ(thumbsBefore, treeOf(thumbsDir()));
        EXPECT_TRUE(recorders.logged("was not installed"));
    }

    // The fixed file of the same name installs.
    writeFile(download, zipOf(skyMembers()));
    EXPECT_EQ(wxString::FromUTF8(themesDir() + "/Sky.qvt"),
              files.importTheme(wxString::FromUTF8(download)));
    EXPECT_EQ(readFile(download), readFile(themesDir() + "/Sky.qvt"));
}

TEST_F(ThemesTest, AnInstalledThemeIsNeverReplacedByAnImport)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string download = tmp.file("downloads/Sky.qvt");
    const std::string installedFile = themesDir() + "/Sky.qvt";
    const wxString installed = wxString::FromUTF8(installedFile);
    writeFile(download, zipOf(skyMembers()));
    ASSERT_EQ(installed, files.importTheme(wxString::FromUTF8(download)));
    files.populateThemeDescriptor(installed);
    files.populateThumbsImages("Sky.qvt", "sky.png");
    const std::string sound = readFile(installedFile);
    const std::vector<std::string> themesBefore = treeOf(themesDir());

    for (const DamagedTheme& c : damagedThemes()) {
        SCOPED_TRACE(c.label);
        writeFile(download, c.bytes);
        EXPECT_EQ("", files.importTheme(wxString::FromUTF8(download)));
        EXPECT_EQ(sound, readFile(installedFile));
        EXPECT_EQ(themesBefore, treeOf(themesDir()));
        // The installed theme's extractions stay for the themes browser.
        EXPECT_EQ(descriptorText("Sky", "sky.png"), readFile(thumbsDir() + "/Sky/descriptor.json"));
        EXPECT_EQ(kPng, readFile(thumbsDir() + "/Sky/main.png"));
    }

    // The same bytes again: the installed file is kept, not rewritten.
    struct stat before {};
    ASSERT_EQ(0, ::stat(installedFile.c_str(), &before));
    writeFile(download, sound);
    EXPECT_EQ(installed, files.importTheme(wxString::FromUTF8(download)));
    struct stat after {};
    ASSERT_EQ(0, ::stat(installedFile.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A sound file that differs never replaces it: projects know their
    // theme by the file name alone. It is installed beside it under the
    // first free name, and what the core reads for it is its own
    // descriptor and preview; the installed theme's stay.
    Members changed = skyMembers(descriptorText("Sky 2", "sky.png"));
    changed[1].second = kPng + "new";
    writeFile(download, zipOf(changed));
    const wxString beside = wxString::FromUTF8(themesDir() + "/Sky(1).qvt");
    EXPECT_EQ(beside, files.importTheme(wxString::FromUTF8(download)));
    EXPECT_EQ(sound, readFile(installedFile));
    EXPECT_EQ(zipOf(changed), readFile(themesDir() + "/Sky(1).qvt"));
    EXPECT_EQ(descriptorText("Sky", "sky.png"), readFile(thumbsDir() + "/Sky/descriptor.json"));
    EXPECT_EQ(kPng, readFile(thumbsDir() + "/Sky/main.png"));
    const auto pair = files.populateThemeDescriptor(beside);
    EXPECT_EQ("Sky(1).qvt", pair.second);
    EXPECT_EQ(descriptorText("Sky 2", "sky.png"),
              files.loadThemeDescriptor(pair.first).utf8_string());
    files.populateThumbsImages("Sky(1).qvt", "sky.png");
    EXPECT_EQ(kPng + "new", readFile(thumbsDir() + "/Sky(1)/main.png"));

    // The same file again is found where it went, and nothing changes.
    const std::vector<std::string> themesNow = treeOf(themesDir());
    const std::vector<std::string> thumbsNow = treeOf(thumbsDir());
    EXPECT_EQ(beside, files.importTheme(wxString::FromUTF8(download)));
    EXPECT_EQ(themesNow, treeOf(themesDir()));
    EXPECT_EQ(thumbsNow, treeOf(thumbsDir()));

    // Another one, its extension in capitals, takes the next free name.
    Members third = skyMembers(descriptorText("Sky 3", "sky.png"));
    third[1].second = kPng + "third";
    const std::string shouting = tmp.file("downloads/Sky.QVT");
    writeFile(shouting, zipOf(third));
    EXPECT_EQ(wxString::FromUTF8(themesDir() + "/Sky(2).qvt"),
              files.importTheme(wxString::FromUTF8(shouting)));
    EXPECT_EQ(zipOf(third), readFile(themesDir() + "/Sky(2).qvt"));
    EXPECT_EQ(sound, readFile(installedFile));
    EXPECT_EQ(zipOf(changed), readFile(themesDir() + "/Sky(1).qvt"));
}

TEST_F(ThemesTest, AGivenDisplayNameIsKeptBesideItsThemeUntilTakenAway)
{
    FileSystem files("en");
    files.newTempDir();
    writeFile(themesDir() + "/Sky.qvt", zipOf(skyMembers()));
    EXPECT_EQ("", files.getThemeGivenName("Sky.qvt"));

    ASSERT_TRUE(files.setThemeGivenName("Sky.qvt", "Sky (2)"));
    EXPECT_EQ("Sky (2)", files.getThemeGivenName("Sky.qvt"));
    // The launch scan takes the name file for no theme; another instance,
    // as in the next run, reads it too.
    std::vector<wxString> scanned;
    for (const auto& [descriptor, name] : files.populateThemeDescriptors())
        scanned.push_back(name);
    EXPECT_EQ(std::vector<wxString>{"Sky.qvt"}, scanned);
    FileSystem again("en");
    EXPECT_EQ("Sky (2)", again.getThemeGivenName("Sky.qvt"));

    ASSERT_TRUE(files.setThemeGivenName("Sky.qvt", ""));
    EXPECT_EQ("", files.getThemeGivenName("Sky.qvt"));
    EXPECT_TRUE(files.setThemeGivenName("Sky.qvt", ""));

    // A name that would leave the pictures folder, or a theme name that is
    // no installed theme's, is refused; so is such a name found written.
    const std::vector<std::string> before = treeOf(themesDir());
    const struct {
        const char* theme;
        const char* name;
    } refused[] = {{"Sky.qvt", "../Sky"}, {"Sky.qvt", "a/b"},     {"Sky.qvt", "-Sky"},
                   {"Sky.qvt", "."},      {"Sky.qvt", ".."},      {"../Sky.qvt", "Sky"},
                   {"Sky.txt", "Sky"},    {"sub/Sky.qvt", "Sky"}, {"", "Sky"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.theme) + " " + c.name);
        EXPECT_FALSE(
            files.setThemeGivenName(wxString::FromUTF8(c.theme), wxString::FromUTF8(c.name)));
    }
    EXPECT_EQ(before, treeOf(themesDir()));
    writeFile(themesDir() + "/Sky.name", "../../Elsewhere");
    EXPECT_EQ("", files.getThemeGivenName("Sky.qvt"));
}

TEST_F(ThemesTest, AnImportNeverTakesAnEarlierExtractionOfTheSameStem)
{
    FileSystem files("en");
    files.newTempDir();
    // What an earlier file of that stem left in the thumbnails folder, say
    // one the user has since removed from the themes folder.
    writeFile(thumbsDir() + "/Sky/descriptor.json", descriptorText("Stale", "stale.png"));
    writeFile(thumbsDir() + "/Sky/main.png", "stale picture");
    const std::string download = tmp.file("downloads/Sky.qvt");

    // Refused: the stale descriptor does not make it an installed theme.
    writeFile(download, zipOf({{"theme/theme.css", "x"}}));
    EXPECT_EQ("", files.importTheme(wxString::FromUTF8(download)));
    EXPECT_FALSE(fs::exists(themesDir() + "/Sky.qvt"));

    writeFile(download, zipOf(skyMembers()));
    const wxString installed = files.importTheme(wxString::FromUTF8(download));
    ASSERT_EQ(wxString::FromUTF8(themesDir() + "/Sky.qvt"), installed);
    const auto pair = files.populateThemeDescriptor(installed);
    EXPECT_EQ(descriptorText("Sky", "sky.png"),
              files.loadThemeDescriptor(pair.first).utf8_string());
    files.populateThumbsImages("Sky.qvt", "sky.png");
    EXPECT_EQ(kPng, readFile(thumbsDir() + "/Sky/main.png"));
}

} // namespace
