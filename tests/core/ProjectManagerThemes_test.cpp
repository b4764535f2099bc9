// Themes, the templates menu, option lists, time zones and lightbox themes
// through ProjectManager, over the recording fakes.

#include "ProjectManagerTestSupport.h"

#include <string>

namespace {

using pmtest::effects;
using pmtest::namesOf;
using pmtest::ProjectManagerTest;
using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

// Builds a theme descriptor by joining strings, with nothing escaped, so the names must hold no
// quotes or backslashes. The plugins argument goes in as raw JSON and has to be a whole object, as
// the default "{}" is.
wxString descriptor(const std::string& displayName, const std::string& css, const std::string& type,
                    const std::string& preview, const std::string& plugins = "{}")
{
    return wxString::FromUTF8(R"({"tarnwick_theme_manifest":{"description":{"display_name":")" +
                              displayName + R"(","theme_css":")" + css + R"(","type":")" + type +
                              R"("},"preview":{"main":")" + preview + R"("},"plugins":)" + plugins +
                              "}}");
}

// Adds a way to make a theme known without initThemes or an import, so a test can start from a
// registered theme and look only at what applying it does.
class ThemesTest : public ProjectManagerTest {
protected:
    // Registers a theme as the themes browser knows it.
    void registered(const wxString& name, const wxString& text)
    {
        // The name includes its extension, so "Sea.qvt" gives thumbs/Sea.qvt.json. It has to equal
        // the last part of the path later passed to openThemeOK, since that is how the theme is
        // found.
        const wxString path = at("thumbs/") + name + ".json";
        fs->setFile(path, text);
        pm->addThemeSetting(path, name);
        // Registering makes file system calls of its own. They are dropped so that effects() and
        // the counts cover only the step under test.
        fs->clearCalls();
    }
};

// ---------------------------------------------------------------------------
// Applying

TEST_F(ThemesTest, ApplyingARegisteredThemeUnpacksItAndRecordsTheChange)
{
    // The slider's js and css lists should reach the page as JSON array text, which the applyTheme
    // check below spells out.
    registered("Sea.qvt", descriptor("Sea", "sea.css", "responsive", "sea.png",
                                     R"({"slider":{"js":["s.js"],"css":["s.css"]}})"));
    const wxString path = at("U/themes/Sea.qvt");

    pm->openThemeOK(path, true);

    const auto calls = effects(*fs);
    // The whole list is compared, so both the order and the absence of other effects count: the
    // theme is unpacked first, and only then is its style folder copied over the form's.
    ASSERT_EQ(namesOf(calls), (Names{"decompresTheme", "copyResources"}));
    EXPECT_EQ(calls[0].args, Args{path});
    EXPECT_EQ(calls[1].args, (Args{"12", "8"}));
    EXPECT_EQ(gui.lastCall("applyTheme").args, (Args{"sea.css", "[\"s.js\"]", "[\"s.css\"]"}));
    EXPECT_EQ(gui.count("updateThemeBrowserSelectedTheme"), 1u);
    EXPECT_EQ(gui.count("displayResponsiveAlert"), 1u);
    EXPECT_EQ(pm->GetThemeName(), "Sea.qvt");
    // The second argument of openThemeOK was true, which asks for an undo entry.
    // WithoutRecordingNoUndoEntryIsMade covers false.
    EXPECT_TRUE(pm->isThereUndo());
}

TEST_F(ThemesTest, ApplyingTheThemeInUseDoesNothing)
{
    // This is the theme a new form starts with, so choosing it is no change. The empty path
    // further down has to be ignored in the same way.
    pm->openThemeOK(at("U/themes/Quorvel_Default_Responsive.qvt"), true);
    EXPECT_TRUE(effects(*fs).empty());
    EXPECT_EQ(gui.count("applyTheme"), 0u);
    EXPECT_FALSE(pm->isThereUndo());

    pm->openThemeOK("", true);
    EXPECT_TRUE(effects(*fs).empty());
}

