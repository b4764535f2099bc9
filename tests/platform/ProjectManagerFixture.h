/*
 * Gives a test a ProjectManager with a blank project open and no calls recorded yet. The
 * constructor sets the environment first, because SetUp then builds FileSystem, and ProjectManager
 * on top of it with the recording gui as its page. A test puts the page's answers into gui, drives
 * pm, and reads the outcome from the recorded calls, from the saved archive through the unzip
 * helpers, or from the per-process working folder.
 */
#pragma once
// A project manager over the real FileSystem: the build's staged resources
// (themes, templates, email templates, the seed database), the user data,
// cache and settings folders in a temporary folder, real zip and unzip, and
// the recording IGui standing in for the editor page.

#include "FileSystem.h"
#include "ISettingsUI.h"
#include "PlatformTestSupport.h"
#include "ProjectManager.h"
#include "RecordingGui.h"
#include "TestSupport.h"

#include <json/json.h>
#include <wx/log.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pmplatform {

namespace fs = std::filesystem;
using qvplatformtest::readFile;
using qvplatformtest::ScopedEnv;
using qvplatformtest::writeFile;

using qvtest::LogCapture;

class CountingSettingsUI : public ISettingsUI {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

using qvtest::wx;

using qvtest::utf8;

inline Json::Value parseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one. After a parse error the test goes on with whatever was read.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors << "\n" << text;
    return value;
}

// The bytes of one member of a zip archive.
inline std::string member(const std::string& archive, const std::string& name)
{
    std::string out;
    EXPECT_EQ(0, qvtest::runProgram("unzip", {"-p", archive, name}, "", out))
        << archive << ": " << name;
    return out;
}

inline std::vector<std::string> members(const std::string& archive)
{
    // -Z1 lists one bare name per line, with a slash at the end of a folder's name.
    return qvplatformtest::outputLines("unzip", {"-Z1", archive});
}

class RealProjectTest : public ::testing::Test {
protected:
    const std::string resources = QUORVEL_BUILD_RESOURCES;
    const wxString html = wx("<form id=\"f\"><p>Caf\xC3\xA9 order</p></form>");
    const wxString counters = "{\"text\":2}";
    const wxString validation = "{\"name\":{\"required\":true}}";
    const wxString payments = "{\"price\":\"5.00\"}";

    RealProjectTest()
        : envRes("QUORVEL_RESOURCES", resources), envData("XDG_DATA_HOME", tmp.file("data")),
          envCache("XDG_CACHE_HOME", tmp.file("cache")), envHome("HOME", tmp.file("home"))
    {
        fs::create_directories(tmp.file("home"));
        fs::create_directories(tmp.file("forms"));
    }

    void SetUp() override
    {
        gui.setAnswer("getBuildVersion", "4500");
        gui.setAnswer("getHtml", html);
        gui.setAnswer("getCounters", counters);
        gui.setAnswer("getValidation", validation);
        gui.setAnswer("getPaymentsRules", payments);
        gui.setAnswer("getImagesApplied", "image_default.png");
        files = std::make_unique<FileSystem>("en");
        pm = std::make_unique<ProjectManager>(files.get(), &gui, "en");
        pm->setSettingsUI(&settingsUI);
        pm->newProject();
        // Drops the calls made during set-up, so counts in a test start from zero. The answers set
        // above stay in force.
        gui.clear();
    }

    // U, W and P.
    std::string userDir() const
    {
        return tmp.file("data") + "/" + QVProduct::MakerName + "/" + QVProduct::Name;
    }
    std::string workDir() const { return perProcessDir() + "/" + QVProduct::ProgramName; }
    std::string thumbsDir() const { return perProcessDir() + "/thumbs"; }
    std::string perProcessDir() const
    {
        // The process id matches the one FileSystem sees, because both run in this process.
        return tmp.file("cache") + "/" + QVProduct::MakerName + "/" + QVProduct::Name + "/" +
               std::to_string(::getpid());
    }
    // A path in the folder where the tests keep their forms.
    std::string form(const std::string& name) const { return tmp.file("forms/" + name); }

    // Saves under forms/<name>; the save must succeed.
    void saved(const std::string& name, AfterSave action = AfterSaveNothing)
    {
        pm->saveProjectOK(wx(form(name)), wx(name), action);
        ASSERT_TRUE(fs::exists(form(name))) << name;
        ASSERT_EQ(pm->projectName(false) + ".qv", wx(name));
    }

    void setFormName(const wxString& name)
    {
        // Changes a copy and hands the whole set back, so the other general settings keep their
        // values.
        GeneralSettings general = *pm->formSettingsAdapter()->getGeneralSettings();
        general.formname = name;
        pm->formSettingsAdapter()->setGeneralSettings(&general);
    }

    wxString formName() const { return pm->formSettingsAdapter()->getGeneralSettings()->formname; }

    // The recent projects in menu order (newest first).
    std::vector<wxString> recentMenu() const
    {
        // Replays the menu calls: a clean empties the list, so what remains is the menu as it was
        // last rebuilt.
        std::vector<wxString> names;
        for (const RecordedCall& call : gui.calls()) {
            if (call.name == "cleanRecentsMenu")
                names.clear();
            else if (call.name == "projectToRecentsMenu")
                names.push_back(call.args[0]);
        }
        return names;
    }

    // Declaration order matters. The constructor takes the ScopedEnv paths from tmp, so tmp comes
    // before them; pm is last, so it is destroyed before the files, gui and settingsUI it was
    // given.
    qvtest::TempDir tmp;
    ScopedEnv envRes, envData, envCache, envHome;
    qvplatformtest::Recorders recorders;
    LogCapture log;
    RecordingGui gui;
    CountingSettingsUI settingsUI;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<ProjectManager> pm;
};

} // namespace pmplatform
