// Themes and email templates through ProjectManager and the real FileSystem:
// the staged themes loaded at launch, importing, applying with undo and the
// old theme names, the theme travelling with a project by name, and email
// templates imported, applied, created, renamed, removed and made from a
// project's own email.

#include "ProjectManagerFixture.h"

#include <functional>

using namespace pmplatform;

namespace {

using Args = std::vector<wxString>;

class RealThemesTest : public RealProjectTest {
protected:
    std::string themeCss(const std::string& themeFile)
    {
        return member(resources + "/themes/" + themeFile, "theme/theme.css");
    }
    std::string workingCss() { return readFile(workDir() + "/theme/theme.css"); }
    wxString installed(const std::string& themeFile) { return pm->getOpenThemePath(wx(themeFile)); }

    // A project saved here, in forms/<name>, then made to name `theme` as
    // a project from elsewhere does.
    void projectNaming(const std::string& name, const std::string& theme)
    {
        saved("Base.qv");
        ASSERT_TRUE(qvtest::archiveCopyWithMember(form("Base.qv"), form(name), "theme.data",
                                                  theme.c_str(), tmp.file("scratch")));
    }
};

TEST_F(RealThemesTest, LaunchRegistersTheStagedThemesWithTheirPictures)
{
    pm->initThemes();

    EXPECT_EQ(pm->getThemeDisplayName("Quorvel_Default_Responsive.qvt"), "Default - Responsive");
    EXPECT_EQ(pm->getThemeType("Quorvel_Default_Responsive.qvt"), "responsive");
    EXPECT_TRUE(pm->themesFoundForType("responsive"));
    EXPECT_TRUE(pm->themesFoundForType("standard"));
    EXPECT_FALSE(pm->themesFoundForType(""));
    for (const auto& entry : fs::directory_iterator(resources + "/themes")) {
        const std::string stem = entry.path().stem().string();
        EXPECT_TRUE(fs::exists(thumbsDir() + "/" + stem + "/main.png")) << stem;
        EXPECT_FALSE(pm->getThemeDisplayName(wx(entry.path().filename().string())).empty()) << stem;
    }
    EXPECT_EQ(pm->getLocalThemesPath(), wx(userDir() + "/themes"));
    EXPECT_EQ(pm->getThumbThemesPath(), wx(thumbsDir()));
}

// The list waits for the editor page; a question about one theme is answered
// meanwhile from that theme's descriptor alone, and the first reader of the
// list has the whole of it made.
TEST_F(RealThemesTest, QuestionsAboutOneThemeAreAnsweredBeforeTheListIsMade)
{
    const std::string picture = thumbsDir() + "/Quorvel_Default_Responsive/main.png";
    ASSERT_FALSE(pm->themesPrepared());
    EXPECT_EQ(pm->getThemeType("Quorvel_Default_Responsive.qvt"), "responsive");
    EXPECT_EQ(pm->getThemeDisplayName("Quorvel_Default_Responsive.qvt"), "Default - Responsive");
    EXPECT_EQ(pm->getThemeType("Quorvel_Blank.qvt"), "standard");
    EXPECT_EQ(pm->getThemeType("Not installed.qvt"), "");
    EXPECT_EQ(pm->getThemeType("../themes/Quorvel_Blank.qvt"), "");
    EXPECT_FALSE(pm->themesPrepared());
    EXPECT_FALSE(fs::exists(picture)) << "the pictures wait for the list";

    const struct {
        const char* reader;
        std::function<void(ProjectManager&)> read;
    } readers[] = {
        {"themesFoundForType", [](ProjectManager& m) { m.themesFoundForType("standard"); }},
        {"getThumbThemesPath", [](ProjectManager& m) { m.getThumbThemesPath(); }},
        {"themeSettingsAdepter", [](ProjectManager& m) { m.themeSettingsAdepter(); }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        // A manager of its own, which has not made the list yet.
        ProjectManager fresh(files.get(), &gui, "en");
        ASSERT_FALSE(fresh.themesPrepared());
        r.read(fresh);
        EXPECT_TRUE(fresh.themesPrepared());
        EXPECT_TRUE(fresh.themesFoundForType("responsive"));
        for (const auto& entry : fs::directory_iterator(resources + "/themes"))
            EXPECT_FALSE(fresh.getThemeDisplayName(wx(entry.path().filename().string())).empty())
                << entry.path();
    }
    EXPECT_TRUE(fs::exists(picture));

    // Prepared once: asking again makes nothing again.
    pm->prepareThemes();
    ASSERT_TRUE(pm->themesPrepared());
    fs::remove(picture);
    pm->prepareThemes();
    EXPECT_FALSE(fs::exists(picture));
}

TEST_F(RealThemesTest, ImportedThemeIsInstalledRegisteredAndPictured)
{
    pm->initThemes();
    const std::string file = form("My Sea.qvt");
    fs::copy_file(resources + "/themes/Quorvel_Seaside.qvt", file);

    EXPECT_EQ(pm->importTheme(wx(file)).outcome, ThemeImport::Installed);

    EXPECT_TRUE(fs::exists(userDir() + "/themes/My Sea.qvt"));
    EXPECT_TRUE(fs::exists(thumbsDir() + "/My Sea/main.png"));
    // The shipped Seaside shows that name already.
    EXPECT_EQ(pm->getThemeDisplayName("My Sea.qvt"), "Seaside (2)");
    EXPECT_TRUE(fs::exists(userDir() + "/Images/Themes/Seaside (2)"));
    EXPECT_EQ(pm->getThemeType("My Sea.qvt"), "responsive");
}

TEST_F(RealThemesTest, FilesThatAreNoThemeAreRefused)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text.qvt", "not a zip"},
        {"nodescriptor.qvt", qvplatformtest::makeZip({{"theme/theme.css", "body{}"}})},
        {"nocss.qvt",
         qvplatformtest::makeZip(
             {{"descriptor.json", R"({"tarnwick_theme_manifest":{"description":)"
                                  R"({"display_name":"No css","type":"standard"}}})"}})},
        {"escape.qvt",
         qvplatformtest::makeZip(
             {{"descriptor.json", R"({"tarnwick_theme_manifest":{"description":)"
                                  R"({"display_name":"../../../Escaped","theme_css":"t.css"}}})"},
              {"Resources/x.png", "png"}})},
    };
    for (const auto& c : cases) {
        writeFile(form(c.name), c.bytes);
        EXPECT_FALSE(pm->importTheme(wx(form(c.name))).installed()) << c.name;
        EXPECT_FALSE(fs::exists(userDir() + "/themes/" + c.name)) << c.name;
        EXPECT_EQ(pm->getThemeDisplayName(wx(c.name)), "") << c.name;
    }
    EXPECT_FALSE(fs::exists(userDir() + "/Images/Escaped"));
    EXPECT_FALSE(fs::exists(tmp.file("data/Escaped")));
}

