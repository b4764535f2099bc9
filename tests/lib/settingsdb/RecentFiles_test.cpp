// Recent files (with the credentials of remote addresses kept out), file
// templates and window positions of each application.
#include "RecentFiles.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace settingstest;

namespace {

struct RecordStore : FreshStore {
    RecordStore()
    {
        EXPECT_TRUE(helper.GetInfo(&files));
        EXPECT_TRUE(helper.GetInfo(&templates));
        EXPECT_TRUE(helper.GetInfo(&windows));
        RecentFiles* again = nullptr;
        EXPECT_TRUE(helper.GetInfo(&again));
        EXPECT_EQ(again, files);
        app = std::to_string(helper.GetAppID());
        raw("INSERT INTO TApplications (IDApp, AppName) VALUES (90, 'Other');");
    }

    std::string fileList()
    {
        std::string out;
        for (const RecentFile& f : files->GetRecentFiles())
            out += std::to_string(f.IDRecent) + ":" + f.ToShow + ":" + f.ToOpen + ":" +
                   std::to_string(f.IsRemote) + ";";
        return out;
    }

    RecentFiles* files = nullptr;
    TemplatesInfo* templates = nullptr;
    WindowsInfo* windows = nullptr;
    std::string app;
};

TEST(RecentFileCredentials, RemoteAddressesLoseEverythingUpToTheLastAtOfTheirAuthority)
{
    struct Case {
        const char* toOpen;
        int remote;
        const char* kept;
    };
    const Case cases[] = {
        {"ftp://user:secret@example.org/www/index.html", 1, "ftp://example.org/www/index.html"},
        {"ftp://user:p@ss@word@example.org/www/a@b.html", 1, "ftp://example.org/www/a@b.html"},
        {"sftp://user@example.org:2222/home/me/x.php", 3, "sftp://example.org:2222/home/me/x.php"},
        {"ftp://user:p@ss@example.org", 1, "ftp://example.org"},
        {"ftp://example.org/mail/me@example.org.txt", 1,
         "ftp://example.org/mail/me@example.org.txt"},
        {"user:p@ss@example.org/www/x.html", 1, "example.org/www/x.html"},
        {"ftp://user:secret@example.org/www/index.html", 0,
         "ftp://user:secret@example.org/www/index.html"},
        {"ftp://user:secret@example.org/www/index.html", -1,
         "ftp://user:secret@example.org/www/index.html"},
        {"/home/me/a@b.html", 1, "/home/me/a@b.html"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        RecentFile f;
        f.Set("shown", c.toOpen, c.remote);
        EXPECT_EQ(f.ToOpen, c.kept) << c.toOpen << " remote " << c.remote;
        EXPECT_EQ(f.ToShow, "shown");
        EXPECT_EQ(f.IsRemote, c.remote);
        EXPECT_EQ(f.IDRecent, -1);
    }
}

TEST(RecentFilesSave, CredentialsNeverReachTheFile)
{
    RecordStore s;
    // A record filled field by field, past Set.
    RecentFile f;
    f.ToShow = "index.html on example.org";
    f.ToOpen = "ftp://jo:p@ss@w0rd@example.org/www/index.html";
    f.IsRemote = 1;
    const int id = s.files->SaveRecentFile(f);
    ASSERT_GT(id, 0);
    EXPECT_EQ(f.IDRecent, id);
    EXPECT_EQ(s.raw("SELECT ToOpen FROM TRecentFiles;"), "ftp://example.org/www/index.html");
    EXPECT_EQ(s.fileList(), std::to_string(id) +
                                ":index.html on example.org:ftp://example.org/www/index.html:1;");

    // Saving it again updates the row in place.
    f.ToOpen = "sftp://jo:w0rd@example.org/www/index.html";
    EXPECT_EQ(s.files->SaveRecentFile(f), id);
    EXPECT_EQ(s.raw("SELECT group_concat(ToOpen) FROM TRecentFiles;"),
              "sftp://example.org/www/index.html");
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TRecentFiles WHERE ToOpen LIKE '%w0rd%' OR ToShow LIKE "
                    "'%w0rd%';"),
              "0");

    // Rows written earlier with credentials are read without them.
    s.raw("INSERT INTO TRecentFiles (IDApp, ToShow, ToOpen, IsRemote) VALUES (" + s.app +
          ", 'old', 'ftp://jo:pw@old.example.org/x', 2);");
    RecentFiles reader;
    reader.OpenDB(s.db, s.helper.GetAppID());
    EXPECT_EQ(reader.GetRecentFiles().back().ToOpen, "ftp://old.example.org/x");
}

