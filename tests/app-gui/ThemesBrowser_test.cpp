// The themes browser in the real application, in this process: opened from
// the Form menu over the editor page, showing the shipped themes, importing
// a theme file and applying it to the form by a click as a user would
// (xdotool), the keys, and the alert of a damaged theme file.

#include "ByHand.h"
#include "Desktop.h"
#include "FixtureTheme.h"
#include "PreferencesControl.h"
#include "RunningApplication.h"
#include "Sheet.h"
#include "TestSupport.h"
#include "ThemesBrowserWindow.h"

#include <gmock/gmock.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/log.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace qvguitest;
using appguitest::kFixtureColour;
using appguitest::makeFixtureTheme;
using appguitest::pageBorderColour;
namespace fs = std::filesystem;

namespace {

class ThemesBrowserGuiTest : public appguitest::RunningApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startApplication());
        frame()->SetPosition(wxPoint(0, 0));
        settle();
    }

    qvwindows::ThemesBrowserControl& control() const { return *controller().themesBrowser(); }
    qvwindows::ThemesBrowserWindow* browser() const { return frame()->themesBrowserWindow(); }

    // The browser from the Form menu, shown and drawn.
    void openBrowser()
    {
        menu(qvapp::MainFrame::ID_OpenTheme);
        ASSERT_NE(nullptr, browser());
        ASSERT_TRUE(runUntil([&]() { return browser()->IsShown(); }));
        settle();
    }

    void click(wxWindow* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    void clickCell(std::size_t shownIndex)
    {
        // Scrolled into view first, as the user would.
        browser()->scrollToIndex(shownIndex);
        settle();
        const wxRect cell = browser()->cellScreenRect(shownIndex);
        ASSERT_FALSE(cell.IsEmpty());
        const wxPoint centre(cell.x + cell.width / 2, cell.y + cell.height / 3);
        xdotool({"mousemove", std::to_string(centre.x), std::to_string(centre.y), "click", "1"});
    }

    std::string pageBorderColour() { return appguitest::pageBorderColour(page()); }

    long shownIndexOf(const wxString& themeFile)
    {
        const std::size_t count = control().numberOfItemsInImageBrowser();
        for (std::size_t i = 0; i < count; ++i)
            if (control().imageBrowserItemAtIndex(i)->themeFileName() == themeFile)
                return static_cast<long>(i);
        return -1;
    }

    // The share of the cell's pixels on the screen that are not the grid's
    // background: the thumbnail was drawn there.
    double drawnShare(const wxRect& area)
    {
        wxWindow* grid = browser()->grid();
        wxClientDC source(grid);
        wxBitmap shot(area.width, area.height);
        wxMemoryDC target(shot);
        const wxPoint origin = grid->ScreenToClient(area.GetPosition());
        target.Blit(0, 0, area.width, area.height, &source, origin.x, origin.y);
        target.SelectObject(wxNullBitmap);
        const wxImage image = shot.ConvertToImage();
        const unsigned char* rgb = image.GetData();
        std::size_t drawn = 0;
        const auto pixels =
            static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
        for (std::size_t i = 0; i < pixels; ++i) {
            const int r = rgb[i * 3];
            const int g = rgb[i * 3 + 1];
            const int b = rgb[i * 3 + 2];
            if (std::abs(r - 26) + std::abs(g - 26) + std::abs(b - 26) > 12)
                ++drawn;
        }
        return pixels ? static_cast<double>(drawn) / static_cast<double>(pixels) : 0.0;
    }

    qvtest::TempDir tmp;
};

