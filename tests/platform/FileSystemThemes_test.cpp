/*
 * Exercises how theme archives become descriptors, previews, picture folders and an unpacked style
 * folder, first with archives built in the test and then with the themes in the source tree. The
 * tests mostly follow one path: newTempDir, a .qvt file placed in the themes folder, a call that
 * extracts part of it, then a comparison of whole folder listings, so that a leftover fails as
 * surely as a missing file. The thumbnails folder is keyed by the theme file's stem, the pictures
 * folder by the display name. State passes between calls through these folders on disk, which is
 * why several tests wipe them between rounds.
 */
#include "ThemesFixture.h"

#include <algorithm>
#include <regex>
#include <set>

#include <sys/stat.h>

using namespace qvplatformtest;

namespace {

// Five files are put beside the seeded theme, and one descriptor comes back. NoDescriptor.qvt has
// nothing to extract, while Upper.QVT and Other.zip hold a sound theme, so their extension alone
// keeps them out: the scan takes .qvt in lower case only.
TEST_F(ThemesTest, LaunchScanExtractsDescriptorsPreviewsAndPictures)
{
    FileSystem files("en");
    files.newTempDir();
    install("Quorvel_Sky.qvt", skyTheme());
    install("NoDescriptor.qvt", {{"theme/theme.css", "x"}});
    install("Upper.QVT", skyTheme());
    install("Other.zip", skyTheme());
    writeFile(themesDir() + "/notes.txt", "not a theme");
    // The fixture's seeded default theme is no zip archive at all.

    const auto descriptors = files.populateThemeDescriptors();

    const std::string skyDescriptor = thumbsDir() + "/Quorvel_Sky/descriptor.json";
    // An ASSERT, because the next lines index the first element and would read past an empty
    // vector.
    ASSERT_EQ(1u, descriptors.size());
    EXPECT_EQ(wxString::FromUTF8(skyDescriptor), descriptors[0].first);
    EXPECT_EQ("Quorvel_Sky.qvt", descriptors[0].second);
    EXPECT_EQ(descriptorText("Sky", "sky.png"),
              files.loadThemeDescriptor(descriptors[0].first).utf8_string());
    EXPECT_EQ(std::vector<std::string>({"Quorvel_Sky"}), strayItems(thumbsDir(), {}));

    files.populateThumbsImages("Quorvel_Sky.qvt", "sky.png");
    // The preview member is sky.png inside the archive but is stored as main.png, so readers of
    // the thumbnails folder need not know the member name.
    EXPECT_EQ(std::vector<std::string>({"descriptor.json", "main.png"}),
              treeOf(thumbsDir() + "/Quorvel_Sky"));
    EXPECT_EQ(kPng, readFile(thumbsDir() + "/Quorvel_Sky/main.png"));
    EXPECT_EQ(std::vector<std::string>({"Quorvel_Sky"}), strayItems(thumbsDir(), {}));

    // The second argument names the target folder and the "Resources/" prefix is dropped:
    // Resources/more/Rain.png ends up as Sky/more/Rain.png.
    files.populateThemeResources("Quorvel_Sky.qvt", "Sky");
    EXPECT_EQ(std::vector<std::string>({"Clouds.png", "more/", "more/Rain.png"}),
              treeOf(picturesDir() + "/Sky"));
    EXPECT_EQ(kPng + "rain", readFile(picturesDir() + "/Sky/more/Rain.png"));
    EXPECT_EQ(std::vector<std::string>({"Sky"}), strayItems(picturesDir(), {}));

    EXPECT_TRUE(recorders.logged("FileSystem-populateThumbs.Init"));
    EXPECT_TRUE(recorders.logged("FileSystem-populateThumbs.End"));
    EXPECT_TRUE(recorders.logged("FileSystem-populateThumbsImages.End"));
}

TEST_F(ThemesTest, EarlierExtractionsAndTheUsersPicturesAreKept)
{
    FileSystem files("en");
    files.newTempDir();
    install("Quorvel_Sky.qvt", skyTheme());
    files.populateThemeDescriptors();
    files.populateThumbsImages("Quorvel_Sky.qvt", "sky.png");
    files.populateThemeResources("Quorvel_Sky.qvt", "Sky");

    // The user changes the pictures; a newer theme file arrives with other
    // content under the same name.
    fs::remove(picturesDir() + "/Sky/Clouds.png");
    writeFile(picturesDir() + "/Sky/Mine.png", "mine");
    // The indexes rely on the order of skyTheme(): entry 0 is the descriptor and entry 1 the
    // preview. Reordering that helper would make this test change the wrong members.
    std::vector<RawEntry> changed = skyTheme();
    changed[0].data = descriptorText("Sky 2", "sky.png");
    changed[1].data = kPng + "new";
    install("Quorvel_Sky.qvt", changed);

    // The same three calls as before, now with a different archive behind the name. Each has to
    // leave alone what its first run extracted.
    const auto descriptors = files.populateThemeDescriptors();
    files.populateThumbsImages("Quorvel_Sky.qvt", "sky.png");
    files.populateThemeResources("Quorvel_Sky.qvt", "Sky");

    ASSERT_EQ(1u, descriptors.size());
    EXPECT_EQ(descriptorText("Sky", "sky.png"),
              readFile(thumbsDir() + "/Quorvel_Sky/descriptor.json"));
    EXPECT_EQ(kPng, readFile(thumbsDir() + "/Quorvel_Sky/main.png"));
    // Clouds.png does not come back although the archive still has it, and Mine.png survives: an
    // existing pictures folder is left as it is, not filled up again.
    EXPECT_EQ(std::vector<std::string>({"Mine.png", "more/", "more/Rain.png"}),
              treeOf(picturesDir() + "/Sky"));
}

TEST_F(ThemesTest, PreviewMembersAreTakenLiterally)
{
    FileSystem files("en");
    files.newTempDir();
    // Read as a pattern, "[x]*.png" matches x1.png, and with only the brackets taken literally it
    // matches [x]y.png. Those two decoys carry "wrong", so the content of main.png tells which
    // member was picked.
    install("Odd.qvt", {{"descriptor.json", descriptorText("Odd", "[x]*.png")},
                        {"[x]*.png", kPng + "odd"},
                        {"x1.png", kPng + "wrong"},
                        {"[x]y.png", kPng + "wrong"}});
    install("Stars.qvt", {{"descriptor.json", descriptorText("Stars", "*.png")}, {"a.png", kPng}});

    // No descriptor scan has run before this, so populateThumbsImages has to make the theme's
    // thumbnails folder itself.
    files.populateThumbsImages("Odd.qvt", "[x]*.png");
    files.populateThumbsImages("Stars.qvt", "*.png");

    EXPECT_EQ(kPng + "odd", readFile(thumbsDir() + "/Odd/main.png"));
    // No member is called "*.png": nothing to show, and nothing else taken.
    EXPECT_FALSE(fs::exists(thumbsDir() + "/Stars"));
    EXPECT_EQ(std::vector<std::string>({"Odd"}), strayItems(thumbsDir(), {}));
}

TEST_F(ThemesTest, UnpackingForTheFormReplacesTheUnpackedProjectFolder)
{
    FileSystem files("en");
    files.newTempDir();
    install("Quorvel_Sky.qvt", skyTheme());
    files.createCompresDir();
    // Stands for a project that is already unpacked. The exact listing below has no
    // container.data, which proves that the folder is replaced and not merged into.
    writeFile(compresDir() + "/container.data", "old project");

    files.decompresTheme(wxString::FromUTF8(themesDir() + "/Quorvel_Sky.qvt"));

    EXPECT_EQ(
        std::vector<std::string>({"Resources/", "Resources/Clouds.png", "Resources/more/",
                                  "Resources/more/Rain.png", "descriptor.json", "sky.png", "theme/",
                                  "theme/images/", "theme/images/cloud.png", "theme/theme.css"}),
        treeOf(compresDir()));
    EXPECT_EQ(descriptorText("Sky", "sky.png"),
              files.loadThemeDescriptor(files.pathTo(PathCompresDescriptor, false)).utf8_string());

    // What the project core does next: the style folder goes to the editor.
    files.copyResources(PathCompresTheme, PathTempTheme);
    EXPECT_EQ(".qv-form-container { color: blue; }", readFile(workDir() + "/theme/theme.css"));
}

// A lone byte E9 is an e with acute accent in Latin-1. In UTF-8 it opens a three-byte sequence,
// and the quote after it cannot continue one, so the whole text is rejected. C3 A9 is the valid
// UTF-8 form.
TEST_F(ThemesTest, DescriptorsAreReadAsUtf8Only)
{
    FileSystem files("en");
    writeFile(tmp.file("good.json"), "{\"name\": \"Caf\xC3\xA9\"}");
    writeFile(tmp.file("latin1.json"), "{\"name\": \"Caf\xE9\"}");

    EXPECT_EQ(wxString::FromUTF8("{\"name\": \"Caf\xC3\xA9\"}"),
              files.loadThemeDescriptor(wxString::FromUTF8(tmp.file("good.json"))));
    // Undecodable and missing files both give an empty string, so a caller cannot tell the two
    // apart from the result.
    EXPECT_EQ("", files.loadThemeDescriptor(wxString::FromUTF8(tmp.file("latin1.json"))));
    EXPECT_EQ("", files.loadThemeDescriptor(wxString::FromUTF8(tmp.file("missing.json"))));
    EXPECT_TRUE(recorders.logged("FileSystem-loadThemeDescriptor.Init"));
    EXPECT_TRUE(recorders.logged("FileSystem-loadThemeDescriptor.End. Return value:"));
}

TEST_F(ThemesTest, HostileThemeArchivesAreRefusedAndWriteNothing)
{
    const std::string outside = tmp.file("outside");
    const std::string descriptor = descriptorText("Evil", "main.png");
    // The first four cases put the target path into a member name. The last needs two members:
    // "Resources" becomes a link to the outside folder, and Resources/evil.png would then be
    // written through it, although its own name looks harmless.
    const std::vector<std::pair<std::string, std::vector<RawEntry>>> cases = {
        {"parent segment",
         {{"descriptor.json", descriptor}, {"../../../../outside/evil.css", "x"}}},
        {"nested parent segment", {{"descriptor.json", descriptor}, {"theme/../../evil.css", "x"}}},
        {"backslash parent segment",
         {{"descriptor.json", descriptor}, {"theme\\..\\..\\evil.css", "x"}}},
        {"absolute", {{"descriptor.json", descriptor}, {outside + "/evil.css", "x"}}},
        {"symbolic link",
         {{"descriptor.json", descriptor},
          {"Resources", outside, 0120777},
          {"Resources/evil.png", "x"}}},
    };
    for (const auto& [label, entries] : cases) {
        SCOPED_TRACE(label);
        // Every round starts from empty folders and a new FileSystem, so a file left by one case
        // can neither fail nor satisfy the checks of the next.
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::remove_all(userDir());
        fs::remove_all(perProcessDir());
        FileSystem files("en");
        files.newTempDir();
        const std::string download = tmp.file("downloads/Evil.qvt");
        writeFile(download, makeZip(entries));

        // An import installs nothing, says so, and no descriptor is there.
        EXPECT_EQ("", files.importTheme(wxString::FromUTF8(download)));
        EXPECT_FALSE(fs::exists(themesDir() + "/Evil.qvt"));
        const wxString wouldBe = wxString::FromUTF8(themesDir() + "/Evil.qvt");
        // populateThemeDescriptor returns a path even if nothing was extracted, so the test has to
        // look for the file at that path instead of testing for an empty result.
        EXPECT_FALSE(fs::exists(files.populateThemeDescriptor(wouldBe).first.utf8_string()));

        // Installed by other means, it is left out everywhere.
        fs::copy_file(download, themesDir() + "/Evil.qvt");
        EXPECT_TRUE(files.populateThemeDescriptors().empty());
        files.populateThumbsImages("Evil.qvt", "main.png");
        files.populateThemeResources("Evil.qvt", "Evil");
        files.createCompresDir();
        files.decompresTheme(wxString::FromUTF8(themesDir() + "/Evil.qvt"));

        EXPECT_TRUE(treeOf(outside).empty());
        // Searches the whole temporary tree and not just the outside folder, because a path with
        // fewer parent segments than expected would land somewhere in between.
        EXPECT_TRUE(findNamed(tmp.path(), "evil.css").empty());
        EXPECT_TRUE(findNamed(tmp.path(), "evil.png").empty());
        EXPECT_TRUE(treeOf(thumbsDir()).empty()) << ::testing::PrintToString(treeOf(thumbsDir()));
        EXPECT_FALSE(fs::exists(picturesDir() + "/Evil"));
        EXPECT_TRUE(treeOf(compresDir()).empty());
    }
}

// No symbolic link anywhere below `root`: an extraction never makes one.
std::vector<std::string> linksBelow(const std::string& root)
{
    std::vector<std::string> links;
    // The iterator does not follow links to directories by default, so a link is listed itself and
    // its target is not walked. is_symlink asks about the entry, not about what it points to.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_symlink())
            links.push_back(entry.path().string());
    return links;
}

TEST_F(ThemesTest, LinksOfAnyHostAndHiddenDirectoriesLeaveTheUsersFilesAlone)
{
    // The user's documents beside the working folder, where links in a
    // theme once led.
    const std::string decoy = perProcessDir() + "/Documents";
    writeFile(decoy + "/letter.txt", "Dear Sir");
    // Taken once before the loop and compared in each round, so SCOPED_TRACE names the first case
    // that changed the user's documents.
    const auto decoyBefore = snapshotOf(decoy);
    const std::string descriptor = descriptorText("Evil", "main.png");
    // Unpacking and import also refuse a theme without a style folder. With this sheet in the
    // archive, a refusal cannot be put down to that and must come from the link or FIFO member.
    const RawEntry css{"theme/theme.css", "x"};

    std::vector<std::pair<std::string, std::string>> cases;
    // Six host numbers with three archives each make 18 cases, and the two added below bring the
    // total to 20. The mode has to be judged the same way whatever host the entry claims.
    for (unsigned host : {2u, 3u, 5u, 16u, 19u, 30u}) {
        const std::string by = " made by host " + std::to_string(host);
        // The link alone would only redirect the pictures folder. The member after it has the name
        // of the decoy's file, so following the link would overwrite letter.txt.
        cases.push_back(
            {"pictures folder link" + by,
             makeZip({{"descriptor.json", descriptor},
                      css,
                      {.name = "Resources", .data = decoy, .mode = 0120777, .host = host},
                      {"Resources/letter.txt", "overwritten"}})});
        // Nothing would be written to the decoy here. The harm would be a preview, or in the next
        // case a descriptor, that shows the content of the user's letter.
        cases.push_back({"preview link" + by, makeZip({{"descriptor.json", descriptor},
                                                       css,
                                                       {.name = "main.png",
                                                        .data = decoy + "/letter.txt",
                                                        .mode = 0120777,
                                                        .host = host}})});
        cases.push_back({"descriptor link" + by, makeZip({{.name = "descriptor.json",
                                                           .data = decoy + "/letter.txt",
                                                           .mode = 0120777,
                                                           .host = host},
                                                          css})});
    }
    cases.push_back(
        {"hidden second directory",
         withHiddenDirectory({"descriptor.json", descriptor},
                             {.name = "Resources", .data = decoy, .mode = 0120777, .host = 5})});
    // The type bits 0010000 mark a FIFO, as 0120000 marks a link. A check for links alone would
    // let this one through.
    cases.push_back({"FIFO in place of the preview",
                     makeZip({{"descriptor.json", descriptor},
                              css,
                              {.name = "main.png", .data = "", .mode = 0010644, .host = 0}})});

    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        // Unlike the test above, this one must not wipe perProcessDir(): the decoy documents are
        // inside it.
        fs::remove_all(userDir());
        fs::remove_all(thumbsDir());
        FileSystem files("en");
        files.newTempDir();
        writeFile(tmp.file("downloads/Evil.qvt"), bytes);
        files.importTheme(wxString::FromUTF8(tmp.file("downloads/Evil.qvt")));
        EXPECT_FALSE(fs::exists(themesDir() + "/Evil.qvt"));

        // Installed by other means, every use of it is refused.
        writeFile(themesDir() + "/Evil.qvt", bytes);
        EXPECT_TRUE(files.populateThemeDescriptors().empty());
        files.populateThumbsImages("Evil.qvt", "main.png");
        files.populateThemeResources("Evil.qvt", "Evil");
        files.createCompresDir();
        EXPECT_FALSE(files.decompresTheme(wxString::FromUTF8(themesDir() + "/Evil.qvt")));

        EXPECT_EQ(decoyBefore, snapshotOf(decoy));
        EXPECT_TRUE(treeOf(thumbsDir()).empty()) << ::testing::PrintToString(treeOf(thumbsDir()));
        EXPECT_FALSE(fs::exists(picturesDir() + "/Evil"));
        EXPECT_TRUE(treeOf(compresDir()).empty());
        EXPECT_TRUE(linksBelow(tmp.path()).empty())
            << ::testing::PrintToString(linksBelow(tmp.path()));

        // A sound theme still goes all the way.
        install("Quorvel_Sky.qvt", skyTheme());
        files.populateThumbsImages("Quorvel_Sky.qvt", "sky.png");
        files.populateThemeResources("Quorvel_Sky.qvt", "Sky");
        EXPECT_EQ(kPng, readFile(thumbsDir() + "/Quorvel_Sky/main.png"));
        EXPECT_EQ(kPng + "clouds", readFile(picturesDir() + "/Sky/Clouds.png"));
        EXPECT_TRUE(files.decompresTheme(wxString::FromUTF8(themesDir() + "/Quorvel_Sky.qvt")));
    }
}

