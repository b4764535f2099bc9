// What passes as a picture: names, first bytes, and the kinds of files that
// are no pictures whatever they are called, judged on real files.

#include "ImageFiles.h"
#include "PictureFixtures.h"
#include "PlatformTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvplatformtest;
using qvimages::Family;
using qvimages::Verdict;

namespace {

// Turns a verdict into text so that a failed comparison prints words instead of numbers. A new
// Verdict needs a case here: values without one all give "?" and would compare as equal.
const char* name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Accepted:
        return "Accepted";
    case Verdict::BadName:
        return "BadName";
    case Verdict::Missing:
        return "Missing";
    case Verdict::NotAFile:
        return "NotAFile";
    case Verdict::Unreadable:
        return "Unreadable";
    case Verdict::NotAPicture:
        return "NotAPicture";
    case Verdict::WrongFamily:
        return "WrongFamily";
    }
    return "?";
}

// Reads from the descriptor's current position to the end, so it also reveals whether someone has
// already moved that position. The descriptor stays open and belongs to the caller. A read error
// ends the loop like the end of the file does.
std::string readAll(int fd)
{
    std::string bytes;
    char buf[4096];
    ssize_t n;
    // The byte count is passed on because picture data can contain zero bytes, at which a plain C
    // string would end.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        bytes.append(buf, static_cast<size_t>(n));
    return bytes;
}

TEST(ImageNames, TheNameClaimsAFamilyOnlyWhenPlainAndOfAnAcceptedKind)
{
    // The last extension decides, in any mix of cases: a.php.png is a PNG by name, a.png.php is
    // nothing. A slash, a leading dot or a zero byte rules a name out. The name with the zero byte
    // is built with its length, 6, as it would otherwise end after the first letter.
    const std::vector<std::pair<std::string, Family>> cases = {
        {"a.png", Family::Png},
        {"a.PnG", Family::Png},
        {"a.jpg", Family::Jpeg},
        {"a.JPEG", Family::Jpeg},
        {"a.gif", Family::Gif},
        {"a.webp", Family::Webp},
        {"My new logo_1.png", Family::Png},
        {"a.php.png", Family::Png},
        {"a.png.php", Family::None},
        {"a.svg", Family::None},
        {"a.SVG", Family::None},
        {"a.jpe", Family::None},
        {"a.pngx", Family::None},
        {"a.", Family::None},
        {"png", Family::None},
        {".png", Family::None},
        {".hidden.png", Family::None},
        {".htaccess", Family::None},
        {"dir/a.png", Family::None},
        {"/a.png", Family::None},
        {std::string("a\0.png", 6), Family::None},
        {"", Family::None},
    };
    for (const auto& [fileName, family] : cases)
        EXPECT_EQ(family, qvimages::familyOfName(fileName)) << fileName;
}

TEST(ImageNames, TheFirstBytesShowTheFamily)
{
    // A signature must be complete and start at the first byte. Seven of the eight PNG bytes are
    // not enough, and neither is a space in front of a whole picture. RIFF alone says little,
    // since sound files begin with it too: WEBP must follow in bytes 8 to 11, so a head of 11
    // bytes ending in WEB fails.
    const std::vector<std::pair<std::string, Family>> cases = {
        {pictures::png(), Family::Png},
        {pictures::jpeg(), Family::Jpeg},
        {pictures::gif87(), Family::Gif},
        {pictures::gif89(), Family::Gif},
        {pictures::webp(), Family::Webp},
        {std::string("\x89PNG\r\n\x1a", 7), Family::None},
        {"\xFF\xD8", Family::None},
        {"GIF88a", Family::None},
        {std::string("RIFF\x24\0\0\0WAVEfmt ", 16), Family::None},
        {"RIFF", Family::None},
        {std::string("RIFF\x24\0\0\0WEB", 11), Family::None},
        {pictures::kPhp, Family::None},
        {pictures::kSvgWithScript, Family::None},
        {" " + pictures::png(), Family::None},
        {"", Family::None},
    };
    for (const auto& [head, family] : cases)
        EXPECT_EQ(family, qvimages::familyOfContent(head)) << head;
}

