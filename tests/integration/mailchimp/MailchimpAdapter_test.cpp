// The mailing-list reader against the service's stand-in over HTTPS: the
// records it makes of an account, the keys it refuses to send anywhere, a
// wrong key, a stalled server, and where the key must never appear.

#include "MailchimpStandIn.h"
#include "QVUtils.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using peers::MailchimpStandIn;

// Two lists: one with every kind of merge field and two interest
// categories (one without interests), one whose id needs encoding in a path
// and which has no merge fields at all.
const char* const kAccount = R"({"lists": [
  {"id": "a1b2c3", "name": "Newsletter",
   "merge_fields": [
     {"tag": "FNAME", "name": "First Name", "type": "text", "required": true},
     {"tag": "ADDR", "name": "Address", "type": "address", "required": true},
     {"tag": "BDAY", "name": "Birthday", "type": "birthday", "required": false,
      "options": {"date_format": "MM/DD"}},
     {"tag": "COLOR", "name": "Colour", "type": "dropdown",
      "options": {"choices": ["Red", "Green", "Blue"]}},
     {"tag": "SINCE", "name": "Member since", "type": "date",
      "options": {"dateformat": "DD/MM/YYYY"}}
   ],
   "categories": [
     {"id": "cat 1", "title": "Topics", "type": "checkboxes",
      "interests": [{"id": "i1", "name": "News"}, {"id": "i2", "name": "Offers"}]},
     {"id": "cat2", "title": "Nothing yet", "type": "radio", "interests": []}
   ]},
  {"id": "list b/1", "name": "Caf\u00e9 friends", "merge_fields": [],
   "categories": [
     {"id": "c3", "title": "Size", "type": "dropdown",
      "interests": [{"id": "s", "name": "Small"}, {"id": "l", "name": "Large"}]}
   ]}
]})";

// Collects every message logged while it is installed.
class LogCollector : public wxLog {
public:
    // SetActiveTarget returns the target it replaces, which is kept so the destructor can put it
    // back. Messages are not passed on to it in the meantime.
    LogCollector() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCollector() override { wxLog::SetActiveTarget(m_previous); }
    // A copy would restore the previous target a second time when destroyed, and would itself
    // never have been installed.
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;
    std::vector<wxString> messages;

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        messages.push_back(msg);
    }

private:
    // Must stay declared after messages: members are initialised in that order, so the vector
    // exists before the collector becomes the active target.
    wxLog* m_previous;
};

// Keeps the order of the fields, so comparing the result checks their sequence as well as their
// presence.
std::vector<std::string> tags(const MailChimpList& list)
{
    std::vector<std::string> out;
    for (const auto& f : list.merge_tags)
        out.push_back(f.tag.utf8_string());
    return out;
}

