// A form published, and an automated export uploaded, the way the
// application does it: through the project core and its hosting adapter,
// with the recording interface in place of the windows, against the hosting
// service's stand-in. Sign-in, the account, the published-form check, the
// forms limit, replace, cancel, retry, the upload itself and the window each
// way ends in.

#include "PublishFixture.h"
#include "QVZentraAdapter.h"

#include <ostream>

namespace {

using publishtest::Args;
using publishtest::kEmbed;
using publishtest::Names;
using publishtest::publishedFiles;
using publishtest::PublishToHosting;
namespace fsys = std::filesystem;
using peers::HostingStandIn;

TEST_F(PublishToHosting, PublishesTheFormAndShowsItsEmbedCodeAndAddress)
{
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump();

    // Signed in, account found, the check asked at the form's address and
    // found nothing there.
    EXPECT_EQ(1u, standIn.requests(100).size());
    EXPECT_EQ(1u, standIn.requests(100000).size());
    bool checked = false;
    for (const Json::Value& entry : standIn.log())
        if (entry["method"] == "GET" && entry["path"] == "/forms/acme/Contact/uid.php")
            checked = entry["answer"] == "not found";
    EXPECT_TRUE(checked) << standIn.logText();

    // The manifest: resources carry their version key, files their digest,
    // folders with the writable names their permission.
    const auto items = announced();
    ASSERT_EQ(1u, items.count("/Contact/uid.php")) << standIn.logText();
    EXPECT_EQ("/5447/qv/myform/uid.php", items.at("/Contact/uid.php")["hash"].asString());
    EXPECT_EQ("/5447/qv/myform/en/language.dat.php",
              items.at("/Contact/qvapp/inc/language.dat.php")["hash"].asString());
    EXPECT_EQ("/5447/qv/myform/qvapp/js/jquery.ui.core.js",
              items.at("/Contact/qvapp/js/jquery.ui.core.js")["hash"].asString());
    EXPECT_EQ(32u, items.at("/Contact/Contact.html")["hash"].asString().size());
    expectEverythingUploaded();

    // The window's sequence: the start, the announced files, the end with
    // success and the result window with the embed code and the address.
    const Names names = gui.callNames();
    EXPECT_EQ(1u, gui.count("startTransfer"));
    EXPECT_EQ(0u, gui.count("confirmReplaceForm"));
    EXPECT_EQ(0u, gui.count("applyAccountResult"));
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ((Names{"finishedProgress", "displayZentraPublishWin"}),
              Names(names.end() - 2, names.end()))
        << dump();
    EXPECT_EQ(Args{"true"}, gui.lastCall("finishedProgress").args);
    EXPECT_EQ((Args{kEmbed, formAddress()}), gui.lastCall("displayZentraPublishWin").args);
    EXPECT_EQ(Args{"The shop has been updated successfully."},
              gui.lastCall("setMessageProgress").args);
    // The embed code names the form where it is published.
    EXPECT_EQ(Args{formAddress()}, gui.lastCall("getEmbeddedCode").args);
    EXPECT_GE(gui.count("setNotification"), 3u);
    // Each file is announced once, by its place in the form (two of one
    // name in two folders are told apart), however many reports the client
    // makes while it is current.
    std::set<wxString> announcedFiles;
    for (const RecordedCall& call : gui.calls()) {
        if (call.name == "setNotification" && call.args.at(0).StartsWith("Uploaded file: ")) {
            EXPECT_TRUE(announcedFiles.insert(call.args.at(0)).second) << call.args.at(0);
        }
    }
    for (const auto& [rel, bytes] : publishedFiles())
        EXPECT_EQ(1u, announcedFiles.count("Uploaded file: " + rel)) << rel << "\n" << dump();

    // The account is kept as the hosting server record, password encrypted
    // in the store.
    DServer kept;
    kept.name = HostingStandIn::kUser;
    kept.protocol = 7;
    ASSERT_TRUE(pm->settingsAdapter()->getServer(&kept));
    EXPECT_EQ(formsAddress() + "\t7\n", kept.comment);
    EXPECT_EQ(wxString::FromUTF8(HostingStandIn::kPassword), kept.password);
}

// The published-form check and the forms limit: each answer takes its path
// and ends in its report.
struct CheckCase {
    const char* label;
    const char* answer; // what uid.php answers; "" for nothing, "=" for the form's own UID
    bool limitReached;
    const char* ending; // the last interface call
};

void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.label;
}

