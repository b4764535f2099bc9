// The interface language check: when the stored list does not start with
// "en" it becomes "en" and the process starts again, once.

#include "LanguageCheck.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

using qvapp::LanguageCheck;

namespace {

TEST(LanguageCheck, StoredListDecidesWhetherToStartAgain)
{
    struct Case {
        const char* name;
        const char* stored; // nullptr: no list at all
        LanguageCheck::Outcome outcome;
    };
    const Case cases[] = {
        {"English first", "en\nfr\n", LanguageCheck::Outcome::Run},
        {"English alone, blanks around", "  en \n", LanguageCheck::Outcome::Run},
        {"another language first", "fr\nen\n", LanguageCheck::Outcome::Relaunch},
        {"a regional English", "en-GB\n", LanguageCheck::Outcome::Relaunch},
        {"an empty list", "", LanguageCheck::Outcome::Relaunch},
        {"no list", nullptr, LanguageCheck::Outcome::Relaunch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir tmp;
        const std::string file = tmp.file("config/Quorvel/languages");
        if (c.stored) {
            std::filesystem::create_directories(tmp.file("config/Quorvel"));
            ASSERT_TRUE(qvtest::writeFile(file, c.stored));
        }
        EXPECT_EQ(c.outcome, LanguageCheck::check(file));
        // After a relaunch the list holds English alone; the new process
        // runs.
        if (c.outcome == LanguageCheck::Outcome::Relaunch) {
            EXPECT_EQ("en\n", qvtest::readFile(file));
            EXPECT_EQ(LanguageCheck::Outcome::Run, LanguageCheck::check(file));
        }
    }
}

TEST(LanguageCheck, AListThatCannotBeStoredNeverRelaunches)
{
    qvtest::TempDir tmp;
    // A file where the folder would have to be.
    ASSERT_TRUE(qvtest::writeFile(tmp.file("config"), "x"));
    EXPECT_EQ(LanguageCheck::Outcome::Run,
              LanguageCheck::check(tmp.file("config/Quorvel/languages")));
}

TEST(LanguageCheck, TheListLivesInTheApplicationsConfiguration)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/quorvel-config", 1);
    EXPECT_EQ("/tmp/quorvel-config/Quorvel/languages", LanguageCheck::configFile());
    // A relative setting is not a base folder.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(std::string(std::getenv("HOME")) + "/.config/Quorvel/languages",
              LanguageCheck::configFile());
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
