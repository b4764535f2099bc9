#pragma once
// Texts for diagnostics that must never carry the values of a statement:
// passwords and other secrets travel as literals inside the SQL text the
// store runs, and cipher text is no safer to print than plain text.

#include <string>

// The SQL text with every string literal ('...', inner quotes doubled), blob
// literal (x'...') and numeric literal (with a sign in front when the sign is
// not a subtraction) written as "?". Identifiers stay as they are, also
// quoted ones and those with digits in them (T1, "col'x", [a b]), and so do
// keywords, operators and parameters (?1, :name, @name, $name). Comments are
// replaced by a blank, as they may hold anything. An unterminated literal or
// comment runs to the end of the text.
std::string RedactSqlLiterals(const std::string& sql);

// An SQLite error message as it is, except the token SQLite quotes when it
// cannot parse a statement ('near "...": syntax error', 'unrecognized token:
// "..."'): that token is a piece of the statement and goes through
// RedactSqlLiterals.
std::string RedactSqliteMessage(const std::string& message);
