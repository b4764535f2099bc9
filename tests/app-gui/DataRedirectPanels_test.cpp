// The Saving Data and Confirm Options panels in a frame over a real project
// manager, driven as a person would with the display's pointer and keyboard
// (xdotool): what apply stores afterwards, the masked password field, and
// that every control fits the frame in each option. With
// QUORVEL_SCREENSHOT_DIR naming a folder, a picture of the screen is written
// there for each option:
//   QUORVEL_SCREENSHOT_DIR=/tmp/shots scripts/own-display
//     build/tests/app-gui/settings_panels_gui_tests

#include "DataControl.h"
#include "DataPanelView.h"
#include "GuiTestSupport.h"
#include "RedirectControl.h"
#include "RedirectPanelView.h"
#include "SettingsTestSupport.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/time.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using qvguitest::pointAndClick;
using qvguitest::runUntil;
using qvguitest::settle;

class PanelsGuiTest : public settingstest::SettingsPanelTest {
protected:
    void TearDown() override
    {
        if (frame) {
            frame->Destroy();
            settle();
        }
        SettingsPanelTest::TearDown();
    }

    // A frame holding the panel, its height fitted to the panel as the
    // settings window does.
    void show(const std::function<wxWindow*(wxWindow*)>& create, const wxString& title)
    {
        frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(20, 20));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        panel = create(frame);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizerAndFit(sizer);
        frame->Show();
        ASSERT_TRUE(runUntil([&]() { return frame->IsShownOnScreen(); }));
        settle();
    }

    template <typename T>
    T* find(const char* name)
    {
        wxWindow* window = wxWindow::FindWindowByName(name, panel);
        EXPECT_NE(window, nullptr) << name;
        return dynamic_cast<T*>(window);
    }

    static void xdotool(std::initializer_list<std::string> args)
    {
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool", args, "", out)) << out;
        settle();
    }

    // Clicks a control as a person would. Without a window manager the
    // keyboard then goes to the window under the pointer, which is where the
    // pointer stays for typing.
    static void click(wxWindow* window, int dx = -1)
    {
        wxGetTopLevelParent(window)->Raise();
        settle();
        const wxRect rect = window->GetScreenRect();
        const int x = dx < 0 ? rect.x + rect.width / 2 : rect.x + dx;
        ASSERT_TRUE(pointAndClick(window, {x, rect.y + rect.height / 2}));
    }

    static void type(const std::string& text) { xdotool({"type", "--delay", "20", text}); }
    static void key(const std::string& name) { xdotool({"key", name}); }

    // Clicks into a text field and replaces what it holds by typing.
    void retype(wxTextCtrl* field, const std::string& text)
    {
        click(field);
        ASSERT_TRUE(runUntil([&]() { return field->HasFocus(); }));
        key("ctrl+a");
        type(text);
        ASSERT_TRUE(runUntil([&]() { return field->GetValue() == wxString::FromUTF8(text); }))
            << field->GetName() << ": " << field->GetValue().utf8_string();
    }

    // Every shown control lies inside the frame, no text is cut off, and
    // the frame fits a 1366x768 screen; then the picture, when asked for.
    void checkLayout(const std::string& name)
    {
        qvguitest::expectHoldsWhatItShows(frame, name);
        qvguitest::screenshotIfAsked(name);
    }

    // Declared before the frame's use, so they outlive the panels.
    qvsettings::DataControl dataControl;
    qvsettings::RedirectControl redirectControl;
    wxFrame* frame = nullptr;
    wxWindow* panel = nullptr;
};

// ---------------------------------------------------------------------------
// Saving Data

