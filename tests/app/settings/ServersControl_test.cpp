// The server list editor over the real settings store: the names in the
// store's order, a server's fields in and out, edits stored under the server
// they were made for when another row is selected, a hosting account that
// keeps what the fields do not show, deleting by the name field, and the
// new-server sheet.

#include "DServer.h"
#include "ServersControl.h"
#include "SettingsAdapter.h"
#include "SettingsTestSupport.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace pmplatform;
using qvsettings::ServerFields;
using qvsettings::ServersControl;
using Names = std::vector<wxString>;

// Runs the server list controller against a real store, with a plain struct in place of the
// window. The fixture seeds three servers before the controller is attached, and each test that
// uses it begins with open(), which makes the controller read them. A test then plays the user: it
// writes into the fake's public members as if typing and calls the controller method that the
// table or sheet would trigger. Results are read back from the fake for what is displayed and from
// the store for what was kept. The last test runs without the fixture, to cover a controller that
// has no project core.
class FakeServersWindow : public qvsettings::IServersView {
public:
    void detach() override { detached = true; }
    void setServerNames(const std::vector<wxString>& shownNames,
                        std::optional<std::size_t> shownSelection) override
    {
        // The names and the row arrive together, so this is the last selection the controller
        // asked for. The fake never reports a selection back; tests call
        // serverListSelectionDidChange themselves.
        names = shownNames;
        selected = shownSelection;
    }
    void setFields(const ServerFields& fields) override { shown = fields; }
    // Hands back the same struct that setFields fills, so a value a test writes into `shown`
    // reaches the controller as if it had been typed.
    ServerFields fields() const override { return shown; }
    void showNewServerSheet() override { sheetUp = true; }
    void closeNewServerSheet() override { sheetUp = false; }
    wxString newServerName() const override { return sheetName; }

    Names names;
    std::optional<std::size_t> selected;
    ServerFields shown;
    bool sheetUp = false;
    wxString sheetName;
    bool detached = false;
};

class ServersControlTest : public settingstest::SettingsPanelTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because add() and store() reach the settings adapter through
        // `pm`, which this fixture does not create.
        SettingsPanelTest::SetUp();
        add("alpha", "ftp://alpha.example", "al", "al-secret", 21, "/l/a", "/r/a");
        add("beta", "sftp://beta.example", "be", "be-secret", 2222, "/l/b", "/r/b");
        // A hosting account, as the hosting adapter stores it.
        DServer hosting;
        hosting.name = "ann@example.com";
        hosting.user = "ann@example.com";
        hosting.password = "ann-secret";
        hosting.protocol = 7;
        hosting.comment = "https://forms.example/acme/\t7\n";
        store().addServer(&hosting);
    }

    SettingsAdapter& store() { return *pm->settingsAdapter(); }

    void add(const wxString& name, const wxString& url, const wxString& user,
             const wxString& password, std::int32_t port, const wxString& local,
             const wxString& remote)
    {
        DServer server;
        server.name = name;
        server.url = url;
        server.user = user;
        server.password = password;
        server.protocol = 1;
        server.port = port;
        server.localFolder = local;
        server.remoteFolder = remote;
        store().addServer(&server);
    }

    // Looks a server up by its name alone. A missing server fails the test without stopping it,
    // and the caller then gets a record with little more than the name.
    DServer stored(const wxString& name)
    {
        DServer server;
        server.name = name;
        EXPECT_TRUE(store().getServer(&server)) << name.utf8_string();
        return server;
    }
    // Reads the raw list record, which the tests use for port, protocol and comment. The pointer
    // leads into m_list, so it holds until the next storedInfo() call replaces that list; a caller
    // that needs two servers must finish with the first one before asking for the second.
    const ServerInfo* storedInfo(const wxString& name)
    {
        m_list = store().getServerList();
        // Names in the list carry kServerTag at the end, so a bare name would never match.
        const std::string wanted = WxStrToStr(name) + SettingsAdapter::kServerTag;
        for (const ServerInfo& server : m_list)
            if (server.ServerName == wanted)
                return &server;
        return nullptr;
    }
    // Takes the position from the controller's current list, so it must be asked again after an
    // add, a delete or a restore. An unknown name gives the list's size, one past the last row.
    std::size_t row(const wxString& name) const
    {
        const Names& names = control.serverArray();
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                        names.begin());
    }
    void open() { control.setManager(pm.get(), &window); }

    // Declared before the controller so that it is destroyed after it: the controller keeps a
    // pointer to this window, and the last test expects detach() to have been called by the time a
    // controller is gone.
    FakeServersWindow window;
    ServersControl control;

