// What a person typed or ticked in the form's settings window, with the window
// still open, is part of the form the moment they stop: the main window's
// title marks it, and every way that ends the application or replaces the
// open project asks whether to save it first (Ctrl+Q in the settings window,
// the main window's close box, SIGTERM, a second start handing a project
// over, File > Open Recent). Answered with "Save...", the project file holds
// it. Driven with the pointer and the keys under a window manager.

#include "ByHand.h"
#include "Sheet.h"

#include <wx/checkbox.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <tuple>

#include <unistd.h>

using namespace appguitest;
using qvsettings::PanelId;

namespace {

enum class Way { CtrlQInTheSettingsWindow, MainWindowCloseBox, Sigterm, HandOver, OpenRecent };
enum class Edit { TypedRecipient, TickedCsv };

const char* wayName(Way way)
{
    switch (way) {
    case Way::CtrlQInTheSettingsWindow:
        return "CtrlQInTheSettingsWindow";
    case Way::MainWindowCloseBox:
        return "MainWindowCloseBox";
    case Way::Sigterm:
        return "Sigterm";
    case Way::HandOver:
        return "HandOver";
    case Way::OpenRecent:
        return "OpenRecent";
    }
    return "";
}

// The application's own wiring of SIGTERM (main.cpp): the signal is handled
// from the main loop, where it asks to quit.
qvapp::AppController* g_signalled = nullptr;
void onQuitSignal(int)
{
    if (g_signalled)
        g_signalled->requestQuit();
}

class EditsKeptByHandTest : public ByHandTest,
                            public testing::WithParamInterface<std::tuple<Way, Edit>> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ByHandTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    }
    void TearDown() override
    {
        g_signalled = nullptr;
        ByHandTest::TearDown();
    }

    // A saved project whose notification goes to the owner, with nothing
    // left to save.
    void savedProject()
    {
        act("qvt_add", {"email"});
        ASSERT_NO_FATAL_FAILURE(openSettings());
        clickTool(PanelId::NotificationEmail);
        ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
        ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("notifTo"), "owner@example.com"));
        ASSERT_NO_FATAL_FAILURE(closeSettings());
        project = saveWithKeys("Good.qv");
        ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
        const Json::Value saved = savedSettings(project);
        ASSERT_EQ("owner@example.com",
                  saved["email_settings"]["notification_message"]["to"].asString())
            << saved.toStyledString();
        ASSERT_FALSE(saved["data_settings"]["save_file"]["is_present"].asBool());
    }

    // The edit, made in the settings window as a person makes it; the
    // window stays open with the keyboard.
    void editInSettings(Edit edit)
    {
        ASSERT_NO_FATAL_FAILURE(openSettings());
        if (edit == Edit::TypedRecipient) {
            clickTool(PanelId::NotificationEmail);
            ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
            auto* to = named<wxTextCtrl>("notifTo");
            click(to);
            ASSERT_TRUE(runUntil([&]() { return to->HasFocus(); }));
            personsPause();
            pressKey("End");
            typeAsAPerson(",added@example.com");
            ASSERT_TRUE(runUntil([&]() {
                return to->GetValue() == "owner@example.com,added@example.com";
            })) << to->GetValue().utf8_string();
        } else {
            clickTool(PanelId::SavingData);
            ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Saving Data"; }));
            auto* csv = named<wxCheckBox>("saveTextFile");
            ASSERT_FALSE(csv->GetValue());
            personsPause();
            click(csv);
            ASSERT_TRUE(runUntil([&]() { return csv->GetValue(); }));
        }
        // The main window marks the edit while the person is still at the
        // settings.
        EXPECT_TRUE(runUntil([&]() { return titleMarked(); })) << frame()->GetTitle().utf8_string();
        EXPECT_TRUE(window()->IsShown() && window()->IsActive());
        screenshotIfAsked(std::string("settings-edit-marked-") +
                          (edit == Edit::TypedRecipient ? "to" : "csv"));
    }

    std::string project;
};

TEST_P(EditsKeptByHandTest, TheEndOrReplacementOfTheProjectAsksAndSavesWhatTheWindowShows)
{
    const auto [way, edit] = GetParam();
    HandOverWiring handOver;
    if (way == Way::HandOver) {
        ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
    }
    ASSERT_NO_FATAL_FAILURE(savedProject());
    ASSERT_NO_FATAL_FAILURE(editInSettings(edit));

    std::unique_ptr<qvguitest::ProgramProcess> later;
    switch (way) {
    case Way::CtrlQInTheSettingsWindow:
        ASSERT_NO_FATAL_FAILURE(keyIn(window(), "ctrl+q"));
        break;
    case Way::MainWindowCloseBox:
        ASSERT_NO_FATAL_FAILURE(clickCloseBox(frame()));
        break;
    case Way::Sigterm:
        g_signalled = &controller();
        wxTheApp->SetSignalHandler(SIGTERM, &onQuitSignal);
        ASSERT_EQ(0, ::kill(::getpid(), SIGTERM));
        break;
    case Way::HandOver:
        // A name relative to another folder, where the second start runs.
        std::filesystem::create_directories(tmp.file("elsewhere"));
        later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE, {"../Good.qv"},
                                           tmp.file("elsewhere"), tmp.file("later.txt"));
        ASSERT_EQ(0, later->finish()) << later->errors();
        ASSERT_TRUE(runUntil([&]() { return handOver.handOvers == 1; }));
        break;
    case Way::OpenRecent:
        // The main window's menu: the settings window stays open above it.
        if (!frame()->IsActive())
            frame()->Raise();
        ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));
        personsPause();
        ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Open Recent", "Good.qv"}));
        break;
    }

    qvdesktop::AlertSheet* question = saveQuestion();
    ASSERT_NE(nullptr, question) << wayName(way);
    EXPECT_EQ(0, terminations);
    screenshotIfAsked(std::string("save-question-") + wayName(way));
    personsPause();
    click(question->button(qvapp::AlertDefault)); // Save...

    // The project file holds what the settings window showed.
    ASSERT_TRUE(runUntil([&]() {
        const Json::Value saved = savedSettings(project);
        return edit == Edit::TypedRecipient
                   ? saved["email_settings"]["notification_message"]["to"].asString() ==
                         "owner@example.com,added@example.com"
                   : saved["data_settings"]["save_file"]["is_present"].asBool();
    })) << savedSettings(project).toStyledString();
    if (way == Way::CtrlQInTheSettingsWindow || way == Way::Sigterm) {
        EXPECT_TRUE(runUntil([&]() { return terminations == 1; }));
    }
    handOver.unwire();
}

