// The Edit menu through the page. These tests use the display's clipboard,
// which every program on the display shares: they are built into an
// executable of their own that CTest never runs twice at once.

#include "GuiTestSupport.h"

#include <wx/clipbrd.h>

#include <string>
#include <vector>

using namespace qvguitest;

namespace {

using EditorViewTest = WebViewTest;

void setClipboard(const wxString& text)
{
    wxClipboardLocker lock;
    ASSERT_FALSE(!lock);
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

wxString clipboard()
{
    wxClipboardLocker lock;
    wxTextDataObject data;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data))
        return "<none>";
    return data.GetText();
}

TEST_F(EditorViewTest, CopyAndCutPutThePagesElementOnTheClipboard)
{
    setClipboard("before");
    call("rec_answer", {"js_copy", "text", "<div id=\"e1\">element</div>"});
    view->copy();
    EXPECT_EQ("<div id=\"e1\">element</div>", clipboard());

    // An empty answer leaves the clipboard to the web view's own copy, which
    // has nothing selected here.
    setClipboard("before");
    call("rec_answer", {"js_cut", "text", ""});
    view->cut();
    EXPECT_EQ("1", call("rec_count", {"js_cut"}));
    EXPECT_EQ("before", clipboard());
}

TEST_F(EditorViewTest, PasteOffersTheClipboardToThePageFirst)
{
    setClipboard(wxString::FromUTF8("pasted \"text\" \xF0\x9F\x98\x80"));
    call("rec_answer", {"js_paste", "text", "YES"});
    view->paste();
    EXPECT_EQ(wxString::FromUTF8("pasted \"text\" \xF0\x9F\x98\x80"),
              call("rec_arg", {"js_paste", "0"}));

    // Nothing on the clipboard: the page is not asked.
    {
        wxClipboardLocker lock;
        wxTheClipboard->Clear();
    }
    call("rec_clear");
    view->paste();
    EXPECT_EQ("0", call("rec_count", {"js_paste"}));
    EXPECT_FALSE(view->canPaste());
    EXPECT_EQ("", call("rec_calls"));
}

TEST_F(EditorViewTest, EditMenuStateComesFromThePagesAnswers)
{
    struct Case {
        const char* selected;
        const char* inputSelected;
        const char* focused;
        const char* accepts;
        bool copyCutDelete;
        bool paste;
        const char* pageCallsForPaste;
    };
    const std::vector<Case> cases = {
        {"YES", "NO", "NO", "YES", true, true, "js_isitemselected\njs_isitem"},
        {"YES", "NO", "YES", "NO", true, false, "js_isitemselected\njs_isitem"},
        // A focused field takes the paste without asking about the text.
        {"NO", "NO", "YES", "NO", false, true, "js_isitemselected\njs_focused"},
        {"NO", "YES", "NO", "YES", true, true, "js_isitemselected\njs_focused\njs_isitem"},
        {"NO", "NO", "NO", "NO", false, false, "js_isitemselected\njs_focused\njs_isitem"},
        // Only "YES" counts.
        {"yes", "true", "1", "Yes", false, false, "js_isitemselected\njs_focused\njs_isitem"},
    };
    setClipboard("clip");
    for (const Case& c : cases) {
        call("rec_clear");
        call("rec_answer", {"js_isitemselected", "text", c.selected});
        call("rec_answer", {"js_input_text_selected", "text", c.inputSelected});
        call("rec_answer", {"js_focused", "text", c.focused});
        call("rec_answer", {"js_isitem", "text", c.accepts});
        EXPECT_EQ(c.copyCutDelete, view->canCopyCutDelete()) << c.selected << c.inputSelected;
        call("rec_clear");
        call("rec_answer", {"js_isitemselected", "text", c.selected});
        call("rec_answer", {"js_focused", "text", c.focused});
        call("rec_answer", {"js_isitem", "text", c.accepts});
        EXPECT_EQ(c.paste, view->canPaste()) << c.selected << c.focused << c.accepts;
        EXPECT_EQ(c.pageCallsForPaste, call("rec_calls")) << c.selected << c.focused << c.accepts;
    }
}

} // namespace
