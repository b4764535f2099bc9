// Publishes that go wrong at the service: each ends failed with Retry (never
// with the success window), the window says what happened in the service's
// own words and names the files that did not arrive, and the Retry starts
// clean and publishes the whole form.

#include "PublishFixture.h"
#include "RecordingGui.h"

#include <ostream>
#include <string>

namespace {

namespace fsys = std::filesystem;
using peers::HostingStandIn;
using publishtest::Args;
using publishtest::PublishToHosting;

bool holding(const std::vector<Json::Value>& entries)
{
    for (const Json::Value& entry : entries)
        if (entry["answer"] == "holding")
            return true;
    return false;
}

// Whether the window was given this line.
bool shown(const RecordingGui& gui, const wxString& line)
{
    for (const RecordedCall& call : gui.calls())
        if (call.name == "setNotification" && call.args.at(0) == line)
            return true;
    return false;
}

TEST_F(PublishToHosting, ARefusedFileEndsThePublishFailedNamingItAndRetryPublishesIt)
{
    standIn.configure("{\"put_fail\":{\"logo.png\":{\"error_code\":500,"
                      "\"error_description\":\"The service could not store it.\","
                      "\"error_severity\":2}}}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin")) << dump();
    EXPECT_EQ(Args{"false"}, gui.lastCall("finishedProgress").args) << dump();
    // Named by its place in the form, under a heading that says what the
    // service did.
    EXPECT_TRUE(gui.waitForCall(
        "setNotification", {"Error \"qvapp/images/logo.png\": The service could not store it."}))
        << dump();
    EXPECT_EQ(Args{"Zentra refused a file of the form."}, gui.lastCall("setMessageProgress").args);
    // What went before it is on the service without it.
    EXPECT_TRUE(pm->ZentraFilesUploaded());
    // The service did not get it, and was told the transaction is not done.
    EXPECT_FALSE(fsys::exists(standIn.accountFolder() + "/Contact/qvapp/images/logo.png"));
    EXPECT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>&) {
        return closeReasons() == std::vector<int>{3};
    })) << standIn.logText();

    // The files that did arrive include the form's check file, which now
    // answers with this form's UID.
    standIn.configure("{" + published(uid.utf8_string()) + "}");
    gui.clear();
    pm->RetryZentraTransfer();
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump();
    EXPECT_EQ(Args{"true"}, gui.lastCall("finishedProgress").args);
    EXPECT_EQ(qvtest::readFile(upload + "/qvapp/images/logo.png"),
              qvtest::readFile(standIn.accountFolder() + "/Contact/qvapp/images/logo.png"));
    EXPECT_EQ((std::vector<int>{3, 1}), closeReasons());
}

// An answer of the service that fits no step of the transaction, arriving
// while the manifest is sent. The published-form check holds the publish
// until the failure is in place.
struct MidTransactionCase {
    const char* label;
    const char* config; // what the stand-in does from the manifest on
};

void PrintTo(const MidTransactionCase& c, std::ostream* out)
{
    *out << c.label;
}

class ErrorInsideTheTransaction : public PublishToHosting,
                                  public testing::WithParamInterface<MidTransactionCase> {};

TEST_P(ErrorInsideTheTransaction, EndsItAndRetryStartsClean)
{
    standIn.configure("{\"uid_hold\":true}");
    pm->zentrapublishOK();
    ASSERT_TRUE(standIn.waitLog(holding)) << standIn.logText();
    standIn.configure(GetParam().config); // lets the check answer too
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin")) << dump();
    EXPECT_TRUE(stored().empty());

    standIn.configure("{}");
    gui.clear();
    pm->RetryZentraTransfer();
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump() << standIn.logText();
    EXPECT_EQ(Args{"true"}, gui.lastCall("finishedProgress").args);
    // The failed transaction was closed as interrupted before the new one.
    expectEverythingUploaded({3, 1});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ErrorInsideTheTransaction,
    testing::Values(
        // The password changed meanwhile: the manifest gets the service's
        // refusal without message id.
        MidTransactionCase{"a reply without message id", "{\"password\":\"another password\"}"},
        MidTransactionCase{"an HTML page", "{\"html\":{\"200000\":500}}"},
        MidTransactionCase{"a reply of an id the client does not expect",
                           "{\"reply_id\":{\"200000\":123456}}"},
        MidTransactionCase{"a failure without message id or errors",
                           "{\"raw_reply\":{\"200000\":\"{\\\"response\\\":{\\\"status\\\":"
                           "\\\"failed\\\",\\\"session_id\\\":\\\"x\\\"}}\"}}"},
        MidTransactionCase{"a reply that is no JSON", "{\"raw_reply\":{\"200000\":\"oops\"}}"}));

