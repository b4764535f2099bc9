// Publishes that go wrong at the service in the middle of the upload: each
// ends failed with Retry (never with the success window), and the Retry
// starts clean and publishes the whole form.

#include "PublishFixture.h"

#include <ostream>

namespace {

namespace fsys = std::filesystem;
using publishtest::Args;
using publishtest::PublishToHosting;

bool holding(const std::vector<Json::Value>& entries)
{
    for (const Json::Value& entry : entries)
        if (entry["answer"] == "holding")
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
    EXPECT_TRUE(
        gui.waitForCall("setNotification", {"Error \"logo.png\": The service could not store it."}))
        << dump();
    EXPECT_EQ(Args{"There has been an error while connecting to Zentra."},
              gui.lastCall("setMessageProgress").args);
    // The service did not get it, and was told the transaction is not done.
    EXPECT_FALSE(fsys::exists(standIn.accountFolder() + "/Contact/qvapp/images/logo.png"));
    EXPECT_EQ(std::vector<int>{3}, closeReasons()) << standIn.logText();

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

} // namespace
