// The publish upload list as the hosting adapter fills it from a real folder
// tree: every entry's kind, remote folder, permission text and resource key,
// the shared file names, the language file's folder, and the byte total.

#include "ONDFileList.h"
#include "TestSupport.h"
#include "ZentraUploadList.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>

namespace {

// One row of the table: the path an entry is found by, then the four values its list item must
// carry.
struct Expected {
    const char* path; // below the upload folder
    EFileType type;
    const char* relPath;
    const char* perms;
    const char* hash; // the resource key; empty for other kinds
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expected. The report then names the entry instead of showing raw bytes.
void PrintTo(const Expected& e, std::ostream* os)
{
    *os << '"' << e.path << '"';
}

// One tree for all cases: what the walk makes of each entry is independent
// of the others, so a single walk is checked entry by entry.
class UploadTree : public testing::Test {
protected:
    // Runs once per suite, not once per test. UploadEntry inherits it, so the tree is built for
    // that suite and again for the plain UploadTree tests. It has no fixture object to work on,
    // which is why the folder and its path are static.
    static void SetUpTestSuite()
    {
        tmp = new qvtest::TempDir();
        root = tmp->file("up");
        // Parents are created along the way, so these 12 paths make 15 folders: qvapp, deep and
        // the outer Contact come on top. files and Files differ only in case, as do two of the
        // script names below, so the tree needs a file system that tells them apart.
        const char* folders[] = {"qvapp/inc", "csv",        "storage",   "db",
                                 "files",     "Files",      "deep/csv",  "Contact/Contact",
                                 "fonts",     "deep/files", "empty-dir", ".hidden-dir"};
        for (const char* folder : folders)
            std::filesystem::create_directories(root + "/" + folder);
        // The length of a plain file's content matters, because the byte total is checked against
        // it. Changing one of those texts means changing that sum as well.
        const std::map<std::string, std::string> files = {
            {"uid.php", "<?php echo 'x'; ?>"},
            {"index.html", "<html>form</html>"},
            {"qvapp/inc/language.dat.php", "lang"},
            {"csv/language.dat.php", "lang too"},
            {"qvapp/inc/CONFIG.PHP", "conf"},
            {"qvapp/inc/jquery.ui.core.js", "shared js"},
            {"qvapp/inc/Jquery.ui.core.js", "not shared"},
            {"fonts/journal.woff", "font"},
            {"Contact/Contact/page.php", "nested"},
            {"Contact/Contact/note.txt", "1234567"},
            {".DS_Store", "view settings"},
            {"pen.cur", "cursor"},
            {"deep/data.bin", std::string(1000, 'b')},
        };
        for (const auto& [path, bytes] : files)
            ASSERT_TRUE(qvtest::writeFile(root + "/" + path, bytes));
    }
    static void TearDownTestSuite()
    {
        delete tmp;
        // The same static pointer serves the next suite, whose setup fills it again.
        tmp = nullptr;
    }

    // These values reappear in the expected results: the project name starts each remote folder,
    // the version starts each resource key, and the language is part of the language file's key.
    static ZentraUploadNames names()
    {
        ZentraUploadNames n;
        n.projectName = "Contact";
        n.applicationLanguage = "en";
        n.resourcesVersion = 5447;
        n.sharedFiles = ZentraSharedFileNames();
        return n;
    }

    // Items of a fresh walk by their path below the upload folder.
    static std::map<std::string, const FileItem*> byPath(const ONDFileList& list)
    {
        // The map holds pointers to the items of the list, so the list has to outlive it. Two
        // items with the same path would share one key, which the test that counts entries relies
        // on.
        std::map<std::string, const FileItem*> result;
        for (const FileItem* item : list.items) {
            wxString full = item->fileName.GetFullPath();
            // The full path of a folder item ends in a separator. GetPath leaves it off, so
            // folders are keyed as "qvapp/inc", the way the table spells them.
            if (item->type == FT_FOLDER)
                full = item->fileName.GetPath();
            result[full.Mid(root.size() + 1).utf8_string()] = item;
        }
        return result;
    }

