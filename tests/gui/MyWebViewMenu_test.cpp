// The menu state the editor web view reads from the page when a menu opens,
// so that menu validation never calls the page. It reads the clipboard, hence
// its place beside the Edit menu tests.

#include "GuiTestSupport.h"

#include <wx/clipbrd.h>

using namespace qvguitest;

namespace {

using MenuStateTest = WebViewTest;

TEST_F(MenuStateTest, IsReadFromThePageOnceAndKept)
{
    {
        wxClipboardLocker lock;
        ASSERT_FALSE(!lock);
        wxTheClipboard->SetData(new wxTextDataObject("<div>element</div>"));
    }
    // Before anything was read: an empty form, nothing to copy or paste.
    EXPECT_TRUE(view->menuState().formEmpty);
    EXPECT_FALSE(view->menuState().canCopyCutDelete);
    EXPECT_FALSE(view->menuState().canPaste);

    call("rec_answer", {"js_form_is_empty", "text", "false"});
    call("rec_answer", {"js_isitemselected", "text", "YES"});
    call("rec_answer", {"js_isitem", "text", "YES"});
    view->readMenuState();
    EXPECT_FALSE(view->menuState().formEmpty);
    EXPECT_TRUE(view->menuState().canCopyCutDelete);
    EXPECT_TRUE(view->menuState().canPaste);

    // Reading the kept state asks the page nothing.
    call("rec_clear");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(view->menuState().formEmpty);
        EXPECT_TRUE(view->menuState().canPaste);
    }
    EXPECT_EQ("", call("rec_calls"));

    // The page's answers are compared exactly; anything but "false" is an
    // empty form.
    struct Case {
        const char* answer;
        bool empty;
    };
    for (const Case& c :
         {Case{"true", true}, Case{"false", false}, Case{"False", true}, Case{"", true}}) {
        call("rec_answer", {"js_form_is_empty", "text", c.answer});
        EXPECT_EQ(c.empty, view->formIsEmpty()) << c.answer;
    }
    call("rec_answer", {"js_form_is_empty", "undefined"});
    EXPECT_TRUE(view->formIsEmpty());
}

} // namespace
