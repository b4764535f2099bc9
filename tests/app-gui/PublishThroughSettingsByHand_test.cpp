// A publish asked for through the "Hold on!" notice's Settings... button, as
// a person does it with a window manager running, against the hosting
// service's stand-in on loopback: the publish is a command from the request
// through the settings window to its end, so another start handing a project
// over meanwhile waits until the publish is over.
//
// With QUORVEL_SCREENSHOT_DIR naming a folder, pictures of the settings
// window after the other start and of the project handed over opening after
// the publish are written there:
//   QUORVEL_SCREENSHOT_DIR=/tmp/shots scripts/own-display
//     build/tests/app-gui/publish_gui_tests --gtest_filter='PublishThroughSettings*'

#include "ByHand.h"
#include "HostingPublishing.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <filesystem>

using namespace appguitest;
using qvsettings::PanelId;
namespace fs = std::filesystem;

namespace {

using PublishThroughSettingsByHandTest = PublishingTest<ByHandTest>;

// Contact.qv, bound to the account, with a notification begun and no
// template for it: File > Publish to Zentra... holds on, and its Settings...
// opens the window on the Notification Email panel. Another start hands
// other.qv over; nothing opens. The template chosen and the window closed,
// Contact is saved and published, and only then does other.qv open.
TEST_F(PublishThroughSettingsByHandTest, AnotherStartWaitsForThePublishTheSettingsWindowHolds)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(savedFormAndAnotherProject(handOver));
    const std::string otherBefore = qvtest::readFile(tmp.file("work/other.qv"));
    EmailSettings email = *pm().formSettingsAdapter()->getEmailSettings();
    email.notification_message.to = "orders@example.com";
    email.notification_message.custom.key.clear();
    pm().formSettingsAdapter()->setEmailSettings(&email);
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu("File", "Publish to Zentra..."));
    wxTopLevelWindow* notice = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        return (notice = shownWindowTitled("Check your form settings")) != nullptr;
    })) << "the publish did not hold on";
    ASSERT_TRUE(waitUntilOnScreen(notice));
    EXPECT_FALSE(buttonTitled(notice, "Continue")->IsEnabled());
    personsPause();
    click(buttonTitled(notice, "Settings..."));
    ASSERT_TRUE(
        runUntil([&]() { return window() && window()->IsShown() && window()->IsActive(); }));
    EXPECT_EQ(wxString("Notification Email"), window()->GetTitle());

    // Another start: nothing asks, nothing opens, the window stays the
    // project's.
    ASSERT_NO_FATAL_FAILURE(anotherStartHandsItOver(handOver));
    liveFor(500);
    EXPECT_TRUE(frame()->GetTitle().StartsWith("Contact.qv")) << frame()->GetTitle().utf8_string();
    EXPECT_EQ(nullptr, frame()->currentAlert());
    EXPECT_TRUE(window()->IsShown());
    EXPECT_EQ(wxString("orders@example.com"), named<wxTextCtrl>("notifTo")->GetValue());
    screenshotIfAsked("publish-settings-after-another-start");

    // The template chosen and the window closed: saved and published.
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(named<wxChoice>("notifTemplate"), "Classic"));
    readWhatWasTyped();
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "Escape"));
    ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); }))
        << "the publish was dropped; the title reads " << frame()->GetTitle().utf8_string() << "\n"
        << standIn.logText();
    EXPECT_TRUE(fs::is_regular_file(standIn.accountFolder() + "/Contact/Contact.html"));
    EXPECT_FALSE(fs::exists(standIn.accountFolder() + "/other")) << standIn.logText();
    // Read from the saved file: the project handed over may be open by now.
    EXPECT_EQ("classic",
              savedSettings(forms.file(
                  "forms/Contact.qv"))["email_settings"]["notification_message"]["custom"]["key"]
                  .asString());
    // Then the project handed over opens.
    EXPECT_TRUE(runUntil([&]() {
        return frame()->GetTitle().StartsWith("other.qv") && page().isPageLoaded();
    })) << frame()->GetTitle().utf8_string();
    screenshotIfAsked("publish-through-settings-then-the-hand-over");
    EXPECT_TRUE(otherBefore == qvtest::readFile(tmp.file("work/other.qv")))
        << "the project handed over was rewritten";
    handOver.unwire();
}

} // namespace
