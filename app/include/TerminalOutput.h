#pragma once
// What a terminal shows of the application.
//
// A person who starts quorvel from a terminal sees there only what they must
// act on: an option it does not know, or a failure no window could show.
// The diagnostic lines (the trace log's records, the platform layer's system
// log, the application's own log lines) go to the log file, the log window
// and the desktop's log; they reach the terminal too only when the person
// asks for them, with --verbose or QUORVEL_VERBOSE=1.

#include <wx/string.h>

namespace qvapp {

class TerminalOutput {
public:
    // Verbose output was asked for: "--verbose" among the options (before a
    // "--"), or the environment's value of QUORVEL_VERBOSE is "1".
    static bool verboseRequested(int argc, char** argv, const char* environmentValue);

    // Sets the terminal switches of the platform layer and the trace log,
    // and installs the base library's log target (installLogTarget). Called
    // first thing, before anything logs.
    static void setUp(bool verbose);

    // Makes the base library's active log target one that writes to the
    // standard error stream with verbose output only, and drops the records
    // otherwise. Again after the toolkit has started: its start installs a
    // target of its own, which would show warnings as modal dialogs.
    static void installLogTarget();

    // A line the person must read, on the standard error stream whatever the
    // switches say: "quorvel: <text>".
    static void tell(const wxString& text);
};

} // namespace qvapp