TEST_F(ThemesBrowserGuiTest, ShowsTheShippedThemesWithTheLoadedOneSelected)
{
    openBrowser();

    EXPECT_EQ(wxString("Theme Browser"), browser()->GetTitle());
    EXPECT_EQ(6u, control().numberOfItemsInImageBrowser());
    EXPECT_EQ(wxString("Default - Responsive"), control().imageBrowserItemAtIndex(0)->title);
    EXPECT_EQ(0, control().selectedIndex());
    // It fits a 1366 x 768 screen and floats over the main window.
    EXPECT_LE(browser()->GetSize().GetWidth(), 1366);
    EXPECT_LE(browser()->GetSize().GetHeight(), 768);
    EXPECT_EQ(frame(), browser()->GetParent());

    // Every visible cell shows its thumbnail; below the image its
    // reflection is fainter than the image itself.
    ASSERT_TRUE(runUntil([&]() { return drawnShare(browser()->cellScreenRect(1)) > 0.5; }));
    const wxRect cell = browser()->cellScreenRect(1);
    const int imageHeight = cell.height * 4 / 5;
    const wxRect upper(cell.x, cell.y, cell.width, imageHeight / 2);
    const wxRect reflection(cell.x, cell.y + imageHeight + 4, cell.width,
                            cell.height - imageHeight - 8);
    EXPECT_GT(drawnShare(upper), 0.9);
    EXPECT_GT(drawnShare(reflection), 0.05);
    EXPECT_LT(drawnShare(reflection), drawnShare(upper));

    // The filter shows the standard themes only.
    browser()->filterChoice()->SetSelection(qvwindows::FilterStandard);
    wxCommandEvent choice(wxEVT_CHOICE, browser()->filterChoice()->GetId());
    choice.SetInt(qvwindows::FilterStandard);
    choice.SetEventObject(browser()->filterChoice());
    browser()->filterChoice()->GetEventHandler()->ProcessEvent(choice);
    EXPECT_EQ(3u, control().numberOfItemsInImageBrowser());
    EXPECT_EQ(-1, control().selectedIndex());

    // Escape closes the window; the menu brings it back as it was.
    browser()->Raise();
    settle();
    const wxRect grid = browser()->grid()->GetScreenRect();
    xdotool({"mousemove", std::to_string(grid.x + grid.width / 2),
             std::to_string(grid.y + grid.height - 5), "key", "Escape"});
    ASSERT_TRUE(runUntil([&]() { return !browser()->IsShown(); }));
    openBrowser();
    EXPECT_EQ(3u, control().numberOfItemsInImageBrowser());
}

TEST_F(ThemesBrowserGuiTest, AnImportedThemeIsAppliedToTheFormByAClick)
{
    const std::string fixture = makeFixtureTheme(tmp, "Harbour Lights.qvt");
    openBrowser();
    const std::string before = pageBorderColour();
    ASSERT_NE(kFixtureColour, before);

    browser()->setPanelResponder([&](wxString& path) {
        path = wxString::FromUTF8(fixture);
        return true;
    });
    click(browser()->button("import"));
    ASSERT_TRUE(runUntil([&]() { return control().numberOfItemsInImageBrowser() == 7; }));
    const long added = shownIndexOf("Harbour Lights.qvt");
    ASSERT_EQ(6, added);
    EXPECT_EQ(wxString("Harbour"), control().imageBrowserItemAtIndex(6)->title);
    EXPECT_EQ(nullptr, browser()->currentAlert());
    // Imported, not applied.
    EXPECT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm().GetThemeName());
    settle();

    // The user clicks its thumbnail: the form takes the theme.
    clickCell(static_cast<std::size_t>(added));
    ASSERT_TRUE(runUntil([&]() { return pm().GetThemeName() == "Harbour Lights.qvt"; }));
    ASSERT_TRUE(runUntil([&]() { return pageBorderColour() == kFixtureColour; }))
        << pageBorderColour();
    EXPECT_EQ(added, control().selectedIndex());
    EXPECT_TRUE(pm().isThereChanges());
    EXPECT_TRUE(browser()->IsShown());

    // Undo brings the form's theme back; a second click applies it again.
    frame()->webView()->undo();
    ASSERT_TRUE(runUntil([&]() { return pageBorderColour() == before; })) << pageBorderColour();
    EXPECT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm().GetThemeName());
    // Back on a responsive theme, the preferences may say so in a notice on
    // the browser; the user closes it before clicking on.
    if (qvwindows::PreferencesControl* prefs = controller().preferences()) {
        settle();
        if (prefs->responsiveNoticeUp())
            prefs->closeAlertResponsive();
    }
    clickCell(static_cast<std::size_t>(added));
    ASSERT_TRUE(runUntil([&]() { return pageBorderColour() == kFixtureColour; }))
        << pageBorderColour();

    // A saved project names the theme.
    const std::string project = tmp.file("Harbour form.qv");
    pm().saveProjectOK(wxString::FromUTF8(project), "Harbour form.qv", AfterSaveNothing);
    std::string theme;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "theme.data"}, "", theme));
    EXPECT_NE(std::string::npos, theme.find("Harbour Lights.qvt")) << theme;
}

