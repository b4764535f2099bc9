#pragma once
// Helpers shared by the trace log tests: a wx log target that records what
// reaches it, and a fixture that leaves the process's logging as it found it.

#include "TestSupport.h"
#include "TraceSystem.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tracetest {

// A wx log target keeping every record (level and raw text).
class CaptureLog : public wxLog {
public:
    struct Record {
        wxLogLevel level;
        std::string text;
    };

    std::vector<Record> records()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const auto& r : records())
            out.push_back(r.text);
        return out;
    }
    bool contains(const std::string& part)
    {
        for (const auto& r : records())
            if (r.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.push_back({level, std::string(msg.utf8_str().data())});
    }

private:
    std::mutex m_lock;
    std::vector<Record> m_records;
};

// Lines of a log file with wx's time stamp ("HH:MM:SS: ") taken off; a
// continuation line of a multi-line record is kept as it is.
inline std::vector<std::string> logBodies(const std::string& path)
{
    static const std::regex stamp(R"(^\d\d:\d\d:\d\d: )");
    std::vector<std::string> out;
    std::istringstream in(qvtest::readFile(path));
    std::string line;
    while (std::getline(in, line))
        out.push_back(std::regex_replace(line, stamp, "", std::regex_constants::format_first_only));
    return out;
}

inline bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    for (const auto& l : lines)
        if (l == line)
            return true;
    return false;
}

// Lets wx write trace lines under the mask "messages", or not.
inline void allowMessagesMask(bool allow)
{
    wxLog::ClearTraceMasks();
    if (allow)
        wxLog::AddTraceMask("messages");
}

inline unsigned long currentThreadId()
{
    return static_cast<unsigned long>(wxThread::GetCurrentId());
}

// Every test starts with a capturing target active (standing in for whatever
// target the process had before the trace log opened) and ends with the trace
// log gone and wx's logging switches as the test main set them.
class TraceFixture : public testing::Test {
protected:
    void SetUp() override { m_outer = wxLog::SetActiveTarget(&capture); }
    void TearDown() override
    {
        TraceSystem::ReleaseInstance();
        wxLog::FlushActive();
        wxLog::SetActiveTarget(m_outer);
        TraceSystem::SetHooks(TraceSystemHooks{});
        wxLog::SetVerbose(false);
        allowMessagesMask(false);
        wxLog::EnableLogging(true);
    }

    TraceSystem* trace() { return TraceSystem::GetInstance(); }

    // Opens the trace log on a file; the system part of the report left out.
    void initWithFile(const std::string& path, const wxString& name = "Quorvel Skiv")
    {
        ASSERT_EQ(0, trace()->Init(false, nullptr, name, wxString::FromUTF8(path), true, true,
                                   false, false));
    }
    // Opens the trace log with the file switched off.
    void initWithoutFile(const wxString& name = "Quorvel Skiv")
    {
        ASSERT_EQ(0, trace()->Init(false, nullptr, name, wxString(), true, false, false, false));
    }

    CaptureLog capture;
    qvtest::TempDir dir;

private:
    wxLog* m_outer = nullptr;
};

} // namespace tracetest