class PublishedFormCheck : public PublishToHosting, public testing::WithParamInterface<CheckCase> {
protected:
    // The stand-in's configuration for the case, without its closing brace.
    std::string caseConfig() const
    {
        const CheckCase& c = GetParam();
        std::string config = "{" + accounts(c.limitReached);
        if (std::string(c.answer) == "=")
            config += "," + published(uid.utf8_string());
        else if (*c.answer != '\0')
            config += "," + published(c.answer);
        return config;
    }
};

TEST_P(PublishedFormCheck, TakesItsPath)
{
    const CheckCase& c = GetParam();
    standIn.configure(caseConfig() + "}");

    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall(c.ending)) << dump();

    if (std::string(c.ending) == "displayZentraPublishWin") {
        EXPECT_EQ(0u, gui.count("confirmReplaceForm"));
        EXPECT_EQ(0u, gui.count("diplayMaximunFormsForSlugReached"));
        expectEverythingUploaded();
        EXPECT_EQ((Args{kEmbed, formAddress()}), gui.lastCall("displayZentraPublishWin").args);
        return;
    }
    // Stopped before any upload.
    pm.reset();
    EXPECT_EQ(c.ending, gui.callNames().back()) << dump();
    EXPECT_TRUE(standIn.requests(200000).empty());
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(0u, gui.count("finishedProgress"));
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PublishedFormCheck,
    testing::Values(
        CheckCase{"this form, even at the limit", "=", true, "displayZentraPublishWin"},
        CheckCase{"another form", "4c1d-another-form", false, "confirmReplaceForm"},
        CheckCase{"another form at the limit", "4c1d-another-form", true, "confirmReplaceForm"},
        CheckCase{"a web page", "<!DOCTYPE html><meta content=\"text/html\">", false,
                  "displayZentraPublishWin"},
        CheckCase{"a web page at the limit", "<!DOCTYPE html><meta content=\"text/html\">", true,
                  "diplayMaximunFormsForSlugReached"},
        CheckCase{"nothing at the limit", "", true, "diplayMaximunFormsForSlugReached"}));

// A cancel while the published-form check still waits for its answer:
// whatever the answer, nothing is asked, shown or uploaded afterwards.
class CancelDuringTheCheck : public PublishedFormCheck {};

