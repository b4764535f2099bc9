// The Notification Email and Confirm Email panels on the screen, in a frame
// over a real project manager (the real file system, templates and settings
// store in a temporary folder): typed into and clicked as a person would with
// xdotool, the previews given bodies that try to run scripts and navigate,
// and the customize sheet. With QUORVEL_SCREENSHOT_DIR naming a folder,
// pictures of the panels, the sheet and the template menu are written there
// (the web engine's own drawing reaches a picture of an Xvfb screen only with
// its compositing and DMA-BUF renderer switched off):
//   WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1
//   QUORVEL_SCREENSHOT_DIR=/tmp/shots scripts/own-display
//     build/tests/app-gui/email_panel_gui_tests

#include "CustomizeMessagesSheet.h"
#include "EmailPanelView.h"
#include "EmailPreview.h"
#include "EmailTestSupport.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace emailtest;
using qvguitest::pointAndClick;
using qvguitest::runUntil;
using qvguitest::settle;

namespace {

class EmailPanelsGuiTest : public EmailControlTest {
protected:
    void SetUp() override
    {
        EmailControlTest::SetUp();
        page.elements = "[first_name,email,comments]";
        page.emails = "[email]";
        page.contactList = "[]";

        // The panels' own customize sheet, not the fixture's fake.
        control.customizeControl().setView(nullptr);
        frame = new wxFrame(nullptr, wxID_ANY, "Notification Email", wxPoint(0, 0));
        area = new wxPanel(frame);
        panels = qvsettings::createEmailPanels(area, control);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panels.notification, 1, wxEXPAND);
        sizer->Add(panels.confirm, 1, wxEXPAND);
        area->SetSizer(sizer);
        auto* frameSizer = new wxBoxSizer(wxVERTICAL);
        frameSizer->Add(area, 1, wxEXPAND);
        frame->SetSizer(frameSizer);
        showPanel(true);
        frame->Show();
        ASSERT_TRUE(runUntil([this]() { return frame->IsShownOnScreen(); }));

        control.loadSettings(pm.get(), &host);
        control.updateData();
        settle();
    }

    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        settle();
        EmailControlTest::TearDown();
    }

    // Shows one panel in the frame, as the settings window's host area does.
    void showPanel(bool notification)
    {
        panels.notification->Show(notification);
        panels.confirm->Show(!notification);
        frame->SetTitle(notification ? "Notification Email" : "Confirm Email");
        area->Layout();
        frame->Fit();
        settle();
    }

    template <typename T>
    T* find(const char* name) const
    {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, frame));
    }

    static void xdotool(const std::initializer_list<std::string>& args)
    {
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool", args, "", out));
    }

    // Clicks a point of a window as a person would, through the display.
    static void clickAt(wxWindow* window, const wxPoint& inside)
    {
        wxGetTopLevelParent(window)->Raise();
        settle();
        ASSERT_TRUE(pointAndClick(window, window->ClientToScreen(inside)));
        settle();
    }

    static void click(wxWindow* window)
    {
        const wxSize size = window->GetClientSize();
        clickAt(window, wxPoint(size.x / 2, size.y / 2));
    }

    // Types with the pointer over the window: without a window manager the
    // keyboard goes to the window under the pointer.
    static void type(const std::string& text)
    {
        xdotool({"type", "--delay", "20", text});
        settle();
    }

    static void key(const std::string& name)
    {
        xdotool({"key", name});
        settle();
    }

    static void screenshot(const std::string& name) { qvguitest::screenshotIfAsked(name); }
    static void checkFits(wxWindow* window, const std::string& name)
    {
        qvguitest::expectHoldsWhatItShows(window, name);
    }

    void waitForPreview(qvsettings::EmailPreview* preview)
    {
        ASSERT_NE(nullptr, preview);
        ASSERT_TRUE(runUntil([preview]() { return preview->isLoaded(); }));
        settle();
    }

    wxFrame* frame = nullptr;
    wxPanel* area = nullptr;
    qvsettings::EmailPanels panels;
};