TEST_F(PublishToHosting, AServiceThatStopsAnsweringIsNamedAndItsTransactionClosedBeforeRetry)
{
    // The service stores the form's page but keeps its answer back.
    standIn.configure("{\"put_hold\":[\"Contact.html\"]}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    // Told in the publish window as what it is; the connection was there,
    // so no sign-in settings are shown.
    EXPECT_EQ(0u, gui.count("applyAccountResult")) << dump();
    EXPECT_EQ(Args{"Zentra stopped answering."}, gui.lastCall("setMessageProgress").args);
    EXPECT_TRUE(shown(gui, "Communication timeout, no network activity seen for 15 seconds."))
        << dump();
    EXPECT_TRUE(shown(gui, "Error \"Contact.html\": The service did not confirm the file."))
        << dump();
    // The page may be there: the form may be incomplete.
    EXPECT_TRUE(pm->ZentraFilesUploaded());
    // The service hears at once that the transaction is over.
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>&) {
        return closeReasons() == std::vector<int>{3};
    })) << standIn.logText();

    // The retry finds no transaction half open.
    standIn.configure("{" + published(uid.utf8_string()) + "}");
    gui.clear();
    pm->RetryZentraTransfer();
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump() << standIn.logText();
    EXPECT_EQ((std::vector<int>{3, 1}), closeReasons());
    for (const Json::Value& manifest : standIn.requests(200000))
        EXPECT_EQ("reply 200100", manifest["answer"].asString());
}

// The service answers a request of the publish with an error of its own:
// the window shows the service's words under a heading that says so, with
// Retry; the sign-in settings are not the place for it.
struct ServiceErrorCase {
    const char* label;
    std::string config;
    const char* line;   // what the list shows of it
    bool inTransaction; // it came once the upload had begun
};

void PrintTo(const ServiceErrorCase& c, std::ostream* out)
{
    *out << c.label;
}

class ServiceErrorInAPublish : public PublishToHosting,
                               public testing::WithParamInterface<ServiceErrorCase> {};

TEST_P(ServiceErrorInAPublish, IsTheServicesNotAWrongPassword)
{
    const ServiceErrorCase& c = GetParam();
    standIn.configure(c.config);
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    EXPECT_EQ(0u, gui.count("applyAccountResult")) << dump();
    EXPECT_EQ(Args{"Zentra answered with an error."}, gui.lastCall("setMessageProgress").args)
        << dump();
    EXPECT_TRUE(shown(gui, wxString::FromUTF8(c.line))) << dump();
    // No file was sent: none is said to wait for the service's word.
    for (const RecordedCall& call : gui.calls()) {
        if (call.name == "setNotification") {
            EXPECT_FALSE(call.args.at(0).EndsWith("The service did not confirm the file."))
                << call.args.at(0);
        }
    }
    EXPECT_EQ(1u, gui.count("finishedProgress")) << dump();
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin"));
    if (c.inTransaction) {
        pm.reset(); // the transaction's close is on its way until then
        EXPECT_EQ(std::vector<int>{3}, closeReasons()) << standIn.logText();
    } else {
        EXPECT_TRUE(standIn.requests(200000).empty());
    }
}

const char* const kDown = "{\"error_code\":500,\"error_description\":\"The service is down "
                          "for maintenance.\",\"error_severity\":2}";

INSTANTIATE_TEST_SUITE_P(
    Answers, ServiceErrorInAPublish,
    testing::Values(
        ServiceErrorCase{"an error without message id to the sign-in",
                         std::string("{\"failures\":{\"100000\":") + kDown + "}}",
                         "500 - The service is down for maintenance.", false},
        ServiceErrorCase{"an error without message id to the manifest",
                         std::string("{\"failures\":{\"200000\":") + kDown + "}}",
                         "500 - The service is down for maintenance.", true},
        ServiceErrorCase{"an error page with status 500 to the sign-in",
                         "{\"html\":{\"100000\":500}}",
                         "Zentra sent a web page instead of an answer (HTTP status 500, "
                         "\"Error\").",
                         false},
        ServiceErrorCase{"an error page with status 200 to the manifest",
                         "{\"html\":{\"200000\":200}}",
                         "Zentra sent a web page instead of an answer (\"Error\").", true}));