// Adds nothing to PlatformTest except a suite name for the tests that work on real files.
class ImageFilesTest : public PlatformTest {};

TEST_F(ImageFilesTest, OnlyRegularFilesWhoseNameAndContentAgreeAreAccepted)
{
    // What is put on disk under the name of a case. The content of a case is used for File only.
    enum class Kind { File, Link, DanglingLink, Folder, Fifo, Absent };
    struct Case {
        std::string name;
        Kind kind;
        std::string content;
        Verdict expected;
    };
    const std::vector<Case> cases = {
        {"logo.png", Kind::File, pictures::png("logo"), Verdict::Accepted},
        {"LOGO.PNG", Kind::File, pictures::png(), Verdict::Accepted},
        {"photo.jpg", Kind::File, pictures::jpeg(), Verdict::Accepted},
        {"photo.JPEG", Kind::File, pictures::jpeg(), Verdict::Accepted},
        {"old.gif", Kind::File, pictures::gif87(), Verdict::Accepted},
        {"anim.gif", Kind::File, pictures::gif89(), Verdict::Accepted},
        {"pic.webp", Kind::File, pictures::webp(), Verdict::Accepted},
        // The extension and the content must name the same family.
        {"png-named.jpg", Kind::File, pictures::png(), Verdict::WrongFamily},
        {"jpeg-named.png", Kind::File, pictures::jpeg(), Verdict::WrongFamily},
        {"gif-named.webp", Kind::File, pictures::gif89(), Verdict::WrongFamily},
        // Scripts and markup under a picture's name.
        {"shell.png", Kind::File, pictures::kPhp, Verdict::NotAPicture},
        {"svg-named.png", Kind::File, pictures::kSvgWithScript, Verdict::NotAPicture},
        {"sound.webp", Kind::File, std::string("RIFF\x24\0\0\0WAVEfmt ", 16), Verdict::NotAPicture},
        {"cut.png", Kind::File, std::string("\x89PNG", 4), Verdict::NotAPicture},
        {"empty.png", Kind::File, "", Verdict::NotAPicture},
        // Names that are no picture's, whatever the content.
        {"shell.php", Kind::File, pictures::kPhp, Verdict::BadName},
        {"logo.svg", Kind::File, pictures::kSvgWithScript, Verdict::BadName},
        {".htaccess", Kind::File, pictures::kHtaccess, Verdict::BadName},
        {".hidden.png", Kind::File, pictures::png(), Verdict::BadName},
        {"no-extension", Kind::File, pictures::png(), Verdict::BadName},
        // Not files of their own.
        {"link.png", Kind::Link, "", Verdict::NotAFile},
        {"dangling.png", Kind::DanglingLink, "", Verdict::NotAFile},
        {"folder.png", Kind::Folder, "", Verdict::NotAFile},
        // Nobody writes to the pipe: opening or reading it would wait for ever.
        {"pipe.png", Kind::Fifo, "", Verdict::NotAFile},
        {"missing.png", Kind::Absent, "", Verdict::Missing},
    };
    const std::string folder = tmp.file("pictures");
    fs::create_directories(folder);
    // The link's target is a proper picture outside the folder under test, so link.png can only be
    // turned down for being a link.
    writeFile(tmp.file("elsewhere/real.png"), pictures::png("real"));
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        switch (c.kind) {
        case Kind::File:
            writeFile(path, c.content);
            break;
        case Kind::Link:
            fs::create_symlink(tmp.file("elsewhere/real.png"), path);
            break;
        // The target is not created here. The verdict is still NotAFile and not Missing, because
        // the link itself exists.
        case Kind::DanglingLink:
            fs::create_symlink(tmp.file("elsewhere/none.png"), path);
            break;
        case Kind::Folder:
            fs::create_directories(path);
            break;
        case Kind::Fifo:
            // An assertion that stops the test, since without the pipe its row would judge an
            // absent file.
            ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
            break;
        case Kind::Absent:
            break;
        }
    }

    // The functions ending in At take this descriptor and a bare name. O_DIRECTORY makes the open
    // fail if the path is anything but a folder.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        // The same verdict is required from three ways in: by folder and name, by full path, and
        // by opening the file for use.
        EXPECT_STREQ(name(c.expected), name(qvimages::checkImageAt(folderFd, c.name)));
        EXPECT_STREQ(name(c.expected), name(qvimages::checkImage(path)));

        // Preset to Accepted so that a refusal which forgets to set the verdict shows up in the
        // rows that expect another one.
        Verdict verdict = Verdict::Accepted;
        const int fd = qvimages::openImageAt(folderFd, c.name, verdict);
        EXPECT_STREQ(name(c.expected), name(verdict));
        if (c.expected == Verdict::Accepted) {
            // Stops the test here, because the flag query and the read below need a valid
            // descriptor.
            ASSERT_GE(fd, 0);
            // Open from the start, blocking: ready to be copied whole.
            EXPECT_EQ(0, ::fcntl(fd, F_GETFL) & O_NONBLOCK);
            // Recognising the picture takes its first bytes, and these must not be missing from
            // what the caller reads afterwards.
            EXPECT_EQ(c.content, readAll(fd));
            ::close(fd);
        } else {
            // A refused file leaves no descriptor behind, so the caller has nothing to close.
            EXPECT_EQ(-1, fd);
        }
    }
    // Judging changed nothing: the link's target and the pipe are still there.
    EXPECT_EQ(pictures::png("real"), readFile(tmp.file("elsewhere/real.png")));
    EXPECT_TRUE(fs::is_fifo(folder + "/pipe.png"));
    ::close(folderFd);
}

