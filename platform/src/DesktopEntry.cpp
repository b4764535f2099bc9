// Reading desktop entry files and splitting their Exec lines.

#include "DesktopEntry.h"

#include <cstdlib>
#include <optional>

namespace qvdesktop {

namespace {

const char* const kEntryGroup = "Desktop Entry";

bool isKeyChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Covers the parts of a suffix such as "sr_RS.UTF-8@latin".
bool isLocaleChar(char c)
{
    return isKeyChar(c) || c == '_' || c == '.' || c == '@';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trimLeft(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    return text.substr(start);
}

std::string trimRight(std::string text)
{
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    return text;
}

// The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would otherwise be
// negative and count as control characters.
bool hasControlChar(const std::string& text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

std::string problemAt(size_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// "Key", "Key[locale]" and the value of a key line; nothing for a line that
// is not one.
struct KeyLine {
    std::string key; // with its locale suffix, as written
    std::string value;
};

// "Name[de] = Haus" gives the key "Name[de]" and the value "Haus". Blanks after the "=" are
// dropped, but those at the end of the value are kept.
std::optional<KeyLine> readKeyLine(const std::string& line)
{
    size_t i = 0;
    while (i < line.size() && isKeyChar(line[i]))
        ++i;
    if (i == 0)
        return std::nullopt;
    if (i < line.size() && line[i] == '[') {
        const size_t open = i++;
        while (i < line.size() && isLocaleChar(line[i]))
            ++i;
        // Refuses an empty locale, as in "Name[]", and a bracket that is not closed straight after
        // the locale characters.
        if (i == open + 1 || i >= line.size() || line[i] != ']')
            return std::nullopt;
        ++i;
    }
    KeyLine result;
    result.key = line.substr(0, i);
    while (i < line.size() && isBlank(line[i]))
        ++i;
    // The bounds test comes first because the key may run to the end of the line.
    if (i >= line.size() || line[i] != '=')
        return std::nullopt;
    result.value = trimLeft(line.substr(i + 1));
    return result;
}

// The characters a URL carries as they are.
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isTargetCode(char code)
{
    return code == 'f' || code == 'F' || code == 'u' || code == 'U';
}

// Codes that stand for a list of arguments: they make no sense glued to
// other text.
bool isListCode(char code)
{
    return code == 'F' || code == 'U' || code == 'i';
}

// One argument of an Exec line as written: literal text and field codes.
struct ExecWord {
    // "--in=%f.txt" becomes three pieces: the text "--in=", the code f and the text ".txt".
    // Keeping codes apart from text means that a "%" produced by "%%" is not taken for a code
    // later.
    struct Piece {
        char code = 0; // 0: literal text
        std::string text;
    };
    std::vector<Piece> pieces;
    bool quoted = false; // "" is an empty argument, not none

    void addText(char c)
    {
        // Consecutive characters join the last literal piece; a new one starts at the beginning of
        // a word or after a code.
        if (pieces.empty() || pieces.back().code != 0)
            pieces.push_back(Piece{});
        pieces.back().text += c;
    }
    void addCode(char code) { pieces.push_back(Piece{code, std::string()}); }
};

// Returns false so that callers can refuse and return in one statement. Clearing argv keeps a
// half-built command from being run.
bool refuse(ExecCommand& command, const std::string& why)
{
    command.ok = false;
    command.error = why;
    command.argv.clear();
    return false;
}

// Splits the line in one pass with two flags. Quotes do not end a word, so a"b c"d is the single
// argument "ab cd". Words are appended to `words` as they end, so after a refusal it may hold the
// first few and must not be used.
bool splitExec(const std::string& exec, std::vector<ExecWord>& words, ExecCommand& command)
{
    ExecWord word;
    bool inWord = false;
    bool inQuotes = false;
    const size_t n = exec.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = exec[i];
        // At the end of the line this is NUL; the branches outside quotes compare i + 1 with n to
        // tell that from a real character.
        const char next = i + 1 < n ? exec[i + 1] : '\0';
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\' && (next == '"' || next == '`' || next == '$' || next == '\\')) {
                // Inside quotes a backslash escapes just these four characters; before any other
                // it stays as literal text.
                word.addText(next);
                ++i;
            } else if (c == '%') {
                // A doubled "%%" is the one use of a percent sign accepted inside quotes.
                if (next != '%')
                    return refuse(command, "a field code inside a quoted argument");
                word.addText('%');
                ++i;
            } else {
                word.addText(c);
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            // Runs of blanks add no empty arguments, because inWord is false between words.
            if (inWord)
                words.push_back(std::move(word));
            word = ExecWord();
            inWord = false;
            continue;
        }
        // Set before the character is examined, so that "" and a word made of a dropped code are
        // still pushed; expandExec tells the two apart by `quoted`.
        inWord = true;
        if (c == '"') {
            inQuotes = true;
            word.quoted = true;
        } else if (c == '\\') {
            if (i + 1 >= n)
                return refuse(command, "a backslash at the end");
            word.addText(next);
            ++i;
        } else if (c == '%') {
            if (i + 1 >= n)
                return refuse(command, "a \"%\" at the end");
            // Steps over the code letter before it is judged, so a dropped code loses both of its
            // characters.
            ++i;
            if (next == '%')
                word.addText('%');
            else if (std::string("fFuUick").find(next) != std::string::npos)
                word.addCode(next);
            else if (std::string("dDnNvm").find(next) == std::string::npos)
                return refuse(command, std::string("the unknown field code %") + next);
            // The deprecated codes are dropped without a trace.
        } else {
            word.addText(c);
        }
    }
    if (inQuotes)
        return refuse(command, "an unbalanced quote");
    if (inWord)
        words.push_back(std::move(word));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Entry files

DesktopEntry DesktopEntry::parse(const std::string& text)
{
    DesktopEntry entry;
    enum class Group { None, Entry, Other } group = Group::None;
    size_t lineNumber = 0;
    size_t start = 0;
    // The comparison is <= so that empty text still counts as one line. Once the last line is
    // read, start is size() + 1 and the loop ends; text ending in a newline merely yields one more
    // empty line, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Accepts files with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = trimLeft(line);
        if (line.empty() || line[0] == '#')
            continue;

        if (line[0] == '[') {
            const std::string header = trimRight(line);
            // For a line holding just "[", size() - 2 wraps to a huge length, but substr(1) of a
            // one-character string is valid and yields an empty name, which is reported as broken.
            const std::string name = header.substr(1, header.size() - 2);
            if (header.back() != ']' || name.empty() ||
                name.find_first_of("[]") != std::string::npos || hasControlChar(name)) {
                entry.m_problems.push_back(problemAt(lineNumber, "a broken group header"));
                // Whatever follows belongs to a group we cannot name.
                group = Group::Other;
            } else if (name != kEntryGroup) {
                group = Group::Other;
            } else if (entry.m_valid) {
                // The first group wins: keys of a second one are not merged in, so they cannot add
                // to or change what was read.
                entry.m_problems.push_back(problemAt(lineNumber, "a second [Desktop Entry] group"));
                group = Group::Other;
            } else {
                group = Group::Entry;
                entry.m_valid = true;
            }
            continue;
        }

        // Lines are checked for form in foreign groups too, so problems there are reported
        // although their keys are not stored.
        std::optional<KeyLine> keyLine = readKeyLine(line);
        if (!keyLine) {
            entry.m_problems.push_back(problemAt(lineNumber, "not a key, group or comment"));
            continue;
        }
        if (group == Group::None) {
            entry.m_problems.push_back(problemAt(lineNumber, "a key before any group"));
            continue;
        }
        if (group != Group::Entry)
            continue;
        // emplace leaves an existing key alone, so the first value stays and the repetition is
        // reported.
        if (!entry.m_values.emplace(keyLine->key, keyLine->value).second)
            entry.m_problems.push_back(problemAt(lineNumber, "the key " + keyLine->key + " again"));
    }
    return entry;
}

bool DesktopEntry::has(const std::string& key) const
{
    return m_values.count(key) != 0;
}

// A missing key and an empty value look alike here; has tells them apart.
std::string DesktopEntry::raw(const std::string& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

std::string DesktopEntry::string(const std::string& key) const
{
    return unescapeDesktopValue(raw(key));
}

std::string DesktopEntry::localeString(const std::string& key, const std::string& locale) const
{
    // Tries the most specific variant first and stops at the first key present, even if its value
    // is empty. Without a match, or with an empty locale, the plain key is used.
    for (const std::string& variant : localeVariants(locale)) {
        const std::string localized = key + "[" + variant + "]";
        if (has(localized))
            return string(localized);
    }
    return string(key);
}

std::vector<std::string> DesktopEntry::list(const std::string& key) const
{
    return splitDesktopList(raw(key));
}

bool DesktopEntry::boolean(const std::string& key) const
{
    // Parsing keeps trailing blanks, so they are trimmed here: "true " counts as true, while
    // "True" and a missing key are false.
    const std::string value = trimRight(raw(key));
    return value == "true" || value == "1";
}

// Works from left to right and consumes escapes in pairs, so a doubled backslash followed by "n"
// gives one backslash and an "n", not a line break. Unknown escapes keep both characters, and a
// lone backslash at the end is kept.
std::string unescapeDesktopValue(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            out += raw[i];
            continue;
        }
        const char next = raw[i + 1];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next;
            break;
        }
        ++i;
    }
    return out;
}

// "a\;b;c" gives "a;b" and "c". A final ";" closes the last element without adding an empty one,
// while "a;;b" has an empty element in the middle.
std::vector<std::string> splitDesktopList(const std::string& raw)
{
    std::vector<std::string> elements;
    std::string current;
    bool pending = false; // an element has begun since the last ";"
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            // Escapes stay for unescaping, except the list's own "\;", so
            // that "\\;" is a backslash ending an element.
            if (raw[i + 1] == ';')
                current += ';';
            else
                current.append(raw, i, 2);
            // Skips the escaped character, so that an escaped ";" is not seen again as a
            // separator.
            ++i;
            pending = true;
        } else if (c == ';') {
            elements.push_back(unescapeDesktopValue(current));
            current.clear();
            pending = false;
        } else {
            current += c;
            pending = true;
        }
    }
    if (pending)
        elements.push_back(unescapeDesktopValue(current));
    return elements;
}

