// Publishing from the real application as a person does it, with a window
// manager (openbox) running, against the hosting service's stand-in on
// loopback: the publish is chosen from the File menu with the pointer, the
// buttons are clicked and Escape is pressed at a person's pace, and what the
// windows show and what landed on the stand-in is checked.
//
// With QUORVEL_SCREENSHOT_DIR naming a folder, pictures of the list after a
// dropped upload, the notice after a cancelled publish, the list after a
// refused page and the notice after it, the publish a handed-over project
// waits for, the published-form window with its address and the automated
// export's window are written there:
//   QUORVEL_SCREENSHOT_DIR=/tmp/shots scripts/own-display
//     build/tests/app-gui/publish_gui_tests --gtest_filter='PublishByHand*'

#include "BlockingGet.h"
#include "ByHand.h"
#include "HostingPublishing.h"
#include "Sheet.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <map>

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

    // Whether the stand-in holds the file at this path within the form.
    bool landed(const wxString& path, const std::string& form = "Contact") const
    {
        return fs::is_regular_file(standIn.accountFolder() + "/" + form + "/" + path.utf8_string());
    }

    // The Automated Export chosen from the File menu with the pointer, its
    // folder chooser answered with Enter after a person's pause: the folder
    // it proposes.
    void automatedExportToTheProposedFolder()
    {
        GtkWidget* chooser = nullptr;
        gpointer up = nullptr;
        bool enterIgnored = false;
        StepsInLoops exportTo({
            [&]() { return nextChooser(chooser, up); },
            StepsInLoops::pause(),
            [&]() {
                pressKey("Return");
                return true;
            },
            goneAfterEnter(up, enterIgnored),
        });
        ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Export", "Automated Export..."}));
        ASSERT_TRUE(runThroughDialogs([&]() { return exportTo.done() && up == nullptr; }));
        ASSERT_FALSE(enterIgnored);
    }

    // The Save button of the notice that the form must be saved first, once
    // it is on the screen.
    static wxButton* saveOnTheNotice()
    {
        for (wxWindow* top : wxTopLevelWindows)
            for (wxWindow* child : top->GetChildren())
                if (auto* button = dynamic_cast<wxButton*>(child);
                    button && button->GetLabel() == "Save" && button->IsShownOnScreen())
                    return button;
        return nullptr;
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

    std::string storedFile(const std::string& path, const std::string& form = "Contact") const
    {
        return standIn.accountFolder() + "/" + form + "/" + path;
    }

    // The title of the published-form window's address link.
    GtkLabel* addressTitle() const
    {
        wxDialog* window = frame()->resultWindows()->resultWindow(ResultKind::HostingPublish);
        for (wxWindow* child : window->GetChildren())
            if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(child)) {
                GtkWidget* inner = gtk_bin_get_child(GTK_BIN(link->GetHandle()));
                return GTK_IS_LABEL(inner) ? GTK_LABEL(inner) : nullptr;
            }
        return nullptr;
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

// The Form Publishing panel's sign-in at a person's pace (the password
// read over for a second before Sign In, while the window's own timer takes
// what was typed): a name and password the service refuses change nothing
// the form keeps, for a new form and for a saved form bound to an account
// that works; closed with Ctrl+W and opened again, the window shows what the
// form keeps.
TEST_F(PublishByHandTest, ASignInTheServiceRefusesChangesNothingTheFormKeeps)
{
    const auto titled = [&](const wxString& title) {
        return runUntil([&]() { return window()->GetTitle() == title; });
    };
    const auto signIn = [&](const std::string& user, const std::string& password) {
        ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("zentraUser"), user));
        ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("zentraPassword"), password));
        readWhatWasTyped();
        ASSERT_NO_FATAL_FAILURE(click(named<wxButton>("zentraSignIn")));
    };
    const auto refusalAnswered = [&]() {
        ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() != nullptr; }));
        qvdesktop::Sheet* sheet = window()->currentAlert();
        ASSERT_TRUE(waitUntilOnScreen(sheet));
        wxString message;
        for (wxWindow* child : sheet->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child); label && message.empty())
                message = label->GetLabel();
        message.Replace("\n", " ");
        EXPECT_EQ(wxString("Oops! We don't have a record for that user name and password."),
                  message);
        screenshotIfAsked("sign-in-refused");
        ASSERT_NO_FATAL_FAILURE(keyIn(sheet, "Escape"));
        ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() == nullptr; }));
        personsPause();
    };
    const auto binding = [&]() { return *pm().formSettingsAdapter()->getZentraSettings(); };
    const wxString accountId = wxString::Format("%d", peers::HostingStandIn::kAccountId);

    // A new form: a wrong password.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(clickTool(qvsettings::PanelId::FormPublishing));
    ASSERT_TRUE(titled("Form Publishing"));
    ASSERT_NO_FATAL_FAILURE(signIn(peers::HostingStandIn::kUser, "not the password"));
    ASSERT_NO_FATAL_FAILURE(refusalAnswered());
    ASSERT_NO_FATAL_FAILURE(closeSettings("ctrl+w"));
    EXPECT_EQ(wxString(), binding().userName);
    EXPECT_EQ(wxString(), binding().idSlug);
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_TRUE(titled("Form Publishing")) << window()->GetTitle().utf8_string();
    EXPECT_EQ(wxString(), named<wxTextCtrl>("zentraUser")->GetValue());

    // The right password: the account's address, kept and saved.
    ASSERT_NO_FATAL_FAILURE(signIn(peers::HostingStandIn::kUser, peers::HostingStandIn::kPassword));
    ASSERT_TRUE(titled("Form Publishing: Signed In"));
    ASSERT_TRUE(runUntil(
        [&]() { return named<wxDataViewListCtrl>("publishUrls")->GetSelectedRow() == 0; }));
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    EXPECT_EQ(wxString(peers::HostingStandIn::kUser), binding().userName);
    EXPECT_EQ(accountId, binding().idSlug);
    EXPECT_EQ(formsAddress(), binding().urlSlug);
    saveWithKeys("Signed.qv");

    // The saved form: another account, refused.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_TRUE(titled("Form Publishing: Signed In")) << window()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(click(named<wxButton>("changeAccount")));
    ASSERT_TRUE(titled("Form Publishing"));
    ASSERT_NO_FATAL_FAILURE(signIn("someone.else@example.com", "a guess"));
    ASSERT_NO_FATAL_FAILURE(refusalAnswered());
    ASSERT_NO_FATAL_FAILURE(closeSettings("ctrl+w"));
    EXPECT_EQ(wxString(peers::HostingStandIn::kUser), binding().userName);
    EXPECT_EQ(accountId, binding().idSlug);
    EXPECT_EQ(formsAddress(), binding().urlSlug);
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_TRUE(titled("Form Publishing: Signed In")) << window()->GetTitle().utf8_string();
    EXPECT_EQ(wxString(peers::HostingStandIn::kUser),
              named<wxStaticText>("loggedUser")->GetLabel());
    EXPECT_EQ(0, named<wxDataViewListCtrl>("publishUrls")->GetSelectedRow());
    screenshotIfAsked("sign-in-kept-after-refusal");
}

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
    EXPECT_FALSE(showsLine(kUploaded + "common/css/qvform.css"))
        << "listed before the service answered";

    // The answer comes, then the connection of the next upload drops.
    standIn.configure("{\"drop\":[\"put\"]}");
    ASSERT_TRUE(runUntil([&]() { return sheet->retryButton()->IsEnabled(); })) << standIn.logText();
    EXPECT_TRUE(showsLine(kUploaded + "common/css/qvform.css"));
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
    EXPECT_FALSE(showsLine(kUploaded + "theme/theme.css")) << "listed before the service answered";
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

