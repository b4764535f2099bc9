// GUI's calls into the editor page, against the recording page in a real web
// view: the exact page functions, their arguments in order, the answers, and
// what happens once the view is gone.

#include "GUI.h"
#include "GuiTestSupport.h"
#include "RecordingAppController.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace qvguitest;
using namespace qvdesktop;

namespace {

// Fixture that ties a GUI to the recording page loaded in the view. A test scripts an answer with
// rec_answer, makes the GUI call, then asks the page through rec_calls, rec_arg_count and rec_arg
// what arrived, so both directions cross the real script bridge.
class GuiPageTest : public WebViewTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the frame and view handed to setInterface come from
        // it. Until setInterface runs, gui knows its controller but has been given no window.
        WebViewTest::SetUp();
        gui.setInterface(frame, view);
        call("rec_clear");
    }

    // The arguments of the last call of a page function.
    std::vector<wxString> argsOf(const char* function)
    {
        std::vector<wxString> args;
        // Numbers cross to and from the page as text here: the count is parsed from the answer,
        // and the index is formatted before it is passed. An answer that isn't a number makes
        // std::stol throw and fails the test.
        const long count = std::stol(call("rec_arg_count", {function}).utf8_string());
        for (long i = 0; i < count; ++i)
            args.push_back(call("rec_arg", {function, wxString::Format("%ld", i)}));
        return args;
    }

    // Declared before gui, which is constructed with it. Members are destroyed in reverse order,
    // so the controller outlives the GUI that uses it; swapping the two lines would break that.
    RecordingAppController controller;
    GUI gui{controller};
};

TEST_F(GuiPageTest, GettersEvaluateTheirPageFunctionWithoutArguments)
{
    struct Case {
        const char* function;
        wxString (GUI::*getter)();
    };
    const std::vector<Case> cases = {
        {"js_get_html", &GUI::getHtml},
        {"js_get_Counters", &GUI::getCounters},
        {"js_get_validation", &GUI::getValidation},
        {"js_get_validation_for_client", &GUI::getValidationForClient},
        {"js_get_validation_for_server", &GUI::getValidationForServer},
        {"js_get_payments_rules", &GUI::getPaymentsRules},
        {"js_get_payments_rules_for_server", &GUI::getPaymentsRulesForServer},
        {"js_get_conditional_rules_for_server", &GUI::getConditionalRulesForServer},
        {"js_get_preview_html", &GUI::getHtmlForPreview},
        {"js_get_manual_iframe", &GUI::getManualIFrameCode},
        {"js_get_images_applied", &GUI::getImagesApplied},
        {"js_get_mailchimp_subscribe", &GUI::getSubscribeElements},
    };
    // Quotes, markup, an accented letter, a character outside the 16-bit range, a newline and a
    // final backslash in one answer. An escaping or decoding slip on the way back changes the text
    // and fails the comparison.
    const wxString answer =
        wxString::FromUTF8("<p class=\"x\">Caf\xC3\xA9 \xF0\x9F\x98\x80</p>\n\\");
    for (const Case& c : cases) {
        // Cleared for each case because the record is later compared with a single function name;
        // a call left from the previous case would spoil it.
        call("rec_clear");
        call("rec_answer", {c.function, "text", answer});
        EXPECT_EQ(answer, (gui.*c.getter)()) << c.function;
        EXPECT_EQ(c.function, call("rec_calls")) << "only this function was called";
        EXPECT_EQ("0", call("rec_arg_count", {c.function})) << c.function;
    }
}