// ---------------------------------------------------------------------------
// Locales

std::string messagesLocale()
{
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, so the search goes on to the next one.
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // Cutting at the first separator lets "C.UTF-8" count as "C". Both "C" and "POSIX" give an
    // empty locale, which makes localeString use the untranslated key.
    const std::string language = locale.substr(0, locale.find_first_of("_.@"));
    if (language == "C" || language == "POSIX")
        return std::string();
    return locale;
}

// "sr_RS.UTF-8@latin" gives "sr_RS@latin", "sr_RS", "sr@latin" and "sr", in that order;
// localeString relies on it going from most to least specific.
std::vector<std::string> localeVariants(const std::string& locale)
{
    if (locale.empty())
        return {};
    std::string rest = locale;
    std::string modifier;
    // The modifier comes off first: erasing from the dot cuts to the end of the string and would
    // take the modifier with it.
    const size_t at = rest.find('@');
    if (at != std::string::npos) {
        modifier = rest.substr(at + 1);
        rest.erase(at);
    }
    const size_t dot = rest.find('.');
    if (dot != std::string::npos)
        rest.erase(dot); // the encoding plays no part in the match
    std::string country;
    const size_t underscore = rest.find('_');
    if (underscore != std::string::npos) {
        country = rest.substr(underscore + 1);
        rest.erase(underscore);
    }
    const std::string& language = rest;
    if (language.empty())
        return {};

    std::vector<std::string> variants;
    if (!country.empty() && !modifier.empty())
        variants.push_back(language + "_" + country + "@" + modifier);
    if (!country.empty())
        variants.push_back(language + "_" + country);
    if (!modifier.empty())
        variants.push_back(language + "@" + modifier);
    variants.push_back(language);
    return variants;
}