TEST_F(PublishByHandTest, AFormNamedWithSpacesAndAccentsIsAskedAboutAndReadAtItsAddress)
{
    const std::string name = "Caf\xC3\xA9 du jour et ses d\xC3\xA9lices de saison";
    const wxString encoded = "Caf%C3%A9%20du%20jour%20et%20ses%20d%C3%A9lices%20de%20saison";
    ASSERT_NO_FATAL_FAILURE(savedForm(name));
    standIn.configure("{\"published\":{\"" + name + "\":\"4c1d-another-form\"}}");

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
    EXPECT_TRUE(fs::exists(storedFile(name + ".html", name)));

    // The address is copied and opened as it is, and read decoded, whole,
    // from its start.
    EXPECT_EQ(formAddress(encoded),
              frame()->resultWindows()->fieldText(ResultField::LinkZentraPublish));
    wxDialog* published = frame()->resultWindows()->resultWindow(ResultKind::HostingPublish);
    ASSERT_TRUE(waitUntilOnScreen(published));
    settle();
    GtkLabel* title = addressTitle();
    ASSERT_NE(nullptr, title);
    const wxString readable = formAddress(wxString::FromUTF8(name));
    EXPECT_EQ(readable, wxString::FromUTF8(gtk_label_get_text(title)));
    expectShownWhole(title, "the address");

    // The embed code is read whole in its field: wrapped, no sideways
    // scrolling.
    GtkTextView* code = embedCodeView();
    ASSERT_NE(nullptr, code);
    GtkAdjustment* across = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(code));
    EXPECT_LE(gtk_adjustment_get_upper(across), gtk_adjustment_get_page_size(across) + 1)
        << "the code runs past the field's right edge";
    GtkTextIter line;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(code), &line);
    EXPECT_TRUE(gtk_text_view_forward_display_line(code, &line) && !gtk_text_iter_is_end(&line))
        << "the code stays on one line";
    screenshotIfAsked("publish-published-form-address");
}

