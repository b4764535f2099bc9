// Link buttons and the address field with a default.

#include "GuiTestSupport.h"
#include "LinkControls.h"

#include <wx/frame.h>
#include <wx/sizer.h>

using namespace qvguitest;

namespace {

// Puts link buttons and address fields into a shown frame, sends them synthesized mouse and focus
// events, and reads back their label, font, size and value. Each test gets its own frame from
// SetUp; the controls are its children, so they go with it in TearDown and no test deletes them.
class LinkControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Links", wxDefaultPosition, wxSize(400, 200));
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion, so the frame outlives this call.
        frame->Destroy();
        settle();
    }
    wxFrame* frame = nullptr;
};

TEST_F(LinkControlsTest, ALinkButtonKeepsItsStyleWhenItsTitleChanges)
{
    auto* button = new qvwindows::LinkButton(frame, wxID_ANY, "https://forms.example/a");
    // Measured before the title changes, since the width check below needs the short title's size.
    const wxSize before = button->GetBestSize();
    button->setTitleWithLink("https://forms.example/a-much-longer-address/of/a/published/form");
    EXPECT_EQ(wxString("https://forms.example/a-much-longer-address/of/a/published/form"),
              button->GetLabel());
    EXPECT_TRUE(button->GetFont().GetUnderlined());
    EXPECT_EQ(13, button->GetFont().GetPointSize());
    EXPECT_EQ(qvwindows::hyperlinkFromString("x").colour, button->GetForegroundColour());
    EXPECT_GT(button->GetBestSize().x, before.x);
    EXPECT_TRUE(button->AcceptsFocus());

    // A click runs the owner's action.
    int clicks = 0;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(wxPoint(3, 3));
    // Only the release is sent, at a point near the button's corner, so the one click counted
    // needs no press before it.
    button->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(1, clicks);
}

TEST_F(LinkControlsTest, TheLinkStyleCarriesTheAddress)
{
    const qvwindows::LinkText link =
        qvwindows::hyperlinkFromString("Dashboard", "https://www.quorvel.com/zentra/");
    EXPECT_EQ(wxString("Dashboard"), link.text);
    EXPECT_EQ(wxString("https://www.quorvel.com/zentra/"), link.address);
    EXPECT_TRUE(link.font.GetUnderlined());
    EXPECT_TRUE(link.colour.IsOk());
}

TEST_F(LinkControlsTest, AnEmptyAddressFieldOffersHttpOnFocus)
{
    auto* field = new qvwindows::TextFieldWithDefault(frame, wxID_ANY);
    auto focus = [&]() {
        wxFocusEvent event(wxEVT_SET_FOCUS, field->GetId());
        event.SetEventObject(field);
        // Handing the event straight to the field keeps the result independent of which window the
        // desktop has made active.
        field->GetEventHandler()->ProcessEvent(event);
    };
    focus();
    EXPECT_EQ(wxString("http://"), field->GetValue());

    // Cleared and left, it stays empty until it gets the focus again.
    field->ChangeValue("");
    wxFocusEvent kill(wxEVT_KILL_FOCUS, field->GetId());
    field->GetEventHandler()->ProcessEvent(kill);
    EXPECT_EQ(wxString(), field->GetValue());
    focus();
    EXPECT_EQ(wxString("http://"), field->GetValue());

    // Two spaces count as content: the default replaces only a truly empty value, not a
    // blank-looking one.
    for (const char* kept : {"  ", "https://mine.example/"}) {
        field->ChangeValue(kept);
        focus();
        EXPECT_EQ(wxString(kept), field->GetValue());
    }
}

} // namespace