// A theme archive from name/content pairs.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::vector<qvplatformtest::RawEntry> entries;
    for (const auto& [name, data] : members) {
        qvplatformtest::RawEntry entry;
        entry.name = name;
        entry.data = data;
        entries.push_back(entry);
    }
    return qvplatformtest::makeZip(entries);
}

TEST_F(RealThemesTest, DamagedImportLeavesNothingAndTheFixedFileOfTheSameNameApplies)
{
    pm->initThemes();
    const std::string sound = readFile(resources + "/themes/Quorvel_Seaside.qvt");
    const std::string css = "body { color: red; }";
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"no descriptor", zipOf({{"theme/theme.css", css}})},
        {"descriptor that is no JSON",
         zipOf({{"descriptor.json", "{ nope"}, {"theme/theme.css", css}})},
        {"descriptor without the root key",
         zipOf({{"descriptor.json",
                 R"({"description":{"display_name":"Mine","theme_css":"theme.css"}})"},
                {"theme/theme.css", css}})},
        {"truncated", sound.substr(0, sound.size() / 2)},
    };
    const std::string file = form("Mine.qvt");
    const std::vector<std::string> themesBefore = qvplatformtest::treeOf(userDir() + "/themes");
    const std::vector<std::string> workingBefore = qvplatformtest::treeOf(workDir() + "/theme");
    const std::string cssBefore = workingCss();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A usable descriptor an earlier file of that stem left behind.
        writeFile(thumbsDir() + "/Mine/descriptor.json",
                  R"({"tarnwick_theme_manifest":{"description":{"display_name":"Stale",)"
                  R"("theme_css":"theme.css"},"preview":{"main":"main.png"}}})");
        writeFile(file, c.bytes);

        EXPECT_FALSE(pm->importTheme(wx(file)).installed());
        EXPECT_EQ(themesBefore, qvplatformtest::treeOf(userDir() + "/themes"));
        EXPECT_EQ(pm->getThemeDisplayName("Mine.qvt"), "");

        // Asked to apply it anyway, the form keeps its theme.
        pm->openThemeOK(installed("Mine.qvt"), true);
        EXPECT_EQ(workingBefore, qvplatformtest::treeOf(workDir() + "/theme"));
        EXPECT_EQ(cssBefore, workingCss());
        EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
        EXPECT_FALSE(pm->isThereUndo());
        EXPECT_EQ(gui.count("applyTheme"), 0u);
    }

    writeFile(file, sound);
    EXPECT_TRUE(pm->importTheme(wx(file)).installed());
    EXPECT_EQ(sound, readFile(userDir() + "/themes/Mine.qvt"));
    EXPECT_EQ(pm->getThemeDisplayName("Mine.qvt"), "Seaside (2)");
    pm->openThemeOK(installed("Mine.qvt"), true);
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Seaside.qvt"));
    EXPECT_EQ(pm->GetThemeName(), "Mine.qvt");
    EXPECT_EQ(gui.lastCall("applyTheme").args[0], "theme.css");
}