TEST_P(CancelDuringTheCheck, AsksNothingMore)
{
    const CheckCase& c = GetParam();
    standIn.configure(caseConfig() + ",\"uid_hold\":true}");

    pm->zentrapublishOK();
    ASSERT_TRUE(standIn.waitLog([](const std::vector<Json::Value>& entries) {
        for (const Json::Value& entry : entries)
            if (entry["answer"] == "holding")
                return true;
        return false;
    })) << standIn.logText();

    pm->CancelZentraTransfer(true);
    const size_t before = gui.calls().size();
    standIn.configure(caseConfig() + "}"); // the answer goes out now
    pm.reset();                            // waits for the check's callback to end
    EXPECT_EQ(before, gui.calls().size()) << dump();
    EXPECT_EQ(0u, gui.count(c.ending));
    EXPECT_TRUE(standIn.requests(200000).empty());
    EXPECT_TRUE(stored().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CancelDuringTheCheck,
    testing::Values(CheckCase{"this form", "=", false, "displayZentraPublishWin"},
                    CheckCase{"another form", "4c1d-another-form", false, "confirmReplaceForm"},
                    CheckCase{"nothing at the limit", "", true,
                              "diplayMaximunFormsForSlugReached"}));

TEST_F(PublishToHosting, OnlyWhatTheServiceAsksForIsUploaded)
{
    // The form is there from an earlier publish: its page unchanged, its
    // image changed since, one server script of this resources version.
    const auto files = publishedFiles();
    const std::string held = standIn.accountFolder() + "/Contact/";
    fsys::create_directories(held + "qvapp/images");
    fsys::create_directories(held + "qvapp/inc");
    ASSERT_TRUE(qvtest::writeFile(held + "Contact.html", files.at("Contact.html")));
    ASSERT_TRUE(qvtest::writeFile(held + "qvapp/images/logo.png", "an older logo"));
    ASSERT_TRUE(qvtest::writeFile(held + "qvapp/inc/config.php", "the service's own copy"));
    standIn.configure("{" + published(uid.utf8_string()) + "}");

    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump();

    std::set<std::string> uploaded;
    for (const Json::Value& put : stored())
        EXPECT_TRUE(uploaded.insert(put["stored"].asString()).second);
    const std::set<std::string> missing = {"7/Contact/uid.php",
                                           "7/Contact/qvapp/inc/language.dat.php",
                                           "7/Contact/qvapp/js/jquery.ui.core.js",
                                           "7/Contact/qvapp/images/logo.png",
                                           "7/Contact/qvapp/images/notes.txt",
                                           "7/Contact/qvapp/index.php",
                                           "7/Contact/qvapp/api/index.php"};
    EXPECT_EQ(missing, uploaded) << standIn.logText();
    for (const auto& [rel, bytes] : files) {
        if (rel != "qvapp/inc/config.php") {
            EXPECT_EQ(bytes, qvtest::readFile(held + rel)) << rel;
        }
    }
    EXPECT_EQ("the service's own copy", qvtest::readFile(held + "qvapp/inc/config.php"));
    EXPECT_EQ(std::vector<int>{1}, closeReasons());
    EXPECT_EQ(Args{"true"}, gui.lastCall("finishedProgress").args);
}

// With the form in a lightbox, the lightbox code is asked for (for the
// form's address when published, without an address when exported) and the
// lightbox window shows it with the local folder.
struct LightboxCase {
    const char* label;
    bool automated;
    bool addressed; // the lightbox code is asked for with the form's address
    const char* folder;
    ExportType type;
};

void PrintTo(const LightboxCase& c, std::ostream* out)
{
    *out << c.label;
}

class LightboxResult : public PublishToHosting, public testing::WithParamInterface<LightboxCase> {};

TEST_P(LightboxResult, ShowsTheLightboxWindow)
{
    const LightboxCase& c = GetParam();
    GeneralSettings general = *pm->formSettingsAdapter()->getGeneralSettings();
    general.colorboxenabled = true;
    general.colorboxname = "example1";
    pm->formSettingsAdapter()->setGeneralSettings(&general);

    if (c.automated)
        pm->automatedExportOK(at("sites"));
    else
        pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("displayColorboxExportWin")) << dump();

    expectEverythingUploaded();
    const wxString address = c.addressed ? formAddress() : wxString();
    EXPECT_EQ(Args{address}, gui.lastCall("getColorboxBody").args);
    EXPECT_EQ(Args{address}, gui.lastCall("getColorboxHeader").args);
    EXPECT_EQ(1u, gui.count("getColorboxBody"));
    // A publish has no export folder: its local folder is the project name.
    const wxString folder = c.automated ? at(c.folder) : wxString(c.folder);
    EXPECT_EQ((Args{"<a>lightbox</a>", "<link lightbox>", folder,
                    wxString::Format("%d", static_cast<int>(c.type))}),
              gui.lastCall("displayColorboxExportWin").args);
    EXPECT_EQ(Args{"true"}, gui.lastCall("finishedProgress").args);
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin"));
    EXPECT_EQ(0u, gui.count("displayAutomatedExportWin"));
}

INSTANTIATE_TEST_SUITE_P(Exports, LightboxResult,
                         testing::Values(LightboxCase{"published", false, true, "Contact",
                                                      ExportPublishLightbox},
                                         LightboxCase{"exported", true, false, "sites/Contact",
                                                      ExportAutomatedLightbox}));

