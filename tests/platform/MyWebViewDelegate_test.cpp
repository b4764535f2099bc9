/*
 * Checks the bridge through which the page's script calls the application: a method name and its
 * texts go into callNativeMethod(), which looks the name up in a fixed table, calls the matching
 * operation of the handler and puts the typed result into an answer. A recording handler stands in
 * for the application and turns what it receives into text, while describe() does the same for the
 * answer, so a test compares both as strings. Two methods take a text that is split up first, one
 * at commas and one as a JSON array, and have tests of their own. A call can also end as
 * unavailable, when there is no handler, or as an unknown method.
 */
#include "Desktop.h"
#include "MyWebViewDelegate.h"
#include "NativeValueText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace qvdesktop;

namespace {

// Records every handler call as "name(arg,arg)" and answers with fixed values.
class RecordingHandler : public MyWebViewDelegate::Handler {
public:
    // Holds the calls in the order they came. Tests compare the whole list, so an extra call fails
    // as surely as a missing one.
    std::vector<std::string> calls;

    void pushUndo(const wxString& state) override { add("pushUndo", {state}); }
    wxString projectName() override
    {
        add("projectName");
        // The percent sequence must reach the page as it stands; if the bridge decoded it, the
        // answer would contain a blank.
        return "My%20Form";
    }
    void bringToFront() override { add("bringToFront"); }
    void displayAlert(const wxString& message) override { add("displayAlert", {message}); }
    bool canStoreInDataBase() override
    {
        add("canStoreInDataBase");
        return true;
    }
    bool canEnablePayments() override
    {
        add("canEnablePayments");
        // Differs from the other two permission questions, so an answer routed from the wrong
        // operation can show up.
        return false;
    }
    bool canAttachToMail() override
    {
        add("canAttachToMail");
        return true;
    }
    void getPredefinedList(const wxString& id) override { add("getPredefinedList", {id}); }
    void updateNameInSettings(const wxString& o, const wxString& n) override
    {
        add("updateNameInSettings", {o, n});
    }
    void updateNameInNewsTmp(const wxString& o, const wxString& n) override
    {
        add("updateNameInNewsTmp", {o, n});
    }
    void getBackGroundImage(const wxString& id) override { add("getBackGroundImage", {id}); }
    void displayAlertEnablePayments() override { add("displayAlertEnablePayments"); }
    int32_t getColorboxAutoTime() override
    {
        add("getColorboxAutoTime");
        // A negative number shows that the sign survives the way into the answer.
        return -7;
    }
    wxString getApplicationLanguage() override
    {
        add("getApplicationLanguage");
        return "en";
    }
    wxString validateConditionalRule(const wxString& rule) override
    {
        add("validateConditionalRule", {rule});
        // JSON is an ordinary text to the bridge: it goes back as a string and is not turned into
        // an object.
        return "{\"ok\":1}";
    }
    wxString getThemeType() override
    {
        add("getThemeType");
        return "responsive";
    }
    bool useColorbox() override
    {
        add("useColorbox");
        return false;
    }
    wxString obfuscate(const wxString& text) override
    {
        add("obfuscate", {text});
        return "scrambled";
    }
    wxString getPaymentDisplay() override
    {
        add("getPaymentDisplay");
        return "{\"currency\":\"EUR\"}";
    }
    void editCommand(const wxString& command) override { add("editCommand", {command}); }
    int32_t keysPressed() override
    {
        add("keysPressed");
        return 41;
    }
    void restoreNameInSettings(const wxString& name) override
    {
        add("restoreNameInSettings", {name});
    }
    void updateOptionInSettings(const wxString& element, const wxString& oldOption,
                                const wxString& newOption) override
    {
        add("updateOptionInSettings", {element, oldOption, newOption});
    }

private:
    // Operations without parameters leave `args` out and are recorded with empty parentheses, as
    // in "projectName()".
    void add(const std::string& name, const std::vector<wxString>& args = {})
    {
        std::string call = name + "(";
        // A comma goes before every argument but the first, so the arguments "[email]" and an
        // empty text give "([email],)". Commas inside an argument are not marked, which is why an
        // expected call can show more commas than there are separators.
        for (size_t i = 0; i < args.size(); ++i)
            call += (i ? "," : "") + args[i].utf8_string();
        calls.push_back(call + ")");
    }
};

// Captures the system log for the life of the object.
class LogCapture {
public:
    // Installing a sink returns the one it replaces, which is kept so that the destructor can put
    // it back. The lambda holds `this`, so the object has to stay where it is while it is
    // installed.
    LogCapture()
    {
        m_previous =
            setSystemLogSink([this](const wxString& line) { lines.push_back(line.utf8_string()); });
    }
    // Without this the log would keep calling a lambda whose object is gone, and later tests would
    // write into it.
    ~LogCapture() { setSystemLogSink(m_previous); }
    std::vector<std::string> lines;

private:
    LogSink m_previous;
};

using qvplatformtest::describe;

TEST(ScriptBridge, PublishesExactlyTheTwentyThreeMethods)
{
    // The list is compared in order and in full, so adding, removing or moving a published method
    // means changing it here too. updateNameInNewsTmp is missing on purpose: it is an operation of
    // the handler that the page reaches through updateNameInSettings_.
    const std::vector<std::string> expected = {
        "pushUndo_",
        "projectName",
        "bringToFront",
        "displayAlert_",
        "canStoreInDataBase",
        "canEnablePayments",
        "canAttachToMail",
        "platform",
        "getPredefinedList_",
        "updateNameInSettings_",
        "getBackGroundImage_",
        "displayAlertEnablePayments",
        "getColorboxAutoTime",
        "getApplicationLanguage",
        "validateConditionalRule_",
        "getThemeType",
        "useColorbox",
        "obfuscate_",
        "getPaymentDisplay",
        "editCommand_",
        "restoreNameInSettings_",
        "updateOptionInSettings_",
        "keysPressed",
    };
    std::vector<std::string> names;
    for (const NativeMethod& m : MyWebViewDelegate::scriptMethods()) {
        names.push_back(m.name);
        // A trailing "_" stands for the selector's colon: exactly those take a text.
        const std::string name = m.name;
        // No method takes more than one text. Those that need several values, such as
        // updateOptionInSettings_, receive them packed into that one.
        EXPECT_EQ(name.back() == '_' ? 1u : 0u, m.arguments) << name;
    }
    EXPECT_EQ(expected, names);
    // The name under which the page's script finds the object; the two sides have to agree on it.
    EXPECT_STREQ("nativeApp", MyWebViewDelegate::kObjectName);
}

TEST(ScriptBridge, EachMethodReachesItsHandlerOperationWithItsAnswerType)
{
    // `call` is the expected record of the handler and `answer` the form describe() gives the
    // result, with its type in front, so that a number sent as text would be noticed.
    struct Case {
        const char* method;
        std::vector<wxString> args;
        std::string call;
        std::string answer;
    };
    // platform and updateNameInSettings_ are not in this table: the first needs no handler and the
    // second makes two calls, so each is tested separately.
    const std::vector<Case> cases = {
        {"pushUndo_", {"<div>state</div>"}, "pushUndo(<div>state</div>)", "none"},
        {"projectName", {}, "projectName()", "text:My%20Form"},
        {"bringToFront", {}, "bringToFront()", "none"},
        {"displayAlert_",
         {"Oops|#|https://example.com/help"},
         "displayAlert(Oops|#|https://example.com/help)",
         "none"},
        {"canStoreInDataBase", {}, "canStoreInDataBase()", "bool:true"},
        {"canEnablePayments", {}, "canEnablePayments()", "bool:false"},
        {"canAttachToMail", {}, "canAttachToMail()", "bool:true"},
        {"getPredefinedList_", {"select-3"}, "getPredefinedList(select-3)", "none"},
        {"getBackGroundImage_", {"header"}, "getBackGroundImage(header)", "none"},
        {"displayAlertEnablePayments", {}, "displayAlertEnablePayments()", "none"},
        {"getColorboxAutoTime", {}, "getColorboxAutoTime()", "int:-7"},
        {"getApplicationLanguage", {}, "getApplicationLanguage()", "text:en"},
        {"validateConditionalRule_",
         {"if a then b"},
         "validateConditionalRule(if a then b)",
         "text:{\"ok\":1}"},
        {"getThemeType", {}, "getThemeType()", "text:responsive"},
        {"useColorbox", {}, "useColorbox()", "bool:false"},
        {"obfuscate_", {"secret text"}, "obfuscate(secret text)", "text:scrambled"},
        {"getPaymentDisplay", {}, "getPaymentDisplay()", "text:{\"currency\":\"EUR\"}"},
        // A missing argument arrives as the empty text.
        {"obfuscate_", {}, "obfuscate()", "text:scrambled"},
        {"editCommand_", {"copy"}, "editCommand(copy)", "none"},
        {"restoreNameInSettings_", {"[email]"}, "restoreNameInSettings([email])", "none"},
        {"updateOptionInSettings_",
         {"[\"subscribe\",\"Subscribe me, please\",\"Yes\"]"},
         "updateOptionInSettings(subscribe,Subscribe me, please,Yes)",
         "none"},
        {"keysPressed", {}, "keysPressed()", "int:41"},
    };
    for (const Case& c : cases) {
        // A new handler for each row keeps the calls of earlier rows out of the comparison.
        RecordingHandler handler;
        MyWebViewDelegate delegate(&handler);
        // Starts with a leftover value: a method that returns nothing has to clear it, or the page
        // would get the previous answer.
        NativeValue answer = wxString("stale");
        ASSERT_EQ(NativeCall::Answered, delegate.callNativeMethod(c.method, c.args, answer))
            << c.method;
        EXPECT_EQ(std::vector<std::string>{c.call}, handler.calls) << c.method;
        EXPECT_EQ(c.answer, describe(answer)) << c.method;
    }
}

TEST(ScriptBridge, PlatformIsAnsweredWithoutAHandler)
{
    // There is no handler at all here, so whatever is answered comes from the delegate itself.
    MyWebViewDelegate delegate;
    NativeValue answer;
    ASSERT_EQ(NativeCall::Answered, delegate.callNativeMethod("platform", {}, answer));
    EXPECT_EQ("text:linux", describe(answer));

    // Everything else needs the handler; other names stay unknown.
    EXPECT_EQ(NativeCall::Unavailable, delegate.callNativeMethod("projectName", {}, answer));
    // The answer still held the platform's name from the call before, so this shows that a failed
    // call clears it.
    EXPECT_EQ("none", describe(answer));
    // The two failures stay distinct even without a handler: a name in the table is unavailable,
    // any other is unknown.
    EXPECT_EQ(NativeCall::UnknownMethod, delegate.callNativeMethod("bogus", {}, answer));
}

// The match has to be exact. The names cover the empty one, properties that script objects have by
// themselves, a changed capital, a missing or added underscore, a trailing blank and functions of
// the C++ side that are not published.
TEST(ScriptBridge, RefusesNamesOutsideTheTable)
{
    RecordingHandler handler;
    MyWebViewDelegate delegate(&handler);
    for (const char* name :
         {"", "toString", "constructor", "__proto__", "pushUndo", "PushUndo_", "projectName_",
          "platform ", "setHandler", "callNativeMethod", "obfuscateString"}) {
        NativeValue answer;
        EXPECT_EQ(NativeCall::UnknownMethod, delegate.callNativeMethod(name, {"x"}, answer))
            << name;
        EXPECT_EQ("none", describe(answer)) << name;
    }
    // One handler serves the whole loop, so a single check at the end covers all the names.
    EXPECT_TRUE(handler.calls.empty());
}

TEST(ScriptBridge, PushUndoLogsTheSizeOfTheStateNotTheForm)
{
    LogCapture log;
    RecordingHandler handler;
    MyWebViewDelegate delegate(&handler);
    NativeValue answer;
    // The text has 58 characters, the number expected in the log line below. It holds made-up
    // labels that would be easy to spot if the log repeated them.
    const wxString state = "{\"before\":{\"label\":\"Hobbies\"},\"after\":{\"label\":\"Reading\"}}";
    ASSERT_EQ(NativeCall::Answered, delegate.callNativeMethod("pushUndo_", {state}, answer));
    EXPECT_EQ(std::vector<std::string>{"pushUndo: editor state of 58 characters"}, log.lines);
    // Only the log is shortened; the handler still receives the complete state.
    EXPECT_EQ(std::vector<std::string>{"pushUndo(" + state.utf8_string() + ")"}, handler.calls);
}

// A text the page sends to `method`, and the handler's calls it makes.
struct TextCase {
    wxString text;
    // Left empty where the text is to be ignored without reaching the handler.
    std::vector<std::string> calls;
};

// For methods that take one text and return nothing. The call counts as answered even when the
// text is unusable, so a bad text shows up as an empty list of calls and not as an error.
void expectCalls(const char* method, const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases) {
        RecordingHandler handler;
        MyWebViewDelegate delegate(&handler);
        NativeValue answer;
        // A failed assertion leaves this helper and skips the remaining rows, but the test that
        // called it goes on.
        ASSERT_EQ(NativeCall::Answered, delegate.callNativeMethod(method, {c.text}, answer));
        EXPECT_EQ(c.calls, handler.calls) << c.text;
        EXPECT_EQ("none", describe(answer));
    }
}

