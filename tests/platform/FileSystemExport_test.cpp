#include "FileSystem.h"
#include "PictureFixtures.h"
#include "PlatformTestSupport.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvplatformtest;
using qvtest::Immutable;

namespace {

using qvtest::wx;

// Tree entries under a prefix ("Contact/" + "common/", ...), sorted as treeOf
// sorts them.
std::vector<std::string> under(const std::string& prefix,
                               std::initializer_list<std::vector<std::string>> groups)
{
    std::vector<std::string> items;
    for (const auto& group : groups)
        for (const std::string& item : group)
            items.push_back(prefix + item);
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> groups)
{
    return under("", groups);
}

// The fixture's form runtime with only the picture in use.
const std::vector<std::string> kCommon = {"common/",
                                          "common/css/",
                                          "common/css/form.css",
                                          "common/images/",
                                          "common/images/photo.png",
                                          "common/js/",
                                          "common/js/form.js",
                                          "common/libs_js/",
                                          "common/libs_js/lib.js"};
const std::vector<std::string> kTheme = {"theme/", "theme/theme.css"};
const std::vector<std::string> kLang = {"common/js/lang/", "common/js/lang/lang_de.js"};
const std::vector<std::string> kColorbox = {"colorbox/", "colorbox/colorbox.css"};
// A manual export's storage folder has a random name: "storage-*" as
// exportTreeOf shows it.
const std::vector<std::string> kManualServer = {"confirm.php",      "form.cfg.php",
                                                "qvapp/",           "qvapp/index.php",
                                                "qvapp/inc/",       "qvapp/inc/language.dat.php",
                                                "storage-*/",       "storage-*/.htaccess",
                                                "storage-*/csv/",   "storage-*/csv/.htaccess",
                                                "storage-*/db/",    "storage-*/db/.htaccess",
                                                "storage-*/files/", "storage-*/files/.htaccess",
                                                "uid.php",          "user.cfg.php"};
const std::vector<std::string> kHostingServer = {
    "confirm.js.php",  "confirm.php",  "form.cfg.dat",
    "qvapp/",          "qvapp/api/",   "qvapp/api/index.php",
    "qvapp/index.php", "qvapp/inc/",   "qvapp/inc/language.dat.php",
    "storage/",        "storage/csv/", "storage/db/",
    "storage/files/",  "uid.php"};
const std::vector<std::string> kCart = {"cartapp_v1/", "cartapp_v1/inc/", "cartapp_v1/inc/cart.php",
                                        "cartapp_v1/index.php"};

class ExportTest : public PlatformTest {
protected:
    ExportTest()
    {
        // The server scripts, two more lightbox themes and the German server
        // texts, laid over the fixture resources.
        fs::copy(std::string(QUORVEL_TEST_DATA) + "/export-resources", res,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(sites);
    }

    static std::string configData(const std::string& name)
    {
        return readFile(std::string(QUORVEL_TEST_DATA) + "/server-config/" + name);
    }

    // A FileSystem with a fresh working folder holding the server copy of
    // the settings and two pictures, as the project core leaves it before an
    // export.
    std::unique_ptr<FileSystem> prepared(const char* language = "en")
    {
        auto files = std::make_unique<FileSystem>(language);
        files->newTempDir();
        writeFile(workDir() + "/settings.json", configData("settings.json"));
        writeFile(workDir() + "/common/images/photo.png", pictures::png("photo"));
        writeFile(workDir() + "/common/images/unused.png", pictures::png("unused"));
        return files;
    }

    struct Publish {
        std::string folder{};
        bool forHosting = false;
        std::string projectFileName = "Contact.qv";
        std::string confirmHtml{};
        std::string lightbox{};
        bool payments = true;
        std::string images = "photo.png";
        wxString rules = wx(configData("rules.json"));
    };

    bool publish(FileSystem& files, const Publish& p)
    {
        return files.doPublish(wx(p.folder), "<html>page</html>", wx(p.projectFileName),
                               "var rules = 1;", p.rules, wx(configData("payment_rules.json")),
                               wx(configData("conditional_rules.json")), p.payments, wx(p.images),
                               p.forHosting, wx(p.confirmHtml), wx(p.lightbox));
    }

    std::string staging() const { return workDir() + "/upload"; }
    bool secretLogged() const { return recorders.logged("db-secret-7Q"); }

    std::string sites = tmp.file("sites");
};

TEST_F(ExportTest, ManualExportWritesTheFormFolderAndTheServerSideBesideIt)
{
    auto files = prepared();

    EXPECT_TRUE(publish(*files, {.folder = sites}));

    const std::string exported = sites + "/Contact_exported";
    EXPECT_EQ(std::vector<std::string>{"Contact_exported"}, qvfiles::listNames(sites));
    EXPECT_EQ(
        joined({{"Contact.php", "Contact/"},
                kCart,
                under("Contact/",
                      {{"Contact.html", "validation_data.js"}, kCommon, kTheme, kManualServer})}),
        exportTreeOf(exported));
    const std::string form = exported + "/Contact";
    EXPECT_EQ("<html>page</html>", readFile(form + "/Contact.html"));
    EXPECT_EQ("var rules = 1;", readFile(form + "/validation_data.js"));
    EXPECT_EQ(pictures::png("photo"), readFile(form + "/common/images/photo.png"));
    EXPECT_EQ(readFile(res + "/common/js/form.js"), readFile(form + "/common/js/form.js"));
    EXPECT_EQ(readFile(res + "/server-scripts/myform.php"), readFile(exported + "/Contact.php"));
    EXPECT_EQ(readFile(res + "/server-scripts/cartapp/inc/cart.php"),
              readFile(exported + "/cartapp_v1/inc/cart.php"));
    const std::string storage = form + "/" + storageNameIn(form);
    for (const char* part : {"", "/files", "/csv", "/db"})
        EXPECT_EQ(readFile(res + "/htaccess"), readFile(storage + part + "/.htaccess")) << part;
    EXPECT_EQ(0u, readFile(form + "/form.cfg.php").rfind("<?php exit(0); ?> { \n\"settings\":", 0));
    // Only the export lost the pictures the page does not use.
    EXPECT_TRUE(fs::exists(workDir() + "/common/images/unused.png"));
    EXPECT_FALSE(fs::exists(staging()));
    EXPECT_FALSE(secretLogged());
}

TEST_F(ExportTest, EachKindWritesItsFolders)
{
    struct Case {
        const char* label;
        bool toFolder;
        bool forHosting;
        std::string confirmHtml;
        std::string lightbox;
        bool payments;
        std::vector<std::string> exported; // below the chosen folder
        std::vector<std::string> staged;   // the upload folder; empty: none
    };
    const std::vector<std::string> pages = {"Contact.html", "validation_data.js"};
    const std::vector<std::string> confirmed = {"Contact.html", "confirm.html",
                                                "validation_data.js"};
    const std::vector<Case> cases = {
        {"manual, payments off",
         true,
         false,
         "",
         "",
         false,
         joined({{"Contact_exported/", "Contact_exported/Contact.php", "Contact_exported/Contact/"},
                 under("Contact_exported/Contact/", {pages, kCommon, kTheme, kManualServer})}),
         {}},
        {"manual iFrame with a lightbox",
         true,
         false,
         "",
         "Default",
         true,
         joined({{"Contact_exported/", "Contact_exported/Contact.php", "Contact_exported/Contact/"},
                 under("Contact_exported/", {kCart}),
                 under("Contact_exported/Contact/",
                       {pages, kCommon, kTheme, kManualServer, kColorbox})}),
         {}},
        {"automated", true, true, "<div>confirm</div>", "Default", true,
         joined({{"Contact_exported/", "Contact_exported/Contact/"},
                 under("Contact_exported/Contact/", {confirmed, kCommon, kTheme, kColorbox})}),
         joined({confirmed, kCommon, kTheme, kHostingServer})},
        {"publish",
         false,
         true,
         "",
         "Default",
         true,
         {},
         joined({pages, kCommon, kTheme, kHostingServer, kColorbox})},
        {"publish without a lightbox",
         false,
         true,
         "",
         "",
         true,
         {},
         joined({pages, kCommon, kTheme, kHostingServer})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        const std::string chosen = tmp.file(std::string("chosen ") + c.label);
        fs::create_directories(chosen);

        EXPECT_TRUE(publish(*files, {.folder = c.toFolder ? chosen : std::string(),
                                     .forHosting = c.forHosting,
                                     .confirmHtml = c.confirmHtml,
                                     .lightbox = c.lightbox,
                                     .payments = c.payments}));

        EXPECT_EQ(c.exported, exportTreeOf(chosen));
        // The hosting service's upload set is as it always was: no index
        // pages, the storage folder under its fixed name.
        EXPECT_EQ(c.staged, treeOf(staging()));
        if (!c.confirmHtml.empty()) {
            EXPECT_EQ(c.confirmHtml, readFile(staging() + "/confirm.html"));
            EXPECT_EQ(c.confirmHtml, readFile(chosen + "/Contact_exported/Contact/confirm.html"));
        }
    }
}

// What a form's storage holds after visitors used it, as the form
// application writes it: a CSV row, an upload, the local database, the
// throttle's records; and the person's own server settings. Relative to
// the form folder; `storage` is the storage folder's name.
std::map<std::string, std::string> receivedByTheForm(const std::string& storage)
{
    std::string upload = pictures::png("upload");
    upload += std::string("\0\xff\r\n binary", 11);
    return {
        {storage + "/csv/form-results.csv", "\"Name\",\"Mail\"\r\n\"Ann\",\"ann@example.org\"\r\n"},
        {storage + "/files/20261217-101500-0123456789abcdef.bin", upload},
        {storage + "/db/form.sqlite", std::string("SQLite format 3\0rows", 20)},
        {storage + "/throttle.json", "{\"203.0.113.7\":[1766000000]}"},
        {storage + "/.htaccess", "Require all denied # edited by the owner\n"},
        {"user.cfg.php", "<?php return ['mail_to' => 'owner@example.org'];\n"},
    };
}

// The web server's user and group, and a user of a group of its own: the
// test runs as root and hands items to them.
constexpr uid_t kWebServer = 33;
constexpr uid_t kAnotherUser = 12345;

// Gives the item and all it holds to `owner` and `group`.
void givenTo(const std::string& path, uid_t owner, gid_t group)
{
    ASSERT_EQ(0, ::lchown(path.c_str(), owner, group)) << path;
    if (!fs::is_directory(fs::symlink_status(path)))
        return;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        ASSERT_EQ(0, ::lchown(entry.path().c_str(), owner, group)) << entry.path();
    }
}

// Where the items of a folder below `root` that an export keeps lie: the
// storage folder with everything in it, the person's files.
std::vector<std::string> kept(const std::string& storage)
{
    return {"Contact/" + storage, "Contact/user.cfg.php", "Contact/thanks.html", "notes.txt",
            "site"};
}

// Inode, owner, group and mode of each item under those places, by its
// path relative to `root`.
std::map<std::string, std::string> identitiesOf(const std::string& root,
                                                const std::vector<std::string>& places)
{
    std::map<std::string, std::string> identities;
    const auto note = [&](const fs::path& path) {
        struct stat info {};
        const std::string rel = fs::relative(path, root).string();
        if (::lstat(path.c_str(), &info) != 0) {
            identities[rel] = "missing";
            return;
        }
        identities[rel] = std::to_string(info.st_ino) + " " + std::to_string(info.st_uid) + ":" +
                          std::to_string(info.st_gid) + " " + std::to_string(info.st_mode);
    };
    for (const std::string& place : places) {
        note(root + "/" + place);
        if (fs::is_directory(fs::symlink_status(root + "/" + place)))
            for (const auto& entry : fs::recursive_directory_iterator(root + "/" + place))
                note(entry.path());
    }
    return identities;
}

void putInto(const std::string& folder, const std::map<std::string, std::string>& files)
{
    for (const auto& [rel, bytes] : files) {
        fs::create_directories(fs::path(folder + "/" + rel).parent_path());
        writeFile(folder + "/" + rel, bytes);
    }
}

// An export over an earlier manual export whose form has received rows and
// uploads: everything its storage holds, and whatever the person put in the
// export folder, is in the new export byte for byte, under the same storage
// name, while the export's own files are the new ones. For each export that
// writes a folder.
TEST_F(ExportTest, AnExportOverAnEarlierOneCarriesWhatItsFormReceivedAndWhatThePersonPutThere)
{
    struct Case {
        const char* what;
        Publish publish;
    };
    for (const Case& c : {
             Case{"manual", {.folder = sites}},
             Case{"iFrame with a lightbox", {.folder = sites, .lightbox = "Smooth Grey"}},
             Case{"automated", {.folder = sites, .forHosting = true}},
         }) {
        SCOPED_TRACE(c.what);
        fs::remove_all(sites);
        fs::create_directories(sites);
        auto files = prepared();
        ASSERT_TRUE(publish(*files, {.folder = sites}));
        const std::string exported = sites + "/Contact_exported";
        const std::string form = exported + "/Contact";
        const std::string storage = storageNameIn(form);
        ASSERT_FALSE(storage.empty());
        const auto received = receivedByTheForm(storage);
        putInto(form, received);
        const std::map<std::string, std::string> persons = {
            {"notes.txt", "the person's notes"},
            {"site/about.html", "<p>about</p>"},
            {"Contact/thanks.html", "<p>thanks</p>"},
        };
        putInto(exported, persons);
        ::chmod((form + "/" + storage + "/files").c_str(), 0750);
        // Files the earlier export's application had, now gone from it.
        writeFile(form + "/qvapp/inc/retired.php", "<?php // old");
        writeFile(sites + "/beside.txt", "kept");
        // Everything is the person's, a user with a group of its own, but
        // the storage, given to the web server as the export's README says
        // (its group, group-writable, new items taking its group), with a
        // file of the person's in it: each keeps its owner and group.
        givenTo(tmp.path(), kAnotherUser, kAnotherUser);
        // The web server's user reaches the served folder.
        ASSERT_EQ(0, ::chmod(tmp.path().c_str(), 0711));
        givenTo(form + "/" + storage, kWebServer, kWebServer);
        ::chmod((form + "/" + storage).c_str(), 02770);
        ::lchown((form + "/" + storage + "/throttle.json").c_str(), kAnotherUser, kWebServer);
        const auto storageBefore = snapshotOf(form + "/" + storage);
        const auto identitiesBefore = identitiesOf(exported, kept(storage));

        // The person exports again, in the web server's group as well.
        Publish again = c.publish;
        again.rules = wx(R"({"mail":{"name":"Mail","type":"email"}})");
        const std::string workingFolders = perProcessDir();
        ASSERT_EQ(0, inChildWithDeadline([&]() {
                      // The working folder is named by the process's id: the
                      // child's name leads to the one prepared.
                      std::error_code error;
                      fs::create_directory_symlink(workingFolders, perProcessDir(), error);
                      const gid_t webServer = kWebServer;
                      if (error || ::setgroups(1, &webServer) != 0 || ::setgid(kAnotherUser) != 0 ||
                          ::setuid(kAnotherUser) != 0)
                          return 2;
                      return files->doPublish(wx(again.folder), "<html>new page</html>",
                                              wx(again.projectFileName), "var rules = 2;",
                                              again.rules, wx(configData("payment_rules.json")),
                                              wx(configData("conditional_rules.json")),
                                              again.payments, wx(again.images), again.forHosting,
                                              wx(again.confirmHtml), wx(again.lightbox))
                                 ? 0
                                 : 1;
                  }));

        EXPECT_EQ(storage, storageNameIn(form));
        EXPECT_EQ(storageBefore, snapshotOf(form + "/" + storage));
        // The same files, not copies: inode, owner, group and mode of every
        // item kept.
        EXPECT_EQ(identitiesBefore, identitiesOf(exported, kept(storage)));
        for (const auto& [rel, bytes] : received)
            EXPECT_TRUE(bytes == readFile(form + "/" + rel)) << rel;
        for (const auto& [rel, bytes] : persons)
            EXPECT_EQ(bytes, readFile(exported + "/" + rel)) << rel;
        struct stat info {};
        ASSERT_EQ(0, ::stat((form + "/" + storage + "/files").c_str(), &info));
        EXPECT_EQ(0750u, info.st_mode & 07777);
        // So the web server's PHP goes on storing there, with no permission
        // given again: a row appended and an upload written as its user.
        const std::string keptStorage = form + "/" + storage;
        EXPECT_EQ(0, inChildWithDeadline([&keptStorage]() {
                      if (::setgroups(0, nullptr) != 0 || ::setgid(kWebServer) != 0 ||
                          ::setuid(kWebServer) != 0)
                          return 2;
                      std::FILE* rows =
                          std::fopen((keptStorage + "/csv/form-results.csv").c_str(), "a");
                      std::FILE* upload = std::fopen(
                          (keptStorage + "/files/20261218-000000-next.bin").c_str(), "w");
                      const bool stored = rows && upload && std::fputs("\"Bo\"\r\n", rows) >= 0;
                      return (rows && std::fclose(rows) == 0) &&
                                     (upload && std::fclose(upload) == 0) && stored
                                 ? 0
                                 : 1;
                  }));
        EXPECT_EQ("<html>new page</html>", readFile(form + "/Contact.html"));
        EXPECT_EQ("var rules = 2;", readFile(form + "/validation_data.js"));
        EXPECT_FALSE(fs::exists(form + "/qvapp/inc/retired.php"));
        // The earlier manual form's server side is whole or gone, never half.
        EXPECT_EQ(!c.publish.forHosting, fs::exists(exported + "/Contact.php"));
        EXPECT_EQ(!c.publish.forHosting, fs::exists(form + "/qvapp/index.php"));
        EXPECT_EQ(!c.publish.forHosting, fs::exists(form + "/form.cfg.php"));
        EXPECT_EQ(c.publish.lightbox.empty(), !fs::exists(form + "/colorbox"));
        if (!c.publish.forHosting) {
            EXPECT_NE(std::string::npos, readFile(form + "/form.cfg.php").find("\"mail\""));
        }
        // No export inside the export, nothing left beside it.
        EXPECT_FALSE(fs::exists(exported + "/Contact_exported"));
        EXPECT_EQ((std::vector<std::string>{"Contact_exported", "beside.txt"}),
                  qvfiles::listNames(sites));
        EXPECT_TRUE(files->publishRefusal().empty());
    }
}

// What no copy could carry (a pipe a server left), and a storage folder the
// person may not delete (made by the web server): both stay where they
// are, the same items, and nothing of the earlier export is left beside
// the new one.
TEST_F(ExportTest, AStorageThePersonMayNotDeleteOrCopyStaysInPlaceAndNothingIsLeftBeside)
{
    auto files = prepared();
    ASSERT_TRUE(publish(*files, {.folder = sites}));
    const std::string exported = sites + "/Contact_exported";
    const std::string form = exported + "/Contact";
    const std::string storage = storageNameIn(form);
    putInto(form, receivedByTheForm(storage));
    const std::string pipe = form + "/" + storage + "/db/form.lock";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    const auto storageBefore = identitiesOf(form, {storage});
    const Immutable uploads(form + "/" + storage + "/files");
    const Immutable database(form + "/" + storage + "/db");
    ASSERT_TRUE(uploads.set() && database.set()) << "the file system takes no immutable flag";

    ASSERT_TRUE(publish(*files, {.folder = sites}));

    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(storageBefore, identitiesOf(form, {storage}));
    EXPECT_EQ(std::vector<std::string>{"Contact_exported"}, qvfiles::listNames(sites));
    EXPECT_TRUE(files->publishNotice().empty()) << files->publishNotice();
    EXPECT_TRUE(files->publishRefusal().empty());
}

// What of the earlier export's own files cannot be deleted is closed to
// the web server and told, with where it is; the new export is in place.
TEST_F(ExportTest, WhatOfTheEarlierExportCannotBeDeletedIsToldWithWhereItIs)
{
    auto files = prepared();
    ASSERT_TRUE(publish(*files, {.folder = sites}));
    const std::string form = sites + "/Contact_exported/Contact";
    writeFile(form + "/qvapp/inc/session.dat", "made by the server");
    std::optional<Immutable> stuck;
    stuck.emplace(form + "/qvapp/inc/session.dat");
    ASSERT_TRUE(stuck->set());

    EXPECT_TRUE(publish(*files, {.folder = sites, .rules = wx(R"({"m":{"name":"M"}})")}));

    EXPECT_NE(std::string::npos, readFile(form + "/form.cfg.php").find("\"m\""));
    EXPECT_FALSE(fs::exists(form + "/qvapp/inc/session.dat"));
    std::vector<std::string> beside = qvfiles::listNames(sites);
    ASSERT_EQ(2u, beside.size());
    const std::string left = sites + "/" + beside[1];
    EXPECT_EQ(0, beside[1].rfind("Contact_exported.", 0)) << beside[1];
    struct stat info {};
    ASSERT_EQ(0, ::stat(left.c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 07777);
    const std::string said = files->publishNotice().utf8_string();
    EXPECT_NE(std::string::npos, said.find("\"" + left + "\"")) << said;
    EXPECT_NE(std::string::npos, said.find("could not all be deleted")) << said;
    stuck.reset();
}

// A rename that fails half-way puts back every one made before it: the
// earlier export is as it was, byte for byte, and the person hears why.
TEST_F(ExportTest, AnExportThatCannotBePutInPlaceLeavesTheEarlierOneAsItWas)
{
    auto files = prepared();
    ASSERT_TRUE(publish(*files, {.folder = sites}));
    const std::string form = sites + "/Contact_exported/Contact";
    putInto(form, receivedByTheForm(storageNameIn(form)));
    const auto before = snapshotOf(sites);
    {
        const Immutable formFolder(form);
        ASSERT_TRUE(formFolder.set());
        EXPECT_FALSE(publish(*files, {.folder = sites, .rules = wx(R"({"m":{"name":"M"}})")}));
    }
    EXPECT_EQ(before, snapshotOf(sites));
    const std::string said = files->publishRefusal().utf8_string();
    EXPECT_NE(std::string::npos, said.find("could not be moved")) << said;
    EXPECT_NE(std::string::npos, said.find("Nothing was changed")) << said;

    EXPECT_TRUE(publish(*files, {.folder = sites, .rules = wx(R"({"m":{"name":"M"}})")}));
    EXPECT_NE(std::string::npos, readFile(form + "/form.cfg.php").find("\"m\""));
}

// A visitor's submission written while the export is made lands in the
// storage the new export keeps: every file the writer was told it wrote
// is there afterwards, byte for byte.
TEST_F(ExportTest, WhatTheFormStoresWhileAnExportIsMadeIsInTheNewExport)
{
    auto files = prepared();
    ASSERT_TRUE(publish(*files, {.folder = sites}));
    const std::string form = sites + "/Contact_exported/Contact";
    const std::string uploads = form + "/" + storageNameIn(form) + "/files";
    std::atomic<bool> exporting{true};
    std::vector<std::string> stored;
    std::thread visitor([&] {
        for (int n = 0; exporting || n < 50; ++n) {
            const std::string name = "visitor-" + std::to_string(n) + ".bin";
            const int fd = ::open((uploads + "/" + name).c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
            if (fd < 0)
                continue;
            const bool whole =
                ::write(fd, name.data(), name.size()) == static_cast<ssize_t>(name.size());
            if (::close(fd) == 0 && whole)
                stored.push_back(name);
        }
    });
    bool allExported = true;
    for (int round = 0; round < 5; ++round)
        allExported = publish(*files, {.folder = sites}) && allExported;
    exporting = false;
    visitor.join();

    EXPECT_TRUE(allExported);
    ASSERT_FALSE(stored.empty());
    std::size_t lost = 0;
    for (const std::string& name : stored)
        lost +=
            fs::exists(uploads + "/" + name) && readFile(uploads + "/" + name) == name ? 0u : 1u;
    EXPECT_EQ(0u, lost) << "of " << stored.size() << " files stored";
}

// An earlier export's place taken by something the export cannot go over
// or into: refused, that thing left as it was.
TEST_F(ExportTest, AnExportPlaceThatIsNoFolderIsLeftAsItWas)
{
    auto files = prepared();
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const std::string exported = sites + "/Contact_exported";
    const std::string elsewhere = tmp.file("elsewhere");
    for (const Case& c : {
             Case{"a file in its place", [&] { writeFile(exported, "a file"); }},
             Case{"its form folder a link elsewhere",
                  [&] {
                      fs::create_directories(exported);
                      fs::create_directories(elsewhere);
                      fs::create_directory_symlink(elsewhere, exported + "/Contact");
                  }},
         }) {
        SCOPED_TRACE(c.what);
        fs::remove_all(sites);
        fs::remove_all(elsewhere);
        fs::create_directories(sites);
        c.make();
        const auto before = snapshotOf(sites);

        EXPECT_FALSE(publish(*files, {.folder = sites}));

        EXPECT_EQ(before, snapshotOf(sites));
        EXPECT_TRUE(qvfiles::listNames(elsewhere).empty());
        EXPECT_NE(std::string::npos, files->publishRefusal().utf8_string().find("is not a folder"));
    }
}

TEST_F(ExportTest, NoFolderOfAManualExportsFormCanBeListed)
{
    struct Case {
        const char* label;
        std::string projectFileName;
        std::string lightbox;
    };
    for (const Case& c :
         {Case{"plain", "Contact.qv", ""}, Case{"lightbox", "Contact.qv", "Default"},
          Case{"a page named index", "index.qv", ""}}) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        const std::string chosen = tmp.file(std::string("listed ") + c.label);
        fs::create_directories(chosen);
        ASSERT_TRUE(publish(
            *files,
            {.folder = chosen, .projectFileName = c.projectFileName, .lightbox = c.lightbox}));
        const std::string stem = qvfiles::stemOf(c.projectFileName);
        const std::string form = chosen + "/" + stem + "_exported/" + stem;
        // Every folder has an index page: the application's own, or an empty
        // one that names nothing.
        for (const std::string& item : treeOf(form)) {
            if (item.back() != '/')
                continue;
            SCOPED_TRACE(item);
            const bool own = fs::exists(form + "/" + item + "index.php");
            EXPECT_EQ(!own, fs::exists(form + "/" + item + "index.html"));
            if (!own) {
                EXPECT_EQ("<!DOCTYPE html>\n<title></title>\n",
                          readFile(form + "/" + item + "index.html"));
            }
        }
        // The form folder's own: the form's page where it is named so.
        EXPECT_EQ(stem == "index" ? std::string("<html>page</html>")
                                  : std::string("<!DOCTYPE html>\n<title></title>\n"),
                  readFile(form + "/index.html"));
        EXPECT_FALSE(fs::exists(chosen + "/" + stem + "_exported/index.html"));
    }
}

TEST_F(ExportTest, StemKeepsEveryDotButTheLast)
{
    auto files = prepared();
    EXPECT_TRUE(publish(*files, {.folder = sites, .projectFileName = "a.b.qv", .payments = false}));
    const std::string exported = sites + "/a.b_exported";
    EXPECT_TRUE(fs::exists(exported + "/a.b.php"));
    EXPECT_EQ("<html>page</html>", readFile(exported + "/a.b/a.b.html"));
}

TEST_F(ExportTest, ArgumentsThatGiveNoFolderBelowTheChosenOneWriteNothing)
{
    struct Case {
        const char* label;
        std::string folder;
        std::string projectFileName;
        bool forHosting;
    };
    const std::vector<Case> cases = {
        {"manual export without a folder", "", "Contact.qv", false},
        {"empty project file name", sites, "", false},
        {"empty project file name, automated", sites, "", true},
        {"empty project file name, publish", "", "", true},
        {"stem \"..\"", sites, "...qv", false},
        {"project file name with a folder", sites, "x/Contact.qv", false},
        {"relative folder", "sites", "Contact.qv", false},
        {"the root folder", "/", "Contact.qv", false},
    };
    writeFile(sites + "/keep.txt", "kept");
    writeFile(sites + "/x/keep.txt", "kept");
    // What an empty stem would have made the export folder: a sibling.
    writeFile(sites + "_exported/keep.txt", "kept");
    const std::vector<std::string> chosen = treeOf(sites);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        const std::vector<std::string> working = treeOf(workDir());

        EXPECT_FALSE(publish(*files, {.folder = c.folder,
                                      .forHosting = c.forHosting,
                                      .projectFileName = c.projectFileName}));

        EXPECT_EQ(chosen, treeOf(sites));
        EXPECT_EQ(std::vector<std::string>{"keep.txt"}, treeOf(sites + "_exported"));
        EXPECT_EQ(working, treeOf(workDir()));
        EXPECT_FALSE(fs::exists("/Contact_exported"));
    }
    EXPECT_TRUE(recorders.logged("Invalid params for Filesystem::doPublish()"));
}

TEST_F(ExportTest, ServerValuesTheServerCannotReadStopTheExportBeforeAnythingChanges)
{
    struct Case {
        const char* label;
        wxString rules;
        std::optional<std::string> settings; // nullopt: no settings file
    };
    const wxString goodRules = wx(configData("rules.json"));
    const std::string goodSettings = configData("settings.json");
    const std::vector<Case> cases = {
        {"empty validation rules", "", goodSettings},
        {"broken validation rules", "{\"a\":", goodSettings},
        {"settings with a comment", goodRules, "// note\n" + goodSettings},
        {"settings missing", goodRules, std::nullopt},
    };
    for (bool forHosting : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (forHosting ? ", automated" : ", manual"));
            auto files = prepared();
            // A complete earlier export and upload set stay as they were.
            ASSERT_TRUE(publish(*files, {.folder = sites, .forHosting = forHosting}));
            if (c.settings)
                writeFile(workDir() + "/settings.json", *c.settings);
            else
                fs::remove(workDir() + "/settings.json");
            const std::vector<std::string> exported = treeOf(sites);
            const std::vector<std::string> working = treeOf(workDir());

            EXPECT_FALSE(publish(
                *files,
                {.folder = sites, .forHosting = forHosting, .images = "", .rules = c.rules}));

            EXPECT_EQ(exported, treeOf(sites));
            EXPECT_EQ(working, treeOf(workDir()));
        }
    }
    EXPECT_TRUE(recorders.logged("No server configuration"));
    EXPECT_FALSE(secretLogged());
}

