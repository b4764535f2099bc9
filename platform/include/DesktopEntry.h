#pragma once
// The desktop's application entries (".desktop" files): reading one, and
// turning its Exec line into the argument vector of a program start.
//
// Only the group [Desktop Entry] is kept; the other groups (actions, a
// vendor's own) are read past. Lines that are neither comments, group
// headers nor "Key=Value" are skipped and counted as problems, so that one
// odd line does not hide an application. Texts are the file's bytes (UTF-8
// by the format's rules); nothing here needs the GUI library.
//
// The Exec line never reaches a shell: it is split by the format's own
// quoting rules, and the field codes are replaced by whole arguments, so a
// file name with spaces, quotes or "$" arrives as one argument, as it is.
//
// Pure functions and a value type: safe on any thread.

#include <map>
#include <string>
#include <vector>

namespace qvdesktop {

class DesktopEntry {
public:
    // Reads the text of an entry file. Never fails: a text without a
    // [Desktop Entry] group gives an entry that is not valid().
    static DesktopEntry parse(const std::string& text);

    // The file had a [Desktop Entry] group.
    bool valid() const { return m_valid; }
    // What was read past, one line each ("line 7: not a key, group or
    // comment"), for a diagnostic.
    const std::vector<std::string>& problems() const { return m_problems; }

    // The key's value as written, escapes untouched; empty when absent.
    bool has(const std::string& key) const;
    std::string raw(const std::string& key) const;
    // The value with the escapes \s \n \t \r \\ undone.
    std::string string(const std::string& key) const;
    // The value of Key[locale] for the best match of `locale` (a POSIX
    // locale name such as "sr_RS.UTF-8@latin"): lang_COUNTRY@MODIFIER, then
    // lang_COUNTRY, then lang@MODIFIER, then lang, then the plain key.
    std::string localeString(const std::string& key, const std::string& locale) const;
    // A ";"-separated list, "\;" standing for a ";" inside an element; the
    // closing ";" is optional.
    std::vector<std::string> list(const std::string& key) const;
    // "true" (or the older "1"); anything else, absent included, is false.
    bool boolean(const std::string& key) const;

private:
    bool m_valid = false;
    // Keys with their locale suffix ("Name[de]") as written.
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_problems;
};

// The escapes of a string value undone: \s \n \t \r \\. Any other escape is
// kept as written.
std::string unescapeDesktopValue(const std::string& raw);
// A list value's elements, each unescaped.
std::vector<std::string> splitDesktopList(const std::string& raw);

// The locale that chooses localized values: LC_ALL, else LC_MESSAGES, else
// LANG; empty for none, "C" or "POSIX".
std::string messagesLocale();
// The names a locale matches, best first (see localeString); empty for an
// empty locale.
std::vector<std::string> localeVariants(const std::string& locale);

// What the field codes of an Exec line stand for when it is started.
struct ExecFields {
    // The one file or address to open: a local path (absolute) or a URL
    // ("https://..."). Empty: nothing to open.
    std::string target;
    std::string icon;     // the Icon key, for %i
    std::string name;     // the translated Name, for %c
    std::string location; // the entry file's path, for %k
};

struct ExecCommand {
    bool ok = false;
    std::string error; // why the line was refused, when !ok
    std::vector<std::string> argv;
    // The line has a field code for a file or address (%f %F %u %U).
    bool takesTarget = false;
};

// The Exec line (already unescaped as a string value) as an argument
// vector. Quoting: a double-quoted argument may hold spaces, and in it a
// backslash escapes ", `, $ and \; outside quotes a backslash escapes the
// next character. Field codes: %f %F give the target as a local path, %u
// %U as a URL (a local path becomes a file:// URL), each as one argument
// (none without a target); %i gives "--icon" and the icon as two arguments
// (none without an icon); %c the name; %k the location; %% a literal "%";
// the deprecated %d %D %n %N %v %m are dropped. Refused (ok false): an
// unbalanced quote, a field code inside quotes, %F %U or %i inside a longer
// argument, more than one of %f %F %u %U, an unknown field code, a
// trailing backslash or "%", and a line without a program. A target given
// to a line whose %f cannot take an address is refused too.
ExecCommand expandExec(const std::string& exec, const ExecFields& fields);

// A local path as a file:// URL, the bytes outside the unreserved set and
// "/" percent-encoded.
std::string fileUrl(const std::string& path);

} // namespace qvdesktop