TEST_F(ImageFilesTest, AnEntryOfAFolderIsOneNameNeverAPathOutOfIt)
{
    // Both files exist and are real PNGs, so BadName below comes from the form of the entry and
    // not from a missing file or its content.
    writeFile(tmp.file("outside.png"), pictures::png());
    writeFile(tmp.file("pictures/sub/inner.png"), pictures::png());
    const int folderFd = ::open(tmp.file("pictures").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);

    // One entry leads out of the folder and two lead to a file inside it. All three are refused
    // for containing a slash, wherever they end up.
    for (const char* entry : {"../outside.png", "sub/inner.png", "./sub/inner.png"}) {
        SCOPED_TRACE(entry);
        EXPECT_STREQ("BadName", name(qvimages::checkImageAt(folderFd, entry)));
    }
    ::close(folderFd);
    // A path from the current folder is judged by its last component.
    EXPECT_STREQ("Accepted", name(qvimages::checkImage(tmp.file("pictures/sub/inner.png"))));
}

TEST_F(ImageFilesTest, ContentIsJudgedAgainstTheFamilyTheCallerNames)
{
    // The name has no extension and so claims no family, which is why this function is told the
    // family by its caller.
    writeFile(tmp.file("chosen"), pictures::png("x"));
    fs::create_symlink(tmp.file("chosen"), tmp.file("chosen-link"));
    struct Case {
        std::string path;
        Family family;
        Verdict expected;
    };
    // Family::None is refused as BadName although the content is a picture, and an empty path
    // counts as Missing. The link is refused even though its target passes under the same family.
    const std::vector<Case> cases = {
        {tmp.file("chosen"), Family::Png, Verdict::Accepted},
        {tmp.file("chosen"), Family::Jpeg, Verdict::WrongFamily},
        {tmp.file("chosen"), Family::None, Verdict::BadName},
        {tmp.file("chosen-link"), Family::Png, Verdict::NotAFile},
        {tmp.file("absent"), Family::Png, Verdict::Missing},
        {"", Family::Png, Verdict::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Verdict verdict = Verdict::Accepted;
        const int fd = qvimages::openImageContent(c.path, c.family, verdict);
        EXPECT_STREQ(name(c.expected), name(verdict));
        // The descriptor and the verdict must agree in both directions: one is handed out exactly
        // when the file was accepted.
        EXPECT_EQ(c.expected == Verdict::Accepted, fd >= 0);
        if (fd >= 0) {
            EXPECT_EQ(pictures::png("x"), readAll(fd));
            ::close(fd);
        }
    }
}

} // namespace