TEST_F(RealThemesTest, ThemeFileDamagedInPlaceIsNotApplied)
{
    pm->initThemes();
    const std::string sound = readFile(resources + "/themes/Quorvel_Seaside.qvt");
    writeFile(userDir() + "/themes/Broken.qvt", sound.substr(0, sound.size() - 40));
    const std::vector<std::string> workingBefore = qvplatformtest::treeOf(workDir() + "/theme");

    pm->openThemeOK(installed("Broken.qvt"), true);

    EXPECT_EQ(workingBefore, qvplatformtest::treeOf(workDir() + "/theme"));
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Default_Responsive.qvt"));
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    EXPECT_EQ(gui.count("applyTheme"), 0u);
    EXPECT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_FALSE(pm->isThereUndo());
}

TEST_F(RealThemesTest, AppliedThemeIsUndoneAndRedoneInTheWorkingFolder)
{
    pm->initThemes();
    ASSERT_NE(themeCss("Quorvel_Seaside.qvt"), themeCss("Quorvel_Default_Responsive.qvt"));

    pm->openThemeOK(installed("Quorvel_Seaside.qvt"), true);
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Seaside.qvt"));
    EXPECT_EQ(gui.lastCall("applyTheme").args[0], "theme.css");
    EXPECT_EQ(gui.count("displayResponsiveAlert"), 1u);
    EXPECT_TRUE(pm->isThereChanges());

    EXPECT_EQ(pm->undo(), "");
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Default_Responsive.qvt"));
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    EXPECT_FALSE(pm->isThereUndo());

    EXPECT_EQ(pm->redo(), "");
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Seaside.qvt"));
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    EXPECT_EQ(pm->getImagesForThemeFolder(), wx(userDir() + "/Images/Themes/Seaside"));
}

// While the page applies a theme it asks which theme is in use, for the
// type it shows: it hears of the theme being applied, by a choice, an undo
// or a redo.
TEST_F(RealThemesTest, ThePageApplyingAThemeHearsItsType)
{
    pm->initThemes();
    std::vector<std::string> typesHeard;
    gui.setOnCall([&](const RecordedCall& call) {
        if (call.name == "applyTheme")
            typesHeard.push_back(utf8(pm->getThemeType(pm->GetThemeName())));
    });

    pm->openThemeOK(installed("Quorvel_Dark_Grey.qvt"), true);
    pm->openThemeOK(installed("Quorvel_Seaside.qvt"), true);
    pm->undo();
    pm->redo();
    gui.setOnCall(nullptr);

    EXPECT_EQ(typesHeard,
              (std::vector<std::string>{"standard", "responsive", "standard", "responsive"}));
}