TEST_F(ThemesBrowserGuiTest, KeysMoveTheSelectionAndEnterAppliesIt)
{
    openBrowser();
    browser()->Raise();
    settle();
    // The pointer over the grid, a click on the loaded theme's cell to give
    // the grid the keyboard: choosing the loaded theme again changes nothing.
    clickCell(0);
    ASSERT_TRUE(runUntil([&]() { return browser()->grid()->HasFocus(); }));
    EXPECT_FALSE(pm().isThereChanges());

    xdotool({"key", "Right", "Right"});
    ASSERT_TRUE(runUntil([&]() { return control().selectedIndex() == 2; }));
    // Moving does not apply.
    EXPECT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm().GetThemeName());

    xdotool({"key", "Return"});
    ASSERT_TRUE(runUntil([&]() { return pm().GetThemeName() == "Quorvel_Transparent.qvt"; }));
    ASSERT_TRUE(runUntil([&]() { return !browser()->IsShown(); }));
}

TEST_F(ThemesBrowserGuiTest, ADamagedThemeFileShowsItsAlert)
{
    openBrowser();
    const std::string damaged = tmp.file("Broken.qvt");
    const std::string seaside =
        qvtest::readFile(QUORVEL_BUILD_RESOURCES "/themes/Quorvel_Seaside.qvt");
    qvtest::writeFile(damaged, seaside.substr(0, seaside.size() / 3));
    browser()->setPanelResponder([&](wxString& path) {
        path = wxString::FromUTF8(damaged);
        return true;
    });

    click(browser()->button("import"));
    ASSERT_TRUE(runUntil([&]() { return browser()->currentAlert() != nullptr; }));
    qvdesktop::AlertSheet* alert = browser()->currentAlert();
    // The sheet wraps its message into lines.
    wxString message = alert->messageText();
    message.Replace("\n", " ");
    EXPECT_EQ(wxString("The theme is corrupted and could not be imported. This problem may be "
                       "fixed by re-downloading the theme."),
              message);
    ASSERT_NE(nullptr, alert->button(qvdesktop::AlertOtherReturn));
    EXPECT_EQ(wxString("Help"), alert->button(qvdesktop::AlertOtherReturn)->GetLabel());
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(browser()));
    EXPECT_FALSE(browser()->IsEnabled());
    EXPECT_EQ(6u, control().numberOfItemsInImageBrowser());

    wxButton* ok = alert->button(qvdesktop::AlertDefaultReturn);
    wxCommandEvent press(wxEVT_BUTTON, ok->GetId());
    ok->GetEventHandler()->ProcessEvent(press);
    ASSERT_TRUE(runUntil([&]() { return browser()->IsEnabled(); }));
    EXPECT_EQ(6u, control().numberOfItemsInImageBrowser());
    EXPECT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm().GetThemeName());
}

TEST_F(ThemesBrowserGuiTest, AThemeFileFromOutsideJoinsTheOpenBrowser)
{
    openBrowser();
    const std::string fixture = makeFixtureTheme(tmp, "From Outside.qvt");

    controller().openFiles({wxString::FromUTF8(fixture)});

    EXPECT_EQ(7u, control().numberOfItemsInImageBrowser());
    EXPECT_EQ(6, shownIndexOf("From Outside.qvt"));
    qvdesktop::AlertSheet* alert = frame()->currentAlert();
    ASSERT_NE(nullptr, alert);
    wxString said = alert->messageText();
    said.Replace("\n", " ");
    EXPECT_EQ(wxString("The theme \"Harbour\" has been imported. It is in the Theme Browser."),
              said);
}

