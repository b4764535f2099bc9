// A mailing list's subscribe and unsubscribe rules from end to end, as a
// person makes them: the conditions the editor page offers for a form's
// check boxes, radio buttons, drop-down and list box (its own code, run by
// Node), each picked for a list and written by the settings writer into the
// server's copy of the settings, then read by the form application (its own
// code, run by php-cli) against the submissions a visitor can make. Every
// offered condition must hold exactly when the visitor made that choice
// (an option picked or ticked; for an element alone, any of its options),
// for subscribing and for unsubscribing alike.

#include "FormSettingsAdapter.h"
#include "QVUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fixture form, built with the page's own model, and what the page
// hands the application about it: the offered conditions and the rules the
// server reads submissions by.
const char* const kPage = R"JS(
const path = require('path');
const js = path.join(process.argv[1], 'resources', 'editordata', 'js');
const { FormModel } = require(path.join(js, 'qv-form.js'));
const codegen = require(path.join(js, 'qv-codegen.js'));
const m = new FormModel();
const email = m.add('email');
m.rename(email.id, 'email');
const choices = [
  ['checkbox', 'Subscribe', ['Subscribe me', 'Unsubscribe me']],
  ['radiogroup', 'plan', ['Monthly', 'Weekly news']],
  ['dropdown', 'country', ['Zo\u00eb \u00dcn\u00efcode \ud83d\ude00', 'Other']],
  ['listbox', 'topics', ['Cats', 'Dogs=yes', 'Birds']]
];
for (const [type, name, options] of choices) {
  const el = m.add(type);
  m.rename(el.id, name);
  m.update(el.id, { options: options.map((text) => ({ text })) });
}
const data = m.toJSON();
process.stdout.write(JSON.stringify({
  offered: codegen.subscribeElements(data),
  rules: codegen.serverValidation(data)
}));
)JS";

// For each case of the input, what the form application makes of the
// submission for the one list: "subscribe", "unsubscribe" or "none".
const char* const kServer = R"PHP(
require $argv[1] . '/resources/server-scripts/myform/qvapp/inc/submission.php';
$input = json_decode(file_get_contents($argv[2]), true);
$out = array();
foreach ($input['cases'] as $case) {
    $configuration = array('settings' => $case['settings'], 'rules' => $input['rules']);
    $submission = qv_read_submission(qv_rule_set($configuration, 'rules'), $case['post'], array());
    $lists = qv_mailing_lists($configuration);
    $request = count($lists) === 1 ? qv_list_request($lists[0], $submission) : null;
    $asked = count(qv_unsubscribe_requests($configuration, $submission));
    $out[] = $request === null ? 'none' : ($request['unsubscribe'] ? 'unsubscribe' : 'subscribe') .
        ($asked === ($request['unsubscribe'] ? 1 : 0) ? '' : ' (told otherwise)');
}
echo json_encode($out);
)PHP";

struct Choice {
    std::string name;
    bool multiple;
    std::vector<std::string> options;
};

const std::vector<Choice>& choiceElements()
{
    static const std::vector<Choice> elements = {
        {"Subscribe", true, {"Subscribe me", "Unsubscribe me"}},
        {"plan", false, {"Monthly", "Weekly news"}},
        {"country", false, {"Zo\u00eb \u00dcn\u00efcode \U0001F600", "Other"}},
        {"topics", true, {"Cats", "Dogs=yes", "Birds"}},
    };
    return elements;
}

// What a visitor can send for one element: nothing, each option alone and,
// where several may be chosen, the first and the last together.
std::vector<std::vector<std::string>> answers(const Choice& element)
{
    std::vector<std::vector<std::string>> out = {{}};
    for (const std::string& option : element.options)
        out.push_back({option});
    if (element.multiple)
        out.push_back({element.options.front(), element.options.back()});
    return out;
}

Json::Value parsePipelineJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << "\n" << text;
    return root;
}

