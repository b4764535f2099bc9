/*
 * Drives FileSystem through the life of an email template and checks the results on disk. A
 * template is a set of files sharing one stem, the key: an HTML file or a .qve archive, with an
 * optional .txt that holds the display name. Templates lie in the Notifications or Confirmations
 * folder. Importing or creating one adds files there under a free key, the listing returns its
 * path and name, and applying that path replaces the matching working folder. Packing goes the
 * other way, from the working folder to an archive that can be imported again. Tests that use the
 * working folder call newTempDir first.
 */
#include "FileOps.h"
#include "FileSystem.h"
#include "PlatformTestSupport.h"
#include "ZipArchive.h"

#include <chrono>
#include <set>
#include <thread>

using namespace qvplatformtest;

namespace {

// The name.txt inside becomes the display name when the archive is imported. The nested
// images/logo.png is there so that unpacking has to create a folder as well as plain files.
const std::vector<RawEntry> kWelcomeArchive = {{"email.html", "<p>Welcome [name]</p>"},
                                               {"email.tlv", "{\"design\":1}"},
                                               {"elements.json", "[]"},
                                               {"name.txt", "Warm Welcome"},
                                               {"images/logo.png", "PNG"}};

// Gives the tests the two pairs of folders that the boolean argument of the FileSystem calls
// chooses between. True means Notifications and the working folder "notification"; false means
// Confirmations and the working folder "autoresponse", whose name does not follow that of its
// template folder.
class EmailTest : public PlatformTest {
protected:
    std::string notifications() const { return userDir() + "/Notifications"; }
    std::string confirmations() const { return userDir() + "/Confirmations"; }
    std::string workNotification() const { return workDir() + "/notification"; }
    std::string workAutoResponse() const { return workDir() + "/autoresponse"; }

    // Asks unzip for the bare member names, one per line, so the check does not rest on the
    // application's own archive code. The set makes the comparison independent of member order,
    // but it also merges a name that occurs twice.
    std::set<std::string> zipListing(const std::string& archive)
    {
        std::vector<std::string> lines = outputLines("unzip", {"-Z1", archive});
        return std::set<std::string>(lines.begin(), lines.end());
    }

    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so text passed here has
    // to be valid or the test would compare against nothing.
    static wxString w(const std::string& text) { return wxString::FromUTF8(text); }
};

TEST_F(EmailTest, ListingGivesOneRecordPerKeyWithItsNameAndOrigin)
{
    FileSystem files("en");
    // The fixture ships "basic.html" for notifications.
    writeFile(notifications() + "/Offer.html", "<p>offer</p>");
    // Offer now exists as HTML and as an archive. Both have the stem "Offer", so the listing must
    // give one record, and the archive's path is the one expected to stay in it.
    writeFile(notifications() + "/Offer.qve", makeZip(kWelcomeArchive));
    writeFile(notifications() + "/Offer.txt", "Special Offer");
    writeFile(notifications() + "/Plain.html", "<p>plain</p>");
    writeFile(notifications() + "/Empty.html", "<p>empty</p>");
    // A name file that is present but empty counts as no name, so the record is expected to show
    // the key "Empty".
    writeFile(notifications() + "/Empty.txt", "");
    // There is no Upper.txt, and the expected name is "Upper" although the archive's own name.txt
    // says "Warm Welcome". The listing takes names from the file beside the template and not from
    // inside the archive.
    writeFile(notifications() + "/Upper.QVE", makeZip(kWelcomeArchive));
    writeFile(notifications() + "/notes.txt", "a name file without template");
    writeFile(notifications() + "/readme.md", "not a template");
    writeFile(confirmations() + "/Thanks.html", "<p>thanks</p>");

    const std::map<wxString, TLVTemplate> list = files.getTLVTemplatesInfo(true);

    struct Row {
        const char* key;
        const char* file;
        const char* name;
        bool isFromTLV;
        bool fromBundle;
    };
    // The rows must stand in the map's order, because the loop walks both together. wxString
    // compares with regard to case, so the capitals come first and "basic" comes last. A new
    // template file above needs its row in the right place here.
    const Row rows[] = {
        {"Empty", "Empty.html", "Empty", false, false},
        {"Offer", "Offer.qve", "Special Offer", true, false}, // listed after Offer.html
        {"Plain", "Plain.html", "Plain", false, false},
        {"Upper", "Upper.QVE", "Upper", true, false},
        {"basic", "basic.html", "basic", false, true},
    };
    // This has to stop the test on a mismatch, since the loop below advances the iterator once per
    // row without testing for the end of the map.
    ASSERT_EQ(std::size(rows), list.size());
    auto it = list.begin();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.key, it->first);
        EXPECT_EQ(w(notifications() + "/" + row.file), it->second.path);
        EXPECT_EQ(row.name, it->second.name);
        EXPECT_EQ(row.isFromTLV, it->second.isFromTLV);
        EXPECT_EQ(row.fromBundle, it->second.fromBundle);
        ++it;
    }

    // The other kind lists its own folder.
    const std::map<wxString, TLVTemplate> confirm = files.getTLVTemplatesInfo(false);
    // The keys differ only in case and still make two records: the user's "Thanks" does not
    // replace the bundled "thanks".
    EXPECT_EQ(std::vector<wxString>({"Thanks", "thanks"}), [&] {
        std::vector<wxString> keys;
        for (const auto& [key, record] : confirm)
            keys.push_back(key);
        return keys;
    }());
    EXPECT_TRUE(confirm.at("thanks").fromBundle);
    EXPECT_FALSE(confirm.at("Thanks").fromBundle);
}

