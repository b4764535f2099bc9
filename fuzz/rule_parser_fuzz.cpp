// Fuzz target for the conditional-rule parser: any text the editor page can
// send as a rule. The parser must answer every text with exactly one
// well-formed tree or one of its four refusals.

#include "FuzzSupport.h"
#include "RuleParser.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool isOperator(const Json::Value& op, bool rule)
{
    if (!op.isString())
        return false;
    const std::string text = op.asString();
    return rule ? (text == "and" || text == "or") : (text == "is" || text == "is_not");
}

// One member, "element" or "set", all the way down. The depth is the
// parser's own bound, so a tree deeper than that was built past it.
bool wellFormed(const Json::Value& holder, int depth)
{
    if (depth > RuleParser::kMaxNesting + 1 || !holder.isObject() || holder.size() != 1)
        return false;
    if (holder.isMember("element")) {
        const Json::Value& e = holder["element"];
        return e.isObject() && e.size() == 3 && e["name"].isString() && e["value"].isString() &&
               isOperator(e["operator"], false) &&
               e["name"].asString().find(']') == std::string::npos;
    }
    const Json::Value& set = holder["set"];
    return set.isObject() && set.size() == 3 && isOperator(set["operator"], true) &&
           wellFormed(set["rule1"], depth + 1) && wellFormed(set["rule2"], depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::start();
    const std::string rule = fuzzsupport::bytes(data, size);

    RuleParser parser;
    Json::Value result(Json::arrayValue);
    parser.ParseRule(rule, result);
    FUZZ_CHECK(result.isObject());
    if (result.isMember("error")) {
        FUZZ_CHECK(result.size() == 2);
        FUZZ_CHECK(result["error"].isInt());
        const int code = result["error"].asInt();
        FUZZ_CHECK(code >= -4 && code <= -1);
        FUZZ_CHECK(result["message"].isString() && !result["message"].asString().empty());
    } else {
        FUZZ_CHECK(wellFormed(result, 0));
    }

    // A parser serves one request, but nothing of the last one may leak
    // into the next: the same text gives the same answer again.
    Json::Value again;
    parser.ParseRule(rule, again);
    FUZZ_CHECK(again == result);
    return 0;
}