// The browser as a person uses it, with a window manager: opened from the
// Form menu with the pointer, a theme double-clicked, Escape, a theme file
// named in capitals imported and applied, and its picture folder opened.
class ThemesBrowserByHandTest : public appguitest::ByHandTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ByHandTest::SetUp());
        // The folders are recorded rather than opened on the display.
        m_folders = qvdesktop::setFolderOpener(
            [this](const std::string& folder, const std::string& workingDir) {
                opened.push_back(folder + " in " + workingDir);
                return true;
            });
        m_files = qvdesktop::setOpener([this](const std::string& target, const std::string&) {
            opened.push_back(target);
            return true;
        });
    }

    void TearDown() override
    {
        qvdesktop::setFolderOpener(m_folders);
        qvdesktop::setOpener(m_files);
        ByHandTest::TearDown();
    }

    qvwindows::ThemesBrowserControl& control() const { return *controller().themesBrowser(); }
    qvwindows::ThemesBrowserWindow* browser() const { return frame()->themesBrowserWindow(); }

    void openBrowser()
    {
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Form", "Themes..."));
        ASSERT_TRUE(runUntil([&]() { return browser() && browser()->IsShown(); }));
        ASSERT_TRUE(waitUntilOnScreen(browser()));
        ASSERT_TRUE(runUntil([&]() { return browser()->IsActive(); }));
    }

    long shownIndexOf(const wxString& themeFile)
    {
        for (std::size_t i = 0; i < control().numberOfItemsInImageBrowser(); ++i)
            if (control().imageBrowserItemAtIndex(i)->themeFileName() == themeFile)
                return static_cast<long>(i);
        return -1;
    }

    // The pointer on a cell's picture, scrolled into view first.
    void pointAt(long shownIndex)
    {
        ASSERT_GE(shownIndex, 0);
        browser()->scrollToIndex(static_cast<std::size_t>(shownIndex));
        settle();
        const wxRect cell = browser()->cellScreenRect(static_cast<std::size_t>(shownIndex));
        ASSERT_FALSE(cell.IsEmpty());
        xdotool({"mousemove", "--sync", std::to_string(cell.x + cell.width / 2),
                 std::to_string(cell.y + cell.height / 3)});
        appguitest::personsPause();
    }

    // A theme clicked with the pointer, applied to the form.
    void clickTheme(const wxString& themeFile)
    {
        ASSERT_NO_FATAL_FAILURE(pointAt(shownIndexOf(themeFile)));
        xdotool({"click", "1"});
        ASSERT_TRUE(runUntil([&]() { return pm().GetThemeName() == themeFile; }));
    }

    // What the editor's toolbar says of the form's theme.
    std::string themeBadge()
    {
        return page()
            .run("(function(){var b=document.querySelector('.qe-badge');"
                 "return b?b.textContent:'';})()")
            .utf8_string();
    }

    // Escape, after a person's pause, closes the browser.
    void escapeCloses()
    {
        appguitest::personsPause();
        xdotool({"key", "Escape"});
        EXPECT_TRUE(runUntil([&]() { return !browser()->IsShown(); })) << "Escape left it open";
        browser()->Hide();
    }

    // The responsive theme's notice on the screen, or null.
    static wxTopLevelWindow* responsiveNotice()
    {
        return appguitest::shownWindowTitled("Responsive theme");
    }

    std::vector<std::string> opened;

private:
    qvdesktop::FolderOpener m_folders;
    qvdesktop::Opener m_files;
};

