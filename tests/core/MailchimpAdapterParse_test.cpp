// The mailing-list reader's addresses and reading steps that need no
// server: which keys name a data centre, the request paths with their ids
// encoded, and replies that are not what the service sends.

#include "MailchimpAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each key is tried on a preset string, so the test also shows that a refused key leaves the
// caller's string alone. The table expects the configured domain to be api.mailchimp.com when the
// test starts.
TEST(MailchimpAdapterParseTest, TheKeyNamesItsDataCentre)
{
    // The configuration is shared by the whole class, so a copy is kept and put back at the end;
    // otherwise later tests would build addresses from the changed domain.
    const MailchimpAdapter::Config saved = MailchimpAdapter::config();
    struct Case {
        const char* key;
        const char* server; // nullptr: no server, no request
    };
    const Case cases[] = {
        {"abc-us6", "https://us6.api.mailchimp.com"},
        {"abc-eu12", "https://eu12.api.mailchimp.com"},
        {"abc", nullptr},
        {"abc-", nullptr},
        {"a-b-c", nullptr}, // "b-c" is no host label of a data centre
        {"abc-Us6", nullptr},
        {"abc-us6.example.org", nullptr},
        {"abc-us6#", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        wxString server = "unchanged";
        EXPECT_EQ(MailchimpAdapter::GetMCServer(c.key, server), c.server != nullptr);
        EXPECT_EQ(server, c.server ? c.server : "unchanged");
    }
    MailchimpAdapter::Config config = saved;
    config.apiDomain = "localhost:4443";
    MailchimpAdapter::setConfig(config);
    wxString server;
    EXPECT_TRUE(MailchimpAdapter::GetMCServer("abc-us6", server));
    EXPECT_EQ(server, "https://us6.localhost:4443");
    // The checks above are EXPECT, which carry on after a failure. A failing ASSERT would leave
    // the test before this line, and the changed domain would stay.
    MailchimpAdapter::setConfig(saved);
}

TEST(MailchimpAdapterParseTest, RequestPathsCarryTheirIdsEncoded)
{
    EXPECT_EQ(MailchimpAdapter::GetMCListQuery(), "/3.0/lists?count=1000");
    EXPECT_EQ(MailchimpAdapter::GetMCFieldsQuery("a1b2"),
              "/3.0/lists/a1b2/merge-fields?count=1000");
    EXPECT_EQ(MailchimpAdapter::GetMCGroupingsQuery("a1b2"), "/3.0/lists/a1b2/interest-categories");
    EXPECT_EQ(MailchimpAdapter::GetMCInterestsQuery("a1b2", "c-9_x.~"),
              "/3.0/lists/a1b2/interest-categories/c-9_x.~/interests");
    // The slash, question mark and hash must be encoded, or the id would split the path, start the
    // query early or begin a fragment.
    EXPECT_EQ(MailchimpAdapter::GetMCFieldsQuery("../x?y#z"),
              "/3.0/lists/..%2Fx%3Fy%23z/merge-fields?count=1000");
    // Encoding works on UTF-8 bytes: é is the two bytes C3 A9 and becomes %C3%A9. A blank becomes
    // %20, not a plus, and the percent sign itself becomes %25.
    EXPECT_EQ(MailchimpAdapter::GetMCInterestsQuery("a b", wxString::FromUTF8("\xC3\xA9/%")),
              "/3.0/lists/a%20b/interest-categories/%C3%A9%2F%25/interests");
}

TEST(MailchimpAdapterParseTest, RepliesThatAreNotTheServicesAddNothing)
{
    MailchimpAdapter adapter;
    const char* const listReplies[] = {"",
                                       "not json",
                                       "[]",
                                       R"({"type":"about:blank","status":401})",
                                       R"({"lists":{}})",
                                       R"({"lists":"x"})"};
    for (const char* reply : listReplies) {
        SCOPED_TRACE(reply);
        MailChimpSettings settings;
        EXPECT_FALSE(adapter.ParseLists("abc-us6", reply, settings));
        EXPECT_TRUE(settings.lists.empty());
    }

    // One vector goes through both refusals and then the accepted reply, so the single field
    // counted below can only come from the last.
    std::vector<MailChimpFields> fields;
    EXPECT_FALSE(MailchimpAdapter::ParseFields(R"({"status":404})", fields));
    EXPECT_FALSE(MailchimpAdapter::ParseFields("<html>", fields));
    EXPECT_TRUE(fields.empty()) << "not even the e-mail field";

    // Comments are allowed; every list begins with the e-mail field.
    ASSERT_TRUE(MailchimpAdapter::ParseFields("/* none */ {\"merge_fields\": []}", fields));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].tag, "EMAIL");
    EXPECT_TRUE(fields[0].req);

    // Unlike an empty list of merge fields or categories, an empty list of interests is refused.
    for (const char* reply : {R"({"interests": []})", R"({"other": 1})", "x"}) {
        SCOPED_TRACE(reply);
        MailChimpFields record;
        EXPECT_FALSE(MailchimpAdapter::ParseInterests(reply, record));
        EXPECT_TRUE(record.choices.empty());
    }
    // An id may come as a number and is kept as text, 7 as "7". Names and ids run in parallel:
    // choices[i] belongs to groupingIDs[i].
    MailChimpFields record;
    ASSERT_TRUE(MailchimpAdapter::ParseInterests(
        R"({"interests": [{"id": "b", "name": "Two"}, {"id": 7, "name": "Seven"}]})", record));
    EXPECT_EQ(record.choices, (std::vector<wxString>{"Two", "Seven"}));
    EXPECT_EQ(record.groupingIDs, (std::vector<wxString>{"b", "7"}));

    std::vector<MailChimpFields> groups;
    EXPECT_FALSE(adapter.ParseGroupings("abc-us6", R"({"categories": {}})", "l", groups));
    EXPECT_TRUE(adapter.ParseGroupings("abc-us6", R"({"categories": []})", "l", groups));
    EXPECT_TRUE(groups.empty());
}

