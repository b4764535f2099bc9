/*
 * Turns a bracketed rule text into a JSON tree, or into a JSON object with an error code and a
 * message. ParseRule strips the spaces, has ValidateRule scan the text once from left to right,
 * then lets matchGroups pair the round brackets and GetInnerRule split the text recursively down
 * to single conditions. The scan gives bad names, values and operators their own codes; mistakes
 * that show up only while the tree is built are reported as a format error.
 */
#include "RuleParser.h"

#include "QVUtils.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::string_view, 2> rule_operators = {"and", "or"};
constexpr std::array<std::string_view, 2> element_operators = {"is", "is_not"};

constexpr std::size_t npos = std::string::npos;

// The messages the page shows for each error code, -4 first.
const char* const kErrorMessages[] = {
    wxTRANSLATE("The rule format is incorrect or incomplete."),
    wxTRANSLATE("A name in the rule could not be parsed. Please check the brackets around all "
                "names."),
    wxTRANSLATE("A value in the rule could not be parsed. Please check the quotes around all "
                "values."),
    wxTRANSLATE("An operator in the rule could not be parsed."),
};

// The codes double as indexes: setError subtracts kFormatError, so -4 picks message 0 and -1 picks
// message 3. A new code needs its message at the matching place.
constexpr int kFormatError = -4;
constexpr int kNameError = -3;
constexpr int kValueError = -2;
constexpr int kOperatorError = -1;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A double quote at `i` closes the value it stands in unless a backslash
// escapes it.
bool closesValue(const std::string& text, std::size_t i)
{
    return i > 0 && text[i - 1] != '\\';
}

// For every "(" outside values, the position of its ")"; npos elsewhere.
// Lets the tree building split off a group without rescanning it at every
// level of nesting.
std::vector<std::size_t> matchGroups(const std::string& rule)
{
    std::vector<std::size_t> closing(rule.size(), npos);
    // Positions of the groups not closed yet, innermost last, so a ")" belongs to the last entry.
    // For "((x)(y))" closing becomes 7 at index 0, 3 at index 1 and 6 at index 4.
    std::vector<std::size_t> open;
    bool inValue = false;
    for (std::size_t i = 0; i < rule.size(); ++i) {
        const char c = rule[i];
        if (c == '"') {
            if (!inValue)
                inValue = true;
            else if (closesValue(rule, i))
                inValue = false;
        } else if (!inValue) {
            if (c == '(') {
                open.push_back(i);
            } else if (c == ')' && !open.empty()) {
                closing[open.back()] = i;
                open.pop_back();
            }
        }
    }
    return closing;
}

// A rule or condition goes under "set" when it joins two rules, else under
// "element".
Json::Value wrapped(Json::Value&& node)
{
    Json::Value holder(Json::objectValue);
    const char* key = node.isMember("rule1") ? "set" : "element";
    holder[key] = std::move(node);
    return holder;
}

} // namespace

// A single condition such as ([a] is "1") gives an "element" with name, operator and value; two
// joined rules give a "set" with rule1, operator and rule2. On failure result holds only the error
// and its message. The rule is taken by value because Trim rewrites it.
void RuleParser::ParseRule(std::string rule, Json::Value& result)
{
    result = Json::Value(Json::objectValue);

    Trim(rule);
    const int code = ValidateRule(rule);
    if (code < 0) {
        setError(result, code);
        return;
    }

    const std::vector<std::size_t> closing = matchGroups(rule);
    Json::Value tree(Json::objectValue);
    if (!GetInnerRule(rule, 0, rule.size(), closing, 0, tree)) {
        setError(result, kFormatError);
        return;
    }
    const char* key = tree.isMember("rule1") ? "set" : "element";
    result[key] = std::move(tree);
}

// Drops the spaces outside values so that the later steps can expect an operator directly after a
// name or group. Only the space character goes: a tab before an operator stays and makes that
// operator fail.
void RuleParser::Trim(std::string& rule)
{
    std::string trimmed;
    trimmed.reserve(rule.size());
    bool inValue = false;
    for (std::size_t i = 0; i < rule.size(); ++i) {
        const char c = rule[i];
        if (c == '"') {
            if (!inValue)
                inValue = true;
            else if (closesValue(rule, i))
                inValue = false;
        }
        if (c == ' ' && !inValue)
            continue;
        trimmed += c;
    }
    rule.swap(trimmed);
}