TEST_F(ThemesBrowserByHandTest, ADoubleClickAppliesAndClosesEscapeClosesCapitalsImport)
{
    // A theme clicked, then Escape: the theme stays, the browser goes. The
    // editor's toolbar names the type of the theme just applied, at once.
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    EXPECT_THAT(themeBadge(), testing::StartsWith("Responsive theme"));
    ASSERT_NO_FATAL_FAILURE(clickTheme("Quorvel_Dark_Grey.qvt"));
    EXPECT_THAT(themeBadge(), testing::StartsWith("Standard theme"));
    screenshotIfAsked("themes-browser-dark-grey-applied");
    escapeCloses();

    // A responsive theme clicked: its notice closed, Escape closes the
    // browser.
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    ASSERT_NO_FATAL_FAILURE(clickTheme("Quorvel_Transparent.qvt"));
    EXPECT_THAT(themeBadge(), testing::StartsWith("Responsive theme"));
    wxWindow* notice = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        for (wxWindow* top : wxTopLevelWindows)
            if (top->IsShownOnScreen() && top->GetLabel() == "Responsive theme")
                notice = top;
        return notice != nullptr;
    }));
    wxWindow* close = nullptr;
    for (wxWindow* child : notice->GetChildren())
        if (dynamic_cast<wxButton*>(child) && child->GetLabel() == "Close")
            close = child;
    ASSERT_NE(nullptr, close);
    // A click on the browser under it, disabled while the notice is up,
    // leaves the keyboard with the notice.
    auto* noticeWindow = dynamic_cast<wxTopLevelWindow*>(notice);
    ASSERT_TRUE(waitUntilOnScreen(noticeWindow));
    ASSERT_TRUE(runUntil([&]() { return noticeWindow->IsActive(); }));
    const wxRect grid = browser()->grid()->GetScreenRect();
    xdotool({"mousemove", "--sync", std::to_string(grid.x + 20), std::to_string(grid.y + 20)});
    appguitest::personsPause();
    xdotool({"click", "1"});
    appguitest::personsPause();
    EXPECT_TRUE(runUntil([&]() {
        return noticeWindow->IsActive() && appguitest::activeOnScreen(noticeWindow);
    })) << "the disabled browser kept the keyboard";
    // The notice goes once closed.
    const wxWeakRef<wxWindow> shown(notice);
    click(close);
    ASSERT_TRUE(runUntil([&]() { return !shown || !shown->IsShownOnScreen(); }));
    escapeCloses();

    // A double click on a theme not applied yet applies it and closes the
    // browser.
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    ASSERT_NO_FATAL_FAILURE(pointAt(shownIndexOf("Quorvel_Default.qvt")));
    xdotool({"click", "--repeat", "2", "--delay", "120", "1"});
    ASSERT_TRUE(runUntil([&]() { return pm().GetThemeName() == "Quorvel_Default.qvt"; }));
    EXPECT_TRUE(runUntil([&]() { return !browser()->IsShown(); }))
        << "the double click left the browser open";
    browser()->Hide();

    // A theme file whose name is in capitals joins the browser with its
    // picture, and a click applies it.
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    const std::string fixture = makeFixtureTheme(tmp, "Lighthouse.QVT");
    browser()->setPanelResponder([&](wxString& path) {
        path = wxString::FromUTF8(fixture);
        return true;
    });
    const std::size_t before = control().numberOfItemsInImageBrowser();
    click(browser()->button("import"));
    ASSERT_TRUE(runUntil([&]() { return control().numberOfItemsInImageBrowser() == before + 1; }));
    const long added = shownIndexOf("Lighthouse.qvt");
    ASSERT_NE(-1, added);
    EXPECT_TRUE(
        wxFileExists(control().imageBrowserItemAtIndex(static_cast<std::size_t>(added))->path));
    ASSERT_NO_FATAL_FAILURE(clickTheme("Lighthouse.qvt"));
    EXPECT_EQ(nullptr, frame()->currentAlert());
    EXPECT_EQ(nullptr, browser()->currentAlert());
    screenshotIfAsked("themes-browser-imported");

    // Its Theme Pictures button opens what the Form menu's item opens.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Form", "Open Theme Images Folder"));
    ASSERT_TRUE(runUntil([&]() { return opened.size() == 1; }));
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    click(browser()->button("resources"));
    EXPECT_TRUE(runUntil([&]() { return opened.size() == 2; }));
    EXPECT_EQ(opened.front(), opened.back());
}

