// The form settings window in the real application in this process, driven
// as a person would through the display (xdotool): opened with Form ->
// Settings... (its shortcut), panels switched with the toolbar, closed with
// the keyboard.

#include "ApplicationShell.h"
#include "Desktop.h"
#include "DesktopServices.h"
#include "GuiTestSupport.h"
#include "IGui.h"
#include "MyWebView.h"
#include "SettingsController.h"
#include "SettingsWindow.h"
#include "Sheet.h"
#include "TestSupport.h"

#include <gtk/gtk.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace qvguitest;
using qvsettings::PanelId;

namespace {

class TestServices : public qvapp::DesktopServices {
public:
    // The other tests of this process still need the hand-over.
    void shutdownHandOver() override {}
};

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        setenv("QUORVEL_RESOURCES", QUORVEL_BUILD_RESOURCES, 1);
        shell = std::make_unique<qvapp::ApplicationShell>(services);
        shell->start({});
        frame()->setTerminateHandler([]() {});
        ASSERT_TRUE(frame()->webView()->page().waitUntilLoaded());
        settle();
    }

    void TearDown() override
    {
        if (!shell)
            return;
        wxWeakRef<qvapp::MainFrame> window = frame();
        shell->finish();
        if (window)
            window->Destroy();
        settle();
        shell.reset();
    }

    qvapp::MainFrame* frame() const { return shell->frame(); }
    qvsettings::SettingsWindow* window() const { return frame()->settingsWindow(); }

    static void xdotool(const std::initializer_list<std::string>& args)
    {
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool", args, "", out));
    }

    // Keys go to the window under the pointer: there is no window manager.
    static void key(wxWindow* window, const std::string& name)
    {
        window->Raise();
        settle();
        const wxRect rect = window->GetScreenRect();
        xdotool({"mousemove", "--sync", std::to_string(rect.x + 8), std::to_string(rect.y + 8),
                 "key", name});
    }

    // Where the middle of each tool of the toolbar is on the screen, as the
    // toolkit laid the tools out (the toolbar's own hit test is not there on
    // this toolkit).
    std::map<int, wxPoint> toolMiddles() const
    {
        wxToolBar* toolbar = window()->toolbar();
        GtkWidget* widget = toolbar->GetHandle();
        if (!GTK_IS_TOOLBAR(widget) && GTK_IS_BIN(widget))
            widget = gtk_bin_get_child(GTK_BIN(widget));
        std::map<int, wxPoint> middles;
        if (!GTK_IS_TOOLBAR(widget))
            return middles;
        GtkToolbar* bar = GTK_TOOLBAR(widget);
        const int count = gtk_toolbar_get_n_items(bar);
        for (int i = 0; i < count && i < static_cast<int>(toolbar->GetToolsCount()); ++i) {
            GtkWidget* item = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, i));
            GtkAllocation area;
            gtk_widget_get_allocation(item, &area);
            int x = 0;
            int y = 0;
            gdk_window_get_origin(gtk_widget_get_window(item), &x, &y);
            middles[toolbar->GetToolByPos(static_cast<size_t>(i))->GetId()] =
                wxPoint(x + area.x + area.width / 2, y + area.y + area.height / 2);
        }
        return middles;
    }

    void clickTool(PanelId item)
    {
        const std::map<int, wxPoint> middles = toolMiddles();
        const auto it = middles.find(window()->toolId(item));
        ASSERT_NE(middles.end(), it) << "no tool on screen for the item";
        window()->Raise();
        settle();
        xdotool({"mousemove", "--sync", std::to_string(it->second.x), std::to_string(it->second.y),
                 "click", "1"});
    }

    TestServices services;
    std::unique_ptr<qvapp::ApplicationShell> shell;
};

