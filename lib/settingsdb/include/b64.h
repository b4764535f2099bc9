#pragma once
// Base64 codec over caller-owned buffers (standard alphabet, "=" padding).
// The codec never allocates: call first without a destination to learn the
// size it needs, then again with a buffer at least that large.
#include <cstddef>

// Result codes.
enum B64_RC : int {
    B64_RC_OK = 0,                  // success
    B64_RC_INSUFFICIENT_BUFFER = 1, // destination smaller than the needed size
    B64_RC_TRUNCATED_INPUT = 2,     // input not a whole stream of groups
    B64_RC_DATA_ERROR = 3,          // invalid character or invalid argument
};

// Flags of b64_encode2: the low four bits choose the line length.
enum : unsigned {
    B64_F_LINE_LEN_USE_PARAM =
        0x0000, // the given line length (multiple of 4; negative: 64; 0: none)
    B64_F_LINE_LEN_INFINITE = 0x0001, // no line breaks
    B64_F_LINE_LEN_64 = 0x0002,       // lines of 64 characters
    B64_F_LINE_LEN_76 = 0x0003,       // lines of 76 characters
    B64_F_LINE_LEN_MASK = 0x000F,
};

// Flags of b64_decode2: by default every character outside the alphabet is
// skipped; carriage return and line feed are always skipped.
enum : unsigned {
    B64_F_STOP_ON_UNKNOWN_CHAR = 0x0100,  // other characters outside the alphabet are errors
    B64_F_STOP_ON_UNEXPECTED_WS = 0x0200, // blank, tab, backspace and vertical tab are errors
    B64_F_STOP_ON_BAD_CHAR = 0x0300,
};

// Without a destination: the needed size, 4 * ceil(srcSize / 3). With a
// destination smaller than that: 0. Otherwise the characters written (no
// terminating zero, no line breaks).
std::size_t b64_encode(const void* src, std::size_t srcSize, char* dest, std::size_t destLen);

// As b64_encode, with line breaks ("\r\n" after every full line but the last)
// as the flags say. An unusable line length (kind above 3, or a given length
// that is not a multiple of 4) returns 0 with B64_RC_DATA_ERROR. `rc` may be
// null.
std::size_t b64_encode2(const void* src, std::size_t srcSize, char* dest, std::size_t destLen,
                        unsigned flags, int lineLen, B64_RC* rc);

// Without a destination: the needed size, 3 * ceil(srcLen / 4). With a
// destination smaller than that: 0. Otherwise the bytes written. Characters
// outside the alphabet are skipped; decoding stops after the first group that
// holds padding; an incomplete last group gives nothing.
std::size_t b64_decode(const char* src, std::size_t srcLen, void* dest, std::size_t destSize);

// As b64_decode, with the stricter checks of the flags. A rejected character
// returns 0 with B64_RC_DATA_ERROR and its position in `*badChar`. `badChar`
// and `rc` may be null.
std::size_t b64_decode2(const char* src, std::size_t srcLen, void* dest, std::size_t destSize,
                        unsigned flags, const char** badChar, B64_RC* rc);

// Text of a result code; the empty text for an unknown code.
const char* b64_getErrorString(B64_RC code);
std::size_t b64_getErrorStringLength(B64_RC code);