// Typing in the editor page becomes a step of the form after a pause; Ctrl+Q
// a moment after the last key still finds it.
TEST_F(EditsKeptByHandTest, TypingRightBeforeCtrlQIsAskedForAndSaved)
{
    ASSERT_NO_FATAL_FAILURE(savedProject());
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props [data-key=\"label\"]"));
    personsPause();
    keysWhileLive({"key", "End"});
    keysWhileLive({"type", "--delay", "90", " at work"});
    liveFor(150);
    keysWhileLive({"key", "ctrl+q"});

    qvdesktop::AlertSheet* question = saveQuestion();
    ASSERT_NE(nullptr, question);
    EXPECT_EQ(0, terminations);
    personsPause();
    click(question->button(qvapp::AlertDefault)); // Save...
    EXPECT_TRUE(runUntil([&]() { return terminations == 1; }));
    std::string form;
    EXPECT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "container.data"}, "", form));
    EXPECT_NE(std::string::npos, form.find("Email at work")) << form;
}

// Started in a project's folder with the project's bare name, the executable
// opens it, and a field added with the pointer is saved into it with Ctrl+S.
TEST_F(EditsKeptByHandTest, AProjectNamedRelativeToTheStartsFolderIsSavedWhereItIs)
{
    // Where the palette's Text field lies in the window: the executable's
    // window shows the same page, laid out the same.
    const wxPoint offset = offsetInMainWindow(".qe-palette-item[data-type=\"text\"]");
    ASSERT_FALSE(HasFailure());
    finishApplication();

    const std::string forms = tmp.file("forms");
    std::filesystem::create_directories(forms);
    project = forms + "/Rel.qv";
    std::filesystem::copy_file(QUORVEL_BUILD_RESOURCES "/Templates/en/Contact Form.qv", project);
    std::string before;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "container.data"}, "", before));

    qvguitest::ProgramProcess::Options options;
    options.workingDir = forms;
    for (const char* name : {"cache", "data", "config", "run"})
        std::filesystem::create_directories(tmp.file(std::string("own/") + name));
    std::filesystem::permissions(tmp.file("own/run"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    options.environment = {{"XDG_CACHE_HOME", tmp.file("own/cache")},
                           {"XDG_DATA_HOME", tmp.file("own/data")},
                           {"XDG_CONFIG_HOME", tmp.file("own/config")},
                           {"XDG_RUNTIME_DIR", tmp.file("own/run")}};
    options.removed = {"QUORVEL_RESOURCES", "QUORVEL_VERBOSE"};
    options.output = tmp.file("executable.txt");
    qvguitest::ProgramProcess app({QUORVEL_EXECUTABLE, "Rel.qv"}, options);

    // Its window, once titled after the project.
    unsigned long window = 0;
    ASSERT_TRUE(runUntil([&]() {
        std::string out;
        wxMilliSleep(100);
        if (qvtest::runProgram("xdotool", {"search", "--name", "^Rel\\.qv - "}, "", out) != 0)
            return false;
        window = std::stoul(out);
        return true;
    })) << app.errors();
    liveFor(1500); // a person looks at it
    const wxPoint palette = windowOrigin(window) + offset;
    xdotool({"mousemove", "--sync", std::to_string(palette.x), std::to_string(palette.y)});
    personsPause();
    xdotool({"click", "1"});
    // The person saves once the field is there and the title marks the
    // edit: on a loaded machine the web engine may take a key sooner than
    // a click made before it, and a save before the click saves nothing new.
    ASSERT_TRUE(runUntil([&]() {
        std::string out;
        wxMilliSleep(100);
        return qvtest::runProgram("xdotool", {"search", "--name", "^\\*Rel\\.qv - "}, "", out) == 0;
    })) << app.errors();
    liveFor(1000);
    screenshotIfAsked("started-by-name-field-added");
    xdotool({"key", "ctrl+s"});

    std::string after = before;
    EXPECT_TRUE(runUntil([&]() {
        wxMilliSleep(100);
        return qvtest::runProgram("unzip", {"-p", project, "container.data"}, "", after) == 0 &&
               after != before;
    })) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("failed")) << app.errors();
    app.kill(SIGTERM);
    EXPECT_EQ(0, app.finish()) << app.errors();
}

std::string caseName(const testing::TestParamInfo<std::tuple<Way, Edit>>& info)
{
    return std::string(wayName(std::get<0>(info.param))) +
           (std::get<1>(info.param) == Edit::TypedRecipient ? "AfterTyping" : "AfterTicking");
}

INSTANTIATE_TEST_SUITE_P(Ways, EditsKeptByHandTest,
                         testing::Combine(testing::Values(Way::CtrlQInTheSettingsWindow,
                                                          Way::MainWindowCloseBox, Way::Sigterm,
                                                          Way::HandOver, Way::OpenRecent),
                                          testing::Values(Edit::TypedRecipient, Edit::TickedCsv)),
                         caseName);

} // namespace
