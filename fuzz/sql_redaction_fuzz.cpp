// Fuzz target for the redaction of the settings store's diagnostics: any
// statement text and any SQLite message. No value written as a literal may
// reach a diagnostic, and redacting what is already redacted changes nothing.

#include "FuzzSupport.h"
#include "SqlRedaction.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The text as one SQL string literal, inner quotes doubled.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = fuzzsupport::bytes(data, size);

    const std::string redacted = RedactSqlLiterals(text);
    // Every literal and comment becomes one character: never longer.
    FUZZ_CHECK(redacted.size() <= text.size());
    FUZZ_CHECK(RedactSqlLiterals(redacted) == redacted);

    // Whatever the bytes, inside a literal they are a value and vanish.
    const std::string statement =
        "UPDATE TServers SET Password = " + quoted(text) + " WHERE IDServer = 12";
    FUZZ_CHECK(RedactSqlLiterals(statement) ==
               "UPDATE TServers SET Password = ? WHERE IDServer = ?");
    const std::string blob = "INSERT INTO T VALUES(x" + quoted(text) + ", -7.5e3)";
    FUZZ_CHECK(RedactSqlLiterals(blob) == "INSERT INTO T VALUES(?, ?)");

    (void)RedactSqliteMessage(text);
    // SQLite's own form of a parse error: only the token changes.
    if (text.find('"') == std::string::npos) {
        const std::string message = "near \"" + text + "\": syntax error";
        FUZZ_CHECK(RedactSqliteMessage(message) ==
                   "near \"" + RedactSqlLiterals(text) + "\": syntax error");
    }
    return 0;
}
