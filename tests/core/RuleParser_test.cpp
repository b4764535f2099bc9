/*
 * Checks how the parser turns a rule text into a JSON tree or into an error code with its message.
 * Accepted rules are compared with expected JSON as trees; refused ones must give a code from -4
 * to -1 and the text that belongs to it. Table cases go through a helper that makes a fresh
 * parser, while two tests reuse one parser to show that neither the caller's old value nor an
 * earlier rule's state survives. The last group feeds in very long, deeply nested, non-UTF-8 and
 * randomly changed rules, where any answer must still be one well-formed tree or one error pair.
 */
#include "RuleParser.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A new parser for each call keeps the cases independent. ParseRule answers through its second
// argument, which starts here as an empty object; ReplacesWhateverTheCallerPassed covers another
// starting value.
Json::Value parse(const std::string& rule)
{
    RuleParser parser;
    Json::Value result(Json::objectValue);
    parser.ParseRule(rule, result);
    return result;
}

Json::Value json(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << text << ": " << errors;
    return value;
}

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// These texts are compared whole with the parser's messages, so a change of wording there has to
// be made here too. They belong to the codes -4 (format), -3 (name), -2 (value) and -1 (operator).
const char* const kFormat = "The rule format is incorrect or incomplete.";
const char* const kName =
    "A name in the rule could not be parsed. Please check the brackets around all names.";
const char* const kValue =
    "A value in the rule could not be parsed. Please check the quotes around all values.";
const char* const kOperator = "An operator in the rule could not be parsed.";