TEST_F(EmailTest, ImportCopiesTheArchiveUnderAFreeKeyWithItsName)
{
    FileSystem files("en");
    const std::string download = tmp.file("downloads/Welcome.qve");
    writeFile(download, makeZip(kWelcomeArchive));

    // The import returns the key and leaves two files: an unchanged copy of the archive, and a
    // .txt filled from the name.txt inside it. The listing then reads its name from that .txt.
    EXPECT_EQ("Welcome", files.importEmail(w(download), true));
    EXPECT_EQ(readFile(download), readFile(notifications() + "/Welcome.qve"));
    EXPECT_EQ("Warm Welcome", readFile(notifications() + "/Welcome.txt"));
    EXPECT_EQ("Warm Welcome", files.getTLVTemplatesInfo(true).at("Welcome").name);

    // Importing the same file again does not overwrite the first copy. "Welcome" is taken, so the
    // second import gets "Welcome(1)" and the third, with both taken, "Welcome(2)". The display
    // name stays the same for all three.
    EXPECT_EQ("Welcome(1)", files.importEmail(w(download), true));
    EXPECT_EQ("Welcome(2)", files.importEmail(w(download), true));
    EXPECT_EQ(readFile(download), readFile(notifications() + "/Welcome(2).qve"));
    EXPECT_EQ("Warm Welcome", readFile(notifications() + "/Welcome(2).txt"));

    // A key held by an HTML template is taken too: both would list as one.
    writeFile(confirmations() + "/Promo.html", "<p>promo</p>");
    const std::string promo = tmp.file("downloads/Promo.qve");
    writeFile(promo, makeZip({{"email.html", "<p>promo archive</p>"}}));
    EXPECT_EQ("Promo(1)", files.importEmail(w(promo), false));
    // Without a name file inside, the name file is empty and the key shows.
    EXPECT_EQ("", readFile(confirmations() + "/Promo(1).txt"));
    EXPECT_EQ("Promo(1)", files.getTLVTemplatesInfo(false).at("Promo(1)").name);
    EXPECT_TRUE(files.getTLVTemplatesInfo(false).at("Promo(1)").isFromTLV);
}

