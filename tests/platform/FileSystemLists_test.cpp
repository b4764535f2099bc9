/*
 * Reads option lists, time zones and templates from fixture folders through FileSystem, then
 * checks the lists shipped in the source tree without it. Lists and zones come back as maps from
 * file title to file text, templates as pairs of path and display name. Tests that bring their own
 * files create the FileSystem first and then clear the user's folder, so that nothing but their
 * files is read; the test for missing folders removes the resources before it creates one.
 */
#include "FileSystem.h"
#include "PlatformTestSupport.h"

#include <set>

using namespace qvplatformtest;

namespace {

class ListsTest : public PlatformTest {};

TEST_F(ListsTest, OptionListsAreKeyedByTitleInCodePointOrder)
{
    FileSystem files("en");
    const std::string lists = userDir() + "/options-list";
    // Whatever the folder holds at this point is cleared, so the titles expected below can be an
    // exact list.
    fs::remove_all(lists);
    writeFile(lists + "/Countries.txt", "France\nSpain\n");
    // The extension is matched without regard to case, while the title keeps the case of the file
    // name.
    writeFile(lists + "/colors.TXT", "red\ngreen\n");
    writeFile(lists + "/readme.md", "not a list");
    // A lone E9 byte is not valid UTF-8. The text is then read as Latin-1 and arrives as U+00E9,
    // which is C3 A9 in the UTF-8 value expected below.
    writeFile(lists + "/Zodiac.txt", "Aries\xE9\n"); // Latin-1
    writeFile(lists + "/Broken.txt/inner", "a folder is no readable list");
    writeFile(lists + "/Latin\xE9.txt", "a name that is not UTF-8 cannot be shown");

    const std::map<wxString, wxString> values = files.getOptionsListValues();

    std::vector<wxString> titles;
    for (const auto& entry : values)
        titles.push_back(entry.first);
    // Code point order puts capitals before small letters: 'Z' is 90 and 'c' is 99, so "Zodiac"
    // precedes "colors". "Broken" keeps its title with an empty text, readme.md is passed over for
    // its extension, and the Latin-1 file name is left out altogether.
    EXPECT_EQ((std::vector<wxString>{"Broken", "Countries", "Zodiac", "colors"}), titles);
    EXPECT_EQ("France\nSpain\n", values.at("Countries"));
    EXPECT_EQ("red\ngreen\n", values.at("colors"));
    EXPECT_EQ(wxString::FromUTF8("Aries\xC3\xA9\n"), values.at("Zodiac"));
    EXPECT_EQ(wxString(), values.at("Broken"));
}

TEST_F(ListsTest, TimeZonesComeFromTheLanguageOfTheEditor)
{
    {
        // The inner scope ends the English FileSystem before the German one is created.
        FileSystem files("en");
        const std::map<wxString, wxString> zones = files.getTimeZonesValues();
        ASSERT_EQ(2u, zones.size());
        EXPECT_EQ(wxString::FromUTF8(readFile(res + "/timezones/en/Europe.txt")),
                  zones.at("Europe"));
        EXPECT_EQ("UTC;UTC;Other\n", zones.at("Other"));
    }
    FileSystem german("de");
    const std::map<wxString, wxString> zones = german.getTimeZonesValues();
    std::vector<wxString> regions;
    for (const auto& entry : zones)
        regions.push_back(entry.first);
    // The titles are the translated file names of the German folder, not the region keys inside
    // the files.
    EXPECT_EQ((std::vector<wxString>{"Andere", "Europa"}), regions);
}

TEST_F(ListsTest, MissingFoldersGiveEmptyResults)
{
    // The resources must be gone before the FileSystem is created, so that it has no chance to
    // pick up lists from them. Missing folders then count as empty rather than as an error.
    fs::remove_all(res + "/option-lists");
    fs::remove_all(res + "/timezones");
    fs::remove_all(res + "/Templates");
    FileSystem files("en");
    EXPECT_TRUE(files.getOptionsListValues().empty());
    EXPECT_TRUE(files.getTimeZonesValues().empty());
    EXPECT_TRUE(files.getTemplatesInfo().empty());
}

TEST_F(ListsTest, TemplatesWithTheirDisplayNames)
{
    FileSystem files("en");
    const std::string folder = userDir() + "/Templates";
    fs::remove_all(folder);
    writeFile(folder + "/Contact.qv", "zip");
    writeFile(folder + "/Contact.txt", "Contact form");
    // Survey has no .txt beside it, so its display name is empty; the template is still listed.
    // The capital extension is accepted as well.
    writeFile(folder + "/Survey.QV", "zip");
    // Only the last extension counts, and here that is .bak.
    writeFile(folder + "/Order.qv.bak", "not a template");
    writeFile(folder + "/notes.txt", "just notes");
    // A decomposed accent: the path keeps its bytes, since it opens the file.
    const std::string decomposed = "Cafe\xCC\x81.qv";
    // The file name spells the accent as 'e' plus the combining mark CC 81, the display name as
    // the single character C3 A9. Composing the path on the way would give a name that a file
    // system comparing bytes does not find.
    writeFile(folder + "/" + decomposed, "zip");
    writeFile(folder + "/Cafe\xCC\x81.txt", "Caf\xC3\xA9 order");

    const std::vector<std::pair<wxString, wxString>> templates = files.getTemplatesInfo();

    const std::vector<std::pair<wxString, wxString>> expected = {
        {wxString::FromUTF8(folder + "/" + decomposed), wxString::FromUTF8("Caf\xC3\xA9 order")},
        {wxString::FromUTF8(folder + "/Contact.qv"), "Contact form"},
        {wxString::FromUTF8(folder + "/Survey.QV"), ""},
    };
    EXPECT_EQ(expected, templates);
}

// The lists the application ships.
TEST(ShippedResources, OptionListsAndTimeZonesAreWellFormed)
{
    const std::string root = std::string(QUORVEL_SOURCE_DIR) + "/resources";
    for (const char* lang : {"en", "de", "es"}) {
        SCOPED_TRACE(lang);
        const std::string lists = root + "/option-lists/" + lang;
        const std::string zones = root + "/timezones/" + lang;
        ASSERT_TRUE(fs::is_directory(lists));
        ASSERT_TRUE(fs::is_directory(zones));
        size_t listCount = 0;
        for (const auto& e : fs::directory_iterator(lists)) {
            ++listCount;
            const std::string text = readFile(e.path().string());
            EXPECT_FALSE(text.empty()) << e.path();
            // FromUTF8 gives an empty string for invalid UTF-8, so a result with content shows
            // that the file is properly encoded.
            EXPECT_FALSE(wxString::FromUTF8(text.data(), text.size()).empty()) << e.path();
            EXPECT_EQ('\n', text.back()) << e.path();
            // Two line breaks in a row would be an empty line, and so an empty option in the list.
            EXPECT_EQ(std::string::npos, text.find("\n\n")) << e.path();
        }
        EXPECT_GE(listCount, 5u);

        // Every entry: "city shown;city key;region key", the region key the
        // same for the whole file and one the server side can map.
        const std::set<std::string> regionKeys = {
            "Africa",        "Antarctica", "Arctic", "Asia",          "Atlantic",
            "Australia",     "Europe",     "India",  "North America", "Central America",
            "South America", "Pacific",    "Other"};
        bool hasUtc = false;
        for (const auto& e : fs::directory_iterator(zones)) {
            std::string region;
            for (const std::string& line : outputLines("cat", {e.path().string()})) {
                std::vector<std::string> fields;
                std::string::size_type start = 0, semi;
                // Splits at each semicolon; the rest after the last one is added below the loop.
                // "Madrid;Madrid;Europe" is cut at 6 and 13 and gives three fields. An empty last
                // field is kept too, so it fails the region key check instead of the count.
                while ((semi = line.find(';', start)) != std::string::npos) {
                    fields.push_back(line.substr(start, semi - start));
                    start = semi + 1;
                }
                fields.push_back(line.substr(start));
                // An ASSERT, since the lines below index up to fields[2].
                ASSERT_EQ(3u, fields.size()) << e.path() << ": " << line;
                EXPECT_FALSE(fields[0].empty()) << line;
                EXPECT_FALSE(fields[1].empty()) << line;
                EXPECT_EQ(1u, regionKeys.count(fields[2])) << line;
                // The first line sets the region of the file, and the later ones must agree with
                // it.
                if (region.empty())
                    region = fields[2];
                EXPECT_EQ(region, fields[2]) << e.path();
                // In English the city shown is the key itself and the file is named after its
                // region. Other languages translate both, so this cannot hold there: Otra.txt
                // carries the key "Other".
                if (std::string(lang) == "en") {
                    EXPECT_EQ(fields[0], fields[1]) << line;
                    EXPECT_EQ(e.path().stem().string(), fields[2]) << line;
                }
                if (fields[1] == "UTC" && fields[2] == "Other")
                    hasUtc = true;
            }
        }
        EXPECT_TRUE(hasUtc);
    }
    // The time zones the general panel names in its own examples.
    EXPECT_NE(std::string::npos,
              readFile(root + "/timezones/en/Europe.txt").find("Madrid;Madrid;Europe\n"));
    EXPECT_NE(std::string::npos,
              readFile(root + "/timezones/en/South America.txt")
                  .find("Argentina/Buenos_Aires;Argentina/Buenos_Aires;South America\n"));
    // The whole file is compared, so the region "Other" must consist of this single entry in
    // Spanish and German.
    EXPECT_EQ("UTC;UTC;Other\n", readFile(root + "/timezones/es/Otra.txt"));
    EXPECT_EQ("UTC;UTC;Other\n", readFile(root + "/timezones/de/Andere.txt"));
}

} // namespace
