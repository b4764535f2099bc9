// The name filters, the conditional-rule check the editor page asks for, and
// the small services ProjectManager passes on.

#include "ProjectManagerTestSupport.h"

#include <json/json.h>

#include <sstream>
#include <string>

namespace {

using pmtest::ProjectManagerTest;
using Args = std::vector<wxString>;

// ---------------------------------------------------------------------------
// Name filters

struct FilterCase {
    // Both texts are UTF-8 and are converted with wxString::FromUTF8 in the tests, so the outcome
    // does not hang on the locale.
    const char* input;
    const char* expected;
};

// GoogleTest prints the parameter of a failing case through this operator. The quotes keep an
// empty input or a trailing blank visible.
std::ostream& operator<<(std::ostream& out, const FilterCase& c)
{
    return out << '"' << c.input << '"';
}

class ParseFilename : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ParseFilename, KeepsLettersDigitsHyphensAndDots)
{
    EXPECT_EQ(ProjectManager::parseFilename(wxString::FromUTF8(GetParam().input)),
              wxString::FromUTF8(GetParam().expected));
}

// Blanks become hyphens one by one, so two blanks give "a--b". Other rejected characters vanish
// without a substitute: the colon in "results:" leaves one hyphen, from the blank after it, and
// the tab is dropped rather than treated as a blank.
INSTANTIATE_TEST_SUITE_P(
    Names, ParseFilename,
    ::testing::Values(FilterCase{"results.csv", "results.csv"},
                      FilterCase{"My results: 2024 v1.2", "My-results-2024-v1.2"},
                      FilterCase{"a  b", "a--b"}, FilterCase{"../../etc/passwd", "....etcpasswd"},
                      FilterCase{"x_y+z;\"'\t", "xyz"}, FilterCase{"", ""}));

class StringByBrackes : public ::testing::TestWithParam<FilterCase> {};

TEST_P(StringByBrackes, KeepsAddressCharactersAndTurnsCommasIntoBlanks)
{
    // The filter edits its argument in place, so it needs a variable of its own and the check
    // reads that variable afterwards.
    wxString text = wxString::FromUTF8(GetParam().input);
    ProjectManager::stringByBrackes(text);
    EXPECT_EQ(text, wxString::FromUTF8(GetParam().expected));
}

// Blanks in a result come from commas alone. "[email],[copy]" loses its brackets and gives "email
// copy", while the blank typed in "a b" is removed.
INSTANTIATE_TEST_SUITE_P(Addresses, StringByBrackes,
                         ::testing::Values(FilterCase{"[email],[copy]", "email copy"},
                                           FilterCase{"a+b_c.d-e:f", "ab_c.d-e:f"},
                                           FilterCase{"a b\"<>", "ab"},
                                           // Nothing is added to an empty text.
                                           FilterCase{"", ""}, FilterCase{"+++", ""}));

TEST(HasNoValidChars, IsTrueForEachOfTheTenCharactersOnly)
{
    // The answer is true when the text does contain one of these characters, which is easy to
    // misread from the name. Each is placed between "Order" and "x", so a hit in the middle must
    // count.
    for (const char c : std::string("\"&*/:<>?\\|"))
        EXPECT_TRUE(ProjectManager::hasNoValidChars(wxString("Order") + wxUniChar(c) + "x")) << c;
    for (const char* ok : {"", "Order Form-2.qv", "café (v2) #1 + 50%", "a_b'c,d;e=f"})
        EXPECT_FALSE(ProjectManager::hasNoValidChars(wxString::FromUTF8(ok))) << ok;
}

// ---------------------------------------------------------------------------
// Conditional rules

Json::Value parseJson(const wxString& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text.utf8_string());
    // EXPECT is used because ASSERT macros need a function that returns void. The parser's own
    // error text goes into the failure message.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

struct RuleCase {
    const char* rule;
    const char* expected; // one line, without the final line feed
};

std::ostream& operator<<(std::ostream& out, const RuleCase& c)
{
    return out << c.rule;
}