TEST_F(EmailTest, ImportRefusesWhatIsNoSoundTemplateArchive)
{
    const std::string outside = tmp.file("outside");
    // The first four cases lack a usable email.html at the top of an archive. The last three do
    // have one, so they must be refused because of another entry: a path that climbs out, an
    // absolute path, or a link followed by a file to be written through it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not an archive", "<html>just a page</html>"},
        {"no email.html", makeZip({{"name.txt", "Nameless"}, {"email.tlv", "{}"}})},
        {"email.html is a folder", makeZip({{"email.html/", ""}, {"email.html/x", "x"}})},
        {"empty archive", makeZip({})},
        {"parent segment", makeZip({{"email.html", "x"}, {"../../../../../evil.html", "x"}})},
        {"absolute", makeZip({{"email.html", "x"}, {outside + "/evil.html", "x"}})},
        {"symbolic link",
         makeZip({{"email.html", "x"}, {"images", outside, 0120777}, {"images/evil.html", "x"}})},
    };
    FileSystem files("en");
    // Taken before the loop and compared after each case, so a refused import may leave neither an
    // archive nor a name file behind, not even an empty one.
    const std::vector<std::string> before = treeOf(notifications());
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        // Emptied for each case, so that a file written by one case cannot be blamed on the next.
        fs::remove_all(outside);
        fs::create_directories(outside);
        const std::string download = tmp.file("downloads/Bad.qve");
        writeFile(download, bytes);

        EXPECT_EQ("", files.importEmail(w(download), true));

        EXPECT_EQ(before, treeOf(notifications()));
        EXPECT_TRUE(treeOf(outside).empty());
        // Where a climbing path would end up depends on the folder it is unpacked in, so the whole
        // temporary tree is searched by file name instead of one expected place.
        for (const auto& entry : fs::recursive_directory_iterator(tmp.path()))
            EXPECT_NE("evil.html", entry.path().filename().string()) << entry.path();
    }
    // A path with no file behind it gives the same empty key as a bad archive, so callers have a
    // single failure value to test.
    EXPECT_EQ("", files.importEmail(w(tmp.file("downloads/missing.qve")), true));
    EXPECT_EQ(before, treeOf(notifications()));
}

TEST_F(EmailTest, ApplyMakesTheTemplateTheWorkingEmail)
{
    FileSystem files("en");
    files.newTempDir();
    writeFile(notifications() + "/Plain.html", "<p>plain</p>");
    writeFile(notifications() + "/Welcome.qve", makeZip(kWelcomeArchive));
    writeFile(notifications() + "/Shout.QVE", makeZip({{"email.html", "<p>LOUD</p>"}}));
    // Left over from another template on purpose. Plain.html brings no email.tlv, so if applying
    // only copied over the folder, this design would remain beside an email it does not belong to.
    writeFile(workNotification() + "/email.tlv", "an earlier design");

    EXPECT_TRUE(files.applyEmail(w(notifications() + "/Plain.html"), true));
    EXPECT_EQ(std::vector<std::string>({"email.html"}), treeOf(workNotification()));
    EXPECT_EQ("<p>plain</p>", readFile(workNotification() + "/email.html"));

    EXPECT_TRUE(files.applyEmail(w(notifications() + "/Welcome.qve"), true));
    // The comparison covers order too, and treeOf marks folders with a trailing slash. The archive
    // has no entry for "images/" itself; the folder comes from the path of the logo.
    EXPECT_EQ(std::vector<std::string>({"elements.json", "email.html", "email.tlv", "images/",
                                        "images/logo.png", "name.txt"}),
              treeOf(workNotification()));
    EXPECT_EQ("<p>Welcome [name]</p>", readFile(workNotification() + "/email.html"));

    // An archive is an archive whatever the case of its extension.
    files.applyEmail(w(notifications() + "/Shout.QVE"), true);
    // The Welcome template was applied just before, so its design, elements, name and images must
    // all be gone again, leaving only the one file that Shout.QVE holds.
    EXPECT_EQ(std::vector<std::string>({"email.html"}), treeOf(workNotification()));
    EXPECT_EQ("<p>LOUD</p>", readFile(workNotification() + "/email.html"));

    // The confirmation kind has its own working folder.
    files.applyEmail(w(notifications() + "/Plain.html"), false);
    EXPECT_EQ("<p>plain</p>", readFile(workAutoResponse() + "/email.html"));
    EXPECT_EQ("<p>LOUD</p>", readFile(workNotification() + "/email.html"));
}