TEST_F(ThemesTest, AThemeThatDoesNotUnpackLeavesTheFormsThemeAsItIs)
{
    registered("Sea.qvt", descriptor("Sea", "sea.css", "responsive", "sea.png"));
    // Three tries with the same theme follow: unpacking fails, then copying fails, then both work.
    // A failed try must not leave Sea.qvt marked as the theme in use, or the last try would be
    // skipped as no change.
    fs->setResult("decompresTheme", false);

    pm->openThemeOK(at("U/themes/Sea.qvt"), true);

    // The working style folder is not replaced from what did not unpack.
    EXPECT_EQ(namesOf(effects(*fs)), Names{"decompresTheme"});
    EXPECT_EQ(gui.count("applyTheme"), 0u);
    EXPECT_EQ(gui.count("updateThemeBrowserSelectedTheme"), 0u);
    EXPECT_TRUE(gui.lastCall("displayAlert").args.at(0).Contains("Sea.qvt"));
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    EXPECT_FALSE(pm->isThereUndo());

    // Unpacked, but its style folder could not be copied over the form's
    // (the copy has told the user why): nothing changes either.
    fs->setResult("decompresTheme", true);
    fs->setResult("copyResources", false);
    pm->openThemeOK(at("U/themes/Sea.qvt"), true);
    EXPECT_EQ(gui.count("applyTheme"), 0u);
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    EXPECT_FALSE(pm->isThereUndo());

    // Once it unpacks and copies, it applies.
    fs->setResult("copyResources", true);
    pm->openThemeOK(at("U/themes/Sea.qvt"), true);
    // The recorded calls were not cleared between the tries, so a count of 1 means that only the
    // last of the three reached the page.
    EXPECT_EQ(gui.count("applyTheme"), 1u);
    EXPECT_EQ(pm->GetThemeName(), "Sea.qvt");
}

TEST_F(ThemesTest, WithoutRecordingNoUndoEntryIsMade)
{
    registered("Sea.qvt", descriptor("Sea", "sea.css", "standard", "sea.png"));
    // With false the theme still reaches the page, but the form gets neither an undo entry nor the
    // mark of unsaved changes.
    pm->openThemeOK(at("U/themes/Sea.qvt"), false);
    EXPECT_EQ(gui.count("applyTheme"), 1u);
    EXPECT_FALSE(pm->isThereUndo());
    EXPECT_FALSE(pm->isThereChanges());
    EXPECT_EQ(gui.count("displayResponsiveAlert"), 0u); // a standard theme
}

TEST_F(ThemesTest, UnregisteredThemeAppliesAsItsOwnDescriptorSaysWithoutRegistering)
{
    // Stands for the descriptor found in the unpacked theme. The manager reads it there because no
    // theme named Loose.qvt has been registered.
    fs->setFile(fs->pathTo(PathCompresDescriptor, false),
                descriptor("Loose", "loose.css", "responsive", "l.png"));
    pm->openThemeOK(at("Downloads/Loose.qvt"), false);

    // The descriptor has an empty plugins object, and the page then gets empty text for scripts
    // and styles, not "[]".
    EXPECT_EQ(gui.lastCall("applyTheme").args, (Args{"loose.css", "", ""}));
    EXPECT_EQ(pm->getThemeDisplayName("Loose.qvt"), "");
    // Not registered, so its type is unknown: no responsive hint.
    EXPECT_EQ(gui.count("displayResponsiveAlert"), 0u);
    // The descriptor calls itself responsive, so a true answer here would mean that applying the
    // theme had added it to the registered ones.
    EXPECT_FALSE(pm->themesFoundForType("responsive"));
}

TEST_F(ThemesTest, OldThemeNamesApplyTheRenamedFileFromTheSameFolder)
{
    // Only the file name is replaced: U/themes/Blank.qvt becomes U/themes/Quorvel_Blank.qvt, in
    // the folder that was given.
    pm->openThemeOK(at("U/themes/Blank.qvt"), true);
    const wxString renamed = at("U/themes/Quorvel_Blank.qvt");
    EXPECT_EQ(fs->lastCall("decompresTheme").args, Args{renamed});
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Blank.qvt");

    // The undo entry holds the new name too.
    pm->undo();
    // Cleared after undo, so that the unpacking checked next can only come from redo.
    fs->clearCalls();
    pm->redo();
    EXPECT_EQ(fs->lastCall("decompresTheme").args, Args{renamed});

    // Once renamed, the old name is the theme in use.
    fs->clearCalls();
    // Capitals make no difference to the renaming: BLANK.qvt also becomes Quorvel_Blank.qvt. That
    // is the theme in use after redo, so nothing is unpacked.
    pm->openThemeOK(at("U/themes/BLANK.qvt"), true);
    EXPECT_EQ(fs->count("decompresTheme"), 0u);
}