TEST_F(EmailPanelsGuiTest, WhatIsTypedIsWhatApplyStores)
{
    auto* to = find<wxTextCtrl>("notifTo");
    auto* subject = find<wxTextCtrl>("notifSubject");
    ASSERT_NE(nullptr, to);
    ASSERT_NE(nullptr, subject);
    click(to);
    type("  owner@example.com ");
    click(subject);
    key("ctrl+a");
    type("Monthly report");
    EXPECT_EQ(wxString("  owner@example.com "), to->GetValue());

    // A template and the reply-to field, chosen with the keyboard.
    control.notifTemplateSelect(tagOf("plain"));
    auto* replyTo = find<wxChoice>("notifReplyTo");
    ASSERT_NE(nullptr, replyTo);
    EXPECT_EQ(2u, replyTo->GetCount());
    replyTo->SetFocus();
    settle();
    replyTo->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, replyTo->GetId());
    chosen.SetInt(1);
    chosen.SetEventObject(replyTo);
    replyTo->GetEventHandler()->ProcessEvent(chosen);

    control.apply();
    const EmailSettings s = stored();
    EXPECT_EQ(wxString("owner@example.com"), s.notification_message.to);
    EXPECT_EQ(wxString("Monthly report"), s.notification_message.custom.subject);
    EXPECT_EQ(wxString("[email]"), s.notification_message.replyto);
    EXPECT_EQ(wxString("plain"), s.notification_message.custom.key);
    EXPECT_TRUE(s.notification_message.is_present);

    // A bad copy address: the check names it and puts the keyboard there.
    auto* cc = find<wxTextCtrl>("notifCc");
    click(cc);
    type("not-an-address");
    EXPECT_EQ(2, control.verifyEmails());
    settle();
    EXPECT_EQ(cc, wxWindow::FindFocus());
    long from = 0;
    long until = 0;
    cc->GetSelection(&from, &until);
    EXPECT_EQ(0, from);
    EXPECT_EQ(static_cast<long>(cc->GetLastPosition()), until);
}

TEST_F(EmailPanelsGuiTest, APreviewRunsNoScriptAndNeverNavigatesByItself)
{
    OpenerRecorder opener;
    qvsettings::EmailPreview* preview = qvsettings::emailPreview(panels, true);
    ASSERT_NE(nullptr, preview);
    // A script before the title would make the title its own for good.
    const wxString body =
        "<html><head><script>document.title='ran';"
        "location.href='https://127.0.0.1:9/scripted';</script><title>static</title>"
        "<meta http-equiv=\"refresh\" content=\"0;url=https://127.0.0.1:9/refreshed\"></head>"
        "<body style=\"margin:0\">"
        "<a href=\"https://example.com/clicked\" style=\"display:block;height:120px;"
        "background:#ccd\">Open the shop</a>"
        "<iframe src=\"https://127.0.0.1:9/framed\"></iframe>"
        "<img src=\"x\" onerror=\"document.title='ran'\"></body></html>";
    preview->showBody(body);
    waitForPreview(preview);
    ASSERT_TRUE(runUntil([preview]() { return !preview->currentTitle().empty(); }));
    EXPECT_EQ(wxString("static"), preview->currentTitle());
    EXPECT_EQ(wxString("about:blank"), preview->currentAddress());
    EXPECT_TRUE(opener.opened.empty());

    // A click on the link opens it in the browser; the preview stays, also
    // after the refresh the body asks for would have come.
    const int refused = preview->refusedNavigations();
    clickAt(preview, wxPoint(40, 40));
    ASSERT_TRUE(runUntil([&opener]() { return !opener.opened.empty(); }));
    EXPECT_EQ("https://example.com/clicked", opener.opened[0].first);
    EXPECT_EQ(refused + 1, preview->refusedNavigations());
    EXPECT_EQ(wxString("about:blank"), preview->currentAddress());
    EXPECT_EQ(wxString("static"), preview->currentTitle());
    EXPECT_EQ(body, preview->body());

    // A link to anything but a web page opens nothing: of a file link and
    // a web link clicked in turn, only the second opens.
    opener.opened.clear();
    preview->showBody("<body style=\"margin:0\"><a href=\"file:///etc/passwd\" "
                      "style=\"display:block;height:100px\">file</a><a "
                      "href=\"https://example.com/second\" "
                      "style=\"display:block;height:100px\">web</a></body>");
    waitForPreview(preview);
    clickAt(preview, wxPoint(40, 40));
    clickAt(preview, wxPoint(40, 140));
    ASSERT_TRUE(runUntil([&opener]() { return !opener.opened.empty(); }));
    settle();
    ASSERT_EQ(1u, opener.opened.size());
    EXPECT_EQ("https://example.com/second", opener.opened[0].first);
    EXPECT_EQ(wxString("about:blank"), preview->currentAddress());
}