TEST_F(ExportTest, AResourceThatCannotBeCopiedFailsTheExportButTheRestIsWritten)
{
    struct Case {
        const char* label;
        std::string missing; // below R, or "U/" + below the user data folder
        bool manualResult;
        bool publishResult;
    };
    const std::vector<Case> cases = {
        {"form check script", "server-scripts/myform/uid.php", false, false},
        {"form application", "server-scripts/myform/qvapp", false, false},
        {"confirmation script", "server-scripts/myform/confirm.js.php", true, false},
        {"storage protection", "htaccess", false, true},
        {"front file", "server-scripts/myform.php", false, true},
        {"payment application", "server-scripts/cartapp", false, true},
        {"lightbox theme", "U/colorbox/Default", false, false},
        {"form runtime", "common", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        fs::remove_all(c.missing.rfind("U/", 0) == 0 ? userDir() + c.missing.substr(1)
                                                     : res + "/" + c.missing);
        const std::string chosen = tmp.file(std::string("chosen ") + c.label);
        fs::create_directories(chosen);

        EXPECT_EQ(c.manualResult, publish(*files, {.folder = chosen, .lightbox = "Default"}));
        EXPECT_EQ(c.publishResult, publish(*files, {.forHosting = true, .lightbox = "Default"}));

        // The export folder is swapped in whole or not at all: a failed
        // export leaves no half of one in the chosen folder.
        if (c.manualResult)
            EXPECT_EQ("<html>page</html>",
                      readFile(chosen + "/Contact_exported/Contact/Contact.html"));
        else
            EXPECT_TRUE(fs::is_empty(chosen));
        EXPECT_EQ("<html>page</html>", readFile(staging() + "/Contact.html"));
        fs::copy(std::string(QUORVEL_TEST_DATA) + "/resources", res,
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        fs::copy(std::string(QUORVEL_TEST_DATA) + "/export-resources", res,
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
}

TEST_F(ExportTest, ALanguageOtherThanEnglishAddsTheLanguageFiles)
{
    auto files = prepared("de");
    const std::string german = readFile(res + "/resources/de/language.dat.php");
    const std::string manual = tmp.file("manual");
    const std::string automated = tmp.file("automated");
    fs::create_directories(manual);
    fs::create_directories(automated);

    ASSERT_TRUE(publish(*files, {.folder = manual, .payments = false}));
    const std::string form = manual + "/Contact_exported/Contact";
    EXPECT_EQ(
        joined(
            {{"Contact.php", "Contact/"},
             under(
                 "Contact/",
                 {{"Contact.html", "validation_data.js"}, kCommon, kTheme, kLang, kManualServer})}),
        exportTreeOf(manual + "/Contact_exported"));
    EXPECT_EQ(german, readFile(form + "/qvapp/inc/language.dat.php"));
    EXPECT_EQ(readFile(res + "/editordata/localization/de/lang_de.js"),
              readFile(form + "/common/js/lang/lang_de.js"));

    // The automated export leaves the page's language scripts out of the
    // upload set; the server's texts come with the server files.
    ASSERT_TRUE(publish(*files, {.folder = automated, .forHosting = true}));
    EXPECT_EQ(german, readFile(staging() + "/qvapp/inc/language.dat.php"));
    EXPECT_FALSE(fs::exists(staging() + "/common/js/lang"));
    EXPECT_TRUE(fs::exists(automated + "/Contact_exported/Contact/common/js/lang/lang_de.js"));
    EXPECT_FALSE(fs::exists(automated + "/Contact_exported/Contact/qvapp"));

    ASSERT_TRUE(publish(*files, {.forHosting = true}));
    EXPECT_EQ(german, readFile(staging() + "/qvapp/inc/language.dat.php"));
    EXPECT_TRUE(fs::exists(staging() + "/common/js/lang/lang_de.js"));
}

TEST_F(ExportTest, LanguageStepsOnTheirOwn)
{
    const std::string form = tmp.file("form");
    fs::create_directories(form + "/qvapp/inc");
    writeFile(form + "/qvapp/inc/language.dat.php", "english");

    FileSystem english("en");
    EXPECT_TRUE(english.copyEditorLocalizationFiles(wx(form)));
    EXPECT_TRUE(english.copyServerLocalizationFiles(wx(form)));
    EXPECT_EQ("english", readFile(form + "/qvapp/inc/language.dat.php"));
    EXPECT_FALSE(fs::exists(form + "/common"));

    FileSystem german("de");
    EXPECT_TRUE(german.copyEditorLocalizationFiles(wx(form)));
    EXPECT_TRUE(german.copyServerLocalizationFiles(wx(form)));
    EXPECT_EQ(readFile(res + "/resources/de/language.dat.php"),
              readFile(form + "/qvapp/inc/language.dat.php"));
    EXPECT_EQ((std::vector<std::string>{"js/", "js/lang/", "js/lang/lang_de.js"}),
              treeOf(form + "/common"));

    // A language the application has no files for.
    FileSystem spanish("es");
    EXPECT_FALSE(spanish.copyServerLocalizationFiles(wx(form)));
    EXPECT_TRUE(spanish.copyEditorLocalizationFiles(wx(form)));
    FileSystem french("fr");
    EXPECT_FALSE(french.copyEditorLocalizationFiles(wx(form)));
}

TEST_F(ExportTest, TheLightboxThemeIsChosenByItsName)
{
    FileSystem files("en");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Smooth Grey", "Smooth Grey"}, {"Clean White", "Clean White"}, {"Default", "Default"},
        {"Installed Later", "Default"}, {"smooth grey", "Default"},
    };
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name);
        const std::string form = tmp.file("lightbox " + name);
        writeFile(form + "/colorbox/own.css", "kept");

        EXPECT_TRUE(files.copyColorBoxFiles(wx(form), "ignored.qv", wx(name)));

        EXPECT_EQ(readFile(userDir() + "/colorbox/" + folder + "/colorbox.css"),
                  readFile(form + "/colorbox/colorbox.css"));
        EXPECT_EQ("kept", readFile(form + "/colorbox/own.css"));
    }
}

// ---- a project that passes other files off as pictures ----------------------------

class HostileExportTest : public ExportTest {
protected:
    pictures::Decoy decoy{tmp.file("Documents")};
};

TEST_F(HostileExportTest, AnExportCarriesOnlyRealPicturesThePageNames)
{
    struct Case {
        const char* label;
        bool toFolder;
        bool forHosting;
    };
    const std::vector<Case> cases = {
        {"manual", true, false},
        {"automated", true, true},
        {"publish", false, true},
    };
    const std::string hostileList =
        "photo.png|shell.php|logo.svg|.htaccess|disguised.png|image_default.png|"
        "linked.png|pictures|../settings.json|pictures/inner.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        const std::string working = workDir() + "/common/images";
        pictures::hostileFiles(working);
        fs::create_symlink(decoy.root + "/images/keep.png", working + "/linked.png");
        writeFile(working + "/pictures/inner.png", pictures::png("inner"));
        const std::string chosen = tmp.file(std::string("chosen ") + c.label);
        fs::create_directories(chosen);
        const size_t notes = recorders.errors().size();

        EXPECT_TRUE(publish(*files, {.folder = c.toFolder ? chosen : std::string(),
                                     .forHosting = c.forHosting,
                                     .images = hostileList}));

        const std::vector<std::string> exported = {"image_default.png", "photo.png"};
        std::vector<std::string> folders;
        if (c.forHosting)
            folders.push_back(staging() + "/common/images");
        if (c.toFolder)
            folders.push_back(chosen + "/Contact_exported/Contact/common/images");
        for (const std::string& images : folders) {
            SCOPED_TRACE(images);
            EXPECT_EQ(exported, exportTreeOf(images));
            EXPECT_EQ(pictures::png("photo"), readFile(images + "/photo.png"));
            // The working copy of the default picture is no picture in this
            // fixture: the runtime's own stands in for it.
            EXPECT_EQ(readFile(res + "/common/images/image_default.png"),
                      readFile(images + "/image_default.png"));
        }
        // The user hears once of the files the page names that were left out.
        ASSERT_EQ(notes + 1, recorders.errors().size());
        const wxString note = recorders.errors().back();
        for (const char* name :
             {"shell.php", "logo.svg", ".htaccess", "disguised.png", "linked.png", "pictures"})
            EXPECT_TRUE(note.Contains(name)) << name << ": " << note;
        EXPECT_FALSE(note.Contains("settings.json")) << note;
        EXPECT_TRUE(recorders.logged("Left out of the export: \"shell.php\""));
        // The working folder keeps what it had: only the export was chosen from.
        EXPECT_TRUE(fs::exists(working + "/shell.php"));
        EXPECT_TRUE(fs::exists(working + "/unused.png"));
        EXPECT_EQ(decoy.before, pictures::snapshot(decoy.root));
    }
}

