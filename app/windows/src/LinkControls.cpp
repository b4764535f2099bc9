#include "LinkControls.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

namespace qvwindows {

LinkText hyperlinkFromString(const wxString& text, const wxString& address)
{
    LinkText link;
    link.text = text;
    link.address = address;
    link.font = wxFont(wxFontInfo(13).FaceName("Lucida Grande").Underlined());
    link.colour = wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    // Falls back to a fixed blue where the system has no link colour to give.
    if (!link.colour.IsOk())
        link.colour = wxColour(0, 0, 238);
    return link;
}

// ---------------------------------------------------------------------------
// LinkButton

LinkButton::LinkButton(wxWindow* parent, wxWindowID id, const wxString& title)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE)
{
    // Leaves the background to onPaint, which must therefore fill the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    setTitleWithLink(title);
    Bind(wxEVT_PAINT, &LinkButton::onPaint, this);
    Bind(wxEVT_LEFT_UP, &LinkButton::onMouse, this);
    Bind(wxEVT_ENTER_WINDOW, &LinkButton::onMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &LinkButton::onMouse, this);
    Bind(wxEVT_KEY_DOWN, &LinkButton::onKey, this);
}

void LinkButton::setTitleWithLink(const wxString& title)
{
    SetLabel(title);
    m_link = hyperlinkFromString(title, wxString());
    SetFont(m_link.font);
    SetForegroundColour(m_link.colour);
    // The best size is cached: without this, GetBestSize could return the size of the former
    // title.
    InvalidateBestSize();
    SetInitialSize(GetBestSize());
    Refresh();
}

bool LinkButton::showsHandCursor() const
{
    auto* window =
        dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<LinkButton*>(this)));
    return window && window->IsActive();
}

wxSize LinkButton::DoGetBestSize() const
{
    wxClientDC dc(const_cast<LinkButton*>(this));
    dc.SetFont(m_link.font);
    const wxSize text = dc.GetTextExtent(m_link.text.empty() ? wxString("x") : m_link.text);
    // Two pixels on each side, matching the offset in onPaint: a text of 80 by 17 asks for 84 by
    // 21. An empty title is measured as "x", so the control keeps a height.
    return wxSize(text.x + 4, text.y + 4);
}

void LinkButton::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(m_link.font);
    dc.SetTextForeground(m_link.colour);
    dc.DrawText(m_link.text, 2, 2);
    if (HasFocus()) {
        dc.SetPen(wxPen(m_link.colour, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(GetClientRect());
    }
}

void LinkButton::onMouse(wxMouseEvent& event)
{
    if (event.GetEventType() == wxEVT_LEFT_UP) {
        // A release outside the control does not count as a click.
        if (GetClientRect().Contains(event.GetPosition()))
            click();
        return;
    }
    // The hand appears on entering while the window is active; leaving, or entering in an inactive
    // window, restores the default cursor.
    if (event.GetEventType() == wxEVT_ENTER_WINDOW && showsHandCursor())
        SetCursor(wxCursor(wxCURSOR_HAND));
    else
        SetCursor(wxNullCursor);
    event.Skip();
}

void LinkButton::onKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        click();
        return;
    }
    event.Skip();
}

void LinkButton::click()
{
    // Sent in the control's own name and id, so owners bind to it as to a wxButton. The handlers
    // run before click() returns.
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

// ---------------------------------------------------------------------------
// TextFieldWithDefault

TextFieldWithDefault::TextFieldWithDefault(wxWindow* parent, wxWindowID id, const wxString& value)
    : wxTextCtrl(parent, id, value)
{
    Bind(wxEVT_SET_FOCUS, &TextFieldWithDefault::onFocus, this);
}

wxString TextFieldWithDefault::textOnFocus(const wxString& current)
{
    return current.empty() ? wxString("http://") : current;
}

void TextFieldWithDefault::onFocus(wxFocusEvent& event)
{
    // The toolkit's own handling first.
    event.Skip();
    const wxString value = GetValue();
    const wxString shown = textOnFocus(value);
    if (shown != value) {
        ChangeValue(shown);
        SetInsertionPointEnd();
    }
}

} // namespace qvwindows
