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
// never split.
//
// What it keeps to, for every token the step gives back: the text afterwards
// holds it as many times as `to` does, plus the times the person typed it
// since, minus the times the person took it out; a token the person typed at
// (or next to) a place the step gives it back to stands for that place and
// is not put there again. When the text would hold it fewer times, the token
// is reported; it is never put in more times.
//
// A change goes in only where its neighbours on each side still stand as
// they were: a neighbour another step removed is stepped over to the next
// one, and the start and the end of the text count as neighbours. A blank or
// a comma alone is no neighbour to rely on beside the person's new words. A
// change whose place is gone (the person rewrote the words around it, or
// emptied the text) is left out and reported.
//
// Pure functions; any thread.

#include <wx/string.h>

#include <cstddef>
#include <vector>

// A token the text holds fewer times than it should after the merge.
struct TokenNotBack {
    wxString token;
    // The times the text should hold it, and the times it does.
    std::size_t wanted = 0;
    std::size_t held = 0;
};

struct NamedTextMerge {
    wxString text;
    // The tokens the step gives back that `text` holds fewer times than it
    // should: each once, in the order of `to`.
    std::vector<TokenNotBack> tokensNotBack;
};

NamedTextMerge mergeNamedText(const wxString& now, const wxString& from, const wxString& to);

// The times `text` holds the token, as the merge reads tokens.
std::size_t tokenCount(const wxString& text, const wxString& token);
