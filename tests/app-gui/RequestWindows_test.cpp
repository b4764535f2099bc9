// The option-list sheet and the alerts in the real application: the editor
// page asks for a list through its own Predefined-list button, the sheet
// opens on the main window, and the list chosen in it reaches the element
// on the page; Escape and Enter work from the keyboard (xdotool); reports of
// a transfer worker return while their sheets are up.

#include "AccountResults.h"
#include "IGui.h"
#include "OptionListSheet.h"
#include "RunningApplication.h"
#include "Sheet.h"
#include "TestSupport.h"
#include "ZentraTransferWindow.h"

#include <json/json.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/log.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace qvguitest;

namespace {

class RequestWindowsTest : public appguitest::RunningApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startApplication());
        ASSERT_EQ(wxString("ready"), page().run(wxString::FromUTF8(qvtest::readFile(
                                         std::string(QUORVEL_TEST_DATA) + "/editor-driver.js"))));
        m_previousOpener =
            qvdesktop::setOpener([](const std::string&, const std::string&) { return true; });
    }

    void TearDown() override
    {
        qvdesktop::setOpener(m_previousOpener);
        finishApplication();
    }

    // A driver action that must answer "ok".
    void act(const wxString& function, const std::vector<wxString>& args)
    {
        ASSERT_EQ(wxString("ok"), page().call(function, args)) << function.utf8_string();
    }

    // The options the canvas shows for its first element (without the
    // drop-down's empty placeholder).
    std::vector<std::string> shownOptions()
    {
        Json::CharReaderBuilder builder;
        Json::Value form;
        std::string errors;
        std::istringstream in(page().call("qvt_canvas").utf8_string());
        if (!Json::parseFromStream(builder, in, &form, &errors) || form.empty())
            return {};
        std::vector<std::string> options;
        for (const Json::Value& control : form[0]["controls"]) {
            const std::string text = control.asString();
            if (text.rfind("option:", 0) == 0 && text.size() > 7)
                options.push_back(text.substr(7));
        }
        return options;
    }

    qvwindows::OptionListSheet* sheet() const
    {
        return frame()->optionListWindow() ? frame()->optionListWindow()->sheet() : nullptr;
    }

    // A drop-down on the form, selected, and the page's button that asks for
    // a predefined list pressed.
    void askForAList()
    {
        if (shownOptions().empty()) {
            act("qvt_add", {"dropdown"});
            ASSERT_TRUE(runUntil([&]() { return !shownOptions().empty(); }));
        }
        act("qvt_press", {wxString::FromUTF8("Predefined list\xE2\x80\xA6")});
        ASSERT_TRUE(runUntil([&]() { return sheet() != nullptr; }));
        settle();
    }

    static void click(wxButton* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    static void choose(wxListBox* list, const wxString& name)
    {
        const int row = list->FindString(name, true);
        ASSERT_NE(wxNOT_FOUND, row) << name.utf8_string();
        list->SetSelection(row);
        wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(row);
        list->GetEventHandler()->ProcessEvent(event);
    }

    // Keys typed on the display (XTEST) into this process's sheet. Other
    // tests may show windows on the same display meanwhile: the sheet is
    // found by this process's id and given the focus just before.
    static void type(const std::string& keys)
    {
        std::string id;
        ASSERT_TRUE(runUntil([&]() {
            std::string out;
            if (qvtest::runProgram("xdotool",
                                   {"search", "--all", "--onlyvisible", "--pid",
                                    std::to_string(::getpid()), "--name", "^Predefined Lists$"},
                                   "", out) != 0)
                return false;
            id = out.substr(0, out.find('\n'));
            return !id.empty();
        }));
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool", {"windowfocus", "--sync", id}, "", out));
        // The toolkit takes keys once it has seen the focus arrive.
        settle();
        ASSERT_EQ(0, qvtest::runProgram("xdotool", {"key", keys}, "", out));
    }

private:
    qvdesktop::Opener m_previousOpener;
};

