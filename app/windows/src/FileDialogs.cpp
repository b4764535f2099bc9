#include "FileDialogs.h"

#include <wx/filedlg.h>
#include <wx/stattext.h>

namespace qvwindows {

namespace {

// The dialog builds the line itself, through a plain function: the text
// waits here for it. One dialog is up at a time.
wxString g_message;

wxWindow* createMessage(wxWindow* parent)
{
    auto* line = new wxStaticText(parent, wxID_ANY, wxString());
    // As written: the refusal lists "&" among the characters.
    line->SetLabelText(g_message);
    line->SetForegroundColour(*wxRED);
    return line;
}

} // namespace

void addFilePanelMessage(wxFileDialog& dialog, const wxString& message)
{
    if (message.empty())
        return;
    g_message = message;
    dialog.SetExtraControlCreator(&createMessage);
}

} // namespace qvwindows
