#include "FilesHelper.h"
#include "FtpWorkerMessages.h"
#include "TestSupport.h"
#include "TraceSystem.h"
#include "TransferMessageBox.h"
#include "TransferTestSupport.h"

#include <wx/dir.h>

#include <algorithm>
#include <set>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace transfertest;

namespace {

struct Shown {
    wxString text;
    wxString caption;
    TransferMessageBox::Icon icon;
};

class LocalListing : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        dir = std::make_unique<qvtest::TempDir>();
        folder = wxString::FromUTF8(dir->path() + "/");
    }
    void TearDown() override
    {
        TransferMessageBox::SetHook({});
        dir.reset();
        TraceFixture::TearDown();
    }
    void file(const std::string& name, const std::string& bytes, time_t modified = 0)
    {
        const std::string path = dir->file(name);
        ASSERT_TRUE(qvtest::writeFile(path, bytes));
        if (modified) {
            const struct timeval times[2] = {{modified, 0}, {modified, 0}};
            ASSERT_EQ(0, utimes(path.c_str(), times));
        }
    }
    void folderNamed(const std::string& name)
    {
        ASSERT_EQ(0, mkdir(dir->file(name).c_str(), 0777));
    }
    void recordBoxes()
    {
        TransferMessageBox::SetHook(
            [this](const wxString& text, const wxString& caption, TransferMessageBox::Icon icon) {
                shown.push_back({text, caption, icon});
            });
    }
    static std::set<wxString> asSet(const wxArrayString& names)
    {
        return std::set<wxString>(names.begin(), names.end());
    }

    std::unique_ptr<qvtest::TempDir> dir;
    wxString folder;
    std::vector<Shown> shown;
};

} // namespace

TEST_F(LocalListing, NamesByKind)
{
    file("a.txt", "12345");
    file("with blanks.txt", "x");
    file(".hidden", "h");
    file("café €.txt", "€");
    folderNamed("sub");
    folderNamed(".config");
    ASSERT_EQ(0, symlink("sub", dir->file("link-to-sub").c_str()));
    ASSERT_EQ(0, symlink("nowhere", dir->file("dangling").c_str()));

    struct Case {
        int flags;
        std::set<wxString> names;
    };
    const wxString cafe = wxString::FromUTF8("café €.txt");
    const Case cases[] = {
        {wxDIR_FILES, {"a.txt", "with blanks.txt", cafe, "dangling"}},
        {wxDIR_DIRS, {"sub", "link-to-sub"}},
        {wxDIR_DIRS | wxDIR_NO_FOLLOW, {"sub"}},
        {wxDIR_FILES | wxDIR_NO_FOLLOW,
         {"a.txt", "with blanks.txt", cafe, "dangling", "link-to-sub"}},
        {wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN,
         {"a.txt", "with blanks.txt", cafe, "dangling", "sub", "link-to-sub", ".hidden",
          ".config"}},
        {wxDIR_DIRS | wxDIR_DOTDOT, {".", "..", "sub", "link-to-sub"}},
    };
    for (const Case& c : cases) {
        wxArrayString names;
        names.Add("kept");
        EXPECT_TRUE(FilesHelper::getDirListing(folder, names, c.flags));
        EXPECT_EQ("kept", names[0]);
        names.RemoveAt(0);
        EXPECT_EQ(c.names, asSet(names)) << c.flags;
    }
    EXPECT_TRUE(logged(wxString::Format("Opened root=\"%s\", flags=\"%d\")", folder, wxDIR_FILES)
                           .utf8_str()
                           .data()));
}

TEST_F(LocalListing, NamesThatAreNoUtf8ComeBackUnchanged)
{
    file(std::string("caf\xe9.txt"), "latin-1 name");
    wxArrayString names;
    ASSERT_TRUE(FilesHelper::getDirListing(folder, names, wxDIR_FILES));
    ASSERT_EQ(1u, names.size());
    const std::string bytes = ftpWorkerMsg::LocalPathToBytes(folder + names[0]);
    EXPECT_EQ(dir->file(std::string("caf\xe9.txt")), bytes);
    EXPECT_EQ("latin-1 name", qvtest::readFile(bytes));
}