TEST_F(PanelsGuiTest, SavingDataTypedAndTickedIsWhatApplyStores)
{
    DataSettings initial;
    initial.save_file.is_present = false;
    initial.save_database.is_present = false;
    settings().setDataSettings(&initial);
    qvsettings::DataControl& control = dataControl;
    show([&](wxWindow* parent) { return qvsettings::createDataPanel(parent, control); },
         "Saving Data");
    control.loadSettings(pm.get(), &host);
    frame->Fit(); // the window fits itself to the loaded panel
    settle();

    auto* saveTextFile = find<wxCheckBox>("saveTextFile");
    auto* filename = find<wxTextCtrl>("saveFilename");
    auto* saveDatabase = find<wxCheckBox>("saveDatabase");
    auto* password = find<wxTextCtrl>("password");
    ASSERT_TRUE(saveTextFile && filename && saveDatabase && password);
    EXPECT_FALSE(filename->IsEnabled());
    EXPECT_FALSE(password->IsEnabled());
    EXPECT_EQ(filename->GetValue(), "form-results.csv");
    checkLayout("data-nothing");

    // The secret is typed into a masked field.
    auto* entry = reinterpret_cast<GtkWidget*>(password->GetHandle());
    ASSERT_TRUE(GTK_IS_ENTRY(entry));
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(entry)));

    click(saveTextFile, 8);
    ASSERT_TRUE(runUntil([&]() { return filename->IsEnabled(); }));
    EXPECT_TRUE(saveTextFile->GetValue());
    EXPECT_FALSE(password->IsEnabled());
    retype(filename, "my orders (2024).php");
    key("Return");
    ASSERT_TRUE(runUntil([&]() { return filename->GetValue() == "my-orders-2024.php"; }))
        << filename->GetValue().utf8_string();
    checkLayout("data-text-file");

    click(saveDatabase, 8);
    ASSERT_TRUE(runUntil([&]() { return password->IsEnabled(); }));
    EXPECT_EQ(gui.count("disabledDatabase"), 0u);
    retype(find<wxTextCtrl>("server"), "db.example.com");
    retype(find<wxTextCtrl>("port"), "3307");
    retype(find<wxTextCtrl>("username"), "forms");
    retype(password, "s3cret pw");
    retype(find<wxTextCtrl>("databaseName"), "shop");
    retype(find<wxTextCtrl>("tableName"), "orders");
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(entry)));
    checkLayout("data-database");

    control.apply();
    const DataSettings& stored = *settings().getDataSettings();
    EXPECT_TRUE(stored.save_file.is_present);
    EXPECT_EQ(stored.save_file.filename, "my-orders-2024-php.csv");
    EXPECT_EQ(filename->GetValue(), "my-orders-2024-php.csv");
    EXPECT_TRUE(stored.save_database.is_present);
    EXPECT_EQ(stored.save_database.server, "db.example.com");
    EXPECT_EQ(stored.save_database.port, 3307);
    EXPECT_EQ(stored.save_database.username, "forms");
    EXPECT_EQ(stored.save_database.password, "s3cret pw");
    EXPECT_EQ(stored.save_database.database, "shop");
    EXPECT_EQ(stored.save_database.tablename, "orders");

    // Switching the database off greys its fields and tells the page once.
    click(saveDatabase, 8);
    ASSERT_TRUE(runUntil([&]() { return !password->IsEnabled(); }));
    EXPECT_EQ(gui.count("disabledDatabase"), 1u);

    // An emptied name is filled in when the field is left.
    retype(filename, "x");
    key("BackSpace");
    ASSERT_TRUE(runUntil([&]() { return filename->GetValue().empty(); }));
    key("Tab");
    ASSERT_TRUE(runUntil([&]() { return filename->GetValue() == "form-results.csv"; }))
        << filename->GetValue().utf8_string();
}

TEST_F(PanelsGuiTest, TheDashboardLinkOpensTheFormsDashboard)
{
    std::vector<std::string> opened;
    qvdesktop::Opener previous =
        qvdesktop::setOpener([&](const std::string& target, const std::string&) {
            opened.push_back(target);
            return true;
        });
    qvsettings::DataControl& control = dataControl;
    show([&](wxWindow* parent) { return qvsettings::createDataPanel(parent, control); },
         "Saving Data");
    control.loadSettings(pm.get(), &host);
    frame->Fit(); // the window fits itself to the loaded panel
    wxWindow* dashboard = find<wxWindow>("openZentraDashboard");
    ASSERT_NE(dashboard, nullptr);
    click(dashboard);
    const bool done = runUntil([&]() { return !opened.empty(); });
    qvdesktop::setOpener(previous);
    ASSERT_TRUE(done);
    EXPECT_EQ(opened.front(), "https://www.quorvel.com/zentra/dashboard/forms/");
}

// ---------------------------------------------------------------------------
// Confirm Options

