/*
 * Exercises the nativeApp object that the page's scripts call, and the channel that takes each
 * call to a handler and brings the answer back. The page's helpers make the calls, the recording
 * handler notes what arrived and gives the planted textAnswer, flagAnswer or numberAnswer, and the
 * tests compare both ends. Beyond the ordinary path come calls nested inside a native call, calls
 * from the page's own events, raw requests and a view without a handler. The last test holds the
 * rule that a handler cannot call the page while the page waits for it, and has to defer such a
 * call.
 */
#include "GuiTestSupport.h"
#include "PageScript.h"

#include <wx/app.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qvguitest;
using qvdesktop::NativeChannel;

namespace {

using NativeAppTest = WebViewTest;

// The page's description of a nativeApp answer.
std::string described(const char* type, const std::string& valueJson)
{
    // The value goes in as it stands, so a text must bring its own quotes: "string" with
    // "\"linux\"" gives {"type":"string","value":"linux"}. A method without a result is described
    // as "undefined" with null.
    return std::string("{\"type\":\"") + type + "\",\"value\":" + valueJson + "}";
}

TEST_F(NativeAppTest, ThePageHasTheEighteenMethodsFromItsFirstScriptOn)
{
    EXPECT_EQ("object", run("nativeAtStart"));
    std::vector<std::string> names;
    for (const auto& m : qvdesktop::MyWebViewDelegate::scriptMethods())
        names.push_back(std::string(m.name) + ":function");
    // Both lists are compared as one text, so the order of the method table must not matter.
    std::sort(names.begin(), names.end());
    std::string expected;
    for (const std::string& n : names)
        expected += (expected.empty() ? "" : ",") + n;
    EXPECT_EQ(expected, call("native_names").utf8_string());
    // Nothing inherited is a name on it, and the page cannot replace it.
    EXPECT_EQ("false", run("'toString' in nativeApp || 'constructor' in nativeApp"));
    // The assignment may throw or be ignored, and the try accepts either; what counts is that the
    // object still has its functions afterwards.
    EXPECT_EQ("true", run("(function(){ try { window.nativeApp = {}; } catch (e) {} "
                          "return typeof nativeApp.pushUndo_ === 'function'; })()"));
}

TEST_F(NativeAppTest, EachMethodAnswersWithItsType)
{
    // One planted answer per type serves all the cases. The "%20" must arrive as it is, which
    // shows that nothing on the way decodes it, and the minus sign shows that negative numbers
    // survive.
    handler.textAnswer = "My%20Form";
    handler.flagAnswer = true;
    handler.numberAnswer = -12;
    struct Case {
        const char* method;
        // Null means that the page passes no argument at all, which is not the same as an empty
        // text.
        const char* arg;
        std::string described;
        // Null means that the call must be answered without reaching the handler, as with
        // "platform".
        const char* handlerCall;
    };
    const std::vector<Case> cases = {
        {"platform", nullptr, described("string", "\"linux\""), nullptr},
        {"projectName", nullptr, described("string", "\"My%20Form\""), "projectName()"},
        {"canStoreInDataBase", nullptr, described("boolean", "true"), "canStoreInDataBase()"},
        {"canEnablePayments", nullptr, described("boolean", "true"), "canEnablePayments()"},
        {"canAttachToMail", nullptr, described("boolean", "true"), "canAttachToMail()"},
        {"useColorbox", nullptr, described("boolean", "true"), "useColorbox()"},
        {"getColorboxAutoTime", nullptr, described("number", "-12"), "getColorboxAutoTime()"},
        {"getApplicationLanguage", nullptr, described("string", "\"My%20Form\""),
         "getApplicationLanguage()"},
        {"getThemeType", nullptr, described("string", "\"My%20Form\""), "getThemeType()"},
        {"validateConditionalRule_", "if [a] = 1", described("string", "\"My%20Form\""),
         "validateConditionalRule(if [a] = 1)"},
        {"obfuscate_", "text", described("string", "\"My%20Form\""), "obfuscate(text)"},
        {"pushUndo_", "<p>state</p>", described("undefined", "null"), "pushUndo(<p>state</p>)"},
        {"bringToFront", nullptr, described("undefined", "null"), "bringToFront()"},
        {"displayAlert_", "Oops|#|https://example.com/help", described("undefined", "null"),
         "displayAlert(Oops|#|https://example.com/help)"},
        {"getPredefinedList_", "list-1", described("undefined", "null"),
         "getPredefinedList(list-1)"},
        {"getBackGroundImage_", "header", described("undefined", "null"),
         "getBackGroundImage(header)"},
        {"displayAlertEnablePayments", nullptr, described("undefined", "null"),
         "displayAlertEnablePayments()"},
        {"updateNameInSettings_", "[a],[b]", described("undefined", "null"),
         "updateNameInSettings([a],[b])"},
    };
    for (const Case& c : cases) {
        // Only the calls of this case may be there, because the first one is compared below.
        handler.calls.clear();
        std::vector<wxString> args = {c.method};
        if (c.arg)
            args.push_back(c.arg);
        EXPECT_EQ(c.described, call("call_native", args).utf8_string()) << c.method;
        if (c.handlerCall) {
            // Has to stop the test here, since front() on an empty vector is undefined.
            ASSERT_FALSE(handler.calls.empty()) << c.method;
            EXPECT_EQ(c.handlerCall, handler.calls.front()) << c.method;
        } else {
            EXPECT_TRUE(handler.calls.empty()) << c.method;
        }
    }
    // The opposite flag shows that the boolean comes from the handler and is not a fixed true.
    handler.flagAnswer = false;
    EXPECT_EQ(described("boolean", "false"),
              call("call_native", {"canStoreInDataBase"}).utf8_string());
}

TEST_F(NativeAppTest, TextsCrossUnchangedInBothDirections)
{
    // Each text strains a different layer: quoting, line ends, the end of a script element, the
    // separators U+2028 and U+2029, and an emoji that takes two UTF-16 units. The last two look
    // like the channel's own requests and replies and must still pass as plain text.
    const std::vector<wxString> texts = {
        "",
        "quote \" backslash \\ apostrophe '",
        "line\nfeed\r\nand\ttab",
        "</script>",
        wxString::FromUTF8("sep\xE2\x80\xA8"
                           "ara\xE2\x80\xA9"
                           "tors"),
        wxString::FromUTF8("caf\xC3\xA9 \xF0\x9F\x98\x80 \xE4\xB8\xAD"),
        "[\"looks\",\"like\",\"a request\"]",
        "{\"refused\":\"looks like a reply\"}",
    };
    for (const wxString& text : texts) {
        handler.texts.clear();
        handler.textAnswer = text;
        // The page makes the text from code units itself, so only the
        // channel carries it.
        run("nativeApp.obfuscate_(text_from_units('" + utf16Units(text) + "'))");
        ASSERT_EQ(1u, handler.texts.size());
        EXPECT_EQ(text, handler.texts[0]) << text;
        // The way back is checked in code units, so the text itself need not survive a second trip
        // out of the page to be compared.
        EXPECT_EQ(utf16Units(text), call("call_native_units", {"projectName"}).utf8_string())
            << text;
    }
}

TEST_F(NativeAppTest, LargeTextsCrossBothWays)
{
    handler.echo = true;
    // The page builds the text and compares the echo itself, so only one word comes back as the
    // script's result. One piece is 7 UTF-16 units, the emoji counting as two, which makes
    // 1,400,000 units in each direction.
    EXPECT_EQ("same",
              run("(function(){ var s = '\"\\\\\\n\\u2028\\u00e9\\ud83d\\ude00'.repeat(200000);"
                  " return nativeApp.obfuscate_(s) === s ? 'same' : 'different'; })()"));
    wxString expected;
    for (int i = 0; i < 200000; ++i)
        expected += wxString::FromUTF8("\"\\\n\xE2\x80\xA8\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_EQ(1u, handler.texts.size());
    EXPECT_EQ(expected, handler.texts[0]);
}

TEST_F(NativeAppTest, APageCallNestedInsideANativeCallWorks)
{
    // Native calls the page; the page calls nativeApp while it answers; the
    // handler answers; the page returns.
    handler.textAnswer = wxString::FromUTF8("Form \"1\" \xE2\x80\xA8 \xF0\x9F\x98\x80");
    // With "native" the page's function calls the named nativeApp method and returns "n:" and its
    // answer. The prefix shows that the page's function went on to its end after the nested call
    // was answered.
    call("rec_answer", {"js_get_html", "native", "projectName"});
    EXPECT_EQ("n:" + handler.textAnswer, run("js_get_html()"));

    handler.echo = true;
    call("rec_answer", {"js_get_mailchimp_field_type", "native", "obfuscate_"});
    for (int i = 0; i < 1000; ++i) {
        // Each round has its own number, so an answer left over from the round before cannot pass.
        const wxString text = wxString::Format("field %d \"\\", i);
        ASSERT_EQ("n:" + text, call("js_get_mailchimp_field_type", {text})) << i;
    }
    EXPECT_EQ(1000u, handler.texts.size());
}

TEST_F(NativeAppTest, CallsFromThePagesOwnEventsAreAnswered)
{
    handler.echo = true;
    call("call_native_later", {"obfuscate_", "later", "1000"});
    // The calls arrive from the page's events, so events have to be handled until the handler has
    // seen them all; reading the answers earlier could find only some of them.
    ASSERT_TRUE(runUntil([&] { return handler.texts.size() == 1000; }));
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += (i ? "\nlater" : "later");
    EXPECT_EQ(expected, call("native_later").utf8_string());
}

TEST_F(NativeAppTest, UnknownMethodNamesAreRefused)
{
    LogCapture log;
    // The object offers no such function at all.
    EXPECT_NE(std::string::npos, call("call_native", {"bogus"}).utf8_string().find("\"error\""));

    // A request made without the object's functions, as a script in the page
    // could, is refused by the application itself.
    struct Case {
        std::string request;
        std::string reply;
    };
    // Names are matched exactly: other capitals or a missing underscore make them unknown, and so
    // does the name of something that exists elsewhere, such as "toString". A request is
    // unreadable when it is not JSON, has no name, or has an argument that is not text.
    const std::vector<Case> cases = {
        {"[\"bogus\",\"x\"]", "{\"refused\":\"unknown method\"}"},
        {"[\"toString\"]", "{\"refused\":\"unknown method\"}"},
        {"[\"PushUndo_\",\"x\"]", "{\"refused\":\"unknown method\"}"},
        {"[\"pushUndo\",\"x\"]", "{\"refused\":\"unknown method\"}"},
        {"[\"setHandler\"]", "{\"refused\":\"unknown method\"}"},
        {"[]", "{\"refused\":\"unreadable request\"}"},
        {"not json", "{\"refused\":\"unreadable request\"}"},
        {"[\"obfuscate_\",1]", "{\"refused\":\"unreadable request\"}"},
        // A known name with extra arguments is answered; the extra ones are dropped.
        {"[\"obfuscate_\",\"a\",\"b\"]", "{\"value\":\"answer\"}"},
    };
    for (const Case& c : cases) {
        handler.calls.clear();
        EXPECT_EQ(c.reply,
                  call("call_native_raw", {NativeChannel::kPromptMessage, c.request}).utf8_string())
            << c.request;
        // The expected reply picks the check: a refused request must leave the handler untouched,
        // while the accepted one must reach it once, with "a" alone.
        if (c.reply.find("refused") != std::string::npos)
            EXPECT_TRUE(handler.calls.empty()) << c.request;
        else
            EXPECT_EQ(std::vector<std::string>{"obfuscate(a)"}, handler.calls);
    }
    EXPECT_TRUE(log.contains("refused (unknown method): bogus"));
}

TEST_F(NativeAppTest, WithoutAHandlerEveryCallButPlatformIsRefused)
{
    // The object stays in the page without a handler, so its calls are still made. Only "platform"
    // needs no handler; the others must fail visibly in the page instead of giving an empty value
    // that looks like an answer.
    view->setHandler(nullptr);
    EXPECT_EQ(described("string", "\"linux\""), call("call_native", {"platform"}).utf8_string());
    const std::string reply = call("call_native", {"projectName"}).utf8_string();
    EXPECT_NE(std::string::npos, reply.find("\"error\"")) << reply;
    EXPECT_NE(std::string::npos, reply.find("nothing answers")) << reply;
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(NativeAppTest, AHandlerCannotCallThePageButCanDeferTheCall)
{
    LogCapture log;
    bool refusedAtOnce = false;
    bool deferredDone = false;
    wxString deferredAnswer;
    // Limits the experiment to the first handler call; otherwise any further one would queue
    // another deferred call.
    bool first = true;
    handler.onCall = [&]() {
        if (!first)
            return;
        first = false;
        wxString answer;
        // The page waits for this handler: the call would never be answered.
        refusedAtOnce = !page().tryCall("js_get_html", {}, answer);
        // Runs from the event loop, after the handler has returned and the page has its answer. It
        // writes to the test's own locals, which is one more reason to wait for deferredDone
        // below.
        wxTheApp->CallAfter([&]() {
            deferredAnswer = call("js_get_html");
            deferredDone = true;
        });
    };
    // The refused inner call does no harm to the outer one: the page still gets its ordinary
    // answer.
    EXPECT_EQ(described("undefined", "null"),
              call("call_native", {"displayAlert_", "hello"}).utf8_string());
    EXPECT_TRUE(refusedAtOnce);
    EXPECT_TRUE(
        log.contains("Page call refused while the page waits for the application: js_get_html"));
    ASSERT_TRUE(runUntil([&] { return deferredDone; }));
    EXPECT_EQ("js_get_html:answer", deferredAnswer);
}

} // namespace