// The JSON reader throws, rather than fails, past its nesting limit: a reply
// nested that deep is refused like any other unreadable one, by every step.
TEST(MailchimpAdapterParseTest, RepliesNestedPastTheReadersLimitAreRefused)
{
    // The brackets balance, so the text is well-formed JSON and only its depth can be the reason
    // for refusing it.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const wxString replies[] = {
        deep,
        "{\"merge_fields\": " + deep + "}",
        "{\"interests\": [{\"name\": " + deep + "}]}",
    };
    MailchimpAdapter adapter;
    for (const wxString& reply : replies) {
        SCOPED_TRACE(reply.Left(40));
        std::vector<MailChimpFields> fields;
        EXPECT_FALSE(MailchimpAdapter::ParseFields(reply, fields));
        EXPECT_TRUE(fields.empty());
        MailChimpFields record;
        EXPECT_FALSE(MailchimpAdapter::ParseInterests(reply, record));
        EXPECT_TRUE(record.choices.empty());
        MailChimpSettings settings;
        EXPECT_FALSE(adapter.ParseLists("abc-us6", reply, settings));
        std::vector<MailChimpFields> groups;
        EXPECT_FALSE(adapter.ParseGroupings("abc-us6", reply, "l", groups));
        EXPECT_TRUE(groups.empty());
    }
}

// The nine fields are the e-mail field at 0, six parts of the address at 1 to 6, and month and day
// of the birthday at 7 and 8. The address says both "required": true and "req": false, and the
// latter wins.
TEST(MailchimpAdapterParseTest, AddressPartsTakeReqBeforeRequired)
{
    std::vector<MailChimpFields> fields;
    ASSERT_TRUE(MailchimpAdapter::ParseFields(
        R"({"merge_fields": [
            {"tag": "A", "name": "Home", "type": "address", "required": true, "req": false,
             "qv_name": {"city": "Town", "zip": "Postcode"}},
            {"tag": "B", "name": "Born", "type": "birthday"}]})",
        fields));
    ASSERT_EQ(fields.size(), 9u);
    // The loop starts at 1 because the e-mail field at 0 is required. The birthday gives neither
    // key and so counts as not required.
    for (size_t i = 1; i < fields.size(); ++i)
        EXPECT_FALSE(fields[i].req) << fields[i].tag;
    EXPECT_EQ(fields[3].tag, "A[city]");
    EXPECT_EQ(fields[3].qv_name, "Town");
    EXPECT_EQ(fields[5].qv_name, "Postcode");
    // A part that the reply's qv_name does not mention keeps an empty one, rather than taking the
    // field's name.
    EXPECT_TRUE(fields[1].qv_name.empty());
    EXPECT_EQ(fields[7].tag, "B[MM]");
    EXPECT_EQ(fields[8].name, "Born [DD]");
    EXPECT_EQ(fields[8].field_type, "birthday");
}

} // namespace
