/*
 * Checks the helpers that carry text between the application and a page's script. jsonString()
 * writes a text as a quoted literal, and readJsonStringText() and readJsonStringArray() read such
 * literals back, leaving their output alone when the input is malformed. Two smaller helpers
 * decide whether a name may be called in the page and turn a folder into the file address the page
 * is based on. Expected texts are spelled as UTF-8 bytes, so the results do not depend on the
 * encoding of the source.
 */
#include "PageScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qvdesktop;

namespace {

// This and the next character are allowed unescaped in JSON, but older script engines treat them
// as line ends, which would break a string literal.
const std::string kLineSeparator = "\xE2\x80\xA8";      // U+2028
const std::string kParagraphSeparator = "\xE2\x80\xA9"; // U+2029
// Lies beyond the 16-bit range, so a JSON escape needs a pair of surrogates for it.
const std::string kGrinning = "\xF0\x9F\x98\x80";       // U+1F600
const std::string kReplacement = "\xEF\xBF\xBD";        // U+FFFD

TEST(JsonStringLiteral, EscapesWhatScriptSyntaxWouldTakeAndKeepsTheRest)
{
    struct Case {
        std::string text;
        std::string literal;
    };
    // Quotes, backslashes, control characters and the two separators are escaped; everything else
    // passes through, including the script tags. The row with the zero byte gives its length, 4,
    // because the text would otherwise end there. The last row shares its leading bytes with the
    // separators, so a check of the first byte alone would damage it.
    const std::vector<Case> cases = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\", "\"C:\\\\dir\\\\\""},
        {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
        {"\b\f", "\"\\b\\f\""},
        {std::string("\x01\x1f\x00z", 4), "\"\\u0001\\u001f\\u0000z\""},
        {"a" + kLineSeparator + "b" + kParagraphSeparator, "\"a\\u2028b\\u2029\""},
        {"</script><script>", "\"</script><script>\""},
        {"caf\xC3\xA9 " + kGrinning, "\"caf\xC3\xA9 " + kGrinning + "\""},
        // Other characters that start with the same byte stay as they are.
        {"\xE2\x80\xA6\xE2\x82\xAC", "\"\xE2\x80\xA6\xE2\x82\xAC\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.literal, jsonString(c.text)) << c.text;
}

TEST(JsonStringLiteral, ReadsBackEveryTextItWrites)
{
    // Covers the ASCII range except zero, which has a text of its own below.
    std::string allBytes;
    for (int c = 1; c < 0x80; ++c)
        allBytes += static_cast<char>(c);
    // At least a megabyte, made mostly of characters that need care, to show that length makes no
    // difference to the result.
    std::string large;
    while (large.size() < 1024 * 1024)
        large += "\"\\\n</script>" + kLineSeparator + kGrinning + "\xC3\xA9";
    const std::vector<std::string> texts = {
        "", allBytes, std::string("nul\0inside", 10), kLineSeparator + kParagraphSeparator, large,
    };
    for (const std::string& text : texts) {
        std::string back;
        ASSERT_TRUE(readJsonStringText(jsonString(text), back));
        EXPECT_EQ(text, back);
    }
}

TEST(JsonStringLiteral, DecodesEscapesAndMendsLoneSurrogates)
{
    struct Case {
        std::string json;
        std::string text;
    };
    // The pair d83d, de00 gives 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600. Half a pair becomes the
    // replacement character, and what follows it is still read by itself: after a lone d800, the
    // sequence d800, dc00 forms a valid pair, U+10000.
    const std::vector<Case> cases = {
        {"\"\\u00e9\\u00C9\"", "\xC3\xA9\xC3\x89"},
        {"\"\\/\"", "/"},
        {"\"\\ud83d\\ude00\"", kGrinning},
        {"\"\\ud800\"", kReplacement},
        {"\"\\udc00x\"", kReplacement + "x"},
        {"\"\\ud800\\u0041\"", kReplacement + "A"},
        {"\"\\ud800\\ud800\\udc00\"", kReplacement + "\xF0\x90\x80\x80"},
        {"  \"blanks around\"\n", "blanks around"},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_TRUE(readJsonStringText(c.json, text)) << c.json;
        EXPECT_EQ(c.text, text) << c.json;
    }

    const std::vector<std::string> malformed = {
        "",
        "plain",
        "\"unterminated",
        "\"bad \\x escape\"",
        "\"short \\u12\"",
        "\"\\u12g4\"",
        std::string("\"raw \n line\""),
        "\"a\" trailing",
        "'single'",
        "\"ends in backslash\\",
    };
    for (const std::string& json : malformed) {
        // The earlier content shows that a failed read writes nothing, not even the part decoded
        // before the error.
        std::string text = "untouched";
        EXPECT_FALSE(readJsonStringText(json, text)) << json;
        EXPECT_EQ("untouched", text);
    }
}

TEST(JsonStringLiteral, ReadsArraysOfStringsOnly)
{
    std::vector<std::string> items;
    ASSERT_TRUE(readJsonStringArray("[\"pushUndo_\",\"a,b\",\"\"]", items));
    EXPECT_EQ((std::vector<std::string>{"pushUndo_", "a,b", ""}), items);
    // The list still holds three items from the first read, so this shows that a read replaces the
    // content and does not add to it.
    ASSERT_TRUE(readJsonStringArray(" [ \"x\" , \"y\" ] ", items));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), items);
    ASSERT_TRUE(readJsonStringArray("[]", items));
    EXPECT_TRUE(items.empty());