TEST(ScriptBridge, RenameTextIsSplitIntoSettingsAndMailingListUpdates)
{
    // One text leads to two calls. For "[email],[contact]" the settings get both names with their
    // brackets, and the mailing list gets them without. A removal is an empty new name for the
    // settings but "-" for the mailing list. That keeps "[a]", a removal, apart from "[a],", whose
    // new name is present but empty: the mailing list gets "-" for the first and an empty text for
    // the second.
    expectCalls(
        "updateNameInSettings_",
        {
            {"[email],[contact]",
             {"updateNameInSettings([email],[contact])", "updateNameInNewsTmp(email,contact)"}},
            // No comma: the element was removed.
            {"[email]", {"updateNameInSettings([email],)", "updateNameInNewsTmp(email,-)"}},
            // More than two parts count as the removal of the first.
            {"[a],[b],[c]", {"updateNameInSettings([a],)", "updateNameInNewsTmp(a,-)"}},
            // Names arrive as received; only the mailing-list side drops the
            // first and last characters.
            {wxString::FromUTF8("[caf\xC3\xA9],[x y]"),
             {"updateNameInSettings([caf\xC3\xA9],[x y])", "updateNameInNewsTmp(caf\xC3\xA9,x y)"}},
            {"[a],", {"updateNameInSettings([a],)", "updateNameInNewsTmp(a,)"}},
            // Too short to carry brackets: nothing is left of the name.
            {"x", {"updateNameInSettings(x,)", "updateNameInNewsTmp(,-)"}},
            // No name at all: nothing to rename.
            {"", {}},
        });
}

// An option's text may hold any character, so the page sends the element,
// the old text and the new one as a JSON array; anything else names no
// option.
TEST(ScriptBridge, AnOptionTextIsReadAsTheThreeTextsOfItsArray)
{
    // The first two rows show that quotes, commas, bars and equals signs inside a text do not
    // split it, and that an empty new text is still passed on. The others are ignored as a whole:
    // no text, no array, two items instead of three, a number among the items, and an object.
    expectCalls("updateOptionInSettings_",
                {
                    {wxString::FromUTF8("[\"news\",\"Zo\u00eb, \\\"yes\\\"\",\"\"]"),
                     {"updateOptionInSettings(news,Zo\xC3\xAB, \"yes\",)"}},
                    {"[\"news\",\"a|b\",\"c=d\"]", {"updateOptionInSettings(news,a|b,c=d)"}},
                    {"", {}},
                    {"news,yes,no", {}},
                    {"[\"news\",\"yes\"]", {}},
                    {"[\"news\",\"yes\",1]", {}},
                    {"{\"news\":\"yes\"}", {}},
                });
}

} // namespace
