#pragma once
// What the targets that use the wx base library share: the library started
// once, its log silenced, and its assertions turned into findings.
//
// A failed wx assertion means the parser handed the library a value it does
// not accept (a date that does not exist, an index past the end). The
// library would print it and carry on, so the fuzzer would never see it:
// here it ends the process like any other fault.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Starts the base library on first use; cheap afterwards.
void start();

// The input as a byte string.
std::string bytes(const std::uint8_t* data, std::size_t size);

// The input as text, the way the transfer engine makes text of a reply: up
// to the first NUL, as UTF-8 when it is well-formed UTF-8, else byte by
// byte as Latin-1, so that every byte still reaches the parser.
wxString replyText(const std::uint8_t* data, std::size_t size);

// Ends the process with the message: a property of the parser did not hold.
[[noreturn]] void fail(const char* what);

} // namespace fuzzsupport

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzzsupport::fail(#condition);                                                       \
    } while (false)
