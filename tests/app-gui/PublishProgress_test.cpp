// Publishing a form from the real application in this process, against the
// hosting service's stand-in on loopback, driven as a person would through
// the display (xdotool): File -> Publish to Zentra..., then the buttons of
// the publish progress window, the replace question and the cancel
// confirmation. The hosting account is in the settings store, the form's
// hosting settings name it, the service address setting points at the
// stand-in and the test CA is trusted (cacert.pem beside this executable).
//
// With QUORVEL_SCREENSHOT_DIR naming a folder, pictures of the progress
// window during an upload, the replace question, the failure with Retry and
// the published-form window are written there:
//   QUORVEL_SCREENSHOT_DIR=/tmp/shots scripts/own-display
//     build/tests/app-gui/publish_gui_tests

#include "HostingPublishing.h"
#include "RunningApplication.h"
#include "Sheet.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace qvguitest;
using peers::HostingStandIn;
using qvwindows::ResultField;
using qvwindows::ResultKind;
namespace fs = std::filesystem;

namespace {

class PublishProgressTest : public appguitest::PublishingTest<appguitest::RunningApplicationTest> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PublishingTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(savedForm());
    }

    // Moves the pointer over a window (keys go to the window under the
    // pointer: there is no window manager).
    static void pointAt(wxWindow* window)
    {
        window->Raise();
        settle();
        const wxRect rect = window->GetScreenRect();
        xdotool({"mousemove", "--sync", std::to_string(rect.x + rect.width / 2),
                 std::to_string(rect.y + rect.height / 2)});
    }

    // File -> Publish to Zentra..., with the keyboard.
    void publishFromTheMenu()
    {
        pointAt(frame());
        xdotool({"key", "alt+f"});
        settle();
        xdotool({"key", "p"});
        ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() != nullptr; }))
            << "the publish window did not open";
    }

    // A click on the middle of a control, through the X server.
    static void click(wxWindow* control)
    {
        settle();
        ASSERT_TRUE(waitUntilOnScreen(control));
        const wxRect rect = control->GetScreenRect();
        ASSERT_TRUE(pointAndClick(control, {rect.x + rect.width / 2, rect.y + rect.height / 2}))
            << "the pointer never reached " << control->GetLabel().utf8_string();
        settle();
    }
};

TEST_F(PublishProgressTest, APublishShowsTheUploadAndEndsInThePublishedFormWindow)
{
    // Each upload waits a moment, so the window can be seen at work.
    standIn.configure("{\"put_delay\":0.4}");
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    qvwindows::TransferSheet* sheet = transfer().publishSheet();
    ASSERT_NE(nullptr, sheet);
    // A sheet: the main window waits under it.
    EXPECT_FALSE(frame()->IsEnabled());
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(frame()));

    ASSERT_TRUE(runUntil([&]() { return showsLine("Uploaded file: "); }))
        << "no upload was announced";
    EXPECT_EQ(wxString("Communicating with Zentra."), sheet->messageLabel()->GetLabel());
    EXPECT_FALSE(sheet->retryButton()->IsEnabled());
    EXPECT_TRUE(sheet->cancelButton()->IsEnabled());
    // The table shows its newest line.
    auto* table = sheet->notificationTable();
    EXPECT_TRUE(table->IsVisible(table->GetItemCount() - 1));
    expectHoldsWhatItShows(sheet, "publish progress");
    screenshotIfAsked("publish-progress");

    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    EXPECT_EQ(nullptr, transfer().publishSheet());
    EXPECT_TRUE(frame()->IsEnabled());
    EXPECT_EQ(formAddress(), frame()->resultWindows()->fieldText(ResultField::LinkZentraPublish));
    // The code to paste into the owner's pages names the published form.
    const wxString embed = frame()->resultWindows()->fieldText(ResultField::HtmlZentraPublish);
    EXPECT_TRUE(embed.Contains("src=\"" + formAddress())) << embed.utf8_string();
    // Every file the export wrote arrived.
    EXPECT_TRUE(fs::exists(standIn.accountFolder() + "/Contact/Contact.html"));
    EXPECT_TRUE(fs::exists(standIn.accountFolder() + "/Contact/uid.php"));
    screenshotIfAsked("publish-published-form");
}

TEST_F(PublishProgressTest, AnotherFormAtTheAddressIsReplacedOnlyWhenTheUserSaysYes)
{
    standIn.configure("{\"published\":{\"Contact\":\"4c1d-another-form\"}}");

    // No: the window goes and nothing is uploaded.
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return transfer().replaceSheet() != nullptr; }))
        << standIn.logText();
    qvdesktop::AlertSheet* question = transfer().replaceSheet();
    EXPECT_TRUE(question->messageText().StartsWith("A form with this name already exists."));
    EXPECT_EQ(wxString("Do you want to replace it?"), question->informativeText());
    // It is a sheet on the publish window, which waits under it.
    EXPECT_EQ(transfer().publishSheet(), question->sheetWindow());
    EXPECT_FALSE(transfer().publishSheet()->IsEnabled());
    expectHoldsWhatItShows(question, "replace question");
    screenshotIfAsked("publish-replace-question");
    click(question->button(qvdesktop::AlertAlternateReturn));
    ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() == nullptr; }));
    EXPECT_TRUE(frame()->IsEnabled());
    // Given time to do anything, the transfer does nothing more.
    for (int i = 0; i < 10; ++i) {
        wxMilliSleep(50);
        settle();
    }
    EXPECT_TRUE(stored().empty()) << standIn.logText();
    EXPECT_TRUE(standIn.requests(200000).empty());
    EXPECT_FALSE(publishedFormShown());

    // Yes: the upload goes on in the same window and the form is published.
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return transfer().replaceSheet() != nullptr; }));
    click(transfer().replaceSheet()->button(qvdesktop::AlertDefaultReturn));
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    EXPECT_FALSE(stored().empty());
    EXPECT_EQ(std::vector<int>{1}, closeReasons());
    EXPECT_EQ(formAddress(), frame()->resultWindows()->fieldText(ResultField::LinkZentraPublish));
}