// ---------------------------------------------------------------------------
// Exec lines

std::string fileUrl(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char c : path) {
        // Unsigned, so that byte >> 4 stays within 0 to 15 as an index into hex.
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte) || c == '/') {
            url += c;
        } else {
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 0x0F];
        }
    }
    return url;
}

// Checks the whole line before building any argument. Values are put in after the splitting, so a
// target with spaces or quotes stays within one argument and its "%" signs are not expanded.
ExecCommand expandExec(const std::string& exec, const ExecFields& fields)
{
    ExecCommand command;
    std::vector<ExecWord> words;
    if (!splitExec(exec, words, command))
        return command;

    // At most one target code is allowed in the whole line, counted across all words, because
    // there is a single target to place.
    int targetCodes = 0;
    for (const ExecWord& word : words) {
        for (const ExecWord::Piece& piece : word.pieces) {
            if (isTargetCode(piece.code))
                ++targetCodes;
            if (isListCode(piece.code) && word.pieces.size() > 1) {
                refuse(command, std::string("%") + piece.code + " inside a longer argument");
                return command;
            }
        }
    }
    if (targetCodes > 1) {
        refuse(command, "more than one field code for files or addresses");
        return command;
    }
    command.takesTarget = targetCodes == 1;

    // Any target containing "://" is taken for an address, the rest for a path.
    const bool hasTarget = !fields.target.empty();
    const bool targetIsAddress = fields.target.find("://") != std::string::npos;
    // For %u and %U a path is turned into a file URL and an address passes unchanged. For %f and
    // %F a path passes unchanged and an address refuses the command.
    auto targetFor = [&](char code, std::string& value) {
        if (code == 'u' || code == 'U') {
            value = targetIsAddress ? fields.target : fileUrl(fields.target);
            return true;
        }
        if (targetIsAddress)
            return refuse(command, "the program opens files, not addresses");
        value = fields.target;
        return true;
    };

    for (const ExecWord& word : words) {
        if (word.pieces.empty()) {
            // Only dropped codes: no argument. A quoted "" stays one.
            if (word.quoted)
                command.argv.emplace_back();
            continue;
        }
        // The code when it is the whole word, else 0. Such words may produce no argument or two,
        // which the joining loop below cannot do.
        const char only = word.pieces.size() == 1 ? word.pieces.front().code : 0;
        // An icon becomes two arguments, "--icon" and its value; without one the word vanishes.
        if (only == 'i') {
            if (!fields.icon.empty()) {
                command.argv.emplace_back("--icon");
                command.argv.push_back(fields.icon);
            }
            continue;
        }
        // Applies to a code standing alone. Glued to text, as in "--in=%f", the argument stays and
        // becomes "--in=" when there is no target.
        if (isTargetCode(only) && !hasTarget)
            continue; // nothing to open: the argument goes
        std::string argument;
        for (const ExecWord::Piece& piece : word.pieces) {
            std::string value;
            switch (piece.code) {
            case 0:
                value = piece.text;
                break;
            case 'c':
                value = fields.name;
                break;
            case 'k':
                value = fields.location;
                break;
            // Reached by f, F, u and U alone: a glued %i was refused above and a lone one has been
            // handled.
            default: // a file or address
                if (hasTarget && !targetFor(piece.code, value))
                    return command;
                break;
            }
            argument += value;
        }
        command.argv.push_back(std::move(argument));
    }
    // The first argument is the program, so a line that expands to nothing or starts with ""
    // cannot be run.
    if (command.argv.empty() || command.argv.front().empty()) {
        refuse(command, "no program");
        return command;
    }
    command.ok = true;
    return command;
}

} // namespace qvdesktop
