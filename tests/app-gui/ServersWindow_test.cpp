// The server list editor's window over the running application's settings
// store, driven as a person would through the display (xdotool): a server
// chosen in the table, its address typed, another one chosen, a server added
// with the sheet. Nothing in the application opens this window, so the test
// makes it. With QUORVEL_SCREENSHOT_DIR naming a folder, a picture of it.

#include "DServer.h"
#include "RunningApplication.h"
#include "ServersWindowView.h"
#include "SettingsAdapter.h"
#include "SettingsWindowDriver.h"
#include "Sheet.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

using namespace qvguitest;
using appguitest::SettingsWindowDriver;

namespace {

class ServersWindowTest : public appguitest::RunningApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RunningApplicationTest::SetUp());
        for (const char* name : {"alpha", "beta"}) {
            DServer server;
            server.name = name;
            server.url = wxString("ftp://") + name + ".example";
            server.user = name;
            server.password = "secret";
            server.protocol = 1;
            server.port = 21;
            pm().settingsAdapter()->addServer(&server);
        }
        window = new qvsettings::ServersWindow(frame(), control, &pm());
        window->Show();
        window->Raise();
        ASSERT_TRUE(runUntil([&]() { return window->IsShownOnScreen(); }));
        settle();
    }
    void TearDown() override
    {
        if (window)
            window->Destroy();
        settle();
        RunningApplicationTest::TearDown();
    }

    template <typename T>
    T* named(const char* name) const
    {
        auto* found = dynamic_cast<T*>(wxWindow::FindWindowByName(name, window));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    wxString storedUrl(const wxString& name) const
    {
        DServer server;
        server.name = name;
        return pm().settingsAdapter()->getServer(&server) ? server.url : wxString("(none)");
    }

    qvsettings::ServersControl control;
    wxWeakRef<qvsettings::ServersWindow> window;
};

TEST_F(ServersWindowTest, EditAServerChooseAnotherAndAddOne)
{
    wxListBox* list = window->serverList();
    ASSERT_EQ(2u, list->GetCount());
    EXPECT_EQ(wxString("alpha"), list->GetString(0));
    EXPECT_TRUE(named<wxTextCtrl>("server")->HasFlag(wxTE_READONLY));
    EXPECT_TRUE(named<wxTextCtrl>("password")->HasFlag(wxTE_PASSWORD));

    // The first row, chosen with the pointer, then the keyboard.
    SettingsWindowDriver::click(list);
    SettingsWindowDriver::keys({"Home"});
    ASSERT_TRUE(runUntil([&]() { return named<wxTextCtrl>("server")->GetValue() == "alpha"; }));
    EXPECT_EQ(wxString("ftp://alpha.example"), named<wxTextCtrl>("url")->GetValue());
    ASSERT_NO_FATAL_FAILURE(
        SettingsWindowDriver::typeInto(named<wxTextCtrl>("url"), "ftp://typed.example"));

    // Another row: the edit is stored for alpha, beta is shown.
    SettingsWindowDriver::click(list);
    SettingsWindowDriver::keys({"End"});
    ASSERT_TRUE(runUntil([&]() { return named<wxTextCtrl>("server")->GetValue() == "beta"; }));
    EXPECT_EQ(wxString("ftp://typed.example"), storedUrl("alpha"));
    EXPECT_EQ(wxString("ftp://beta.example"), named<wxTextCtrl>("url")->GetValue());

    // Add...: the sheet takes a name; Return adds it on top, selected.
    SettingsWindowDriver::click(named<wxButton>("showNewServer"));
    ASSERT_TRUE(runUntil([&]() { return window->newServerSheet() != nullptr; }));
    qvdesktop::Sheet* sheet = window->newServerSheet();
    auto* name = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("nameNewServer", sheet));
    ASSERT_NE(nullptr, name);
    ASSERT_NO_FATAL_FAILURE(SettingsWindowDriver::typeInto(name, "gamma"));
    screenshotIfAsked("servers-new-server-sheet");
    SettingsWindowDriver::keys({"Return"});
    ASSERT_TRUE(runUntil([&]() { return list->GetCount() == 3; }));
    EXPECT_EQ(wxString("gamma"), list->GetString(0));
    EXPECT_EQ(0, list->GetSelection());
    EXPECT_EQ(wxString("gamma"), named<wxTextCtrl>("server")->GetValue());
    EXPECT_EQ(wxString(), named<wxTextCtrl>("url")->GetValue());
    EXPECT_EQ(wxString(), storedUrl("gamma"));
    EXPECT_TRUE(window->IsEnabled());
    expectHoldsWhatItShows(window, "servers window");
    screenshotIfAsked("servers-window");

    // Delete removes the server the fields name.
    SettingsWindowDriver::click(named<wxButton>("delServer"));
    ASSERT_TRUE(runUntil([&]() { return list->GetCount() == 2; }));
    EXPECT_EQ(wxString("(none)"), storedUrl("gamma"));
}

} // namespace
