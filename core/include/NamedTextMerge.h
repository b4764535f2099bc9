#pragma once
// Carries what one step changed in a text that names form fields (an email's
// subject or body, an address line, a confirmation message) into that text
// as it reads now, after other steps and the person's own typing.
//
// A step (a field removed, renamed, brought back) changed the text from
// `from` to `to`; since then the text became `now`. Each change of the step
// is put where it stands in `now`, and everything else in `now` stays: what
// the person typed, what other steps removed or renamed. The texts are
// compared a field token ("[name]") or a character at a time, so a token is
// never split. A change goes in only where both its neighbours are still
// side by side in `now`; a neighbour another step removed or renamed (a
// token) does not count against it. A change whose place is gone (the
// person rewrote the words around it, or emptied the text) is left out and
// reported.
//
// Pure functions; any thread.

#include <wx/string.h>

#include <vector>

struct NamedTextMerge {
    wxString text;
    // The field tokens the step brought into the text that could not be put
    // back and that `text` does not name: each once, in the order of `to`.
    std::vector<wxString> tokensNotBack;
};

NamedTextMerge mergeNamedText(const wxString& now, const wxString& from, const wxString& to);