private:
    ServersList m_list;
};

TEST_F(ServersControlTest, TheTableListsTheStoredServersInTheirOrder)
{
    open();
    const Names expected = {"alpha", "beta", "ann@example.com"};
    EXPECT_EQ(expected, window.names);
    EXPECT_EQ(expected, control.serverArray());
    EXPECT_EQ(std::nullopt, window.selected);
    // Nothing selected: nothing shown.
    control.showDataForSelectedServer();
    EXPECT_EQ(wxString(), window.shown.name);
}

TEST_F(ServersControlTest, SelectingARowShowsItsServer)
{
    open();
    control.serverListSelectionDidChange(row("beta"));
    EXPECT_EQ(wxString("beta"), window.shown.name);
    EXPECT_EQ(wxString("sftp://beta.example"), window.shown.url);
    EXPECT_EQ(wxString("be"), window.shown.userName);
    EXPECT_EQ(wxString("be-secret"), window.shown.password);
    EXPECT_EQ(wxString("2222"), window.shown.port);
    EXPECT_EQ(wxString("/l/b"), window.shown.localDir);
    EXPECT_EQ(wxString("/r/b"), window.shown.remoteDir);
}

TEST_F(ServersControlTest, EditsAreStoredUnderTheServerTheyWereMadeForWhenAnotherRowIsSelected)
{
    open();
    control.serverListSelectionDidChange(row("alpha"));
    window.shown.url = "ftp://new.example";
    window.shown.userName = "al2";
    window.shown.password = "new-secret";
    window.shown.port = "2121";
    window.shown.localDir = "/l/new";
    window.shown.remoteDir = "/r/new";

    // The fields still hold alpha's edits when the selection moves. The controller has to save
    // them under alpha before it loads beta, or beta would receive alpha's address and password.
    control.serverListSelectionDidChange(row("beta"));
    const DServer alpha = stored("alpha");
    EXPECT_EQ(wxString("ftp://new.example"), alpha.url);
    EXPECT_EQ(wxString("al2"), alpha.user);
    EXPECT_EQ(wxString("new-secret"), alpha.password);
    EXPECT_EQ(wxString("/l/new"), alpha.localFolder);
    EXPECT_EQ(wxString("/r/new"), alpha.remoteFolder);
    ASSERT_NE(nullptr, storedInfo("alpha"));
    EXPECT_EQ(2121, storedInfo("alpha")->port);
    EXPECT_EQ(1, storedInfo("alpha")->Protocol);
    // The server selected now is untouched and shown.
    EXPECT_EQ(wxString("sftp://beta.example"), stored("beta").url);
    EXPECT_EQ(wxString("beta"), window.shown.name);
    EXPECT_EQ(wxString("sftp://beta.example"), window.shown.url);

    // Clearing the selection saves nothing and leaves the fields.
    window.shown.url = "sftp://typed.example";
    control.serverListSelectionDidChange(std::nullopt);
    EXPECT_EQ(std::nullopt, control.selectedRow());
    EXPECT_EQ(wxString("sftp://beta.example"), stored("beta").url);
    EXPECT_EQ(wxString("sftp://typed.example"), window.shown.url);
}

