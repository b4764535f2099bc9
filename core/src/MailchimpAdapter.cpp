/*
 * Reads a Mailchimp account's lists over blocking HTTP requests and turns the JSON replies into
 * field records. A call starts at GetSettings, and each list then sets off further requests for
 * its merge fields, its interest categories and each category's interests, so fetching and parsing
 * take turns down the chain. The host is derived again from the API key for each stage, while the
 * domain, timeouts and certificate bundle come from one configuration shared by all adapters.
 * Results are appended to the caller's objects as they arrive, so a failure partway leaves what
 * was already added.
 */
#include "MailchimpAdapter.h"

#include "BlockingGet.h"
#include "QVUtils.h"

#include <json/json.h>

#include <memory>

namespace {

// The one Config of the process, built on first use. Callers get a reference, so an assignment
// through it is seen by the next request of any adapter.
MailchimpAdapter::Config& sharedConfig()
{
    static MailchimpAdapter::Config config;
    return config;
}

std::string utf8(const wxString& text)
{
    // The length is passed along because a string built from the pointer alone would end at the
    // first zero byte.
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

// Ids come from the service's replies: they are encoded so that no reply
// can steer a request to another path or host.
wxString encodePathSegment(const wxString& text)
{
    static const char* const kHex = "0123456789ABCDEF";
    wxString out;
    // Works on UTF-8 bytes, not characters, so one character can give several escapes: "a/b"
    // becomes "a%2Fb" and "é" (bytes C3 A9) becomes "%C3%A9".
    for (const char byte : utf8(text)) {
        // Where char is signed, bytes from 0x80 up are negative and would index kHex out of range.
        // Unsigned, 0xC3 splits into 12 and 3, giving "C3".
        const auto c = static_cast<unsigned char>(byte);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += wxUniChar(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// True means only that the text is JSON: root can still be an array, a number or null. Callers
// therefore test isObject() before isMember(), which JsonCpp treats as an error on an array or a
// string. The parser's error text is dropped.
bool parseJson(const wxString& reply, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string bytes = utf8(reply);
    std::string errors;
    // Past its nesting limit the reader throws instead of failing: a reply
    // nested that deep is as unreadable as any other.
    try {
        return reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, &errors);
    } catch (const Json::Exception&) {
        return false;
    }
}

// A member taken as text: strings as they are, numbers and flags written
// out, anything else (or a missing member) empty.
wxString textOfValue(const Json::Value& value)
{
    if (value.isString())
        return wxString::FromUTF8(value.asString());
    // JsonCpp writes these out itself: true becomes "true" and 5 becomes "5". Null, arrays and
    // objects fall through to the empty text.
    if (value.isBool() || value.isNumeric())
        return wxString::FromUTF8(value.asString());
    return {};
}

wxString textOf(const Json::Value& object, const char* name)
{
    if (!object.isObject() || !object.isMember(name))
        return {};
    return textOfValue(object[name]);
}

// Accepts a JSON flag or a number, where anything but 0 counts as true. Text is not interpreted,
// so the string "true" gives false, as does a missing member.
bool flagOf(const Json::Value& object, const char* name)
{
    if (!object.isObject() || !object.isMember(name))
        return false;
    const Json::Value& value = object[name];
    if (value.isBool())
        return value.asBool();
    if (value.isNumeric())
        return value.asDouble() != 0;
    return false;
}

// Each part serves both as the suffix of a record's tag and as the key looked up in "qv_name", and
// the array order is the order of the resulting records.
const char* const kAddressParts[] = {"addr1", "addr2", "city", "state", "zip", "country"};
const char* const kBirthdayParts[] = {"MM", "DD"};

} // namespace

MailchimpAdapter::Config MailchimpAdapter::config()
{
    // Hands out a copy, so changes to it have no effect until they are passed to setConfig.
    return sharedConfig();
}

void MailchimpAdapter::setConfig(const Config& config)
{
    sharedConfig() = config;
}

MailchimpAdapter::MailchimpAdapter() = default;

MailchimpAdapter::~MailchimpAdapter() = default;

bool MailchimpAdapter::GetMCServer(const wxString& apiKey, wxString& server)
{
    const int dash = apiKey.Find('-');
    if (dash == wxNOT_FOUND)
        return false;
    const wxString dc = apiKey.Mid(static_cast<size_t>(dash) + 1);
    if (dc.empty())
        return false;
    // The key is sent to this host, so its name is never built from
    // arbitrary text.
    for (const wxUniChar c : dc) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain)
            return false;
    }
    // No slash is added at the end, because the query paths begin with one, and apiDomain must
    // come without a leading dot.
    server = "https://" + dc + "." + sharedConfig().apiDomain;
    return true;
}

wxString MailchimpAdapter::GetMCListQuery()
{
    // Asks for a single page of up to 1000 lists; ParseLists does not go on to a next page.
    return "/3.0/lists?count=1000";
}

wxString MailchimpAdapter::GetMCFieldsQuery(const wxString& listId)
{
    return "/3.0/lists/" + encodePathSegment(listId) + "/merge-fields?count=1000";
}

wxString MailchimpAdapter::GetMCGroupingsQuery(const wxString& listId)
{
    return "/3.0/lists/" + encodePathSegment(listId) + "/interest-categories";
}

wxString MailchimpAdapter::GetMCInterestsQuery(const wxString& listId, const wxString& categoryId)
{
    return "/3.0/lists/" + encodePathSegment(listId) + "/interest-categories/" +
           encodePathSegment(categoryId) + "/interests";
}

bool MailchimpAdapter::DoQuery(const wxString& server, const wxString& pathWithQuery,
                               const wxString& apiKey, wxString& reply)
{
    const Config& config = sharedConfig();
    BlockingGetRequest request;
    request.url = utf8(server + pathWithQuery);
    // The service takes the key as the password of HTTP basic authentication and ignores the user
    // name, so any word does before the colon.
    request.userPassword = "any:" + utf8(apiKey);
    request.caBundle = utf8(config.caBundle);
    request.connectTimeoutSec = config.connectTimeoutSec;
    request.totalTimeoutSec = config.totalTimeoutSec;
    const BlockingGetResult result = blockingGet(request);
    // Overwrites the request's copy of the key with zero bytes. It has to stay after blockingGet,
    // which is given the key through this field.
    request.userPassword.assign(request.userPassword.size(), '\0');
    if (!result.transferred())
        return false;
    // FromUTF8 gives an empty string for a body that is not valid UTF-8, and parseJson then
    // refuses it. Without a transfer, reply keeps its former content.
    reply = wxString::FromUTF8(result.body.data(), result.body.size());
    return true;
}

bool MailchimpAdapter::GetSettings(const wxString& apiKey, MailChimpSettings& out)
{
    wxString server;
    if (!GetMCServer(apiKey, server))
        return false;
    wxString reply;
    if (!DoQuery(server, GetMCListQuery(), apiKey, reply))
        return false;
    // Set only once the list request has gone through, but before parsing, so out can hold the key
    // even when ParseLists fails.
    out.apiKey = apiKey;
    return ParseLists(apiKey, reply, out);
}

bool MailchimpAdapter::ParseLists(const wxString& apiKey, const wxString& reply,
                                  MailChimpSettings& settings)
{
    Json::Value root;
    if (!parseJson(reply, root) || !root.isObject() || !root.isMember("lists"))
        return false;
    const Json::Value& lists = root["lists"];
    if (!lists.isArray())
        return false;
    // Requests run one after another for each list: one for merge fields, one for categories and
    // one per category. Three lists with two categories each take 3 * (2 + 2) = 12 requests on top
    // of the one for the lists.
    for (const Json::Value& element : lists) {
        MailChimpList list;
        list.listid = textOf(element, "id");
        list.name = textOf(element, "name");
        list.double_optin = true;
        list.is_present = false;
        std::vector<MailChimpFields> fields;
        // One list whose fields cannot be fetched ends the whole run with false. The lists before
        // it stay in settings, and this one is not added.
        if (!GetFields(apiKey, list.listid, fields))
            return false;
        list.merge_tags = std::move(fields);
        settings.lists.push_back(std::move(list));
    }
    return true;
}

bool MailchimpAdapter::GetFields(const wxString& apiKey, const wxString& listId,
                                 std::vector<MailChimpFields>& fields)
{
    wxString server;
    if (!GetMCServer(apiKey, server))
        return false;
    wxString reply;
    if (!DoQuery(server, GetMCFieldsQuery(listId), apiKey, reply))
        return false;
    // Runs before the groupings so that merge fields come first in the vector, and before the next
    // DoQuery, which reuses reply. Only a failed transfer makes GetFields return false; a reply
    // that cannot be parsed just adds no records.
    ParseFields(reply, fields);
    if (!DoQuery(server, GetMCGroupingsQuery(listId), apiKey, reply))
        return false;
    ParseGroupings(apiKey, reply, listId, fields);
    return true;
}

bool MailchimpAdapter::ParseFields(const wxString& reply, std::vector<MailChimpFields>& fields)
{
    Json::Value root;
    if (!parseJson(reply, root) || !root.isObject() || !root.isMember("merge_fields"))
        return false;

    // The address record is made here, not read from the reply, so it comes first and is present
    // even when "merge_fields" is empty or not an array. A reply refused above adds nothing.
    MailChimpFields email;
    email.tag = "EMAIL";
    email.name = "Email";
    email.field_type = "email";
    email.req = true;
    fields.push_back(email);

    const Json::Value& mergeFields = root["merge_fields"];
    if (!mergeFields.isArray())
        return true;
    for (const Json::Value& field : mergeFields) {
        const wxString type = textOf(field, "type");
        const wxString tag = textOf(field, "tag");
        const wxString name = textOf(field, "name");
        const bool composite = type == "address" || type == "birthday";
        if (composite) {
            // The parts carry "req" when the field has it, otherwise they
            // follow the field's own "required", so a required address
            // stays required once split.
            const bool required = field.isObject() && field.isMember("req")
                                      ? flagOf(field, "req")
                                      : flagOf(field, "required");
            // Expected to be an object keyed by part, such as {"city": "Town"}. When it is
            // missing, matched is null and textOf leaves each qv_name empty.
            const Json::Value matched =
                field.isObject() ? field.get("qv_name", Json::Value()) : Json::Value();
            std::vector<const char*> parts;
            if (type == "address")
                parts.assign(std::begin(kAddressParts), std::end(kAddressParts));
            else
                parts.assign(std::begin(kBirthdayParts), std::end(kBirthdayParts));
            // One record per part: an address tagged "ADDRESS" and named "Home" gives six, the
            // first being "ADDRESS[addr1]" named "Home [addr1]". A birthday gives two.
            for (const char* part : parts) {
                MailChimpFields record;
                record.tag = tag + "[" + part + "]";
                record.name = name + " [" + part + "]";
                record.field_type = type;
                record.req = required;
                record.qv_name = textOf(matched, part);
                // The country part alone becomes a dropdown, and its choices come from the
                // application's own list instead of the reply.
                if (type == "address" && wxString(part) == "country") {
                    record.field_type = "dropdown";
                    record.choices = initCountryChoices();
                }
                fields.push_back(std::move(record));
            }
            continue;
        }
        MailChimpFields record;
        record.tag = tag;
        record.field_type = type;
        record.req = flagOf(field, "required");
        record.name = name;
        if (field.isObject() && field.isMember("options")) {
            const Json::Value& options = field["options"];
            record.dateformat = textOf(options, "dateformat");
            // options is const, so looking up a missing "choices" yields null without inserting
            // it. The isObject() test must come first, since options may be any JSON value.
            if (options.isObject() && options["choices"].isArray()) {
                for (const Json::Value& choice : options["choices"])
                    record.choices.push_back(textOfValue(choice));
            }
        }
        fields.push_back(std::move(record));
    }
    return true;
}

bool MailchimpAdapter::ParseGroupings(const wxString& apiKey, const wxString& reply,
                                      const wxString& listId, std::vector<MailChimpFields>& fields)
{
    Json::Value root;
    if (!parseJson(reply, root) || !root.isObject() || !root.isMember("categories") ||
        !root["categories"].isArray())
        return false;
    for (const Json::Value& category : root["categories"]) {
        MailChimpFields record;
        record.tag = textOf(category, "title");
        record.name = record.tag;
        record.field_type = textOf(category, "type");
        record.isGrouping = true;
        record.req = false;
        // The record is added only once its interests are in. A category whose request fails or
        // that has no interests is left out, and the loop goes on with the next.
        if (GetGroupingInterest(apiKey, listId, textOf(category, "id"), record))
            fields.push_back(std::move(record));
    }
    return true;
}

bool MailchimpAdapter::GetGroupingInterest(const wxString& apiKey, const wxString& listId,
                                           const wxString& categoryId, MailChimpFields& record)
{
    wxString server;
    if (!GetMCServer(apiKey, server))
        return false;
    wxString reply;
    if (!DoQuery(server, GetMCInterestsQuery(listId, categoryId), apiKey, reply))
        return false;
    return ParseInterests(reply, record);
}

bool MailchimpAdapter::ParseInterests(const wxString& reply, MailChimpFields& record)
{
    Json::Value root;
    if (!parseJson(reply, root) || !root.isObject() || !root.isMember("interests"))
        return false;
    const Json::Value& interests = root["interests"];
    // An empty array counts as failure, so a grouping never reaches the caller without choices.
    if (!interests.isArray() || interests.empty())
        return false;
    for (const Json::Value& interest : interests) {
        // Both vectors grow together, so choices[i] belongs to groupingIDs[i]. A missing name or
        // id is stored as empty text instead of being skipped, which keeps the indexes aligned.
        record.choices.push_back(textOf(interest, "name"));
        record.groupingIDs.push_back(textOf(interest, "id"));
    }
    return true;
}