TEST_F(RealThemesTest, AThemeUndoOrRedoThatCannotApplyKeepsTheThemeOnScreenAndItsPath)
{
    pm->initThemes();
    const std::string themes = userDir() + "/themes/";
    const std::string seaside = readFile(themes + "Quorvel_Seaside.qvt");
    const std::string responsive = readFile(themes + "Quorvel_Default_Responsive.qvt");
    // A theme file damaged since the step was taken cannot be applied: the
    // theme on the screen stays, and so does the path the project is saved
    // with.
    const auto refusedKeeps = [&](const std::string& damaged, const std::string& sound,
                                  const std::function<wxString()>& step, const char* shown) {
        SCOPED_TRACE(damaged);
        writeFile(themes + damaged, sound.substr(0, sound.size() - 40));
        gui.clear();
        EXPECT_EQ(step(), "");
        EXPECT_EQ(gui.count("displayAlert"), 1u);
        EXPECT_EQ(gui.count("applyTheme"), 0u);
        EXPECT_EQ(workingCss(), themeCss(shown));
        EXPECT_EQ(pm->GetThemeName(), shown);
        writeFile(themes + damaged, sound);
    };

    // Redo to a theme damaged since.
    pm->openThemeOK(installed("Quorvel_Seaside.qvt"), true);
    ASSERT_EQ(pm->undo(), "");
    ASSERT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    refusedKeeps(
        "Quorvel_Seaside.qvt", seaside, [&] { return pm->redo(); },
        "Quorvel_Default_Responsive.qvt");

    // Undo back to a theme damaged since.
    pm->openThemeOK(installed("Quorvel_Seaside.qvt"), true);
    ASSERT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    refusedKeeps(
        "Quorvel_Default_Responsive.qvt", responsive, [&] { return pm->undo(); },
        "Quorvel_Seaside.qvt");

    // What is saved names the theme on the screen.
    saved("Kept.qv");
    EXPECT_EQ(member(form("Kept.qv"), "theme.data"), "Quorvel_Seaside.qvt");
}

TEST_F(RealThemesTest, OldThemeNameAppliesTheRenamedTheme)
{
    pm->initThemes();
    pm->openThemeOK(wx(userDir() + "/themes/transparent.qvt"), true);
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Transparent.qvt");
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Transparent.qvt"));
}

TEST_F(RealThemesTest, ThemeTravelsWithTheProjectByName)
{
    pm->initThemes();
    pm->openThemeOK(installed("Quorvel_Seaside.qvt"), true);
    saved("Order.qv");
    EXPECT_EQ(member(form("Order.qv"), "theme.data"), "Quorvel_Seaside.qvt");
    for (const std::string& entry : members(form("Order.qv")))
        EXPECT_NE(entry.rfind("theme/", 0), 0u) << entry; // no theme files in the archive

    pm->newProject();
    ASSERT_EQ(workingCss(), readFile(resources + "/theme/theme.css"));
    pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Seaside.qvt"));
    EXPECT_FALSE(pm->isThereUndo());
}

