/*
 * Gives fuzz targets a one-time library setup and two readings of the raw input: whole, or cut at
 * the first NUL. Failed properties and, once start has run, failed wx assertions print to stderr
 * and abort.
 */
#include "FuzzSupport.h"

#include "TransferText.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Discards what the parsers log: hostile input makes them log a great deal,
// and the fuzzer's own output is what matters.
class SilentLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

void abortOnAssert(const wxString& file, int line, const wxString& function,
                   const wxString& condition, const wxString& message)
{
    std::fprintf(stderr, "wx assertion failed: %s:%d %s: %s %s\n",
                 static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(function.utf8_str()),
                 static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(message.utf8_str()));
    std::abort();
}

} // namespace

namespace fuzzsupport {

void start()
{
    // The static's initializer runs once per process; later calls skip the lambda.
    static const bool started = [] {
        if (!wxInitialize())
            fail("the wx base library did not start");
        // SetActiveTarget hands back the previous target, which the caller must then delete.
        delete wxLog::SetActiveTarget(new SilentLog);
        wxSetAssertHandler(&abortOnAssert);
        return true;
    }();
    (void)started;
}

std::string bytes(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

wxString replyText(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    // The input need not end in NUL, so size bounds the scan: bytes 41 00 42 give length 1.
    return transfertext::FromReplyBytes(text, strnlen(text, size));
}

void fail(const char* what)
{
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

} // namespace fuzzsupport
