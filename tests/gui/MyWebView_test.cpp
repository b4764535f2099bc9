/*
 * Drives the view's operations and reads back, through the page's rec_ functions, which page
 * function ran and with what arguments. Answers are planted with rec_answer before a query, and
 * the record of calls is emptied with rec_clear before an operation whose calls are compared as a
 * whole. Three directions are covered: text going into the page, text coming out of it, and a
 * deletion that depends on what the page says is selected.
 */
#include "GuiTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using namespace qvguitest;
using qvdesktop::MyWebView;

namespace {

using EditorViewTest = WebViewTest;

// The last call's arguments as the page recorded them, joined by "|".
std::string
lastArgs(const std::function<wxString(const wxString&, const std::vector<wxString>&)>& call,
         const wxString& fn)
{
    // stol throws on text that is no number, so a failed count stops the test instead of passing
    // as zero arguments.
    const long count = std::stol(call("rec_arg_count", {fn}).utf8_string());
    std::string joined;
    // No arguments and a single empty argument both give the empty text here.
    for (long i = 0; i < count; ++i)
        joined += (i ? "|" : "") + call("rec_arg", {fn, wxString::Format("%ld", i)}).utf8_string();
    return joined;
}

TEST_F(EditorViewTest, OperationsCallTheirPageFunctions)
{
    struct Case {
        std::function<void(MyWebView&)> operation;
        const char* function;
        std::string args;
    };
    const std::vector<Case> cases = {
        {[](MyWebView& v) { v.setHtml("<form>\"x\"</form>"); }, "js_put_html",
         "<form>\"x\"</form>"},
        {[](MyWebView& v) { v.setCounters("{\"n\":3}"); }, "js_put_Counters", "{\"n\":3}"},
        {[](MyWebView& v) { v.setValidation("rules"); }, "js_put_validation", "rules"},
        {[](MyWebView& v) { v.setPaymentsRules("pay"); }, "js_put_payments_rules", "pay"},
        {[](MyWebView& v) { v.doUndo("state 1"); }, "js_undo_change", "state 1"},
        {[](MyWebView& v) { v.doRedo("state 2"); }, "js_redo_change", "state 2"},
        {[](MyWebView& v) { v.disabledDatabase(); }, "js_disable_store_in_database", ""},
        {[](MyWebView& v) { v.disabledMailNotif(); }, "js_disable_attach_to_mail", ""},
        {[](MyWebView& v) { v.refreshEditor(); }, "js_refresh_editor", ""},
        {[](MyWebView& v) { v.resetFormStyles(); }, "js_reset_styles", ""},
        // The value comes first natively, the element first in the page.
        {[](MyWebView& v) { v.aplyOptionsList("[\"a\",\"b\"]", "select-1"); }, "js_apply_list",
         "select-1|[\"a\",\"b\"]"},
        {[](MyWebView& v) { v.applyBackGroundImage("images/bg one.png", "header"); },
         "js_apply_background_image", "header|images/bg one.png"},
    };
    for (const Case& c : cases) {
        // The record is compared as a whole below, so a call left from the case before would make
        // this one fail.
        call("rec_clear");
        c.operation(*view);
        EXPECT_EQ(c.function, call("rec_calls")) << c.function;
        EXPECT_EQ(c.args, lastArgs([this](const wxString& f,
                                          const std::vector<wxString>& a) { return call(f, a); },
                                   c.function))
            << c.function;
    }
}

TEST_F(EditorViewTest, QueriesReturnThePagesAnswerUnchanged)
{
    // With "join" the page answers with the arguments it got, which shows that the flag crosses as
    // "1" or "0".
    call("rec_answer", {"get_elements_names", "join"});
    EXPECT_EQ("1", view->getElementsForm(true));
    EXPECT_EQ("0", view->getElementsForm(false));
    call("rec_answer", {"get_email_names", "text", "[\"email\", 'reply-to']"});
    EXPECT_EQ("[\"email\", 'reply-to']", view->getEmailsForm());
    call("rec_answer", {"get_contactlist_names", "text", "[]"});
    EXPECT_EQ("[]", view->getContactListForm());
    // No answer was planted for these two, so the page gives its default, the function's name
    // followed by ":answer".
    EXPECT_EQ("js_get_validation_for_server:answer", view->getValidationForServer());
    EXPECT_EQ("js_get_validation_for_client:answer", view->getValidationForClient());
}

TEST_F(EditorViewTest, DeleteGoesToThePageOnlyWithAnElementSelected)
{
    call("rec_answer", {"js_isitemselected", "text", "YES"});
    view->deleteSelection();
    EXPECT_EQ("1", call("rec_count", {"js_delete"}));
    call("rec_answer", {"js_isitemselected", "text", "NO"});
    view->deleteSelection();
    // The count runs on over both deletions: still 1 means that "NO" kept the second from the
    // page.
    EXPECT_EQ("1", call("rec_count", {"js_delete"}));
}

} // namespace
