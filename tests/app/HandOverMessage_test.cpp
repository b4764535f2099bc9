// The message of a second start: framed exactly, refused when it is anything
// else, and its files checked against the disk before anything opens.

#include "HandOverMessage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

using qvapp::handover::Request;
namespace handover = qvapp::handover;
namespace fs = std::filesystem;

namespace {

// Builds a message by hand instead of through encode, so a test can give a count or head that
// encode would not write. The head is followed by the count in two bytes, then each string as a
// two-byte length and its bytes. The first string is the working folder and is not counted:
// frame({"/w", "a"}, 1) is the five head bytes, 00 01, 00 02 "/w", 00 01 "a". A count or length
// above 65535 would lose its upper bits here.
std::string frame(const std::vector<std::string>& strings, std::size_t count,
                  std::string_view head = std::string_view("QVHO\x01", 5))
{
    std::string out(head);
    // High byte first: a count of 300 goes out as 01 2C.
    out.push_back(static_cast<char>(count >> 8));
    out.push_back(static_cast<char>(count & 0xFF));
    for (const std::string& s : strings) {
        out.push_back(static_cast<char>(s.size() >> 8));
        out.push_back(static_cast<char>(s.size() & 0xFF));
        out += s;
    }
    return out;
}

TEST(HandOverMessage, RequestsTravelUnchanged)
{
    // The last two requests sit exactly on the limits, kMaxFiles names and one name of
    // kMaxPathBytes, so both limits are inclusive; the next test goes one past each.
    const std::vector<Request> requests = {
        {"/home/u", {}},
        {"/", {"Orders.qv"}},
        {"/home/u/Formulare", {"/abs/Blue.qvt", "rel/Offer.qve", "Ünïcødé 𝄞 form.qv"}},
        {"/w", std::vector<std::string>(handover::kMaxFiles, "a.qv")},
        {"/w", {std::string(handover::kMaxPathBytes, 'x')}},
    };
    for (const Request& request : requests) {
        std::string reason;
        const std::string bytes = handover::encode(request, reason);
        // encode reports failure by returning no bytes, with the cause in reason. The assertion
        // ends the test there, so decode is not blamed for a message that was never made.
        ASSERT_FALSE(bytes.empty()) << reason;
        Request read;
        ASSERT_TRUE(handover::decode(bytes, read, reason)) << reason;
        EXPECT_EQ(request.workingDir, read.workingDir);
        EXPECT_EQ(request.files, read.files);
    }
}

TEST(HandOverMessage, WhatCannotBeFramedIsNotSent)
{
    struct Case {
        const char* name;
        Request request;
        const char* reason;
    };
    // The explicit length 6 keeps the bytes after the NUL; built from the bare literal, the name
    // would end at "a" and be a good one. In the UTF-8 case E9 announces a three-byte character,
    // but a "." follows where a continuation byte has to be.
    const Case cases[] = {
        {"too many files",
         {"/w", std::vector<std::string>(handover::kMaxFiles + 1, "a")},
         "more than"},
        {"relative working folder", {"w", {"a.qv"}}, "not absolute"},
        {"no working folder", {"", {"a.qv"}}, "is empty"},
        {"empty file name", {"/w", {""}}, "is empty"},
        {"NUL in a name", {"/w", {std::string("a\0b.qv", 6)}}, "NUL"},
        {"not UTF-8", {"/w", {"caf\xE9.qv"}}, "not UTF-8"},
        {"name too long", {"/w", {std::string(handover::kMaxPathBytes + 1, 'x')}}, "longer than"},
        {"whole too long", {"/w", std::vector<std::string>(20, std::string(4000, 'x'))}, "longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_TRUE(handover::encode(c.request, reason).empty());
        // Compares a fragment, so the rest of the wording can change, yet a refusal for a
        // different cause still fails the case.
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << reason;
    }
}

TEST(HandOverMessage, AnythingButTheLayoutIsRefused)
{
    std::string valid;
    std::string reason;
    // One good message that several cases below damage by cutting or adding bytes, so the damage
    // is what decode has to object to.
    valid = handover::encode({"/w", {"a.qv"}}, reason);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Some reasons also fix the order of the checks. The count past the limit comes with no file
    // name at all, yet has to be refused as "more than", so the limit is tested before the strings
    // are read. The oversized message also goes on after its last file, but its length has to be
    // reported first.
    const Case cases[] = {
        {"nothing", "", "not a list of files"},
        {"plain text", "open /etc/passwd\n", "not a list of files"},
        {"another version", frame({"/w", "a"}, 1, std::string_view("QVHO\x02", 5)), "version 2"},
        {"no count", std::string("QVHO\x01", 5), "before its number"},
        {"count past the limit", frame({"/w"}, handover::kMaxFiles + 1), "more than"},
        {"count larger than the strings", frame({"/w", "a"}, 2), "ends inside"},
        {"cut inside a string", valid.substr(0, valid.size() - 1), "ends inside"},
        {"something after the last file", valid + "x", "goes on after"},
        {"an empty string", frame({"/w", ""}, 1), "is empty"},
        {"NUL in a name", frame({"/w", std::string("a\0b", 3)}, 1), "NUL"},
        {"not UTF-8", frame({"/w", "\xC0\xAF"}, 1), "not UTF-8"},
        {"relative working folder", frame({"w", "a"}, 1), "not absolute"},
        {"oversized", valid + std::string(handover::kMaxMessageBytes, 'x'), "longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand to show that a refused message leaves the caller's request as it was,
        // with no half-read folder or names in it.
        Request read{"/unchanged", {"kept"}};
        std::string why;
        EXPECT_FALSE(handover::decode(c.bytes, read, why));
        EXPECT_NE(std::string::npos, why.find(c.reason)) << why;
        EXPECT_EQ("/unchanged", read.workingDir);
        EXPECT_EQ(std::vector<std::string>{"kept"}, read.files);
    }
}

TEST(HandOverMessage, Utf8IsCheckedStrictly)
{
    struct Case {
        const char* bytes;
        bool valid;
    };
    // The refused sequences would yield a code point if only their bits were joined. C0 AF gives
    // 2F, the slash, which has to be written as one byte; ED A0 80 gives D800, the first
    // surrogate; F4 90 80 80 gives 110000, one past the last code point.
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},          // é
        {"\xF0\x9D\x84\x9E", true},  // U+1D11E
        {"\xEF\xBF\xBD", true},      // U+FFFD
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong "/"
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xC3", false},             // cut short
        {"\x80", false},             // a lone continuation
        {"\xFF", false},
    };
    for (const Case& c : cases) {
        // The trace goes through printable because several of these byte strings are not valid
        // text for the test output.
        SCOPED_TRACE(handover::printable(c.bytes));
        EXPECT_EQ(c.valid, handover::isUtf8(c.bytes));
    }
}

TEST(HandOverMessage, LoggedTextsCannotBreakTheLine)
{
    // Control characters and bytes that are not UTF-8 become \x and two hex digits, while valid
    // characters beyond ASCII pass as they are.
    EXPECT_EQ("a\\x0ab\\x1b[31m\\xff", handover::printable("a\nb\x1b[31m\xFF"));
    EXPECT_EQ("Ünï", handover::printable("Ünï"));
    // The dots come on top of the limit: six characters with a limit of 3 give "abc...", six
    // characters long. A text that just fits gets no dots.
    EXPECT_EQ("abc...", handover::printable("abcdef", 3));
    EXPECT_EQ("abc", handover::printable("abc", 3));
}

TEST(HandOverMessage, ANameIsMadeAbsoluteInTheFolderOfItsStart)
{
    struct Case {
        const char* folder;
        const char* file;
        const char* path;
    };
    // Leading "./" steps and the slashes after them are dropped, so ".//./Rel.qv" becomes "Rel.qv"
    // before it is joined. A dot that begins a name, as in ".hidden.qv", has to stay. The join
    // adds a slash only where the folder does not end in one, which keeps "/" from giving
    // "//Rel.qv".
    const Case cases[] = {
        {"/home/ann/forms", "Rel.qv", "/home/ann/forms/Rel.qv"},
        {"/home/ann/forms/", "Rel.qv", "/home/ann/forms/Rel.qv"},
        {"/home/ann/forms", "./Rel.qv", "/home/ann/forms/Rel.qv"},
        {"/home/ann/forms", ".//./Rel.qv", "/home/ann/forms/Rel.qv"},
        {"/home/ann/forms", "sub/Rel.qv", "/home/ann/forms/sub/Rel.qv"},
        // Folders that are not there: nothing to resolve ".." by.
        {"/nonexistent/forms", "../Rel.qv", "/nonexistent/forms/../Rel.qv"},
        {"/home/ann/forms", ".hidden.qv", "/home/ann/forms/.hidden.qv"},
        {"/home/ann/forms", "/tmp/Abs.qv", "/tmp/Abs.qv"},
        {"/", "Rel.qv", "/Rel.qv"},
        {"/home/ann", ".//", "/home/ann/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path, handover::absolutePath(c.folder, c.file)) << c.folder << " " << c.file;
}

// Each test gets its own fixture object, and with it a fresh folder tree, so files and links added
// by one test are not seen by another.
class ResolveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tmp.file("work/sub"));
        qvtest::writeFile(tmp.file("work/Orders.qv"), "PK");
        qvtest::writeFile(tmp.file("work/sub/Blue.qvt"), "PK");
        // The links and the pipe carry the .qv ending too, so a check that went by the name alone
        // would let them through.
        fs::create_symlink(tmp.file("work/Orders.qv"), tmp.file("work/link.qv"));
        fs::create_symlink(tmp.file("work/sub"), tmp.file("work/folderlink.qv"));
        // Making a link does not need its target to exist, so this succeeds although nothing is
        // ever created at work/gone.
        fs::create_symlink(tmp.file("work/gone"), tmp.file("work/dangling.qv"));
        // Opening a pipe for reading normally waits for a writer, so a check that opened the file
        // to look at it could hang here.
        ASSERT_EQ(0, ::mkfifo(tmp.file("work/pipe.qv").c_str(), 0600));
    }
    qvtest::TempDir tmp;
};