// Checks the shape of a successful tree, at any depth: every node holds
// exactly one of "element" and "set"; elements hold three texts, sets two
// nodes and a rule operator.
void expectWellFormed(const Json::Value& holder, const std::string& rule)
{
    // An ASSERT leaves only the current call of this function. After a failure in a nested node
    // the outer calls go on, so a test that wants to stop has to ask HasFatalFailure.
    ASSERT_TRUE(holder.isObject()) << rule;
    ASSERT_EQ(holder.size(), 1u) << rule;
    if (holder.isMember("element")) {
        const Json::Value& e = holder["element"];
        ASSERT_EQ(e.size(), 3u) << rule;
        EXPECT_TRUE(e["name"].isString()) << rule;
        EXPECT_TRUE(e["value"].isString()) << rule;
        const std::string op = e["operator"].asString();
        EXPECT_TRUE(op == "is" || op == "is_not") << rule;
    } else {
        ASSERT_TRUE(holder.isMember("set")) << rule;
        const Json::Value& s = holder["set"];
        ASSERT_EQ(s.size(), 3u) << rule;
        const std::string op = s["operator"].asString();
        EXPECT_TRUE(op == "and" || op == "or") << rule;
        expectWellFormed(s["rule1"], rule);
        expectWellFormed(s["rule2"], rule);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Rules that are accepted

struct ValidCase {
    const char* rule;
    const char* expected;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const ValidCase& c)
{
    return out << c.rule;
}

class RuleParserValid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(RuleParserValid, BuildsTheTree)
{
    EXPECT_EQ(parse(GetParam().rule), json(GetParam().expected)) << GetParam().rule;
}

// The outermost parentheses of each raw string belong to the C++ literal, so R"(([a] is ""))" is
// the rule ([a] is ""). The pair of two-condition cases shows that an outer group adds no node:
// both spellings expect the same set.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleParserValid,
    ::testing::Values(
        ValidCase{R"(([country] is "France"))",
                  R"({"element":{"name":"country","operator":"is","value":"France"}})"},
        ValidCase{R"(([country]is"France"))",
                  R"({"element":{"name":"country","operator":"is","value":"France"}})"},
        ValidCase{R"(  ( [country]   is_not   "France" )  )",
                  R"({"element":{"name":"country","operator":"is_not","value":"France"}})"},
        // Blanks go from names, never from values; case stays.
        ValidCase{R"(([first name] is "  Mary Ann "))",
                  R"({"element":{"name":"firstname","operator":"is","value":"  Mary Ann "}})"},
        ValidCase{R"(([a] is ""))", R"({"element":{"name":"a","operator":"is","value":""}})"},
        // Inside a value, brackets, parentheses and operator words are text.
        ValidCase{R"(([a] is "(x) and [y] or"))",
                  R"({"element":{"name":"a","operator":"is","value":"(x) and [y] or"}})"},
        // An escaped quote becomes a plain one; other backslashes stay.
        ValidCase{R"(([q] is "say \"hi\" to C:\dir"))",
                  R"({"element":{"name":"q","operator":"is","value":"say \"hi\" to C:\\dir"}})"},
        ValidCase{"([pr\xC3\xA9nom] is \"Zo\xC3\xAB\")",
                  "{\"element\":{\"name\":\"pr\xC3\xA9nom\",\"operator\":\"is\","
                  "\"value\":\"Zo\xC3\xAB\"}}"},
        // Two conditions, with and without an outer group.
        ValidCase{R"((([a] is "1") and ([b] is_not "2")))",
                  R"({"set":{"rule1":{"element":{"name":"a","operator":"is","value":"1"}},
                             "operator":"and",
                             "rule2":{"element":{"name":"b","operator":"is_not","value":"2"}}}})"},
        ValidCase{R"(([a] is "1") and ([b] is_not "2"))",
                  R"({"set":{"rule1":{"element":{"name":"a","operator":"is","value":"1"}},
                             "operator":"and",
                             "rule2":{"element":{"name":"b","operator":"is_not","value":"2"}}}})"},
        // Longer rules nest two at a time, on either side.
        ValidCase{R"(((([a] is "1") and ([b] is "2")) or ([c] is "3")))",
                  R"({"set":{"rule1":{"set":{
                                 "rule1":{"element":{"name":"a","operator":"is","value":"1"}},
                                 "operator":"and",
                                 "rule2":{"element":{"name":"b","operator":"is","value":"2"}}}},
                             "operator":"or",
                             "rule2":{"element":{"name":"c","operator":"is","value":"3"}}}})"},
        ValidCase{R"((([a] is "1") or (([b] is "2") and ([c] is "3"))))",
                  R"({"set":{"rule1":{"element":{"name":"a","operator":"is","value":"1"}},
                             "operator":"or",
                             "rule2":{"set":{
                                 "rule1":{"element":{"name":"b","operator":"is","value":"2"}},
                                 "operator":"and",
                                 "rule2":{"element":
                                     {"name":"c","operator":"is","value":"3"}}}}}})"},
        ValidCase{R"((([a] is "1") and ([b] is "2")) or (([c] is "3") and ([d] is "4")))",
                  R"({"set":{"rule1":{"set":{
                                 "rule1":{"element":{"name":"a","operator":"is","value":"1"}},
                                 "operator":"and",
                                 "rule2":{"element":{"name":"b","operator":"is","value":"2"}}}},
                             "operator":"or",
                             "rule2":{"set":{
                                 "rule1":{"element":{"name":"c","operator":"is","value":"3"}},
                                 "operator":"and",
                                 "rule2":{"element":
                                     {"name":"d","operator":"is","value":"4"}}}}}})"}));

TEST(RuleParser, CompactTextListsMembersInAlphabeticalOrder)
{
    EXPECT_EQ(compact(parse(R"(([a] is "x"))")),
              R"({"element":{"name":"a","operator":"is","value":"x"}})");
    EXPECT_EQ(compact(parse(R"(([a] IS "x"))")),
              R"({"error":-1,"message":"An operator in the rule could not be parsed."})");
}

// ---------------------------------------------------------------------------
// Rules that are refused

struct ErrorCase {
    const char* rule;
    int code;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& c)
{
    return out << c.rule << " -> " << c.code;
}

class RuleParserError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RuleParserError, GivesCodeAndMessageOnly)
{
    const Json::Value result = parse(GetParam().rule);
    ASSERT_EQ(result.size(), 2u) << compact(result);
    ASSERT_TRUE(result["error"].isInt()) << compact(result);
    EXPECT_EQ(result["error"].asInt(), GetParam().code) << GetParam().rule;
    // The last branch takes any code not named before it. That is right for -1 alone, so a new
    // code in the tables needs a branch here and in the mutation test.
    const char* message = GetParam().code == -4   ? kFormat
                          : GetParam().code == -3 ? kName
                          : GetParam().code == -2 ? kValue
                                                  : kOperator;
    EXPECT_EQ(result["message"].asString(), message);
}

