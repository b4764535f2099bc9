// The archive reader and extractor, with archives built byte by byte: what
// a hostile sender can put in a zip file, and what must come of it (a
// refusal, nothing written), next to the sound archives that must keep
// extracting as before.

#include "PlatformTestSupport.h"
#include "ZipArchive.h"

#include <cerrno>
#include <cstdlib>
#include <set>

#include <sys/stat.h>

using namespace qvplatformtest;

namespace {

// Overwrites four bytes in place, so every offset already written into the archive still holds.
// The field must lie wholly inside `bytes`: near the end replace() would lengthen the string, and
// past the end it throws.
void patch32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    std::string le;
    put32(le, value);
    bytes.replace(at, 4, le);
}

// The two-byte counterpart of patch32. The value comes as 32 bits but must fit in 16, since just
// two bytes of the archive are replaced.
void patch16(std::string& bytes, std::size_t at, std::uint32_t value)
{
    std::string le;
    put16(le, value);
    bytes.replace(at, 2, le);
}

// Content of the ordinary entry in many archives here; tests compare extracted files with it to
// show that the right bytes came out.
const std::string kForm = "<form>order</form>";

// The directory of the end record names only the harmless entry; the end
// record's comment holds a second directory that lists a link, and a
// second end record whose comment length does not fit. A reader that takes
// the first fitting end record sees one archive, unzip (the last signature)
// another.
std::string twoDirectories()
{
    // In the octal mode 0120777 the leading 0120000 is the Unix file type of a symbolic link and
    // 0777 its permissions; the entry's data is the link's target.
    return withHiddenDirectory(
        {"container.data", kForm},
        {.name = "common/images", .data = "../../../Documents", .mode = 0120777, .host = 5});
}

// Entry "a" whose stored data is the whole of entry "b": the two share
// their bytes.
std::string overlappingEntries()
{
    // The inner builder supplies both halves of "b": its local header with data, which becomes the
    // data of "a", and its directory record, which is moved over to the outer directory.
    ZipBuilder inner;
    inner.add({"b", kForm});
    const std::string innerLocal = inner.bytes();
    ZipBuilder outer;
    outer.add({"a", innerLocal});
    std::string bRecord = inner.centralDirectory();
    // Offset 42 of a central record holds the position of the local header. The outer file starts
    // with the 30-byte header of "a" and its one-byte name, so the data of "a", and with it the
    // header of "b", starts at 31.
    patch32(bRecord, 42, 30 + 1); // b's local header, inside a's data
    const std::string dir = outer.centralDirectory() + bRecord;
    return outer.bytes() + dir + ZipBuilder::endRecord(2, dir.size(), outer.bytes().size(), 0);
}

// A stored entry whose sizes (central and local alike) claim more bytes
// than the file has before the directory.
std::string dataPastTheEntries()
{
    // The patches below rely on this exact layout: one stored entry, a five-byte name, five bytes
    // of data and nothing in between.
    std::string bytes = makeZip({{"a.txt", "hello"}});
    // The central record starts after the 30-byte local header, the name "a.txt" and the data
    // "hello", at 40.
    const std::size_t central = 30 + 5 + 5;
    // Packed and unpacked size sit at 18 and 22 in the local header, and at 20 and 24 in the
    // central record, here 60 and 64. All four must change together, or the archive would be
    // refused for sizes that differ and not for data that runs too far.
    for (std::size_t at : {std::size_t(18), std::size_t(22), central + 20, central + 24})
        patch32(bytes, at, 1000);
    return bytes;
}

// Two central records, an end record that counts one.
std::string moreRecordsThanCounted()
{
    ZipBuilder b;
    b.add({"a.txt", "a"});
    b.add({"b.txt", "b"});
    // The end record gives the full byte size of this directory, so the entry count is the one
    // thing wrong with it.
    const std::string dir = b.centralDirectory();
    return b.bytes() + dir + ZipBuilder::endRecord(1, dir.size(), b.bytes().size(), 0);
}

// Builds a one-entry ZIP64 archive whose ordinary end record counts five entries. With no comment
// that record is the last 22 bytes, and its total count is at offset 10. Five is a plain count,
// not the 0xFFFF that would refer the reader to the ZIP64 record, so the two records contradict
// each other.
std::string zip64Disagreeing()
{
    ZipBuilder b;
    b.add({"a.txt", "a"});
    std::string bytes = b.finishZip64();
    patch16(bytes, bytes.size() - 22 + 10, 5);
    return bytes;
}