TEST_F(ThemesTest, ResponsiveHintFollowsThePreference)
{
    registered("Sea.qvt", descriptor("Sea", "sea.css", "responsive", "sea.png"));
    // Asserted because the test would prove nothing if the preference were not stored. With it
    // left alone, applying a responsive theme shows the hint, as the first test checks.
    ASSERT_TRUE(pm->settingsAdapter()->setShowResponsiveTheme(false));
    pm->openThemeOK(at("U/themes/Sea.qvt"), true);
    EXPECT_EQ(gui.count("displayResponsiveAlert"), 0u);
}

// ---------------------------------------------------------------------------
// Loading and importing

TEST_F(ThemesTest, InitThemesRegistersEveryReadableDescriptorAndPreparesItsPictures)
{
    // B is handed over before A, but the expected pictures start with A: themes are handled in
    // order of name, not in the order the file system lists them.
    fs->setFile(at("thumbs/B/descriptor.json"), descriptor("Beta", "b.css", "standard", "b.png"));
    fs->setFile(at("thumbs/A/descriptor.json"),
                descriptor("Alpha", "a.css", "responsive", "a.png"));
    // A descriptor that does not parse is passed over. The two readable ones must still be
    // registered.
    fs->setFile(at("thumbs/Bad/descriptor.json"), "{ not json");
    fs->setThemeDescriptors({{at("thumbs/B/descriptor.json"), "B.qvt"},
                             {at("thumbs/A/descriptor.json"), "A.qvt"},
                             {at("thumbs/Bad/descriptor.json"), "Bad.qvt"}});

    pm->initThemes();

    // Both kinds of call go into one list so that their order is checked too. Each theme gets its
    // thumbnail, from the preview picture's name, and then its resources, under its display name.
    std::vector<Args> pictures;
    for (const auto& call : fs->calls())
        if (call.name == "populateThumbsImages" || call.name == "populateThemeResources")
            pictures.push_back(call.args);
    EXPECT_EQ(pictures,
              (std::vector<Args>{
                  {"A.qvt", "a.png"}, {"A.qvt", "Alpha"}, {"B.qvt", "b.png"}, {"B.qvt", "Beta"}}));
    EXPECT_EQ(pm->getThemeDisplayName("A.qvt"), "Alpha");
    EXPECT_EQ(pm->getThemeType("B.qvt"), "standard");
    EXPECT_TRUE(pm->themesFoundForType("responsive"));

    // Asking about names that are not registered registers nothing.
    EXPECT_EQ(pm->getThemeDisplayName("Bad.qvt"), "");
    EXPECT_EQ(pm->getThemeType("Nope.qvt"), "");
    // If the two questions above had left blank entries behind, a theme with an empty type would
    // now be found.
    EXPECT_FALSE(pm->themesFoundForType(""));
}

struct ImportCase {
    const char* name;
    const char* descriptorText; // what the thumbnails folder holds for the stem
    bool answered;              // the file system answered with the installed path
    bool installed;             // and the file is there
    // True only when the descriptor is usable, the file system answered and the file is there.
    // Each of the other cases breaks one of these.
    bool imported;
};

std::ostream& operator<<(std::ostream& out, const ImportCase& c)
{
    return out << c.name;
}

class ImportThemeTest : public ThemesTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportThemeTest, RegistersOnlyUsableThemesThatAreInstalled)
{
    const wxString installed = at("U/themes/Mine.qvt");
    const wxString extracted = at("thumbs/Mine/descriptor.json");
    fs->setThemeDescriptor(installed, {extracted, "Mine.qvt"});
    fs->setFile(extracted, wxString::FromUTF8(GetParam().descriptorText));
    // The descriptor is in place whether or not there is an answer, so a refused import must not
    // be registered on the strength of that file alone.
    if (GetParam().answered)
        fs->setAnswer("importTheme", installed);
    fs->setExists(installed, GetParam().installed);

