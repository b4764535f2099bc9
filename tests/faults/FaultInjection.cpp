/*
 * Finds the control functions of the preloaded shim by name at run time and wraps them for the
 * tests. failEachCall drives them: one counting run of an operation, then one run per counted call
 * with that call failing. Apart from this, FileSizeLimit makes the kernel itself refuse large
 * writes.
 */
#include "FaultInjection.h"

#include <csignal>

#include <dlfcn.h>
#include <sys/resource.h>

namespace qvfault {

namespace {

struct Controls {
    void (*arm)(unsigned, long, int) = nullptr;
    void (*disarm)() = nullptr;
    long (*calls)() = nullptr;
    int (*fired)() = nullptr;
    const char* (*site)() = nullptr;
};

const Controls& controls()
{
    // Looked up once, on first use; a name that dlsym does not find leaves a null pointer, which
    // available() tests for.
    static const Controls found = [] {
        Controls c;
        c.arm = reinterpret_cast<void (*)(unsigned, long, int)>(dlsym(RTLD_DEFAULT, "qvfault_arm"));
        c.disarm = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "qvfault_disarm"));
        c.calls = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "qvfault_calls"));
        c.fired = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "qvfault_fired"));
        c.site = reinterpret_cast<const char* (*)()>(dlsym(RTLD_DEFAULT, "qvfault_site"));
        return c;
    }();
    return found;
}

} // namespace

bool available()
{
    const Controls& c = controls();
    return c.arm && c.disarm && c.calls && c.fired && c.site;
}

void arm(unsigned kinds, long nth, int error)
{
    if (available())
        controls().arm(kinds, nth, error);
}

void disarm()
{
    if (available())
        controls().disarm();
}

long calls()
{
    return available() ? controls().calls() : 0;
}

bool fired()
{
    return available() && controls().fired() != 0;
}

std::string site()
{
    return available() ? std::string(controls().site()) : std::string();
}

long failEachCall(unsigned kinds, int error, const std::function<void()>& prepare,
                  const std::function<void()>& operation,
                  const std::function<void(const Injection&)>& check)
{
    prepare();
    // No call is numbered 0, so this run counts without failing anything.
    arm(kinds, 0, error);
    operation();
    disarm();
    // Disarming clears only the shim's mask, so the count, site and fired flag can still be read.
    const long total = calls();
    for (long n = 1; n <= total; ++n) {
        prepare();
        arm(kinds, n, error);
        operation();
        disarm();
        check(Injection{n, site(), fired()});
    }
    return total;
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    m_soft = old.rlim_cur;
    m_hard = old.rlim_max;
    // Without this the kernel ends the process at the limit; the code under
    // test must see the failed write instead.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit stays as it was, because an unprivileged process could not raise it again in
    // the destructor.
    rlimit limit{static_cast<rlim_t>(bytes), old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit old{static_cast<rlim_t>(m_soft), static_cast<rlim_t>(m_hard)};
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace qvfault