TEST_F(PublishToHosting, ARefusedLastManifestBatchEndsThePublishFailedInTheServicesWords)
{
    // The form's fifteen folders and files fill one batch: the last, empty
    // one goes after their uploads, and the service refuses it.
    standIn.configure("{\"refuse_last\":{\"error_code\":400,\"error_severity\":2,"
                      "\"error_description\":\"Bad manifest: bytes_total 3262 for files of "
                      "6524 bytes\"}}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress")) << dump();
    EXPECT_EQ(Args{"false"}, gui.lastCall("finishedProgress").args) << dump();
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin")) << dump();
    EXPECT_TRUE(shown(gui, "400 - Bad manifest: bytes_total 3262 for files of 6524 bytes"))
        << dump();
    EXPECT_EQ(Args{"Zentra answered with an error."}, gui.lastCall("setMessageProgress").args);
    pm.reset();
    EXPECT_EQ(std::vector<int>{3}, closeReasons()) << standIn.logText();
}

TEST_F(PublishToHosting, AManifestTheServiceTookAfterTheTimeOutIsClosedAndRetryPublishes)
{
    // The service keeps its answer to the first batch back past the
    // time-out; the window says so.
    standIn.configure("{\"hold\":[\"200000\"]}");
    pm->zentrapublishOK();
    ASSERT_TRUE(standIn.waitLog(holding)) << standIn.logText();
    const size_t closes = standIn.closeReasons().size();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    EXPECT_EQ(Args{"Zentra stopped answering."}, gui.lastCall("setMessageProgress").args);
    // Then it takes the batch, after the close, which opens a transaction
    // the application did not open.
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>&) {
        return standIn.closeReasons().size() > closes;
    })) << standIn.logText();
    standIn.configure("{}");
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>& entries) {
        for (const Json::Value& entry : entries)
            if (entry["message"].isObject() && entry["message"]["message_id"] == 200000 &&
                entry["answer"] == "reply 200100")
                return true;
        return false;
    })) << standIn.logText();

    gui.clear();
    const size_t manifests = standIn.requests(200000).size();
    pm->RetryZentraTransfer();
    ASSERT_TRUE(gui.waitForCall("finishedProgress")) << dump();
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump() << standIn.logText();
    const auto answered = standIn.requests(200000);
    for (size_t i = manifests; i < answered.size(); ++i)
        EXPECT_EQ("reply 200100", answered[i]["answer"].asString()) << standIn.logText();
    expectEverythingUploaded({3, 3, 1});
}

TEST_F(PublishToHosting, EveryFileTheServiceConfirmedIsListedWhenThePublishEndsFailed)
{
    // Two files more than a batch holds: the last upload confirmed ends
    // the transaction, which failed for a file the service did not store.
    for (int i = 0; i < 2; ++i) {
        const std::string rel = "qvapp/images/more" + std::to_string(i) + ".png";
        ASSERT_TRUE(qvtest::writeFile(upload + "/" + rel, "more " + std::to_string(i)));
    }
    standIn.configure("{\"put_fail\":{\"logo.png\":{\"error_code\":507,"
                      "\"error_description\":\"Not stored.\",\"error_severity\":2}}}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    pm.reset(); // every report delivered
    const auto puts = stored();
    ASSERT_FALSE(puts.empty()) << dump() << standIn.logText();
    for (const Json::Value& put : puts) {
        const std::string rel = put["stored"].asString().substr(std::string("7/Contact/").size());
        EXPECT_TRUE(shown(gui, "Uploaded file: " + wxString::FromUTF8(rel))) << rel << "\n"
                                                                             << dump();
    }
}

TEST_F(PublishToHosting, ARefusalInTheManifestNamesEveryFileThatDidNotArrive)
{
    // Enough files for two manifests.
    for (int i = 0; i < 20; ++i) {
        const std::string rel = "qvapp/images/extra/picture" + std::to_string(i) + ".png";
        fsys::create_directories(fsys::path(upload + "/" + rel).parent_path());
        ASSERT_TRUE(qvtest::writeFile(upload + "/" + rel, "picture " + std::to_string(i)));
    }
    standIn.configure("{\"manifest_items\":{\"picture7.png\":{\"upload_code\":0,"
                      "\"reason_severity\":2,\"reason_code\":13,"
                      "\"reason_description\":\"Pictures of this kind are not taken.\"}}}");
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("finishedProgress", {"false"})) << dump();
    EXPECT_EQ(Args{"Zentra refused a file of the form."}, gui.lastCall("setMessageProgress").args)
        << dump();
    EXPECT_TRUE(shown(gui, "Error \"qvapp/images/extra/picture7.png\": Pictures of this kind "
                           "are not taken."))
        << dump();
    // Every other file that is not on the service is named too (the
    // fixture's check at the end); so it is not only the one.
    size_t named = 0;
    for (const RecordedCall& call : gui.calls())
        if (call.name == "setNotification" && call.args.at(0).StartsWith("Error \""))
            ++named;
    EXPECT_GT(named, 1u) << dump();
    pm.reset();
    EXPECT_EQ(std::vector<int>{3}, closeReasons()) << standIn.logText();
}

} // namespace
