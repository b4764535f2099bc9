// The customize sheet's controller with a fake sheet: the name and body it
// hands back after OK and Cancel, the field menu, and its two arrangements.

#include "CustomizeMessagesControl.h"
#include "EmailTestSupport.h"

#include <gtest/gtest.h>

using emailtest::FakeCustomizeView;
using qvsettings::CustomizeMessagesControl;
using qvsettings::SheetReturnAlternate;
using qvsettings::SheetReturnDefault;

namespace {

class CustomizeMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { control.setView(&sheet); }

    // The assertion in here ends only this helper, not the test that called it. A test goes on
    // after a failed begin, with the failure recorded.
    void begin()
    {
        // Codes are appended and not cleared between sheets, so a test that begins twice sees both
        // results in order.
        control.beginSheet([this](int code) { ends.push_back(code); });
        ASSERT_TRUE(sheet.up);
    }

    // The sheet outlives the controller, as the window's may.
    FakeCustomizeView sheet;
    // Declared after the sheet so that it is destroyed first: its destructor still calls the view
    // to detach it.
    CustomizeMessagesControl control;
    std::vector<int> ends;
};

TEST_F(CustomizeMessagesTest, CancelKeepsTheGivenBodyAndOkTakesTheEditedCode)
{
    control.setName("Order");
    control.setBody("<p>given</p>");
    begin();
    EXPECT_EQ(wxString("Order"), sheet.name);
    EXPECT_EQ(wxString("<p>given</p>"), sheet.code);
    sheet.name = "Order, renamed";
    sheet.code = "<p>edited</p>";
    control.cancelCustomizeWin();
    EXPECT_EQ((std::vector<int>{SheetReturnAlternate}), ends);
    EXPECT_FALSE(sheet.up);
    EXPECT_EQ(wxString("<p>given</p>"), control.getBody());
    // The name is what was typed, whichever button ended the sheet.
    EXPECT_EQ(wxString("Order, renamed"), control.getName());

    begin();
    // Typed after begin(), because beginning a sheet fills its code from the controller's body and
    // would overwrite an earlier edit.
    sheet.code = "<p>edited</p>";
    control.endCustomizeWin();
    EXPECT_EQ((std::vector<int>{SheetReturnAlternate, SheetReturnDefault}), ends);
    EXPECT_EQ(wxString("<p>edited</p>"), control.getBody());
}

TEST_F(CustomizeMessagesTest, InsertingAFieldPutsItAtTheCaretOnlyWhileTheCodeHasTheFocus)
{
    control.fillCombo({"first_name", "email"});
    control.setBody("<p>Hi </p>");
    begin();
    EXPECT_EQ((std::vector<wxString>{"first_name", "email"}), sheet.fields);
    sheet.chosen = 1;
    // The caret counts characters: "<p>Hi " is six long, so the field lands just before "</p>".
    // The choice counts from zero, so 1 is "email", and it goes in wrapped in square brackets.
    sheet.caret = 6;
    sheet.focusInCode = false;
    control.insertField();
    EXPECT_EQ(wxString("<p>Hi </p>"), sheet.code);
    sheet.focusInCode = true;
    control.insertField();
    EXPECT_EQ(wxString("<p>Hi [email]</p>"), sheet.code);
    // Nothing chosen in the menu: nothing inserted.
    sheet.chosen = -1;
    // The code still has the focus here, so the missing choice alone holds the insertion back.
    control.insertField();
    EXPECT_EQ(wxString("<p>Hi [email]</p>"), sheet.code);
}

TEST_F(CustomizeMessagesTest, ArrangedAsAPageAndThenAsAnEmailAgain)
{
    control.showAsEmail(false, false);
    EXPECT_FALSE(sheet.layout.asEmail);
    EXPECT_FALSE(sheet.layout.withNote);
    EXPECT_EQ(wxString("HTML Code:"), sheet.layout.bodyLabel);
    EXPECT_EQ(wxString("Edit or paste your code below to customize this page."),
              sheet.layout.heading);
    // The same controller is arranged a second time, so the labels of the page arrangement have to
    // be replaced, not just set once.
    control.showAsEmail(true, true);
    EXPECT_TRUE(sheet.layout.asEmail);
    EXPECT_TRUE(sheet.layout.withNote);
    EXPECT_EQ(wxString("Email Code:"), sheet.layout.bodyLabel);
    EXPECT_EQ(wxString("Edit or paste your code below to customize this template."),
              sheet.layout.heading);
}

TEST_F(CustomizeMessagesTest, OrderOutClosesWithoutTheEndHandlerAndASheetBeginsOnce)
{
    begin();
    // Begun while the first sheet is up, this call is ignored. The 99 would show up in ends if its
    // handler ever ran.
    control.beginSheet([this](int) { ends.push_back(99); });
    EXPECT_EQ(1, sheet.begun);
    control.orderOut();
    EXPECT_FALSE(sheet.up);
    EXPECT_FALSE(control.isSheetUp());
    EXPECT_TRUE(ends.empty());
    // Ending a sheet that is down does nothing.
    control.endCustomizeWin();
    control.cancelCustomizeWin();
    EXPECT_TRUE(ends.empty());
}

TEST(CustomizeMessagesLifetime, AControllerGoingAwayDetachesItsSheet)
{
    FakeCustomizeView sheet;
    {
        CustomizeMessagesControl control;
        control.setView(&sheet);
        // The sheet is left up, so the controller is destroyed in the middle of a session.
        control.beginSheet([](int) {});
    }
    EXPECT_EQ(1, sheet.detached);
    // A view taken back before is not told.
    FakeCustomizeView other;
    {
        CustomizeMessagesControl control;
        control.setView(&other);
        // Taking the view back neither detaches it nor leaves the destructor anything to detach,
        // so the count stays at 0.
        control.setView(nullptr);
    }
    EXPECT_EQ(0, other.detached);
}

} // namespace
