#pragma once
// What the main window's save dialogs (the project's save panel, the export
// folder chooser) add to the toolkit's file dialog: a line for a refused
// name, which the dialog has no message area for, told under its files where
// the user looks while correcting the name; and an Enter that acts on the
// name just typed. Main thread only.

#include <wx/string.h>

class wxFileDialog;

namespace qvwindows {

// Lets Enter pressed right after typing a name (a folder path with it or
// not) save under that name; the toolkit alone would ignore it for a moment.
// Call before the dialog is shown.
void letEnterActOnTypedName(wxFileDialog& dialog);

// Puts `message` on a line under the dialog's files; nothing when empty.
// Call before the dialog is shown.
void addFilePanelMessage(wxFileDialog& dialog, const wxString& message);

} // namespace qvwindows
