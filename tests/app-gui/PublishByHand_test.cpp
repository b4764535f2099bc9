// Publishing from the real application as a person does it, with a window
// manager (openbox) running, against the hosting service's stand-in on
// loopback: the publish is chosen from the File menu with the pointer, the
// buttons are clicked and Escape is pressed at a person's pace, and what the
// windows show and what landed on the stand-in is checked.
//
// With QUORVEL_SCREENSHOT_DIR naming a folder, pictures of the list after a
// dropped upload, the notice after a cancelled publish and the
// published-form window are written there:
//   QUORVEL_SCREENSHOT_DIR=/tmp/shots scripts/own-display
//     build/tests/app-gui/publish_gui_tests --gtest_filter='PublishByHand*'

#include "ByHand.h"
#include "HostingPublishing.h"
#include "Sheet.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

using namespace appguitest;
using qvguitest::expectHoldsWhatItShows;
using qvwindows::ResultField;
using qvwindows::ResultKind;
namespace fs = std::filesystem;

namespace {

const wxString kUploaded = "Uploaded file: ";

class PublishByHandTest : public PublishingTest<ByHandTest> {
protected:
    void publishFromTheMenu()
    {
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu("File", "Publish to Zentra..."));
        ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() != nullptr; }))
            << "the publish window did not open";
    }

    // A button clicked a moment after the person found it.
    void press(wxWindow* button)
    {
        ASSERT_NE(nullptr, button);
        personsPause();
        ASSERT_NO_FATAL_FAILURE(click(button));
    }

    // Whether the stand-in holds a file of this name anywhere in the form.
    bool landed(const wxString& name, const std::string& form = "Contact") const
    {
        const fs::path root = standIn.accountFolder() + "/" + form;
        if (!fs::is_directory(root))
            return false;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().filename() == name.utf8_string())
                return true;
        return false;
    }

    // Every file the list says was uploaded is on the service.
    void expectListedFilesLanded()
    {
        for (const wxString& line : lines()) {
            if (line.StartsWith(kUploaded)) {
                EXPECT_TRUE(landed(line.Mid(kUploaded.length())))
                    << line.utf8_string() << " is listed but not on the service";
            }
        }
    }

    std::string storedFile(const std::string& path) const
    {
        return standIn.accountFolder() + "/Contact/" + path;
    }

    // The text view inside the published-form window's code field.
    GtkTextView* embedCodeView() const
    {
        wxDialog* window = frame()->resultWindows()->resultWindow(ResultKind::HostingPublish);
        for (wxWindow* child : window->GetChildren())
            if (auto* code = dynamic_cast<wxTextCtrl*>(child)) {
                GtkWidget* inner = gtk_bin_get_child(GTK_BIN(code->GetHandle()));
                return GTK_IS_TEXT_VIEW(inner) ? GTK_TEXT_VIEW(inner) : nullptr;
            }
        return nullptr;
    }
};