// A project named with sixty Japanese characters (540 characters once
// encoded) is published from the File menu: the embed code the window
// shows names the form's page whole, and its address serves the form.
TEST_F(PublishByHandTest, TheEmbedCodeOfALongJapaneseNameServesTheForm)
{
    std::string name;
    for (int i = 0; i < 4; ++i)
        name += "\xE3\x81\x8A\xE5\x95\x8F\xE3\x81\x84\xE5\x90\x88\xE3\x82\x8F\xE3\x81\x9B"
                "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xBC\xE3\x83\xA0\xE6\xB3\xA8\xE6\x96\x87"
                "\xE7\x94\xB3\xE8\xBE\xBC\xE6\x9B\xB8"; // お問い合わせフォーム注文申込書
    ASSERT_EQ(60u, wxString::FromUTF8(name).length());
    ASSERT_NO_FATAL_FAILURE(savedForm(name));

    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    ASSERT_TRUE(fs::exists(storedFile(name + ".html", name))) << standIn.logText();
    wxDialog* published = frame()->resultWindows()->resultWindow(ResultKind::HostingPublish);
    ASSERT_TRUE(waitUntilOnScreen(published));
    settle();
    screenshotIfAsked("publish-long-japanese-name");

    const wxString address = formAddress(pm().projectName(true));
    EXPECT_EQ(address, frame()->resultWindows()->fieldText(ResultField::LinkZentraPublish));
    const wxString code = frame()->resultWindows()->fieldText(ResultField::HtmlZentraPublish);
    const int src = code.Find("src=\"");
    ASSERT_NE(wxNOT_FOUND, src) << code;
    const wxString embedded = code.Mid(static_cast<size_t>(src) + 5).BeforeFirst('"');
    EXPECT_EQ(address + pm().projectName(true) + ".html", embedded);
    BlockingGetRequest request;
    request.url = embedded.utf8_string();
    const BlockingGetResult page = blockingGet(request);
    EXPECT_EQ(200, page.status) << embedded;
    EXPECT_EQ(qvtest::readFile(storedFile(name + ".html", name)), page.body);
    EXPECT_NE(std::string::npos, page.body.find("<form")) << page.body;
}

