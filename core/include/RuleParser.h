#pragma once
// Checks a conditional rule written in the editor page and turns it into a
// JSON tree the page and the server scripts understand.
//
// A rule compares field names in square brackets with values in double
// quotes, grouped in parentheses and joined by rule operators:
//
//     ([country] is "France")
//     (([age] is "18") and ([country] is_not "France"))
//
// ParseRule fills the caller's object with exactly one of:
//   "element": {"name", "operator", "value"}       a single condition
//   "set":     {"rule1", "operator", "rule2"}      two rules joined; rule1 and
//              rule2 each hold one member, "element" or "set"
//   "error" (integer) and "message" (text)         the rule is refused:
//      -4 format incorrect or incomplete, -3 a name, -2 a value,
//      -1 an operator could not be parsed.
//
// One parser serves one request; it is not shared between threads.

#include <json/json.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class RuleParser {
public:
    // Which operators may stand at a position.
    enum eOperatorType {
        RuleOperator = 0,    // "and", "or": between two groups
        ElementOperator = 1, // "is", "is_not": between a name and its value
    };

    // Deeper nesting than this is refused as a format error. The editor
    // composes rules two at a time, so real rules stay far below it; the
    // bound keeps the recursive tree building within the stack.
    static constexpr int kMaxNesting = 1000;

    RuleParser() = default;
    ~RuleParser() = default;

    // `rule` is UTF-8. `result` is replaced by a new object holding the tree
    // or the error pair; nothing is thrown.
    void ParseRule(std::string rule, Json::Value& result);

private:
    // Removes every U+0020 outside values (inside names too).
    static void Trim(std::string& rule);
    // 0, or the negative error code.
    int ValidateRule(const std::string& rule);
    // Builds the tree of rule[begin, end) into `node`; false when the text
    // is no complete rule of the grammar.
    bool GetInnerRule(const std::string& rule, std::size_t begin, std::size_t end,
                      const std::vector<std::size_t>& closing, int depth, Json::Value& node) const;
    bool GetCondition(std::string_view text, Json::Value& node) const;
    // Reads the operator word at `pos` and moves `pos` past it; the empty
    // text when the word is no operator of the kind.
    static std::string GetRuleOperator(std::string_view text, std::size_t& pos, eOperatorType type);
    static bool ValidateOperator(std::string_view word, eOperatorType type);
    // The value after the opening double quote at `quote`, with escaped
    // quotes unescaped; `end` receives the position of the closing quote
    // (npos when there is none).
    static std::string GetRuleValue(std::string_view text, std::size_t quote, std::size_t& end);

    static void setError(Json::Value& result, int code);

    int m_openGroups = 0;
    bool m_inName = false;
    bool m_inValue = false;
    bool m_nameClosed = false;
    bool m_groupClosed = false;
};