// A different theme package under the file name of an installed theme, as
// one received from someone else may be: the installed theme, and the
// projects that use it, keep their looks; the new one is installed beside it
// under names of its own, kept from run to run; the same package again
// changes nothing.
TEST_F(RealThemesTest, AnImportNeverChangesTheLookOfAProjectsTheme)
{
    pm->initThemes();
    const std::string installedFile = userDir() + "/themes/Quorvel_Seaside.qvt";
    const std::string seaside = readFile(installedFile);
    pm->openThemeOK(installed("Quorvel_Seaside.qvt"), true);
    saved("Order.qv");
    ASSERT_EQ(member(form("Order.qv"), "theme.data"), "Quorvel_Seaside.qvt");

    // Another, dark Seaside: the same display name, other looks.
    const std::string dark = "body { background: #111; }";
    const std::string other = form("received/Quorvel_Seaside.qvt");
    writeFile(other, zipOf({{"descriptor.json", R"({"tarnwick_theme_manifest":{"description":)"
                                                R"({"display_name":"Seaside","theme_css":)"
                                                R"("theme.css","type":"standard"},)"
                                                R"("preview":{"main":"dark.png"}}})"},
                            {"dark.png", "dark picture"},
                            {"theme/theme.css", dark},
                            {"Resources/night.png", "night"}}));

    const ThemeImport imported = pm->importTheme(wx(other));

    ASSERT_EQ(imported.outcome, ThemeImport::InstalledBeside);
    EXPECT_EQ(imported.themeName, "Quorvel_Seaside(1).qvt");
    EXPECT_EQ(imported.displayName, "Seaside (2)");
    EXPECT_EQ(imported.takenName, "Quorvel_Seaside.qvt");
    EXPECT_EQ(imported.takenDisplayName, "Seaside");
    EXPECT_TRUE(seaside == readFile(installedFile)) << "the installed Seaside was written over";
    EXPECT_EQ(readFile(other), readFile(userDir() + "/themes/Quorvel_Seaside(1).qvt"));
    EXPECT_EQ(pm->getThemeDisplayName("Quorvel_Seaside.qvt"), "Seaside");
    EXPECT_EQ(readFile(userDir() + "/Images/Themes/Seaside (2)/night.png"), "night");
    EXPECT_EQ(readFile(thumbsDir() + "/Quorvel_Seaside(1)/main.png"), "dark picture");
    const wxString notice = pm->themeImportNotice(imported);
    EXPECT_NE(notice.find("\"Seaside (2)\""), wxString::npos) << notice;
    EXPECT_NE(notice.find("\"Quorvel_Seaside.qvt\""), wxString::npos) << notice;

    // The project opens in Seaside.
    pm->newProject();
    pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Seaside.qvt"));
    // The new theme applies as itself.
    pm->openThemeOK(installed("Quorvel_Seaside(1).qvt"), true);
    EXPECT_EQ(workingCss(), dark);

    // The same package again changes nothing, and says where it is.
    const std::vector<std::string> themesBefore = qvplatformtest::treeOf(userDir() + "/themes");
    const ThemeImport again = pm->importTheme(wx(other));
    EXPECT_EQ(again.outcome, ThemeImport::AlreadyInstalled);
    EXPECT_EQ(again.themeName, "Quorvel_Seaside(1).qvt");
    EXPECT_EQ(again.displayName, "Seaside (2)");
    EXPECT_EQ(themesBefore, qvplatformtest::treeOf(userDir() + "/themes"));
    // So does the shipped one.
    writeFile(form("shipped/Quorvel_Seaside.qvt"), seaside);
    EXPECT_EQ(pm->importTheme(wx(form("shipped/Quorvel_Seaside.qvt"))).outcome,
              ThemeImport::AlreadyInstalled);
    EXPECT_EQ(themesBefore, qvplatformtest::treeOf(userDir() + "/themes"));

    // The next run shows both under the same names.
    ProjectManager next(files.get(), &gui, "en");
    next.initThemes();
    EXPECT_EQ(next.getThemeDisplayName("Quorvel_Seaside.qvt"), "Seaside");
    EXPECT_EQ(next.getThemeDisplayName("Quorvel_Seaside(1).qvt"), "Seaside (2)");
}

TEST_F(RealThemesTest, ProjectWhoseThemeIsNotInstalledAsksTheUser)
{
    const std::string path = form("Lost.qv");
    writeFile(path, qvplatformtest::makeZip({{"container.data", "<form>lost</form>"},
                                             {"settings.json", "{}"},
                                             {"theme.data", "Somebody_Elses.qvt"}}));
    pm->openProjectOK(wx(path), "Lost.qv", false);
    EXPECT_EQ(gui.lastCall("displayOpenThemeNotFound").args,
              Args{wx(userDir() + "/themes/Somebody_Elses.qvt")});
    EXPECT_EQ(gui.count("applyTheme"), 0u);
    EXPECT_EQ(pm->projectName(false), "Lost");
}

