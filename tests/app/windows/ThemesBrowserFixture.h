#pragma once
// The themes browser's controller over the real project core: FileSystem
// over the build's staged resources (the shipped themes), the user data,
// cache and settings folders in a temporary folder, real zip and unzip, the
// recording IGui in place of the editor page, and a fake window that keeps
// the alerts and panels it was asked for until the test answers them.

#include "Desktop.h"
#include "FileSystem.h"
#include "ProductNames.h"
#include "ProjectManager.h"
#include "RecordingGui.h"
#include "TestSupport.h"
#include "ThemesBrowserControl.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace themestest {

namespace fs = std::filesystem;

using qvtest::wx;

using qvtest::ScopedEnv;

// What the desktop layer would have logged and opened.
class DesktopRecorder {
public:
    DesktopRecorder()
    {
        m_oldSink = qvdesktop::setSystemLogSink([this](const wxString& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.push_back(line);
        });
        m_oldOpener = qvdesktop::setOpener([this](const std::string& target, const std::string&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_opened.push_back(target);
            return true;
        });
    }
    ~DesktopRecorder()
    {
        qvdesktop::setSystemLogSink(m_oldSink);
        qvdesktop::setOpener(m_oldOpener);
    }
    DesktopRecorder(const DesktopRecorder&) = delete;
    DesktopRecorder& operator=(const DesktopRecorder&) = delete;

    std::vector<std::string> opened() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_opened;
    }
    // The log lines that start with `prefix`.
    std::vector<wxString> logged(const wxString& prefix) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<wxString> lines;
        for (const wxString& line : m_log)
            if (line.StartsWith(prefix))
                lines.push_back(line);
        return lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<wxString> m_log;
    std::vector<std::string> m_opened;
    qvdesktop::LogSink m_oldSink;
    qvdesktop::Opener m_oldOpener;
};

class FakeThemesView : public qvwindows::IThemesBrowserView {
public:
    struct Alert {
        qvwindows::ThemesAlert texts;
        EndHandler onEnd;
    };

    bool visible = false;
    bool controlGone = false;
    int reloads = 0;
    int selectionRedraws = 0;
    int resets = 0;
    std::vector<std::size_t> scrolls;
    std::vector<int> filterSettings;
    std::vector<Alert> alerts;           // still up
    std::vector<PanelHandler> panels;    // still up
    std::vector<std::string> shownHides; // "show", "hide" in order

    void answerAlert(int code)
    {
        ASSERT_FALSE(alerts.empty());
        Alert alert = alerts.back();
        alerts.pop_back();
        if (alert.onEnd)
            alert.onEnd(code);
    }
    void answerPanel(bool ok, const wxString& path = wxString())
    {
        ASSERT_FALSE(panels.empty());
        PanelHandler panel = panels.back();
        panels.pop_back();
        if (panel)
            panel(ok, path);
    }

    void reloadData() override { ++reloads; }
    void selectionChanged() override { ++selectionRedraws; }
    void scrollToIndex(std::size_t shownIndex) override { scrolls.push_back(shownIndex); }
    void setFilterIndex(int index) override { filterSettings.push_back(index); }
    void showWindow() override
    {
        visible = true;
        shownHides.push_back("show");
    }
    void hideWindow() override
    {
        visible = false;
        shownHides.push_back("hide");
    }
    bool isWindowVisible() override { return visible; }
    void controlDestroyed() override { controlGone = true; }
    void showAlert(const qvwindows::ThemesAlert& alert, EndHandler onEnd) override
    {
        alerts.push_back({alert, std::move(onEnd)});
    }
    void showImportPanel(PanelHandler onEnd) override { panels.push_back(std::move(onEnd)); }
    void resetFormStyles() override { ++resets; }
};

// The desktop GUI's road for the core's "select the loaded theme" request:
// GUI -> application controller -> browser.
class BrowserGui : public RecordingGui {
public:
    qvwindows::ThemesBrowserControl* control = nullptr;
    void updateThemeBrowserSelectedTheme() override
    {
        RecordingGui::updateThemeBrowserSelectedTheme();
        if (control)
            control->selectLoaded();
    }
};

class ThemesBrowserTest : public ::testing::Test {
protected:
    const std::string resources = QUORVEL_BUILD_RESOURCES;