TEST_F(ThemesTest, AFifoNamedLikeAThemeIsRefusedAtOnce)
{
    FileSystem files("en");
    files.newTempDir();
    fs::create_directories(themesDir());
    const std::string fifo = themesDir() + "/Stuck.qvt";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // Opening a FIFO for reading waits for a writer: a regression ends with
    // the alarm instead of hanging the tests.
    EXPECT_EQ(0, inChildWithDeadline([&] {
                  files.populateThemeDescriptor(wxString::FromUTF8(fifo));
                  files.populateThumbsImages("Stuck.qvt", "main.png");
                  files.populateThemeResources("Stuck.qvt", "Stuck");
                  files.populateThemeDescriptors();
                  return files.decompresTheme(wxString::FromUTF8(fifo)) ? 1 : 0;
              }));
    // Checked in the parent, which works because the child's extractions would be on disk and not
    // in its own memory.
    EXPECT_TRUE(treeOf(thumbsDir()).empty());
}

TEST_F(ThemesTest, ThemeFileNamesAreNoPatterns)
{
    FileSystem files("en");
    files.newTempDir();
    std::vector<RawEntry> other = skyTheme();
    other[0].data = descriptorText("Other", "sky.png");
    other[1].data = kPng + "other";
    // As a pattern, "Sky [2].qvt" matches the file "Sky 2.qvt" and not itself. Both files are
    // installed with different descriptors and previews, so opening the wrong one shows in the
    // content instead of passing as a missing file.
    install("Sky 2.qvt", other);
    install("Sky [2].qvt", skyTheme());

    const auto pair =
        files.populateThemeDescriptor(wxString::FromUTF8(themesDir() + "/Sky [2].qvt"));
    EXPECT_EQ(descriptorText("Sky", "sky.png"), readFile(pair.first.utf8_string()));
    files.populateThumbsImages("Sky [2].qvt", "sky.png");
    EXPECT_EQ(kPng, readFile(thumbsDir() + "/Sky [2]/main.png"));
    EXPECT_TRUE(files.decompresTheme(wxString::FromUTF8(themesDir() + "/Sky [2].qvt")));
    EXPECT_EQ(descriptorText("Sky", "sky.png"), readFile(compresDir() + "/descriptor.json"));
}

