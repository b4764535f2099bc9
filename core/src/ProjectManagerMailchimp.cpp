// Mailing-list field matching for the MailChimp settings: reading the
// account and carrying the project's matches over to it, the candidates of
// each merge field, the check of a set of matches against the list and the
// form's validation, and the form fields the editor page creates for chosen
// merge fields.

#include "ProjectManager.h"

#include <json/json.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

// Lines a report holds at most, beyond which problems are only counted.
const int kMaxMergeLines = 11;
// Problems past this limit are left out of the text, but the check still fails because the line
// count is no longer zero.
const int kMaxCheckLines = 10;

// wxTOKEN_STRTOK skips empty tokens, so "a||b|" gives just "a" and "b", and empty text gives an
// empty vector rather than one empty name.
std::vector<wxString> splitNames(const wxString& text)
{
    const wxArrayString names = wxStringTokenize(text, "|", wxTOKEN_STRTOK);
    return std::vector<wxString>(names.begin(), names.end());
}

// The text of a JSON string, number or boolean; false for anything else.
bool scalarText(const Json::Value& value, wxString& text)
{
    if (value.isString()) {
        text = StrToWxStr(value.asString());
        return true;
    }
    // Numbers and booleans are turned into text, so 5 can be compared with a choice spelled "5"
    // and true with "true".
    if (value.isNumeric() || value.isBool()) {
        text = StrToWxStr(value.asString());
        return true;
    }
    return false;
}

} // namespace

// Passing null goes back to the built-in m_mailchimp reader. The pointer is kept as given, so the
// object must stay alive for as long as it is set here.
void ProjectManager::setMailingListReader(IMailingListReader* reader)
{
    m_mailingListReader = reader;
}

IMailingListReader& ProjectManager::mailingListReader()
{
    if (m_mailingListReader != nullptr)
        return *m_mailingListReader;
    return m_mailchimp;
}

// Fetches the account into a fresh copy, moves the project's own choices and matches onto it,
// warns about what was lost, then stores it. When the fetch fails, the user is told and both the
// stored settings and out stay as they were.
bool ProjectManager::MailChimpGetInfo(const wxString& apiKey, MailChimpSettings& out)
{
    const wxString key = wxString(apiKey).Strip(wxString::both);
    MailChimpSettings fresh;
    fresh.apiKey = key;
    if (!mailingListReader().GetSettings(key, fresh)) {
        m_gui->displayNewsLetterMessage(
            _("Could not retrieve MailChimp account information."),
            _("Please check that you have an active Internet connection and that your API key "
              "is valid."),
            false);
        return false;
    }
    // Set again after the reader has had access to fresh, so the stored key is the trimmed one
    // whatever the reader wrote there.
    fresh.apiKey = key;

    // Copied before the stored settings are replaced below, since the comparison needs the earlier
    // state.
    const MailChimpSettings old = *m_formSettings.getMailChimpSettings();
    bool changed = false;
    int lines = 0;
    wxString report;
    // A project that had no key yet is not told of a change. When the line is written it uses one
    // of the eleven, leaving ten for lists and fields.
    if (!old.apiKey.empty() && old.apiKey != fresh.apiKey) {
        report = _("The project's API key has been changed.");
        lines = 1;
        changed = true;
    }

    for (const MailChimpList& oldList : old.lists) {
        bool found = false;
        for (MailChimpList& freshList : fresh.lists) {
            if (freshList.listid != oldList.listid)
                continue;
            found = true;
            // These four flags belong to the project, so they are taken from the old list and
            // override what the reader delivered.
            freshList.is_present = oldList.is_present;
            freshList.subscribe = oldList.subscribe;
            freshList.unsubscribe = oldList.unsubscribe;
            freshList.double_optin = oldList.double_optin;
            for (const MailChimpFields& oldField : oldList.merge_tags) {
                // Fields are paired by tag, not by position, so a reordered list keeps its
                // matches.
                auto same = std::find_if(
                    freshList.merge_tags.begin(), freshList.merge_tags.end(),
                    [&](const MailChimpFields& field) { return field.tag == oldField.tag; });
                if (same != freshList.merge_tags.end()) {
                    same->qv_name = oldField.qv_name;
                } else if (!oldField.qv_name.empty()) {
                    // A vanished field is reported only if a form field was matched to it; an
                    // unmatched one disappears silently.
                    changed = true;
                    if (lines < kMaxMergeLines) {
                        report += wxString::Format(
                            _("\n[*] The list entitled \"%s\" no longer contains a field called "
                              "\"%s\"."),
                            oldList.name, oldField.tag);
                        ++lines;
                    }
                }
            }
        }
        if (found)
            continue;
        // A list the account no longer has matters only when the form fed it.
        const bool matched =
            std::any_of(oldList.merge_tags.begin(), oldList.merge_tags.end(),
                        [](const MailChimpFields& field) { return !field.qv_name.empty(); });
        if (matched) {
            changed = true;
            if (lines < kMaxMergeLines) {
                report += wxString::Format(_("\n[*] The list entitled \"%s\" no longer exists."),
                                           oldList.name);
                ++lines;
            }
        }
    }

    // The warning does not stop the update: the fresh settings are stored afterwards either way.
    if (changed)
        m_gui->displayNewsLetterMessage(
            _("Changes have been made to the MailChimp configuration which might result in "
              "problems with your mailing list."),
            _("Please be aware of these changes:\n") + report, false);

    m_formSettings.setMailChimpSettings(&fresh);
    out = fresh;
    return true;
}

