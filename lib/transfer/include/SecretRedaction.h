#pragma once
// Masks a secret in texts that leave the code that holds it: log lines,
// job texts, messages. A server may repeat what it was sent (a "530" reply
// that echoes the password, a JSON reply that carries one), and the text
// then goes on to the user and the log as it is.
//
// Plain functions, safe on any thread. Used by the transfer engine for the
// password of a job's address and by the hosting client for its account's
// password.

#include <wx/string.h>

namespace secrets {

// The text with every "password" member of a JSON text given the value
// "***", and the secret itself, as it is and as an address carries it
// (percent-encoded), replaced by "***", at any length of the secret. A
// secret that a reply of several lines breaks where a line ends (the line
// end and the next line's reply code inside it) is masked whole.
wxString Redact(const wxString& text, const wxString& secret);

// The password of the user information of an address
// ("scheme://user:password@host/..."), percent-decoded; empty when the
// address has none.
wxString PasswordOfAddress(const wxString& address);

} // namespace secrets