TEST_F(PublishToHosting, ReplacingAnotherFormUploadsAndShowsTheAddress)
{
    standIn.configure("{" + published("4c1d-another-form") + "}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("confirmReplaceForm")) << dump();
    EXPECT_TRUE(stored().empty());

    // The window's Yes, on the main thread.
    EXPECT_EQ(1, pm->ReplaceZentraForm());
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump();
    expectEverythingUploaded();
    EXPECT_EQ(Args{"true"}, gui.lastCall("finishedProgress").args);
}

TEST_F(PublishToHosting, DecliningToReplaceCancelsAndReportsNothingMore)
{
    standIn.configure("{" + published("4c1d-another-form") + "}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("confirmReplaceForm")) << dump();

    // The window's No.
    pm->CancelZentraTransfer(true);
    const size_t before = gui.calls().size();
    EXPECT_EQ(0, pm->ReplaceZentraForm());
    pm.reset();
    EXPECT_EQ(before, gui.calls().size()) << dump();
    EXPECT_TRUE(stored().empty());
}

TEST_F(PublishToHosting, CancelInTheMiddleStopsTheUploadAndReportsNothingMore)
{
    // Each upload takes a while, so the transfer is still running when the
    // first file has arrived.
    standIn.configure("{\"put_delay\":1.0}");
    pm->zentrapublishOK();
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>&) { return !stored().empty(); }))
        << standIn.logText();

    pm->CancelZentraTransfer(true);
    const size_t before = gui.calls().size();
    // The client's release waits for whatever was still running; the window
    // hears nothing more of the transfer, and it never closes as a success.
    pm.reset();
    EXPECT_EQ(before, gui.calls().size()) << dump();
    for (int reason : closeReasons())
        EXPECT_NE(1, reason);
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin"));
    EXPECT_EQ(0u, gui.count("finishedProgress"));
    EXPECT_LT(stored().size(), publishedFiles().size());
}

TEST_F(PublishToHosting, ADroppedConnectionEndsWithRetryAndTheRetryPublishes)
{
    standIn.configure("{\"drop\":[\"put\"]}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    EXPECT_EQ(Args{"There has been an error while connecting to Zentra."},
              gui.lastCall("setMessageProgress").args);
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin"));

    // The window's Retry: a new sign-in and the whole upload.
    standIn.configure("{}");
    gui.clear();
    pm->RetryZentraTransfer();
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump();
    EXPECT_EQ("startTransfer", gui.callNames().front());
    EXPECT_EQ(Args{"true"}, gui.lastCall("finishedProgress").args);
    for (const auto& [rel, bytes] : publishedFiles())
        EXPECT_EQ(bytes, qvtest::readFile(standIn.accountFolder() + "/Contact/" + rel)) << rel;
    EXPECT_EQ(1, closeReasons().back());
}