TEST_F(GuiPageTest, GettersWithArgumentsCallTheirFunctionWithTheArgumentsInOrder)
{
    // The getters here take different arguments, so each case wraps its call in a lambda instead
    // of a member pointer. One lambda holds the accented text by reference, which is fine while
    // the cases stay inside this test.
    struct Case {
        const char* function;
        std::function<wxString(GUI&)> get;
        std::vector<wxString> args;
    };
    const wxString accented = wxString::FromUTF8("F\xC3\xBCr \"alle\" \xF0\x9F\x98\x80");
    const std::vector<Case> cases = {
        // The publish body always gets three: the empty text first.
        {"js_get_publish_body",
         [](GUI& g) { return g.getHtmlForPublish("MyForm.php", "manual"); },
         {"", "MyForm.php", "manual"}},
        {"js_get_publish_body",
         [](GUI& g) { return g.getHtmlForPublish("", "publish"); },
         {"", "", "publish"}},
        // The example page gets exactly two, even with an empty prefix.
        {"js_get_publish_html",
         [](GUI& g) { return g.getExampleForPublish("", "manual_iframe"); },
         {"", "manual_iframe"}},
        {"js_get_publish_html",
         [](GUI& g) { return g.getExampleForPublish("./", "automated"); },
         {"./", "automated"}},
        {"js_get_embedded_code",
         [](GUI& g) { return g.getEmbeddedCode("https://f.example/a/"); },
         {"https://f.example/a/"}},
        {"js_get_publish_header",
         [](GUI& g) { return g.getHeadForPublish("https://f.example/a/"); },
         {"https://f.example/a/"}},
        {"js_get_publish_header",
         [](GUI& g) { return g.getHeadForPublish("My%20Form.php"); },
         {"My%20Form.php"}},
        {"js_get_colorbox_head", [](GUI& g) { return g.getColorboxHeader(""); }, {""}},
        {"js_get_colorbox_body",
         [](GUI& g) { return g.getColorboxBody("https://f.example/a/"); },
         {"https://f.example/a/"}},
        {"js_get_mailchimp_field_type",
         [&](GUI& g) { return g.getFieldsType(accented); },
         {accented}},
        {"js_create_mailchimp_fields",
         [](GUI& g) { return g.createMailchimpFields("[{\"tag\":\"EMAIL\"}]"); },
         {"[{\"tag\":\"EMAIL\"}]"}},
    };
    for (const Case& c : cases) {
        call("rec_clear");
        // With this answer the page returns its own arguments joined by bars, so the getter's
        // result depends on what was sent. For the arguments "", "MyForm.php" and "manual" the
        // expected text is "|MyForm.php|manual"; the leading bar shows that the empty first
        // argument was passed.
        call("rec_answer", {c.function, "join"});
        wxString joined;
        for (size_t i = 0; i < c.args.size(); ++i)
            joined += (i ? "|" : "") + c.args[i];
        EXPECT_EQ(joined, c.get(gui)) << c.function;
        EXPECT_EQ(c.function, call("rec_calls"));
        EXPECT_EQ(c.args, argsOf(c.function)) << c.function;
        // The type is checked as well as the value: a JSON text such as the field list must arrive
        // as a string, not as an array the page would have to treat differently.
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_EQ("string", call("rec_arg_type", {c.function, wxString::Format("%zu", i)}))
                << c.function;
    }
}

TEST_F(GuiPageTest, NoValueFromThePageIsTheEmptyText)
{
    // Neither value may turn into the words "undefined" or "null" in the result. One getter
    // without arguments and one with an argument are tried.
    for (const char* kind : {"undefined", "null"}) {
        call("rec_answer", {"js_get_html", kind});
        EXPECT_EQ("", gui.getHtml()) << kind;
        call("rec_answer", {"js_get_embedded_code", kind});
        EXPECT_EQ("", gui.getEmbeddedCode("x")) << kind;
    }
}

// Before an open hands the page anything, the page says which part of the
// project it cannot read; an answer it did not give reads as no form.
TEST_F(GuiPageTest, ThePageJudgesAProjectsFormAndCountersAndSilenceIsNoForm)
{
    // Only the exact answers "ok" and "counters" avoid the Form verdict in this table. An empty
    // text, a different case such as "OK", no value and a thrown error all fall back to Form, so
    // an unclear answer never passes for a readable project.
    const struct {
        const char* kind;
        const char* answer;
        UnreadablePart part;
    } cases[] = {
        {"text", "ok", UnreadablePart::None},   {"text", "counters", UnreadablePart::Counters},
        {"text", "form", UnreadablePart::Form}, {"text", "", UnreadablePart::Form},
        {"text", "OK", UnreadablePart::Form},   {"undefined", "", UnreadablePart::Form},
        {"throw", "", UnreadablePart::Form},
    };
    for (const auto& c : cases) {
        call("rec_clear");
        call("rec_answer", {"js_check_project_texts", c.kind, c.answer});
        EXPECT_EQ(c.part, gui.checkProjectTexts("<form/>", "{\"text\":2}")) << c.answer;
        EXPECT_EQ("js_check_project_texts", call("rec_calls"));
        EXPECT_EQ((std::vector<wxString>{"<form/>", "{\"text\":2}"}),
                  argsOf("js_check_project_texts"));
    }
}