TEST_F(ThemesTest, UnsafePreviewMembersAndDisplayNamesAreRefused)
{
    FileSystem files("en");
    files.newTempDir();
    // Members that an unchecked unzip would take as a path or an option, or
    // extract into a sub-folder.
    install("Quorvel_Sky.qvt", {{"descriptor.json", descriptorText("Sky", "x")},
                                {"main.png", kPng},
                                {"preview/main.png", kPng},
                                {"-x", kPng},
                                {"Resources/a.png", kPng}});

    for (const std::string member : {"../main.png", "preview/../../main.png", "-x", "/main.png",
                                     "preview/main.png", "preview\\main.png", "..", ""}) {
        SCOPED_TRACE(member);
        files.populateThumbsImages("Quorvel_Sky.qvt", wxString::FromUTF8(member));
        // The tree must be wholly empty: a refused member may not even leave an empty folder for
        // the theme.
        EXPECT_TRUE(treeOf(thumbsDir()).empty()) << ::testing::PrintToString(treeOf(thumbsDir()));
    }
    for (const std::string name : {"../Evil", "a/b", "a\\b", "-rf", "..", ".", ""}) {
        SCOPED_TRACE(name);
        files.populateThemeResources("Quorvel_Sky.qvt", wxString::FromUTF8(name));
        EXPECT_TRUE(treeOf(picturesDir()).empty())
            << ::testing::PrintToString(treeOf(picturesDir()));
        // Seen from the pictures folder, "../Evil" is this path, which lies outside the tree
        // checked just before.
        EXPECT_FALSE(fs::exists(userDir() + "/Images/Evil"));
    }
    // Theme file names are plain names of the themes folder.
    writeFile(tmp.file("Loose.qvt"), makeZip(skyTheme()));
    files.populateThumbsImages("../../../../Loose.qvt", "sky.png");
    files.populateThemeResources("../../../../Loose.qvt", "Loose");
    EXPECT_TRUE(treeOf(thumbsDir()).empty());
    EXPECT_TRUE(treeOf(picturesDir()).empty());

    // The same theme with a sound member and name works.
    files.populateThumbsImages("Quorvel_Sky.qvt", "main.png");
    // A dash inside the name is fine; only a leading one, as in "-rf", is refused. Spaces are kept
    // in the folder name.
    files.populateThemeResources("Quorvel_Sky.qvt", "Sky - Blue");
    EXPECT_TRUE(fs::exists(thumbsDir() + "/Quorvel_Sky/main.png"));
    EXPECT_TRUE(fs::exists(picturesDir() + "/Sky - Blue/a.png"));
}