TEST_F(PanelsGuiTest, ConfirmOptionsChosenTypedAndInsertedIsWhatApplyStores)
{
    RedirectSettings initial;
    initial.type = RedirectSettings::INLINE_MESSAGE;
    initial.gotopage = "";
    initial.inline_message = "<p>Thanks!</p>";
    settings().setRedirectSettings(&initial);
    page.elements = "[name,email,phone]";
    qvsettings::RedirectControl& control = redirectControl;
    control.setWebView(&page);
    show([&](wxWindow* parent) { return qvsettings::createRedirectPanel(parent, control); },
         "Confirm Options");
    control.loadSettings(pm.get(), &host);
    frame->Fit(); // the window fits itself to the loaded panel
    control.updateData();
    settle();

    auto* message = find<wxTextCtrl>("confirmMessage");
    auto* gotoPage = find<wxTextCtrl>("gotoPage");
    auto* custom = find<wxTextCtrl>("customHtml");
    auto* combo = find<wxChoice>("customCombo");
    auto* insert = find<wxButton>("insertField");
    ASSERT_TRUE(message && gotoPage && custom && combo && insert);
    EXPECT_TRUE(find<wxRadioButton>("radioConfirmMessage")->GetValue());
    EXPECT_EQ(gotoPage->GetValue(), "http://");
    EXPECT_TRUE(message->IsEditable());
    EXPECT_FALSE(custom->IsEditable());
    EXPECT_FALSE(gotoPage->IsEnabled());
    EXPECT_EQ(combo->GetCount(), 3u);
    checkLayout("confirm-message");

    // A redirect: the address opens for typing, the pop-up closes.
    click(find<wxRadioButton>("radioRedirectPage"), 8);
    ASSERT_TRUE(runUntil([&]() { return gotoPage->IsEnabled(); }));
    EXPECT_FALSE(message->IsEditable());
    EXPECT_FALSE(combo->IsEnabled());
    retype(gotoPage, "https://shop.example.com/thanks");
    // The read-only message shows in the disabled text colour.
    wxTextAttr style;
    ASSERT_TRUE(message->GetStyle(1, style));
    EXPECT_EQ(style.GetTextColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    checkLayout("confirm-redirect");

    // A custom page with a field reference put in where the cursor was.
    click(find<wxRadioButton>("radioCustomConfirmationPage"), 8);
    ASSERT_TRUE(runUntil([&]() { return custom->IsEditable(); }));
    EXPECT_TRUE(combo->IsEnabled());
    retype(custom, "<p>Thanks </p>");
    key("ctrl+End");
    for (int i = 0; i < 4; ++i)
        key("Left");
    // The second name, "email", chosen from the pop-up's menu.
    click(combo);
    // The keys go to the pop-up's menu only once it is up, which on a
    // loaded machine can be a while after the click.
    ASSERT_TRUE(runUntil([&]() {
        gboolean shown = FALSE;
        g_object_get(combo->GetHandle(), "popup-shown", &shown, nullptr);
        return shown == TRUE;
    }));
    key("Down");
    key("Return");
    ASSERT_TRUE(runUntil([&]() { return combo->GetSelection() == 1; }));
    click(insert);
    ASSERT_TRUE(runUntil([&]() { return custom->GetValue() == "<p>Thanks [email]</p>"; }))
        << custom->GetValue().utf8_string();
    // The keyboard is back in the page text, after the name.
    ASSERT_TRUE(runUntil([&]() { return custom->HasFocus(); }));
    type("!");
    ASSERT_TRUE(runUntil([&]() { return custom->GetValue() == "<p>Thanks [email]!</p>"; }))
        << custom->GetValue().utf8_string();
    checkLayout("confirm-custom-page");

    // Back to the message, put back to its default.
    click(find<wxRadioButton>("radioConfirmMessage"), 8);
    ASSERT_TRUE(runUntil([&]() { return message->IsEditable(); }));
    click(find<wxButton>("buttonRestoreDefaultValue"));
    ASSERT_TRUE(runUntil([&]() { return message->GetValue() != "<p>Thanks!</p>"; }));

    control.apply();
    const RedirectSettings& stored = *settings().getRedirectSettings();
    EXPECT_EQ(stored.type, RedirectSettings::INLINE_MESSAGE);
    EXPECT_EQ(stored.inline_message, settings().getDefaultCustomizeValue(DM_INLINE_MESSAGE));
    EXPECT_EQ(stored.gotopage, "https://shop.example.com/thanks");
    EXPECT_EQ(stored.confirmpage, "<p>Thanks [email]!</p>");
}

TEST_F(PanelsGuiTest, APanelOutlivingItsControllerNoLongerReportsToIt)
{
    DataSettings initial;
    initial.save_file.is_present = true;
    settings().setDataSettings(&initial);
    auto data = std::make_unique<qvsettings::DataControl>();
    auto redirect = std::make_unique<qvsettings::RedirectControl>();
    frame = new wxFrame(nullptr, wxID_ANY, "Panels", wxPoint(20, 20));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    panel = frame;
    sizer->Add(qvsettings::createDataPanel(frame, *data));
    sizer->Add(qvsettings::createRedirectPanel(frame, *redirect));
    frame->SetSizerAndFit(sizer);
    frame->Show();
    ASSERT_TRUE(runUntil([&]() { return frame->IsShownOnScreen(); }));
    data->loadSettings(pm.get(), &host);
    redirect->loadSettings(pm.get(), &host);
    data.reset();
    redirect.reset();

    // The boxes and buttons still work as controls; nothing is told.
    auto* box = find<wxCheckBox>("saveDatabase");
    ASSERT_NE(box, nullptr);
    const bool before = box->GetValue();
    click(box, 8);
    ASSERT_TRUE(runUntil([&]() { return box->GetValue() != before; }));
    click(find<wxRadioButton>("radioRedirectPage"), 8);
    click(find<wxButton>("buttonRestoreDefaultValue"));
    // Leaving an emptied name no longer fills it in.
    auto* filename = find<wxTextCtrl>("saveFilename");
    retype(filename, "x");
    key("BackSpace");
    key("Tab");
    ASSERT_TRUE(runUntil([&]() { return !filename->HasFocus(); }));
    EXPECT_EQ(filename->GetValue(), "");
    EXPECT_EQ(gui.count("disabledDatabase"), 0u);
}

} // namespace