    // The chosen file lies outside the themes folder. Its path is only passed on to the file
    // system, and what gets registered is the installed path that comes back.
    EXPECT_EQ(pm->importTheme("/home/me/Mine.qvt").installed(), GetParam().imported);

    EXPECT_EQ(fs->lastCall("importTheme").args, Args{"/home/me/Mine.qvt"});
    if (GetParam().imported) {
        EXPECT_EQ(fs->lastCall("populateThumbsImages").args, (Args{"Mine.qvt", "mine.png"}));
        EXPECT_EQ(fs->lastCall("populateThemeResources").args, (Args{"Mine.qvt", "Mine"}));
        EXPECT_EQ(pm->getThemeDisplayName("Mine.qvt"), "Mine");
        EXPECT_TRUE(pm->themesFoundForType("responsive"));
    } else {
        // Nothing registered, so the themes browser offers nothing to apply.
        EXPECT_EQ(pm->getThemeDisplayName("Mine.qvt"), "");
        EXPECT_FALSE(pm->themesFoundForType("responsive"));
        EXPECT_EQ(fs->count("populateThumbsImages"), 0u);
        EXPECT_EQ(fs->count("populateThemeResources"), 0u);
    }
}

// It has no plugins entry, so that part is optional. Most of the refused descriptors below differ
// from it in one place, which shows what caused the refusal.
const char* const kUsable =
    R"({"tarnwick_theme_manifest":{"description":{"display_name":"Mine",
       "theme_css":"mine.css","type":"responsive"},"preview":{"main":"mine.png"}}})";

// The display name becomes a folder under U/Images/Themes, so "../../x" would lead to U/x, outside
// that folder. Such a descriptor is refused whole, not registered under a corrected name.
INSTANTIATE_TEST_SUITE_P(
    Imports, ImportThemeTest,
    ::testing::Values(
        ImportCase{"usable", kUsable, true, true, true},
        ImportCase{"no style sheet",
                   R"({"tarnwick_theme_manifest":{"description":{"display_name":"Mine",
                      "type":"responsive"},"preview":{"main":"mine.png"}}})",
                   true, true, false},
        ImportCase{"display name leaving its folder",
                   R"({"tarnwick_theme_manifest":{"description":{"display_name":"../../x",
                      "theme_css":"mine.css","type":"responsive"},"preview":{"main":"mine.png"}}})",
                   true, true, false},
        ImportCase{"preview that reads as an option",
                   R"({"tarnwick_theme_manifest":{"description":{"display_name":"Mine",
                      "theme_css":"mine.css","type":"responsive"},"preview":{"main":"-x.png"}}})",
                   true, true, false},
        ImportCase{"not JSON", "{ nope", true, true, false},
        ImportCase{"without the root key",
                   R"({"theme_manifest":{"description":{"display_name":"Mine",
                      "theme_css":"mine.css","type":"responsive"},"preview":{"main":"mine.png"}}})",
                   true, true, false},
        // A usable descriptor of that stem from an earlier file stands in
        // the thumbnails folder in the two cases below.
        ImportCase{"refused by the file system", kUsable, false, false, false},
        ImportCase{"answered but not installed", kUsable, true, false, false}));

// An installed theme is never written over (the file system answers with a
// free name, or with the installed file of the very same bytes), and a theme
// shown under a name another one shows gets one of its own, kept beside it.
struct OutcomeCase {
    const char* label;
    const char* file;    // the file the user chose
    const char* answer;  // the installed file's name the file system answers
    const char* display; // the display name in its descriptor
    // Follows from the file name alone. "Other.qvt" has to be shown under a changed display name
    // and is still plain Installed, because its file name was free.
    ThemeImport::Outcome outcome;
    const char* shownAs;   // its display name afterwards
    const char* takenName; // InstalledBeside: the theme left alone
    // A std::string and not a pointer like the other texts, because besideSea builds some of the
    // notices at run time and the case has to own them.
    std::string notice;
};