TEST(RecentFilesSave, OrderOfIdsOldestFirstAndOtherApplicationsApart)
{
    RecordStore s;
    s.raw("INSERT INTO TRecentFiles (IDRecent, IDApp, ToShow, ToOpen, IsRemote) VALUES "
          "(7, " +
          s.app + ", 'b', '/b', 0), (3, 90, 'theirs', '/t', 0), (5, " + s.app +
          ", 'a', '/a', -1);");
    EXPECT_EQ(s.fileList(), "5:a:/a:-1;7:b:/b:0;");
    EXPECT_EQ(s.files->GetRecentFileById(3).IDRecent, -1);
    RecentFile c;
    c.Set("c", "/c", 0);
    EXPECT_EQ(s.files->SaveRecentFile(c), 8);
    RecentFile a;
    a.Set("a", "/a2", 0);
    EXPECT_EQ(s.files->SaveRecentFile(a), 5);
    EXPECT_EQ(a.IDRecent, -1) << "an update leaves the record's id";
    EXPECT_EQ(s.fileList(), "5:a:/a2:0;7:b:/b:0;8:c:/c:0;");

    EXPECT_TRUE(s.files->DeleteOldest());
    EXPECT_EQ(s.fileList(), "7:b:/b:0;8:c:/c:0;");
    EXPECT_FALSE(s.files->DeleteRecentFile(3)) << "another application's";
    EXPECT_TRUE(s.files->DeleteRecentFile(8));
    EXPECT_TRUE(s.files->DeleteOldest());
    EXPECT_EQ(s.files->GetRecentFilesCount(), 0);
    EXPECT_FALSE(s.files->DeleteOldest());
    EXPECT_EQ(s.raw("SELECT group_concat(IDRecent) FROM TRecentFiles;"), "3");
}

TEST(TemplatesRecords, AFreshRecordAlwaysInsertsAKnownIdUpdates)
{
    RecordStore s;
    s.raw("INSERT INTO TTemplates (IDTemplate, IDApp, TemplateName, Description, Code, CodeType) "
          "VALUES "
          "(4, 90, 'Theirs', 'd', 'c', 2);");
    TemplateInfo t;
    t.Set("Header", "Page header", "<header></header>", EDT_TEXT);
    const int first = s.templates->SaveTemplateInfo(t);
    EXPECT_EQ(t.IDTemplate, first);
    TemplateInfo twin;
    twin.Set("Header", "Another", "<h1></h1>", EDT_TEXT);
    const int second = s.templates->SaveTemplateInfo(twin);
    EXPECT_NE(first, second);
    ASSERT_EQ(s.templates->GetTemplatesInfo().size(), 2u);

    twin.Code = "<h2 class='x'></h2>";
    twin.CodeType = EDT_INTEGER;
    EXPECT_EQ(s.templates->SaveTemplateInfo(twin), second);
    EXPECT_EQ(
        s.raw("SELECT IDApp || ':' || Code || ':' || CodeType FROM TTemplates WHERE IDTemplate=" +
              std::to_string(second) + ";"),
        s.app + ":<h2 class='x'></h2>:0");
    EXPECT_EQ(s.templates->GetTemplateInfoById(second).Code, "<h2 class='x'></h2>");
    EXPECT_EQ(s.templates->GetTemplateInfoById(4).IDTemplate, -1);

    EXPECT_TRUE(s.templates->DeleteTemplateInfo(first));
    EXPECT_FALSE(s.templates->DeleteTemplateInfo(first));
    EXPECT_FALSE(s.templates->DeleteTemplateInfo(4));
    EXPECT_EQ(s.raw("SELECT group_concat(IDTemplate) FROM TTemplates;"),
              "4," + std::to_string(second));

    TemplatesInfo reader;
    reader.OpenDB(s.db, s.helper.GetAppID());
    ASSERT_EQ(reader.GetTemplatesInfo().size(), 1u);
    EXPECT_EQ(reader.GetTemplatesInfo()[0].Description, "Another");
    EXPECT_EQ(reader.GetTemplatesInfo()[0].CodeType, EDT_INTEGER);
}

TEST(WindowsRecords, OneEntryPerWindowIdentifier)
{
    RecordStore s;
    s.raw("INSERT INTO tWindows (IDWin, IDApp, wxID, topPos, leftPos, width, height) VALUES "
          "(1, " +
          s.app + ", 100, 1, 2, 3, 4), (2, 90, 100, 9, 9, 9, 9), (3, " + s.app +
          ", 100, 5, 6, 7, 8);");
    WindowInfo* stored = s.windows->GetWindowInfoByWinId(100);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->IDWin, 3) << "the later row of one identifier wins";
    EXPECT_EQ(stored->width, 7);
    EXPECT_EQ(s.windows->GetWindowInfoByWinId(101), nullptr);

    WindowInfo main;
    main.Set(100, 10, 20, 800, 600);
    EXPECT_TRUE(s.windows->SaveWindowInfo(main));
    EXPECT_EQ(main.IDWin, -1) << "an update leaves the record's row id";
    EXPECT_EQ(stored->height, 600) << "the cached entry follows";
    EXPECT_EQ(s.raw("SELECT topPos || ',' || leftPos || ',' || width || ',' || height FROM "
                    "tWindows WHERE IDWin=3;"),
              "10,20,800,600");
    EXPECT_EQ(s.raw("SELECT width FROM tWindows WHERE IDWin=2;"), "9");

    WindowInfo dialog;
    dialog.Set(-31000, 0, 0, 300, 200);
    EXPECT_TRUE(s.windows->SaveWindowInfo(dialog));
    EXPECT_GT(dialog.IDWin, 3);
    EXPECT_EQ(s.windows->GetWindowInfoByWinId(-31000)->IDWin, dialog.IDWin);

    EXPECT_FALSE(s.windows->DeleteWindowInfo(101));
    EXPECT_TRUE(s.windows->DeleteWindowInfo(-31000));
    EXPECT_EQ(s.windows->GetWindowInfoByWinId(-31000), nullptr);
    EXPECT_EQ(s.raw("SELECT group_concat(IDWin) FROM tWindows;"), "1,2,3");
}

} // namespace
