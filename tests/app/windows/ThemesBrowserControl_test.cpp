// The themes browser's controller over the real project core and the shipped
// themes: filling, the places the titles take, the filters, selecting the
// loaded theme, applying a chosen one (with its undo entry), importing a
// theme file, and the window's other controls.

#include "IFileSystem.h"
#include "ThemesBrowserFixture.h"

using namespace themestest;
using qvwindows::FilterAll;
using qvwindows::FilterResponsive;
using qvwindows::FilterStandard;
using qvwindows::GridMove;
using qvwindows::ThemesGridLayout;
using Titles = std::vector<std::string>;

namespace {

// Later tests use positions in this list as plain numbers. The responsive themes are at 0, 2 and
// 5, the standard ones at 1, 3 and 4; adding or moving a shipped theme changes those numbers too.
const Titles kShippedOrder = {
    "Default - Responsive", "Default", "Transparent", "Blank", "Dark Grey", "Seaside"};

TEST_F(ThemesBrowserTest, FirstShowingFillsTheListFromTheThumbnailsOnce)
{
    // Launching makes the controller but no window yet. The window and the list both wait for the
    // first showWindow.
    launch();
    EXPECT_FALSE(control->isInit());
    EXPECT_EQ(0, viewsMade);

    control->showWindow();

    EXPECT_TRUE(control->isInit());
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(kShippedOrder, shownTitles());
    // Each item's preview is the thumbnail the core extracted, named after
    // its theme file.
    for (const qvwindows::ThemesBrowserItem& item : control->items()) {
        EXPECT_TRUE(fs::exists(item.path.utf8_string())) << item.path;
        // The thumbnail's folder name is the item's identity, and the theme file is found from it:
        // a folder Quorvel_Seaside belongs to Quorvel_Seaside.qvt.
        EXPECT_TRUE(item.path.EndsWith("/" + item.imageUID() + "/main.png")) << item.path;
        EXPECT_TRUE(fs::exists(resources + "/themes/" + item.themeFileName().utf8_string()))
            << item.themeFileName();
        EXPECT_EQ(pm->getThemeType(item.themeFileName()), item.type);
    }
    // The loaded theme is selected and scrolled to.
    EXPECT_EQ(0, control->selectedIndex());
    // Stops the test before back() is called on an empty vector, which would be undefined.
    ASSERT_FALSE(view.scrolls.empty());
    EXPECT_EQ(0u, view.scrolls.back());
    // These log lines stand for one filling of the list, so counting them again after the second
    // showing proves that nothing was read twice.
    EXPECT_EQ(1u, desktop.logged("Initial date: ").size());
    const std::vector<wxString> finish = desktop.logged("Finish date: ");
    ASSERT_EQ(1u, finish.size());
    EXPECT_TRUE(finish[0].EndsWith("Number of themes:6")) << finish[0];

    // Showing again neither refills nor makes another window.
    control->hideThemesWindow();
    EXPECT_FALSE(view.visible);
    control->showWindow();
    EXPECT_EQ(1, viewsMade);
    EXPECT_EQ(6u, control->items().size());
    EXPECT_EQ(1u, desktop.logged("Finish date: ").size());
}

TEST_F(ThemesBrowserTest, FoldersOfNoRegisteredThemeArePassedOver)
{
    launch();
    const fs::path thumbs(pm->getThumbThemesPath().utf8_string());
    // Added after the launch but before the first showing, which is when the folder is read.
    // Not_A_Theme has a main.png like a real thumbnail folder, so what keeps it out is that no
    // theme is registered under its name.
    fs::create_directories(thumbs / "Not_A_Theme");
    qvtest::writeFile((thumbs / "Not_A_Theme" / "main.png").string(), "png");
    qvtest::writeFile((thumbs / "stray.txt").string(), "x");

    control->showWindow();

    EXPECT_EQ(kShippedOrder, shownTitles());
}

TEST_F(ThemesBrowserTest, TitlesTakeTheirPlacesAsTheyAreAdded)
{
    launch(false);
    struct Case {
        const char* name;
        Titles added;
        Titles order;
    };
    // Blank, Default and Default - Responsive go to position 0 when added, and other titles go to
    // the end. The first case runs: Blank; Blank, A; Default, Blank, A; then Default - Responsive
    // before them. Transparent goes to position 2 if two titles are there already, otherwise to
    // the end.
    const Case cases[] = {
        {"the front three, last added first",
         {"Blank", "A", "Default", "Default - Responsive"},
         {"Default - Responsive", "Default", "Blank", "A"}},
        {"Transparent third once two precede it",
         {"A", "B", "C", "Transparent"},
         {"A", "B", "Transparent", "C"}},
        {"Transparent last while fewer than two precede it",
         {"A", "Transparent", "B"},
         {"A", "Transparent", "B"}},
        {"Transparent into an empty list", {"Transparent"}, {"Transparent"}},
        // Front themes added after it push it further down.
        {"Transparent pushed by a later front theme",
         {"A", "B", "Transparent", "Blank"},
         {"Blank", "A", "B", "Transparent"}},
        {"titles compare exactly", {"A", "blank", "Default "}, {"A", "blank", "Default "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller for each case, as the list would otherwise carry over from the one
        // before.
        makeControl(false);
        // Gives each title a thumbnail folder of its own (T0, T1 and so on). A repeated path would
        // update the item already listed and not add one.
        int n = 0;
        for (const std::string& title : c.added)
            control->setTheme(wx("/thumbs/T" + std::to_string(n++) + "/main.png"), wx(title),
                              "standard");
        EXPECT_EQ(c.order, shownTitles());
    }
}

TEST_F(ThemesBrowserTest, AThemeListedAgainKeepsItsPlace)
{
    launch(false);
    control->setTheme("/thumbs/Sea/main.png", "Sea", "standard");
    control->setTheme("/thumbs/Other/main.png", "Other", "standard");
    // The same path as the first item, so it counts as the same theme: title and type are replaced
    // in place and the list doesn't grow.
    control->setTheme("/thumbs/Sea/main.png", "Sea Two", "responsive");

    EXPECT_EQ((Titles{"Sea Two", "Other"}), shownTitles());
    EXPECT_EQ(wxString("responsive"), control->items().front().type);
}

TEST_F(ThemesBrowserTest, FiltersShowTheirTypeInListOrder)
{
    launch();
    control->showWindow();
    struct Case {
        int filter;
        Titles shown;
    };
    const Case cases[] = {
        {FilterResponsive, {"Default - Responsive", "Transparent", "Seaside"}},
        {FilterStandard, {"Default", "Blank", "Dark Grey"}},
        {FilterAll, kShippedOrder},
        // Not a position of the pop-up: everything, mapped as it is listed.
        {7, kShippedOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const int reloads = view.reloads;
        // The filter narrows what is shown without reordering it. Seaside, sixth of the whole
        // list, becomes the third responsive theme.
        control->themesfilterChange(c.filter);
        EXPECT_EQ(c.filter, control->filterIndex());
        EXPECT_EQ(c.shown, shownTitles());
        EXPECT_GT(view.reloads, reloads);
        EXPECT_TRUE(view.alerts.empty());
    }
    // The last filter shows six items, so 6 is one past the end and gives null.
    EXPECT_EQ(nullptr, control->imageBrowserItemAtIndex(6));
}

TEST_F(ThemesBrowserTest, TheLoadedThemeIsSelectedAmongTheShownOnes)
{
    launch();
    control->showWindow();
    // The new project's theme is Default - Responsive.
    ASSERT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm->GetThemeName());

    // The loaded theme is responsive, so this filter hides it. The selected index counts among the
    // shown items, hence -1 and not a position in the whole list.
    control->themesfilterChange(FilterStandard);
    // Hidden by the filter: nothing is selected.
    EXPECT_EQ(-1, control->selectedIndex());

    control->themesfilterChange(FilterResponsive);
    EXPECT_EQ(0, control->selectedIndex());

    // Seaside is the third responsive theme, the sixth of all.
    pm->openThemeOK(pm->getOpenThemePath("Quorvel_Seaside.qvt"), false);
    // The theme was opened through the core and not by a choice in the browser, yet the selection
    // follows, in positions of the current filter.
    EXPECT_EQ(2, control->selectedIndex());
    EXPECT_EQ(2u, view.scrolls.back());
    control->themesfilterChange(FilterAll);
    EXPECT_EQ(5, control->selectedIndex());
    EXPECT_EQ(5u, view.scrolls.back());
}

TEST_F(ThemesBrowserTest, NoResponsiveThemeKeepsTheFilterAndOffersHelp)
{
    // Only the standard themes are installed.
    for (const char* name :
         {"Quorvel_Default_Responsive.qvt", "Quorvel_Seaside.qvt", "Quorvel_Transparent.qvt"})
        fs::remove(userThemes() + "/" + name);
    // Launched after the files are gone, so the core starts with the standard themes alone.
    launch();
    control->showWindow();
    // Leaves the initial filter first, so that going back to the filter in force can be told from
    // going back to the initial one.
    control->themesfilterChange(FilterStandard);
    const Titles standard = shownTitles();

    control->themesfilterChange(FilterResponsive);

    ASSERT_EQ(1u, view.alerts.size());
    const qvwindows::ThemesAlert& alert = view.alerts.back().texts;
    EXPECT_EQ(wxString("No responsive themes found."), alert.message);
    EXPECT_EQ(wxString("OK"), alert.defaultButton);
    EXPECT_EQ(wxString("Help"), alert.otherButton);
    EXPECT_EQ(wxString(), alert.informative);
    // The pop-up goes back to the filter in force, and the list stays.
    EXPECT_EQ(FilterStandard, view.filterSettings.back());
    EXPECT_EQ(FilterStandard, control->filterIndex());
    EXPECT_EQ(standard, shownTitles());

    // OK opens nothing; Help opens the help page.
    view.answerAlert(1);
    EXPECT_TRUE(desktop.opened().empty());
    control->themesfilterChange(FilterResponsive);
    view.answerAlert(-1);
    ASSERT_EQ(1u, desktop.opened().size());
    // rfind with position 0 looks at the start of the string alone, so a result of 0 means the
    // address begins with https.
    EXPECT_EQ(0u, desktop.opened()[0].rfind("https://", 0)) << desktop.opened()[0];
}

TEST_F(ThemesBrowserTest, ChoosingAThemeAppliesItWithAnUndoStep)
{
    launch();
    control->showWindow();
    const std::string working = files->pathTo(PathTempDir, false).utf8_string();
    std::string seasideCss;
    // Reads the style sheet straight from the shipped package, as the reference for what applying
    // the theme must unpack. The unzip program has to be installed where the tests run.
    ASSERT_EQ(0, qvtest::runProgram(
                     "unzip", {"-p", resources + "/themes/Quorvel_Seaside.qvt", "theme/theme.css"},
                     "", seasideCss));
    // The working folder must not hold Seaside's style sheet yet, or the comparison after the
    // choice would prove nothing.
    ASSERT_NE(seasideCss, qvtest::readFile(working + "/theme/theme.css"));
    gui.clear();

    // Selecting a cell is enough to apply its theme; no confirmation follows.
    control->imageBrowserSelectionDidChange(shownIndexOf("Quorvel_Seaside.qvt"));

    EXPECT_EQ(wxString("Quorvel_Seaside.qvt"), pm->GetThemeName());
    EXPECT_EQ(seasideCss, qvtest::readFile(working + "/theme/theme.css"));
    EXPECT_EQ(1u, gui.count("applyTheme"));
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_TRUE(pm->isThereChanges());
    // The core's request to select the loaded theme came back here.
    EXPECT_EQ(shownIndexOf("Quorvel_Seaside.qvt"), control->selectedIndex());
    EXPECT_TRUE(view.visible);

    // The theme in use chosen again: nothing is unpacked, applied or recorded.
    pm->cleanUndo();
    gui.clear();
    control->imageBrowserSelectionDidChange(shownIndexOf("Quorvel_Seaside.qvt"));
    EXPECT_EQ(0u, gui.count("applyTheme"));
    EXPECT_FALSE(pm->isThereUndo());

    // Past the shown items or on no cell: the selection clears, nothing applies.
    for (long index : {-1L, 6L, 99L}) {
        control->imageBrowserSelectionDidChange(index);
        EXPECT_EQ(-1, control->selectedIndex()) << index;
    }
    EXPECT_EQ(0u, gui.count("applyTheme"));
    EXPECT_EQ(wxString("Quorvel_Seaside.qvt"), pm->GetThemeName());
}

TEST_F(ThemesBrowserTest, AFilteredChoiceAppliesTheShownTheme)
{
    launch();
    control->showWindow();
    control->themesfilterChange(FilterStandard);

    // The second standard theme is Blank (the fourth of all).
    control->imageBrowserSelectionDidChange(1);

    EXPECT_EQ(wxString("Quorvel_Blank.qvt"), pm->GetThemeName());
    EXPECT_EQ(1, control->selectedIndex());
}

TEST_F(ThemesBrowserTest, DoubleClickOrEnterAppliesThenClosesTheWindow)
{
    launch();
    control->showWindow();
    // Forgets the showing above, so that the list below holds just what the double click did.
    view.shownHides.clear();

    control->cellWasDoubleClickedAtIndex(shownIndexOf("Quorvel_Default.qvt"));

    EXPECT_EQ(wxString("Quorvel_Default.qvt"), pm->GetThemeName());
    EXPECT_EQ((std::vector<std::string>{"hide"}), view.shownHides);
    EXPECT_FALSE(view.visible);

    // On no cell: the window stays.
    control->showWindow();
    view.shownHides.clear();
    control->cellWasDoubleClickedAtIndex(-1);
    EXPECT_TRUE(view.shownHides.empty());
}

TEST_F(ThemesBrowserTest, ArrowsMoveTheSelectionWithoutApplying)
{
    launch();
    control->showWindow();
    // Two columns at zoom 1: 0 1 / 2 3 / 4 5.
    const ThemesGridLayout grid(760, control->numberOfItemsInImageBrowser(), 1.0);
    ASSERT_EQ(2, grid.columns());
    gui.clear();
    struct Step {
        GridMove move;
        long selected;
    };
    // Down adds two and Right adds one, and a move that would leave the list is ignored: from 5,
    // Down would reach 7, so 5 stays. Left from 5 gives 4 and Up gives 2. First and Last jump to 0
    // and 5, where Left and Right stay put without wrapping round.
    const Step steps[] = {
        {GridMove::Right, 1}, {GridMove::Down, 3},  {GridMove::Down, 5},  {GridMove::Down, 5},
        {GridMove::Left, 4},  {GridMove::Up, 2},    {GridMove::First, 0}, {GridMove::Left, 0},
        {GridMove::Last, 5},  {GridMove::Right, 5},
    };
    for (const Step& step : steps) {
        control->moveSelection(grid, step.move);
        EXPECT_EQ(step.selected, control->selectedIndex());
    }
    EXPECT_EQ(5u, view.scrolls.back());
    EXPECT_EQ(0u, gui.count("applyTheme"));
    EXPECT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm->GetThemeName());

    // Enter applies the selected one.
    control->cellWasDoubleClickedAtIndex(control->selectedIndex());
    EXPECT_EQ(wxString("Quorvel_Seaside.qvt"), pm->GetThemeName());
}

TEST_F(ThemesBrowserTest, AnImportedThemeJoinsTheListAndIsScrolledTo)
{
    launch();
    control->showWindow();
    // The file name and the title differ on purpose: the item's identity must come from the first
    // and the shown name from the second.
    const std::string theme = makeTheme("Harbour Lights.qvt", "Harbour", "standard");
    const long selected = control->selectedIndex();

    // This merely opens the file panel. The import itself runs when the panel is answered.
    control->importTheme();
    ASSERT_EQ(1u, view.panels.size());
    view.answerPanel(true, wx(theme));

    EXPECT_TRUE(fs::exists(userThemes() + "/Harbour Lights.qvt"));
    Titles order = kShippedOrder;
    order.push_back("Harbour");
    EXPECT_EQ(order, shownTitles());
    const qvwindows::ThemesBrowserItem& added = control->items().back();
    EXPECT_EQ(wxString("Harbour Lights"), added.imageUID());
    EXPECT_EQ(wxString("standard"), added.type);
    EXPECT_TRUE(fs::exists(added.path.utf8_string())) << added.path;
    // The new theme was appended after the six shipped ones, so it is at position 6.
    EXPECT_EQ(6u, view.scrolls.back());
    // Scrolled to, not chosen: the form keeps its theme.
    EXPECT_EQ(selected, control->selectedIndex());
    EXPECT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm->GetThemeName());
    EXPECT_TRUE(view.alerts.empty());

    // Shown under its type's filter, and applied when chosen.
    control->themesfilterChange(FilterStandard);
    EXPECT_EQ((Titles{"Default", "Blank", "Dark Grey", "Harbour"}), shownTitles());
    // Position 3 among the standard themes is Harbour, which follows Default, Blank and Dark Grey.
    control->imageBrowserSelectionDidChange(3);
    EXPECT_EQ(wxString("Harbour Lights.qvt"), pm->GetThemeName());
}

// Another package under the file name of an installed theme joins the list
// beside it under names of its own, which an alert gives; imported again, it
// is only scrolled to, and the alert says it was there.
TEST_F(ThemesBrowserTest, AThemeWhoseFileNameIsTakenJoinsBesideItAndIsNamed)
{
    launch();
    control->showWindow();
    // Read before the import, to show afterwards that the installed file kept its bytes.
    const std::string installed = qvtest::readFile(userThemes() + "/Quorvel_Seaside.qvt");
    const std::string other = makeTheme("Quorvel_Seaside.qvt", "Seaside", "standard");

    control->importTheme();
    view.answerPanel(true, wx(other));

    EXPECT_EQ(installed, qvtest::readFile(userThemes() + "/Quorvel_Seaside.qvt"));
    Titles order = kShippedOrder;
    order.push_back("Seaside (2)");
    EXPECT_EQ(order, shownTitles());
    // The two names are numbered apart: the first copy's file gets (1), while its title counts the
    // installed theme as the first and gets (2).
    EXPECT_EQ(wxString("Quorvel_Seaside(1).qvt"), control->items().back().themeFileName());
    EXPECT_EQ(6u, view.scrolls.back());
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("A different theme, \"Seaside\", is installed under the file name "
                       "\"Quorvel_Seaside.qvt\". It stays as it is, so the forms that use it "
                       "keep their look. The imported theme has been installed beside it as "
                       "\"Seaside (2)\" (\"Quorvel_Seaside(1).qvt\")."),
              view.alerts.back().texts.message);
    EXPECT_EQ(wxString("OK"), view.alerts.back().texts.defaultButton);
    EXPECT_EQ(wxString(), view.alerts.back().texts.otherButton);
    view.answerAlert(1);