// The notice of a theme installed beside the Seaside of "Sea.qvt".
std::string besideSea(const std::string& shown, const std::string& file)
{
    // The names of the installed theme are fixed here, so this fits only tests that register
    // "Seaside" as Sea.qvt first.
    return "A different theme, \"Seaside\", is installed under the file name \"Sea.qvt\". It "
           "stays as it is, so the forms that use it keep their look. The imported theme has "
           "been installed beside it as \"" +
           shown + "\" (\"" + file + "\").";
}

class ThemeImportOutcomeTest : public ThemesTest,
                               public ::testing::WithParamInterface<OutcomeCase> {};

std::ostream& operator<<(std::ostream& out, const OutcomeCase& c)
{
    return out << c.label;
}

TEST_P(ThemeImportOutcomeTest, TheInstalledThemeStaysAndTheImportedOneIsNamed)
{
    const OutcomeCase& c = GetParam();
    fs->setFile(at("thumbs/Sea/descriptor.json"),
                descriptor("Seaside", "sea.css", "responsive", "sea.png"));
    fs->setThemeDescriptors({{at("thumbs/Sea/descriptor.json"), "Sea.qvt"}});
    // Registers Seaside before the import, so that the new theme meets a file name and a display
    // name already taken.
    pm->initThemes();
    const wxString answer = wxString::FromUTF8(c.answer);
    const wxString installed = at("U/themes/") + answer;
    const wxString extracted = at("thumbs/") + answer + "/descriptor.json";
    // When the answer is Sea.qvt itself, no new descriptor is supplied, and the manager has to
    // name the theme from what it already registered.
    if (answer != "Sea.qvt") {
        fs->setThemeDescriptor(installed, {extracted, answer});
        fs->setFile(extracted, descriptor(c.display, "new.css", "standard", "new.png"));
    }
    fs->setAnswer("importTheme", installed);
    fs->setExists(installed);
    // initThemes has prepared Seaside's pictures. Without clearing those calls, the zero counts
    // for a theme already installed would fail.
    fs->clearCalls();

    const ThemeImport imported = pm->importTheme(wxString::FromUTF8(c.file));

    EXPECT_EQ(imported.outcome, c.outcome);
    EXPECT_EQ(imported.themeName, answer);
    EXPECT_EQ(imported.displayName, wxString::FromUTF8(c.shownAs));
    // For a file chosen as "Sea.QVT" this is still "Sea.qvt": the taken name is given as the
    // installed theme spells it.
    EXPECT_EQ(imported.takenName, wxString::FromUTF8(c.takenName));
    EXPECT_EQ(pm->getThemeDisplayName(answer), wxString::FromUTF8(c.shownAs));
    EXPECT_EQ(pm->themeImportNotice(imported), wxString::FromUTF8(c.notice));
    // The installed theme keeps its name and its looks.
    EXPECT_EQ(pm->getThemeDisplayName("Sea.qvt"), "Seaside");
    // Importing the same theme again must write nothing: no descriptor, no given name and no
    // pictures.
    if (c.outcome == ThemeImport::AlreadyInstalled) {
        EXPECT_EQ(fs->count("populateThemeDescriptor"), 0u);
        EXPECT_EQ(fs->count("setThemeGivenName"), 0u);
        EXPECT_EQ(fs->count("populateThemeResources"), 0u);
        return;
    }
    // A name of its own is kept for the next run, any other one taken away.
    const wxString given = wxString::FromUTF8(c.shownAs) == wxString::FromUTF8(c.display)
                               ? wxString()
                               : wxString::FromUTF8(c.shownAs);
    // "Seaside" shown as "Seaside (2)" stores "Seaside (2)". "Harbour" is shown unchanged and
    // stores an empty name, which clears one left by an earlier theme of that file name.
    EXPECT_EQ(fs->lastCall("setThemeGivenName").args, (Args{answer, given}));
    // The pictures go under the name shown, not the one in the descriptor, so two themes that both
    // call themselves Seaside do not share a folder.
    EXPECT_EQ(fs->lastCall("populateThemeResources").args,
              (Args{answer, wxString::FromUTF8(c.shownAs)}));
}