// What a template gives as its email is read beside the working email,
// which holds the open project's own until a template is applied.
TEST_F(EmailTest, TemplateHtmlIsReadWithoutTouchingTheWorkingEmail)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string outside = tmp.file("outside");
    fs::create_directories(outside);
    writeFile(notifications() + "/Plain.html", "<p>plain</p>");
    writeFile(notifications() + "/Welcome.qve", makeZip(kWelcomeArchive));
    // The entry name "./email.html" means the same file as "email.html" and has to be found as
    // such, although the two strings differ.
    writeFile(notifications() + "/Dotted.qve", makeZip({{"./email.html", "<p>dotted</p>"}}));
    writeFile(notifications() + "/Nameless.qve", makeZip({{"name.txt", "no email"}}));
    writeFile(notifications() + "/Evil.qve",
              makeZip({{"email.html", "x"}, {"../../evil.html", "x"}}));
    writeFile(workNotification() + "/email.html", "in use");
    writeFile(workNotification() + "/email.tlv", "the project's design");
    // Covers the whole working folder and not just "notification", so a scratch folder left behind
    // by reading an archive would show up as well.
    const std::vector<std::string> workingBefore = treeOf(workDir());

    const struct {
        const char* file;
        bool read;
        const char* html;
    } rows[] = {
        {"Plain.html", true, "<p>plain</p>"},  {"Welcome.qve", true, "<p>Welcome [name]</p>"},
        {"Dotted.qve", true, "<p>dotted</p>"}, {"Nameless.qve", false, "untouched"},
        {"Evil.qve", false, "untouched"},      {"Missing.qve", false, "untouched"},
        {"Missing.html", false, "untouched"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // Set anew for each row. When the call returns false the variable must still hold this
        // text, so a caller keeps its earlier value on failure.
        wxString html = "untouched";
        EXPECT_EQ(row.read, files.getTLVTemplateHtml(w(notifications() + "/" + row.file), html));
        EXPECT_EQ(row.html, html);
        EXPECT_EQ(workingBefore, treeOf(workDir()));
        EXPECT_EQ("in use", readFile(workNotification() + "/email.html"));
        EXPECT_TRUE(treeOf(outside).empty());
    }
}

TEST_F(EmailTest, ApplyNeverUnpacksAHostileArchive)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string outside = tmp.file("outside");
    fs::create_directories(outside);
    writeFile(notifications() + "/Evil.qve",
              makeZip({{"email.html", "x"}, {"../../evil.html", "x"}}));
    writeFile(
        notifications() + "/Link.qve",
        makeZip({{"email.html", "x"}, {"images", outside, 0120777}, {"images/evil.html", "x"}}));
    // Applying replaces the folder's content, so the template has to be judged before the old
    // email is removed. This text shows whether that order was kept.
    writeFile(workNotification() + "/email.html", "in use");

    const std::vector<std::string> workingBefore = qvfiles::listNames(workDir());
    for (const char* name : {"Evil.qve", "Link.qve", "Missing.qve", "Missing.html"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files.applyEmail(w(notifications() + "/" + name), true));
        // The email in use stays, and nothing is left beside it.
        EXPECT_EQ(std::vector<std::string>({"email.html"}), treeOf(workNotification()));
        EXPECT_EQ("in use", readFile(workNotification() + "/email.html"));
        EXPECT_EQ(workingBefore, qvfiles::listNames(workDir()));
        EXPECT_TRUE(treeOf(outside).empty());
        EXPECT_FALSE(fs::exists(workDir() + "/evil.html"));
    }
}

