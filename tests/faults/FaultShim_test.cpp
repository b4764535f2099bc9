// The shim itself, and the first write path under it: replacing a file
// through a temporary file, which everything the user keeps relies on.

#include "FaultInjection.h"
#include "FileOps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; the spawn case below hands it on as the child's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

using qvtest::namesIn;

TEST(FaultShim, IsPreloaded)
{
    ASSERT_TRUE(qvfault::available())
        << "libqvfaultshim.so is not preloaded: run this executable through CTest";
}

TEST(FaultShim, FailsExactlyTheNthCallOfTheKindsArmed)
{
    ASSERT_TRUE(qvfault::available());
    qvtest::TempDir tmp;
    const std::string path = tmp.file("f");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);

    // Write "a" is call 1 and passes, the write to descriptor 2 is skipped, "b" is call 2 and
    // fails, and "c" is call 3 and passes. That gives three calls and a file holding "ac".
    qvfault::arm(qvfault::Write, 2, ENOSPC);
    EXPECT_EQ(1, ::write(fd, "a", 1));
    // Standard error is never counted, so diagnostics do not shift the count.
    (void)!::write(2, "", 0);
    // Cleared so that ENOSPC below can only come from the failed write.
    errno = 0;
    EXPECT_EQ(-1, ::write(fd, "b", 1));
    EXPECT_EQ(ENOSPC, errno);
    EXPECT_EQ(1, ::write(fd, "c", 1));
    // Another kind is not counted while only writes are armed.
    EXPECT_EQ(0, ::fsync(fd));
    qvfault::disarm();
    ::close(fd);

    EXPECT_TRUE(qvfault::fired());
    EXPECT_EQ("write", qvfault::site());
    // The failed call counts too, while the fsync does not.
    EXPECT_EQ(3, qvfault::calls());
    EXPECT_EQ("ac", qvtest::readFile(path));
}

TEST(FaultShim, CoversOpeningForWritingRenamesFoldersAndChildProcesses)
{
    ASSERT_TRUE(qvfault::available());
    qvtest::TempDir tmp;
    // The rename and fsync cases both need this file. The injected rename never reaches the real
    // one, so "a" is still there when the fsync case opens it.
    qvtest::writeFile(tmp.file("a"), "x");

    struct Case {
        unsigned kind;
        std::function<bool()> call; // true when the call failed
    };
    const std::vector<Case> cases{
        {qvfault::OpenWrite,
         [&] { return ::open(tmp.file("b").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) < 0; }},
        {qvfault::Rename,
         [&] { return ::rename(tmp.file("a").c_str(), tmp.file("c").c_str()) != 0; }},
        {qvfault::Mkdir, [&] { return ::mkdir(tmp.file("d").c_str(), 0700) != 0; }},
        {qvfault::Fsync,
         [&] {
             // Only fsync is armed at this point, and the flags are read-only, so this open goes
             // through and gives fsync a real descriptor.
             const int fd = ::open(tmp.file("a").c_str(), O_RDONLY | O_CLOEXEC);
             const bool failed = ::fsync(fd) != 0;
             ::close(fd);
             return failed;
         }},
        {qvfault::Spawn,
         [&] {
             pid_t pid = 0;
             char arg0[] = "/bin/true";
             char* argv[] = {arg0, nullptr};
             // posix_spawn returns the error number instead of setting errno, so any nonzero
             // result is a failure. The shim returns before a child is started, which leaves
             // nothing to wait for.
             return ::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0;
         }},
    };
    for (const Case& c : cases) {
        // Arming resets the count and the fired flag, so one case cannot pass on the result of the
        // case before it.
        qvfault::arm(c.kind, 1, EIO);
        EXPECT_TRUE(c.call()) << "kind " << c.kind;
        qvfault::disarm();
        EXPECT_TRUE(qvfault::fired()) << "kind " << c.kind;
    }
    // Opening for reading is no write.
    qvfault::arm(qvfault::OpenWrite, 1, EIO);
    // Call 1 is armed to fail, yet these flags hold none of the bits the shim takes for writing,
    // so the open is neither counted nor failed.
    const int fd = ::open(tmp.file("a").c_str(), O_RDONLY | O_CLOEXEC);
    qvfault::disarm();
    EXPECT_GE(fd, 0);
    ::close(fd);
    EXPECT_FALSE(qvfault::fired());
}

// Every file the user keeps is replaced this way: whichever call fails, the
// old file is intact, nothing is left beside it, and the next try works.
TEST(WriteAtomically, EachFailedCallLeavesTheOldFileAndNoTemporaryFile)
{
    ASSERT_TRUE(qvfault::available());
    qvtest::TempDir tmp;
    // A folder of its own, so that a leftover temporary file shows up in the listing as an extra
    // name.
    const std::string folder = tmp.file("folder");
    fs::create_directory(folder);
    const std::string path = folder + "/project.qv";
    // The two contents differ in both letter and length, so a cut-off or mixed file matches
    // neither.
    const std::string before(100000, 'o');
    const std::string after(200000, 'n');

    for (int error : {ENOSPC, EIO, EFBIG}) {
        const long total = qvfault::failEachCall(
            qvfault::AllKinds, error,
            [&] {
                // Needed before each run, since the counting run completes the replacement and
                // leaves the new content behind. The shim is disarmed here, so these calls are not
                // counted.
                ASSERT_TRUE(qvtest::writeFile(path, before));
                ::chmod(path.c_str(), 0640);
            },
            [&] {
                int err = 0;
                // The result is dropped on purpose: the check judges by what is on disk.
                qvfiles::writeAtomically(path, after, err);
            },
            [&](const qvfault::Injection& injection) {
                SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site +
                             ")");
                EXPECT_TRUE(injection.fired);
                EXPECT_EQ(before, qvtest::readFile(path));
                EXPECT_EQ(std::vector<std::string>{"project.qv"}, namesIn(folder));
            });
        EXPECT_GE(total, 3) << "open, write, fsync and rename at least";

        // The last injected run left the old file with mode 0640, so this unarmed try must replace
        // the content and keep the mode.
        int err = 0;
        ASSERT_TRUE(qvfiles::writeAtomically(path, after, err));
        EXPECT_EQ(after, qvtest::readFile(path));
        struct stat st {};
        ::stat(path.c_str(), &st);
        EXPECT_EQ(0640u, st.st_mode & 07777);
    }
}

TEST(FileSizeLimit, WritesPastTheLimitFailInsteadOfEndingTheProcess)
{
    qvtest::TempDir tmp;
    const std::string path = tmp.file("big");
    {
        // The content is twice the limit, so it cannot be written whole. The inner scope ends the
        // limit before the second try, which writes the same 8192 bytes.
        qvfault::FileSizeLimit limit(4096);
        int err = 0;
        EXPECT_FALSE(qvfiles::writeAtomically(path, std::string(8192, 'x'), err));
        EXPECT_EQ(EFBIG, err);
    }
    int err = 0;
    EXPECT_TRUE(qvfiles::writeAtomically(path, std::string(8192, 'x'), err));
}

} // namespace