// The server's copy of the settings of a form whose one list subscribes by
// `subscribe` and unsubscribes by `unsubscribe`, as the settings window
// stores what the person picked.
Json::Value serverSettings(const wxString& subscribe, const wxString& unsubscribe)
{
    FormSettingsAdapter adapter;
    MailChimpSettings settings;
    settings.apiKey = "0123456789abcdef0123456789abcdef-us6";
    MailChimpList list;
    list.listid = "list1";
    list.name = "Newsletter";
    list.is_present = true;
    MailChimpFields email;
    email.tag = "EMAIL";
    email.field_type = "email";
    email.req = true;
    list.merge_tags.push_back(email);
    settings.lists.push_back(list);
    adapter.setMailChimpSettings(&settings);
    EXPECT_TRUE(adapter.setMailChimpFields("list1", subscribe, unsubscribe, {"email"}, true));
    return parsePipelineJson(WxStrToStr(adapter.getSettings("Pipeline", wxString(), "1", true)));
}

TEST(SubscribeRulePipeline, EveryOfferedConditionHoldsOnTheServerExactlyWhenTheVisitorChoseIt)
{
    qvtest::TempDir tmp;
    std::string pageOutput;
    ASSERT_EQ(0, qvtest::runProgram("node", {"-e", kPage, QUORVEL_SOURCE_DIR}, "", pageOutput));
    const Json::Value page = parsePipelineJson(pageOutput);
    std::vector<std::string> offered;
    std::istringstream split(page["offered"].asString());
    for (std::string item; std::getline(split, item, '|');)
        offered.push_back(item);

    // Each element alone and each of its options, nothing else.
    std::vector<std::string> expectedOffer;
    for (const Choice& element : choiceElements()) {
        expectedOffer.push_back(element.name);
        for (const std::string& option : element.options)
            expectedOffer.push_back(element.name + "=" + option);
    }
    ASSERT_EQ(expectedOffer, offered);

    Json::Value input(Json::objectValue);
    input["rules"] = page["rules"];
    Json::Value& cases = input["cases"] = Json::Value(Json::arrayValue);
    std::vector<std::string> expected;
    std::vector<std::string> described;
    for (const std::string& condition : offered) {
        const std::string name = condition.substr(0, condition.find('='));
        const bool alone = condition.find('=') == std::string::npos;
        const std::string value = alone ? "" : condition.substr(condition.find('=') + 1);
        const Choice& element = *std::find_if(choiceElements().begin(), choiceElements().end(),
                                              [&](const Choice& c) { return c.name == name; });
        for (const bool subscribing : {true, false}) {
            const wxString rule = wxString::FromUTF8(condition);
            const Json::Value settings =
                subscribing ? serverSettings(rule, "Never") : serverSettings("Never", rule);
            for (const std::vector<std::string>& answer : answers(element)) {
                Json::Value post(Json::objectValue);
                post["email"] = "zoe@example.com";
                if (element.multiple) {
                    post[name] = Json::Value(Json::arrayValue);
                    for (const std::string& option : answer)
                        post[name].append(option);
                } else if (!answer.empty()) {
                    post[name] = answer[0];
                }
                Json::Value one(Json::objectValue);
                one["settings"] = settings;
                one["post"] = post;
                cases.append(one);
                const bool chosen =
                    alone ? !answer.empty()
                          : std::find(answer.begin(), answer.end(), value) != answer.end();
                expected.push_back(!chosen ? "none" : subscribing ? "subscribe" : "unsubscribe");
                std::string picked;
                for (const std::string& option : answer)
                    picked += (picked.empty() ? "" : " + ") + option;
                described.push_back(std::string(subscribing ? "subscribe" : "unsubscribe") +
                                    " when " + condition + ", visitor chose [" + picked + "]");
            }
        }
    }
    const std::string inputFile = tmp.file("cases.json");
    ASSERT_TRUE(
        qvtest::writeFile(inputFile, Json::writeString(Json::StreamWriterBuilder(), input)));
    std::string serverOutput;
    ASSERT_EQ(0, qvtest::runProgram("php", {"-r", kServer, QUORVEL_SOURCE_DIR, inputFile}, "",
                                    serverOutput))
        << serverOutput;
    const Json::Value results = parsePipelineJson(serverOutput);
    ASSERT_EQ(expected.size(), results.size()) << serverOutput;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], results[static_cast<Json::ArrayIndex>(i)].asString())
            << described[i];
}

} // namespace
