// Fuzz target for the mailing-list service's replies: any body an API 3.0
// reply can have (lists, merge fields, interest categories, interests). The
// readers take what they can and refuse the rest; nothing they read may
// leave a field without its tag or a group without parallel ids.

#include "FormSettings.h"
#include "FuzzSupport.h"
#include "MailchimpAdapter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::start();
    const wxString reply = fuzzsupport::replyText(data, size);

    std::vector<MailChimpFields> fields;
    if (MailchimpAdapter::ParseFields(reply, fields)) {
        FUZZ_CHECK(!fields.empty() && fields.front().tag == "EMAIL");
        for (const MailChimpFields& field : fields) {
            if (field.field_type == "dropdown" && field.tag.EndsWith("[country]"))
                FUZZ_CHECK(!field.choices.empty());
        }
    } else {
        FUZZ_CHECK(fields.empty());
    }

    MailChimpFields group;
    if (MailchimpAdapter::ParseInterests(reply, group))
        FUZZ_CHECK(!group.choices.empty());
    FUZZ_CHECK(group.choices.size() == group.groupingIDs.size());

    // Without a key no request leaves the process: the list and category
    // readers stop at their first request, having read the reply.
    MailchimpAdapter adapter;
    MailChimpSettings settings;
    (void)adapter.ParseLists(wxString(), reply, settings);
    FUZZ_CHECK(settings.lists.empty());
    std::vector<MailChimpFields> categories;
    (void)adapter.ParseGroupings(wxString(), reply, "list", categories);
    FUZZ_CHECK(categories.empty());
    return 0;
}