// An open value hides what follows it: in ([a] is "x) the last parenthesis is part of the value,
// the group never closes, and the answer is -4 rather than -2.
INSTANTIATE_TEST_SUITE_P(
    Format, RuleParserError,
    ::testing::Values(ErrorCase{"", -4}, ErrorCase{"    ", -4},
                      ErrorCase{R"([a] is "x")", -4}, // no group
                      ErrorCase{"()", -4},            // empty group
                      ErrorCase{R"((([a] is "x") and ()))", -4},
                      ErrorCase{R"(([a] is "x")))", -4},    // one ")" too many
                      ErrorCase{R"((([a] is "x"))", -4},    // one ")" too few
                      ErrorCase{R"(([a] is "x))", -4},      // value left open
                      ErrorCase{R"((x [a] is "x"))", -4},   // text outside names
                      ErrorCase{R"((([a] is "x")))", -4},   // a condition in two groups
                      ErrorCase{R"(([a] is "x") and)", -4}, // a rule operator at the end
                      ErrorCase{"(((((((((((", -4}));

// A bracket fault in a name wins over the group it leaves open: in ([a is "x") the rest of the
// rule belongs to the name, yet -3 is expected, not -4. In (a] the letter already stands outside
// any name, which makes it a format error.
INSTANTIATE_TEST_SUITE_P(Names, RuleParserError,
                         ::testing::Values(ErrorCase{R"(([a is "x"))", -3},   // "]" missing
                                           ErrorCase{R"(([a]] is "x"))", -3}, // closed twice
                                           ErrorCase{R"(([[a] is "x"))", -3}, // opened twice
                                           ErrorCase{R"((a] is "x"))", -4}));