// Two projects named "Reçu" in two folders, bound to one account: the
// second is asked before it replaces the first, No leaves the first as it
// was, Yes replaces it; the embed code the window gives serves the form.
TEST_F(PublishByHandTest, ASecondFormOfTheSameAccentedNameIsAskedAboutAndItsEmbedCodeServesIt)
{
    const std::string name = "Re\xC3\xA7u"; // "ç" as one letter, as typed
    const auto onTheService = [&]() {
        std::map<std::string, std::string> files;
        const fs::path root = storedFile("", name);
        if (fs::is_directory(root))
            for (const auto& entry : fs::recursive_directory_iterator(root))
                if (entry.is_regular_file())
                    files[fs::relative(entry.path(), root).generic_string()] =
                        qvtest::readFile(entry.path().string());
        return files;
    };
    const auto answerAt = [](const wxString& address) {
        BlockingGetRequest request;
        request.url = address.utf8_string();
        return blockingGet(request);
    };

    ASSERT_NO_FATAL_FAILURE(savedForm(name, "other"));
    const wxString first = pm().formSettingsAdapter()->getUID();
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    const auto published = onTheService();
    ASSERT_TRUE(published.count(name + ".html")) << standIn.logText();
    const wxString address = formAddress("Re%C3%A7u");
    EXPECT_EQ(first, wxString::FromUTF8(answerAt(address + "uid.php").body));
    wxDialog* window = frame()->resultWindows()->resultWindow(ResultKind::HostingPublish);
    ASSERT_TRUE(waitUntilOnScreen(window));
    ASSERT_NO_FATAL_FAILURE(keyIn(window, "Escape"));
    ASSERT_TRUE(runUntil([&]() { return !publishedFormShown(); }));

    // A new form saved under the same name in another folder.
    ASSERT_NO_FATAL_FAILURE(savedForm(name, "client2"));
    const wxString second = pm().formSettingsAdapter()->getUID();
    ASSERT_NE(first, second);

    // No: the first form stays as it was, byte for byte.
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return transfer().replaceSheet() != nullptr; }))
        << standIn.logText();
    ASSERT_NO_FATAL_FAILURE(keyIn(transfer().replaceSheet(), "Escape"));
    ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() == nullptr; }));
    EXPECT_EQ(published, onTheService());

    // Yes: replaced, and the embed code's address serves it.
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return transfer().replaceSheet() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(
        press(transfer().replaceSheet()->button(qvdesktop::AlertDefaultReturn)));
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    EXPECT_EQ(second, wxString::FromUTF8(answerAt(address + "uid.php").body));
    EXPECT_EQ(address, frame()->resultWindows()->fieldText(ResultField::LinkZentraPublish));
    const wxString code = frame()->resultWindows()->fieldText(ResultField::HtmlZentraPublish);
    const int src = code.Find("src=\"");
    ASSERT_NE(wxNOT_FOUND, src) << code;
    const wxString embedded = code.Mid(static_cast<size_t>(src) + 5).BeforeFirst('"');
    EXPECT_TRUE(embedded.StartsWith(address)) << embedded;
    const BlockingGetResult page = answerAt(embedded);
    EXPECT_EQ(200, page.status) << embedded;
    EXPECT_EQ(qvtest::readFile(storedFile(name + ".html", name)), page.body);
    EXPECT_NE(std::string::npos, page.body.find("<form")) << page.body;
    screenshotIfAsked("publish-second-form-of-a-name");
}