// Expects an archive without a comment: the comment length is then the last two bytes of the file.
// A length of 5 promises five bytes that do not follow.
std::string withCommentLength(std::string bytes, std::uint32_t length)
{
    patch16(bytes, bytes.size() - 2, length);
    return bytes;
}

// Puts a file below `levels` nested folders: deepName(2) is "d/d/x.txt". Each component stays one
// letter long, so a refusal is about the depth and not about the length of a component.
std::string deepName(std::size_t levels)
{
    std::string name;
    for (std::size_t i = 0; i < levels; ++i)
        name += "d/";
    return name + "x.txt";
}

// One archive that must be refused. `why` is looked up as a substring of the reported reason, so a
// case fails when its archive is refused on other grounds than the intended one.
struct HostileArchive {
    std::string label; // also the file name in the fuzz seed corpus
    std::string bytes;
    std::string why; // part of the reason the refusal must give
};

// Builds the refused archives, grouped by links and devices, end records, headers that contradict
// each other, names, and compressed data. Apart from the flaw it is about, a case should be well
// formed, because another flaw found earlier would give a different reason. Labels must be unique:
// they name the files of the corpus, where an equal label would replace the earlier file.
std::vector<HostileArchive> hostileArchives()
{
    const std::string big(10000, 'q');
    const std::string hundred(100, 'h');
    std::vector<HostileArchive> cases;
    // Links by every "made by" system unzip makes real links for, and the
    // ones it does not: the mode decides, not the host byte.
    for (unsigned host : {0u, 2u, 3u, 5u, 16u, 19u, 30u}) {
        // The third entry lies below the link, so a reader that made the link first would write
        // x.png through it, outside the output folder.
        cases.push_back({"link-host-" + std::to_string(host),
                         makeZip({{"container.data", kForm},
                                  {.name = "common/images",
                                   .data = "../../../Documents",
                                   .mode = 0120777,
                                   .host = host},
                                  {"common/images/x.png", "x"}}),
                         "symbolic link"});
    }
    // The leading octal digits are the Unix file types: 0010000 FIFO, 0020000 character device,
    // 0060000 block device, 0140000 socket. The trailing 0644 is plain permissions.
    const std::pair<const char*, std::uint32_t> specials[] = {{"fifo", 0010644},
                                                              {"char-device", 0020644},
                                                              {"block-device", 0060644},
                                                              {"socket", 0140644}};
    for (const auto& [kind, mode] : specials) {
        // Two hosts for each type, so that eight archives show the type bits count both with host
        // 0, which is DOS, and with host 3, which is Unix.
        for (unsigned host : {0u, 3u}) {
            cases.push_back(
                {std::string(kind) + "-host-" + std::to_string(host),
                 makeZip({{.name = "email.html", .data = "", .mode = mode, .host = host}}),
                 "device, FIFO or socket"});
        }
    }

    cases.push_back({"two-directories", twoDirectories(), "more than one end"});
    {
        ZipBuilder b;
        // The comment is itself a complete end record, describing an empty archive. A search from
        // the back of the file meets it before the real one.
        b.add({"a.txt", "a"});
        cases.push_back({"end-record-in-comment", b.finish(ZipBuilder::endRecord(0, 0, 0, 0)),
                         "more than one end"});
    }
    cases.push_back({"comment-too-long", withCommentLength(makeZip({{"a.txt", "a"}}), 5),
                     "comment does not end the file"});
    cases.push_back({"bytes-after-comment", makeZip({{"a.txt", "a"}}) + "trailing",
                     "comment does not end the file"});
    // The 22 bytes in front move everything back while the recorded offsets stay as they were, so
    // the directory is found 22 bytes later than the end record states.
    cases.push_back({"prepended-data", "MZ self-extractor stub" + makeZip({{"a.txt", "a"}}),
                     "not where the end record says"});
    cases.push_back(
        {"more-records-than-counted", moreRecordsThanCounted(), "more than its stated"});
    cases.push_back({"zip64-disagrees", zip64Disagreeing(), "disagrees with the end record"});
    cases.push_back({"not-a-zip", "this is not a zip archive at all", "not a zip archive"});

    // From here on the local header contradicts the central record in one field at a time: name,
    // method, encryption flag, CRC and size. Readers that trust different headers would extract
    // different things from such a file.
    cases.push_back({"local-name-differs",
                     makeZip({{.name = "a.txt", .data = "a", .localName = "../evil.txt"}}),
                     "naming another entry"});
    cases.push_back({"local-method-differs",
                     makeZip({{.name = "a.txt", .data = "a", .localMethod = 8}}), "disagrees"});
    cases.push_back({"local-encryption-differs",
                     makeZip({{.name = "a.txt", .data = "a", .localFlags = 1}}), "disagrees"});
    cases.push_back({"local-crc-differs", makeZip({{.name = "a.txt", .data = "a", .localCrc = 7}}),
                     "disagree"});
    cases.push_back({"local-size-differs",
                     makeZip({{.name = "a.txt", .data = "a", .localSize = 2}}), "disagree"});
    cases.push_back({"data-past-the-entries", dataPastTheEntries(), "runs past"});
    cases.push_back({"overlapping-entries", overlappingEntries(), "overlap"});
    cases.push_back(
        {"encrypted", makeZip({{.name = "a.txt", .data = "a", .flags = 1}}), "encrypted"});
    cases.push_back({"bzip2", makeZip({{.name = "a.txt", .data = "a", .method = 12}}),
                     "compression method 12"});
    // Stored data is not compressed, so its packed and unpacked sizes must be equal; here they are
    // 3 and 9.
    cases.push_back(
        {"stored-two-sizes", makeZip({{.name = "a.txt", .data = "abc", .size = 9}}), "two sizes"});

    cases.push_back({"duplicate", makeZip({{"a.txt", "1"}, {"a.txt", "2"}}), "stored twice"});
    // Names are compared after normalising: "./a.txt" and "a.txt" lead to the same file, as do
    // "dir/" and "dir" in the next case.
    cases.push_back(
        {"duplicate-dot-slash", makeZip({{"a.txt", "1"}, {"./a.txt", "2"}}), "stored twice"});
    cases.push_back(
        {"duplicate-folder-file", makeZip({{"dir/", ""}, {"dir", "2"}}), "stored twice"});
    // "a" would have to be a file and the parent folder of "a/b" at once.
    cases.push_back(
        {"file-and-folder", makeZip({{"a", "1"}, {"a/b", "2"}}), "a file and a folder"});
    cases.push_back(
        {"folder-with-content", makeZip({{"dir/", "content"}}), "folder entry with content"});
    // The first entry is an ordinary one. The test expects no output at all, so it must not have
    // been written by the time the second is refused.
    cases.push_back({"parent-segment", makeZip({{"container.data", kForm}, {"../x", "x"}}),
                     "outside the folder"});
    // Counting the segments gives one step down and two up, so the path ends one level above the
    // output folder although it starts inside it.
    cases.push_back({"nested-parent-segment", makeZip({{"a/../../x", "x"}}), "outside the folder"});
    cases.push_back({"absolute", makeZip({{"/tmp/evil", "x"}}), "absolute"});
    cases.push_back({"backslash", makeZip({{"images\\..\\..\\x", "x"}}), "backslash"});
    cases.push_back({"empty-name", makeZip({{"", "x"}}), "without a name"});
    // Nothing is left of this name once the "./" is dropped, so it counts as empty.
    cases.push_back({"dot-slash-only", makeZip({{"./", ""}}), "without a name"});
    cases.push_back({"control-character", makeZip({{"a\x1b[31m.txt", "x"}}), "control character"});
    // The explicit length of 3 keeps the NUL and the "b"; built from the bare literal, the string
    // would end after "a".
    cases.push_back({"nul-in-name", makeZip({{std::string("a\0b", 3), "x"}}), "NUL"});
    // 300 bytes are more than the 255 that common Linux file systems allow for one component.
    cases.push_back({"component-too-long", makeZip({{std::string(300, 'n'), "x"}}), "too long"});
    cases.push_back({"nested-too-deeply", makeZip({{deepName(70), "x"}}), "nested too deeply"});

    // The stream inflates to 10000 bytes where the entry declares 100. The next case is the
    // reverse, 100 bytes where 1000 are declared.
    cases.push_back({"expands-past-declared-size",
                     makeZip({{.name = "a.txt", .data = big, .method = 8, .size = 100}}),
                     "beyond its declared size"});
    cases.push_back({"shorter-than-declared",
                     makeZip({{.name = "a.txt", .data = hundred, .method = 8, .size = 1000}}),
                     "shorter than its declared size"});
    cases.push_back({"deflated-bad-crc",
                     makeZip({{.name = "a.txt", .data = big, .method = 8, .crc = 0x1234}}), "CRC"});
    cases.push_back(
        {"stored-bad-crc", makeZip({{.name = "a.txt", .data = "hello", .crc = 1}}), "CRC"});
    // Only the first 12 bytes of the stream are kept, so the input runs out before the final block
    // is complete.
    cases.push_back({"truncated-stream",
                     makeZip({{.name = "a.txt",
                               .data = big + hundred + "tail",
                               .method = 8,
                               .packed = deflateRaw(big + hundred + "tail").substr(0, 12)}}),
                     "ends early"});
    // The lowest three bits of the first 0xff byte mark a final block of type 3, which deflate
    // reserves, so decoding fails at the very start.
    cases.push_back(
        {"garbage-stream",
         makeZip({{.name = "a.txt", .data = "x", .method = 8, .packed = "\xff\xff\xff\xff"}}),
         "damaged compressed data"});
    cases.push_back(
        {"bytes-after-stream",
         makeZip({{.name = "a.txt", .data = big, .method = 8, .packed = deflateRaw(big) + "junk"}}),
         "after its end"});
    {
        // deflatedZeros fills in `crc`, so it has to run before the entry is put together. The
        // entry declares its 4 MiB truthfully, which leaves the ratio of unpacked to packed size
        // as the ground for refusal.
        std::uint32_t crc = 0;
        const std::string bomb = deflatedZeros(4u << 20, crc);
        cases.push_back({"ratio-bomb",
                         makeZip({{.name = "container.data",
                                   .data = "",
                                   .method = 8,
                                   .crc = crc,
                                   .size = 4u << 20,
                                   .packed = bomb}}),
                         "expands more than"});
    }
    return cases;
}

