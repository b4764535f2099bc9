#pragma once
// A project manager over the recording fakes, with a real settings store in
// a temporary folder, for the core's ProjectManager tests.

#include "FakeFileSystem.h"
#include "ISettingsUI.h"
#include "ProjectManager.h"
#include "RecordingGui.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pmtest {

using qvtest::LogCapture;

class CountingSettingsUI : public ISettingsUI {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

inline const wxString kSeed = QUORVEL_BUILD_RESOURCES "/SharedSettings.tws";
// A form's settings document naming the form.
inline const char* const kSettingsShop = R"({"general_settings":{"formname":"Shop"}})";

inline std::vector<std::string> namesOf(const std::vector<FakeFileSystem::Call>& calls)
{
    std::vector<std::string> names;
    for (const auto& call : calls)
        names.push_back(call.name);
    return names;
}

// The file system calls of one operation, without the path look-ups and
// existence checks that every step makes.
inline std::vector<FakeFileSystem::Call> effects(const FakeFileSystem& fs)
{
    std::vector<FakeFileSystem::Call> result;
    for (const auto& call : fs.calls())
        if (call.name != "pathTo" && call.name != "existsFile" &&
            call.name != "lastComponentOfPath")
            result.push_back(call);
    return result;
}

class ProjectManagerTest : public ::testing::Test {
protected:
    // The page's answers: a form with some content.
    const wxString html = "<form id=\"f\">Hello</form>";
    const wxString counters = "{\"text\":3}";
    const wxString validation = "{\"name\":{\"required\":true}}";
    const wxString payments = "{\"price\":5}";

    void SetUp() override { start(true); }

    // A fresh manager; `withStore` false leaves the settings store closed,
    // so there is no encryption key.
    void start(bool withStore)
    {
        pm.reset();
        fs = std::make_unique<FakeFileSystem>(wxString::FromUTF8(tmp.path()));
        if (withStore) {
            fs->setPath(PathSharedSettings, wxString::FromUTF8(tmp.file("SharedSettings.tws")));
            fs->setPath(PathResSharedSettings, kSeed);
        } else {
            // A file where the store's folder would be: it cannot be opened.
            qvtest::writeFile(tmp.file("blocker"), "x");
            fs->setPath(PathSharedSettings, wxString::FromUTF8(tmp.file("blocker/store.tws")));
            fs->setPath(PathResSharedSettings, wxString::FromUTF8(tmp.file("blocker/seed.tws")));
        }
        gui.setAnswer("getBuildVersion", "4500");
        gui.setAnswer("getHtml", html);
        gui.setAnswer("getCounters", counters);
        gui.setAnswer("getValidation", validation);
        gui.setAnswer("getPaymentsRules", payments);
        pm = std::make_unique<ProjectManager>(fs.get(), &gui, "en");
        pm->setSettingsUI(&settingsUI);
        // The hosting service is a loopback port nobody listens on, so a
        // sign-in or transfer fails at once and never leaves the machine.
        if (withStore)
            pm->settingsAdapter()->setZentraServiceAddress(
                wxString::Format("http://127.0.0.1:%d", qvtest::freeLoopbackPort()));
        pm->newProject();
        gui.clear();
        fs->clearCalls();
    }

    wxString root() const { return wxString::FromUTF8(tmp.path()); }
    wxString at(const char* relative) const { return root() + "/" + relative; }

    // Saves to root/<name> and forgets what that did.
    void savedAs(const wxString& name)
    {
        pm->saveProjectOK(root() + "/" + name, name, AfterSaveNothing);
        ASSERT_TRUE(pm->isSaved());
        gui.clear();
        fs->clearCalls();
    }

    // What opening a project archive finds in it.
    void projectData(const wxString& settings, const wxString& themeFile)
    {
        FakeFileSystem::ProjectData data;
        data.container = html;
        data.counters = counters;
        data.settings = settings;
        data.validation = validation;
        data.themePath = at("U/themes/") + themeFile;
        fs->setProjectData(data);
        fs->setExists(fs->pathTo(PathCompresContainer, false));
        fs->setExists(data.themePath);
    }

    qvtest::TempDir tmp;
    LogCapture log;
    RecordingGui gui;
    CountingSettingsUI settingsUI;
    std::unique_ptr<FakeFileSystem> fs;
    std::unique_ptr<ProjectManager> pm;
};

} // namespace pmtest