TEST_F(SettingsWindowTest, OpenSwitchPanelsWithTheToolbarAndClose)
{
    EXPECT_EQ(nullptr, window());
    // Form -> Settings..., by its shortcut.
    key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window() && window()->IsShown(); }));
    EXPECT_EQ(wxString("General"), window()->GetTitle());
    EXPECT_EQ(PanelId::General, window()->selectedItem());
    ASSERT_NE(nullptr, window()->panelView(PanelId::General));
    EXPECT_TRUE(window()->panelView(PanelId::General)->IsShown());

    // Panels of different heights: the window's height follows the panel
    // shown, its top edge stays.
    window()->panelView(PanelId::General)->SetMinSize(wxSize(-1, 320));
    window()->panelView(PanelId::NotificationEmail)->SetMinSize(wxSize(-1, 140));
    window()->panelView(PanelId::SavingData)->SetMinSize(wxSize(-1, 260));
    window()->panelView(PanelId::Payment)->SetMinSize(wxSize(-1, 200));
    clickTool(PanelId::ConfirmOptions);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Confirm Options"; }));
    settle();
    const int top = window()->GetScreenRect().y;
    const int chrome = window()->GetSize().y - window()->hostArea()->GetSize().y;

    struct Step {
        PanelId item;
        const char* title;
    };
    const Step steps[] = {
        {PanelId::General, "General"},        {PanelId::NotificationEmail, "Notification Email"},
        {PanelId::SavingData, "Saving Data"}, {PanelId::ConfirmEmail, "Confirm Email"},
        {PanelId::Payment, "Payment"},        {PanelId::General, "General"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        clickTool(step.item);
        ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == step.title; }));
        settle();
        wxWindow* view = window()->panelView(step.item);
        ASSERT_NE(nullptr, view);
        EXPECT_TRUE(view->IsShown());
        EXPECT_EQ(step.item, window()->selectedItem());
        // What the panel needs now, not what it needed when last measured.
        view->InvalidateBestSize();
        const int needed = view->GetBestSize().y;
        EXPECT_EQ(needed, window()->hostArea()->GetSize().y);
        EXPECT_EQ(chrome + needed, window()->GetSize().y);
        EXPECT_EQ(top, window()->GetScreenRect().y);
    }

    // Escape closes it: nothing to fix, so every panel is applied and the
    // window goes out of sight, ready to come back as it was.
    key(window(), "Escape");
    ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
    key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown(); }));
    EXPECT_EQ(wxString("General"), window()->GetTitle());
    EXPECT_EQ(top, window()->GetScreenRect().y);
}

// The texts a sheet shows, in order, unwrapped.
std::vector<wxString> shownTexts(wxWindow* sheet)
{
    std::vector<wxString> texts;
    for (wxWindow* child : sheet->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            wxString text = label->GetLabel();
            text.Replace("\n", " ");
            texts.push_back(text);
        }
    }
    return texts;
}

TEST_F(SettingsWindowTest, ASignInFailureIsASheetOfTheSettingsWindowAndReturnOpensThePage)
{
    std::vector<std::string> opened;
    const qvdesktop::Opener previous =
        qvdesktop::setOpener([&](const std::string& target, const std::string&) {
            opened.push_back(target);
            return true;
        });
    // As the hosting adapter reports it, from its worker thread.
    IGui* gui = shell->controller()->gui();
    std::thread worker(
        [gui]() { gui->applyAccountResult(-2, "https://www.quorvel.com/zentra/account/"); });
    const bool up = runUntil([&]() { return window() && window()->currentAlert(); });
    worker.join();
    ASSERT_TRUE(up);
    ASSERT_TRUE(window()->IsShown());
    qvdesktop::Sheet* sheet = window()->currentAlert();
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(window()));
    const std::vector<wxString> texts = shownTexts(sheet);
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(wxString("Oops! We don't have a record for that user name and password."), texts[0]);
    EXPECT_TRUE(texts[1].StartsWith("Please check that you've entered the correct information"));

    // Return is the default button, "Take me to the Tarnwick website".
    key(sheet, "Return");
    ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() == nullptr; }));
    EXPECT_EQ(std::vector<std::string>{"https://www.quorvel.com/zentra/account/"}, opened);
    EXPECT_EQ(0, qvdesktop::Sheet::sheetsUpOn(window()));
    EXPECT_TRUE(window()->IsEnabled());
    qvdesktop::setOpener(previous);
}

} // namespace