// Fills a copy of the stored list with the names the user can choose from, so the stored settings
// are not touched. An unknown list id returns false and leaves out unchanged.
bool ProjectManager::MailChimpMatchFields(const wxString& listId, MailChimpList& out)
{
    const MailChimpList* stored = m_formSettings.getMailChimpList(listId);
    if (stored == nullptr)
        return false;
    MailChimpList list = *stored;

    // The page is asked once for each kind of field.
    std::map<wxString, std::vector<wxString>> candidates;
    for (MailChimpFields& field : list.merge_tags) {
        // An empty answer is cached too, so a list with three fields of one type asks the page
        // once even if it has no candidates.
        auto known = candidates.find(field.field_type);
        if (known == candidates.end())
            known =
                candidates
                    .emplace(field.field_type, splitNames(m_gui->getFieldsType(field.field_type)))
                    .first;
        field.matchingElements = known->second;
    }
    list.subscribeElements = splitNames(m_gui->getSubscribeElements());
    out = list;
    return true;
}

// matches runs parallel to the list's merge_tags: matches[i] names the form element for field i,
// and an empty string means unmatched. A false result comes with a message only when
// incompatibilities were found; an unknown list, a differing count or unreadable rules return
// false without one.
bool ProjectManager::MailChimpCheckMatchFields(const wxString& listId,
                                               const std::vector<wxString>& matches)
{
    const MailChimpList* list = m_formSettings.getMailChimpList(listId);
    if (list == nullptr || matches.size() != list->merge_tags.size())
        return false;

    // An object keyed by each element's name in lower case.
    Json::Value validation;
    if (!parsePageJson(m_gui->getValidationForServer(), validation) || !validation.isObject()) {
        wxLogMessage("The form's validation rules cannot be read; the matches are not checked");
        return false;
    }
    if (list->merge_tags.empty())
        return true;

    int lines = 0;
    wxString report;
    // Every problem goes through here, so the limit is kept in one place and lines stays zero only
    // if nothing was found.
    auto add = [&](const wxString& line) {
        if (lines < kMaxCheckLines) {
            report += line;
            ++lines;
        }
    };
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const MailChimpFields& field = list->merge_tags[i];
        const wxString& match = matches[i];
        // Lowered to fit the keys of the validation object; the report still shows the name as it
        // was given in matches.
        const std::string key = WxStrToStr(match.Lower());
        // Stays null for an unmatched field or a name the form does not have. find is used because
        // it does not add a missing key, as indexing a non-const value would.
        const Json::Value* element = nullptr;
        if (!match.empty() && !key.empty())
            element = validation.find(key.data(), key.data() + key.size());
        const bool elementIsObject = element != nullptr && element->isObject();

        if (field.req) {
            if (match.empty()) {
                add(wxString::Format(
                    _("[*] Please match a field to the required MailChimp \"%s\" field.\n\n"),
                    field.tag));
            } else {
                // A missing "required" entry reads as null and so counts as not required. An
                // element absent from the form is therefore reported as well.
                const bool required = elementIsObject && (*element)["required"].isBool() &&
                                      (*element)["required"].asBool();
                if (!required)
                    add(wxString::Format(_("[*] Your \"%s\" field must be set to \"required\" "
                                           "to match the MailChimp \"%s\" field.\n\n"),
                                         match, field.tag));
            }
        }

        // Options are compared only when the merge field has choices and the element lists its
        // values; otherwise there is nothing to compare and no problem is recorded.
        if (match.empty() || field.choices.empty() || !elementIsObject ||
            !(*element)["values"].isArray())
            continue;
        for (const Json::Value& value : (*element)["values"]) {
            wxString text;
            const bool scalar = scalarText(value, text);
            // An option with empty text is passed over. A value that is an object, array or null
            // has no text to compare and is reported below.
            if (scalar && text.empty())
                continue;
            // The comparison is exact, so "red" does not satisfy the choice "Red".
            if (scalar &&
                std::find(field.choices.begin(), field.choices.end(), text) != field.choices.end())
                continue;
            add(wxString::Format(
                _("[*] The option values in form element \"%s\" must be identical to those in "
                  "the matched MailChimp \"%s\". Ensure all options are spelled and capitalized "
                  "the same in both locations.\n\n"),
                match, field.tag));
            // One line per field is enough, however many of its options differ.
            break;
        }
    }
    if (lines == 0)
        return true;

    // Replaced once in the finished report, so the translatable texts carry only the plain marker.
    report.Replace("[*]", wxString::FromUTF8("\xE2\x80\xA2"));
    // The last line's two line feeds.
    report.RemoveLast(2);
    m_gui->displayNewsLetterMessage(_("Your form's fields may be incompatible with MailChimp!"),
                                    report, true);
    return false;
}