    static qvtest::TempDir* tmp;
    static std::string root;
};

qvtest::TempDir* UploadTree::tmp = nullptr;
std::string UploadTree::root;

// The parameter comes in through WithParamInterface because UploadTree already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class UploadEntry : public UploadTree, public testing::WithParamInterface<Expected> {};

TEST_P(UploadEntry, GetsItsKindFolderPermissionsAndKey)
{
    // Silences wxWidgets logging while it lives; the walk logs a message for each resource key.
    wxLogNull quiet;
    ONDFileList list;
    ASSERT_TRUE(
        ZentraFillUploadList(&list, wxString::FromUTF8(root), wxString::FromUTF8(root), names()));
    const auto items = byPath(list);
    const Expected& e = GetParam();
    const auto found = items.find(e.path);
    // Must be an ASSERT: going on without an entry would dereference the end iterator.
    ASSERT_NE(found, items.end());
    const FileItem& item = *found->second;
    EXPECT_EQ(e.type, item.type);
    EXPECT_EQ(wxString(e.relPath), item.relPath);
    EXPECT_EQ(std::string(e.perms), item.perms);
    EXPECT_EQ(std::string(e.hash), item.hash);
}

// A resource key is the version, a fixed part and the path below the upload folder, so
// fonts/journal.woff gives /5447/qv/myform/fonts/journal.woff. The language file is the exception:
// both copies get the same key, whatever folder they lie in. The remote folder puts the project
// name in front, hence three times Contact for Contact/Contact/page.php. The text 0666 goes to
// folders by their own name, with letter case: deep/csv has it, Files does not. Plain files and
// folders have no key.
INSTANTIATE_TEST_SUITE_P(
    Table, UploadEntry,
    testing::Values(Expected{"uid.php", FT_RESOURCE, "/Contact/", "", "/5447/qv/myform/uid.php"},
                    Expected{"index.html", FT_FILE, "/Contact/", "", ""},
                    // The language file goes to the language folder from wherever it is.
                    Expected{"qvapp/inc/language.dat.php", FT_RESOURCE, "/Contact/qvapp/inc/", "",
                             "/5447/qv/myform/en/language.dat.php"},
                    Expected{"csv/language.dat.php", FT_RESOURCE, "/Contact/csv/", "",
                             "/5447/qv/myform/en/language.dat.php"},
                    // An upper-case extension still marks a server script.
                    Expected{"qvapp/inc/CONFIG.PHP", FT_RESOURCE, "/Contact/qvapp/inc/", "",
                             "/5447/qv/myform/qvapp/inc/CONFIG.PHP"},
                    Expected{"qvapp/inc/jquery.ui.core.js", FT_RESOURCE, "/Contact/qvapp/inc/", "",
                             "/5447/qv/myform/qvapp/inc/jquery.ui.core.js"},
                    // Shared names compare with their letter case.
                    Expected{"qvapp/inc/Jquery.ui.core.js", FT_FILE, "/Contact/qvapp/inc/", "", ""},
                    Expected{"fonts/journal.woff", FT_RESOURCE, "/Contact/fonts/", "",
                             "/5447/qv/myform/fonts/journal.woff"},
                    Expected{"pen.cur", FT_RESOURCE, "/Contact/", "", "/5447/qv/myform/pen.cur"},
                    // Only the first occurrence of the project name stands for the form.
                    Expected{"Contact/Contact/page.php", FT_RESOURCE, "/Contact/Contact/Contact/",
                             "", "/5447/qv/myform/Contact/Contact/page.php"},
                    Expected{"Contact/Contact/note.txt", FT_FILE, "/Contact/Contact/Contact/", "",
                             ""},
                    Expected{".DS_Store", FT_FILE, "/Contact/", "", ""},
                    Expected{"deep/data.bin", FT_FILE, "/Contact/deep/", "", ""},
                    // Folders: the relative path is that of the folder holding them.
                    Expected{"qvapp", FT_FOLDER, "/Contact/", "", ""},
                    Expected{"qvapp/inc", FT_FOLDER, "/Contact/qvapp/", "", ""},
                    Expected{"csv", FT_FOLDER, "/Contact/", "0666", ""},
                    Expected{"storage", FT_FOLDER, "/Contact/", "0666", ""},
                    Expected{"db", FT_FOLDER, "/Contact/", "0666", ""},
                    Expected{"files", FT_FOLDER, "/Contact/", "0666", ""},
                    Expected{"Files", FT_FOLDER, "/Contact/", "", ""},
                    Expected{"deep/csv", FT_FOLDER, "/Contact/deep/", "0666", ""},
                    Expected{"deep/files", FT_FOLDER, "/Contact/deep/", "0666", ""},
                    Expected{"empty-dir", FT_FOLDER, "/Contact/", "", ""},
                    Expected{".hidden-dir", FT_FOLDER, "/Contact/", "", ""}));

TEST_F(UploadTree, ListsEveryEntryOnceAndCountsOnlyPlainFileBytes)
{
    wxLogNull quiet;
    ONDFileList list;
    ASSERT_TRUE(
        ZentraFillUploadList(&list, wxString::FromUTF8(root), wxString::FromUTF8(root), names()));
    // 13 files and 15 folders (the nested ones included).
    size_t folders = 0;
    size_t files = 0;
    // The conditional picks the counter that the increment applies to.
    for (const FileItem* item : list.items)
        (item->type == FT_FOLDER ? folders : files)++;
    EXPECT_EQ(13u, files);
    EXPECT_EQ(15u, folders);
    // The map keeps one item for each path, so equal sizes mean that no path was listed twice.
    EXPECT_EQ(list.items.size(), byPath(list).size());
    // index.html, Jquery.ui.core.js, note.txt, .DS_Store and data.bin.
    EXPECT_EQ(17 + 10 + 7 + 13 + 1000, list.totalSize);
}

TEST_F(UploadTree, ItemIdsComeFromTheProcessCounterInOrder)
{
    wxLogNull quiet;
    ONDFileList list;
    // Other tests in the same process may have moved the counter already, so no exact id can be
    // expected. Taking one first gives a lower bound, and each item must then exceed the one
    // before it.
    const uint64_t before = ONDFileList::UniqueId();
    ASSERT_TRUE(
        ZentraFillUploadList(&list, wxString::FromUTF8(root), wxString::FromUTF8(root), names()));
    uint64_t previous = before;
    for (const FileItem* item : list.items) {
        EXPECT_GT(item->id, previous);
        previous = item->id;
    }
}

TEST_F(UploadTree, LogsEachResourceKey)
{
    // Captures the log instead of silencing it, since the messages themselves are checked here.
    qvtest::LogCapture log;
    ONDFileList list;
    ASSERT_TRUE(
        ZentraFillUploadList(&list, wxString::FromUTF8(root), wxString::FromUTF8(root), names()));
    EXPECT_TRUE(log.contains("LOG_RESOURCES_VERSION_FILES: /5447/qv/myform/uid.php"));
    EXPECT_TRUE(log.contains("LOG_RESOURCES_VERSION_FILES: /5447/qv/myform/en/language.dat.php"));
    // index.html is a plain file without a key, so no such line may appear.
    EXPECT_FALSE(log.contains("/qv/myform/index.html"));
}

TEST_F(UploadTree, ARootWithATrailingSeparatorGivesTheSamePaths)
{
    wxLogNull quiet;
    ONDFileList list;
    const wxString withSlash = wxString::FromUTF8(root) + "/";
    ASSERT_TRUE(ZentraFillUploadList(&list, withSlash, withSlash, names()));
    // The paths are still cut by the length of the root without its slash. A doubled separator
    // would shift them and the lookups below would miss.
    const auto items = byPath(list);
    ASSERT_EQ(1u, items.count("qvapp/inc/CONFIG.PHP"));
    EXPECT_EQ(wxString("/Contact/qvapp/inc/"), items.at("qvapp/inc/CONFIG.PHP")->relPath);
    EXPECT_EQ(wxString("/Contact/"), items.at("uid.php")->relPath);
}

TEST(ZentraUploadList, NoListOrAFolderThatCannotBeOpenedGivesFalse)
{
    wxLogNull quiet;
    qvtest::TempDir tmp;
    ZentraUploadNames names;
    names.projectName = "Contact";
    EXPECT_FALSE(ZentraFillUploadList(nullptr, wxString::FromUTF8(tmp.path()),
                                      wxString::FromUTF8(tmp.path()), names));
    ONDFileList list;
    // The path is only composed and no folder is created there, so opening it has to fail.
    const wxString missing = wxString::FromUTF8(tmp.file("missing"));
    EXPECT_FALSE(ZentraFillUploadList(&list, missing, missing, names));
    EXPECT_FALSE(ZentraFillUploadList(&list, wxString(), wxString(), names));
    // Neither failed call on this list may leave items behind.
    EXPECT_TRUE(list.items.empty());
}

TEST(ZentraUploadList, AnUnreadableSubfolderContributesNothingAndTheWalkGoesOn)
{
    // For this user permission bits do not block reading, so the locked folder would be listed and
    // the counts below would not hold.
    if (geteuid() == 0)
        GTEST_SKIP() << "the owner of every folder can read it";
    wxLogNull quiet;
    qvtest::TempDir tmp;
    const std::string root = tmp.file("up");
    std::filesystem::create_directories(root + "/locked");
    std::filesystem::create_directories(root + "/open");
    ASSERT_TRUE(qvtest::writeFile(root + "/locked/secret.txt", "x"));
    ASSERT_TRUE(qvtest::writeFile(root + "/open/a.txt", "abc"));
    // The folder is locked only after its file has been written; the other way round the write
    // itself would fail.
    std::filesystem::permissions(root + "/locked", std::filesystem::perms::none);
    ZentraUploadNames names;
    names.projectName = "Contact";
    ONDFileList list;
    const bool filled =
        ZentraFillUploadList(&list, wxString::FromUTF8(root), wxString::FromUTF8(root), names);
    // Access is given back before anything is checked, so the temporary folder can be cleared away
    // whatever the outcome. The result of the walk waits in a variable until then.
    std::filesystem::permissions(root + "/locked", std::filesystem::perms::owner_all);
    EXPECT_TRUE(filled);
    // Both folders and the readable file; nothing from the locked folder.
    EXPECT_EQ(3u, list.items.size());
    // The three bytes of a.txt; the one byte in the locked folder is not counted.
    EXPECT_EQ(3, list.totalSize);
}

// The link target ../.. is resolved from the folder that holds the link, qvapp/inc, and so names
// the upload folder itself. The link is listed as the folder qvapp/inc/top/, but its content is
// not walked again. Otherwise index.html would turn up once more as qvapp/inc/top/index.html, then
// one round deeper, and so on.
TEST(ZentraUploadList, ALinkBackUpTheTreeIsListedButWalkedOnce)
{
    wxLogNull quiet;
    qvtest::TempDir tmp;
    const std::string root = tmp.file("up");
    std::filesystem::create_directories(root + "/qvapp/inc");
    ASSERT_TRUE(qvtest::writeFile(root + "/index.html", "<html>"));
    ASSERT_TRUE(qvtest::writeFile(root + "/qvapp/inc/a.txt", "abc"));
    // Links to folders are followed, so this one leads back into the tree.
    std::filesystem::create_directory_symlink("../..", root + "/qvapp/inc/top");
    ZentraUploadNames names;
    names.projectName = "Contact";
    ONDFileList list;
    ASSERT_TRUE(
        ZentraFillUploadList(&list, wxString::FromUTF8(root), wxString::FromUTF8(root), names));
    std::set<std::string> listed;
    // insert() reports false for a path that is already in the set, so a repeated entry fails here
    // even though the set comparison below could not show it.
    for (const FileItem* item : list.items)
        EXPECT_TRUE(listed.insert(item->fileName.GetFullPath().utf8_string()).second);
    const std::set<std::string> expected = {root + "/index.html", root + "/qvapp/",
                                            root + "/qvapp/inc/", root + "/qvapp/inc/a.txt",
                                            root + "/qvapp/inc/top/"};
    EXPECT_EQ(expected, listed);
    // "<html>" has 6 bytes and "abc" has 3; a second round through the link would add them again.
    EXPECT_EQ(6 + 3, list.totalSize);
}

TEST(ZentraUploadList, TheSharedNamesAreTheServicesThirtyFourInOrder)
{
    const auto shared = ZentraSharedFileNames();
    // The size is asserted first because the checks below index into the list. Samples from the
    // front, the tenth and twenty-first places and the end would reveal a name added or dropped
    // between them even if the count still matched.
    ASSERT_EQ(34u, shared.size());
    EXPECT_EQ(wxString("additional-methods.js"), shared.front());
    EXPECT_EQ(wxString("easyXDM.swf"), shared[9]);
    EXPECT_EQ(wxString("ui-bg_highlight-soft_75_cccccc_1x100.png"), shared[20]);
    EXPECT_EQ(wxString("jquery.signaturepad.css"), shared.back());
}

} // namespace
