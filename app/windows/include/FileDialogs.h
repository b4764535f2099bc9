#pragma once
// What the main window's save dialogs (the project's save panel, the export
// folder chooser) add to the toolkit's file dialog, which has no message
// area of its own: a refused name is told on a line under its files, where
// the user looks while correcting the name. Main thread only.

#include <wx/string.h>

class wxFileDialog;

namespace qvwindows {

// Puts `message` on a line under the dialog's files; nothing when empty.
// Call before the dialog is shown.
void addFilePanelMessage(wxFileDialog& dialog, const wxString& message);

} // namespace qvwindows