// Sends the chosen merge fields to the page as a JSON array and reads back the names of the
// elements it made. An empty tags means all fields. The result has one name per merge field in
// list order, the shape MailChimpCheckMatchFields takes, or is empty for an unknown list or an
// unreadable answer.
std::vector<wxString> ProjectManager::MailChimpGenerateFormFields(const wxString& listId,
                                                                  const std::vector<wxString>& tags)
{
    const MailChimpList* list = m_formSettings.getMailChimpList(listId);
    if (list == nullptr)
        return {};

    Json::Value request(Json::arrayValue);
    for (const MailChimpFields& field : list->merge_tags) {
        if (!tags.empty() && std::find(tags.begin(), tags.end(), field.tag) == tags.end())
            continue;
        Json::Value entry(Json::objectValue);
        entry["tag"] = WxStrToStr(field.tag);
        entry["field_type"] = WxStrToStr(field.field_type);
        entry["required"] = field.req;
        entry["name"] = WxStrToStr(field.name);
        Json::Value choices(Json::arrayValue);
        for (const wxString& choice : field.choices)
            choices.append(WxStrToStr(choice));
        entry["choices"] = choices;
        request.append(entry);
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "\t";
    const wxString answerText =
        m_gui->createMailchimpFields(StrToWxStr(Json::writeString(writer, request)));

    Json::Value answer;
    if (!parsePageJson(answerText, answer))
        return {};

    std::vector<wxString> names;
    names.reserve(list->merge_tags.size());
    // Walks the whole list, not just the requested tags. With fields EMAIL and FNAME and only
    // FNAME requested and answered as "First", the result is an empty string followed by "First".
    for (const MailChimpFields& field : list->merge_tags) {
        wxString name;
        if (answer.isArray()) {
            const std::string tag = WxStrToStr(field.tag);
            for (const Json::Value& created : answer) {
                if (!created.isObject() || !created["tag"].isString() ||
                    created["tag"].asString() != tag)
                    continue;
                if (created["field_match"].isString())
                    name = StrToWxStr(created["field_match"].asString());
                // The first entry with this tag decides, even when it has no text in
                // "field_match"; later duplicates are ignored.
                break;
            }
        }
        // Added even when empty, because dropping it would shift the following names onto the
        // wrong fields.
        names.push_back(name);
    }
    return names;
}

// Turns a stored rule into display text. "Color=Red" is shown unchanged, "Color" or "Color=" uses
// the any-answer wording, and "=Red" shows the removed-element label in place of the missing name.
// The always and never texts and an empty rule are returned as they are.
wxString ProjectManager::listRuleLabel(const wxString& rule)
{
    if (rule.empty() || rule == getLocalizedString(LS_ALWAYS) ||
        rule == getLocalizedString(LS_NEVER))
        return rule;
    // The split is at the first '=', so in "A=b=c" the name is "A" and the value "b=c". Without
    // any '=', the whole rule is the name and the value is empty.
    const wxString name = rule.BeforeFirst('=');
    const wxString value = rule.AfterFirst('=');
    const wxString shown = name.empty() ? getLocalizedString(LS_REMOVED_ELEMENT) : name;
    // An element alone holds for any of its answers: read as a name only,
    // it could be taken for one of its options.
    if (value.empty()) {
        wxString label = getLocalizedString(LS_ANY_ANSWER_OF);
        label.Replace("{0}", shown, false);
        return label;
    }
    return name.empty() ? shown + " = " + value : name + "=" + value;
}