INSTANTIATE_TEST_SUITE_P(Values, RuleParserError,
                         // A value left open only shows as such after the last group.
                         ::testing::Values(ErrorCase{R"(([a] is "x") and "y)", -2},
                                           ErrorCase{R"(([a] is "x") or "never closed)", -2}));

// Groups, names and quotes balance in these rules, so the text between them is at fault. Having no
// operator at all counts as well, between two groups or between name and value. A second condition
// without its group gives -1 too, while a lone condition without one gives -4.
INSTANTIATE_TEST_SUITE_P(Operators, RuleParserError,
                         ::testing::Values(ErrorCase{R"(([a] IS "x"))", -1},
                                           ErrorCase{R"(([a] Is "x"))", -1},
                                           ErrorCase{R"(([a] equals "x"))", -1},
                                           ErrorCase{R"(([a] "x"))", -1},
                                           ErrorCase{R"(([a] is x))", -1},   // value without quotes
                                           ErrorCase{"([a]\tis \"x\")", -1}, // only blanks are free
                                           ErrorCase{R"(([a] is "x") AND ([b] is "y"))", -1},
                                           ErrorCase{R"(([a] is "x") xor ([b] is "y"))", -1},
                                           ErrorCase{R"(([a] is "x")([b] is "y"))", -1},
                                           ErrorCase{R"(([a] is "x") and [b] is "y")", -1}));

// Rules the first check lets through but which are no complete rule: they
// must not come back as a success with parts missing or dropped.
INSTANTIATE_TEST_SUITE_P(
    Incomplete, RuleParserError,
    ::testing::Values(ErrorCase{"([a])", -4},                      // no operator, no value
                      ErrorCase{R"(([a] is "1" [b] is "2"))", -4}, // two conditions, one group
                      ErrorCase{R"((([a] is "1") and ([b] is "2") or ([c] is "3")))", -4},
                      ErrorCase{R"(([a] is "1") and ([b] is "2") or ([c] is "3"))", -4},
                      ErrorCase{R"(((([a] is "1") and ([b] is "2"))))", -4}));

TEST(RuleParser, ReplacesWhateverTheCallerPassed)
{
    RuleParser parser;
    // Named members cannot be set on a JSON array, so the parser has to replace this value, not
    // add to it.
    Json::Value result(Json::arrayValue);
    result.append(1);
    parser.ParseRule(R"(([a] is "x"))", result);
    EXPECT_EQ(result, json(R"({"element":{"name":"a","operator":"is","value":"x"}})"));

    // The second answer must not keep "element" from the first. JsonCpp returns member names
    // sorted, hence the fixed order in the comparison.
    parser.ParseRule("nonsense", result);
    EXPECT_EQ(result.getMemberNames(), (std::vector<std::string>{"error", "message"}));
}

TEST(RuleParser, OneParserChecksEachRuleAfresh)
{
    // The same parser takes three rules in turn, two of which end inside an open name or value. If
    // that state were kept, the next rule would be read as a continuation and the last, valid one
    // refused.
    RuleParser parser;
    Json::Value result;
    parser.ParseRule(R"(([a is "x"))", result); // leaves a name open
    EXPECT_EQ(result["error"].asInt(), -3);
    parser.ParseRule(R"(([a] is "x") and "y)", result); // leaves a value open
    EXPECT_EQ(result["error"].asInt(), -2);
    parser.ParseRule(R"(([a] is "x"))", result);
    EXPECT_TRUE(result.isMember("element"));
}

// ---------------------------------------------------------------------------
// Hostile input

TEST(RuleParserHostile, VeryLongValueAndName)
{
    const std::string value(1 << 20, 'v');
    const std::string name(1 << 16, 'n');
    const Json::Value result = parse("([" + name + "] is \"" + value + "\")");
    EXPECT_EQ(result["element"]["name"].asString(), name);
    EXPECT_EQ(result["element"]["value"].asString(), value);
}

TEST(RuleParserHostile, VeryLongGarbage)
{
    EXPECT_EQ(parse(std::string(1 << 20, '('))["error"].asInt(), -4);
    EXPECT_EQ(parse("(" + std::string(1 << 20, '['))["error"].asInt(), -3);
    // No closing quote follows the backslashes, so value and group both stay open; as in the
    // Format cases the open group decides, with -4.
    EXPECT_EQ(parse("([a] is \"" + std::string(1 << 20, '\\'))["error"].asInt(), -4);
    EXPECT_EQ(parse(std::string(1 << 20, ' '))["error"].asInt(), -4);
}

// (((([c0] is "v") and ([c1] is "v")) and ([c2] is "v")) ...): every rule
// added nests the tree one level deeper.
std::string leftNested(int levels)
{
    // The argument counts conditions, not parentheses: 1 gives ([c0] is "v") alone, and 3 gives
    // ((([c0] is "v") and ([c1] is "v")) and ([c2] is "v")), a tree of two sets.
    std::string rule = R"(([c0] is "v"))";
    for (int i = 1; i < levels; ++i)
        rule = "(" + rule + " and ([c" + std::to_string(i) + "] is \"v\"))";
    return rule;
}

TEST(RuleParserHostile, NestingUpToTheBoundIsParsed)
{
    const int levels = RuleParser::kMaxNesting;
    const Json::Value result = parse(leftNested(levels));
    ASSERT_TRUE(result.isMember("set")) << compact(result).substr(0, 200);

    // Walk down the left side: each level joins the next condition on the
    // right.
    const Json::Value* node = &result;
    // The outermost set holds the condition added last. With three levels the walk meets c2 and
    // then c1 as rule2, steps into rule1 each time and stops at the element c0.
    for (int i = levels - 1; i >= 1; --i) {
        ASSERT_TRUE(node->isMember("set")) << "level " << i;
        const Json::Value& set = (*node)["set"];
        EXPECT_EQ(set["rule2"]["element"]["name"].asString(), "c" + std::to_string(i));
        node = &set["rule1"];
    }
    EXPECT_EQ((*node)["element"]["name"].asString(), "c0");
}

TEST(RuleParserHostile, NestingBeyondTheBoundIsRefused)
{
    // One condition more than the test above accepts; together they fix the limit from both sides.
    const Json::Value result = parse(leftNested(RuleParser::kMaxNesting + 1));
    EXPECT_EQ(result["error"].asInt(), -4);

    std::string deep(100000, '(');
    deep += R"([a] is "x")";
    deep += std::string(100000, ')');
    EXPECT_EQ(parse(deep)["error"].asInt(), -4);
}

TEST(RuleParserHostile, InvalidUtf8IsCarriedAsBytes)
{
    // FF and FE never occur in UTF-8 and C3 alone is an unfinished sequence; in names and values
    // such bytes pass through unchanged. Elsewhere a non-ASCII character is an ordinary error: -4
    // before a name, -1 in the place of the operator.
    const Json::Value result = parse("([\xFF\xFE] is \"\xC3\")");
    EXPECT_EQ(result["element"]["name"].asString(), "\xFF\xFE");
    EXPECT_EQ(result["element"]["value"].asString(), "\xC3");
    EXPECT_EQ(parse("(\xC3\xA9[a] is \"x\")")["error"].asInt(), -4);
    EXPECT_EQ(parse("([a] \xC3\xA9 \"x\")")["error"].asInt(), -1);
    // The length is needed because a plain C string would end at the zero byte: 4 bytes up to the
    // bracket, the zero byte, and 7 for the rest make 12. A zero byte is no blank, so the operator
    // is refused.
    EXPECT_EQ(parse(std::string("([a]\0is \"x\")", 12))["error"].asInt(), -1);
}

// Valid rules with a few random changes (fragments inserted, bytes deleted or
// replaced by any byte): whatever comes out is a well-formed tree or exactly
// one error pair with its own message.
TEST(RuleParserHostile, MutatedRulesAlwaysGiveOneWellFormedAnswer)
{
    // All six seeds are valid rules, so rounds without a change supply accepted ones. The last
    // needs the delimiter r because its text contains a parenthesis followed by a quote, which
    // would end a plain raw string.
    const std::vector<std::string> seeds = {
        R"(([a] is "1"))",
        R"(([a] is "say \"hi\""))",
        R"((([a] is "1") and ([b] is_not "2")))",
        R"(([a] is "1") or ([b] is "2"))",
        R"(((([a] is "1") and ([b] is "2")) or ([c] is "3")))",
        R"r((([a] is "1") or (([b] is "2") and ([c] is "(3)"))))r",
    };
    const std::vector<std::string> fragments = {
        "(",      ")",   "[",  "]",    "\"",   "\\",  " ",     "is",
        "is_not", "and", "or", "\xFF", "\xC3", "[n]", "\"v\"", "([n] is \"v\")",
        "IS",     "_",   "\t"};
    // A fixed start value gives the same 20000 rules in each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after very few steps (bit 0 simply
        // alternates), which would spoil the remainder by 4; dropping eight leaves 24 bits. The
        // unsigned overflow in the line above wraps by definition.
        return seed >> 8;
    };
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string rule = seeds[next() % seeds.size()];
        const int changes = static_cast<int>(next() % 4);
        for (int i = 0; i < changes; ++i) {
            // The position may equal the length: an insertion then appends, while erasing and
            // replacing are skipped. The + 1 also avoids a division by zero once a rule has been
            // emptied.
            const size_t pos = next() % (rule.size() + 1);
            switch (next() % 3) {
            case 0:
                rule.insert(pos, fragments[next() % fragments.size()]);
                break;
            case 1:
                if (pos < rule.size())
                    rule.erase(pos, 1 + next() % 3);
                break;
            default:
                if (pos < rule.size())
                    rule[pos] = static_cast<char>(next() % 256);
                break;
            }
        }
        const Json::Value result = parse(rule);
        if (result.isMember("error")) {
            ASSERT_EQ(result.size(), 2u) << rule;
            const int code = result["error"].asInt();
            ASSERT_TRUE(code >= -4 && code <= -1) << rule;
            const char* message = code == -4   ? kFormat
                                  : code == -3 ? kName
                                  : code == -2 ? kValue
                                               : kOperator;
            ASSERT_EQ(result["message"].asString(), message) << rule;
        } else {
            ++accepted;
            expectWellFormed(result, rule);
            // A failed ASSERT in expectWellFormed returns only to this loop, so without this check
            // the remaining rounds would run on and bury the first failure.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    // Guards the test itself: with no accepted rule the tree check would never have run.
    EXPECT_GT(accepted, 0);
}
