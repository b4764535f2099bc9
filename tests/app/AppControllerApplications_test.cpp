// The preview browsers and the Talvio editions through the controller: the
// browsers of a desktop of our own (temporary XDG folders) in both preview
// menus, the preview commands through the project core and its notice, and
// the editions the email panel is offered.

#include "AppTestSupport.h"
#include "InstalledApplications.h"
#include "windows/RecordingWindowViews.h"

#include <filesystem>

using namespace apptest;
using windowstest::RecordingPreferencesView;

namespace fs = std::filesystem;

namespace {

class ApplicationsTest : public ControllerTest {
protected:
    ApplicationsTest()
        : program(tmp.file("viewer")), envHome("XDG_DATA_HOME", tmp.file("data home")),
          envDirs("XDG_DATA_DIRS", tmp.file("data dirs")), envAll("LC_ALL", "C")
    {
        qvtest::writeFile(program, "#!/bin/sh\nexit 0\n");
        fs::permissions(program, fs::perms::owner_all);
        view.preferencesView = std::make_unique<RecordingPreferencesView>(notices);
    }

    // The preview notice is the preferences' own: its view records it.
    size_t noticesShown() { return notices->count("beginPreviewNotice"); }
    qvwindows::PreferencesControl& prefs() { return *controller->preferences(); }

    // An entry in the data dirs' applications folder; its path.
    std::string entry(const std::string& id, const std::string& body)
    {
        const std::string folder = tmp.file("data dirs/applications");
        fs::create_directories(folder);
        qvtest::writeFile(folder + "/" + id, "[Desktop Entry]\nType=Application\nExec=\"" +
                                                 program + "\" %U\n" + body);
        return folder + "/" + id;
    }
    std::string browser(const std::string& id, const std::string& name,
                        const std::string& extra = std::string())
    {
        return entry(id, "Name=" + name + "\nMimeType=text/html;x-scheme-handler/https;\n" + extra);
    }

    // The browser the last preview went to: the core's doPreview call.
    size_t previews() { return fs().count("doPreview"); }
    wxString previewedIn() { return fs().lastCall("doPreview").args.at(2); }

    std::string program;
    qvtest::ScopedEnv envHome;
    qvtest::ScopedEnv envDirs;
    qvtest::ScopedEnv envAll;
    std::shared_ptr<RecordingPreferencesView::State> notices =
        std::make_shared<RecordingPreferencesView::State>();
};

TEST_F(ApplicationsTest, BothMenusListTheBrowsersFromTheLastFound)
{
    const std::string first = browser("a-first.desktop", "First", "Icon=first-icon\n");
    browser("b-second.desktop", "Second", "X-AppImage-Version=2.0\n");
    const std::string third = browser("c-third.desktop", "Third", "Icon=/icons/third.png\n");
    entry("d-editor.desktop", "Name=Editor\nMimeType=text/html;\n");
    launch();

    ASSERT_EQ(3u, controller->browsers().size());
    EXPECT_EQ(wxString::FromUTF8(first), controller->browsers()[0].path());
    EXPECT_EQ(wxString::FromUTF8(third), controller->browsers()[2].path());

    ASSERT_EQ(3u, view.browserItems.size());
    struct Expected {
        const char* title;
        const char* icon;
        const char* toolTip;
        int tag;
    };
    const Expected expected[] = {
        {"Third", "/icons/third.png", "0.0.0", 2},
        {"Second", "", "2.0", 1},
        {"First", "first-icon", "0.0.0", 0},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wxString(expected[i].title), view.browserItems[i].title);
        EXPECT_EQ(wxString(expected[i].icon), view.browserItems[i].icon);
        EXPECT_EQ(wxString(expected[i].toolTip), view.browserItems[i].toolTip);
        EXPECT_EQ(expected[i].tag, view.browserItems[i].tag);
    }

    // The list is built once: asking again adds nothing, a browser installed
    // since shows up only after a restart.
    browser("e-later.desktop", "Later");
    controller->getAndUpdateBrowsers();
    EXPECT_EQ(3u, view.browserItems.size());
    EXPECT_EQ(3u, controller->browsers().size());
}

TEST_F(ApplicationsTest, NoBrowsersLeaveTheMenusAsTheyAre)
{
    entry("editor.desktop", "Name=Editor\nMimeType=text/plain;\n");
    launch();
    EXPECT_TRUE(controller->browsers().empty());
    EXPECT_TRUE(view.browserItems.empty());
}

TEST_F(ApplicationsTest, ABrowserItemPreviewsInItsBrowserAfterTheNotice)
{
    browser("a.desktop", "First");
    const std::string second = browser("b.desktop", "Second");
    launch();
    ASSERT_EQ(2u, controller->browsers().size());

    // The preview notice comes first; its Cancel previews nothing.
    controller->browserMenuClick(1);
    ASSERT_EQ(1u, noticesShown());
    prefs().cancelPreview();
    EXPECT_EQ(0u, previews());

    controller->browserMenuClick(1);
    ASSERT_EQ(2u, noticesShown());
    prefs().doPreview();
    ASSERT_EQ(1u, previews());
    EXPECT_EQ(wxString::FromUTF8(second), previewedIn());

    // Tags outside the list do nothing.
    for (int tag : {-1, 2, 99}) {
        SCOPED_TRACE(tag);
        controller->browserMenuClick(tag);
        EXPECT_EQ(2u, noticesShown());
        EXPECT_EQ(1u, previews());
    }
}

TEST_F(ApplicationsTest, ThePreviewCommandUsesTheDefaultBrowser)
{
    browser("a.desktop", "First");
    launch();
    controller->preview();
    ASSERT_EQ(1u, noticesShown());
    prefs().doPreview();
    ASSERT_EQ(1u, previews());
    EXPECT_TRUE(previewedIn().empty());
}

TEST_F(ApplicationsTest, PreviewCommandsAreEnabledWhileTheMainWindowIsShown)
{
    launch();
    EXPECT_TRUE(controller->canPreview());
    view.key = false;
    EXPECT_TRUE(controller->canPreview());
    view.visible = false;
    EXPECT_FALSE(controller->canPreview());
}

TEST_F(ApplicationsTest, TheTalvioEditionsAreLookedForAtEachCall)
{
    launch();
    EXPECT_TRUE(controller->getTLVApps().empty());
    const std::string path =
        entry(qvdesktop::kTalvioEntryIds[1], "Name=Talvio Pro\nX-AppImage-Version=3.1\n");
    const std::vector<qvdesktop::ApplicationData> editions = controller->getTLVApps();
    ASSERT_EQ(1u, editions.size());
    EXPECT_EQ(wxString("Talvio Pro"), editions[0].displayName());
    EXPECT_EQ(wxString("3.1"), editions[0].versionNumber());
    EXPECT_EQ(wxString::FromUTF8(path), editions[0].path());
    // Not a browser for all that.
    EXPECT_TRUE(controller->browsers().empty());
}

} // namespace
