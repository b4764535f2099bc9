// Exporting again over an earlier export: what its form received and what
// the person put there stays in place, the same files, and nothing of the
// earlier export is left without the person being told.

#include "ExportFixture.h"

namespace {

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

} // namespace