// A theme of an older version that the application does not ship, in the
// person's themes folder from before: kept at the start, applied for the
// project that names it, and still named when the project is saved. Once
// the present file is installed, that one is applied.
TEST_F(RealThemesTest, AnOlderThemeWithoutItsPresentFileIsKeptAndApplied)
{
    const std::string skyCss = ".qv-form-container { background: #bfe3ff; }";
    const std::string sky =
        zipOf({{"descriptor.json", R"({"tarnwick_theme_manifest":{"description":{"display_name":)"
                                   R"("Sky","theme_css":"theme.css","type":"standard"},)"
                                   R"("preview":{"main":"sky.png"}}})"},
               {"sky.png", "picture"},
               {"theme/theme.css", skyCss}});
    writeFile(userDir() + "/themes/sky.qvt", sky);
    ASSERT_NO_FATAL_FAILURE(projectNaming("Clouds.qv", "sky.qvt"));
    pm->newProject();
    gui.clear();
    // The next start prepares the user data folders again.
    FileSystem restarted("en");
    ASSERT_EQ(sky, readFile(userDir() + "/themes/sky.qvt"));

    pm->openProjectOK(wx(form("Clouds.qv")), "Clouds.qv", false);
    EXPECT_EQ(gui.count("displayAlert"), 0u);
    EXPECT_EQ(gui.count("displayOpenThemeNotFound"), 0u);
    EXPECT_EQ(pm->GetThemeName(), "sky.qvt");
    EXPECT_EQ(workingCss(), skyCss);
    saved("Clouds saved.qv");
    EXPECT_EQ(member(form("Clouds saved.qv"), "theme.data"), "sky.qvt");

    // The present Sky installed (an update, an import): it is the theme.
    const std::string present = readFile(resources + "/themes/Quorvel_Seaside.qvt");
    writeFile(userDir() + "/themes/Quorvel_Sky.qvt", present);
    pm->newProject();
    pm->openProjectOK(wx(form("Clouds.qv")), "Clouds.qv", false);
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Sky.qvt");
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Seaside.qvt"));
}