TEST_F(PublishToHosting, WrongCredentialsEndWithTheWrongAccountAndRetry)
{
    standIn.configure("{\"password\":\"another password\"}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    EXPECT_EQ((Args{"-2", origin() + "/zentra/"}), gui.lastCall("applyAccountResult").args);
    EXPECT_TRUE(stored().empty());
}

TEST_F(PublishToHosting, AnAccountThatIsNotTheFormsEndsWithTheAccountMessage)
{
    standIn.configure("{\"accounts\":[{\"id\":9,\"slug\":\"other\",\"status\":\"active\","
                      "\"forms_activated\":\"y\",\"has_reached_forms_limit\":\"n\","
                      "\"forms_url\":\"{base}/forms/other/\","
                      "\"api_url\":\"{base}/api/account/9/\"}]}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    EXPECT_EQ(Args{"Your account seem to be not valid. Please check your settings."},
              gui.lastCall("setNotification").args);
    EXPECT_TRUE(stored().empty());
}

TEST_F(PublishToHosting, TheAutomatedExportUploadsItsFolderAndShowsItsResultWindow)
{
    // The page's head code names the form's files where it is told they are.
    gui.setAnswerFor("getHeadForPublish", [](const std::vector<wxString>& args) {
        return "<link href=\"" + args.at(0) + "common/css/qvform.css\">";
    });
    pm->automatedExportOK(at("sites"));
    ASSERT_TRUE(gui.waitForCall("displayAutomatedExportWin")) << dump();
    expectEverythingUploaded();
    // Both codes go into a page of the person's, wherever it is: they name
    // the files where the upload put them, by the full address.
    EXPECT_EQ(
        (Args{"<form>body</form>", "<link href=\"" + formAddress() + "common/css/qvform.css\">",
              at("sites/Contact")}),
        gui.lastCall("displayAutomatedExportWin").args);
    EXPECT_EQ((Args{formAddress(), "automated"}), gui.lastCall("getHtmlForPublish").args);
    EXPECT_EQ(Args{"true"}, gui.lastCall("finishedProgress").args);
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin"));
}

// The export folder of an automated export is written before its upload:
// when the window of one that was cancelled or failed goes, the person
// hears what that folder holds. One that finished, and a publish, which
// writes no such folder, leave nothing to tell.
TEST_F(PublishToHosting, AnAutomatedExportThatDidNotReachTheServiceSaysWhatItsFolderHolds)
{
    const wxString exported = at("sites/Contact_exported");
    const auto windowGone = [&]() {
        gui.clear();
        pm->hostingTransferEnded();
        return gui.count("displayAlert") == 1 ? gui.lastCall("displayAlert").args.at(0)
                                              : wxString();
    };

    pm->automatedExportOK(at("sites"));
    ASSERT_TRUE(gui.waitForCall("displayAutomatedExportWin")) << dump();
    EXPECT_EQ(wxString(), windowGone());

    // Cancelled: another form is at the address and is not replaced.
    standIn.configure("{" + published("4c1d-another-form") + "}");
    gui.clear();
    pm->automatedExportOK(at("sites"));
    ASSERT_TRUE(gui.waitForCall("confirmReplaceForm")) << dump();
    pm->CancelZentraTransfer(true);
    wxString said = windowGone();
    EXPECT_NE(wxNOT_FOUND, said.Find("\"" + exported + "\"")) << said;
    EXPECT_NE(wxNOT_FOUND, said.Find("did not reach Zentra")) << said;

    // Failed: the account is not one that holds forms.
    standIn.configure("{\"accounts\":[{\"id\":9,\"slug\":\"other\",\"status\":\"active\","
                      "\"forms_activated\":\"y\",\"has_reached_forms_limit\":\"n\","
                      "\"forms_url\":\"{base}/forms/other/\","
                      "\"api_url\":\"{base}/api/account/9/\"}]}");
    gui.clear();
    pm->automatedExportOK(at("sites"));
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    said = windowGone();
    EXPECT_NE(wxNOT_FOUND, said.Find("\"" + exported + "\"")) << said;

    // A publish that failed the same way has no such folder.
    gui.clear();
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    EXPECT_EQ(wxString(), windowGone());

    // Made over an earlier manual export, the folder holds what that one's
    // form received and the person's files: the notice names each and
    // never advises deleting the folder.
    fs->setAnswer("publishKept", "Contact/storage-0123456789abcdef0123456789abcdef\n"
                                 "Contact/user.cfg.php\nnotes.txt");
    gui.clear();
    pm->automatedExportOK(at("sites"));
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    said = windowGone();
    EXPECT_NE(wxNOT_FOUND, said.Find("\"" + exported + "\"")) << said;
    EXPECT_NE(wxNOT_FOUND, said.Find("did not reach Zentra")) << said;
    EXPECT_NE(wxNOT_FOUND, said.Find("\"Contact/storage-0123456789abcdef0123456789abcdef\": the "
                                     "submissions and uploads"))
        << said;
    EXPECT_NE(wxNOT_FOUND, said.Find("\"Contact/user.cfg.php\": your server settings")) << said;
    EXPECT_NE(wxNOT_FOUND, said.Find("\"notes.txt\"")) << said;
    EXPECT_EQ(wxNOT_FOUND, said.Find("delete the folder.")) << said;
    EXPECT_NE(wxNOT_FOUND, said.Find("Do not delete the folder")) << said;
}

TEST_F(PublishToHosting, ThePanelSignInListsTheAccountsThatHoldForms)
{
    standIn.configure(
        "{\"accounts\":["
        "{\"id\":7,\"slug\":\"acme\",\"status\":\"active\",\"forms_activated\":\"y\","
        "\"forms_url\":\"{base}/forms/acme/\",\"api_url\":\"{base}/api/account/7/\"},"
        "{\"id\":8,\"slug\":\"off\",\"status\":\"active\",\"forms_activated\":\"n\","
        "\"forms_url\":\"{base}/forms/off/\",\"api_url\":\"{base}/api/account/8/\"},"
        "{\"id\":9,\"slug\":\"gone\",\"status\":\"suspended\",\"forms_activated\":\"y\","
        "\"forms_url\":\"{base}/forms/gone/\",\"api_url\":\"{base}/api/account/9/\"},"
        "{\"id\":12,\"slug\":\"shop\",\"status\":\"active\",\"forms_activated\":\"y\","
        "\"forms_url\":\"{base}/forms/shop/\",\"api_url\":\"{base}/api/account/12/\"}]}");
    pm->ZentraStartGetAccountInfo(HostingStandIn::kUser,
                                  wxString::FromUTF8(HostingStandIn::kPassword));
    ASSERT_TRUE(gui.waitForCall("applyAccountResult")) << dump();
    EXPECT_EQ((Args{"0", origin() + "/forms/acme/\t7\n" + origin() + "/forms/shop/\t12\n"}),
              gui.lastCall("applyAccountResult").args);
    EXPECT_EQ(wxString(HostingStandIn::kUser), pm->settingsAdapter()->getLastZentraValidUser());
    EXPECT_EQ(origin() + "/dashboard/", pm->GetZentraUrl("dashboard"));
}

TEST_F(PublishToHosting, APanelSignInTellsTheServicesErrorInItsWordsNotAsAWrongPassword)
{
    const struct {
        const char* name;
        std::string config;
        int result;
        wxString text; // {home}: the service's home page
    } cases[] = {
        {"an error without message id",
         "{\"failures\":{\"100000\":{\"error_code\":500,\"error_description\":\"The service is "
         "down for maintenance.\",\"error_severity\":2}}}",
         QVZentraAdapter::kServiceError, "500 - The service is down for maintenance."},
        {"an error page", "{\"html\":{\"100000\":500}}", QVZentraAdapter::kServiceError,
         "Zentra sent a web page instead of an answer (HTTP status 500, \"Error\")."},
        // Only the service's refusal of the name or the password is one.
        {"the refusal of the password", "{\"password\":\"another password\"}",
         QVZentraAdapter::kWrongAccount, "{home}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.configure(c.config);
        gui.clear();
        pm->ZentraStartGetAccountInfo(HostingStandIn::kUser,
                                      wxString::FromUTF8(HostingStandIn::kPassword));
        ASSERT_TRUE(gui.waitForCall("applyAccountResult")) << dump();
        wxString text = c.text;
        text.Replace("{home}", origin() + "/zentra/");
        EXPECT_EQ((Args{wxString::Format("%d", c.result), text}),
                  gui.lastCall("applyAccountResult").args);
        // A sign-in that works after it, on the same worker: once its
        // answer is there, every report of the one before has been told,
        // and it told one answer.
        standIn.configure("{}");
        pm->ZentraStartGetAccountInfo(HostingStandIn::kUser,
                                      wxString::FromUTF8(HostingStandIn::kPassword));
        ASSERT_TRUE(gui.waitForCall("applyAccountResult", {"0", origin() + "/forms/acme/\t7\n"}))
            << dump();
        EXPECT_EQ(2u, gui.count("applyAccountResult")) << dump();
    }
}

TEST_F(PublishToHosting, APanelSignInWithoutAFormsAccountPointsToTheSettingsPage)
{
    standIn.configure("{\"accounts\":[{\"id\":8,\"slug\":\"off\",\"status\":\"active\","
                      "\"forms_activated\":\"n\",\"forms_url\":\"{base}/forms/off/\","
                      "\"api_url\":\"{base}/api/account/8/\"}]}");
    pm->ZentraStartGetAccountInfo(HostingStandIn::kUser,
                                  wxString::FromUTF8(HostingStandIn::kPassword));
    ASSERT_TRUE(gui.waitForCall("applyAccountResult")) << dump();
    EXPECT_EQ((Args{"-1", origin() + "/settings/"}), gui.lastCall("applyAccountResult").args);
    // The stored account keeps what it had: no account list.
    DServer kept;
    kept.name = HostingStandIn::kUser;
    kept.protocol = 7;
    ASSERT_TRUE(pm->settingsAdapter()->getServer(&kept));
    EXPECT_EQ(wxString(), kept.comment);
}

} // namespace
