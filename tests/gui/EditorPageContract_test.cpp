// The two directions between the application and the editor page, each a
// pair of name sets that must agree: the page functions the application
// calls (the table in PageFunctions.h) against the functions the page's own
// scripts install, and the "nativeApp" methods the page's bridge asks for
// against the methods the application answers (MyWebViewDelegate). Both
// page sets come from the real page in the real web view; a name on one
// side only fails with that name.

#include "EditorPageFixture.h"
#include "MyWebView.h"
#include "PageFunctions.h"

#include <wx/sizer.h>

#include <iostream>
#include <set>
#include <string>

using namespace editorpage;
using qvdesktop::MyWebView;
using qvdesktop::MyWebViewDelegate;
using qvdesktop::NativeMethod;
using qvguitest::runUntil;
using qvguitest::settle;

namespace {

using Names = std::set<std::string>;

Names namesOf(const Json::Value& array)
{
    Names names;
    for (const Json::Value& name : array)
        names.insert(name.asString());
    return names;
}

// The names of `from` that `in` lacks, as one line for a failure message.
std::string missing(const Names& from, const Names& in)
{
    std::string list;
    for (const std::string& name : from) {
        if (!in.count(name))
            list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// Every function-valued property of the page's window, built in or not.
const char* const kWindowFunctions =
    R"JS(JSON.stringify(Object.getOwnPropertyNames(window).filter(function (n) {
  try { return typeof window[n] === 'function'; } catch (e) { return false; }
})))JS";

// The functions the editor's script offers the application by name.
const char* const kOfferedFunctions = "JSON.stringify(Object.keys(QV.editor.PAGE_FUNCTIONS))";

// Every native method the page's bridge asks for. The bridge is the page's
// only way to the application: each of its methods runs once over a
// stand-in that notes every name read from it. The probe text given as
// argument is what the bridge's own helpers (call, has...) read it as; it is
// no method name.
const char* const kBridgeCalls = R"JS((function () {
  var PROBE = '\u0000probe';
  var asked = {};
  var app = new Proxy({}, {
    get: function (target, name) {
      if (typeof name === 'string' && name !== PROBE) { asked[name] = true; }
      return function () { return undefined; };
    }
  });
  var Bridge = QV.bridge.Bridge;
  var bridge = new Bridge({ nativeApp: app, navigator: window.navigator });
  Object.getOwnPropertyNames(Bridge.prototype).forEach(function (m) {
    if (m === 'constructor' || typeof Bridge.prototype[m] !== 'function') { return; }
    try { Bridge.prototype[m].call(bridge, PROBE, [PROBE], PROBE); } catch (e) {}
  });
  return JSON.stringify(Object.keys(asked));
})())JS";

// The editor page from the source tree in the application's web view, and
// a second web view of the same kind with an empty page: what the engine
// itself puts on a window.
class EditorPageContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Quorvel", wxDefaultPosition, wxSize(1024, 700));
        editor = new MyWebView(frame);
        blank = new MyWebView(frame);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(editor, 1, wxEXPAND);
        sizer->Add(blank, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();

        editor->loadPageFile(QUORVEL_SOURCE_DIR "/resources/Quorvel.html");
        ASSERT_TRUE(editor->page().waitUntilLoaded());
        ASSERT_TRUE(runUntil([&]() {
            return editor->page().run("typeof QV === 'object' && QV.app ? 'up' : ''") == "up";
        })) << "the editor page did not start";
        // The view loads files only: it refuses every navigation it did not
        // start itself.
        const std::string blankPage = tmp.file("blank.html");
        ASSERT_TRUE(qvtest::writeFile(blankPage,
                                      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                                      "<body></body></html>"));
        blank->loadPageFile(wx(blankPage));
        ASSERT_TRUE(blank->page().waitUntilLoaded());
    }

    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        settle();
    }

    Names evaluate(MyWebView* view, const char* expression)
    {
        wxString answer;
        EXPECT_TRUE(view->page().tryRun(expression, answer)) << expression;
        return namesOf(parseJson(utf8(answer)));
    }

    StderrLog stderrLog;
    qvtest::TempDir tmp;
    // The web engine's processes outlive a test: they keep no shader cache.
    ScopedEnv envShaderCache{"MESA_SHADER_CACHE_DISABLE", "true"};
    wxFrame* frame = nullptr;
    MyWebView* editor = nullptr;
    MyWebView* blank = nullptr;
};

TEST_F(EditorPageContract, ThePageInstallsEveryFunctionTheApplicationCallsAndOffersNoOther)
{
    Names called;
    for (const qvdesktop::PageFunctionEntry& entry : qvdesktop::kPageFunctions)
        called.insert(entry.name);

    const Names engine = evaluate(blank, kWindowFunctions);
    ASSERT_FALSE(engine.empty());
    Names installed;
    for (const std::string& name : evaluate(editor, kWindowFunctions)) {
        if (!engine.count(name))
            installed.insert(name);
    }
    const Names offered = evaluate(editor, kOfferedFunctions);

    EXPECT_EQ("", missing(called, installed))
        << "called by the application, not installed by the editor page";
    // The page's table says these are for the application: one the
    // application never calls is a stale entry or a missing call.
    EXPECT_EQ("", missing(offered, called))
        << "offered by the editor page, never called by the application";
    EXPECT_EQ("", missing(offered, installed)) << "offered by the editor page, not installed";

    // Any other function the page's scripts leave on the window is none of
    // the application's business: noted, not a failure.
    Names others;
    for (const std::string& name : installed) {
        if (!called.count(name) && !offered.count(name))
            others.insert(name);
    }
    if (!others.empty()) {
        const std::string list = missing(others, {});
        RecordProperty("page_functions_nobody_calls", list);
        std::cout << "[   NOTE   ] the editor page installs functions the application never calls: "
                  << list << "\n";
    }
}

TEST_F(EditorPageContract, TheApplicationAnswersEveryMethodThePageCallsAndNoOther)
{
    Names answered;
    for (const NativeMethod& method : MyWebViewDelegate::scriptMethods())
        answered.insert(method.name);

    const Names asked = evaluate(editor, kBridgeCalls);
    ASSERT_FALSE(asked.empty());

    EXPECT_EQ("", missing(asked, answered))
        << "called by the editor page, not answered by the application";
    EXPECT_EQ("", missing(answered, asked))
        << "answered by the application, never called by the editor page";
}

} // namespace