TEST_F(PublishByHandTest, CancelAfterAFailedPublishSaysTheFormOnTheServiceIsIncomplete)
{
    ASSERT_NO_FATAL_FAILURE(savedForm("Fresh"));
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    const std::string firstPage = qvtest::readFile(storedFile("Fresh.html", "Fresh"));
    ASSERT_FALSE(firstPage.empty());
    wxDialog* published = frame()->resultWindows()->resultWindow(ResultKind::HostingPublish);
    ASSERT_TRUE(waitUntilOnScreen(published));
    ASSERT_NO_FATAL_FAILURE(keyIn(static_cast<wxTopLevelWindow*>(published), "Escape"));
    ASSERT_TRUE(runUntil([&]() { return !publishedFormShown(); }));

    // A field more, saved; the service now refuses the form's page.
    act("qvt_add", {"email"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    standIn.configure("{\"put_fail\":{\"Fresh.html\":{\"error_code\":507,"
                      "\"error_description\":\"Insufficient storage.\","
                      "\"error_severity\":2}}}");

    // The form's own check file answers at its address: nothing is asked.
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    qvwindows::TransferSheet* sheet = transfer().publishSheet();
    ASSERT_TRUE(runUntil([&]() {
        return transfer().replaceSheet() != nullptr || sheet->retryButton()->IsEnabled();
    })) << standIn.logText();
    ASSERT_EQ(nullptr, transfer().replaceSheet()) << "asked to replace the form's own version";
    EXPECT_TRUE(showsLine("Error \"Fresh.html\": Insufficient storage."));
    EXPECT_EQ(wxString("Zentra refused a file of the form."), sheet->messageLabel()->GetLabel());
    ASSERT_TRUE(waitUntilOnScreen(sheet));
    screenshotIfAsked("publish-refused-page");

    // Escape ends it: the window goes, and the user hears that the form
    // there is not what was published.
    ASSERT_NO_FATAL_FAILURE(keyIn(sheet, "Escape"));
    ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() == nullptr; }));
    EXPECT_EQ(nullptr, transfer().cancelSheet());
    ASSERT_TRUE(runUntil([&]() { return transfer().incompleteNoticeSheet() != nullptr; }))
        << "the end said nothing";
    qvdesktop::AlertSheet* notice = transfer().incompleteNoticeSheet();
    EXPECT_EQ(wxString("The form on Zentra is incomplete."), notice->messageText());
    ASSERT_TRUE(waitUntilOnScreen(notice));
    screenshotIfAsked("publish-failed-incomplete");
    ASSERT_NO_FATAL_FAILURE(press(notice->button(qvdesktop::AlertDefaultReturn)));
    ASSERT_TRUE(runUntil([&]() { return transfer().incompleteNoticeSheet() == nullptr; }));
    EXPECT_TRUE(frame()->IsEnabled());

    // What it told holds: the old page stands beside the new configuration.
    EXPECT_EQ(firstPage, qvtest::readFile(storedFile("Fresh.html", "Fresh")));
    size_t configurations = 0;
    for (const Json::Value& put : stored())
        if (put["stored"].asString() == "7/Fresh/form.cfg.dat")
            ++configurations;
    EXPECT_EQ(2u, configurations) << standIn.logText();
}

TEST_F(PublishByHandTest, ACancelledSignInsLateAnswerDoesNotDriveTheNextPublish)
{
    ASSERT_NO_FATAL_FAILURE(savedForm());
    // The service is slow to tell who the user is.
    standIn.configure("{\"hold\":[\"100000\"]}");
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    qvwindows::TransferSheet* first = transfer().publishSheet();
    ASSERT_TRUE(runUntil([&]() {
        for (const Json::Value& entry : standIn.log())
            if (entry["answer"] == "holding")
                return true;
        return false;
    })) << standIn.logText();

    // The person gives up, and publishes again at once.
    ASSERT_NO_FATAL_FAILURE(keyIn(first, "Escape"));
    ASSERT_TRUE(runUntil([&]() { return transfer().cancelSheet() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(press(transfer().cancelSheet()->yesButton()));
    ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() == nullptr; }));
    EXPECT_EQ(nullptr, transfer().incompleteNoticeSheet()) << "nothing was sent";
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    liveFor(1000);

    // The service answers now, well within the time a silent service is
    // given: the cancelled publish's answer, had it still been awaited,
    // would come first.
    standIn.configure("{}");
    bool asked = false;
    std::vector<wxString> seen;
    ASSERT_TRUE(runUntil([&]() {
        asked = asked || transfer().replaceSheet() != nullptr;
        for (const wxString& line : lines())
            if (std::find(seen.begin(), seen.end(), line) == seen.end())
                seen.push_back(line);
        return publishedFormShown();
    })) << standIn.logText();
    liveFor(1000);
    EXPECT_FALSE(asked) << "the replace question came up";
    EXPECT_EQ(nullptr, transfer().publishSheet());
    for (const wxString& line : seen)
        EXPECT_FALSE(line.StartsWith("Received a message")) << line.utf8_string();
    EXPECT_EQ(std::vector<int>{1}, closeReasons()) << standIn.logText();
    for (const Json::Value& manifest : standIn.requests(200000))
        EXPECT_EQ("reply 200100", manifest["answer"].asString());
}

