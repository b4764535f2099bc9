#pragma once
// The windows' controllers over the real project core: ProjectManager over
// the recording file system rooted in a temporary folder, with the real
// SQLite settings store there (seeded from the build's seed database).

#include "FakeFileSystem.h"
#include "ISettingsUI.h"
#include "PreferencesControl.h"
#include "ProjectManager.h"
#include "RecordingGui.h"
#include "RecordingWindowViews.h"
#include "TWSplashWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace windowstest {

using qvtest::utf8;

class NoSettingsUI : public ISettingsUI {
public:
    void refresh() override {}
};

// The core with its settings store in `tmp`. A second core over the same
// folder reads what the first one stored.
class CoreFixture {
public:
    explicit CoreFixture(const qvtest::TempDir& tmp, bool withStore = true)
        : fs(wxString::FromUTF8(tmp.path()))
    {
        if (withStore) {
            fs.setPath(PathSharedSettings, wxString::FromUTF8(tmp.file("SharedSettings.tws")));
            fs.setPath(PathResSharedSettings,
                       wxString::FromUTF8(QUORVEL_BUILD_RESOURCES "/SharedSettings.tws"));
        } else {
            // A file where the store's folder would be: it cannot be opened.
            qvtest::writeFile(tmp.file("blocker"), "x");
            fs.setPath(PathSharedSettings, wxString::FromUTF8(tmp.file("blocker/store.tws")));
            fs.setPath(PathResSharedSettings, wxString::FromUTF8(tmp.file("blocker/seed.tws")));
        }
        gui.setAnswer("getBuildVersion", "4500");
        gui.setAnswer("getHtml", "<form id=\"f\">Hello</form>");
        gui.setAnswer("getCounters", "{\"text\":3}");
        gui.setAnswer("getValidation", "{}");
        gui.setAnswer("getPaymentsRules", "{}");
        pm = std::make_unique<ProjectManager>(&fs, &gui, "en");
        pm->setSettingsUI(&settingsUI);
        pm->newProject();
        gui.clear();
        fs.clearCalls();
    }

    FakeFileSystem fs;
    RecordingGui gui;
    NoSettingsUI settingsUI;
    std::unique_ptr<ProjectManager> pm;
};

} // namespace windowstest
