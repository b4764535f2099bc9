// Reading the hosting service's replies: what counts as a readable reply,
// the message id, selecting "response" or "headers", and the error texts.

#include "HostingTestSupport.h"
#include "ONDJsonParser.h"

#include <gtest/gtest.h>

using hostingtest::LevelCapture;

namespace {

// messageId is -1 whenever the reply offers no usable number, be it valid or not.
struct ParseCase {
    const char* name;
    const char* text;
    bool valid;
    int messageId;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplyParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ReplyParse, ValidityAndMessageId)
{
    ONDJsonParser parser;
    EXPECT_EQ(GetParam().valid, parser.DoParse(GetParam().text));
    EXPECT_EQ(GetParam().valid, parser.IsValid());
    EXPECT_EQ(GetParam().messageId, parser.GetMsgId());
    // A non-empty start value shows that the call clears the string for a valid reply instead of
    // leaving it alone.
    std::string errors = "stale";
    // The result says whether there is a failure to report, so it is the opposite of validity.
    EXPECT_EQ(!GetParam().valid, parser.GetErrorMessages(errors));
    if (GetParam().valid) {
        EXPECT_EQ("", errors);
    }
}

// Valid only means that a non-empty document was read: a reply with no id or with a "response" of
// another type still passes. An id sent as the string "100100" is not converted, and "{}" counts
// as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyParse,
    testing::Values(
        ParseCase{"reply", "{\"response\":{\"message_id\":100100,\"status\":\"success\"}}", true,
                  100100},
        ParseCase{"error reply without id", "{\"response\":{\"errors\":[]}}", true, -1},
        ParseCase{"id of the wrong type", "{\"response\":{\"message_id\":\"100100\"}}", true, -1},
        ParseCase{"response not an object", "{\"response\":[1]}", true, -1},
        ParseCase{"empty text", "", false, -1}, ParseCase{"empty object", "{}", false, -1},
        ParseCase{"broken", "{\"response\":", false, -1},
        ParseCase{"comment kept out of the way", "{/* c */\"response\":{\"message_id\":5}}", true,
                  5}));

TEST(ReplyParseDepth, DeepNestingIsAFailureNotAnException)
{
    ONDJsonParser parser;
    // 5000 nested arrays go beyond JsonCpp's default depth limit, which it reports by throwing.
    // DoParse has to turn that into false plus an error text.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    EXPECT_FALSE(parser.DoParse("{\"a\":" + deep + "}"));
    std::string errors;
    EXPECT_TRUE(parser.GetErrorMessages(errors));
    EXPECT_FALSE(errors.empty());
}

TEST(ReplyRoot, SelectsResponseOrHeadersOfAReplyText)
{
    ONDJsonParser parser;
    ASSERT_TRUE(parser.SetRoot("response", "{\"response\":{\"message_id\":7,\"x\":1}}"));
    EXPECT_EQ(1, parser.GetRoot()["x"].asInt());
    // The id is still found once the root has been narrowed to "response".
    EXPECT_EQ(7, parser.GetMsgId());

    // The selection fails but the text itself was read and is kept, so the call without a text can
    // then pick "headers" from it.
    EXPECT_FALSE(parser.SetRoot("response", "{\"headers\":{\"Content-Type\":\"a\"}}"));
    ASSERT_TRUE(parser.SetRoot("headers"));
    EXPECT_EQ("a", parser.GetRoot()["Content-Type"].asString());
    EXPECT_FALSE(parser.SetRoot("missing")); // back to the whole document
    EXPECT_TRUE(parser.GetRoot().isMember("headers"));
}

TEST(ReplyRoot, TextNotBeginningWithABraceIsNotParsedAndLeavesNoEarlierReply)
{
    ONDJsonParser parser;
    ASSERT_TRUE(parser.SetRoot("response", "{\"response\":{\"message_id\":7}}"));
    // A single leading space is enough to be refused. The -1 that follows shows that the earlier
    // reply with id 7 is gone too.
    EXPECT_FALSE(parser.SetRoot("response", " {\"response\":{\"message_id\":8}}"));
    EXPECT_EQ(-1, parser.GetMsgId());
    std::string errors = "stale";
    // It is a failure without a message: the reader never ran on this text, so true comes with an
    // empty string.
    EXPECT_TRUE(parser.GetErrorMessages(errors));
    EXPECT_EQ("", errors);
    EXPECT_FALSE(parser.SetRoot("response", "<html><body>502</body></html>"));
}

// The reader keeps what it read before it gave up; a reply broken after a
// whole "response" or "headers" member must still be no reply at all.
TEST(ReplyRoot, ABrokenReplyLeavesNothingToSelect)
{
    // Each text breaks off only after a complete first member: in an open string, at a missing
    // value, and inside open arrays.
    const char* const replies[] = {
        R"({"headers":{"message_id":800001,"status":"success"},"x":"unterminated)",
        R"({"response":{"message_id":7,"status":"success"},"rest":)",
        R"({"response":{"message_id":7},"deep":[[[[[[[[[[[[[[[[)",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        ONDJsonParser parser;
        EXPECT_FALSE(parser.SetRoot("response", reply));
        // Selecting again without a text must not reach the members read before the break.
        EXPECT_FALSE(parser.SetRoot("headers"));
        EXPECT_FALSE(parser.IsValid());
        EXPECT_EQ(-1, parser.GetMsgId());
        EXPECT_TRUE(parser.GetRoot().isNull());
    }
    // The same rule when the reader gives up by throwing on the depth instead of by returning an
    // error.
    ONDJsonParser deep;
    EXPECT_FALSE(deep.DoParse("{\"response\":{\"message_id\":7},\"a\":" + std::string(5000, '[') +
                              std::string(5000, ']') + "}"));
    EXPECT_TRUE(deep.GetRoot().isNull());
}

TEST(ReplyRoot, RepliesAreReadAsUtf8)
{
    ONDJsonParser parser;
    ASSERT_TRUE(parser.SetRoot(
        "response", wxString::FromUTF8("{\"response\":{\"n\":\"d\xc3\xa9j\xc3\xa0\"}}")));
    // The string comes back as the same UTF-8 bytes that went in, so the conversion from wxString
    // does not depend on the locale.
    EXPECT_EQ("d\xc3\xa9j\xc3\xa0", parser.GetRoot()["n"].asString());
}

TEST(ReplyParseLog, FailureIsLoggedAsAWarningWithTheReadersMessages)
{
    ONDJsonParser parser;
    LevelCapture log;
    EXPECT_FALSE(parser.Parse("{\"a\":"));
    std::string errors;
    ASSERT_TRUE(parser.GetErrorMessages(errors));
    // The log line carries the same text as GetErrorMessages, so the two have to stay in step.
    EXPECT_EQ(1, log.count(wxLOG_Warning, "Failed to parse message: " + errors));
    EXPECT_TRUE(parser.Parse("{\"a\":1}"));
    // Still only the line of the failure: a successful parse logs nothing.
    EXPECT_EQ(1u, log.lines.size());
}

} // namespace