TEST_F(ServersControlTest, APortFieldIsReadForItsNumber)
{
    open();
    struct Case {
        const char* typed;
        std::int32_t stored;
        const char* shownAgain;
    };
    // Reading skips leading blanks and stops at the first character that is not a digit, so "
    // 2121abc" gives 2121. Text without a number stores 0, which is shown as an empty field and
    // not as "0". The empty case follows 2121, so its 0 proves that the old port was overwritten.
    const Case cases[] = {
        {"990", 990, "990"},
        {" 2121abc", 2121, "2121"},
        {"", 0, ""},
        {"port", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        control.serverListSelectionDidChange(row("alpha"));
        window.shown.port = c.typed;
        // Leaving the row is what saves the typed port; coming back to alpha below shows how the
        // stored number is turned into text again.
        control.serverListSelectionDidChange(row("beta"));
        ASSERT_NE(nullptr, storedInfo("alpha"));
        EXPECT_EQ(c.stored, storedInfo("alpha")->port);
        control.serverListSelectionDidChange(row("alpha"));
        EXPECT_EQ(wxString(c.shownAgain), window.shown.port);
    }
}

TEST_F(ServersControlTest, AHostingAccountKeepsItsProtocolAndAccountListWhenEditedHere)
{
    open();
    control.serverListSelectionDidChange(row("ann@example.com"));
    EXPECT_EQ(wxString("ann-secret"), window.shown.password);
    window.shown.password = "changed";
    // Saving from the fields must start from the stored record, since the protocol and the comment
    // are not among them. A record built from the fields alone would lose the 7 and the account
    // list.
    control.serverListSelectionDidChange(row("alpha"));

    const ServerInfo* hosting = storedInfo("ann@example.com");
    ASSERT_NE(nullptr, hosting);
    EXPECT_EQ(7, hosting->Protocol);
    EXPECT_EQ("https://forms.example/acme/\t7\n", hosting->comment);
    EXPECT_EQ(wxString("changed"), stored("ann@example.com").password);
}

TEST_F(ServersControlTest, DeletingUsesTheNameFieldNotTheSelectedRow)
{
    open();
    control.serverListSelectionDidChange(row("alpha"));
    // The table's selection moves on while the fields still name alpha.
    control.serverListSelectionDidChange(std::nullopt);
    // Set directly on the fake, so the controller is not told. Table and name field now disagree,
    // beta against alpha, and the name field must win.
    window.selected = row("beta");
    ASSERT_EQ(wxString("alpha"), window.shown.name);

    control.delServer();
    DServer gone;
    gone.name = "alpha";
    EXPECT_FALSE(store().getServer(&gone));
    EXPECT_EQ(wxString("sftp://beta.example"), stored("beta").url);
    EXPECT_EQ((Names{"beta", "ann@example.com"}), window.names);

    // A selected row that is still in the table stays selected and shown.
    control.serverListSelectionDidChange(row("ann@example.com"));
    window.shown.name = "beta";
    control.delServer();
    EXPECT_EQ((Names{"ann@example.com"}), window.names);
    // The account was row 1 of two. With beta gone the list ends at row 0, so the selection is
    // dropped and does not slide to the remaining row.
    EXPECT_EQ(std::nullopt, window.selected);

    control.serverListSelectionDidChange(0);
    EXPECT_EQ(wxString("ann@example.com"), window.shown.name);
    control.delServer();
    EXPECT_EQ(Names{}, window.names);
    EXPECT_EQ(std::nullopt, control.selectedRow());
    // An empty name field deletes nothing.
    window.shown = ServerFields();
    control.delServer();
    EXPECT_EQ(Names{}, window.names);
}

TEST_F(ServersControlTest, ANewServerGoesOnTopSelectedAfterTheShownOneIsSaved)
{
    open();
    control.serverListSelectionDidChange(row("beta"));
    window.shown.url = "sftp://edited.example";

    control.showNewServerSheet();
    EXPECT_TRUE(window.sheetUp);
    window.sheetName = "gamma";
    // The sheet's name is read here, not when the sheet opens, so it has to be filled in first.
    // Beta's edited address must also be saved before the fields are cleared for the new server.
    control.endNewServerSheet();
    EXPECT_FALSE(window.sheetUp);

    // The new row at 0 moves the others down by one, beta from 1 to 2, so row numbers taken before
    // this point are stale.
    EXPECT_EQ((Names{"gamma", "alpha", "beta", "ann@example.com"}), window.names);
    EXPECT_EQ(std::optional<std::size_t>(0), window.selected);
    EXPECT_EQ(std::optional<std::size_t>(0), control.selectedRow());
    // The server shown before was saved; the new one shows only its name.
    EXPECT_EQ(wxString("sftp://edited.example"), stored("beta").url);
    EXPECT_EQ(wxString("gamma"), window.shown.name);
    EXPECT_EQ(wxString(), window.shown.url);
    EXPECT_EQ(wxString(), window.shown.port);
    const DServer gamma = stored("gamma");
    EXPECT_EQ(wxString(), gamma.url);

    // Fields typed for it are stored under its name.
    window.shown.url = "ftp://gamma.example";
    control.serverListSelectionDidChange(row("alpha"));
    EXPECT_EQ(wxString("ftp://gamma.example"), stored("gamma").url);
    // The store keeps new servers at its end.
    control.restore();
    EXPECT_EQ((Names{"alpha", "beta", "ann@example.com", "gamma"}), window.names);
}

TEST_F(ServersControlTest, TheSheetAddsNothingWithoutANewNameOrWhenCancelled)
{
    open();
    const std::size_t before = store().getServerList().size();
    // An empty name, a blank one and one already in use: each closes the sheet and leaves both the
    // store and the table as they were.
    for (const char* name : {"", "   ", "alpha"}) {
        SCOPED_TRACE(name);
        control.showNewServerSheet();
        window.sheetName = name;
        control.endNewServerSheet();
        EXPECT_FALSE(window.sheetUp);
        EXPECT_EQ(before, store().getServerList().size());
        EXPECT_EQ((Names{"alpha", "beta", "ann@example.com"}), window.names);
    }
    control.showNewServerSheet();
    // A name that would be accepted, so it is the cancelling that keeps it out of the store.
    window.sheetName = "delta";
    control.cancelNewServerSheet();
    EXPECT_FALSE(window.sheetUp);
    EXPECT_EQ(before, store().getServerList().size());
}

TEST_F(ServersControlTest, RestoreReadsTheStoreAgain)
{
    open();
    control.serverListSelectionDidChange(row("beta"));
    DServer changed = stored("beta");
    changed.name = "beta";
    changed.url = "sftp://elsewhere.example";
    changed.protocol = 1;
    // Changes the store behind the controller's back while beta's old address is still in the
    // fields. Restore must therefore reload without saving first, or the old address would
    // overwrite this one.
    ASSERT_TRUE(store().updateServer(&changed));
    add("epsilon", "ftp://e.example", "e", "e", 21, "", "");

    control.restore();
    EXPECT_EQ((Names{"alpha", "beta", "ann@example.com", "epsilon"}), window.names);
    EXPECT_EQ(std::optional<std::size_t>(1), window.selected);
    EXPECT_EQ(wxString("sftp://elsewhere.example"), window.shown.url);
    // The fields were reloaded above, so anything saved from them at this point carries the new
    // address.
    control.connectToServer();
    EXPECT_EQ(wxString("sftp://elsewhere.example"), stored("beta").url);
}

TEST(ServersControlAlone, WithoutAProjectCoreItShowsNothingAndLetsItsWindowGo)
{
    FakeServersWindow window;
    {
        // The inner scope ends the controller's life while the window still exists, so the window
        // can be checked afterwards. With no manager the list stays empty, and selecting row 0,
        // adding and deleting must all cope with that.
        ServersControl control;
        control.setManager(nullptr, &window);
        EXPECT_EQ(Names{}, window.names);
        control.serverListSelectionDidChange(0);
        control.addServer();
        control.delServer();
        EXPECT_EQ(Names{}, control.serverArray());
    }
    EXPECT_TRUE(window.detached);
}

} // namespace