TEST_F(GuiPageTest, TextsHandedToThePageReachTheirFunctions)
{
    // Characters that are awkward inside script source: quotes, a backslash, a closing script tag,
    // the U+2028 line separator and an emoji. They must reach the page as data.
    const wxString html =
        wxString::FromUTF8("<div>\"quoted\" \\ </script> \xE2\x80\xA8 \xF0\x9F\x98\x80</div>");
    struct Case {
        const char* function;
        std::function<void(GUI&)> act;
        std::vector<wxString> args;
    };
    const std::vector<Case> cases = {
        {"js_put_html", [&](GUI& g) { g.setHtml(html); }, {html}},
        {"js_put_Counters", [](GUI& g) { g.setCounters("{\"text\":2}"); }, {"{\"text\":2}"}},
        {"js_put_validation", [](GUI& g) { g.setValidation("{\"a\":1}"); }, {"{\"a\":1}"}},
        {"js_put_payments_rules", [](GUI& g) { g.setPaymentsRules("{\"p\":5}"); }, {"{\"p\":5}"}},
        {"js_undo_change", [&](GUI& g) { g.doUndo(html); }, {html}},
        {"js_disable_store_in_database", [](GUI& g) { g.disabledDatabase(); }, {}},
        {"js_disable_attach_to_mail", [](GUI& g) { g.disabledMailNotif(); }, {}},
        {"js_refresh_editor", [](GUI& g) { g.refreshEditor(); }, {}},
    };
    for (const Case& c : cases) {
        call("rec_clear");
        c.act(gui);
        EXPECT_EQ(c.function, call("rec_calls"));
        EXPECT_EQ(c.args, argsOf(c.function)) << c.function;
    }
    // The page saw the very code units of the text.
    gui.doUndo(html);
    // Compares UTF-16 units, where the emoji counts as two, so a broken surrogate pair can't hide
    // behind a conversion back to wxString. The "0" picks the first argument.
    EXPECT_EQ(utf16Units(html), call("rec_arg_units", {"js_undo_change", "0"}).utf8_string());
}