// The sound archives of the seed corpus.
std::vector<std::pair<std::string, std::string>> soundArchives()
{
    // The archives below must be accepted even where they come close to a refused one. In the data
    // descriptor case flag 8 announces that CRC and sizes follow the data, so the zeros in its
    // local header are no contradiction, unlike the wrong local CRC among the refused archives.
    // The DOS case has mode 0, which carries no file type.
    ZipBuilder zip64;
    zip64.add({"a.txt", "zip64"});
    return {
        {"sound-stored-and-deflated",
         makeZip({{"container.data", kForm},
                  {"common/", "", 040755},
                  {.name = "common/images/a.png", .data = std::string(3000, 'p'), .method = 8}})},
        {"sound-zip64", zip64.finishZip64()},
        {"sound-data-descriptor", makeZip({{.name = "a.txt",
                                            .data = "described later",
                                            .flags = 8,
                                            .localCrc = 0,
                                            .localSize = 0}})},
        {"sound-dos-host", makeZip({{.name = "a.txt", .data = "dos", .mode = 0, .host = 0}})},
        {"sound-empty", makeZip({})},
    };
}

// Archives and output folders share one temporary folder, so a look at its top level shows
// whatever an extraction created or left behind.
class ZipArchiveTest : public ::testing::Test {
protected:
    // Returns the full path for the calls under test. Loops pass the same name again on purpose,
    // which keeps the expected top-level names the same in each round.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = tmp.file(name);
        writeFile(path, bytes);
        return path;
    }

    // The top-level names of the temporary folder: scratch folders left
    // behind would show here.
    std::set<std::string> topNames() const
    {
        // A set, because directory iteration has no defined order.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    qvtest::TempDir tmp;
};

