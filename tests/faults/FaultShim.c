/* Preloaded into the fault tests: makes the N-th call of a chosen kind of
 * file-system write (or the start of a child process) fail with a chosen
 * errno, the way a full disk, a quota or a failing device would, so that
 * every write path can be run with each of its calls failing in turn.
 *
 * Calls made through the C library's internals (stdio's own writes, for
 * example) do not pass through here; the whole-process file-size limit
 * covers those. Writes to standard input, output and error are never
 * counted, so logging does not shift the numbering.
 *
 * The tests reach the control functions below with dlsym; when they are
 * missing, the shim was not preloaded and the tests fail. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define QVF_WRITE 1u
#define QVF_OPEN_WRITE 2u
#define QVF_RENAME 4u
#define QVF_FSYNC 8u
#define QVF_MKDIR 16u
#define QVF_SPAWN 32u

static atomic_uint g_mask;
static atomic_long g_nth;
static atomic_long g_calls;
static atomic_int g_error;
static atomic_int g_fired;
static const char* _Atomic g_site;

void qvfault_arm(unsigned mask, long nth, int error)
{
    atomic_store(&g_mask, 0u);
    atomic_store(&g_calls, 0);
    atomic_store(&g_fired, 0);
    atomic_store(&g_site, (const char*)0);
    atomic_store(&g_nth, nth);
    atomic_store(&g_error, error);
    atomic_store(&g_mask, mask);
}

void qvfault_disarm(void)
{
    atomic_store(&g_mask, 0u);
}
long qvfault_calls(void)
{
    return atomic_load(&g_calls);
}
int qvfault_fired(void)
{
    return atomic_load(&g_fired);
}
const char* qvfault_site(void)
{
    const char* site = atomic_load(&g_site);
    return site ? site : "";
}

/* True when this call is the one to fail; counts it either way. */
static int shouldFail(unsigned kind, const char* site)
{
    if ((atomic_load(&g_mask) & kind) == 0)
        return 0;
    long n = atomic_fetch_add(&g_calls, 1) + 1;
    if (n != atomic_load(&g_nth))
        return 0;
    atomic_store(&g_site, site);
    atomic_store(&g_fired, 1);
    return 1;
}

#define REAL(name)                                                                                 \
    static __typeof__(name)* real_##name;                                                          \
    if (!real_##name)                                                                              \
    real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

static int writesForOpen(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

static mode_t modeArgument(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? (mode_t)va_arg(args, int)
                                                                     : 0;
}

ssize_t write(int fd, const void* buf, size_t count)
{
    REAL(write);
    if (fd > 2 && shouldFail(QVF_WRITE, "write")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_write(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset)
{
    REAL(pwrite);
    if (fd > 2 && shouldFail(QVF_WRITE, "pwrite")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_pwrite(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset)
{
    REAL(pwrite64);
    if (fd > 2 && shouldFail(QVF_WRITE, "pwrite64")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_pwrite64(fd, buf, count, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    REAL(writev);
    if (fd > 2 && shouldFail(QVF_WRITE, "writev")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_writev(fd, iov, count);
}

int open(const char* path, int flags, ...)
{
    REAL(open);
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (writesForOpen(flags) && shouldFail(QVF_OPEN_WRITE, "open")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    REAL(open64);
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (writesForOpen(flags) && shouldFail(QVF_OPEN_WRITE, "open64")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_open64(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    REAL(openat);
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (writesForOpen(flags) && shouldFail(QVF_OPEN_WRITE, "openat")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_openat(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    REAL(openat64);
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (writesForOpen(flags) && shouldFail(QVF_OPEN_WRITE, "openat64")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_openat64(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode)
{
    REAL(creat);
    if (shouldFail(QVF_OPEN_WRITE, "creat")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_creat(path, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    REAL(fopen);
    if (strpbrk(mode, "wa+") && shouldFail(QVF_OPEN_WRITE, "fopen")) {
        errno = atomic_load(&g_error);
        return NULL;
    }
    return real_fopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    REAL(fopen64);
    if (strpbrk(mode, "wa+") && shouldFail(QVF_OPEN_WRITE, "fopen64")) {
        errno = atomic_load(&g_error);
        return NULL;
    }
    return real_fopen64(path, mode);
}

/* The C library opens these files internally, past the open above. */
int mkostemp(char* templ, int flags)
{
    REAL(mkostemp);
    if (shouldFail(QVF_OPEN_WRITE, "mkostemp")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_mkostemp(templ, flags);
}

int mkstemp(char* templ)
{
    REAL(mkstemp);
    if (shouldFail(QVF_OPEN_WRITE, "mkstemp")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_mkstemp(templ);
}

char* mkdtemp(char* templ)
{
    REAL(mkdtemp);
    if (shouldFail(QVF_MKDIR, "mkdtemp")) {
        errno = atomic_load(&g_error);
        return NULL;
    }
    return real_mkdtemp(templ);
}

int rename(const char* from, const char* to)
{
    REAL(rename);
    if (shouldFail(QVF_RENAME, "rename")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    REAL(renameat);
    if (shouldFail(QVF_RENAME, "renameat")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    REAL(renameat2);
    if (shouldFail(QVF_RENAME, "renameat2")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_renameat2(fromDir, from, toDir, to, flags);
}

int fsync(int fd)
{
    REAL(fsync);
    if (shouldFail(QVF_FSYNC, "fsync")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    if (shouldFail(QVF_FSYNC, "fdatasync")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_fdatasync(fd);
}

int mkdir(const char* path, mode_t mode)
{
    REAL(mkdir);
    if (shouldFail(QVF_MKDIR, "mkdir")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_mkdir(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode)
{
    REAL(mkdirat);
    if (shouldFail(QVF_MKDIR, "mkdirat")) {
        errno = atomic_load(&g_error);
        return -1;
    }
    return real_mkdirat(dirfd, path, mode);
}

/* A child process that cannot be started stands for zip or unzip failing:
 * the callers see the same "did not succeed" either way. */
int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attr, char* const argv[], char* const envp[])
{
    REAL(posix_spawn);
    if (shouldFail(QVF_SPAWN, "posix_spawn"))
        return atomic_load(&g_error);
    return real_posix_spawn(pid, path, actions, attr, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attr, char* const argv[], char* const envp[])
{
    REAL(posix_spawnp);
    if (shouldFail(QVF_SPAWN, "posix_spawnp"))
        return atomic_load(&g_error);
    return real_posix_spawnp(pid, file, actions, attr, argv, envp);
}