TEST(MailchimpAdapterTest, ReadsTheListsWithTheirFieldsGroupsAndInterests)
{
    MailchimpStandIn standIn;
    ASSERT_TRUE(standIn.start(kAccount));
    // Installed before the adapter is made, so that messages from the whole reading are collected
    // for the search at the end.
    LogCollector log;
    MailchimpAdapter adapter;
    MailChimpSettings settings;
    ASSERT_TRUE(adapter.GetSettings(MailchimpStandIn::kApiKey, settings));

    EXPECT_EQ(settings.apiKey, MailchimpStandIn::kApiKey);
    ASSERT_EQ(settings.lists.size(), 2u);
    const MailChimpList& first = settings.lists[0];
    EXPECT_EQ(first.listid, "a1b2c3");
    EXPECT_EQ(first.name, "Newsletter");
    EXPECT_TRUE(first.double_optin);
    EXPECT_FALSE(first.is_present);
    EXPECT_TRUE(first.subscribe.empty());
    EXPECT_TRUE(first.unsubscribe.empty());
    // The thirteen tags come from five merge fields and one category. EMAIL is added by the
    // reader, the address splits into six parts and the birthday into two, and the text, dropdown
    // and date stay single. Topics follows the merge fields; "Nothing yet" has no interests and
    // yields no field.
    EXPECT_EQ(tags(first),
              (std::vector<std::string>{"EMAIL", "FNAME", "ADDR[addr1]", "ADDR[addr2]",
                                        "ADDR[city]", "ADDR[state]", "ADDR[zip]", "ADDR[country]",
                                        "BDAY[MM]", "BDAY[DD]", "COLOR", "SINCE", "Topics"}));

    const auto& f = first.merge_tags;
    EXPECT_EQ(f[0].name, "Email");
    EXPECT_EQ(f[0].field_type, "email");
    EXPECT_TRUE(f[0].req);
    EXPECT_EQ(f[1].name, "First Name");
    EXPECT_EQ(f[1].field_type, "text");
    EXPECT_TRUE(f[1].req);
    // Indexes 2 to 7 are the six parts of the address. Only the last, the country, becomes a
    // dropdown with choices; the other five stay plain address parts.
    for (size_t i = 2; i <= 7; ++i) {
        SCOPED_TRACE(f[i].tag.utf8_string());
        EXPECT_TRUE(f[i].req) << "the parts of a required address stay required";
        EXPECT_EQ(f[i].field_type, i == 7 ? "dropdown" : "address");
        EXPECT_EQ(f[i].choices.empty(), i != 7);
    }
    EXPECT_EQ(f[2].name, "Address [addr1]");
    EXPECT_EQ(f[7].name, "Address [country]");
    EXPECT_EQ(f[7].choices, initCountryChoices());
    EXPECT_EQ(f[8].name, "Birthday [MM]");
    EXPECT_EQ(f[8].field_type, "birthday");
    EXPECT_FALSE(f[8].req);
    EXPECT_EQ(f[9].name, "Birthday [DD]");
    EXPECT_EQ(f[10].field_type, "dropdown");
    EXPECT_EQ(f[10].choices, (std::vector<wxString>{"Red", "Green", "Blue"}));
    EXPECT_TRUE(f[10].dateformat.empty());
    // The account gives no "required" for this field, and a missing one is read as not required.
    EXPECT_FALSE(f[10].req);
    EXPECT_EQ(f[11].dateformat, "DD/MM/YYYY");
    EXPECT_EQ(f[11].field_type, "date");

    const MailChimpFields& topics = f[12];
    EXPECT_EQ(topics.name, "Topics");
    EXPECT_EQ(topics.field_type, "checkboxes");
    EXPECT_TRUE(topics.isGrouping);
    EXPECT_FALSE(topics.req);
    // Names and ids are parallel lists: "News" at index 0 belongs to "i1", "Offers" at index 1 to
    // "i2". Reordering only one of them would attach the wrong id to a choice.
    EXPECT_EQ(topics.choices, (std::vector<wxString>{"News", "Offers"}));
    EXPECT_EQ(topics.groupingIDs, (std::vector<wxString>{"i1", "i2"}));
    // Reading an account leaves these two members empty in every field.
    for (const auto& field : f) {
        EXPECT_TRUE(field.qv_name.empty());
        EXPECT_TRUE(field.matchingElements.empty());
    }

    const MailChimpList& second = settings.lists[1];
    EXPECT_EQ(second.listid, "list b/1");
    EXPECT_EQ(second.name, wxString::FromUTF8("Caf\xC3\xA9 friends"));
    // Even a list without merge fields has EMAIL, followed here by its one category.
    EXPECT_EQ(tags(second), (std::vector<std::string>{"EMAIL", "Size"}));
    EXPECT_EQ(second.merge_tags[1].choices, (std::vector<wxString>{"Small", "Large"}));
    EXPECT_EQ(second.merge_tags[1].groupingIDs, (std::vector<wxString>{"s", "l"}));

    // Every request went to the key's data centre with the key as the basic
    // password; the ids were encoded into the paths.
    const std::string host =
        " host=us6.localhost:" + std::to_string(standIn.port()) + " user=any auth=ok";
    // One request for the lists, then for each list its merge fields, its categories and the
    // interests of each category: 1 + (2 + 2) + (2 + 1) = 8. The comparison is exact, so order
    // matters and an extra request fails. A raw slash in "list b/1" would split the id into two
    // path segments, hence "%2F".
    const std::vector<std::string> expected = {
        "GET /3.0/lists?count=1000" + host,
        "GET /3.0/lists/a1b2c3/merge-fields?count=1000" + host,
        "GET /3.0/lists/a1b2c3/interest-categories" + host,
        "GET /3.0/lists/a1b2c3/interest-categories/cat%201/interests" + host,
        "GET /3.0/lists/a1b2c3/interest-categories/cat2/interests" + host,
        "GET /3.0/lists/list%20b%2F1/merge-fields?count=1000" + host,
        "GET /3.0/lists/list%20b%2F1/interest-categories" + host,
        "GET /3.0/lists/list%20b%2F1/interest-categories/c3/interests" + host,
    };
    EXPECT_EQ(standIn.requests(), expected);

    // The key went into no log line, ours or the server's.
    EXPECT_EQ(standIn.logText().find("0f1e2d3c4b5a"), std::string::npos);
    // Searching for the beginning of the key also finds a message that holds it cut short.
    for (const wxString& message : log.messages)
        EXPECT_EQ(message.Find("0f1e2d3c4b5a"), wxNOT_FOUND) << message;
}

TEST(MailchimpAdapterTest, AnAccountWithoutListsIsReadAsEmpty)
{
    MailchimpStandIn standIn;
    ASSERT_TRUE(standIn.start(R"({"lists": []})"));
    MailchimpAdapter adapter;
    MailChimpSettings settings;
    // An empty account is a success: the result is true and the key is stored. A refused key gives
    // false and no lists, so callers can tell the two apart.
    ASSERT_TRUE(adapter.GetSettings(MailchimpStandIn::kApiKey, settings));
    EXPECT_EQ(settings.apiKey, MailchimpStandIn::kApiKey);
    EXPECT_TRUE(settings.lists.empty());
    // Without lists there is nothing to ask further about, so the first request stays the only
    // one.
    EXPECT_EQ(standIn.requests().size(), 1u);
}