TEST_F(PublishByHandTest, FilesHandedOverDuringAPublishWaitUntilItIsOver)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(savedFormAndAnotherProject(handOver));
    // The service keeps its answer to the page back: the publish runs on.
    standIn.configure("{\"put_hold\":[\"Contact.html\"]}");
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return fs::exists(storedFile("Contact.html")); }))
        << standIn.logText();

    // A second start hands a project over meanwhile: it waits.
    auto later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE, {"other.qv"}, tmp.file("work"),
                                            tmp.file("later.txt"));
    ASSERT_EQ(0, later->finish()) << later->errors();
    ASSERT_TRUE(runUntil([&]() { return handOver.handOvers == 1; }));
    liveFor(1000);
    EXPECT_TRUE(frame()->GetTitle().StartsWith("Contact.qv")) << frame()->GetTitle().utf8_string();
    EXPECT_NE(nullptr, transfer().publishSheet());
    screenshotIfAsked("publish-hand-over-waits");

    // Once the publish is over, it opens.
    standIn.configure("{}");
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    ASSERT_TRUE(runUntil([&]() {
        return frame()->GetTitle().StartsWith("other.qv") && page().isPageLoaded();
    })) << frame()->GetTitle().utf8_string();
    EXPECT_EQ(std::vector<int>{1}, closeReasons());
    handOver.unwire();
}

// Another start while the notice that the form must be saved before it is
// published is up, answered Save: the project the person saved is the one
// published, and the project handed over opens only once the publish is
// over, without a question hidden under its window meanwhile.
TEST_F(PublishByHandTest, FilesHandedOverUnderTheSaveNoticeWaitForThePublishItStarts)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(savedFormAndAnotherProject(handOver));
    act("qvt_add", {"text"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    standIn.configure("{\"put_hold\":[\"Contact.html\"]}");
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu("File", "Publish to Zentra..."));
    wxButton* save = nullptr;
    ASSERT_TRUE(runUntil([&]() { return (save = saveOnTheNotice()) != nullptr; }))
        << "no notice that the form must be saved first";

    ASSERT_NO_FATAL_FAILURE(anotherStartHandsItOver(handOver));
    screenshotIfAsked("publish-save-notice-after-another-start");
    ASSERT_NO_FATAL_FAILURE(press(save));

    ASSERT_TRUE(runUntil([&]() { return transfer().publishSheet() != nullptr; }))
        << "the publish window did not open; the title reads " << frame()->GetTitle().utf8_string();
    ASSERT_TRUE(runUntil([&]() { return fs::exists(storedFile("Contact.html")); }))
        << standIn.logText();
    liveFor(1000);
    EXPECT_TRUE(frame()->GetTitle().StartsWith("Contact.qv")) << frame()->GetTitle().utf8_string();
    EXPECT_EQ(nullptr, frame()->currentAlert()) << "a question came under the publish";
    screenshotIfAsked("publish-after-save-hand-over-waits");

    standIn.configure("{}");
    ASSERT_TRUE(runUntil([&]() { return publishedFormShown(); })) << standIn.logText();
    EXPECT_TRUE(runUntil([&]() {
        return frame()->GetTitle().StartsWith("other.qv") && page().isPageLoaded();
    })) << frame()->GetTitle().utf8_string();
    handOver.unwire();
}

