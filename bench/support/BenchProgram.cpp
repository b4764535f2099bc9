/*
 * Reads name and value pairs from the command line into variables the caller owns, and starts
 * wxWidgets with quiet logging. Each option holds a function with a reference to its variable, so
 * the variables must still exist when parse runs.
 */
#include "BenchProgram.h"

#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

void Arguments::list(const std::string& name, std::set<std::string>& value)
{
    // Clearing first makes a given list replace the default; "a,,b" yields a and b.
    m_options.push_back({name, [&value](const std::string& text) {
                             value.clear();
                             std::stringstream in(text);
                             std::string item;
                             while (std::getline(in, item, ','))
                                 if (!item.empty())
                                     value.insert(item);
                             return true;
                         }});
}

bool Arguments::readNumber(const std::string& text, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0;
}

bool Arguments::parse(int argc, char** argv) const
{
    bool ok = true;
    for (int i = 1; ok && i < argc; ++i) {
        // Stays false until an option takes the value, so an unknown name, a missing value or a
        // refused one ends the loop.
        ok = false;
        for (const Option& option : m_options)
            if (option.name == argv[i] && i + 1 < argc) {
                ok = option.take(argv[++i]);
                break;
            }
    }
    if (!ok)
        fprintf(stderr, "usage: %s\n", m_usage.c_str());
    return ok;
}

BaseLibrary::BaseLibrary()
{
    m_ok = m_init.IsOk();
    if (!m_ok) {
        fprintf(stderr, "could not initialise wxWidgets\n");
        return;
    }
    // SetActiveTarget returns the former target, which the caller then owns and has to delete.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_FatalError);
}

} // namespace bench
