#pragma once
// The start of every benchmark program.

#include <wx/init.h>

namespace bench {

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
