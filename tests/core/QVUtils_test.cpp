/*
 * Exercises the text helpers: conversion between wxString and UTF-8 bytes, substring replacement,
 * percent-encoding and the shift of printable characters. Most tests walk a table of inputs and
 * expected results and add the label or input to the failure message, so one bad row does not hide
 * the rows after it. Inputs beyond plain ASCII are built from numeric code points, which keeps
 * them independent of the source file's encoding. The shift tests undo the product's result with a
 * separate restoring function, so an error shared by both directions cannot cancel itself out.
 */
#include "QVUtils.h"

#include <gtest/gtest.h>
#include <wx/debug.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Takes the values without checking them, so tests can also build text holding U+0000, lone
// surrogates or values above U+10FFFF.
wxString fromCodePoints(const std::vector<wxUint32>& cps)
{
    wxString s;
    for (wxUint32 cp : cps)
        s += wxUniChar(cp);
    return s;
}

// Fails the running test when the base library reports an assertion: in the
// desktop application that would be a dialog in the user's face.
class AssertCatcher {
public:
    // The handler only sets a flag, so a test has to check fired() itself. The flag is cleared
    // before the handler goes in, otherwise a hit from an earlier instance would count against
    // this one.
    AssertCatcher()
    {
        s_fired = false;
        m_previous = wxSetAssertHandler(&AssertCatcher::handler);
    }
    // Puts back the handler that was active before, also when a failed ASSERT leaves the test
    // early. Instances must therefore end in the reverse order of their creation, as scopes
    // ensure.
    ~AssertCatcher() { wxSetAssertHandler(m_previous); }
    static bool fired() { return s_fired; }

private:
    // Returning normally lets the asserting code carry on, so the test still reaches its
    // comparisons.
    static void handler(const wxString&, int, const wxString&, const wxString&, const wxString&)
    {
        s_fired = true;
    }
    // Static because the assert handler is a plain function pointer and gets no object to store
    // the result in.
    static inline bool s_fired = false;
    wxAssertHandler_t m_previous;
};