// The fixture base already is a GoogleTest class, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ValidateRule : public ProjectManagerTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ValidateRule, AnswersOneLineOfJson)
{
    const wxString answer = pm->validateConditionalRule(wxString::FromUTF8(GetParam().rule));
    EXPECT_EQ(answer, wxString::FromUTF8(GetParam().expected) + "\n");
    // Find gives the first line feed. Its index being the last one proves there is no other in the
    // answer.
    EXPECT_EQ(answer.Find('\n'), static_cast<int>(answer.length()) - 1);
    EXPECT_TRUE(parseJson(answer).isObject());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ValidateRule,
    ::testing::Values(
        RuleCase{R"(([country] is "France"))",
                 R"({"element":{"name":"country","operator":"is","value":"France"}})"},
        RuleCase{R"(([a] is "1") or ([b] is_not "2"))",
                 R"({"set":{"operator":"or","rule1":{"element":{"name":"a","operator":"is",)"
                 R"("value":"1"}},"rule2":{"element":{"name":"b","operator":"is_not",)"
                 R"("value":"2"}}}})"},
        RuleCase{"([pr\xC3\xA9nom] is \"Zo\xC3\xAB\")",
                 R"({"element":{"name":"pr\u00e9nom","operator":"is","value":"Zo\u00eb"}})"},
        RuleCase{R"(([a] is "x")",
                 R"({"error":-4,"message":"The rule format is incorrect or incomplete."})"},
        RuleCase{R"(([a is "x"))",
                 R"({"error":-3,"message":"A name in the rule could not be parsed. )"
                 R"(Please check the brackets around all names."})"},
        RuleCase{R"(([a] is "x") and "y)",
                 R"({"error":-2,"message":"A value in the rule could not be parsed. )"
                 R"(Please check the quotes around all values."})"},
        RuleCase{R"(([a] equals "x"))",
                 R"({"error":-1,"message":"An operator in the rule could not be parsed."})"}));

TEST_F(ProjectManagerTest, RuleWithCharactersBeyondAsciiComesBackIntact)
{
    // The escape \xA9 ends before the "n" because that is no hex digit. A following letter from a
    // to f would be swallowed by it.
    const Json::Value tree = parseJson(
        pm->validateConditionalRule(wxString::FromUTF8("([pr\xC3\xA9nom] is \"\xE2\x82\xAC\")")));
    EXPECT_EQ(tree["element"]["name"].asString(), "pr\xC3\xA9nom");
    EXPECT_EQ(tree["element"]["value"].asString(), "\xE2\x82\xAC");
}

// ---------------------------------------------------------------------------
// Data and services

TEST_F(ProjectManagerTest, GatewayDataByIndexFallsBackToPayPal)
{
    const std::vector<wxString>& gateways = pm->getPaymentGeneralData().gateways;
    // Stops the test here on a wrong size, since the loop below indexes entries 0 to 2.
    ASSERT_EQ(gateways.size(), 3u);
    const struct {
        int index;
        std::size_t gateway;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {7, 0}, {-1, 0}};
    // Indexes outside 0 to 2, negative ones included, must give entry 0.
    for (const auto& c : cases)
        EXPECT_EQ(pm->getPaymentGatewayData(c.index).name, gateways[c.gateway]) << c.index;
    EXPECT_EQ(pm->getPaymentGatewayData(7).name, "PayPal Website Payments Standard");
}

TEST_F(ProjectManagerTest, ServicesArePassedOn)
{
    EXPECT_EQ(pm->getLocalizedString(LS_UNDO_PAST_SAVE),
              "You are about to undo past the last point this file was saved.");
    EXPECT_EQ(pm->getApplicationLanguage(), "en");
    // The expected text is computed with the same shift, so this line alone would also pass if
    // nothing were changed. The next check rules that out.
    EXPECT_EQ(pm->obfuscateString("Secret!"), ObfuscateString("Secret!", QV_OBFUSCATION_SHIFT));
    EXPECT_NE(pm->obfuscateString("Secret!"), "Secret!");

    pm->disabledDatabase();
    pm->disabledMailNotif();
    pm->refreshEditor();
    // The whole record is compared in order, so an extra page call from the lines above would fail
    // here too.
    EXPECT_EQ(gui.callNames(),
              (std::vector<std::string>{"disabledDatabase", "disabledMailNotif", "refreshEditor"}));

    // The answer differs from the source name on purpose: the result must be the name the file
    // system reports, not one cut from the path.
    fs->setAnswer("copyFileToImagesInTempDir", "logo_1.png");
    EXPECT_EQ(pm->copyImageToTempDir("/home/me/logo.png"), "logo_1.png");
    EXPECT_EQ(fs->lastCall("copyFileToImagesInTempDir").args, Args{"/home/me/logo.png"});
    pm->copyFolderNewItems("/to", "/from");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(fs->lastCall("copyFolderNewItems").args, (Args{"/to", "/from"}));

    EXPECT_EQ(pm->getLogDir(), at("U"));
    EXPECT_EQ(pm->getResourceFolder(), at("U"));
    EXPECT_EQ(pm->getImagesResourceFolder(), at("U/Images"));

    // Two calls must give the same object, not a new adapter each time.
    EXPECT_EQ(pm->settingsAdapter(), pm->settingsAdapter());
    EXPECT_NE(pm->formSettingsAdapter(), nullptr);
    EXPECT_NE(pm->themeSettingsAdepter(), nullptr);
    EXPECT_NE(pm->tlvTemplatesAdapter(), nullptr);
}

} // namespace
