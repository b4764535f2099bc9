/*
 * Tests the application's calls to the page: how arguments and answers are carried as text, what a
 * failed or refused call gives, and when a call is let through around a load. tryCall and tryRun
 * report success and fill in an answer, while call and run give only the text, so the failure
 * tests rely on the first pair. The call tests work on the page that WebViewTest has ready;
 * PageLoadTest creates just the view and leaves loading to each test, since the loading is what it
 * examines.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <wx/app.h>
#include <wx/webview.h>

#include <string>
#include <vector>

using namespace qvguitest;

namespace {

// Texts that script syntax or a careless conversion would change.
std::vector<wxString> trickyTexts()
{
    return {
        "",
        "plain",
        "say \"hi\" and 'bye'",
        "C:\\dir\\file \\\" \\n \\u2028",
        "line one\nline two\r\nline three\ttabbed",
        "</script><script>alert(1)</script>",
        "'); alert(1); ('",
        "\"); alert(1); (\"",
        "${template} `backtick`",
        wxString::FromUTF8("line\xE2\x80\xA8separator\xE2\x80\xA9paragraph"),
        wxString::FromUTF8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 "
                           "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"),
        wxString::FromUTF8("\x01\x1f control \x7f"),
    };
}

using PageCallTest = WebViewTest;

TEST_F(PageCallTest, ArgumentsReachThePageUnchanged)
{
    for (const wxString& text : trickyTexts()) {
        call("js_put_html", {text});
        // The page tells the code units it received, in digits only: a fault
        // in the way back cannot hide one in the way there.
        EXPECT_EQ(utf16Units(text), call("rec_arg_units", {"js_put_html", "0"}).utf8_string())
            << text;
        // The empty text in particular must arrive as a string, not as undefined or null.
        EXPECT_EQ("string", call("rec_arg_type", {"js_put_html", "0"}));
    }
    // One call for each text: none was lost and none was made twice.
    EXPECT_EQ(std::to_string(trickyTexts().size()),
              call("rec_count", {"js_put_html"}).utf8_string());
}

TEST_F(PageCallTest, AnswersComeBackUnchanged)
{
    // With "echo" the function answers with its argument. The setting holds for the whole loop.
    call("rec_answer", {"js_get_mailchimp_field_type", "echo"});
    for (const wxString& text : trickyTexts()) {
        // Built by the page from code units, so the way there is not involved.
        EXPECT_EQ(text, call("text_from_units", {utf16Units(text)})) << text;
        EXPECT_EQ(text, call("js_get_mailchimp_field_type", {text})) << text;
    }
}

TEST_F(PageCallTest, ArgumentsKeepTheirNumberAndOrder)
{
    call("rec_answer", {"js_get_publish_body", "join"});
    call("rec_answer", {"js_get_publish_html", "join"});
    // The leading "|" is the empty first argument, which must keep its place: dropping it would
    // move the file name into the first position.
    EXPECT_EQ("|MyForm.php|manual", call("js_get_publish_body", {"", "MyForm.php", "manual"}));
    EXPECT_EQ("3", call("rec_arg_count", {"js_get_publish_body"}));
    EXPECT_EQ("|manual_iframe", call("js_get_publish_html", {"", "manual_iframe"}));
    EXPECT_EQ("2", call("rec_arg_count", {"js_get_publish_html"}));
    run("js_refresh_editor()");
    EXPECT_EQ("0", call("rec_arg_count", {"js_refresh_editor"}));
}

TEST_F(PageCallTest, AnswersThatAreNoTextBecomeText)
{
    struct Case {
        // What follows the function's name in rec_answer, so {"number", "42"} plants the number 42
        // and not the text.
        std::vector<wxString> answer;
        wxString text;
    };
    const std::vector<Case> cases = {
        {{"undefined"}, ""},          {{"null"}, ""},     {{"number", "42"}, "42"},
        {{"number", "-0.5"}, "-0.5"}, {{"text", ""}, ""},
    };
    for (const Case& c : cases) {
        std::vector<wxString> args = {"js_get_html"};
        args.insert(args.end(), c.answer.begin(), c.answer.end());
        call("rec_answer", args);
        // The old value shows that an empty answer is really written and not just left untouched.
        wxString answer = "stale";
        EXPECT_TRUE(page().tryRun("js_get_html()", answer)) << c.answer[0];
        EXPECT_EQ(c.text, answer) << c.answer[0];
    }
    // A boolean becomes its word and an object its JSON. The parentheses keep the script from
    // reading the braces as a block.
    EXPECT_EQ("true", run("1 < 2"));
    EXPECT_EQ("{\"a\":[1,\"x\"]}", run("({a: [1, 'x']})"));
}

TEST_F(PageCallTest, FailuresGiveTheEmptyTextAndAreLogged)
{
    LogCapture log;
    call("rec_answer", {"js_get_html", "throw"});
    wxString answer = "stale";
    EXPECT_FALSE(page().tryRun("js_get_html()", answer));
    EXPECT_EQ("", answer);
    // The short form has no success flag, so here a failure looks the same as an empty answer.
    EXPECT_EQ("", page().run("js_get_html()"));
    EXPECT_TRUE(log.contains("Page call failed: js_get_html()"));

    EXPECT_FALSE(page().tryCall("no_such_function", {"x"}, answer));
    EXPECT_EQ("", answer);

    // Only a function's name may be called; nothing else reaches the page.
    const std::string before = call("rec_calls").utf8_string();
    // Code after a name, a complete call that comments out the rest, a dotted path to a function
    // that does exist, and no name at all: each must be refused before any script runs.
    for (const char* name :
         {"js_get_html(); js_put_html", "js_put_html('x')//", "window.js_put_html", ""}) {
        EXPECT_FALSE(page().tryCall(name, {"x"}, answer)) << name;
        EXPECT_TRUE(log.contains(std::string("not a function name refused: ") + name)) << name;
    }
    EXPECT_EQ(before, call("rec_calls").utf8_string());
}

TEST_F(PageCallTest, LargeTextsTravelBothWays)
{
    wxString large;
    // A piece is 16 characters, so the loop ends after 65,536 of them, at 1,048,576 characters.
    // With one emoji in each piece the page must count 1,114,112 UTF-16 units.
    while (large.length() < 1024 * 1024)
        large += wxString::FromUTF8("\"\\\n</script>\xE2\x80\xA8 \xC3\xA9\xF0\x9F\x98\x80");
    call("rec_answer", {"js_get_mailchimp_field_type", "echo"});
    EXPECT_EQ(large, call("js_get_mailchimp_field_type", {large}));
    // UTF-16 length: the emoji counts twice.
    const size_t emoji = static_cast<size_t>(large.Freq(wxUniChar(0x1F600)));
    EXPECT_EQ(std::to_string(large.length() + emoji),
              call("rec_arg_length", {"js_get_mailchimp_field_type", "0"}).utf8_string());
}

TEST_F(PageCallTest, AThousandCallsInARow)
{
    call("rec_answer", {"js_get_colorbox_head", "echo"});
    for (int i = 0; i < 1000; ++i) {
        // The number makes each text different, so an answer that belongs to another round fails
        // at once.
        const wxString text = wxString::Format(wxString::FromUTF8("call %d \"\xE2\x80\xA8\""), i);
        ASSERT_EQ(text, call("js_get_colorbox_head", {text})) << i;
    }
    EXPECT_EQ("1000", call("rec_count", {"js_get_colorbox_head"}));
}

TEST_F(PageCallTest, ACallMadeWhileAnotherWaitsGetsItsOwnAnswer)
{
    // The second call starts from an event handled while the first waits for
    // a page that is busy; each must get its own answer.
    wxString inner;
    bool innerDone = false;
    wxTheApp->CallAfter([&]() {
        inner = call("js_get_embedded_code", {"inner"});
        innerDone = true;
    });
    call("rec_answer", {"js_get_embedded_code", "echo"});
    EXPECT_EQ("outer", call("busy_answer", {"300", "outer"}));
    // Makes the check independent of which call finishes first, and keeps the locals that the
    // queued function writes to in place while it is awaited.
    ASSERT_TRUE(runUntil([&] { return innerDone; }));
    EXPECT_EQ("inner", inner);
}

// Loading: calls wait for the page itself, not for the first about:blank.
class PageLoadTest : public ::testing::Test {
protected:
    // No page is asked for here, but the handler is already set, so the first page a test loads
    // can use nativeApp.
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Quorvel load test", wxDefaultPosition,
                            wxSize(640, 480));
        view = new qvdesktop::MyWebView(frame);
        view->setHandler(&handler);
        frame->Show();
    }
    void TearDown() override
    {
        // Destroying a top-level window only schedules its deletion. Handling events afterwards
        // lets the frame and the view in it go while the handler, a member of this fixture, still
        // exists.
        frame->Destroy();
        settle();
    }

    wxFrame* frame = nullptr;
    qvdesktop::MyWebView* view = nullptr;
    RecordingHandler handler;
};

TEST_F(PageLoadTest, AboutBlankDoesNotReleaseCalls)
{
    std::vector<wxString> loads;
    view->webView()->Bind(wxEVT_WEBVIEW_LOADED, [&](wxWebViewEvent& event) {
        // Without Skip the event would end here and not go on to the handlers bound before this
        // one.
        event.Skip();
        loads.push_back(event.GetURL());
        // The editor page is asked for only once the blank page has loaded,
        // while the call below is already waiting.
        if (event.GetURL() == "about:blank")
            wxTheApp->CallAfter([this]() { view->loadPageFile(recordingPage()); });
    });
    EXPECT_FALSE(view->page().isPageLoaded());

    wxString answer;
    // Blocks until the recording page is there. The blank page has no rec_count, so a call
    // released too early would fail.
    ASSERT_TRUE(view->page().tryCall("rec_count", {"js_get_html"}, answer));
    EXPECT_EQ("0", answer);
    // Stops the test before the entries are read if a load is missing, and also rules out a third
    // load.
    ASSERT_EQ(2u, loads.size());
    EXPECT_EQ("about:blank", loads[0]);
    EXPECT_TRUE(loads[1].StartsWith("file://")) << loads[1];
}

TEST_F(PageLoadTest, EveryLoadGetsNativeAppAgainAndCallsWaitForIt)
{
    int loadedHandlerRuns = 0;
    view->setPageLoadedHandler([&]() { ++loadedHandlerRuns; });
    view->loadPageFile(recordingPage());
    ASSERT_TRUE(view->page().waitUntilLoaded());
    EXPECT_EQ("object", view->page().run("nativeAtStart"));
    view->page().call("js_put_html", {"first page"});
    EXPECT_EQ("1", view->page().call("rec_count", {"js_put_html"}));

    view->loadPageFile(recordingPage());
    // Asking for a load takes the loaded state away at once, before any event is handled;
    // otherwise the next call could still be answered by the old page, whose count is 1.
    EXPECT_FALSE(view->page().isPageLoaded());
    // Answered by the new page: nothing recorded there yet.
    EXPECT_EQ("0", view->page().call("rec_count", {"js_put_html"}));
    EXPECT_EQ("object", view->page().run("nativeAtStart"));
    EXPECT_EQ("{\"type\":\"string\",\"value\":\"linux\"}",
              view->page().call("call_native", {"platform"}));
    // One run for each load. It is awaited because the handler need not have run by the time the
    // calls above are answered.
    ASSERT_TRUE(runUntil([&] { return loadedHandlerRuns == 2; }));
}

TEST_F(PageLoadTest, PageFileIsReadAsUtf8WithItsFolderAsBase)
{
    qvtest::TempDir tmp;
    // A folder name that an address must escape.
    const std::string folder = tmp.file("work folder #1 %20 caf\xC3\xA9");
    // The single quotes keep the shell from splitting the name at its spaces or taking "#" as a
    // comment.
    ASSERT_EQ(0, system(("mkdir -p '" + folder + "/js'").c_str()));
    // The é is written as a script escape, so this file is plain ASCII and its result depends only
    // on the script being found beside the page. The page's own paragraph holds raw UTF-8 bytes
    // and tests the decoding.
    ASSERT_TRUE(qvtest::writeFile(folder + "/js/helper.js", "window.helper = 'loaded \\u00e9';"));
    ASSERT_TRUE(qvtest::writeFile(
        folder + "/page.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                               "<script src=\"js/helper.js\"></script></head>"
                               "<body><p id=\"t\">caf\xC3\xA9 \xF0\x9F\x98\x80</p></body></html>"));
    view->loadPageFile(wxString::FromUTF8(folder + "/page.html"));
    EXPECT_EQ(wxString::FromUTF8("loaded \xC3\xA9"), view->page().run("window.helper"));
    EXPECT_EQ(wxString::FromUTF8("caf\xC3\xA9 \xF0\x9F\x98\x80"),
              view->page().run("document.getElementById('t').textContent"));
}

TEST_F(PageLoadTest, MissingPageFileLoadsAnEmptyPage)
{
    LogCapture log;
    view->loadPageFile("/no/such/folder/page.html");
    // A missing file still ends in a finished load, so calls are not left waiting for a page that
    // never comes.
    ASSERT_TRUE(view->page().waitUntilLoaded());
    EXPECT_EQ("", view->page().run("document.body ? document.body.textContent : ''"));
    // The page still has the object.
    EXPECT_EQ("object", view->page().run("typeof nativeApp"));
    // The missing file is passed over without a line in the log.
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
