#pragma once
// Small controls of the window layouts: a borderless button drawn as an
// underlined link (with the pointing hand over it while its window is
// active), the link style it draws with, and a text field that offers
// "http://" when it gets the keyboard focus while empty.

#include <wx/colour.h>
#include <wx/control.h>
#include <wx/font.h>
#include <wx/textctrl.h>

namespace qvwindows {

// The link style of a text: a 13-point font, underlined, in the desktop's
// link colour, and the address the link stands for (empty for none).
struct LinkText {
    wxString text;
    wxString address;
    wxFont font;
    wxColour colour;
};
LinkText hyperlinkFromString(const wxString& text, const wxString& address = wxString());

// A click sends wxEVT_BUTTON to the owner, who sets what it does (opening an
// address, for example). Space and Enter click it when it has the focus.
class LinkButton : public wxControl {
public:
    LinkButton(wxWindow* parent, wxWindowID id, const wxString& title);

    // Sets the title again in the link style.
    void setTitleWithLink(const wxString& title);
    const LinkText& link() const { return m_link; }

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
    // Whether the pointing hand shows now: only while the button's window
    // is the active one.
    bool showsHandCursor() const;

protected:
    wxSize DoGetBestSize() const override;

private:
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    void onKey(wxKeyEvent& event);
    void click();

    LinkText m_link;
};

// A text field for an address: focusing it while it is empty fills in
// "http://"; a field holding any text, blanks included, is left alone.
class TextFieldWithDefault : public wxTextCtrl {
public:
    TextFieldWithDefault(wxWindow* parent, wxWindowID id, const wxString& value = wxString());

    // The text the field shows once it has the focus.
    static wxString textOnFocus(const wxString& current);

private:
    void onFocus(wxFocusEvent& event);
};

} // namespace qvwindows