TEST_F(EmailTest, LinkedTemplatesNeverReadOrTouchTheUsersFiles)
{
    // A file of the user's beside the working folder, which a template's
    // "email.html" once linked to and the notification body then showed.
    const std::string secret = perProcessDir() + "/secret.txt";
    writeFile(secret, "the user's secret");

    std::vector<std::pair<std::string, std::string>> cases;
    // The same link is packed once for each host value, because the refusal must not depend on
    // which system the archive claims to come from. The entry's data is the path of the secret, as
    // an archive stores a link's target as its content.
    for (unsigned host : {2u, 3u, 5u, 16u, 19u, 30u}) {
        cases.push_back(
            {"email.html link made by host " + std::to_string(host),
             makeZip({{.name = "email.html", .data = secret, .mode = 0120777, .host = host},
                      {"name.txt", "Linked"}})});
    }
    cases.push_back(
        {"hidden second directory",
         withHiddenDirectory({"name.txt", "Hidden"},
                             {.name = "email.html", .data = secret, .mode = 0120777, .host = 16})});
    cases.push_back({"FIFO email.html",
                     makeZip({{.name = "email.html", .data = "", .mode = 0010644, .host = 0}})});

    FileSystem files("en");
    files.newTempDir();
    const std::vector<std::string> before = treeOf(notifications());
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        const std::string download = tmp.file("downloads/Linked.qve");
        writeFile(download, bytes);
        EXPECT_EQ("", files.importEmail(w(download), true));
        EXPECT_EQ(before, treeOf(notifications()));

        // Placed in the folder by other means, it is never applied.
        writeFile(notifications() + "/Placed.qve", bytes);
        // Written again for each case, so the check after applyEmail starts from a known email
        // whatever the case before it did.
        writeFile(workNotification() + "/email.html", "in use");
        EXPECT_FALSE(files.applyEmail(w(notifications() + "/Placed.qve"), true));
        EXPECT_EQ("in use", readFile(workNotification() + "/email.html"));
        // The placed copy must go before the next round, where the folder is again compared with
        // the listing taken before the loop.
        fs::remove(notifications() + "/Placed.qve");

        EXPECT_EQ("the user's secret", readFile(secret));
        for (const auto& entry : fs::recursive_directory_iterator(tmp.path())) {
            EXPECT_FALSE(entry.is_symlink()) << entry.path();
            // The secret file itself holds the text and has to be left out, and folders have no
            // content to search. Any other file with the text would mean that a link was followed
            // and its target copied.
            if (entry.is_regular_file() && entry.path() != secret) {
                EXPECT_EQ(std::string::npos, readFile(entry.path()).find("the user's secret"))
                    << entry.path();
            }
        }
    }
    // A sound template still imports.
    writeFile(tmp.file("downloads/Welcome.qve"), makeZip(kWelcomeArchive));
    // Guards against a check so strict that it turns everything away, which would let all the
    // cases above pass.
    EXPECT_EQ("Welcome", files.importEmail(w(tmp.file("downloads/Welcome.qve")), true));
}

TEST_F(EmailTest, AFifoNamedLikeATemplateIsRefusedAtOnce)
{
    FileSystem files("en");
    files.newTempDir();
    const std::string fifo = tmp.file("downloads/Stuck.qve");
    // mkfifo does not create parent folders and fails if they are absent, so both are made first.
    // The results are asserted because a missing file is refused too, and the test would then pass
    // without ever meeting a FIFO.
    fs::create_directories(tmp.file("downloads"));
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    fs::create_directories(notifications());
    ASSERT_EQ(0, ::mkfifo((notifications() + "/Stuck.qve").c_str(), 0600));
    // Opening a FIFO for reading waits for a writer: a regression ends with
    // the alarm instead of hanging the tests.
    EXPECT_EQ(0, inChildWithDeadline([&] {
                  const wxString key = files.importEmail(w(fifo), true);
                  files.applyEmail(w(notifications() + "/Stuck.qve"), true);
                  return key.empty() && treeOf(workNotification()).empty() ? 0 : 1;
              }));
}

