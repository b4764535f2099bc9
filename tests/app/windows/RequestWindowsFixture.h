#pragma once
// The real project core for the controllers of the alerts, the account
// results and the option-list sheet: ProjectManager over the real
// FileSystem with the build's staged resources, the user data, cache and
// home folders in a temporary folder, and the recording IGui standing in for
// the editor page. Addresses and files handed to the desktop opener and
// lines of the system log are recorded instead of reaching the desktop.

#include "Desktop.h"
#include "FileSystem.h"
#include "ProductNames.h"
#include "ProjectManager.h"
#include "RecordingGui.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace requestwindows {

using qvtest::utf8;

using qvtest::wx;

class RealCoreTest : public ::testing::Test {
protected:
    RealCoreTest()
        : envRes("QUORVEL_RESOURCES", QUORVEL_BUILD_RESOURCES),
          envData("XDG_DATA_HOME", tmp.file("data")), envCache("XDG_CACHE_HOME", tmp.file("cache")),
          envHome("HOME", tmp.file("home"))
    {
        std::filesystem::create_directories(tmp.file("home"));
    }

    void SetUp() override
    {
        m_previousLogTarget = wxLog::SetActiveTarget(new wxLogStderr);
        m_previousOpener =
            qvdesktop::setOpener([this](const std::string& target, const std::string& application) {
                opened.push_back(target);
                openedWith.push_back(application);
                return true;
            });
        m_previousSink = qvdesktop::setSystemLogSink(
            [this](const wxString& line) { logged.push_back(utf8(line)); });
        files = std::make_unique<FileSystem>("en");
        pm = std::make_unique<ProjectManager>(files.get(), &gui, "en");
        pm->newProject();
        gui.clear();
        logged.clear();
    }

    void TearDown() override
    {
        pm.reset();
        files.reset();
        qvdesktop::setSystemLogSink(m_previousSink);
        qvdesktop::setOpener(m_previousOpener);
        delete wxLog::SetActiveTarget(m_previousLogTarget);
    }

    // The user's resource folder (the application's folder in the data
    // folder).
    std::string userDir() const
    {
        return tmp.file("data") + "/" + QVProduct::MakerName + "/" + QVProduct::Name;
    }
    std::string listsDir() const { return userDir() + "/options-list"; }

    qvtest::TempDir tmp;
    qvtest::ScopedEnv envRes, envData, envCache, envHome;
    RecordingGui gui;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<ProjectManager> pm;
    std::vector<std::string> opened;
    std::vector<std::string> openedWith;
    std::vector<std::string> logged;

private:
    wxLog* m_previousLogTarget = nullptr;
    qvdesktop::Opener m_previousOpener;
    qvdesktop::LogSink m_previousSink;
};

} // namespace requestwindows