// File name and display name are settled separately: Harbour gets a new file name but keeps its
// own display name, while SEASIDE keeps its file name and gains " (2)". "{2} odd" must appear in
// the notice unchanged, not be filled in as a placeholder.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ThemeImportOutcomeTest,
    ::testing::Values(
        OutcomeCase{"a new theme", "/home/me/Night.qvt", "Night.qvt", "Night",
                    ThemeImport::Installed, "Night", "",
                    "The theme \"Night\" has been imported. It is in the Theme Browser."},
        OutcomeCase{"its file name taken", "/home/me/Sea.qvt", "Sea(1).qvt", "Seaside",
                    ThemeImport::InstalledBeside, "Seaside (2)", "Sea.qvt",
                    besideSea("Seaside (2)", "Sea(1).qvt")},
        OutcomeCase{"its file name in capitals taken", "/home/me/Sea.QVT", "Sea(1).qvt", "Harbour",
                    ThemeImport::InstalledBeside, "Harbour", "Sea.qvt",
                    besideSea("Harbour", "Sea(1).qvt")},
        OutcomeCase{"its display name shown, letter case aside", "/home/me/Other.qvt", "Other.qvt",
                    "SEASIDE", ThemeImport::Installed, "SEASIDE (2)", "",
                    "The theme \"SEASIDE (2)\" has been imported. It is in the Theme Browser."},
        OutcomeCase{"a name that reads like a placeholder", "/home/me/Odd.qvt", "Odd.qvt",
                    "{2} odd", ThemeImport::Installed, "{2} odd", "",
                    "The theme \"{2} odd\" has been imported. It is in the Theme Browser."},
        OutcomeCase{"the very same theme", "/home/me/Sea.qvt", "Sea.qvt", "Seaside",
                    ThemeImport::AlreadyInstalled, "Seaside", "",
                    "This theme is installed already, as \"Seaside\" (\"Sea.qvt\"). Nothing "
                    "has been changed."}));

TEST_F(ThemesTest, AGivenDisplayNameIsShownFromTheNextRunOn)
{
    fs->setFile(at("thumbs/Sea/descriptor.json"),
                descriptor("Seaside", "sea.css", "responsive", "sea.png"));
    fs->setFile(at("thumbs/Sea(1)/descriptor.json"),
                descriptor("Seaside", "dark.css", "standard", "dark.png"));
    fs->setThemeDescriptors({{at("thumbs/Sea/descriptor.json"), "Sea.qvt"},
                             {at("thumbs/Sea(1)/descriptor.json"), "Sea(1).qvt"}});
    // Needed for the question asked before initThemes, when the manager has no list yet and has to
    // find the descriptor from the theme's installed path.
    fs->setThemeDescriptor(at("U/themes/Sea(1).qvt"),
                           {at("thumbs/Sea(1)/descriptor.json"), "Sea(1).qvt"});
    fs->setExists(at("U/themes/Sea(1).qvt"));
    // Stands for the name an import stored in an earlier run. Both descriptors still say
    // "Seaside".
    ASSERT_TRUE(fs->setThemeGivenName("Sea(1).qvt", "Seaside (2)"));

    // Asked about before the list is made, and in the list.
    EXPECT_EQ(pm->getThemeDisplayName("Sea(1).qvt"), "Seaside (2)");
    // Reading the descriptors again must not put "Seaside" back over the given name.
    pm->initThemes();
    EXPECT_EQ(pm->getThemeDisplayName("Sea(1).qvt"), "Seaside (2)");
    EXPECT_EQ(pm->getThemeDisplayName("Sea.qvt"), "Seaside");
    // Each has a picture folder of its own.
    std::vector<Args> pictures;
    for (const auto& call : fs->calls())
        if (call.name == "populateThemeResources")
            pictures.push_back(call.args);
    // Sea(1).qvt comes first because the themes go by file name and "(" sorts before ".".
    EXPECT_EQ(pictures, (std::vector<Args>{{"Sea(1).qvt", "Seaside (2)"}, {"Sea.qvt", "Seaside"}}));
}

