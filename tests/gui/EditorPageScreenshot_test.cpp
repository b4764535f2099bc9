// A small form designed in the editor page in the default responsive theme:
// name, email, a drop-down, a message and the submit button, with the
// message selected so its properties show. The test checks what the canvas
// shows; with QUORVEL_SCREENSHOT naming a file it also writes a picture of
// the editor there:
//   QUORVEL_SCREENSHOT=/tmp/editor.png scripts/with-display
//     build/tests/gui/editor_page_tests --gtest_filter='*Screenshot*'

#include "EditorPageFixture.h"

#include <cstdlib>

using namespace editorpage;

namespace {

TEST_F(EditorPageTest, ScreenshotOfASmallForm)
{
    add("text");
    type("label", "Your name");
    act("qvt_tick", {"required", "true"});
    type("placeholder", "First and last name");
    add("email");
    type("label", "Email address");
    act("qvt_tick", {"required", "true"});
    type("name", "email");
    add("dropdown");
    type("label", "Topic");
    type("opt-0", "Question");
    type("opt-1", "Order");
    type("opt-2", "Something else");
    add("textarea");
    type("label", "Message");
    type("help", "We answer within two working days.");
    add("submit");
    type("button", "Send message");
    select("textarea1");

    const std::vector<std::string> expected = {"text1=Your name", "email=Email address",
                                               "dropdown1=Topic", "textarea1=Message",
                                               "=Send message"};
    std::vector<std::string> shown;
    for (const Shown& s : canvas())
        shown.push_back(s.name + "=" + s.label);
    EXPECT_EQ(expected, shown);
    EXPECT_EQ("Responsive theme", evaluate("document.querySelector('.qe-badge').textContent"));

    // The picture is only written when asked for; it is always taken, so a
    // view that cannot be pictured is found here too.
    qvguitest::settle();
    const char* target = std::getenv("QUORVEL_SCREENSHOT");
    int width = 0;
    int height = 0;
    ASSERT_TRUE(writeSnapshot(view->webView(), target ? target : "", width, height));
    EXPECT_GT(width, 600);
    EXPECT_GT(height, 400);
}

} // namespace