TEST_F(ThemesTest, LightboxThemesAreTheEntriesOfTheUsersFolder)
{
    FileSystem files("en");
    const std::string colorbox = userDir() + "/colorbox";
    // Removed after the FileSystem was built, so the list can only come from what is written next
    // and is read at the time of the call.
    fs::remove_all(colorbox);
    for (const std::string name : {"Default", "Smooth Grey", "Clean White"})
        writeFile(colorbox + "/" + name + "/colorbox.css", "/* css */");
    writeFile(colorbox + "/Extra.theme", "a file");
    writeFile(colorbox + "/.directory", "file manager data");

    // Folders give their name and files their stem, so Extra.theme becomes "Extra". The dot file
    // is left out, and the result is sorted although the folders were made in another order.
    EXPECT_EQ(std::vector<wxString>({"Clean White", "Default", "Extra", "Smooth Grey"}),
              files.getColorBoxThemes());

    fs::remove_all(colorbox);
    // A missing folder counts as no themes, not as an error.
    EXPECT_TRUE(files.getColorBoxThemes().empty());
}

TEST_F(ThemesTest, UnpackingForTheFormSaysWhenThereIsNoThemeToApply)
{
    FileSystem files("en");
    files.newTempDir();
    writeFile(themesDir() + "/Sky.qvt", zipOf(skyMembers()));
    writeFile(themesDir() + "/Plain.qvt",
              zipOf({{"descriptor.json", descriptorText("Plain", "p.png")}}));
    // A zip archive keeps its directory at the end, so the first 100 bytes hold at most some
    // member data and nothing that lists it.
    writeFile(themesDir() + "/Cut.qvt", zipOf(skyMembers()).substr(0, 100));

    // No createCompresDir call comes first, so after newTempDir the unpacking needs no further
    // preparation by its caller.
    EXPECT_TRUE(files.decompresTheme(wxString::FromUTF8(themesDir() + "/Sky.qvt")));
    for (const std::string name : {"Plain.qvt", "Cut.qvt", "Missing.qvt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files.decompresTheme(wxString::FromUTF8(themesDir() + "/" + name)));
    }
}

// ---------------------------------------------------------------------------
// The themes the application ships

std::string sourceResources()
{
    return std::string(QUORVEL_SOURCE_DIR) + "/resources";
}

// The class names the editor page and the form runtime put into a form.
std::string pageScripts()
{
    // Joins the raw text of all scripts. The order of a directory listing is unspecified, which
    // does no harm because the text is only searched. Sub-folders are not descended into.
    std::string text;
    for (const std::string folder : {"/editordata/js", "/common/js"})
        for (const auto& entry : fs::directory_iterator(sourceResources() + folder))
            text += readFile(entry.path().string());
    return text;
}

// Whole class names, or a prefix the page completes with a quoted value
// ("qv-type-" + 'statictext').
bool pageMakesClass(const std::string& page, const std::string& name)
{
    // A plain substring search, so a name that is only the start of a longer one counts too:
    // "qv-form" would be found in "qv-form-container".
    if (page.find(name) != std::string::npos)
        return true;
    for (const std::string prefix : {"qv-type-", "qv-labels-", "qv-theme-"}) {
        if (name.rfind(prefix, 0) != 0 || page.find(prefix) == std::string::npos)
            continue;
        // For "qv-type-statictext" the value is "statictext". It must stand in quotes somewhere in
        // the scripts, so that a word merely containing it does not count. The prefix and the
        // value may come from different places.
        const std::string value = name.substr(prefix.size());
        if (page.find("'" + value + "'") != std::string::npos ||
            page.find("\"" + value + "\"") != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(ThemesTest, ShippedThemesAreSoundPackages)
{
    const std::string themes = sourceResources() + "/themes";
    const std::string page = pageScripts();
    std::set<std::string> names;
    std::set<std::string> types;
    for (const auto& entry : fs::directory_iterator(themes)) {
        const std::string archive = entry.path().string();
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // An ASSERT ends the whole test, so one file with another extension in the themes folder
        // also keeps the remaining themes from being checked.
        ASSERT_EQ(".qvt", entry.path().extension().string());
        names.insert(name);

        std::string reason;
        ASSERT_TRUE(qvzip::vetArchive(archive, true, reason)) << reason;
        // Option -t makes unzip read each member and compare its checksum, so this covers the data
        // as well as the structure. The string `reason` merely receives the program's output here.
        EXPECT_EQ(0, qvtest::runProgram("unzip", {"-tq", archive}, "", reason));
        const std::vector<std::string> listing = outputLines("unzip", {"-Z1", archive});
        const std::set<std::string> members(listing.begin(), listing.end());

        std::string text;
        ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", archive, "descriptor.json"}, "", text));
        Json::Value root;
        ASSERT_TRUE(parseJson(text, root)) << text;
        // The object checks come before the lookups, because looking up a key in a JSON value that
        // is neither object nor null is an error in JsonCpp.
        ASSERT_TRUE(root.isObject());
        const Json::Value& manifest = root["tarnwick_theme_manifest"];
        ASSERT_TRUE(manifest.isObject());
        const Json::Value& description = manifest["description"];
        const std::string displayName = description["display_name"].asString();
        EXPECT_FALSE(displayName.empty());
        EXPECT_EQ(displayName, description["display_name_en"].asString());
        // The display name becomes the name of the pictures folder, and populateThemeResources
        // refuses a slash or a leading dash. A theme that broke this would ship without usable
        // pictures.
        EXPECT_EQ(std::string::npos, displayName.find('/'));
        EXPECT_NE('-', displayName[0]);
        types.insert(description["type"].asString());
        EXPECT_TRUE(description["type"].asString() == "standard" ||
                    description["type"].asString() == "responsive");

        const std::string preview = manifest["preview"]["main"].asString();
        EXPECT_EQ(1u, members.count(preview)) << preview;
        const std::string css = description["theme_css"].asString();
        EXPECT_EQ(1u, members.count("theme/" + css)) << css;
        // A theme without plugins passes: an absent key gives a null value, which has no member
        // names and nothing to iterate over.
        for (const std::string& plugin : manifest["plugins"].getMemberNames())
            for (const char* kind : {"js", "css"})
                for (const Json::Value& file : manifest["plugins"][plugin][kind])
                    EXPECT_EQ(1u, members.count("theme/" + file.asString())) << file.asString();
        // "Resources/" is 10 characters long, so a longer name is needed for a real member; the
        // folder's own entry does not count.
        EXPECT_TRUE(std::any_of(members.begin(), members.end(), [](const std::string& m) {
            return m.rfind("Resources/", 0) == 0 && m.size() > 10;
        }));

        // Its style sheets style the markup the page makes.
        std::string sheet;
        ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", archive, "theme/" + css}, "", sheet));
        EXPECT_NE(std::string::npos, sheet.find(".qv-form-container"));
        // The group leaves out the dot, so ".qv-form-container" yields "qv-form-container". A
        // class that no script makes fails the test, since its rule would style nothing.
        const std::regex classSelector(R"(\.(qv-[a-z0-9-]+))");
        for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), classSelector);
             it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(pageMakesClass(page, (*it)[1].str())) << (*it)[1].str();
    }
    for (const std::string required :
         {"Quorvel_Default_Responsive.qvt", "Quorvel_Blank.qvt", "Quorvel_Transparent.qvt"})
        EXPECT_EQ(1u, names.count(required)) << required;
    EXPECT_GE(names.size(), 5u);
    // Set equality asks for two things: both types occur among the shipped themes, and no other
    // type does.
    EXPECT_EQ(std::set<std::string>({"responsive", "standard"}), types);

    // A new project starts with the default theme's style folder.
    std::string defaultSheet;
    ASSERT_EQ(0, qvtest::runProgram(
                     "unzip", {"-p", themes + "/Quorvel_Default_Responsive.qvt", "theme/theme.css"},
                     "", defaultSheet));
    // The same sheet exists twice, in resources/theme and inside the default theme's archive. A
    // change to one has to be made in the other as well.
    EXPECT_EQ(readFile(sourceResources() + "/theme/theme.css"), defaultSheet);
}

TEST_F(ThemesTest, ShippedThemesGoThroughTheLaunchScan)
{
    // The application's own resources in place of the fixture's themes.
    fs::remove_all(res + "/themes");
    fs::remove_all(res + "/colorbox");
    fs::copy(sourceResources() + "/themes", res + "/themes");
    // The lightbox themes are sub-folders, which fs::copy skips unless told to recurse. The themes
    // folder is flat and needs no such option.
    fs::copy(sourceResources() + "/colorbox", res + "/colorbox", fs::copy_options::recursive);
    FileSystem files("en");
    files.newTempDir();

    const auto descriptors = files.populateThemeDescriptors();

    std::set<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(res + "/themes"))
        shipped.insert(entry.path().filename().string());
    // Equal counts alone would allow a wrong name. Together with the lookup of each name below,
    // they show that no shipped theme was dropped by the scan.
    ASSERT_EQ(shipped.size(), descriptors.size());
    for (const auto& [descriptorPath, name] : descriptors) {
        SCOPED_TRACE(name.utf8_string());
        EXPECT_EQ(1u, shipped.count(name.utf8_string()));
        Json::Value root;
        ASSERT_TRUE(parseJson(files.loadThemeDescriptor(descriptorPath).utf8_string(), root));
        const Json::Value& manifest = root["tarnwick_theme_manifest"];
        // The member name and the display name both come from the descriptor just loaded, so a
        // mismatch between a shipped descriptor and its archive shows up as a missing preview or
        // picture folder.
        files.populateThumbsImages(name,
                                   wxString::FromUTF8(manifest["preview"]["main"].asString()));
        const std::string displayName = manifest["description"]["display_name"].asString();
        files.populateThemeResources(name, wxString::FromUTF8(displayName));

        const std::string stem = fs::path(name.utf8_string()).stem().string();
        const std::string preview = readFile(thumbsDir() + "/" + stem + "/main.png");
        // The eight bytes are the PNG signature. Searching backwards from position 0 can only
        // match at the very start, so this is a "starts with" test.
        EXPECT_EQ(0u, preview.rfind("\x89PNG\r\n\x1a\n", 0));
        EXPECT_FALSE(treeOf(picturesDir() + "/" + displayName).empty());
    }

    // The list is read from the user's folder while the sheets below are read from the resources,
    // so the names also show that the shipped lightbox themes reached the user.
    EXPECT_EQ(std::vector<wxString>({"Clean White", "Default", "Smooth Grey"}),
              files.getColorBoxThemes());
    for (const std::string name : {"Clean White", "Default", "Smooth Grey"}) {
        const std::string sheet = readFile(res + "/colorbox/" + name + "/colorbox.css");
        EXPECT_NE(std::string::npos, sheet.find(".qv-lightbox-overlay")) << name;
    }
}

} // namespace
