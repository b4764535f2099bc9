#pragma once
// Helpers of the hosting library's unit tests: files with a chosen content
// and time, and a log capture that keeps each line's level.

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/time.h>

namespace hostingtest {

using qvtest::utf8;

// Writes the file (its folders must exist) and sets its modification time.
inline void makeFile(const std::string& path, const std::string& bytes, int64_t seconds = -2)
{
    ASSERT_TRUE(qvtest::writeFile(path, bytes)) << path;
    if (seconds == -2)
        return;
    struct timeval times[2] = {};
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_sec = static_cast<time_t>(seconds);
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

// Everything logged through the base library while it lives, with levels.
class LevelCapture : public wxLog {
public:
    LevelCapture()
    {
        m_previous = wxLog::SetActiveTarget(this);
        m_previousLevel = wxLog::GetLogLevel();
        wxLog::SetLogLevel(wxLOG_Max);
    }
    ~LevelCapture() override
    {
        wxLog::SetActiveTarget(m_previous);
        wxLog::SetLogLevel(m_previousLevel);
    }
    LevelCapture(const LevelCapture&) = delete;
    LevelCapture& operator=(const LevelCapture&) = delete;

    // How many lines of that level contain the text.
    int count(wxLogLevel level, const wxString& part) const
    {
        int n = 0;
        for (const auto& line : lines)
            if (line.first == level && line.second.Contains(part))
                ++n;
        return n;
    }
    bool any(const wxString& part) const
    {
        for (const auto& line : lines)
            if (line.second.Contains(part))
                return true;
        return false;
    }

    std::vector<std::pair<wxLogLevel, wxString>> lines;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        lines.emplace_back(level, text);
    }

private:
    wxLog* m_previous = nullptr;
    wxLogLevel m_previousLevel = wxLOG_Max;
};

} // namespace hostingtest