TEST_F(HostileExportTest, WithoutNamesFromThePageAnExportCarriesEveryRealPictureAndNothingElse)
{
    auto files = prepared();
    pictures::hostileFiles(workDir() + "/common/images");

    EXPECT_TRUE(publish(*files, {.folder = sites, .images = ""}));

    EXPECT_EQ((std::vector<std::string>{"image_default.png", "photo.png", "unused.png"}),
              exportTreeOf(sites + "/Contact_exported/Contact/common/images"));
    EXPECT_EQ(readFile(res + "/common/images/image_default.png"),
              readFile(sites + "/Contact_exported/Contact/common/images/image_default.png"));
    EXPECT_TRUE(recorders.logged("Left out of the export: \"shell.php\""));
    // Nothing was named, so nothing named was left out.
    EXPECT_TRUE(recorders.errors().empty());
}

TEST_F(HostileExportTest, AnExportTakesNoPicturesThroughALinkedWorkingFolder)
{
    auto files = prepared();
    const std::string working = workDir() + "/common/images";
    fs::remove_all(working);
    fs::create_symlink(decoy.root + "/images", working);

    EXPECT_TRUE(publish(*files, {.folder = sites, .images = "keep.png|sub"}));

    EXPECT_TRUE(exportTreeOf(sites + "/Contact_exported/Contact/common/images").empty());
    EXPECT_EQ(decoy.before, pictures::snapshot(decoy.root));
    EXPECT_TRUE(recorders.logged("are not exported"));
}

} // namespace