// A double click whose second click comes once the theme of the first is
// applied, as a person's does whose desktop gives double clicks time.
TEST_F(ThemesBrowserByHandTest, ADoubleClickedResponsiveThemeClosesTheBrowserAndItsNoticeHasTheKeys)
{
    GtkSettings* settings = gtk_settings_get_default();
    gint doubleClick = 0;
    g_object_get(settings, "gtk-double-click-time", &doubleClick, nullptr);
    g_object_set(settings, "gtk-double-click-time", 1600, nullptr);
    struct Restore {
        GtkSettings* settings;
        gint time;
        ~Restore() { g_object_set(settings, "gtk-double-click-time", time, nullptr); }
    } restore{settings, doubleClick};

    // A standard theme in use, so that a responsive one brings its notice.
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    ASSERT_NO_FATAL_FAILURE(clickTheme("Quorvel_Dark_Grey.qvt"));
    escapeCloses();

    // Seaside double-clicked: applied, the browser closed, and the notice
    // over the main window has the keyboard.
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    ASSERT_NO_FATAL_FAILURE(pointAt(shownIndexOf("Quorvel_Seaside.qvt")));
    appguitest::keysWhileLive({"click", "--repeat", "2", "--delay", "1000", "1"});
    ASSERT_TRUE(runUntil([&]() { return pm().GetThemeName() == "Quorvel_Seaside.qvt"; }));
    ASSERT_TRUE(runUntil([&]() { return responsiveNotice() != nullptr; }));
    const wxWeakRef<wxTopLevelWindow> notice(responsiveNotice());
    ASSERT_TRUE(waitUntilOnScreen(notice));
    appguitest::personsPause();
    screenshotIfAsked("themes-double-click-notice");
    EXPECT_TRUE(runUntil([&]() { return !browser()->IsShown(); }))
        << "the double click left the browser open";
    EXPECT_TRUE(runUntil([&]() {
        return notice->IsActive() && appguitest::activeOnScreen(notice);
    })) << "the notice has not the keyboard";

    // Return answers its Close: the main window has the keys.
    appguitest::personsPause();
    xdotool({"key", "Return"});
    EXPECT_TRUE(runUntil([&]() { return !notice || !notice->IsShownOnScreen(); }))
        << "Return left the notice up";
    EXPECT_TRUE(
        runUntil([&]() { return frame()->IsActive() && appguitest::activeOnScreen(frame()); }));
    screenshotIfAsked("themes-double-click-notice-closed");
    EXPECT_EQ(wxString("Quorvel_Seaside.qvt"), pm().GetThemeName());
    browser()->Hide();
}

