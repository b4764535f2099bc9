// The project core's mailing-list fetch through its own reader (no stand-in
// reader set) against the service's stand-in: a good key stores the
// account's lists with the project's matches carried over, a wrong or
// malformed key stores nothing and shows the core's message.

#include "MailchimpStandIn.h"
#include "ProjectManagerTestSupport.h"

#include <string>
#include <vector>

namespace {

using peers::MailchimpStandIn;
using pmtest::ProjectManagerTest;

const char* const kListsWithNames = R"({"lists": [
  {"id": "a1", "name": "Customers",
   "merge_fields": [{"tag": "FNAME", "name": "First", "type": "text", "required": true}],
   "categories": [{"id": "k", "title": "Topics", "type": "checkboxes",
                   "interests": [{"id": "n", "name": "News"}]}]},
  {"id": "b2", "name": "Partners", "merge_fields": [], "categories": []}
]})";

class ProjectManagerMailchimpTest : public ProjectManagerTest {
protected:
    void stored(const MailChimpSettings& settings)
    {
        pm->formSettingsAdapter()->setMailChimpSettings(&settings);
    }
    const MailChimpSettings& current() const
    {
        return *pm->formSettingsAdapter()->getMailChimpSettings();
    }

    MailchimpStandIn standIn;
};

TEST_F(ProjectManagerMailchimpTest, AGoodKeyStoresTheAccountWithTheProjectsMatches)
{
    ASSERT_TRUE(standIn.start(kListsWithNames));
    MailChimpSettings before;
    before.apiKey = MailchimpStandIn::kApiKey;
    MailChimpList customers;
    customers.listid = "a1";
    customers.name = "Customers";
    customers.is_present = true;
    MailChimpFields first;
    first.tag = "FNAME";
    first.qv_name = "first_name";
    customers.merge_tags = {first};
    before.lists = {customers};
    stored(before);

    MailChimpSettings out;
    ASSERT_TRUE(pm->MailChimpGetInfo(wxString(" ") + MailchimpStandIn::kApiKey + "\n", out));

    ASSERT_EQ(current().lists.size(), 2u);
    EXPECT_EQ(current().apiKey, MailchimpStandIn::kApiKey);
    const MailChimpList& read = current().lists[0];
    EXPECT_TRUE(read.is_present);
    ASSERT_EQ(read.merge_tags.size(), 3u);
    EXPECT_EQ(read.merge_tags[1].tag, "FNAME");
    EXPECT_EQ(read.merge_tags[1].qv_name, "first_name");
    EXPECT_EQ(read.merge_tags[2].choices, std::vector<wxString>{"News"});
    EXPECT_EQ(current().lists[1].name, "Partners");
    EXPECT_EQ(out.lists.size(), 2u);
    EXPECT_FALSE(log.contains("0f1e2d3c4b5a"));
}

TEST_F(ProjectManagerMailchimpTest, AKeyThatReadsNothingStoresNothing)
{
    ASSERT_TRUE(standIn.start(kListsWithNames));
    MailChimpSettings before;
    before.apiKey = "old-us1";
    MailChimpList kept;
    kept.listid = "z9";
    kept.name = "Kept";
    before.lists = {kept};
    stored(before);

    for (const char* key :
         {"ffffeeeeddddccccbbbbaaaa99998888-us6", "0f1e2d3c4b5a69788796a5b4c3d2e1f0-x.y"}) {
        SCOPED_TRACE(key);
        gui.clear();
        MailChimpSettings out;
        EXPECT_FALSE(pm->MailChimpGetInfo(key, out));
        EXPECT_EQ(gui.callNames(), std::vector<std::string>{"displayNewsLetterMessage"});
        EXPECT_EQ(current().apiKey, "old-us1");
        ASSERT_EQ(current().lists.size(), 1u);
        EXPECT_EQ(current().lists[0].name, "Kept");
        EXPECT_FALSE(log.contains(key));
    }
    // Only the wrong key reached the service; the malformed one went nowhere.
    EXPECT_EQ(standIn.requests().size(), 1u);
    EXPECT_EQ(standIn.logText().find("ffffeeee"), std::string::npos);
}

} // namespace