// A project whose theme cannot be applied (not installed here, damaged, an
// older name with neither file) keeps the looks on the screen and, saved,
// still names its theme; the person picking another theme changes that,
// and the missing one, once installed, can be picked and applies.
TEST_F(RealThemesTest, AProjectWhoseThemeCannotBeAppliedStillNamesItWhenSaved)
{
    pm->initThemes();
    const std::string seaside = readFile(resources + "/themes/Quorvel_Seaside.qvt");
    writeFile(userDir() + "/themes/Broken.qvt", seaside.substr(0, seaside.size() - 40));
    const struct {
        const char* theme;
        const char* told; // what the person is told
    } cases[] = {
        {"Somebody_Elses.qvt", "displayOpenThemeNotFound"},
        {"Broken.qvt", "displayAlert"},
        {"terminal.qvt", "displayAlert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        pm->newProject();
        pm->openThemeOK(installed("Quorvel_Dark_Grey.qvt"), false);
        const std::string before = workingCss();
        ASSERT_NO_FATAL_FAILURE(projectNaming("Lost.qv", c.theme));
        gui.clear();
        pm->openProjectOK(wx(form("Lost.qv")), "Lost.qv", false);
        EXPECT_EQ(gui.count(c.told), 1u);
        EXPECT_EQ(gui.count("applyTheme"), 0u);
        EXPECT_EQ(before, workingCss());

        // Under new names, so that each save is seen written.
        saved("Kept.qv");
        EXPECT_EQ(member(form("Kept.qv"), "theme.data"), c.theme);
        pm->openProjectOK(wx(form("Kept.qv")), "Kept.qv", false);
        saved("Kept again.qv");
        EXPECT_EQ(member(form("Kept again.qv"), "theme.data"), c.theme);
        fs::remove(form("Kept.qv"));
        fs::remove(form("Kept again.qv"));
    }

    // The person picks another theme: the project names that one.
    pm->openThemeOK(installed("Quorvel_Seaside.qvt"), true);
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Seaside.qvt"));
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    saved("Picked.qv");
    EXPECT_EQ(member(form("Picked.qv"), "theme.data"), "Quorvel_Seaside.qvt");

    // The missing theme installed later, then picked, is applied, though
    // the project named it all along.
    pm->newProject();
    ASSERT_NO_FATAL_FAILURE(projectNaming("Lost.qv", "Somebody_Elses.qvt"));
    pm->openProjectOK(wx(form("Lost.qv")), "Lost.qv", false);
    ASSERT_EQ(pm->GetThemeName(), "Somebody_Elses.qvt");
    writeFile(userDir() + "/themes/Somebody_Elses.qvt",
              readFile(resources + "/themes/Quorvel_Transparent.qvt"));
    gui.clear();
    pm->openThemeOK(installed("Somebody_Elses.qvt"), true);
    EXPECT_EQ(gui.count("applyTheme"), 1u);
    EXPECT_EQ(workingCss(), themeCss("Quorvel_Transparent.qvt"));
}

// ---------------------------------------------------------------------------
// Email templates

class RealEmailTest : public RealProjectTest {
protected:
    TLVTemplatesAdapter& templates() { return *pm->tlvTemplatesAdapter(); }
    std::string notifications() const { return userDir() + "/Notifications"; }
    std::string workingEmail() const { return readFile(workDir() + "/notification/email.html"); }
};

TEST_F(RealEmailTest, StagedTemplateIsAppliedToTheWorkingEmail)
{
    const std::string body = templates().applyNotifTLVTemplate("plain").utf8_string();
    EXPECT_FALSE(body.empty());
    EXPECT_EQ(workingEmail(), body);
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args[0], "plain");

    // A designed template brings its whole design along.
    templates().applyNotifTLVTemplate("designer");
    EXPECT_TRUE(fs::exists(workDir() + "/notification/email.tlv"));
    EXPECT_TRUE(fs::exists(workDir() + "/notification/elements.json"));
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args[2], "true");
}

TEST_F(RealEmailTest, ImportedArchiveIsInstalledAndApplied)
{
    const std::string archive = form("Fancy.qve");
    fs::copy_file(resources + "/Notifications/en/designer.qve", archive);

    const wxString key = templates().importEmailNotificationOK(wx(archive));

    EXPECT_EQ(key, "Fancy");
    EXPECT_TRUE(fs::exists(notifications() + "/Fancy.qve"));
    EXPECT_EQ(workingEmail(), member(archive, "email.html"));
    // The archive is the built-in one's: its name is taken, so it gets a
    // number, in the name file too.
    ASSERT_EQ(member(archive, "name.txt"), "Designer");
    EXPECT_EQ(readFile(notifications() + "/Fancy.txt"), "Designer (2)");
    EXPECT_EQ(templates().getNotifNameForKey("Fancy"), "Designer (2)");
    EXPECT_EQ(templates().getNotifNameForKey("designer"), "Designer");

    // The same archive again gets a free key and a name of its own.
    EXPECT_EQ(templates().importEmailNotificationOK(wx(archive)), "Fancy(1)");
    EXPECT_EQ(templates().getNotifNameForKey("Fancy(1)"), "Designer (3)");
}

TEST_F(RealEmailTest, ArchiveThatIsNoEmailTemplateCopiesNothing)
{
    const std::vector<std::string> before = qvplatformtest::treeOf(notifications());
    writeFile(form("Broken.qve"), "not a zip");
    writeFile(form("Empty.qve"), qvplatformtest::makeZip({{"name.txt", "No body"}}));

    EXPECT_EQ(templates().importEmailNotificationOK(wx(form("Broken.qve"))), "");
    EXPECT_EQ(templates().importEmailNotificationOK(wx(form("Empty.qve"))), "");
    EXPECT_EQ(qvplatformtest::treeOf(notifications()), before);
}