    ThemesBrowserTest()
        : envRes("QUORVEL_RESOURCES", resources), envData("XDG_DATA_HOME", tmp.file("data")),
          envCache("XDG_CACHE_HOME", tmp.file("cache")), envHome("HOME", tmp.file("home"))
    {
        fs::create_directories(tmp.file("home"));
        fs::create_directories(tmp.file("files"));
    }

    void SetUp() override
    {
        m_previousLog = wxLog::SetActiveTarget(new wxLogStderr);
        gui.setAnswer("getBuildVersion", "4500");
        gui.setAnswer("getHtml", "<form id=\"f\"></form>");
        files = std::make_unique<FileSystem>("en");
        pm = std::make_unique<ProjectManager>(files.get(), &gui, "en");
        pm->newProject();
    }

    void TearDown() override
    {
        gui.control = nullptr;
        control.reset();
        pm.reset();
        files.reset();
        delete wxLog::SetActiveTarget(m_previousLog);
    }

    // The installed themes read as at launch, then the browser made over
    // them. `withView` false: no window can be made.
    void launch(bool withView = true)
    {
        pm->initThemes();
        makeControl(withView);
    }

    void makeControl(bool withView = true)
    {
        control = std::make_unique<qvwindows::ThemesBrowserControl>(
            *pm,
            [this, withView](qvwindows::ThemesBrowserControl&) -> qvwindows::IThemesBrowserView* {
                ++viewsMade;
                return withView ? &view : nullptr;
            },
            [this]() { ++picturesOpened; });
        gui.control = control.get();
    }

    // The installed themes folder of the user.
    std::string userThemes() const
    {
        return tmp.file("data") + "/" + QVProduct::MakerName + "/" + QVProduct::Name + "/themes";
    }
    std::string file(const std::string& name) const { return tmp.file("files/" + name); }

    // The titles of the shown items, in order.
    std::vector<std::string> shownTitles()
    {
        std::vector<std::string> titles;
        const std::size_t count = control->numberOfItemsInImageBrowser();
        for (std::size_t i = 0; i < count; ++i)
            titles.push_back(control->imageBrowserItemAtIndex(i)->title.utf8_string());
        return titles;
    }

    // The shown index of a theme file; -1 when not shown.
    long shownIndexOf(const std::string& themeFile)
    {
        const std::size_t count = control->numberOfItemsInImageBrowser();
        for (std::size_t i = 0; i < count; ++i)
            if (control->imageBrowserItemAtIndex(i)->themeFileName() == wx(themeFile))
                return static_cast<long>(i);
        return -1;
    }

    // A theme package made from a shipped one with the zip program, with its
    // own display name and type in its descriptor.
    std::string makeTheme(const std::string& fileName, const std::string& displayName,
                          const std::string& type)
    {
        const std::string path = file(fileName);
        fs::copy_file(resources + "/themes/Quorvel_Seaside.qvt", path);
        std::string descriptor;
        EXPECT_EQ(0, qvtest::runProgram("unzip", {"-p", path, "descriptor.json"}, "", descriptor));
        replaceAll(descriptor, "\"Seaside\"", "\"" + displayName + "\"");
        replaceAll(descriptor, "\"responsive\"", "\"" + type + "\"");
        const std::string folder = tmp.file("descriptor-" + fileName);
        fs::create_directories(folder);
        qvtest::writeFile(folder + "/descriptor.json", descriptor);
        std::string out;
        EXPECT_EQ(
            0, qvtest::runProgram("zip", {"-q", "-j", path, folder + "/descriptor.json"}, "", out));
        return path;
    }

    static void replaceAll(std::string& text, const std::string& from, const std::string& to)
    {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }

    qvtest::TempDir tmp;
    ScopedEnv envRes, envData, envCache, envHome;
    DesktopRecorder desktop;
    BrowserGui gui;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<ProjectManager> pm;
    FakeThemesView view;
    int viewsMade = 0;
    std::unique_ptr<qvwindows::ThemesBrowserControl> control;
    // The application's command for the theme's picture folder, as run.
    int picturesOpened = 0;

private:
    wxLog* m_previousLog = nullptr;
};

} // namespace themestest
