/*
 * Shows a block of read-only text in a sheet over a window, between a bold title and an OK button.
 * show() builds the sheet and puts it up, setText() can replace the text afterwards, and OK ends
 * it through close().
 */
#include "TextSheet.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qvapp {

TextSheet::TextSheet(wxWindow* window, const wxString& title, const wxString& text)
    : Sheet(window, title)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_title = new wxStaticText(this, wxID_ANY, title);
    wxFont bold = m_title->GetFont();
    bold.MakeBold();
    m_title->SetFont(bold);
    column->Add(m_title, 0, wxALL | wxEXPAND, 16);

    // Unwrapped lines in a fixed-width font keep columns aligned; long lines scroll sideways.
    m_text = new wxTextCtrl(this, wxID_ANY, text, wxDefaultPosition, wxSize(560, 320),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    m_text->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    // The only item with a stretch factor, so spare height goes to the text.
    column->Add(m_text, 1, wxLEFT | wxRIGHT | wxEXPAND, 16);

    auto* ok = new wxButton(this, wxID_ANY, "OK");
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { close(); });
    ok->SetDefault();
    column->Add(ok, 0, wxALL | wxALIGN_RIGHT, 16);
    SetSizerAndFit(column);
}

TextSheet* TextSheet::show(wxWindow* window, const wxString& title, const wxString& text)
{
    auto* sheet = new TextSheet(window, title, text);
    // The empty handler means the caller gets no answer when the sheet ends.
    sheet->beginSheet(EndHandler());
    return sheet;
}

void TextSheet::setText(const wxString& text)
{
    // Unlike SetValue(), this sends no text-changed event.
    m_text->ChangeValue(text);
}

wxString TextSheet::text() const
{
    return m_text->GetValue();
}

wxString TextSheet::titleText() const
{
    return m_title->GetLabel();
}

void TextSheet::close()
{
    endSheet(qvdesktop::AlertDefaultReturn);
}

} // namespace qvapp
