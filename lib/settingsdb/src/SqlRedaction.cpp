#include "SqlRedaction.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace {

bool isIdentStart(unsigned char c)
{
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool isIdentChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(unsigned char c)
{
    return std::isxdigit(c) != 0;
}

// Words after which a sign can only belong to the number that follows.
bool isKeywordBeforeOperand(std::string_view word)
{
    static constexpr std::string_view keywords[] = {
        "AND",    "BETWEEN", "BY",   "CASE",  "DEFAULT", "ELSE", "ESCAPE", "GLOB",      "HAVING",
        "IN",     "IS",      "LIKE", "LIMIT", "MATCH",   "NOT",  "OFFSET", "ON",        "OR",
        "REGEXP", "SELECT",  "SET",  "THEN",  "VALUES",  "WHEN", "WHERE",  "RETURNING",
    };
    std::string upper(word);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return std::find(std::begin(keywords), std::end(keywords), upper) != std::end(keywords);
}

// Index just past a run quoted with `close`, where a doubled `close` stands for
// one inside the run; `i` is the index of the opening character.
std::size_t skipQuoted(const std::string& s, std::size_t i, char close)
{
    ++i;
    while (i < s.size()) {
        if (s[i] == close) {
            if (i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

// Index just past a numeric literal starting at `i` (a digit, or "." and a
// digit). Letters glued to the number are taken too: SQLite rejects such a
// token, and its text is as much a value as the digits.
std::size_t skipNumber(const std::string& s, std::size_t i)
{
    const auto at = [&](std::size_t k) -> unsigned char {
        return k < s.size() ? static_cast<unsigned char>(s[k]) : '\0';
    };
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && isHexDigit(at(i + 2))) {
        i += 2;
        while (isHexDigit(at(i)))
            ++i;
    } else {
        while (isDigit(at(i)))
            ++i;
        if (at(i) == '.') {
            ++i;
            while (isDigit(at(i)))
                ++i;
        }
        if ((at(i) == 'e' || at(i) == 'E') &&
            (isDigit(at(i + 1)) ||
             ((at(i + 1) == '+' || at(i + 1) == '-') && isDigit(at(i + 2))))) {
            i += 2;
            while (isDigit(at(i)))
                ++i;
        }
    }
    while (isIdentChar(at(i)))
        ++i;
    return i;
}

} // namespace

std::string RedactSqlLiterals(const std::string& sql)
{
    std::string out;
    out.reserve(sql.size());
    const auto at = [&](std::size_t k) -> unsigned char {
        return k < sql.size() ? static_cast<unsigned char>(sql[k]) : '\0';
    };
    // Whether the last significant token can stand on the left of a binary
    // minus or plus: then a sign after it is an operator, not part of a value.
    bool afterOperand = false;
    std::size_t i = 0;
    while (i < sql.size()) {
        const unsigned char c = at(i);
        if (c == '-' && at(i + 1) == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
            out += ' ';
        } else if (c == '/' && at(i + 1) == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? sql.size() : end + 2;
            out += ' ';
        } else if (c == '\'') {
            i = skipQuoted(sql, i, '\'');
            out += '?';
            afterOperand = true;
        } else if ((c == 'x' || c == 'X') && at(i + 1) == '\'') {
            i = skipQuoted(sql, i + 1, '\'');
            out += '?';
            afterOperand = true;
        } else if (c == '"' || c == '`' || c == '[') {
            const std::size_t end = c == '[' ? std::min(sql.find(']', i), sql.size() - 1) + 1
                                             : skipQuoted(sql, i, static_cast<char>(c));
            out.append(sql, i, end - i);
            i = end;
            afterOperand = true;
        } else if (isDigit(c) || (c == '.' && isDigit(at(i + 1)))) {
            i = skipNumber(sql, i);
            out += '?';
            afterOperand = true;
        } else if ((c == '-' || c == '+') && !afterOperand &&
                   (isDigit(at(i + 1)) || (at(i + 1) == '.' && isDigit(at(i + 2))))) {
            i = skipNumber(sql, i + 1);
            out += '?';
            afterOperand = true;
        } else if (isIdentStart(c)) {
            const std::size_t start = i;
            while (isIdentChar(at(i)))
                ++i;
            const std::string_view word(sql.data() + start, i - start);
            out += word;
            afterOperand = !isKeywordBeforeOperand(word);
        } else if (c == '?' || c == ':' || c == '@' || c == '$') {
            // A parameter: its name or number is not a value.
            const std::size_t start = i++;
            while (isIdentChar(at(i)))
                ++i;
            out.append(sql, start, i - start);
            afterOperand = i - start > 1 || c == '?';
        } else {
            out += static_cast<char>(c);
            if (!std::isspace(c))
                afterOperand = c == ')';
            ++i;
        }
    }
    return out;
}

std::string RedactSqliteMessage(const std::string& message)
{
    std::string out = message;
    for (const std::string_view marker :
         {std::string_view("near \""), std::string_view("unrecognized token: \"")}) {
        std::size_t pos = 0;
        while ((pos = out.find(marker, pos)) != std::string::npos) {
            const std::size_t start = pos + marker.size();
            // The token may hold quotes of its own; SQLite closes it with '":'
            // or at the end of the message.
            std::size_t end = out.find("\":", start);
            if (end == std::string::npos) {
                end = out.rfind('"');
                if (end == std::string::npos || end < start)
                    end = out.size();
            }
            const std::string token = RedactSqlLiterals(out.substr(start, end - start));
            out.replace(start, end - start, token);
            pos = start + token.size();
        }
    }
    return out;
}