TEST_F(ZipArchiveTest, HostileArchivesAreRefusedAndWriteNothing)
{
    // When the variable is set, the test also exports its archives as seed files into that folder;
    // when it is unset the pointer is null and just the checks run.
    const char* corpus = std::getenv("QUORVEL_WRITE_ZIP_CORPUS");
    for (const HostileArchive& c : hostileArchives()) {
        SCOPED_TRACE(c.label);
        const std::string archive = write("hostile.zip", c.bytes);
        const std::string out = tmp.file("out");

        const qvzip::ExtractResult result = qvzip::extractArchive(archive, out);
        EXPECT_EQ(qvzip::ExtractStatus::Refused, result.status);
        EXPECT_NE(std::string::npos, result.reason.find(c.why)) << result.reason;
        // Neither "out" nor a scratch folder may exist, not even an empty one. This also leaves
        // the next round a clean start.
        EXPECT_EQ(std::set<std::string>({"hostile.zip"}), topNames());

        // Extracting, vetting and testing from memory must agree on the refusal, and vetting must
        // give the same reason as extracting.
        std::string reason;
        EXPECT_FALSE(qvzip::vetArchive(archive, false, reason));
        EXPECT_NE(std::string::npos, reason.find(c.why)) << reason;
        // The source is built from a pointer and a length, so `c.bytes` has to stay alive and
        // unchanged while it is in use.
        const qvzip::MemorySource memory(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(qvzip::ExtractStatus::Refused, qvzip::testArchive(memory).status);

        if (corpus)
            writeFile(std::string(corpus) + "/" + c.label + ".zip", c.bytes);
    }
    if (corpus)
        for (const auto& [label, bytes] : soundArchives())
            writeFile(std::string(corpus) + "/" + label + ".zip", bytes);
}

TEST_F(ZipArchiveTest, LinksAndDevicesAreListedByTheirModeWhateverTheHost)
{
    // Host 11 appears here in addition to the seven hosts of the refused links.
    for (unsigned host : {0u, 2u, 3u, 5u, 16u, 19u, 30u, 11u}) {
        SCOPED_TRACE(host);
        const std::string bytes =
            makeZip({{.name = "link", .data = "/etc/passwd", .mode = 0120777, .host = host},
                     {.name = "pipe", .data = "", .mode = 0010600, .host = host},
                     {.name = "plain", .data = "p", .mode = 0100600, .host = host},
                     {.name = "bare", .data = "b", .mode = 0, .host = host},
                     {.name = "folder", .data = "", .mode = 040755, .host = host}});
        const qvzip::MemorySource source(bytes.data(), bytes.size());
        std::vector<qvzip::ZipEntry> entries;
        std::string reason;
        ASSERT_TRUE(qvzip::readEntries(source, entries, reason)) << reason;
        // Must stop the test on a mismatch, since the checks below index the entries, in archive
        // order, up to 4.
        ASSERT_EQ(5u, entries.size());
        EXPECT_TRUE(entries[0].isSymlink);
        EXPECT_TRUE(entries[1].isSpecial);
        // Regular file, no mode at all, and folder: these three must raise no objection, or
        // ordinary archives would be refused.
        for (std::size_t i : {2u, 3u, 4u}) {
            EXPECT_FALSE(entries[i].isSymlink || entries[i].isSpecial) << entries[i].name;
            EXPECT_TRUE(qvzip::unsafeReason(entries[i]).empty()) << entries[i].name;
        }
        // The name has no trailing slash, so the mode alone makes this entry a folder.
        EXPECT_TRUE(entries[4].isDirectory);
        // An empty reason means no objection, so the link and the FIFO must each yield some text.
        EXPECT_NE("", qvzip::unsafeReason(entries[0]));
        EXPECT_NE("", qvzip::unsafeReason(entries[1]));
    }
}

TEST_F(ZipArchiveTest, SoundArchivesExtractAsTheyAre)
{
    for (const auto& [label, bytes] : soundArchives()) {
        SCOPED_TRACE(label);
        // Checked from memory first, then from a file, so both kinds of source are covered for
        // each sound archive.
        const qvzip::MemorySource memory(bytes.data(), bytes.size());
        EXPECT_TRUE(qvzip::testArchive(memory).ok()) << qvzip::testArchive(memory).reason;
        const std::string archive = write(label + ".zip", bytes);
        const qvzip::ExtractResult result = qvzip::extractArchive(archive, tmp.file(label));
        EXPECT_TRUE(result.ok()) << result.reason;
    }
    // treeOf marks folders with a trailing slash. The archive has an entry for "common/" but none
    // for "common/images/", so the extractor has to create that folder for the picture.
    EXPECT_EQ(std::vector<std::string>(
                  {"common/", "common/images/", "common/images/a.png", "container.data"}),
              treeOf(tmp.file("sound-stored-and-deflated")));
    EXPECT_EQ(std::string(3000, 'p'),
              readFile(tmp.file("sound-stored-and-deflated/common/images/a.png")));
    EXPECT_EQ("zip64", readFile(tmp.file("sound-zip64/a.txt")));
    EXPECT_EQ("described later", readFile(tmp.file("sound-data-descriptor/a.txt")));
    EXPECT_EQ("dos", readFile(tmp.file("sound-dos-host/a.txt")));
    // An archive without entries is a success: the output folder is created and stays empty.
    EXPECT_TRUE(treeOf(tmp.file("sound-empty")).empty());
    EXPECT_TRUE(fs::is_directory(tmp.file("sound-empty")));
}

TEST_F(ZipArchiveTest, ArchivesOfTheZipProgramExtractWithTheirTimes)
{
    writeFile(tmp.file("in/container.data"), kForm);
    writeFile(tmp.file("in/common/images/photo.png"), std::string(50000, 'z') + "end");
    // The name is full of pattern characters and must come through the round trip literally.
    writeFile(tmp.file("in/[odd] *name?.txt"), "odd");
    fs::create_directories(tmp.file("in/empty"));
    // An even number of seconds, which the two-second steps of a ZIP entry's DOS time can also
    // represent.
    setMTime(tmp.file("in/container.data"), 1500000000);
    // Gives the source file an execute bit; without it the permission check further down would
    // pass whatever the extractor did.
    fs::permissions(tmp.file("in/container.data"), fs::perms::owner_all);
    for (const std::string variant : {"", "-fz"}) {
        SCOPED_TRACE(variant.empty() ? "plain" : "ZIP64");
        const std::string archive = tmp.file("made" + variant + ".zip");
        std::vector<std::string> argv{"/usr/bin/zip", "-r", "-q"};
        // An empty string must not be pushed: zip would receive it as an argument of its own.
        if (!variant.empty())
            argv.push_back(variant);
        argv.push_back(archive);
        argv.push_back(".");
        qvdesktop::ProcessOptions options;
        // zip runs inside the folder and packs ".", so the stored names are relative to it and the
        // two trees can be compared directly.
        options.workingDir = tmp.file("in");
        ASSERT_TRUE(qvdesktop::spawnAndWait(argv, options).succeeded());

        const std::string out = tmp.file("out" + variant);
        const qvzip::ExtractResult result = qvzip::extractArchive(archive, out);
        ASSERT_TRUE(result.ok()) << result.reason;
        EXPECT_EQ(treeOf(tmp.file("in")), treeOf(out));
        for (const std::string& file : treeOf(out)) {
            // Folders end in a slash and have no content to read; the comparison of the trees has
            // covered them already.
            if (file.back() != '/') {
                EXPECT_EQ(readFile(tmp.file("in/" + file)), readFile(out + "/" + file)) << file;
            }
        }
        struct stat st;
        ASSERT_EQ(0, ::stat((out + "/container.data").c_str(), &st));
        EXPECT_EQ(1500000000, st.st_mtime);
        // Permissions from outside are not taken over: no executable files.
        EXPECT_EQ(0u, st.st_mode & 0111);
        std::string reason;
        EXPECT_TRUE(qvzip::vetArchive(archive, true, reason)) << reason;
    }
}

TEST_F(ZipArchiveTest, TheFilterChoosesWhatIsWrittenAndEverythingIsVetted)
{
    const std::string archive = write("theme.zip", makeZip({{"descriptor.json", "{}"},
                                                            {"Resources/a.png", "a"},
                                                            {"Resources/more/b.png", "b"},
                                                            {"theme/theme.css", "css"}}));
    const auto result =
        qvzip::extractArchive(archive, tmp.file("pictures"), [](const std::string& name) {
            // rfind with position 0 can match only at the start, so this tests for the prefix. The
            // prefix stays part of the written path, as the expected tree shows.
            return name.rfind("Resources/", 0) == 0;
        });
    ASSERT_TRUE(result.ok()) << result.reason;
    EXPECT_EQ(std::vector<std::string>(
                  {"Resources/", "Resources/a.png", "Resources/more/", "Resources/more/b.png"}),
              treeOf(tmp.file("pictures")));

    // A hostile entry outside the chosen ones refuses the whole archive.
    const std::string hostile = write(
        "hostile.zip", makeZip({{"descriptor.json", "{}"},
                                {.name = "Resources", .data = "/", .mode = 0120777, .host = 16}}));
    // The filter picks only descriptor.json, yet the link named "Resources" must still lead to a
    // refusal, and the output folder must not appear.
    EXPECT_EQ(qvzip::ExtractStatus::Refused,
              qvzip::extractArchive(hostile, tmp.file("descriptor"), [](const std::string& name) {
                  return name == "descriptor.json";
              }).status);
    EXPECT_FALSE(fs::exists(tmp.file("descriptor")));
}

TEST_F(ZipArchiveTest, LimitsAreCheckedBeforeAnythingIsWritten)
{
    std::uint32_t crc = 0;
    // 20000 zeros shrink to a tiny stream, far below a tenth of their size, which the ratio row
    // needs to exceed its factor of 10.
    const std::string zeros = deflatedZeros(20000, crc);
    struct Row {
        const char* label;
        std::string bytes;
        qvzip::ExtractLimits limits;
        const char* why;
    };
    // Each row lowers the limit it is about and leaves the others at their defaults: four entries
    // against 3, 1200 bytes in total against 1000, and 20000 unpacked bytes against a ratio of 10.
    const std::vector<Row> rows = {
        {"entries",
         makeZip({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}),
         {.maxEntries = 3},
         "more than 3 entries"},
        {"total",
         makeZip({{"a", std::string(600, 'a')}, {"b", std::string(600, 'b')}}),
         {.maxTotalBytes = 1000},
         "larger than"},
        {"ratio",
         makeZip(
             {{.name = "a", .data = "", .method = 8, .crc = crc, .size = 20000, .packed = zeros}}),
         {.ratioFloor = 1000, .maxRatio = 10},
         "expands more than 10 times"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string archive = write("limited.zip", row.bytes);
        // The empty braces stand for no filter; they are needed to reach the limits parameter
        // behind it.
        const qvzip::ExtractResult refused =
            qvzip::extractArchive(archive, tmp.file("out"), {}, row.limits);
        EXPECT_EQ(qvzip::ExtractStatus::Refused, refused.status);
        EXPECT_NE(std::string::npos, refused.reason.find(row.why)) << refused.reason;
        EXPECT_EQ(std::set<std::string>({"limited.zip"}), topNames());
        // Within the default limits the same archive is fine.
        EXPECT_TRUE(qvzip::extractArchive(archive, tmp.file("out")).ok());
        // The next round expects limited.zip alone at the top level, and extracting into a folder
        // that has content fails.
        fs::remove_all(tmp.file("out"));
    }
}

TEST_F(ZipArchiveTest, AGibibyteFromAMegabyteIsRefusedWithoutInflating)
{
    std::uint32_t crc = 0;
    const std::string packed = deflatedZeros(1ull << 30, crc);
    // Confirms that the file really is small: deflate shrinks zeros by about a thousand to one, so
    // a gibibyte takes roughly one megabyte.
    ASSERT_LT(packed.size(), 2u << 20);
    const std::string archive = write("bomb.qv", makeZip({{.name = "container.data",
                                                           .data = "",
                                                           .method = 8,
                                                           .crc = crc,
                                                           .size = 1u << 30,
                                                           .packed = packed}}));
    const qvzip::ExtractResult result = qvzip::extractArchive(archive, tmp.file("out"));
    EXPECT_EQ(qvzip::ExtractStatus::Refused, result.status);
    // The declared 1 GiB exceeds the limit on the total size, and that is the reason expected
    // here, not the ratio that stops the 4 MiB case above.
    EXPECT_NE(std::string::npos, result.reason.find("larger than 512 MB")) << result.reason;
    EXPECT_EQ(std::set<std::string>({"bomb.qv"}), topNames());
}

TEST_F(ZipArchiveTest, AFifoOrFolderGivenAsArchiveIsRefusedAtOnce)
{
    ASSERT_EQ(0, ::mkfifo(tmp.file("form.qv").c_str(), 0600));
    fs::create_directories(tmp.file("folder.qv"));
    // missing.qv is never created, so a path that does not exist is held to the same result as the
    // FIFO and the folder.
    for (const char* name : {"form.qv", "folder.qv", "missing.qv"}) {
        SCOPED_TRACE(name);
        const std::string archive = tmp.file(name);
        const std::string out = tmp.file("out");
        // Opening a FIFO for reading waits for a writer: a regression ends
        // with the alarm instead of hanging the tests.
        EXPECT_EQ(0, inChildWithDeadline([&] {
                      std::vector<qvzip::ZipEntry> entries;
                      std::string reason;
                      const qvzip::ExtractResult result = qvzip::extractArchive(archive, out);
                      // The status must be Refused, not WriteFailed, and the other two ways of
                      // opening the archive must fail as well.
                      const bool refused = result.status == qvzip::ExtractStatus::Refused &&
                                           !qvzip::vetArchive(archive, false, reason) &&
                                           !qvzip::readEntries(archive, entries, reason);
                      // The child reports through its return value: 0 if all three calls refused
                      // and no output exists, 1 otherwise.
                      return refused && !fs::exists(out) ? 0 : 1;
                  }));
    }
}

TEST_F(ZipArchiveTest, ArchiveNamesAreNeverPatterns)
{
    // Read as a pattern, each first name would match its partner: "[v2]" stands for one character,
    // "v" or "2", so "Order [v2].qv" matches "Order 2.qv".
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"Order [v2].qv", "Order 2.qv"}, {"Order*.qv", "Order-x.qv"}, {"Order?.qv", "Order1.qv"}};
    for (const auto& [name, lookAlike] : pairs) {
        SCOPED_TRACE(name);
        // The look-alike exists beforehand and holds other content, so opening the wrong file
        // shows up in the comparison with kForm.
        write(lookAlike, makeZip({{"container.data", "the other form"}}));
        const std::string archive = write(name, makeZip({{"container.data", kForm}}));
        const std::string out = tmp.file("out");
        // Clears the output of the previous round, since a folder with content is not extracted
        // into. In the first round there is nothing to remove, which is no error.
        fs::remove_all(out);
        const qvzip::ExtractResult result = qvzip::extractArchive(archive, out);
        ASSERT_TRUE(result.ok()) << result.reason;
        EXPECT_EQ(kForm, readFile(out + "/container.data"));
    }
}