TEST_F(PublishProgressTest, APublishTheServiceRefusesAtItsLastBatchNeverSaysPublished)
{
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();

    // Published again, the service now refusing the last manifest batch:
    // the window of the publish before goes as the new one starts, and
    // never comes back.
    standIn.configure("{\"refuse_last\":{\"error_code\":400,"
                      "\"error_severity\":2,\"error_description\":\"Bad manifest: "
                      "bytes_total 3262\"}}");
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    qvwindows::TransferSheet* sheet = transfer().publishSheet();
    EXPECT_FALSE(publishedFormShown());
    ASSERT_TRUE(runUntil([&]() { return sheet->retryButton()->IsEnabled(); })) << standIn.logText();
    EXPECT_EQ(wxString("Zentra answered with an error."), sheet->messageLabel()->GetLabel());
    EXPECT_TRUE(showsLine("400 - Bad manifest: bytes_total 3262")) << standIn.logText();
    EXPECT_FALSE(publishedFormShown());
    screenshotIfAsked("publish-last-batch-refused");
}

TEST_F(PublishProgressTest, AFailedUploadOffersRetryWhichPublishesOnceTheServiceIsBack)
{
    standIn.configure("{\"drop\":[\"put\"]}");
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    qvwindows::TransferSheet* sheet = transfer().publishSheet();
    ASSERT_TRUE(runUntil([&]() { return sheet->retryButton()->IsEnabled(); })) << standIn.logText();
    EXPECT_EQ(wxString("There has been an error while connecting to Zentra."),
              sheet->messageLabel()->GetLabel());
    EXPECT_TRUE(sheet->cancelButton()->IsEnabled());
    EXPECT_TRUE(sheet->IsShown());
    EXPECT_FALSE(publishedFormShown());
    expectHoldsWhatItShows(sheet, "publish failed");
    screenshotIfAsked("publish-failed-retry");

    // The service recovers; Return presses Retry, the default button now.
    standIn.configure("{}");
    pointAt(sheet);
    xdotool({"key", "Return"});
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    EXPECT_EQ(nullptr, transfer().publishSheet());
    EXPECT_TRUE(fs::exists(standIn.accountFolder() + "/Contact/Contact.html"));
    EXPECT_EQ(formAddress(), frame()->resultWindows()->fieldText(ResultField::LinkZentraPublish));
}

TEST_F(PublishProgressTest, CancelAsksFirstAndYesStopsTheUpload)
{
    // Slow uploads: the transfer is still running when Cancel is pressed.
    standIn.configure("{\"put_delay\":1.0}");
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    qvwindows::TransferSheet* sheet = transfer().publishSheet();
    ASSERT_TRUE(runUntil([&]() { return !stored().empty(); })) << standIn.logText();

    // No: the transfer goes on.
    click(sheet->cancelButton());
    ASSERT_TRUE(runUntil([&]() { return transfer().cancelSheet() != nullptr; }));
    qvwindows::CancelTransferSheet* confirmation = transfer().cancelSheet();
    expectHoldsWhatItShows(confirmation, "cancel confirmation");
    screenshotIfAsked("publish-cancel-confirmation");
    click(confirmation->noButton());
    ASSERT_TRUE(runUntil([&]() { return transfer().cancelSheet() == nullptr; }));
    EXPECT_EQ(sheet, transfer().publishSheet());

    // Yes: both windows go and no further file is asked for.
    click(sheet->cancelButton());
    ASSERT_TRUE(runUntil([&]() { return transfer().cancelSheet() != nullptr; }));
    click(transfer().cancelSheet()->yesButton());
    ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() == nullptr; }));
    EXPECT_EQ(nullptr, transfer().cancelSheet());
    // Files had gone up: the notice that the form there is incomplete waits
    // on the main window.
    ASSERT_TRUE(runUntil([&]() { return transfer().incompleteNoticeSheet() != nullptr; }));
    click(transfer().incompleteNoticeSheet()->button(qvdesktop::AlertDefaultReturn));
    ASSERT_TRUE(runUntil([&]() { return transfer().incompleteNoticeSheet() == nullptr; }));
    EXPECT_TRUE(frame()->IsEnabled());
    const size_t afterCancel = standIn.puts().size();
    for (int i = 0; i < 40; ++i) {
        wxMilliSleep(50);
        settle();
    }
    // At most the upload under way when Yes was pressed still ends.
    EXPECT_LE(standIn.puts().size(), afterCancel + 1);
    EXPECT_FALSE(publishedFormShown());
    // The transaction was never closed as a success.
    for (int reason : closeReasons())
        EXPECT_NE(1, reason);
}

} // namespace
