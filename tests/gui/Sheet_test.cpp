#include "GuiTestSupport.h"
#include "Sheet.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

using namespace qvguitest;
using namespace qvdesktop;

namespace {

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Quorvel sheet test", wxDefaultPosition,
                            wxSize(640, 480));
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        settle();
    }

    static void click(wxButton* button)
    {
        ASSERT_NE(nullptr, button);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
};

TEST_F(SheetTest, AlertAnswersWithTheCodeOfItsButtonAndDoesNotBlock)
{
    struct Case {
        AlertTexts texts;
        int clicked;
    };
    const std::vector<Case> cases = {
        {{"Save?", "Changes are lost otherwise.", "Save", "Cancel", "Don't Save"},
         AlertDefaultReturn},
        {{"Save?", "Changes are lost otherwise.", "Save", "Cancel", "Don't Save"},
         AlertAlternateReturn},
        {{"Save?", "Changes are lost otherwise.", "Save", "Cancel", "Don't Save"},
         AlertOtherReturn},
        {{"Missing theme", "", "Cancel", "Choose", ""}, AlertAlternateReturn},
        {{"Note", "", "OK", "", ""}, AlertDefaultReturn},
    };
    for (const Case& c : cases) {
        std::vector<int> answers;
        wxWeakRef<AlertSheet> alert = AlertSheet::show(frame, c.texts, [&](int code) {
            // The window is usable again when the handler runs.
            EXPECT_TRUE(frame->IsEnabled());
            answers.push_back(code);
        });
        ASSERT_TRUE(alert);
        // Shown and waiting: the call returned before any answer.
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(alert->IsShown());
        EXPECT_TRUE(alert->isSheetUp());
        EXPECT_FALSE(frame->IsEnabled());
        EXPECT_TRUE(alert->IsEnabled());
        EXPECT_EQ(c.texts.message, alert->messageText());
        EXPECT_EQ(c.texts.informative, alert->informativeText());
        EXPECT_EQ(c.texts.alternateButton.empty(), alert->button(AlertAlternateReturn) == nullptr);
        EXPECT_EQ(c.texts.otherButton.empty(), alert->button(AlertOtherReturn) == nullptr);

        click(alert->button(c.clicked));
        EXPECT_EQ(std::vector<int>{c.clicked}, answers);
        EXPECT_TRUE(frame->IsEnabled());
        EXPECT_EQ(0, Sheet::sheetsUpOn(frame));
        // Ending twice does not answer twice.
        if (alert)
            alert->endSheet(AlertDefaultReturn);
        EXPECT_EQ(1u, answers.size());
        settle();
        EXPECT_FALSE(alert) << "the sheet is destroyed after it ended";
    }
}

TEST_F(SheetTest, WindowStaysDisabledUntilItsLastSheetEnds)
{
    std::vector<std::string> ended;
    AlertSheet* first = AlertSheet::show(frame, {"First", "", "OK", "", ""},
                                         [&](int) { ended.push_back("first"); });
    AlertSheet* second = AlertSheet::show(frame, {"Second", "", "OK", "", ""},
                                          [&](int) { ended.push_back("second"); });
    EXPECT_EQ(2, Sheet::sheetsUpOn(frame));
    EXPECT_EQ(second, Sheet::frontSheetOn(frame));
    click(first->button(AlertDefaultReturn));
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_EQ(second, Sheet::frontSheetOn(frame));
    click(second->button(AlertDefaultReturn));
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_EQ(nullptr, Sheet::frontSheetOn(frame));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), ended);

    // A window disabled for its own reasons stays disabled.
    frame->Disable();
    AlertSheet* third = AlertSheet::show(frame, {"Third", "", "OK", "", ""});
    click(third->button(AlertDefaultReturn));
    EXPECT_FALSE(frame->IsEnabled());
    frame->Enable();
}

TEST_F(SheetTest, AnEndHandlerMayBeginTheNextSheet)
{
    std::vector<int> answers;
    AlertSheet* second = nullptr;
    AlertSheet* first = AlertSheet::show(frame, {"Question", "", "Yes", "No", ""}, [&](int code) {
        answers.push_back(code);
        second = AlertSheet::show(frame, {"Follow-up", "", "OK", "", ""},
                                  [&](int c) { answers.push_back(c); });
    });
    click(first->button(AlertAlternateReturn));
    ASSERT_NE(nullptr, second);
    EXPECT_FALSE(frame->IsEnabled());
    click(second->button(AlertDefaultReturn));
    EXPECT_EQ((std::vector<int>{0, 1}), answers);
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(SheetTest, ClosingGivesTheAnswerThatDismisses)
{
    // Escape and the window manager's close: Cancel where there is one,
    // else the alternate answer, else the default button.
    const struct {
        AlertTexts texts;
        int answer;
    } cases[] = {
        {{"Save changes?", "", "Save...", "Don't Save", "Cancel"}, AlertOtherReturn},
        {{"Revert?", "", "Revert", "Cancel", ""}, AlertAlternateReturn},
        {{"Theme missing", "", "Cancel", "Choose", ""}, AlertDefaultReturn},
        {{"Undo past the save?", "", "Undo", "Don't Undo", ""}, AlertAlternateReturn},
        {{"Could not read the lists", "", "OK", "", "Help"}, AlertDefaultReturn},
        {{"Notice", "", "OK", "", ""}, AlertDefaultReturn},
        {{"Notice", "", "", "", ""}, AlertDefaultReturn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.message.utf8_string());
        std::vector<int> answers;
        AlertSheet::show(frame, c.texts, [&](int code) { answers.push_back(code); })->Close();
        EXPECT_EQ(std::vector<int>{c.answer}, answers);
        EXPECT_TRUE(frame->IsEnabled());
    }
}

TEST_F(SheetTest, SheetDestroyedWithItsWindowReleasesNothingElse)
{
    wxFrame* other = new wxFrame(nullptr, wxID_ANY, "Other");
    other->Show();
    bool answered = false;
    AlertSheet::show(other, {"Orphan", "", "OK", "", ""}, [&](int) { answered = true; });
    EXPECT_EQ(1, Sheet::sheetsUpOn(other));
    other->Destroy();
    settle();
    EXPECT_FALSE(answered);
    EXPECT_EQ(0, Sheet::sheetsUpOn(other));
    EXPECT_TRUE(frame->IsEnabled());
}

} // namespace
