#pragma once
// Text shown in a width of its own (alerts, notices): broken into lines at
// blanks, and a word longer than a line (a path, an address, a sentence
// written without blanks as Japanese is) broken within itself, after a
// slash or a dash where it has one, else between two characters. The
// toolkit's own wrapping breaks only at blanks: a long path made a window
// wider than the screen and cut its text.

#include <wx/string.h>

#include <functional>

class wxStaticText;
class wxWindow;

namespace qvdesktop {

// The lines of `text`, none wider than `width` as `measure` reckons a line,
// joined by line feeds; only a single character wider than the width stands
// on a line of its own. The line feeds of the text are kept; a blank where
// a line is broken goes, and nothing else is taken from the text or added.
wxString wrapToWidth(const wxString& text, int width,
                     const std::function<int(const wxString&)>& measure);

// The width for text in a window over `window`: `preferred`, or less on a
// screen where the window, `besides` pixels wider than its text, would not
// fit.
int textWidthOn(const wxWindow* window, int preferred, int besides);

// Shows `text` in `label`, wrapped to `width` in the label's font.
void setWrappedText(wxStaticText* label, const wxString& text, int width);

} // namespace qvdesktop