TEST_F(PublishByHandTest, UploadsAreListedOnceConfirmedAndACancelledPublishSaysTheFormIsIncomplete)
{
    ASSERT_NO_FATAL_FAILURE(savedForm());
    // The service stores the style sheet but keeps its answer back.
    standIn.configure("{\"put_hold\":[\"qvform.css\"]}");
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    qvwindows::TransferSheet* sheet = transfer().publishSheet();
    ASSERT_TRUE(runUntil([&]() { return fs::exists(storedFile("common/css/qvform.css")); }))
        << standIn.logText();
    ASSERT_TRUE(runUntil([&]() { return showsLine(kUploaded + "Contact.html"); }));
    personsPause();
    EXPECT_FALSE(showsLine(kUploaded + "qvform.css")) << "listed before the service answered";

    // The answer comes, then the connection of the next upload drops.
    standIn.configure("{\"drop\":[\"put\"]}");
    ASSERT_TRUE(runUntil([&]() { return sheet->retryButton()->IsEnabled(); })) << standIn.logText();
    EXPECT_TRUE(showsLine(kUploaded + "qvform.css"));
    expectListedFilesLanded();
    screenshotIfAsked("publish-dropped-upload");

    // Retry; the form's own check file answers at its address now, and
    // this time the theme's answer is kept back: the person gives up while
    // it waits.
    standIn.configure("{\"put_hold\":[\"theme.css\"],\"published\":{\"Contact\":\"" +
                      pm().formSettingsAdapter()->getUID().utf8_string() + "\"}}");
    ASSERT_NO_FATAL_FAILURE(press(sheet->retryButton()));
    ASSERT_TRUE(runUntil([&]() { return fs::exists(storedFile("theme/theme.css")); }))
        << standIn.logText();
    personsPause();
    EXPECT_FALSE(showsLine(kUploaded + "theme.css")) << "listed before the service answered";
    expectListedFilesLanded();

    // Escape is Cancel: it asks first; Escape there is No, and the publish
    // goes on.
    ASSERT_NO_FATAL_FAILURE(keyIn(sheet, "Escape"));
    ASSERT_TRUE(runUntil([&]() { return transfer().cancelSheet() != nullptr; }))
        << "Escape did not ask to cancel";
    ASSERT_NO_FATAL_FAILURE(keyIn(transfer().cancelSheet(), "Escape"));
    ASSERT_TRUE(runUntil([&]() { return transfer().cancelSheet() == nullptr; }));
    EXPECT_EQ(sheet, transfer().publishSheet());
    ASSERT_NO_FATAL_FAILURE(keyIn(sheet, "Escape"));
    ASSERT_TRUE(runUntil([&]() { return transfer().cancelSheet() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(press(transfer().cancelSheet()->yesButton()));
    ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() == nullptr; }));

    // The form's page is live without the rest: the user hears of it.
    ASSERT_TRUE(runUntil([&]() { return transfer().incompleteNoticeSheet() != nullptr; }))
        << "the cancel said nothing";
    qvdesktop::AlertSheet* notice = transfer().incompleteNoticeSheet();
    EXPECT_EQ(wxString("The form on Zentra is incomplete."), notice->messageText());
    wxString advice = notice->informativeText();
    advice.Replace("\n", " ");
    EXPECT_TRUE(advice.Contains("Publish it again to complete it.")) << advice.utf8_string();
    EXPECT_EQ(frame(), notice->sheetWindow());
    ASSERT_TRUE(waitUntilOnScreen(notice));
    expectHoldsWhatItShows(notice, "incomplete form notice");
    screenshotIfAsked("publish-cancelled-incomplete");
    ASSERT_NO_FATAL_FAILURE(press(notice->button(qvdesktop::AlertDefaultReturn)));
    ASSERT_TRUE(runUntil([&]() { return transfer().incompleteNoticeSheet() == nullptr; }));
    EXPECT_TRUE(frame()->IsEnabled());

    standIn.configure("{}");
    EXPECT_TRUE(fs::exists(storedFile("Contact.html")));
    EXPECT_FALSE(publishedFormShown());
    for (int reason : closeReasons())
        EXPECT_NE(1, reason) << "closed as a success";
}

TEST_F(PublishByHandTest, AFormNamedWithASpaceIsAskedAboutAndEscapeAnswersNo)
{
    ASSERT_NO_FATAL_FAILURE(savedForm("My Form"));
    standIn.configure("{\"published\":{\"My Form\":\"4c1d-another-form\"}}");

    // Escape on the question: No, the window goes and nothing is uploaded.
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return transfer().replaceSheet() != nullptr; }))
        << standIn.logText();
    EXPECT_TRUE(transfer().replaceSheet()->messageText().StartsWith(
        "A form with this name already exists."));
    ASSERT_NO_FATAL_FAILURE(keyIn(transfer().replaceSheet(), "Escape"));
    ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() == nullptr; }))
        << "Escape did not answer the question";
    EXPECT_TRUE(frame()->IsEnabled());
    EXPECT_TRUE(stored().empty()) << standIn.logText();

    // Yes, with the pointer: published under its name.
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return transfer().replaceSheet() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(
        press(transfer().replaceSheet()->button(qvdesktop::AlertDefaultReturn)));
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    EXPECT_TRUE(fs::exists(standIn.accountFolder() + "/My Form/My Form.html"));
    EXPECT_EQ(formAddress("My%20Form"),
              frame()->resultWindows()->fieldText(ResultField::LinkZentraPublish));

    // The embed code is read whole in its field: wrapped, no sideways
    // scrolling.
    wxDialog* published = frame()->resultWindows()->resultWindow(ResultKind::HostingPublish);
    ASSERT_TRUE(waitUntilOnScreen(published));
    GtkTextView* code = embedCodeView();
    ASSERT_NE(nullptr, code);
    settle();
    GtkAdjustment* across = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(code));
    EXPECT_LE(gtk_adjustment_get_upper(across), gtk_adjustment_get_page_size(across) + 1)
        << "the code runs past the field's right edge";
    GtkTextIter line;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(code), &line);
    EXPECT_TRUE(gtk_text_view_forward_display_line(code, &line) && !gtk_text_iter_is_end(&line))
        << "the code stays on one line";
    screenshotIfAsked("publish-published-form-wrapped");
}

} // namespace