TEST_F(EmailPanelsGuiTest, TheCustomizeSheetInsertsAFieldAndCancelKeepsTheTemplate)
{
    control.notifTemplateSelect(tagOf("plain"));
    const wxString body = control.body(true);
    control.showCustomNotificationWin();
    qvsettings::CustomizeMessagesSheet* up = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        for (wxWindow* child : frame->GetChildren())
            if ((up = dynamic_cast<qvsettings::CustomizeMessagesSheet*>(child)) &&
                up->IsShownOnScreen())
                return true;
        return false;
    }));
    EXPECT_EQ(wxString("Plain"), up->nameField()->GetValue());
    EXPECT_EQ(body, up->codeField()->GetValue());
    EXPECT_FALSE(frame->IsEnabled());
    checkFits(up, "customize sheet");
    screenshot("email-customize-sheet");

    // The field goes where the caret is in the code, after the Insert
    // button took the click.
    click(up->codeField());
    key("ctrl+End");
    up->fieldMenu()->SetSelection(1);
    click(up->insertButton());
    EXPECT_TRUE(up->codeField()->GetValue().EndsWith("[email]"));

    // Escape is Cancel: the template keeps its code and name.
    clickAt(up->nameField(), wxPoint(5, 5));
    type("X");
    key("Escape");
    ASSERT_TRUE(runUntil([this]() { return !control.customizeControl().isSheetUp(); }));
    settle();
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_EQ(body, control.body(true));
    EXPECT_EQ(wxString("plain"), control.getTLVKeySelected(true));
    EXPECT_EQ(wxString("Plain"),
              control.message(true).templates[static_cast<size_t>(tagOf("plain"))]);
}

TEST_F(EmailPanelsGuiTest, BothPanelsFitASmallScreen)
{
    control.notifTemplateSelect(tagOf("classic"));
    control.autoToSelect(1);
    control.autoTemplateSelect(tagOf("welcome", false));
    auto* to = find<wxTextCtrl>("notifTo");
    to->ChangeValue("orders@example.com");
    find<wxTextCtrl>("notifFrom")->ChangeValue("Shop <shop@example.com>");
    waitForPreview(qvsettings::emailPreview(panels, true));
    checkFits(frame, "notification panel");
    screenshot("email-notification-panel");

    // The template menu, opened with the pointer.
    auto* templates = find<wxChoice>("notifTemplate");
    click(templates);
    screenshot("email-template-menu");
    key("Escape");
    EXPECT_EQ(tagOf("classic"), templates->GetSelection());

    showPanel(false);
    find<wxTextCtrl>("autoFrom")->ChangeValue("Shop <shop@example.com>");
    waitForPreview(qvsettings::emailPreview(panels, false));
    checkFits(frame, "confirm panel");
    screenshot("email-confirm-panel");
}

} // namespace

// The settings window may let go of the controller before its panels, or of
// the panels before the controller.
TEST_F(EmailPanelsGuiTest, EitherThePanelsOrTheirControllerMayGoFirst)
{
    auto* other = new wxFrame(nullptr, wxID_ANY, "Other", wxPoint(700, 0));
    auto early = std::make_unique<qvsettings::EmailControl>();
    const qvsettings::EmailPanels made = qvsettings::createEmailPanels(other, *early);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(made.notification, 1, wxEXPAND);
    sizer->Add(made.confirm, 1, wxEXPAND);
    made.confirm->Hide();
    other->SetSizerAndFit(sizer);
    other->Show();
    ASSERT_TRUE(runUntil([other]() { return other->IsShownOnScreen(); }));
    early->setWebView(&page);
    early->loadSettings(pm.get(), &host);
    early->notifNewTemplate();
    ASSERT_TRUE(early->customizeControl().isSheetUp());
    settle();
    EXPECT_FALSE(other->IsEnabled());

    // The controller goes: its sheet closes and the controls report to
    // nobody.
    early.reset();
    settle();
    EXPECT_TRUE(other->IsEnabled());
    auto* remove = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("notifDelete", other));
    ASSERT_NE(nullptr, remove);
    wxCommandEvent pressed(wxEVT_BUTTON, remove->GetId());
    pressed.SetEventObject(remove);
    remove->GetEventHandler()->ProcessEvent(pressed);
    auto* menu = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("notifTemplate", other));
    ASSERT_NE(nullptr, menu);
    wxCommandEvent chosen(wxEVT_CHOICE, menu->GetId());
    chosen.SetInt(1);
    chosen.SetEventObject(menu);
    menu->GetEventHandler()->ProcessEvent(chosen);
    other->Destroy();
    settle();

    // The panels go first (as in every other test here): the controller
    // keeps working without them, and hands nothing back, having no
    // controls whose values it could store.
    frame->Destroy();
    frame = nullptr;
    settle();
    EXPECT_EQ(nullptr, control.view());
    const EmailSettings before = stored();
    control.notifTemplateSelect(tagOf("plain"));
    EXPECT_EQ(before.notification_message.custom.key, stored().notification_message.custom.key);
    EXPECT_EQ(before.notification_message.to, stored().notification_message.to);
    control.showCustomNotificationWin();
    control.customizeControl().cancelCustomizeWin();
}
