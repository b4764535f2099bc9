#pragma once
// The start of every benchmark program: its options and the base library.

#include <wx/init.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The options of a benchmark program: "--name value" pairs, each value a
// whole number (at least a given least) or a comma-separated list.
class Arguments {
public:
    // `usage` is printed as it is when the arguments cannot be read.
    explicit Arguments(std::string usage) : m_usage(std::move(usage)) {}

    template <class Number>
    void number(const std::string& name, Number& value, long least = 1)
    {
        m_options.push_back({name, [&value, least](const std::string& text) {
                                 long read = 0;
                                 if (!readNumber(text, read) || read < least)
                                     return false;
                                 value = static_cast<Number>(read);
                                 return true;
                             }});
    }
    void list(const std::string& name, std::set<std::string>& value);

    // False (and the usage said on the standard error stream) for an
    // unknown option, one without a value, or a value that is not one.
    bool parse(int argc, char** argv) const;

private:
    static bool readNumber(const std::string& text, long& value);

    struct Option {
        std::string name;
        std::function<bool(const std::string&)> take;
    };
    std::string m_usage;
    std::vector<Option> m_options;
};

// What every benchmark program starts with: the base library up, its log on
// the standard error stream, and only fatal errors logged. The libraries'
// diagnostics (the trace's report at start-up, one line per SFTP request
// about the certificate bundle, which SFTP does not use) would bury the
// progress lines; a failed run says why in the table.
class BaseLibrary {
public:
    BaseLibrary();
    // False (and said on the standard error stream) when the library did
    // not start.
    bool ok() const { return m_ok; }

private:
    wxInitializer m_init;
    bool m_ok = false;
};

} // namespace bench