TEST_F(RealEmailTest, CreatedTemplateIsRenamedAndRemoved)
{
    const wxString key = templates().newNotifTemplate("Our mail", "<p>Hello</p>", "");
    ASSERT_EQ(key, "custom-code");
    EXPECT_EQ(readFile(notifications() + "/custom-code.html"), "<p>Hello</p>");
    EXPECT_EQ(readFile(notifications() + "/custom-code.txt"), "Our mail");
    EXPECT_EQ(workingEmail(), "<p>Hello</p>");

    templates().renameNotifTemplate(key, "Renamed mail");
    EXPECT_EQ(readFile(notifications() + "/custom-code.txt"), "Renamed mail");
    EXPECT_EQ(templates().getNotifNameForKey(key), "Renamed mail");

    templates().removeNotifTemplate(key);
    EXPECT_FALSE(fs::exists(notifications() + "/custom-code.html"));
    EXPECT_FALSE(fs::exists(notifications() + "/custom-code.txt"));
    EXPECT_EQ(templates().getNotifNameForKey(key), "");

    // Confirmations work the same way, in their own folder.
    EXPECT_EQ(templates().newAutoTemplate("Thanks", "<p>Thanks</p>", "thanks-mail"), "thanks-mail");
    EXPECT_EQ(readFile(userDir() + "/Confirmations/thanks-mail.html"), "<p>Thanks</p>");
    EXPECT_EQ(readFile(workDir() + "/autoresponse/email.html"), "<p>Thanks</p>");
}

TEST_F(RealEmailTest, ProjectsOwnEmailBecomesAnInstalledTemplateWhenOpened)
{
    EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
    email.notification_message.custom.key = "only-in-the-project";
    email.notification_message.custom.body = "<p>Our own email</p>";
    pm->formSettingsAdapter()->setEmailSettings(&email);
    saved("Shop.qv");
    pm->newProject();

    pm->openProjectOK(wx(form("Shop.qv")), "Shop.qv", false);

    const wxString key =
        pm->formSettingsAdapter()->getEmailSettings()->notification_message.custom.key;
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(readFile(notifications() + "/" + utf8(key) + ".html"), "<p>Our own email</p>");
    EXPECT_EQ(templates().getNotifNameForKey(key), "Shop");
    EXPECT_EQ(workingEmail(), "<p>Our own email</p>");
}

// A project saved with a template of the user's that was then removed, its
// key taken by another template: opened again, and once more unsaved, it
// keeps its own email, unchanged, and the other template stays as it is.
TEST_F(RealEmailTest, ProjectKeepsItsOwnEmailWhateverTemplateTookItsKey)
{
    const wxString mine = templates().newNotifTemplate("MyNote", "<p>MINE</p>", "designer");
    ASSERT_EQ(mine, "designer(1)");
    EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
    email.notification_message.custom.key = mine;
    email.notification_message.custom.body = "<p>MINE</p>";
    pm->formSettingsAdapter()->setEmailSettings(&email);
    saved("Mine.qv");
    templates().removeNotifTemplate(mine);
    ASSERT_EQ(templates().newNotifTemplate("Other", "<p>OTHER</p>", "designer"), mine);
    pm->newProject();

    wxString own;
    for (const char* opening : {"first", "again, unsaved"}) {
        SCOPED_TRACE(opening);
        pm->openProjectOK(wx(form("Mine.qv")), "Mine.qv", false);
        const EmailSettings::CustomMessage& custom =
            pm->formSettingsAdapter()->getEmailSettings()->notification_message.custom;
        EXPECT_EQ(custom.body, "<p>MINE</p>");
        EXPECT_NE(custom.key, mine);
        if (own.empty())
            own = custom.key;
        EXPECT_EQ(custom.key, own);
        EXPECT_EQ(templates().getNotifNameForKey(custom.key), "Mine");
        EXPECT_EQ(workingEmail(), "<p>MINE</p>");
        EXPECT_FALSE(pm->isThereChanges());
    }
    EXPECT_EQ(readFile(notifications() + "/designer(1).html"), "<p>OTHER</p>");
    EXPECT_EQ(templates().getNotifNameForKey(mine), "Other");
}

} // namespace
