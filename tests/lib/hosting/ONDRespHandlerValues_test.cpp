// The reply handlers' reads of reply members: numbers of every JSON kind,
// and the error list a failed reply carries.

#include "ONDRespHandler.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

Json::Value reply(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << text << ": " << errors;
    return value;
}

struct IntCase {
    const char* member;
    long long expected;
};

TEST(ReplyMemberInt, ReadsEveryKindAndNothingPastTheRange)
{
    const Json::Value object = reply(R"({"int": -42, "big": 9007199254740993, "fraction": -2.75,
        "huge": 2.2e41, "tiny": -1e300, "flag": true, "text": "12abc", "list": [1], "none": null})");
    const IntCase cases[] = {
        {"int", -42},     {"big", 9007199254740993LL},
        {"fraction", -2}, {"huge", 0},
        {"tiny", 0},      {"flag", 1},
        {"text", 12},     {"list", 0},
        {"none", 0},      {"missing", 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(ONDRespHandler::MemberInt(object, c.member), c.expected);
    }
    EXPECT_EQ(ONDRespHandler::MemberInt(Json::Value(7), "int"), 0);
}

TEST(ReplyErrors, AFailedReplysErrorsWithNumbersOfAnyKind)
{
    std::vector<SResponseError> errors;
    wxString text;
    ASSERT_TRUE(ONDRespHandler::ReadErrors(reply(R"({"status": "failed", "errors": [
            {"error_code": 210004, "error_description": "Wrong password.", "error_severity": 2},
            {"error_code": "17", "error_severity": 1e300}]})"),
                                           errors, text));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, 210004);
    EXPECT_EQ(errors[0].severity, 2);
    EXPECT_EQ(errors[0].description, "Wrong password.");
    EXPECT_EQ(errors[1].code, 17);
    EXPECT_EQ(errors[1].severity, 0);
    EXPECT_EQ(text, "210004 - Wrong password.\n17 - \n");

    // Entries that are no object name no error.
    errors.clear();
    ASSERT_TRUE(ONDRespHandler::ReadErrors(
        reply(R"({"errors": [1, "two", null, [3], {"error_code": 5}]})"), errors, text));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 5);
    EXPECT_EQ(text, "5 - \n");

    errors.clear();
    text = "unchanged";
    EXPECT_FALSE(ONDRespHandler::ReadErrors(reply(R"({"status": "failed"})"), errors, text));
    EXPECT_FALSE(ONDRespHandler::ReadErrors(reply(R"({"errors": {}})"), errors, text));
    EXPECT_FALSE(ONDRespHandler::ReadErrors(Json::Value("errors"), errors, text));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(text, "unchanged");
}

} // namespace
