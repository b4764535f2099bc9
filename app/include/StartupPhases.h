#pragma once
// How long one start took, in three phases: the application's own set-up
// (from the moment the process was started until its main loop runs), the
// load of the page (until the web view reports it loaded), and the first
// paint of the page (when the page says it first put something on the screen).
//
// The times count from the process's start as the kernel recorded it, so the
// loading of the program and its libraries is in the set-up, and a relaunch
// (which keeps the process) is part of the first start's set-up as well.
//
// Header only and free of the GUI library: the start-up benchmark's yardstick
// program uses it too, so both report their phases the same way.
//
// One line sums them up (summary()); the start-up benchmark reads it.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace qvapp {

class StartupPhases {
public:
    // A script expression for the page: the time of its first paint in
    // milliseconds since the epoch, as text; empty when it has not painted
    // yet or cannot tell.
    static constexpr const char* kFirstPaintScript =
        "(function(){var p=window.performance;"
        "if(!p||!p.getEntriesByType)return '';"
        "var e=p.getEntriesByType('paint'),t=-1;"
        "for(var i=0;i<e.length;i++){if(t<0||e[i].startTime<t)t=e[i].startTime;}"
        "return t<0?'':String(p.timeOrigin+t);})()";

    // The text that starts the summary line.
    static constexpr const char* kSummaryStart = "Start-up phases:";

    StartupPhases() : m_startEpochMs(processStartEpochMs()) {}

    void setUpDone() { mark(m_setUp); }
    void pageLoaded() { mark(m_loaded); }
    // `answer` is what kFirstPaintScript gave; anything that is not a time
    // after the start leaves the paint unknown.
    void firstPaint(const std::string& answer)
    {
        char* end = nullptr;
        const double epochMs = std::strtod(answer.c_str(), &end);
        if (answer.empty() || !end || *end != '\0' || m_startEpochMs < 0 ||
            epochMs < m_startEpochMs)
            return;
        m_paint = (epochMs - m_startEpochMs) / 1000.0;
    }

    // Seconds since the start; negative while unknown.
    double setUpSeconds() const { return m_setUp; }
    double loadedSeconds() const { return m_loaded; }
    double paintSeconds() const { return m_paint; }

    // "Start-up phases: set-up 0.412 s, page load 0.380 s, first paint at
    // 0.650 s, loaded at 0.792 s"; an unknown phase reads "?".
    std::string summary() const
    {
        std::ostringstream out;
        out << kSummaryStart << " set-up " << seconds(m_setUp) << " s, page load "
            << seconds(m_setUp >= 0 && m_loaded >= 0 ? m_loaded - m_setUp : -1)
            << " s, first paint at " << seconds(m_paint) << " s, loaded at " << seconds(m_loaded)
            << " s";
        return out.str();
    }

    // Milliseconds since the epoch at which the kernel started this process;
    // negative when /proc cannot tell. The kernel counts in clock ticks since
    // boot, which the boot-time clock compares with directly.
    static double processStartEpochMs()
    {
        std::ifstream stat("/proc/self/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name may hold blanks and parentheses: fields count from
        // the last ")".
        const std::string::size_type close = text.rfind(')');
        if (close == std::string::npos)
            return -1;
        std::istringstream fields(text.substr(close + 1));
        std::string field;
        // The start time is field 22; the state (field 3) comes first here.
        for (int i = 3; i <= 22; ++i)
            if (!(fields >> field))
                return -1;
        const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        char* end = nullptr;
        const double ticks = std::strtod(field.c_str(), &end);
        if (ticksPerSecond <= 0 || !end || *end != '\0')
            return -1;
        timespec boot{};
        timespec wall{};
        if (::clock_gettime(CLOCK_BOOTTIME, &boot) != 0 ||
            ::clock_gettime(CLOCK_REALTIME, &wall) != 0)
            return -1;
        const double sinceStartMs =
            (static_cast<double>(boot.tv_sec) * 1000.0 + static_cast<double>(boot.tv_nsec) / 1e6) -
            ticks * 1000.0 / static_cast<double>(ticksPerSecond);
        return static_cast<double>(wall.tv_sec) * 1000.0 + static_cast<double>(wall.tv_nsec) / 1e6 -
               sinceStartMs;
    }

private:
    void mark(double& slot)
    {
        if (slot >= 0 || m_startEpochMs < 0)
            return;
        timespec wall{};
        if (::clock_gettime(CLOCK_REALTIME, &wall) != 0)
            return;
        const double nowMs =
            static_cast<double>(wall.tv_sec) * 1000.0 + static_cast<double>(wall.tv_nsec) / 1e6;
        slot = (nowMs - m_startEpochMs) / 1000.0;
    }

    static std::string seconds(double value)
    {
        if (value < 0)
            return "?";
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", value);
        return text;
    }

    double m_startEpochMs;
    double m_setUp = -1;
    double m_loaded = -1;
    double m_paint = -1;
};

} // namespace qvapp
