#pragma once
// A sheet that shows a read-only text under a title, with an OK button: what
// the result windows, the settings window and the other windows still to be
// built show in the meantime, and the publish progress.

#include "Sheet.h"

class wxTextCtrl;
class wxStaticText;

namespace qvapp {

class TextSheet : public qvdesktop::Sheet {
public:
    // Builds the sheet over `window` and begins it.
    static TextSheet* show(wxWindow* window, const wxString& title, const wxString& text);

    void setText(const wxString& text);
    wxString text() const;
    wxString titleText() const;
    // Ends the sheet as its OK button does.
    void close();

private:
    TextSheet(wxWindow* window, const wxString& title, const wxString& text);

    wxStaticText* m_title = nullptr;
    wxTextCtrl* m_text = nullptr;
};

} // namespace qvapp