    // One wrong item spoils the whole array; numbers and null are not converted to text.
    const std::vector<std::string> malformed = {
        "",       "[",        "[\"a\",]",      "[\"a\" \"b\"]", "[1]",
        "[null]", "[\"a\"]x", "{\"a\":\"b\"}", "\"a\"",         "[,]",
    };
    for (const std::string& json : malformed) {
        items = {"untouched"};
        EXPECT_FALSE(readJsonStringArray(json, items)) << json;
        EXPECT_EQ((std::vector<std::string>{"untouched"}), items);
    }
}

TEST(PageCallNames, OnlyScriptIdentifiersMayBeCalled)
{
    // A name is letters, digits, underscores and dollar signs, and does not start with a digit.
    for (const char* name : {"js_get_html", "get_email_names", "$", "_x1", "A"})
        EXPECT_TRUE(isScriptIdentifier(name)) << name;
    // Calls, member access and further statements are refused, so a name cannot bring code of its
    // own into the page. The accented letter is refused too, although script itself would allow
    // it.
    for (const char* name :
         {"", "1abc", "js_get_html()", "a.b", "a b", "alert(1);x", "caf\xC3\xA9", "a-b"})
        EXPECT_FALSE(isScriptIdentifier(name)) << name;
}

TEST(PageBaseAddress, FolderBecomesAnEscapedFileAddressEndingInSlash)
{
    // The closing slash makes relative addresses resolve inside the folder. It is added once: a
    // path that already ends in a slash, or the root, does not get a second.
    EXPECT_EQ("file:///tmp/work/", fileUrlForFolder("/tmp/work"));
    EXPECT_EQ("file:///tmp/work/", fileUrlForFolder("/tmp/work/"));
    EXPECT_EQ("file:///", fileUrlForFolder("/"));
    // The slashes between folders stay, while the blank, #, %, ? and the two bytes of the accented
    // letter are each written as a percent sign with two hexadecimal digits.
    EXPECT_EQ("file:///a%20b/%23x%25%3F/caf%C3%A9/", fileUrlForFolder("/a b/#x%?/caf\xC3\xA9"));
    // A name that is not UTF-8 is carried byte for byte.
    EXPECT_EQ("file:///x%E9/", fileUrlForFolder("/x\xE9"));
}

} // namespace