// Another start while the question about exporting over an earlier export
// is up, in an automated export: Export Over It exports and uploads the
// project it was asked for, and the project handed over opens once that is
// over.
TEST_F(PublishByHandTest, AnAutomatedExportConfirmedOverAnEarlierOneIsOfItsProject)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(savedFormAndAnotherProject(handOver));
    const std::string exported = forms.file("forms/Contact_exported");
    fs::create_directories(exported + "/Contact");
    qvtest::writeFile(exported + "/Contact/earlier.txt", "earlier");

    ASSERT_NO_FATAL_FAILURE(automatedExportToTheProposedFolder());
    qvdesktop::AlertSheet* question = mainWindowAlert();
    ASSERT_NE(nullptr, question);
    ASSERT_EQ(wxString("Export Over It"), question->button(qvapp::AlertDefault)->GetLabel());

    ASSERT_NO_FATAL_FAILURE(anotherStartHandsItOver(handOver));
    EXPECT_TRUE(frame()->GetTitle().StartsWith("Contact.qv")) << frame()->GetTitle().utf8_string();
    screenshotIfAsked("automated-export-question-after-another-start");
    ASSERT_NO_FATAL_FAILURE(press(question->button(qvapp::AlertDefault)));

    ASSERT_TRUE(runUntil([&]() { return fs::is_regular_file(exported + "/Contact/Contact.html"); }))
        << "Contact was not exported; the title reads " << frame()->GetTitle().utf8_string();
    EXPECT_FALSE(fs::exists(tmp.file("work/other_exported")));
    EXPECT_FALSE(fs::exists(exported + "/other"));
    EXPECT_TRUE(runUntil([&]() { return landed("Contact.html"); })) << standIn.logText();
    EXPECT_FALSE(fs::exists(standIn.accountFolder() + "/other")) << standIn.logText();
    // Then, the export over, the project handed over opens.
    EXPECT_TRUE(runUntil([&]() {
        return frame()->GetTitle().StartsWith("other.qv") && page().isPageLoaded();
    })) << frame()->GetTitle().utf8_string();
    screenshotIfAsked("automated-export-then-the-hand-over");
    handOver.unwire();
}

// Another start while the notice that the form must be saved before an
// automated export is up, answered Save: the saved project is exported into
// the folder chosen in the Export Files panel that follows and uploaded, and
// the project handed over opens only after.
TEST_F(PublishByHandTest, AnAutomatedExportSavedFirstIsOfItsProject)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(savedFormAndAnotherProject(handOver));
    act("qvt_add", {"text"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));

    GtkWidget* chooser = nullptr;
    gpointer up = nullptr;
    bool enterIgnored = false;
    wxString titleInThePanel;
    StepsInLoops exportTo({
        [&]() { return nextChooser(chooser, up); },
        StepsInLoops::pause(),
        [&]() {
            titleInThePanel = frame()->GetTitle();
            pressKey("Return");
            return true;
        },
        goneAfterEnter(up, enterIgnored),
    });
    ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Export", "Automated Export..."}));
    wxButton* save = nullptr;
    ASSERT_TRUE(runUntil([&]() { return (save = saveOnTheNotice()) != nullptr; }))
        << "no notice that the form must be saved first";
    ASSERT_NO_FATAL_FAILURE(anotherStartHandsItOver(handOver));
    screenshotIfAsked("automated-export-save-notice-after-another-start");
    ASSERT_NO_FATAL_FAILURE(press(save));
    ASSERT_TRUE(runThroughDialogs([&]() { return exportTo.done() && up == nullptr; }));
    ASSERT_FALSE(enterIgnored);
    EXPECT_TRUE(titleInThePanel.StartsWith("Contact.qv")) << titleInThePanel.utf8_string();

    const std::string exported = forms.file("forms/Contact_exported");
    ASSERT_TRUE(runUntil([&]() { return fs::is_regular_file(exported + "/Contact/Contact.html"); }))
        << "Contact was not exported; the title reads " << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(runUntil([&]() { return landed("Contact.html"); })) << standIn.logText();
    EXPECT_FALSE(fs::exists(standIn.accountFolder() + "/other")) << standIn.logText();
    EXPECT_TRUE(runUntil([&]() {
        return frame()->GetTitle().StartsWith("other.qv") && page().isPageLoaded();
    })) << frame()->GetTitle().utf8_string();
    handOver.unwire();
}

