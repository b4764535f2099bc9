#pragma once
// The test side of the fault shim (FaultShim.c, preloaded into this test
// executable): arm it to fail the N-th call of some kinds of writes, and
// run an operation once for every call it makes, each time with that call
// failing.

#include <functional>
#include <string>

namespace qvfault {

enum Kind : unsigned {
    Write = 1,     // write, pwrite, writev on anything but stdin/stdout/stderr
    OpenWrite = 2, // open, openat, creat, fopen for writing; mkstemp, mkostemp
    Rename = 4,    // rename, renameat, renameat2
    Fsync = 8,     // fsync, fdatasync
    Mkdir = 16,    // mkdir, mkdirat, mkdtemp
    Spawn = 32,    // posix_spawn, posix_spawnp (zip and unzip)
    AllKinds = 63,
};

// False when the shim is not preloaded (the test must then fail).
bool available();

// Fails the nth matching call (1-based) with `error`; 0 only counts.
void arm(unsigned kinds, long nth, int error);
void disarm();
long calls();       // matching calls since arm
bool fired();       // the failure was injected
std::string site(); // the function that failed

// Counts the calls `operation` makes, then for each of them runs `prepare`
// (back to the state before the operation), `operation` with that call
// failing, and `check` with the call's number and site. Returns how many
// calls there were (0 means the operation wrote nothing: usually a mistake
// in the test).
struct Injection {
    long number;
    std::string site;
    bool fired;
};
long failEachCall(unsigned kinds, int error, const std::function<void()>& prepare,
                  const std::function<void()>& operation,
                  const std::function<void(const Injection&)>& check);

// Limits the size of files this process may write (RLIMIT_FSIZE) while it
// lives; writes past it fail with EFBIG instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long m_soft;
    unsigned long long m_hard;
    void (*m_previousHandler)(int);
};

} // namespace qvfault