// The data-centre code names the host the key is sent to: anything but
// [a-z0-9]+ after the first "-" is refused before any request.
TEST(MailchimpAdapterTest, AMalformedKeyMakesNoRequest)
{
    MailchimpStandIn standIn;
    ASSERT_TRUE(standIn.start(kAccount));
    // The first keys have no code, an empty one, capitals or a second dash. The next would alter
    // the address built from the code: a dot extends the host, a slash starts the path, a colon
    // adds a port and "@" turns what precedes it into credentials. The trailing newline checks
    // that the code is tested to its very end.
    const char* const keys[] = {
        "",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-US6",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-us-6",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-us6.evil.example",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-us6/../x",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-us6:443",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-us6@127.0.0.1",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-us 6",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-us6\n",
        "0f1e2d3c4b5a69788796a5b4c3d2e1f0-\xC3\xBCs6",
    };
    MailchimpAdapter adapter;
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        wxString server;
        // The key is tried on the server lookup alone and then on the whole reading, since both
        // have to refuse it.
        EXPECT_FALSE(MailchimpAdapter::GetMCServer(wxString::FromUTF8(key), server));
        // Made anew for every key, so nothing left from an earlier one can influence the checks.
        MailChimpSettings settings;
        EXPECT_FALSE(adapter.GetSettings(wxString::FromUTF8(key), settings));
        EXPECT_TRUE(settings.apiKey.empty());
        EXPECT_TRUE(settings.lists.empty());
    }
    EXPECT_TRUE(standIn.requests().empty());
}

TEST(MailchimpAdapterTest, AWrongKeyReadsNothing)
{
    MailchimpStandIn standIn;
    ASSERT_TRUE(standIn.start(kAccount));
    MailchimpAdapter adapter;
    MailChimpSettings settings;
    // Well formed and with a valid data centre, so it passes the check of the key's form; here it
    // is the server that refuses.
    const wxString wrong = "ffffeeeeddddccccbbbbaaaa99998888-us6";
    EXPECT_FALSE(adapter.GetSettings(wrong, settings));
    EXPECT_TRUE(settings.lists.empty());
    const std::vector<std::string> requests = standIn.requests();
    // The reading stops at the first refusal and does not go on to ask for fields or categories.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("auth=bad"), std::string::npos) << requests[0];
    EXPECT_EQ(standIn.logText().find("ffffeeee"), std::string::npos);
}

// Without its time-outs the reading would wait for ever on a server that
// never answers; the test's own bound only catches that hang.
TEST(MailchimpAdapterTest, AStalledServerEndsTheReading)
{
    // Each text occurs in one kind of request only. The "?" keeps the first from matching the
    // deeper paths, which go on with a slash, and "/interests" does not occur in
    // "/interest-categories".
    const char* const stalls[] = {"/3.0/lists?", "merge-fields", "/interests"};
    for (const char* stall : stalls) {
        SCOPED_TRACE(stall);
        MailchimpStandIn standIn;
        ASSERT_TRUE(standIn.start(kAccount, stall));
        MailchimpAdapter::Config config = MailchimpAdapter::config();
        // Two seconds keep the test short. The account has three categories, so stalling each
        // request for interests costs about 3 * 2 = 6 seconds, far below the bound of 120.
        config.connectTimeoutSec = 2;
        config.totalTimeoutSec = 2;
        MailchimpAdapter::setConfig(config);

        MailchimpAdapter adapter;
        MailChimpSettings settings;
        // launch::async forces a thread of its own; a deferred call would not run until get, and
        // wait_for would not report it as ready. The lambda refers to adapter and settings, which
        // are declared earlier and so outlive the future.
        std::future<bool> reading = std::async(std::launch::async, [&] {
            return adapter.GetSettings(MailchimpStandIn::kApiKey, settings);
        });
        const bool ended = reading.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
        // The failed assertion below returns from the test, and the destructor of a future from
        // std::async waits for its thread. With the server still stalled, that wait could last as
        // long as the hang itself.
        if (!ended)
            standIn.stop(); // frees the reading so the test can end
        ASSERT_TRUE(ended) << "the reading did not end on a stalled server";
        // get also synchronises with the reading thread, so settings may be examined from here on.
        const bool read = reading.get();
        if (std::string(stall) == "/interests") {
            // A category whose interests never come is left out; the rest
            // of the account is still read.
            EXPECT_TRUE(read);
            ASSERT_EQ(settings.lists.size(), 2u);
            // The list itself stays, but its "Size" group is gone because its interests never
            // arrived.
            EXPECT_EQ(tags(settings.lists[1]), (std::vector<std::string>{"EMAIL"}));
        } else {
            EXPECT_FALSE(read);
            // This holds for the stalled merge fields too, where the lists had already been
            // received: no half-read account is handed out.
            EXPECT_TRUE(settings.lists.empty());
        }
    }
}

} // namespace