    // Position 6 was already scrolled to by the first import. With the record emptied, the entry
    // found below must come from the second one.
    view.scrolls.clear();
    control->importTheme();
    view.answerPanel(true, wx(other));
    EXPECT_EQ(order, shownTitles());
    ASSERT_EQ(1u, view.scrolls.size());
    EXPECT_EQ(6u, view.scrolls.back());
    // One alert again, not two: answering the first took it off the view's list.
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("This theme is installed already, as \"Seaside (2)\" "
                       "(\"Quorvel_Seaside(1).qvt\"). Nothing has been changed."),
              view.alerts.back().texts.message);
    EXPECT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm->GetThemeName());
}

TEST_F(ThemesBrowserTest, ADamagedThemeFileShowsItsAlertAndChangesNothing)
{
    launch();
    control->showWindow();
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string seaside = qvtest::readFile(resources + "/themes/Quorvel_Seaside.qvt");
    // The cut file begins like a real theme but lacks the zip directory, which stands at the end
    // of the archive. The text was no archive from the start, and the last file has no bytes.
    const Case cases[] = {
        {"Text.qvt", "not a theme at all"},
        {"Cut.qvt", seaside.substr(0, seaside.size() / 2)},
        {"Empty.qvt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::writeFile(file(c.name), c.bytes);
        control->importTheme();
        view.answerPanel(true, wx(file(c.name)));

        ASSERT_EQ(1u, view.alerts.size());
        const qvwindows::ThemesAlert& alert = view.alerts.back().texts;
        EXPECT_TRUE(alert.message.StartsWith("The theme is corrupted and could not be imported."))
            << alert.message;
        // The marker belongs to the raw text and must not reach the user.
        EXPECT_FALSE(alert.message.Contains("|#|"));
        EXPECT_EQ(wxString("OK"), alert.defaultButton);
        EXPECT_EQ(wxString("Help"), alert.otherButton);
        EXPECT_EQ(kShippedOrder, shownTitles());
        // A failed import leaves no file behind among the user's themes, where it could be taken
        // for an installed one.
        EXPECT_FALSE(fs::exists(userThemes() + "/" + c.name));
        // Opens the help page and also removes the alert, so the next round can expect exactly
        // one.
        view.answerAlert(-1);
    }
    // Each Help opened the help page.
    EXPECT_EQ(3u, desktop.opened().size());
}

TEST_F(ThemesBrowserTest, ACancelledImportPanelDoesNothing)
{
    launch();
    control->showWindow();
    control->importTheme();
    view.answerPanel(false);
    EXPECT_EQ(kShippedOrder, shownTitles());
    EXPECT_TRUE(view.alerts.empty());
}

TEST_F(ThemesBrowserTest, ImportsFromOutsideJoinTheListOnlyOnceFilled)
{
    launch();
    const std::string theme = makeTheme("Later.qvt", "Later", "responsive");
    // Goes straight to the core, past the browser, whose list is still unfilled.
    ASSERT_TRUE(pm->importTheme(wx(theme)).installed());

    // Installed before the first showing: found among the thumbnails then.
    control->showWindow();
    // The six shipped themes and the one just installed, which the first filling picks up without
    // being told.
    EXPECT_EQ(7u, control->items().size());

    const std::string second = makeTheme("Second.qvt", "Second", "responsive");
    ASSERT_TRUE(pm->importTheme(wx(second)).installed());
    // The list is filled by now and isn't read again, so the browser is told of the new theme. The
    // file name is enough; title and type are looked up from it.
    control->addInstalledTheme("Second.qvt");
    EXPECT_EQ(wxString("Second"), control->items().back().title);
    EXPECT_EQ(wxString("responsive"), control->items().back().type);
}

TEST_F(ThemesBrowserTest, TheOtherControls)
{
    launch();
    control->showWindow();

    control->invokeResetFormStyles();
    EXPECT_EQ(1, view.resets);

    // The zoom is kept within the slider's range and relays the grid out.
    const struct {
        double asked;
        double kept;
    } zooms[] = {{0.5, 0.5}, {1.0, 1.0}, {3.0, 1.0}, {0.0, 0.25}, {-2.0, 0.25}};
    for (const auto& z : zooms) {
        const int reloads = view.reloads;
        control->zoomSliderDidChange(z.asked);
        EXPECT_DOUBLE_EQ(z.kept, control->zoom()) << z.asked;
        // Asking for 3.0 right after 1.0 leaves the zoom at 1.0, and the grid is still laid out
        // again.
        EXPECT_GT(view.reloads, reloads);
    }

    // The picture folder button runs the application's command for the
    // loaded theme's picture folder.
    control->openThemeResourcesFolder();
    // The controller runs the command it was given and opens nothing on the desktop by itself.
    EXPECT_EQ(1, picturesOpened);
    EXPECT_TRUE(desktop.opened().empty());
}

TEST_F(ThemesBrowserTest, WithoutAWindowTheBrowserStillKeepsItsList)
{
    // With false the controller gets no window, so each call below must do without a view.
    launch(false);
    control->showWindow();
    EXPECT_TRUE(control->isInit());
    EXPECT_EQ(kShippedOrder, shownTitles());
    control->selectLoaded();
    EXPECT_EQ(0, control->selectedIndex());
    // Nothing to show an alert or a panel on: nothing happens.
    control->importTheme();
    // Applying goes through the core and needs no window, so position 1, Default, is loaded even
    // here.
    control->imageBrowserSelectionDidChange(1);
    EXPECT_EQ(wxString("Quorvel_Default.qvt"), pm->GetThemeName());
}

TEST_F(ThemesBrowserTest, TheWindowAndTheControllerLetGoOfEachOther)
{
    launch();
    control->showWindow();
    // The view outlives its controller in this half of the test, so the controller has to tell it
    // on the way out; otherwise the view would keep a dangling pointer.
    control.reset();
    // The recording GUI holds a plain pointer to the controller just destroyed, so it is cleared
    // before the core can call through it.
    gui.control = nullptr;
    EXPECT_TRUE(view.controlGone);

    makeControl(true);
    control->showWindow();
    // The other direction: the window goes first, and the controller drops its pointer and keeps
    // running.
    control->viewDestroyed(&view);
    EXPECT_EQ(nullptr, control->view());
    // A later call makes a new window.
    control->showWindow();
    // One window for the first controller, one for the second, and one made again after
    // viewDestroyed.
    EXPECT_EQ(3, viewsMade);
}

} // namespace