// The addresses a code's attributes name (href="...", src="...").
std::vector<wxString> namedAddresses(const wxString& code)
{
    std::vector<wxString> found;
    for (const wxString attribute : {"href=\"", "src=\""}) {
        size_t at = 0;
        while ((at = code.find(attribute, at)) != wxString::npos) {
            at += attribute.length();
            found.push_back(code.Mid(at).BeforeFirst('"'));
        }
    }
    return found;
}

// The Automated Export chosen from the File menu: its window's help says to
// paste both codes into one's own page, wherever it is. Copied with the
// window's buttons at a person's pace, the codes name every file by the
// form's full address, and the service serves each one there: the style
// sheets of the head code as well as the scripts of the body code.
TEST_F(PublishByHandTest, TheAutomatedExportsCodesNameEveryFileWhereTheServiceServesIt)
{
    ASSERT_NO_FATAL_FAILURE(savedForm());
    ASSERT_NO_FATAL_FAILURE(automatedExportToTheProposedFolder());
    qvwindows::ResultWindowsView& results = *frame()->resultWindows();
    wxDialog* window = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        window = results.resultWindow(ResultKind::AutomatedExport);
        return window && window->IsShown();
    })) << standIn.logText();
    ASSERT_TRUE(waitUntilOnScreen(window));
    settle();
    screenshotIfAsked("automated-export-window");

    std::vector<wxButton*> copy;
    for (wxWindow* child : window->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == "Copy")
            copy.push_back(button);
    ASSERT_EQ(2u, copy.size());
    ASSERT_NO_FATAL_FAILURE(press(copy[0]));
    const wxString head = qvguitest::clipboardText();
    ASSERT_NO_FATAL_FAILURE(press(copy[1]));
    const wxString body = qvguitest::clipboardText();
    EXPECT_EQ(results.fieldText(ResultField::HeadEmbeddPublish), head);
    EXPECT_EQ(results.fieldText(ResultField::HtmlEmbeddPublish), body);

    const wxString address = formAddress();
    int styleSheets = 0;
    for (const wxString& code : {head, body}) {
        for (const wxString& named : namedAddresses(code)) {
            EXPECT_TRUE(named.StartsWith(address)) << named.utf8_string() << " in " << code;
            BlockingGetRequest request;
            request.url = named.utf8_string();
            const BlockingGetResult file = blockingGet(request);
            EXPECT_EQ(200, file.status) << named.utf8_string();
            if (named.EndsWith(".css"))
                ++styleSheets;
        }
    }
    // The form's own style sheet and its theme's.
    EXPECT_GE(styleSheets, 2) << head;
}

TEST_F(PublishByHandTest, EndingTheApplicationDuringAPublishClosesItsTransactionFirst)
{
    ASSERT_NO_FATAL_FAILURE(savedForm());
    standIn.configure("{\"put_hold\":[\"Contact.html\"]}");
    ASSERT_NO_FATAL_FAILURE(publishFromTheMenu());
    ASSERT_TRUE(runUntil([&]() { return fs::exists(storedFile("Contact.html")); }))
        << standIn.logText();
    EXPECT_TRUE(closeReasons().empty());

    // SIGTERM asks to quit as the Quit command does; the main loop ends and
    // the application finishes.
    controller().requestQuit();
    ASSERT_TRUE(runUntil([&]() { return terminations == 1; }));
    finishApplication();
    // The service was told before the end: stopped by its owner.
    EXPECT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>&) {
        return closeReasons() == std::vector<int>{2};
    })) << standIn.logText();
}

} // namespace
