/*
 * Checks how the key file is created, read back and refused, and where it is placed by default.
 * The first LoadOrCreate for a path writes a new key and later calls return that same key, while
 * an existing file without a valid key is left alone and the call fails. File tests run in a
 * TempDir and compare the returned key with the bytes on disk. The last test changes the process
 * environment and restores it before checking.
 */
#include "GlobalsKeyFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using qvtest::modeOf;

// A key is exactly 99 ASCII letters and digits. The line end in the file is not part of it.
bool isKey(const std::string& key)
{
    return key.size() == 99 &&
           key.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") ==
               std::string::npos;
}

TEST(GlobalsKeyFile, CreatesAPrivateKeyFileOnceAndReadsItAfterwards)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("config/Tarnwick Software/SharedSettings.key");
    std::string key;
    // Neither folder in the path exists yet, so the call has to create both, private to the user,
    // before it can write the file.
    ASSERT_TRUE(GlobalsKeyFile::LoadOrCreate(path, key));
    EXPECT_TRUE(isKey(key)) << key.size();
    EXPECT_EQ(qvtest::readFile(path), key + "\n");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(dir.file("config")), 0700u);
    EXPECT_EQ(modeOf(dir.file("config/Tarnwick Software")), 0700u);

    std::string again;
    ASSERT_TRUE(GlobalsKeyFile::LoadOrCreate(path, again));
    EXPECT_EQ(again, key);

    // Another installation gets a key of its own.
    std::string other;
    ASSERT_TRUE(GlobalsKeyFile::LoadOrCreate(dir.file("other.key"), other));
    EXPECT_NE(other, key);
    // No temporary file was left behind.
    EXPECT_EQ(qvtest::entriesIn(dir.file("config/Tarnwick Software")), 1u);
    // The two entries are the "config" folder and "other.key".
    EXPECT_EQ(qvtest::entriesIn(dir.path()), 2u);
}

TEST(GlobalsKeyFile, ReadsAKeyWrittenElsewhere)
{
    qvtest::TempDir dir;
    const std::string key(99, 'Q');
    // A Windows line end and no line end at all are both accepted, and the key comes back without
    // it.
    ASSERT_TRUE(qvtest::writeFile(dir.file("crlf.key"), key + "\r\n"));
    ASSERT_TRUE(qvtest::writeFile(dir.file("bare.key"), key));
    std::string read;
    EXPECT_TRUE(GlobalsKeyFile::LoadOrCreate(dir.file("crlf.key"), read));
    EXPECT_EQ(read, key);
    EXPECT_TRUE(GlobalsKeyFile::LoadOrCreate(dir.file("bare.key"), read));
    EXPECT_EQ(read, key);
}

TEST(GlobalsKeyFile, RefusesWhatIsNotAKey)
{
    qvtest::TempDir dir;
    // A regular file that is used further down as a parent folder, so that creating the path must
    // fail.
    ASSERT_TRUE(qvtest::writeFile(dir.file("plainfile"), "x"));
    // 98 and 100 characters lie on either side of the required 99. The "symbols" case has the
    // right length, 98 + 1, and fails only because of the "!".
    const std::pair<const char*, std::string> files[] = {
        {"short", std::string(98, 'a') + "\n"},
        {"long", std::string(100, 'a') + "\n"},
        {"symbols", std::string(98, 'a') + "!\n"},
        {"empty", ""},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(qvtest::writeFile(dir.file(name), content));
        // The old value shows that a refusal empties the output, so a caller never goes on with a
        // leftover key.
        std::string key = "stale";
        EXPECT_FALSE(GlobalsKeyFile::LoadOrCreate(dir.file(name), key));
        EXPECT_EQ(key, "");
        EXPECT_EQ(qvtest::readFile(dir.file(name)), content); // never replaced
    }
    std::string key = "stale";
    EXPECT_FALSE(GlobalsKeyFile::LoadOrCreate(dir.file("plainfile/sub/SharedSettings.key"), key));
    EXPECT_EQ(key, "");
    EXPECT_FALSE(GlobalsKeyFile::LoadOrCreate("", key));
}

TEST(GlobalsKeyFile, ConcurrentFirstStartsAgreeOnOneKey)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("a/b/SharedSettings.key");
    constexpr std::size_t kThreads = 8;
    // Sized before the threads start, so each writes to its own element and nothing is reallocated
    // meanwhile.
    std::vector<std::string> keys(kThreads);
    // Not vector<bool>, which packs its elements into shared bytes, so that threads writing
    // neighbouring results would race.
    std::vector<char> ok(kThreads, 0);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run; the rest
    // may be references, since all threads are joined before the test ends.
    for (std::size_t i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i]() { ok[i] = GlobalsKeyFile::LoadOrCreate(path, keys[i]); });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < kThreads; ++i)
        EXPECT_TRUE(ok[i]) << i;
    // One distinct key among eight results, equal to the file's content, means the threads that
    // lost the race returned the winner's key and not one of their own.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 1u);
    EXPECT_EQ(qvtest::readFile(path), keys[0] + "\n");
}

TEST(GlobalsKeyFile, DefaultPathFollowsTheConfigurationFolder)
{
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned. From then on the
    // old pointers are only tested for null.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    // The three results are collected first and compared after the environment has been restored.
    const std::string withXdg = GlobalsKeyFile::DefaultPath();
    setenv("XDG_CONFIG_HOME", "relative/config", 1); // not absolute: ignored
    const std::string withRelative = GlobalsKeyFile::DefaultPath();
    unsetenv("XDG_CONFIG_HOME");
    const std::string withoutXdg = GlobalsKeyFile::DefaultPath();

    // No else is needed: the variable is already unset at this point.
    if (oldXdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");

    EXPECT_EQ(withXdg, "/xdg/config/Tarnwick Software/SharedSettings.key");
    EXPECT_EQ(withRelative, "/home/someone/.config/Tarnwick Software/SharedSettings.key");
    EXPECT_EQ(withoutXdg, "/home/someone/.config/Tarnwick Software/SharedSettings.key");
}

} // namespace
