// Making the key file of the shared settings with each write-side call
// failing in turn: afterwards either a whole private key file is there and
// is the key handed back, or there is no key file and nothing beside it;
// the next start makes it.

#include "FaultInjection.h"
#include "GlobalsKeyFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using qvtest::namesIn;

TEST(KeyFileFault, EachFailedCallLeavesAWholeKeyFileOrNone)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    qvtest::TempDir tmp;
    const std::string folder = tmp.file("config/Tarnwick Software");
    const std::string path = folder + "/SharedSettings.key";
    bool made = false;
    std::string key;

    const long calls = qvfault::failEachCall(
        qvfault::AllKinds, ENOSPC, [&] { fs::remove_all(tmp.file("config")); },
        [&] { made = GlobalsKeyFile::LoadOrCreate(path, key); },
        [&](const qvfault::Injection& injection) {
            SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site + ")");
            if (made) {
                EXPECT_EQ(GlobalsKeyFile::kKeyLength, key.size());
                EXPECT_EQ(key + "\n", qvtest::readFile(path));
                struct stat st {};
                ASSERT_EQ(0, ::stat(path.c_str(), &st));
                EXPECT_EQ(0600u, st.st_mode & 0777);
                EXPECT_EQ(std::vector<std::string>{"SharedSettings.key"}, namesIn(folder));
            } else {
                EXPECT_TRUE(key.empty());
                EXPECT_EQ(std::vector<std::string>{}, namesIn(folder));
            }
        });
    EXPECT_GT(calls, 3);

    // The next start makes the key, and the one after reads the same.
    fs::remove_all(tmp.file("config"));
    ASSERT_TRUE(GlobalsKeyFile::LoadOrCreate(path, key));
    std::string again;
    ASSERT_TRUE(GlobalsKeyFile::LoadOrCreate(path, again));
    EXPECT_EQ(key, again);
    std::printf("key file: %ld calls, each failed once\n", calls);
}

} // namespace