// Returns 0 or the negative code of the first mistake met. m_groupClosed and m_nameClosed carry
// over to the next character, where they demand an operator. In ([age]is"5") the "]" at 5 sets
// m_nameClosed, GetRuleOperator then moves pos from 6 to 8, and the quotes at 8 and 10 open and
// close the value. A result of 0 does not promise a tree: ([a]) passes here and fails in
// GetCondition.
int RuleParser::ValidateRule(const std::string& rule)
{
    // An earlier call may have returned halfway and left these set.
    m_openGroups = 0;
    m_inName = false;
    m_inValue = false;
    m_nameClosed = false;
    m_groupClosed = false;

    if (rule.empty() || rule[0] != '(')
        return kFormatError;

    std::size_t pos = 0;
    while (pos < rule.size()) {
        const char c = rule[pos];
        if (c == '(' && !m_inValue) {
            ++m_openGroups;
            if (m_openGroups > kMaxNesting)
                return kFormatError;
            if (pos + 1 < rule.size() && rule[pos + 1] == ')')
                return kFormatError; // an empty group
        } else if (c == ')' && !m_inValue) {
            if (m_openGroups <= 0)
                return kFormatError;
            --m_openGroups;
            // Several groups may close in a row, so no operator is looked for until a character
            // other than ")" follows.
            m_groupClosed = true;
            ++pos;
            continue;
        } else if (c == '[' && !m_inValue) {
            if (m_inName)
                return kNameError;
            m_inName = true;
        } else if (c == ']' && !m_inValue) {
            if (!m_inName)
                return kNameError;
            m_inName = false;
            m_nameClosed = true;
            ++pos;
            continue;
        } else if (c == '"' && !m_inValue) {
            m_inValue = true;
        } else if (c == '"' && closesValue(rule, pos)) {
            m_inValue = false;
        } else if (!m_inName && !m_inValue && !m_nameClosed && !m_groupClosed) {
            // Text outside names and values where no operator may stand.
            return kFormatError;
        }

        // After a group a rule operator must follow, after a name an element
        // operator; the characters in between belong to the operator.
        if (m_groupClosed) {
            if (GetRuleOperator(rule, pos, RuleOperator).empty())
                return kOperatorError;
            m_groupClosed = false;
        } else if (m_nameClosed) {
            if (GetRuleOperator(rule, pos, ElementOperator).empty())
                return kOperatorError;
            m_nameClosed = false;
        } else {
            ++pos;
        }
    }

    // An open group is reported ahead of an open name or value: "([a" gives -4, not -3.
    if (m_openGroups > 0)
        return kFormatError;
    if (m_inName)
        return kNameError;
    if (m_inValue)
        return kValueError;
    return 0;
}

