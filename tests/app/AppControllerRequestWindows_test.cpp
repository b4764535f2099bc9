// The controller's routing to the windows of the alerts, the account results
// and the option-list sheet: the page's request opens the sheet for its
// element, the sheet's Apply reaches the page, and the alerts land where
// they belong.

#include "AppTestSupport.h"

using namespace apptest;

namespace {

class RequestWindowsTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
    }
    std::shared_ptr<qvwindows::OptionListController> sheetController()
    {
        return view.optionListSheet.controller.lock();
    }
};

TEST_F(RequestWindowsTest, ThePagesRequestOpensTheOptionListSheetAndApplyReachesThePage)
{
    fs().setOptionsListValues({{"Sizes", "S\nM\nL\n"}, {"Yes or no", "Yes\r\nNo\r\n"}});
    controller->getPredefinedList("field3");
    ASSERT_TRUE(view.optionListSheet.up);
    EXPECT_EQ("optionListSheet", journal.back());
    auto sheet = sheetController();
    ASSERT_TRUE(sheet);
    // The lists were read at start-up, before these existed.
    EXPECT_TRUE(sheet->names().empty());
    sheet->refreshLists();
    ASSERT_EQ(2u, sheet->names().size());

    sheet->selectName(1);
    journal.clear();
    sheet->applyOptionsToEditor();
    EXPECT_EQ((Journal{"applyOptionsList({\"list\": [\"Yes\",\"No\"]},field3)"}), journal);
    EXPECT_FALSE(view.optionListSheet.up);

    // Cancel: the page hears nothing.
    controller->getPredefinedList("field4");
    journal.clear();
    sheetController()->closeNoApplyOptionsToEditor();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(view.optionListSheet.up);
}

TEST_F(RequestWindowsTest, TheGeneralAlertGoesOnTheKeyWindowTheOthersOnTheMainWindow)
{
    controller->displayAlert("Look here|#|https://help.example/");
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_TRUE(view.alerts.back().keyWindow);
    EXPECT_EQ(50, view.alerts.back().extraWidth);
    controller->displayAlert("Plain");
    EXPECT_TRUE(view.alerts.back().keyWindow);
    EXPECT_EQ(0, view.alerts.back().extraWidth);

    controller->displaysNotExistsProject();
    EXPECT_FALSE(view.alerts.back().keyWindow);
    controller->showSaveBeforeZentraPublish(false);
    EXPECT_FALSE(view.alerts.back().keyWindow);
    controller->showMaximunFormsForSlugReached();
    EXPECT_FALSE(view.alerts.back().keyWindow);

    // The sign-in results are sheets of the settings window itself.
    const size_t shown = view.alerts.size();
    controller->applyAccountResult(-3, wxString());
    EXPECT_EQ(shown, view.alerts.size());
    ASSERT_TRUE(view.settingsWindow);
    ASSERT_EQ(1u, view.settingsWindow->alerts.size());
    EXPECT_EQ(qvsettings::SheetParent::Window, view.settingsWindow->alerts.back().parent);
    EXPECT_EQ(wxString("Could not connect to Zentra."),
              view.settingsWindow->alerts.back().texts.message);
}

TEST_F(RequestWindowsTest, AfterTerminationAnswersActOnNothing)
{
    controller->showSaveBeforeManualExport(false);
    controller->openThemeNotFound("Gone.qvt");
    controller->applicationWillTerminate();
    // Neither saves nor starts a project with the core gone.
    view.answerAlert(qvapp::AlertAlternate);
    view.answerAlert(qvapp::AlertDefault);
    EXPECT_TRUE(view.panels.empty());
}

} // namespace