TEST_F(RequestWindowsTest, AListChosenInTheSheetFillsTheElementOnThePage)
{
    askForAList();
    qvwindows::OptionListSheet* up = sheet();
    ASSERT_NE(nullptr, up);
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(frame()));
    EXPECT_FALSE(frame()->IsEnabled());
    // The lists of the user's folder, the first one selected with its
    // options shown.
    EXPECT_NE(wxNOT_FOUND, up->namesList()->FindString("Months", true));
    EXPECT_EQ(0, up->namesList()->GetSelection());
    EXPECT_GT(up->optionsList()->GetCount(), 0u);

    choose(up->namesList(), "Months");
    ASSERT_EQ(12u, up->optionsList()->GetCount());
    EXPECT_EQ(wxString("January"), up->optionsList()->GetString(0));
    const std::vector<std::string> unchanged = shownOptions();
    click(up->applyButton());
    EXPECT_EQ(nullptr, sheet());

    const std::vector<std::string> months = {"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
    ASSERT_TRUE(runUntil([&]() { return shownOptions() == months; }))
        << "was: " << testing::PrintToString(unchanged);
    EXPECT_TRUE(frame()->IsEnabled());
    // The page recorded the change as an editing step.
    EXPECT_TRUE(controller().manager()->isThereChanges());
}

TEST_F(RequestWindowsTest, CancelLeavesTheElementAsItWas)
{
    askForAList();
    const std::vector<std::string> options = shownOptions();
    ASSERT_FALSE(options.empty());
    choose(sheet()->namesList(), "Countries");
    click(sheet()->cancelButton());
    EXPECT_EQ(nullptr, sheet());
    settle();
    EXPECT_EQ(options, shownOptions());
    EXPECT_TRUE(frame()->IsEnabled());
}

TEST_F(RequestWindowsTest, EscapeCancelsAndEnterAppliesFromTheKeyboard)
{
    askForAList();
    const std::vector<std::string> options = shownOptions();
    type("Escape");
    ASSERT_TRUE(runUntil([&]() { return sheet() == nullptr; }));
    settle();
    EXPECT_EQ(options, shownOptions());

    // The names list has the keyboard: Down moves to the second list
    // (Continents), Enter applies it.
    askForAList();
    ASSERT_EQ(wxString("Continents"), sheet()->namesList()->GetString(1));
    type("Down");
    ASSERT_TRUE(runUntil([&]() { return sheet()->namesList()->GetSelection() == 1; }));
    type("Return");
    ASSERT_TRUE(runUntil([&]() { return sheet() == nullptr; }));
    const std::vector<std::string> continents = {
        "Africa", "Antarctica", "Asia", "Europe", "North America", "Oceania", "South America"};
    ASSERT_TRUE(runUntil([&]() { return shownOptions() == continents; }));
}

TEST_F(RequestWindowsTest, WorkerReportsReturnWhileTheirSheetsAreUp)
{
    // The hosting adapter reports from its worker: each report is handed to
    // the main thread, which shows a sheet and lets the worker go on at once.
    std::atomic<int> returned{0};
    IGui* gui = controller().gui();
    std::thread worker([&]() {
        gui->applyAccountResult(qvwindows::AccountResults::kConnectionTimeOut, wxString());
        ++returned;
        gui->diplayMaximunFormsForSlugReached();
        ++returned;
        gui->confirmReplaceForm();
        ++returned;
    });
    const bool done = runUntil([&]() { return returned == 3; });
    worker.join();
    ASSERT_TRUE(done);
    // All three sheets are still waiting for the user: the sign-in result on
    // the settings window, the other two on the main window.
    EXPECT_EQ(2, qvdesktop::Sheet::sheetsUpOn(frame()));
    ASSERT_NE(nullptr, frame()->settingsWindow());
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(frame()->settingsWindow()));
    // The replace question is the publish window's (on the main window when,
    // as here, no publish window is up).
    qvdesktop::AlertSheet* replace = frame()->zentraTransferWindow()->replaceSheet();
    ASSERT_NE(nullptr, replace);
    EXPECT_EQ(frame(), replace->sheetWindow());
    EXPECT_TRUE(replace->messageText().StartsWith("A form with this name already exists."));
}

} // namespace