TEST_F(EmailTest, NewTemplatesTakeTheFirstFreeName)
{
    FileSystem files("en");
    // The rows build on each other, since each leaves files that the next one meets. By the sixth
    // row "custom-code" and "custom-code(1)" are taken in Notifications, which gives
    // "custom-code(2)". The ".." row gets the plain "custom-code" because Confirmations has its
    // own set of keys. Reordering rows changes the expected keys.
    const struct {
        const char* stem;
        bool isNotification;
        const char* key;
    } rows[] = {
        {"", true, "custom-code"},
        {"", true, "custom-code(1)"},
        {"Promo", true, "Promo"},
        {"Promo", true, "Promo(1)"},
        {"Survey", false, "Survey"},
        // The stem names a file of the template folder and nothing else.
        {"../../escape", true, "custom-code(2)"},
        {"..", false, "custom-code"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const std::string html = std::string("<p>") + row.key + "</p>";
        // The display name and the stem are separate arguments: the name goes into the .txt file,
        // while the stem only decides the key.
        const wxString key = files.newEmailTemplate(w(std::string("Name of ") + row.key), w(html),
                                                    row.stem, row.isNotification);
        EXPECT_EQ(row.key, key);
        const std::string folder = row.isNotification ? notifications() : confirmations();
        EXPECT_EQ(html, readFile(folder + "/" + row.key + ".html"));
        EXPECT_EQ(std::string("Name of ") + row.key, readFile(folder + "/" + row.key + ".txt"));
    }
    // A stem with a path in it falls back to the default one. This search makes sure that it did
    // not also create a file under the name at its end.
    for (const auto& entry : fs::recursive_directory_iterator(tmp.path()))
        EXPECT_NE("escape.html", entry.path().filename().string()) << entry.path();

    // An archive holding the key counts as taken.
    writeFile(notifications() + "/Offer.qve", makeZip(kWelcomeArchive));
    EXPECT_EQ("Offer(1)", files.newEmailTemplate("Offer", "<p>o</p>", "Offer", true));
    EXPECT_EQ("<p>o</p>", readFile(notifications() + "/Offer(1).html"));
    // Creating "Offer(1)" must leave the record of the existing archive as it was.
    EXPECT_TRUE(files.getTLVTemplatesInfo(true).at("Offer").isFromTLV);

    // UTF-8 names and bodies go out as UTF-8.
    EXPECT_EQ("custom-code(3)",
              files.newEmailTemplate(w("Caf\xC3\xA9"), w("<p>\xE2\x82\xAC</p>"), "", true));
    // The rows above used up "custom-code", "(1)" and "(2)" in this folder, hence "(3)". The
    // expected bytes are two for the accented letter and three for the euro sign, so writing in a
    // local single-byte encoding would fail here.
    EXPECT_EQ("Caf\xC3\xA9", readFile(notifications() + "/custom-code(3).txt"));
    EXPECT_EQ("<p>\xE2\x82\xAC</p>", readFile(notifications() + "/custom-code(3).html"));
}

TEST_F(EmailTest, RenameWritesTheNameFileAndRemoveDeletesEveryFileOfTheKey)
{
    FileSystem files("en");
    files.newTempDir();
    writeFile(notifications() + "/Offer.html", "<p>offer</p>");
    writeFile(notifications() + "/Offer.qve", makeZip(kWelcomeArchive));
    writeFile(notifications() + "/Offer.txt", "Old");
    // "Offers" begins with "Offer" but is another key, so removal has to compare the whole stem
    // and not a prefix.
    writeFile(notifications() + "/Offers.html", "<p>another key</p>");
    writeFile(notifications() + "/Shout.QVE", makeZip(kWelcomeArchive));
    writeFile(workNotification() + "/name.txt", "Old");

    // The name is written to the .txt file next to the given path, whichever file of the key that
    // path names. The next call passes the working folder's name.txt itself, which is then the
    // file written.
    files.setTLVTemplateName(w(notifications() + "/Offer.qve"), w("Caf\xC3\xA9 Offer"));
    files.setTLVTemplateName(files.pathTo(PathTempNotificationName, false), "New");
    // No Plain.html exists here. The name file is written all the same, so the call does not
    // require the template to be present.
    files.setTLVTemplateName(w(notifications() + "/Plain.html"), "Plain");

    EXPECT_EQ("Caf\xC3\xA9 Offer", readFile(notifications() + "/Offer.txt"));
    EXPECT_EQ("New", readFile(workNotification() + "/name.txt"));
    EXPECT_EQ("Plain", readFile(notifications() + "/Plain.txt"));
    EXPECT_EQ(w("Caf\xC3\xA9 Offer"), files.getTLVTemplatesInfo(true).at("Offer").name);

    // Only the archive's path is given, yet Offer.html and Offer.txt have to go as well. If the
    // HTML file stayed, the key would return in the next listing as an HTML template.
    files.removeTLVTemplate(w(notifications() + "/Offer.qve"));
    files.removeTLVTemplate(w(notifications() + "/Shout.QVE"));

    for (const char* gone : {"Offer.html", "Offer.qve", "Offer.txt", "Shout.QVE"})
        EXPECT_FALSE(fs::exists(notifications() + "/" + gone)) << gone;
    EXPECT_TRUE(fs::exists(notifications() + "/Offers.html"));
    EXPECT_TRUE(fs::exists(notifications() + "/Plain.txt"));
    // Uses count because at() would throw for a key that is rightly absent.
    EXPECT_EQ(0u, files.getTLVTemplatesInfo(true).count("Offer"));
}

TEST_F(EmailTest, CompressPacksTheWorkingFolderAfreshAndImportsLikeAnyArchive)
{
    FileSystem files("en");
    files.newTempDir();
    writeFile(workNotification() + "/email.html", "<p>designed</p>");
    writeFile(workNotification() + "/email.tlv", "{\"design\":2}");
    writeFile(workNotification() + "/name.txt", "Project Design");
    writeFile(workNotification() + "/images/logo.png", "PNG");
    // An archive of that name from an earlier pack holds a member the folder
    // no longer has.
    const std::string archive = workDir() + "/My Form.qve";
    writeFile(archive, makeZip({{"email.html", "old"}, {"stale.txt", "old"}}));

    files.compressToEmailTemplate(PathTempNotification, w(archive));

    // "stale.txt" must be gone, so the old archive is replaced and not added to. Packing also
    // writes an entry for the folder "images/" itself.
    EXPECT_EQ(std::set<std::string>(
                  {"email.html", "email.tlv", "name.txt", "images/", "images/logo.png"}),
              zipListing(archive));
    std::string html;
    // With -p unzip sends the member's content to standard output, which runProgram collects in
    // html. The listing alone could not tell the new email.html from the old one, as both have the
    // same name.
    EXPECT_EQ(0, qvtest::runProgram("unzip", {"-p", archive, "email.html"}, "", html));
    EXPECT_EQ("<p>designed</p>", html);

    // Keys come from project files: the archive stays in the working folder.
    const std::string elsewhere = tmp.file("elsewhere");
    writeFile(elsewhere + "/victim.qve", "someone's file");
    // The first path begins with the working folder but climbs out of it, the second lies
    // elsewhere, and the third is in a subfolder. None may be written, so checking the beginning
    // of the path is not enough: the archive has to lie directly in the working folder.
    for (const std::string& path : {workDir() + "/../../../../../elsewhere/victim.qve",
                                    elsewhere + "/victim.qve", workDir() + "/sub/x.qve"}) {
        SCOPED_TRACE(path);
        files.compressToEmailTemplate(PathTempNotification, w(path));
        EXPECT_EQ("someone's file", readFile(elsewhere + "/victim.qve"));
        EXPECT_FALSE(fs::exists(workDir() + "/sub"));
    }

    // Closes the circle: the packed archive is imported under its stem "My Form", listed under the
    // name from the project's name.txt, and applied to give the same email back.
    EXPECT_EQ("My Form", files.importEmail(w(archive), true));
    EXPECT_EQ("Project Design", files.getTLVTemplatesInfo(true).at("My Form").name);
    files.applyEmail(w(notifications() + "/My Form.qve"), true);
    EXPECT_EQ("<p>designed</p>", readFile(workNotification() + "/email.html"));
}

TEST_F(EmailTest, OpenInTheDesignApplicationWritesTheElementsAndStartsIt)
{
    // A stand-in for the design application that records its arguments.
    const std::string record = tmp.file("record.txt");
    const std::string program = tmp.file("Talvio");
    // The script writes its argument count and then each argument on a line of its own. It fills a
    // .part file and renames it at the end, so once the record exists it is complete, and the
    // waiting loop below cannot read half of it.
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record + ".part\"\nmv \"" +
                           record + ".part\" \"" + record + "\"\n");
    // A file just written is not normally executable, and the script could not be started without
    // this.
    fs::permissions(program, fs::perms::owner_all);
    FileSystem files("en");
    files.newTempDir();

    files.doOpenInTLV(w(program), w("[{\"name\":\"caf\xC3\xA9\"}]"), false);

    EXPECT_EQ("[{\"name\":\"caf\xC3\xA9\"}]", readFile(workAutoResponse() + "/elements.json"));
    // The program runs on its own; wait (boundedly) for its record.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The count of 1 shows that the path arrived as one argument, even if it contains spaces. The
    // program is given email.tlv, while the elements are handed over in the elements.json beside
    // it.
    EXPECT_EQ("1\n" + workAutoResponse() + "/email.tlv\n", readFile(record));
    EXPECT_TRUE(recorders.errors().empty());
}