TEST_F(ZipArchiveTest, WriteFailuresAreToldApartFromRefusals)
{
    const std::string archive = write(
        "big.zip", makeZip({{.name = "big.bin", .data = std::string(200000, 'b'), .method = 8}}));
    {
        // The limit lasts to the end of this block. The archive was written before it, and the
        // extraction of 200000 bytes at the end of the test needs it lifted again.
        ScopedFileSizeLimit limit(4096);
        const qvzip::ExtractResult result = qvzip::extractArchive(archive, tmp.file("out"));
        EXPECT_EQ(qvzip::ExtractStatus::WriteFailed, result.status);
        EXPECT_EQ(EFBIG, result.error);
    }
    // The failure came in the middle of writing, yet no partial output or scratch folder may
    // remain.
    EXPECT_EQ(std::set<std::string>({"big.zip"}), topNames());

    // The folder to extract into has gone (a removed cache folder).
    const qvzip::ExtractResult missing = qvzip::extractArchive(archive, tmp.file("gone/out"));
    EXPECT_EQ(qvzip::ExtractStatus::WriteFailed, missing.status);
    EXPECT_EQ(ENOENT, missing.error);

    // Something is in the way: it stays as it was.
    writeFile(tmp.file("busy/mine.txt"), "mine");
    // The folder already has a file in it, so the extraction fails as a whole and adds nothing
    // beside it.
    const qvzip::ExtractResult busy = qvzip::extractArchive(archive, tmp.file("busy"));
    EXPECT_EQ(qvzip::ExtractStatus::WriteFailed, busy.status);
    EXPECT_EQ(std::vector<std::string>({"mine.txt"}), treeOf(tmp.file("busy")));

    // An empty folder is taken over.
    fs::create_directories(tmp.file("empty"));
    EXPECT_TRUE(qvzip::extractArchive(archive, tmp.file("empty")).ok());
    EXPECT_EQ(200000u, fs::file_size(tmp.file("empty/big.bin")));
    EXPECT_EQ(std::set<std::string>({"big.zip", "busy", "empty"}), topNames());
}

} // namespace
