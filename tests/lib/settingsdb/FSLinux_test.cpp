/*
 * Checks the FSLinux file operations against real files, and the free function
 * Utf8CaseInsensitiveCompare against a table of pairs. Each test makes its own FSLinux where it
 * needs one, and those that write to disk do so in their own TempDir. Common threads are that new
 * folders and copies are private to the user, that a failed operation leaves existing files as
 * they were, and that text comes back as UTF-8.
 */
#include "SettsFileSystem.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <pwd.h>
#include <sys/stat.h>

namespace {

using qvtest::modeOf;

// Sets an environment variable for the scope of a test.
class EnvVar {
public:
    // Keeps the name pointer without copying the text, so the name must outlive the object, as a
    // string literal does.
    EnvVar(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            // Tells a variable that was set but empty from one that was not set; the destructor
            // restores the first and removes the second.
            m_had = true;
            // Copied before setenv runs, because setenv may invalidate the pointer getenv
            // returned.
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

TEST(FSLinux, FactoryHandsOutTheLinuxImplementation)
{
    // The factory returns the interface, so the cast is what proves which implementation is behind
    // it.
    const auto fs = FSFactory::GetFileSystemInterface();
    ASSERT_NE(fs, nullptr);
    EXPECT_NE(dynamic_cast<FSLinux*>(fs.get()), nullptr);
}

TEST(FSLinux, ExistenceAndSize)
{
    qvtest::TempDir dir;
    FSLinux fs;
    ASSERT_TRUE(qvtest::writeFile(dir.file("five"), "12345"));
    ASSERT_TRUE(qvtest::writeFile(dir.file("empty"), ""));
    EXPECT_TRUE(fs.FileExists(dir.file("five")));
    // A folder counts as existing too, not just a regular file.
    EXPECT_TRUE(fs.FileExists(dir.path()));
    EXPECT_FALSE(fs.FileExists(dir.file("none")));
    EXPECT_FALSE(fs.FileExists(""));
    EXPECT_EQ(fs.FileSize(dir.file("five")), 5);
    EXPECT_EQ(fs.FileSize(dir.file("empty")), 0);
    // -1 keeps a missing file apart from an empty one, whose size is 0.
    EXPECT_EQ(fs.FileSize(dir.file("none")), -1);
}

TEST(FSLinux, DeleteLastPathComponent)
{
    // A trailing slash does not count as a component, so "/a/b/" loses "b". Repeated slashes go
    // together with the component, the root stays the root, and a single relative name leaves an
    // empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c", "/a/b"}, {"/a/b/", "/a"},
        {"/a", "/"},        {"/", "/"},
        {"a", ""},          {"a/b", "a"},
        {"", ""},           {"/a//b", "/a"},
        {"//a", "/"},       {"/a b/c d.tws", "/a b"},
    };
    FSLinux fs;
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(fs.DeleteLastPathComponent(path), expected) << "'" << path << "'";
}

TEST(FSLinux, ExpandTilde)
{
    // Pins HOME so that the expected paths do not depend on the account running the test.
    EnvVar home("HOME", "/home/someone");
    FSLinux fs;
    struct passwd* root = getpwnam("root");
    ASSERT_NE(root, nullptr);
    // Copied because getpwnam returns static storage that a later password look-up may overwrite,
    // and expanding "~root" may well do one.
    const std::string rootHome = root->pw_dir;
    // Only a tilde at the very start is expanded: "~" and "~/" use HOME, "~root" uses that user's
    // home folder. An unknown user leaves the path unchanged, and the call still returns true.
    const std::pair<std::string, std::string> cases[] = {
        {"~", "/home/someone"},
        {"~/Library/x.tws", "/home/someone/Library/x.tws"},
        {"~root/x", rootHome + "/x"},
        {"~no-such-user-here/x", "~no-such-user-here/x"},
        {"/abs/~/x", "/abs/~/x"},
        {"rel/x", "rel/x"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) {
        std::string p = path;
        EXPECT_TRUE(fs.ExpandTilde(p));
        EXPECT_EQ(p, expected) << "'" << path << "'";
    }
}

TEST(FSLinux, CreateDirectoryMakesMissingParentsPrivate)
{
    qvtest::TempDir dir;
    FSLinux fs;
    // Set explicitly to differ from the 0700 of new folders, so the check below can tell that the
    // existing folder was not altered.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string deep = dir.file("a/b/c");
    EXPECT_TRUE(fs.CreateDirectory(deep + "/"));
    EXPECT_EQ(modeOf(dir.file("a")), 0700u);
    EXPECT_EQ(modeOf(dir.file("a/b")), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);
    // Folders that were there keep their mode.
    EXPECT_EQ(modeOf(dir.path()), 0755u);
    // A folder that already exists is a success, whereas a regular file in its place, or as one of
    // its parents, is a failure.
    EXPECT_TRUE(fs.CreateDirectory(deep));

    ASSERT_TRUE(qvtest::writeFile(dir.file("file"), "x"));
    EXPECT_FALSE(fs.CreateDirectory(dir.file("file")));
    EXPECT_FALSE(fs.CreateDirectory(dir.file("file/sub")));
    EXPECT_FALSE(fs.CreateDirectory(""));
}

TEST(FSLinux, CopyFileReplacesThroughAPrivateTemporary)
{
    qvtest::TempDir dir;
    FSLinux fs;
    std::string bytes = "seed";
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end. A copy that treated the content as text would lose the rest.
    bytes += std::string("\0\x01\xff", 3);
    bytes += std::string(200000, 'z');
    ASSERT_TRUE(qvtest::writeFile(dir.file("src"), bytes));
    ASSERT_TRUE(qvtest::writeFile(dir.file("dst"), "old content"));
    // The old file is readable by others, so the 0600 found afterwards shows that its mode was not
    // carried over to the replacement.
    ASSERT_EQ(::chmod(dir.file("dst").c_str(), 0644), 0);

    EXPECT_TRUE(fs.CopyFile(dir.file("src"), dir.file("new")));
    EXPECT_EQ(qvtest::readFile(dir.file("new")), bytes);
    EXPECT_EQ(modeOf(dir.file("new")), 0600u);

    EXPECT_TRUE(fs.CopyFile(dir.file("src"), dir.file("dst")));
    EXPECT_EQ(qvtest::readFile(dir.file("dst")), bytes);
    EXPECT_EQ(modeOf(dir.file("dst")), 0600u);
    EXPECT_EQ(qvtest::readFile(dir.file("src")), bytes);
    EXPECT_EQ(qvtest::entriesIn(dir.path()), 3u); // no temporary left behind
}

TEST(FSLinux, FailedCopyLeavesTheDestination)
{
    qvtest::TempDir dir;
    FSLinux fs;
    ASSERT_TRUE(qvtest::writeFile(dir.file("dst"), "old content"));
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("folder")));
    // The four failures are a missing source, a folder as source, a destination in a folder that
    // does not exist, and a folder as destination.
    EXPECT_FALSE(fs.CopyFile(dir.file("missing"), dir.file("dst")));
    EXPECT_FALSE(fs.CopyFile(dir.file("folder"), dir.file("dst")));
    EXPECT_FALSE(fs.CopyFile(dir.file("dst"), dir.file("nofolder/dst")));
    EXPECT_FALSE(fs.CopyFile(dir.file("dst"), dir.file("folder")));
    EXPECT_EQ(qvtest::readFile(dir.file("dst")), "old content");
    // Only "dst" and "folder" remain, and the folder is still empty, so no failed attempt left a
    // partial file.
    EXPECT_EQ(qvtest::entriesIn(dir.path()), 2u);
    EXPECT_EQ(qvtest::entriesIn(dir.file("folder")), 0u);
}

TEST(FSLinux, GetFileContentsComesBackAsUtf8)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // A byte order mark selects the encoding and is dropped from the result. Without one, valid
    // UTF-8 is kept and other bytes are read as ISO 8859-1. The UTF-16 cases pass a length because
    // they contain zero bytes.
    const Case cases[] = {
        {"ascii", "plain text\n", "plain text\n"},
        {"utf-8", "h\xC3\xA9llo \xE2\x82\xAC", "h\xC3\xA9llo \xE2\x82\xAC"},
        {"utf-8 with bom", "\xEF\xBB\xBFh\xC3\xA9", "h\xC3\xA9"},
        {"utf-16le", std::string("\xFF\xFEh\0\xE9\0\xAC\x20", 8), "h\xC3\xA9\xE2\x82\xAC"},
        {"utf-16be", std::string("\xFE\xFF\0h\0\xE9\x20\xAC", 8), "h\xC3\xA9\xE2\x82\xAC"},
        {"utf-16le outside the basic plane", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
         "\xF0\x9F\x98\x80"},
        {"iso 8859-1", "caf\xE9 \xA9", "caf\xC3\xA9 \xC2\xA9"},
        {"empty", "", ""},
    };
    qvtest::TempDir dir;
    FSLinux fs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(qvtest::writeFile(dir.file("f"), c.bytes));
        // Starting from a non-empty string shows that the text is replaced, not appended to, even
        // when the file is empty.
        std::string text = "stale";
        EXPECT_TRUE(fs.GetFileContents(dir.file("f"), text));
        EXPECT_EQ(text, c.text);
    }
    std::string text = "stale";
    // A failed read also clears the output, so the caller cannot mistake old text for file
    // content.
    EXPECT_FALSE(fs.GetFileContents(dir.file("missing"), text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(fs.GetFileContents(dir.path(), text));
}

TEST(FSLinux, Utf8CaseInsensitiveCompare)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Results are exactly -1, 0 or 1. Case is folded before ordering: "B" sorts after "a" although
    // its byte value, 66, is below 97. When one string is a prefix of the other, the shorter sorts
    // first.
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"\xC3\x84pfel", "\xC3\xA4PFEL", 0},         // Äpfel / äPFEL
        {"\xD0\x96\xD0\xB0", "\xD0\xB6\xD0\x90", 0}, // Cyrillic
        {"a", "b", -1},
        {"B", "a", 1},
        {"ab", "abc", -1},
        {"abc", "AB", 1},
        {"", "", 0},
        {"\xC3\xA9", "f", 1}, // é sorts after f by code point
        {"\xC4", "\xE4", 0},  // not UTF-8: read as ISO 8859-1 Ä / ä
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8CaseInsensitiveCompare(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

} // namespace