// The page gets the descriptor's texts as they are; the log names the style
// sheet, or tells the size of a theme's CSS written into its descriptor,
// and counts the plugins' files.
TEST_F(GuiPageTest, ApplyThemeCallsThePageThenLogsOneLine)
{
    // The text is 29 characters up to and including the newline, plus 4000 more, so its log line
    // reports 4029 characters and doesn't contain the CSS itself.
    const wxString css = ".qv-page { color: #123456; }\n" + wxString('x', 4000);
    struct Case {
        wxString styleSheet;
        wxString scripts;
        wxString styles;
        std::string line;
    };
    // The counts are of names, not of line breaks: "a.js\nb.js" is two, an empty text is none, and
    // "b.css\n" is still one despite its final newline.
    const Case cases[] = {
        {"theme.css", "a.js\nb.js", "a.css",
         "Theme applied: style sheet \"theme.css\", 2 plugin scripts, 1 plugin style sheets"},
        {"theme.css", "", "",
         "Theme applied: style sheet \"theme.css\", 0 plugin scripts, "
         "0 plugin style sheets"},
        {css, "", "b.css\n",
         "Theme applied: CSS of " + std::to_string(css.length()) +
             " characters, 0 plugin scripts, 1 plugin style sheets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        call("rec_clear");
        // Created inside the loop, just before the call, so it holds this case's lines alone. The
        // whole list is compared below, which also fails on a second line.
        LogCapture log;
        gui.applyTheme(c.styleSheet, c.scripts, c.styles);
        EXPECT_EQ("js_apply_theme", call("rec_calls"));
        EXPECT_EQ((std::vector<wxString>{c.styleSheet, c.scripts, c.styles}),
                  argsOf("js_apply_theme"));
        EXPECT_EQ((std::vector<std::string>{c.line}), log.lines());
    }
}

TEST_F(GuiPageTest, LoadingAPageFileAndAMissingOne)
{
    // The page file is read and its folder is the base of its references.
    gui.setUrlToTempDir(recordingPage());
    // Loading is asynchronous; without the wait the questions below could still be answered by the
    // previous document.
    ASSERT_TRUE(page().waitUntilLoaded());
    EXPECT_EQ("Recording page", run("document.title"));
    EXPECT_TRUE(run("document.baseURI").StartsWith("file://")) << run("document.baseURI");
    EXPECT_TRUE(run("document.baseURI").EndsWith("/tests/gui/data/")) << run("document.baseURI");

    // A missing file loads an empty page; nobody is told.
    gui.setUrlToTempDir("/nonexistent/quorvel/index.html");
    ASSERT_TRUE(page().waitUntilLoaded());
    // The recording script's function no longer exists, which proves the old page was really
    // replaced and not just left in place. From here on the rec_ functions can't be used in this
    // test.
    EXPECT_EQ("undefined", run("typeof rec_count"));
    EXPECT_EQ("", run("document.body ? document.body.innerHTML : ''"));
    EXPECT_TRUE(controller.calls().empty());
}

TEST_F(GuiPageTest, OnceTheViewIsGoneThePageOperationsDoNothing)
{
    frame->Destroy();
    frame = nullptr;
    view = nullptr;
    // Destroying a top-level window is deferred, so the loop has to run before the view is really
    // gone. Without this the calls below could still find a live view.
    settle();
    gui.setHtml("<form></form>");
    gui.refreshEditor();
    gui.setUrlToTempDir(recordingPage());
    EXPECT_EQ("", gui.getHtml());
    EXPECT_EQ("", gui.getHtmlForPublish("a", "manual"));
    EXPECT_EQ(UnreadablePart::Form, gui.checkProjectTexts("<form></form>", ""));
    // The preferences' notices go without a window.
    gui.displayAlertPreview("");
    // The notice is still passed on to the controller; only its window is missing, which the
    // recorder writes as "no window".
    EXPECT_EQ("no window", controller.lastCall("showAlertPreview").args.at(0));
}

TEST_F(GuiPageTest, TheNoticesGetTheMainWindow)
{
    gui.displayAlertPreview("/usr/bin/browser");
    gui.displayErrorsAndWarningAlert(3, AfterSaveManualIFrameExport);
    EXPECT_EQ((std::vector<wxString>{"window", "/usr/bin/browser"}),
              controller.lastCall("showAlertPreview").args);
    // Numbers and enum values are recorded as text: the count 3 as "3" and
    // AfterSaveManualIFrameExport as "10". Reordering that enum would change the last one.
    EXPECT_EQ((std::vector<wxString>{"window", "3", "10"}),
              controller.lastCall("showAlerErrorsAndWarnings").args);
}

TEST_F(GuiPageTest, AWorkerReportReachesTheControllerWhileTheMainLoopRuns)
{
    std::atomic<bool> done{false};
    // The flag is set after the third report has returned, so once it reads true the worker has
    // made all its calls.
    std::thread worker([&]() {
        gui.setMessageProgress("Upload");
        gui.setNotification("Retrieving account information...");
        gui.finishedProgress(true);
        done = true;
    });
    // The main loop must keep running while the worker reports, since the controller is expected
    // to be called on the main thread. Joining first would block that thread.
    ASSERT_TRUE(runUntil([&]() { return done.load(); }));
    worker.join();
    EXPECT_EQ(
        (std::vector<std::string>{"setMessageProgress", "setNotification", "finishedProgress"}),
        controller.callNames());
    // The list above proves the order of the reports; this proves that each was handed over from
    // the worker to the main thread.
    for (const ControllerCall& c : controller.calls())
        EXPECT_TRUE(c.onMainThread) << c.name;
}

} // namespace