// ---------------------------------------------------------------------------
// The templates the application ships

TEST_F(EmailTest, ShippedTemplatesListWithTheirNamesAndApply)
{
    // The application's own templates in place of the fixture's.
    for (const std::string kind : {"Notifications", "Confirmations"}) {
        // The fixture's folder is removed first, because copying alone would leave its templates
        // in the listing and the count at the end would no longer match. The copy is recursive
        // since the templates lie one level down, in a folder per language.
        fs::remove_all(res + "/" + kind);
        fs::copy(std::string(QUORVEL_SOURCE_DIR) + "/resources/" + kind, res + "/" + kind,
                 fs::copy_options::recursive);
    }
    FileSystem files("en");
    files.newTempDir();

    for (const bool isNotification : {true, false}) {
        SCOPED_TRACE(isNotification ? "notifications" : "confirmations");
        // The "en" in these paths has to match the language given to FileSystem above, or the
        // listing would be compared with another folder.
        const std::string shipped =
            res + (isNotification ? "/Notifications/en" : "/Confirmations/en");
        const std::map<wxString, TLVTemplate> list = files.getTLVTemplatesInfo(isNotification);
        std::set<bool> kinds;
        // Counts template files on disk. If two of them shared a stem they would merge into one
        // record, and the comparison with the size of the list would reveal it.
        size_t templates = 0;
        for (const auto& entry : fs::directory_iterator(shipped)) {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            if (extension == ".txt")
                continue;
            SCOPED_TRACE(name);
            ASSERT_TRUE(extension == ".html" || extension == ".qve");
            ++templates;
            const std::string key = entry.path().stem().string();
            const std::string nameFile = shipped + "/" + key + ".txt";
            ASSERT_TRUE(fs::exists(nameFile));
            const TLVTemplate& record = list.at(w(key));
            EXPECT_EQ(w(readFile(nameFile)), record.name);
            // A record without a name shows its key instead, so an empty name file would go
            // unnoticed by users. Being equal to the file's text and not empty, the name must come
            // from the file.
            EXPECT_FALSE(record.name.empty());
            EXPECT_TRUE(record.fromBundle);
            EXPECT_EQ(extension == ".qve", record.isFromTLV);
            kinds.insert(record.isFromTLV);

            if (record.isFromTLV) {
                std::string reason;
                EXPECT_TRUE(qvzip::vetArchive(entry.path().string(), true, reason)) << reason;
                // An exact match: a shipped archive with an extra member, such as an image, fails
                // here just as one with a missing member does.
                EXPECT_EQ(
                    std::set<std::string>({"elements.json", "email.html", "email.tlv", "name.txt"}),
                    zipListing(entry.path().string()));
            }
            files.applyEmail(record.path, isNotification);
            const std::string html = readFile(
                workDir() + (isNotification ? "/notification" : "/autoresponse") + "/email.html");
            // Looks for the tag without its closing bracket, so that attributes on it are allowed.
            // As the result of applyEmail is not checked above, this is also what shows that an
            // email arrived.
            EXPECT_NE(std::string::npos, html.find("<html"));
            EXPECT_EQ(std::string::npos, html.find("class=\"center\""));
            if (isNotification) {
                // Asked of notifications only; confirmations may do without this placeholder.
                EXPECT_NE(std::string::npos, html.find("[_form_results_]"));
            }
            if (record.isFromTLV) {
                // The name exists twice, beside the archive and inside it. The listing uses the
                // outer file and an import the inner one, so the two must agree or the same
                // template would appear under different names.
                EXPECT_EQ(readFile(nameFile),
                          readFile(workDir() +
                                   (isNotification ? "/notification" : "/autoresponse") +
                                   "/name.txt"));
            }
        }
        EXPECT_EQ(templates, list.size());
        // Both values must have been seen, so each folder has to ship at least one HTML template
        // and one archive. Otherwise the branches above could be skipped without notice.
        EXPECT_EQ(std::set<bool>({false, true}), kinds);
    }
}

} // namespace