TEST_F(ResolveTest, RegularFilesAreJoinedToTheSendersFolder)
{
    const std::string work = tmp.file("work");
    std::vector<std::string> files;
    std::string reason;
    // Orders.qv is named twice, relative and absolute, and appears twice in the result: duplicates
    // are kept, in the sender's order.
    ASSERT_TRUE(handover::resolveFiles(
        {work, {"Orders.qv", "sub/Blue.qvt", tmp.file("work/Orders.qv"), "link.qv"}}, files,
        reason))
        << reason;
    // A link keeps the name the sender used.
    EXPECT_EQ((std::vector<std::string>{work + "/Orders.qv", work + "/sub/Blue.qvt",
                                        work + "/Orders.qv", work + "/link.qv"}),
              files);
    // files still holds the four names from the call above, so this also shows that a successful
    // call replaces the list instead of adding to it.
    ASSERT_TRUE(handover::resolveFiles({work + "/", {"Orders.qv"}}, files, reason));
    EXPECT_EQ(std::vector<std::string>{work + "/Orders.qv"}, files);
    // A request without files is a success with an empty list, not an error.
    ASSERT_TRUE(handover::resolveFiles({work, {}}, files, reason));
    EXPECT_TRUE(files.empty());
}

// A ".." is taken as the file system takes it, so that one file has one name
// (recent projects list it once): through a link to a folder elsewhere, to
// the parent of where the link leads.
TEST_F(ResolveTest, ParentStepsAreResolvedAsTheFileSystemFollowsThem)
{
    fs::create_directories(tmp.file("elsewhere/inner"));
    qvtest::writeFile(tmp.file("elsewhere/Far.qv"), "PK");
    // The link makes the two readings of ".." differ: away/.. is the folder elsewhere, while
    // striking out the two steps as text would give work, where there is no Far.qv.
    fs::create_symlink(tmp.file("elsewhere/inner"), tmp.file("work/away"));
    const std::string work = tmp.file("work");
    const std::string elsewhere = tmp.file("elsewhere");
    struct Case {
        std::string folder;
        std::string file;
        std::string path;
    };
    // In the last case the two ".." steps start at "/", whose parent is itself, so they lead
    // nowhere; substr(1) removes the leading slash of work to make the rest relative.
    const Case cases[] = {
        {work + "/sub", "../Orders.qv", work + "/Orders.qv"},
        {work, "sub/../Orders.qv", work + "/Orders.qv"},
        {work, "./sub/./../sub/Blue.qvt", work + "/sub/Blue.qvt"},
        {work + "/sub", work + "/sub/../Orders.qv", work + "/Orders.qv"},
        {work, "away/../Far.qv", elsewhere + "/Far.qv"},
        {work, "folderlink.qv/../Orders.qv", work + "/Orders.qv"},
        {"/", "../../" + work.substr(1) + "/Orders.qv", work + "/Orders.qv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.file);
        // Both functions have to agree on the name, since resolveFiles is checked against the same
        // expected path below.
        EXPECT_EQ(c.path, handover::absolutePath(c.folder, c.file));
        std::vector<std::string> files;
        std::string reason;
        ASSERT_TRUE(handover::resolveFiles({c.folder, {c.file}}, files, reason)) << reason;
        EXPECT_EQ(std::vector<std::string>{c.path}, files);
    }
    // Through a folder that is not there, or a file, the name stays as it
    // was, and opening it finds nothing.
    for (const std::string& file :
         {std::string("missing/../Orders.qv"), std::string("Orders.qv/../Orders.qv")}) {
        SCOPED_TRACE(file);
        // Orders.qv/.. is the telling case: folded as text it would name an existing file, but the
        // file system cannot step through a regular file.
        EXPECT_EQ(work + "/" + file, handover::absolutePath(work, file));
        std::vector<std::string> files;
        std::string reason;
        EXPECT_FALSE(handover::resolveFiles({work, {file}}, files, reason));
        EXPECT_NE(std::string::npos, reason.find("does not exist")) << reason;
    }
}

TEST_F(ResolveTest, AnythingButARegularFileRefusesTheWholeRequest)
{
    const std::string work = tmp.file("work");
    struct Case {
        const char* name;
        std::string file;
        const char* reason;
    };
    // Links are followed before the kind is judged: the link to a folder counts as a folder, and
    // the dangling one as missing although the link itself is there. A path that runs through a
    // file is reported like a missing one.
    const Case cases[] = {
        {"a folder", "sub", "not a regular file"},
        {"a link to a folder", "folderlink.qv", "not a regular file"},
        {"a missing file", "missing.qv", "does not exist"},
        {"a dangling link", "dangling.qv", "does not exist"},
        {"a pipe", "pipe.qv", "not a regular file"},
        {"a device", "/dev/null", "not a regular file"},
        {"through a file", "Orders.qv/x", "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker has to survive the refusal, even though Orders.qv comes first and passes its
        // own check.
        std::vector<std::string> files{"kept"};
        std::string reason;
        // One bad file among good ones: nothing at all is let through.
        EXPECT_FALSE(handover::resolveFiles({work, {"Orders.qv", c.file}}, files, reason));
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << reason;
        EXPECT_EQ(std::vector<std::string>{"kept"}, files);
    }
    std::vector<std::string> files;
    std::string reason;
    // The working folder is checked here as well as in encode and decode, so a request that was
    // built directly is held to the same rule.
    EXPECT_FALSE(handover::resolveFiles({"relative", {"Orders.qv"}}, files, reason));
    EXPECT_NE(std::string::npos, reason.find("not absolute")) << reason;
}

} // namespace