TEST_F(LocalListing, MissingFolderGoesThroughTheHook)
{
    recordBoxes();
    wxArrayString names;
    const wxString missing = folder + "missing";
    EXPECT_FALSE(FilesHelper::getDirListing(missing, names, wxDIR_FILES));
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(wxString::Format("The folder \"%s\" has not been found.", missing), shown[0].text);
    EXPECT_EQ("Tarnwick Portwell", shown[0].caption);
    EXPECT_EQ(TransferMessageBox::IconError, shown[0].icon);
    EXPECT_TRUE(names.empty());
}

TEST_F(LocalListing, WithoutAHookTheBoxIsLogged)
{
    wxArrayString names;
    EXPECT_FALSE(FilesHelper::getDirListing(folder + "missing", names, wxDIR_FILES));
    EXPECT_TRUE(logged("Tarnwick Portwell: The folder \""));
}

TEST_F(LocalListing, EntriesOfAFolder)
{
    file("a.txt", "12345", 1457000000);
    file("café €.txt", "€", 1457000100);
    file(".hidden", "h");
    folderNamed("sub");
    ASSERT_EQ(0, symlink("sub", dir->file("link-to-sub").c_str()));

    for (const wxString& given : {folder, folder.BeforeLast('/')}) {
        FileInfoList entries(1);
        ASSERT_TRUE(FilesHelper::parseLocal(given, entries, false));
        ASSERT_EQ(5u, entries.size());
        std::sort(entries.begin() + 1, entries.end(),
                  [](const FtpFileInfo& a, const FtpFileInfo& b) { return a.name < b.name; });
        EXPECT_EQ("a.txt", entries[1].name);
        EXPECT_FALSE(entries[1].isDir);
        EXPECT_EQ(5u, entries[1].size.GetValue());
        EXPECT_EQ(wxDateTime(static_cast<time_t>(1457000000)), entries[1].modTime);
        EXPECT_EQ(wxString::FromUTF8("café €.txt"), entries[2].name);
        EXPECT_EQ(3u, entries[2].size.GetValue());
        EXPECT_EQ("link-to-sub", entries[3].name);
        EXPECT_TRUE(entries[3].isDir);
        EXPECT_EQ("sub", entries[4].name);
        EXPECT_TRUE(entries[4].isDir);
        EXPECT_EQ("d---------", entries[4].perms);
        EXPECT_EQ(wxInvalidSize, wxULongLong(entries[4].size));
    }
    FileInfoList withHidden;
    ASSERT_TRUE(FilesHelper::parseLocal(folder, withHidden, true));
    EXPECT_EQ(5u, withHidden.size());
    EXPECT_TRUE(logged("Parsing directory: "));
    // The pause is over: another one can be taken.
    EXPECT_EQ(TraceSystem::TS_OK, TraceSystem::GetInstance()->EnableLogOutput(false));
    EXPECT_EQ(TraceSystem::TS_OK, TraceSystem::GetInstance()->EnableLogOutput(true));
}

TEST_F(LocalListing, FailedListingIsAWarning)
{
    FileInfoList entries;
    EXPECT_FALSE(FilesHelper::parseLocal(folder + "missing/", entries, false));
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(logged("Failed to get listing of directory: "));
}

TEST_F(LocalListing, SaveBufferWritesUtf8AndReplacesWhole)
{
    const std::string path = dir->file("out €.txt");
    EXPECT_TRUE(
        FilesHelper::saveBufferToFile(wxString::FromUTF8(path), wxString::FromUTF8("first €\n")));
    EXPECT_EQ("first €\n", qvtest::readFile(path));
    EXPECT_TRUE(FilesHelper::saveBufferToFile(wxString::FromUTF8(path), "second"));
    EXPECT_EQ("second", qvtest::readFile(path));

    // A folder in the way is no file to write: refused, left as it is.
    folderNamed("taken");
    EXPECT_FALSE(FilesHelper::saveBufferToFile(wxString::FromUTF8(dir->file("taken")), "x"));
    wxArrayString names;
    FilesHelper::getDirListing(folder, names, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    EXPECT_EQ(2u, names.size()) << "no temporary file is left behind";
}