// Builds the node for the text from begin up to but not including end, calling itself for both
// sides of a rule operator. closing must come from matchGroups on the same rule, as its entries
// are positions in that text. node is filled only on success.
bool RuleParser::GetInnerRule(const std::string& rule, std::size_t begin, std::size_t end,
                              const std::vector<std::size_t>& closing, int depth,
                              Json::Value& node) const
{
    if (depth > kMaxNesting || begin >= end)
        return false;
    if (rule[begin] == '[')
        return GetCondition(std::string_view(rule).substr(begin, end - begin), node);
    if (rule[begin] != '(' || closing[begin] == npos || closing[begin] >= end)
        return false;

    // The leading group and what follows it.
    std::size_t innerBegin = begin + 1;
    std::size_t innerEnd = closing[begin];
    std::size_t restBegin = innerEnd + 1;
    const std::size_t restEnd = end;
    std::size_t restLimit = restEnd;

    if (restBegin == restEnd) {
        // The whole text is one group: look inside it.
        if (innerBegin == innerEnd)
            return false;
        if (rule[innerBegin] == '[')
            return GetCondition(std::string_view(rule).substr(innerBegin, innerEnd - innerBegin),
                                node);
        if (rule[innerBegin] != '(' || closing[innerBegin] == npos ||
            closing[innerBegin] >= innerEnd)
            return false;
        // For (([a]is"1")and([b]is"2")) the outer group spans 0 to 24 and the first inner one 1 to
        // 10. The first rule then runs from 2 up to 10 and the rest from 11 up to 24, starting
        // with "and". For (([a]is"1")) the rest is empty, so the operator check below refuses it.
        restBegin = closing[innerBegin] + 1;
        restLimit = innerEnd;
        innerEnd = closing[innerBegin];
        innerBegin = innerBegin + 1;
    }
    if (innerBegin == innerEnd)
        return false;

    Json::Value first(Json::objectValue);
    if (!GetInnerRule(rule, innerBegin, innerEnd, closing, depth + 1, first))
        return false;

    const std::string_view rest = std::string_view(rule).substr(restBegin, restLimit - restBegin);
    std::size_t pos = 0;
    const std::string op = GetRuleOperator(rest, pos, RuleOperator);
    if (op.empty())
        return false;
    restBegin += pos;

    // The second rule must be exactly one group. A third rule chained on
    // without its own group would otherwise be dropped without a word.
    if (restBegin >= restLimit || rule[restBegin] != '(' || closing[restBegin] != restLimit - 1)
        return false;
    Json::Value second(Json::objectValue);
    if (!GetInnerRule(rule, restBegin + 1, restLimit - 1, closing, depth + 1, second))
        return false;

    node = Json::Value(Json::objectValue);
    node["rule1"] = wrapped(std::move(first));
    node["operator"] = op;
    node["rule2"] = wrapped(std::move(second));
    return true;
}

bool RuleParser::GetCondition(std::string_view text, Json::Value& node) const
{
    if (text.empty() || text[0] != '[')
        return false;
    const std::size_t close = text.find(']', 1);
    if (close == npos)
        return false;
    std::size_t pos = close + 1;
    const std::string op = GetRuleOperator(text, pos, ElementOperator);
    if (op.empty() || pos >= text.size() || text[pos] != '"')
        return false;
    std::size_t valueEnd = npos;
    std::string value = GetRuleValue(text, pos, valueEnd);
    // A condition is complete with its value: a name without operator or
    // value, or text after the value, is no condition.
    if (valueEnd == npos || valueEnd + 1 != text.size())
        return false;

    node = Json::Value(Json::objectValue);
    node["name"] = std::string(text.substr(1, close - 1));
    node["operator"] = op;
    node["value"] = std::move(value);
    return true;
}

// Moves pos over letters and underscores, even when it then fails, and returns the word only if
// the table for type has it. For is_not"x" pos advances by 6 and stops at the quote.
std::string RuleParser::GetRuleOperator(std::string_view text, std::size_t& pos, eOperatorType type)
{
    const std::size_t start = pos;
    while (pos < text.size() && (isAsciiLetter(text[pos]) || text[pos] == '_'))
        ++pos;
    if (pos < text.size() && text[pos] != '"' && text[pos] != '(')
        return std::string();
    const std::string_view word = text.substr(start, pos - start);
    return ValidateOperator(word, type) ? std::string(word) : std::string();
}

bool RuleParser::ValidateOperator(std::string_view word, eOperatorType type)
{
    // Both tables need the same length, or the two arrays would be different types and this
    // expression would not compile.
    const auto& table = type == RuleOperator ? rule_operators : element_operators;
    for (std::string_view op : table)
        if (word == op)
            return true;
    return false;
}

std::string RuleParser::GetRuleValue(std::string_view text, std::size_t quote, std::size_t& end)
{
    std::string value;
    for (std::size_t i = quote + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (text[i - 1] != '\\') {
                end = i;
                return value;
            }
            // value cannot be empty here: for the character right after the opening quote, text[i
            // - 1] is that quote and not a backslash. The input a\"b thus yields a"b.
            value.pop_back(); // the escaping backslash
        }
        value += c;
    }
    end = npos;
    return value;
}

void RuleParser::setError(Json::Value& result, int code)
{
    result = Json::Value(Json::objectValue);
    result["error"] = code;
    result["message"] = WxStrToStr(wxGetTranslation(kErrorMessages[code - kFormatError]));
}