// A theme received from someone else that carries the file name of the
// theme a saved project uses, imported through the Form menu and the
// toolkit's file chooser: the installed theme stays byte for byte, the
// project opens in it again, and the new theme is installed beside it under
// names of its own, which the window shows, in its notice and in the
// browser.
TEST_F(ThemesBrowserByHandTest, AThemeImportedUnderATakenFileNameLeavesTheProjectsThemeAlone)
{
    const std::string installedSeaside =
        std::string(pm().getLocalThemesPath().utf8_str()) + "/Quorvel_Seaside.qvt";
    const std::string seaside = qvtest::readFile(installedSeaside);
    ASSERT_EQ(qvtest::readFile(QUORVEL_BUILD_RESOURCES "/themes/Quorvel_Seaside.qvt"), seaside);

    // Seaside double-clicked, its notice closed, the form saved with Ctrl+S.
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    ASSERT_NO_FATAL_FAILURE(pointAt(shownIndexOf("Quorvel_Seaside.qvt")));
    xdotool({"click", "--repeat", "2", "--delay", "120", "1"});
    ASSERT_TRUE(runUntil([&]() { return pm().GetThemeName() == "Quorvel_Seaside.qvt"; }));
    ASSERT_TRUE(runUntil([&]() { return responsiveNotice() != nullptr; }));
    const wxWeakRef<wxTopLevelWindow> notice(responsiveNotice());
    ASSERT_TRUE(waitUntilOnScreen(notice));
    wxButton* close = appguitest::buttonTitled(notice, "Close");
    ASSERT_NE(nullptr, close);
    appguitest::personsPause();
    click(close);
    ASSERT_TRUE(runUntil([&]() { return !notice || !notice->IsShownOnScreen(); }));
    EXPECT_TRUE(runUntil([&]() { return !browser()->IsShown(); }));
    const std::string seasideLook = pageBorderColour(page());
    const std::string project = saveWithKeys("Seaside form.qv");
    std::string theme;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "theme.data"}, "", theme));
    ASSERT_EQ("Quorvel_Seaside.qvt", theme);

    // Form > Import Theme..., the other package's path typed into the
    // toolkit's chooser.
    const std::string other = makeFixtureTheme(tmp, "received/Quorvel_Seaside.qvt", "Seaside");
    frame()->setPanelResponder(nullptr);
    GtkWidget* chooser = nullptr;
    gpointer up = nullptr;
    bool enterIgnored = false;
    const auto import = appguitest::pathIntoChooser(other, chooser, up, enterIgnored);
    ASSERT_TRUE(appguitest::chooseFromMenuBar(frame(), {"Form", "Import Theme..."}));
    ASSERT_TRUE(appguitest::runThroughDialogs([&]() { return import->done() && up == nullptr; }));
    ASSERT_FALSE(enterIgnored);

    // The notice names the theme installed and the one left alone.
    qvdesktop::AlertSheet* said = mainWindowAlert();
    ASSERT_NE(nullptr, said);
    wxString message = said->messageText();
    message.Replace("\n", " ");
    EXPECT_EQ(wxString("A different theme, \"Seaside\", is installed under the file name "
                       "\"Quorvel_Seaside.qvt\". It stays as it is, so the forms that use it "
                       "keep their look. The imported theme has been installed beside it as "
                       "\"Seaside (2)\" (\"Quorvel_Seaside(1).qvt\")."),
              message);
    screenshotIfAsked("themes-import-beside-notice");
    appguitest::personsPause();
    click(said->button(qvapp::AlertDefault));
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));

    // Seaside is as it was, byte for byte; the other one is beside it.
    EXPECT_TRUE(seaside == qvtest::readFile(installedSeaside)) << "Seaside was written over";
    EXPECT_TRUE(qvtest::readFile(other) ==
                qvtest::readFile(std::string(pm().getLocalThemesPath().utf8_str()) +
                                 "/Quorvel_Seaside(1).qvt"));

    // The browser shows both, each under its own name; the new one applies
    // its own looks.
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    const long original = shownIndexOf("Quorvel_Seaside.qvt");
    const long added = shownIndexOf("Quorvel_Seaside(1).qvt");
    ASSERT_NE(-1, original);
    ASSERT_NE(-1, added);
    EXPECT_EQ(wxString("Seaside"),
              control().imageBrowserItemAtIndex(static_cast<std::size_t>(original))->title);
    EXPECT_EQ(wxString("Seaside (2)"),
              control().imageBrowserItemAtIndex(static_cast<std::size_t>(added))->title);
    ASSERT_NO_FATAL_FAILURE(clickTheme("Quorvel_Seaside(1).qvt"));
    ASSERT_TRUE(runUntil([&]() { return pageBorderColour(page()) == kFixtureColour; }))
        << pageBorderColour(page());
    screenshotIfAsked("themes-import-beside-browser");
    escapeCloses();

    // The project opens again in Seaside, with Seaside's looks.
    pickProject(project);
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+o"));
    qvdesktop::AlertSheet* question = saveQuestion();
    ASSERT_NE(nullptr, question);
    appguitest::personsPause();
    click(question->button(qvapp::AlertAlternate)); // Don't Save
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Seaside form.qv"); }))
        << frame()->GetTitle().utf8_string();
    ASSERT_TRUE(runUntil([&]() { return pm().GetThemeName() == "Quorvel_Seaside.qvt"; }));
    ASSERT_TRUE(runUntil([&]() { return pageBorderColour(page()) == seasideLook; }))
        << pageBorderColour(page());
    EXPECT_NE(kFixtureColour, seasideLook);
    EXPECT_TRUE(seaside == qvtest::readFile(installedSeaside));
    screenshotIfAsked("themes-import-beside-reopened");
}

} // namespace