TEST_F(ThemesTest, ThemeFoldersAndPaths)
{
    registered("Sea.qvt", descriptor("Sea Side", "sea.css", "standard", "sea.png"));
    pm->setDefaultTheme(at("U/themes/Sea.qvt"));
    EXPECT_EQ(pm->GetThemeName(), "Sea.qvt");
    // The folder is named after the display name, "Sea Side", and not after the file Sea.qvt.
    EXPECT_EQ(pm->getImagesForThemeFolder(), at("U/Images/Themes/Sea Side"));
    EXPECT_EQ(pm->getOpenThemePath("Quorvel_Default_Responsive.qvt"),
              at("U/themes/Quorvel_Default_Responsive.qvt"));
    EXPECT_EQ(pm->getThumbThemesPath(), at("thumbs"));
    EXPECT_EQ(pm->getLocalThemesPath(), at("U/themes"));

    pm->openTheme();
    EXPECT_EQ(gui.count("displayOpenTheme"), 1u);
}

// ---------------------------------------------------------------------------
// Lists

TEST_F(ProjectManagerTest, OptionListsAreListedByTitleAndUnknownTitlesJoinEmpty)
{
    EXPECT_EQ(pm->getOptionListsTitles(), "");
    fs->setOptionsListValues({{"Countries", "France\nSpain"}, {"Age", "18-25\n26-40"}});
    pm->initOptionsListMap();
    // Titles come out sorted, whatever order they were supplied in, with a line break between them
    // and none at the end.
    EXPECT_EQ(pm->getOptionListsTitles(), "Age\nCountries");
    EXPECT_EQ(pm->getValuesForListName("Countries"), "France\nSpain");

    // Asking for an unknown list is not a pure look-up: it adds the title with no values, so
    // Colours appears among the titles from then on.
    EXPECT_EQ(pm->getValuesForListName("Colours"), "");
    EXPECT_EQ(pm->getOptionListsTitles(), "Age\nColours\nCountries");

    // A reload replaces the lists.
    fs->setOptionsListValues({{"Sizes", "S\nM"}});
    pm->initOptionsListMap();
    // Neither the earlier lists nor the empty Colours entry survives the reload.
    EXPECT_EQ(pm->getOptionListsTitles(), "Sizes");
}

TEST_F(ProjectManagerTest, TimeZonesAndLightboxThemes)
{
    fs->setTimeZonesValues({{"Europe", "Europe/Paris\nEurope/Madrid"}, {"America", "X"}});
    pm->initTimeZonesMap();
    EXPECT_EQ(pm->getTimezonesTitles(), "America\nEurope");
    EXPECT_EQ(pm->getValuesForTimezoneRegion("Europe"), "Europe/Paris\nEurope/Madrid");

    pm->initColoboxThemes();
    EXPECT_EQ(pm->getColorBoxThemes(), "");
    fs->setColorBoxThemes({"Default", "Smooth Grey", "Clean White"});
    pm->initColoboxThemes();
    // Unlike option lists and time zones, these keep the order they were given in: Smooth Grey
    // stays ahead of Clean White.
    EXPECT_EQ(pm->getColorBoxThemes(), "Default\nSmooth Grey\nClean White");
}

TEST_F(ProjectManagerTest, LightboxQuestionsComeFromTheFormSettings)
{
    EXPECT_FALSE(pm->useColorbox());
    // A new form answers -1 in place of a time. Once both flags below are set, the stored 7 is
    // returned.
    EXPECT_EQ(pm->getColorboxAutotime(), -1);
    // Changes are made on a copy and handed back through setGeneralSettings, so the other general
    // settings keep their values.
    GeneralSettings general = *pm->formSettingsAdapter()->getGeneralSettings();
    general.colorboxenabled = true;
    general.colorboxautoenabled = true;
    general.colorboxautotime = 7;
    pm->formSettingsAdapter()->setGeneralSettings(&general);
    EXPECT_TRUE(pm->useColorbox());
    EXPECT_EQ(pm->getColorboxAutotime(), 7);
}

} // namespace