// The restoring rule the server scripts apply, written independently of the
// product code from the description next to QV_OBFUSCATION_SHIFT.
wxString restore(const wxString& text, std::int32_t shift)
{
    wxString out;
    for (const wxUniChar ch : text) {
        const long long o = static_cast<long long>(ch.GetValue());
        if (o >= 33 && o <= 126) {
            // The 64-bit type matters: with a shift of INT32_MIN the subtraction would overflow 32
            // bits. The remainder takes the sign of the dividend, so it can be negative and is
            // lifted by 94 below. For '!' and shift 1: 33 - 33 - 1 = -1, plus 94 is 93, and 33 +
            // 93 = 126, which is '~'.
            long long r = (o - 33 - static_cast<long long>(shift)) % 94;
            if (r < 0)
                r += 94;
            out += wxUniChar(static_cast<wxUint32>(33 + r));
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// WxStrToStr / StrToWxStr

TEST(QVUtilsConversion, EncodesToUtf8)
{
    struct Case {
        const char* label;
        wxString text;
        std::string bytes;
    };
    // Expected bytes that contain a 0 are given with an explicit length, because a std::string
    // made from a bare literal stops at the first 0. As an example of the encoding, U+00E9 is
    // binary 00011 101001, which becomes 110 00011 and 10 101001, the bytes C3 A9.
    const Case cases[] = {
        {"empty", wxString(), ""},
        {"ascii", "Hello, World!", "Hello, World!"},
        {"two-byte", fromCodePoints({'c', 'a', 'f', 0xE9}), "caf\xC3\xA9"},
        {"three-byte", fromCodePoints({0x20AC}), "\xE2\x82\xAC"},
        {"four-byte", fromCodePoints({0x1F600}), "\xF0\x9F\x98\x80"},
        {"highest scalar", fromCodePoints({0x10FFFF}), "\xF4\x8F\xBF\xBF"},
        // U+0000 is a character like any other: one 0 byte, the text goes on.
        {"embedded NUL", fromCodePoints({'a', 'b', 0, 'c', 'd'}), std::string("ab\0cd", 5)},
        {"leading NUL", fromCodePoints({0, 'x'}), std::string("\0x", 2)},
        {"NUL only", fromCodePoints({0}), std::string(1, '\0')},
        {"NUL before a four-byte character", fromCodePoints({0, 0x1F600}),
         std::string("\0\xF0\x9F\x98\x80", 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WxStrToStr(c.text), c.bytes) << c.label;
}

TEST(QVUtilsConversion, EncodingFailsWholeWithoutAssertion)
{
    // Must exist before the first conversion, since it sees only assertions raised during its
    // lifetime.
    AssertCatcher catcher;
    // Values UTF-8 cannot carry: the whole result is empty, not a prefix.
    EXPECT_EQ(WxStrToStr(fromCodePoints({'a', 0xD800, 'b'})), "");
    EXPECT_EQ(WxStrToStr(fromCodePoints({'a', 0xDFFF})), "");
    EXPECT_EQ(WxStrToStr(fromCodePoints({'a', 0x110000, 'b'})), "");
    EXPECT_EQ(encodeUrlChars(fromCodePoints({'a', 0x110000})), "");
    EXPECT_FALSE(AssertCatcher::fired());
}

TEST(QVUtilsConversion, DecodesUtf8)
{
    struct Case {
        const char* label;
        std::string bytes;
        std::vector<wxUint32> cps;
    };
    // The U+ rows sit on the edges where the encoded length changes, such as U+07FF with two bytes
    // and U+0800 with three, and on both sides of the surrogate range, U+D7FF and U+E000.
    const Case cases[] = {
        {"empty", "", {}},
        {"ascii", "abc", {'a', 'b', 'c'}},
        {"U+0080", "\xC2\x80", {0x80}},
        {"U+07FF", "\xDF\xBF", {0x7FF}},
        {"U+0800", "\xE0\xA0\x80", {0x800}},
        {"U+D7FF", "\xED\x9F\xBF", {0xD7FF}},
        {"U+E000", "\xEE\x80\x80", {0xE000}},
        {"U+FFFF", "\xEF\xBF\xBF", {0xFFFF}},
        {"U+10000", "\xF0\x90\x80\x80", {0x10000}},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"mixed", "z\xC5\x82 K\xC4\x8D", {'z', 0x142, ' ', 'K', 0x10D}},
        // A 0 byte is U+0000, not the end: the text goes on after it.
        {"embedded NUL", "ab\0cd"s, {'a', 'b', 0, 'c', 'd'}},
        {"leading NUL", "\0x"s, {0, 'x'}},
        {"NUL only", "\0"s, {0}},
        {"NUL before a four-byte character", "\0\xF0\x9F\x98\x80"s, {0, 0x1F600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToWxStr(c.bytes), fromCodePoints(c.cps)) << c.label;
}

TEST(QVUtilsConversion, InvalidUtf8GivesEmptyText)
{
    // Empty text is also the correct result for empty input, so the result alone does not tell a
    // caller that decoding failed. The first literal is split because a hex escape takes in every
    // hex digit that follows, and "def" would become part of it. An overlong form spends more
    // bytes than needed: E0 80 AF would give 0x2F, which fits in one byte.
    const std::pair<const char*, std::string> cases[] = {
        {"lone 0xFF between valid text", "abc\xFF"
                                         "def"},
        {"lone 0xFF", "\xFF"},
        {"0xFE", "\xFE"},
        {"stray continuation", "a\x80"},
        {"two-byte overlong NUL", "a\xC0\x80"},
        {"two-byte overlong", "\xC1\xBF"},
        {"three-byte overlong", "\xE0\x80\xAF"},
        {"four-byte overlong", "\xF0\x8F\xBF\xBF"},
        {"encoded high surrogate", "\xED\xA0\x80"},
        {"encoded low surrogate", "\xED\xBF\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"F5 lead", "\xF5\x80\x80\x80"},
        {"truncated at end", "ok\xC3"},
        {"truncated three-byte", "\xE2\x82"},
        {"bad continuation", "\xC3\x28"},
        {"bad third byte", "\xE2\x82\x28"},
        {"invalid after NUL", "ab\0\xFF"s},
    };
    for (const auto& [label, bytes] : cases)
        EXPECT_TRUE(StrToWxStr(bytes).empty()) << label;
}

TEST(QVUtilsConversion, RoundTrips)
{
    // Only values that UTF-8 can carry belong here; a surrogate would come back as empty text and
    // fail the comparison.
    const wxString texts[] = {
        "plain",
        fromCodePoints({'S', 'm', 0xF6, 'r', 'g', 0xE5, 's'}),
        fromCodePoints({0x20AA, ' ', 0x0E3F, ' ', 0x1F600}),
        fromCodePoints({'\n', '\t', 0x7F}),
        fromCodePoints({'a', 0, 'b', 0, 0}),
        fromCodePoints({0, 0xE9, 0, 0x1F600}),
    };
    for (const wxString& t : texts)
        EXPECT_EQ(StrToWxStr(WxStrToStr(t)), t);
}

// ---------------------------------------------------------------------------
// replaceStandardString

TEST(QVUtilsReplace, ReplacesLeftToRightWithoutRescanning)
{
    struct Case {
        const char* subject;
        const char* search;
        const char* replace;
        const char* expected;
    };
    // In "aaa" the match at position 0 becomes "b" and the search goes on behind it, where a
    // single "a" is too short to match, giving "ba". In "xx" the x inside each inserted "yxy" is
    // not searched again.
    const Case cases[] = {
        {"aXa", "a", "aa", "aaXaa"},  // replacement holds the searched text
        {"hello", "z", "y", "hello"}, // no occurrence
        {"aaa", "aa", "b", "ba"},     // no overlap, leftmost first
        {"abcabc", "abc", "", ""},    // removal
        {"xx", "x", "yxy", "yxyyxy"},
        {"", "a", "b", ""},
        {"a.b.c", ".", "::", "a::b::c"},
        {"start end", "start", "S", "S end"},
        {"start end", "end", "E", "start E"},
    };
    for (const Case& c : cases) {
        // A fresh string for each row, because the function changes its first argument in place.
        wxString s(c.subject);
        replaceStandardString(s, c.search, c.replace);
        EXPECT_EQ(s, c.expected) << c.subject << " / " << c.search << " -> " << c.replace;
    }
}

TEST(QVUtilsReplace, EmptySearchLeavesTextAlone)
{
    // An empty search text would match at every position, so it has to count as nothing to
    // replace.
    wxString s("abc");
    replaceStandardString(s, wxString(), "x");
    EXPECT_EQ(s, "abc");
}

TEST(QVUtilsReplace, WorksOnNonAsciiText)
{
    // Each replacement is one character longer than what it replaces, so the second match must
    // still be found after the text has moved.
    wxString s = fromCodePoints({0xE7, ' ', 0xE7});
    replaceStandardString(s, fromCodePoints({0xE7}), fromCodePoints({'c', 0x327}));
    EXPECT_EQ(s, fromCodePoints({'c', 0x327, ' ', 'c', 0x327}));
}

// ---------------------------------------------------------------------------
// encodeUrlChars

TEST(QVUtilsUrl, EncodesForUrls)
{
    struct Case {
        wxString text;
        const char* expected;
    };
    // The text goes to UTF-8 first and then each byte outside the unreserved set becomes an
    // escape: U+00E9 is C3 A9, hence %C3%A9. A space becomes %20, not a plus sign. The slash is
    // escaped too, so a whole path passed in would lose its separators.
    const Case cases[] = {
        // Letters keep the form they have: a precomposed "ç" is the two bytes
        // a file of that name has, a decomposed one its three.
        {fromCodePoints({'c', 'a', 'f', 0xE9, ' ', 0xE7}), "caf%C3%A9%20%C3%A7"},
        {fromCodePoints({'c', 0x327}), "c%CC%A7"},
        {fromCodePoints({0xC7, 'a'}), "%C3%87a"},
        {"a+b/c~d_e.f-g", "a%2Bb%2Fc~d_e.f-g"},
        {"Smith & Sons", "Smith%20%26%20Sons"},
        {wxString(), ""},
        {"AZaz09", "AZaz09"},
        {"100%", "100%25"},
        {"?q=1#x", "%3Fq%3D1%23x"},
        {fromCodePoints({'\t', '\n', 0x7F}), "%09%0A%7F"},
        {fromCodePoints({0x1F600}), "%F0%9F%98%80"},
        {fromCodePoints({0xFF}), "%C3%BF"},
        // Not the end of the name: what follows is encoded too.
        {fromCodePoints({'a', 0, 'b'}), "a%00b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeUrlChars(c.text), c.expected) << c.expected;
}

TEST(QVUtilsUrl, OutputUsesOnlyUnreservedCharactersAndEscapes)
{
    wxString all;
    for (wxUint32 cp = 1; cp < 0x250; ++cp)
        all += wxUniChar(cp);
    const wxString enc = encodeUrlChars(all);
    for (size_t i = 0; i < enc.length(); ++i) {
        const wxUint32 c = enc[i].GetValue();
        if (c == '%') {
            // Stops the test on a cut-off escape, before the loop below would read past the end.
            ASSERT_LT(i + 2, enc.length());
            for (size_t k = 1; k <= 2; ++k) {
                const wxUint32 h = enc[i + k].GetValue();
                EXPECT_TRUE((h >= '0' && h <= '9') || (h >= 'A' && h <= 'F')) << "at " << i + k;
            }
            // Skips the two digits just checked; the loop's own increment steps over the percent
            // sign.
            i += 2;
        } else {
            const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                    (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                    c == '~';
            EXPECT_TRUE(unreserved) << "unexpected character " << c << " at " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// ObfuscateString

TEST(QVUtilsObfuscate, EmptyStaysEmpty)
{
    EXPECT_TRUE(ObfuscateString(wxString(), QV_OBFUSCATION_SHIFT).empty());
}

TEST(QVUtilsObfuscate, FollowsTheDocumentedRule)
{
    struct Case {
        const char* text;
        std::int32_t shift;
        const char* expected;
    };
    // The alphabet has 94 characters, 33 to 126, so only the shift modulo 94 counts: 95 acts like
    // 1 and turns "abc" into "bcd". With -1, '!' goes from index 0 to -1, which wraps to 93, the
    // '~'.
    const Case cases[] = {
        {"!", 1, "\""},      {"~", 1, "!"},      // wraps at the end of the alphabet
        {"!", -1, "~"},                          // negative shift wraps backwards
        {"abc", 0, "abc"},   {"abc", 94, "abc"}, // a full turn
        {"abc", -94, "abc"}, {"abc", 95, "bcd"}, {"a b", 1, "b c"}, // the space is kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObfuscateString(c.text, c.shift), c.expected) << c.text << " shift " << c.shift;
}

TEST(QVUtilsObfuscate, FixedShiftHidesAndRestoresTokens)
{
    const char* tokens[] = {
        "s3cr3t-W0rd", "AbCdEfGh12345", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", "0123456789", "z",
    };
    for (const char* token : tokens) {
        const wxString hidden = ObfuscateString(token, QV_OBFUSCATION_SHIFT);
        EXPECT_EQ(hidden.length(), wxString(token).length()) << token;
        // Holds for any shift that is not a multiple of 94; with such a multiple the text would
        // come out unchanged.
        EXPECT_NE(hidden, token) << token;
        EXPECT_EQ(restore(hidden, QV_OBFUSCATION_SHIFT), token) << token;
    }
}

TEST(QVUtilsObfuscate, AnyShiftIsAPermutationOfThePrintableAlphabet)
{
    wxString alphabet;
    for (wxUint32 c = 33; c <= 126; ++c)
        alphabet += wxUniChar(c);
    // The two extremes would overflow 32-bit arithmetic if a character index were added to or
    // subtracted from them before reduction. INT32_MAX leaves 67 modulo 94, so '!' becomes
    // character 100, 'd'.
    const std::int32_t shifts[] = {
        QV_OBFUSCATION_SHIFT, -QV_OBFUSCATION_SHIFT, 1, -1, 93, -95, 1000003, INT32_MAX, INT32_MIN};
    for (std::int32_t shift : shifts) {
        const wxString hidden = ObfuscateString(alphabet, shift);
        std::vector<wxUint32> cps;
        for (const wxUniChar ch : hidden)
            cps.push_back(ch.GetValue());
        // Sorting drops the order, so equality with 33 to 126 shows that each character occurs
        // exactly once and no two were mapped to the same one.
        std::sort(cps.begin(), cps.end());
        std::vector<wxUint32> expected;
        for (wxUint32 c = 33; c <= 126; ++c)
            expected.push_back(c);
        EXPECT_EQ(cps, expected) << "shift " << shift;
        EXPECT_EQ(restore(hidden, shift), alphabet) << "shift " << shift;
    }
}

TEST(QVUtilsObfuscate, KeepsLengthAndCharactersOutsideTheAlphabet)
{
    // Only the final 'A' lies in the shifted alphabet; the loop below stops one short of it, and
    // it is checked separately.
    const wxString text = fromCodePoints({' ', '\t', 0x7F, 0xE9, 0x20AC, 0x1F600, 'A'});
    const wxString hidden = ObfuscateString(text, QV_OBFUSCATION_SHIFT);
    // The loop indexes both strings by the same position, so a length mismatch has to end the test
    // here.
    ASSERT_EQ(hidden.length(), text.length());
    for (size_t i = 0; i + 1 < text.length(); ++i)
        EXPECT_EQ(hidden[i], text[i]) << "position " << i;
    EXPECT_NE(hidden.Last(), 'A');
}
