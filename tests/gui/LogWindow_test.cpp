// The trace log's window: built at the place the trace log gives it, filled
// from other threads through the main loop, rebuilt without losing its text.

#include "GuiTestSupport.h"
#include "LogWindow.h"
#include "TraceSystemLogTarget.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace qvguitest;
using namespace qvdesktop;

namespace {

bool shows(const LogWindow& window, const wxString& part)
{
    return window.textControl() && window.textControl()->GetValue().Contains(part);
}

TEST(LogWindowTest, IsBuiltAlongTheBottomOfTheDisplay)
{
    LogWindow window;
    window.Build(nullptr, " log");
    ASSERT_NE(nullptr, window.frame());
    ASSERT_NE(nullptr, window.textControl());
    EXPECT_EQ(" log", window.frame()->GetTitle());
    EXPECT_TRUE(window.frame()->IsShown());
    EXPECT_TRUE(window.textControl()->IsMultiLine());
    EXPECT_FALSE(window.textControl()->IsEditable());
    EXPECT_TRUE(window.textControl()->GetFont().IsFixedWidth());

    const wxRect display = wxDisplay(0u).GetGeometry();
    int x = 0, y = 0, width = 0, height = 0;
    CTraceSystemLogTarget::GetLogWindowRect(display.width, display.height, x, y, width, height);
    EXPECT_EQ(wxSize(width, height), window.frame()->GetSize());
    EXPECT_EQ(wxPoint(x, y), window.frame()->GetPosition());
}

TEST(LogWindowTest, TextFromAnotherThreadArrivesAndARebuildKeepsIt)
{
    LogWindow window;
    window.Build(nullptr, "Quorvel log");
    std::thread writer([&]() {
        window.AppendText(" 3: first\n\n");
        window.AppendText(wxString::FromUTF8(" 3: Caf\xC3\xA9 \xF0\x9F\x98\x80\n\n"));
    });
    writer.join();
    ASSERT_TRUE(runUntil(
        [&]() { return shows(window, wxString::FromUTF8("Caf\xC3\xA9 \xF0\x9F\x98\x80")); }));
    EXPECT_TRUE(window.textControl()->GetValue().StartsWith(" 3: first\n\n"));

    wxFrame* before = window.frame();
    window.Build(nullptr, "Quorvel log");
    settle();
    EXPECT_NE(nullptr, window.frame());
    EXPECT_NE(before, window.frame()) << "a new frame";
    EXPECT_TRUE(shows(window, " 3: first"));
}

TEST(LogWindowTest, TextAfterTheWindowWentAwayIsDropped)
{
    auto window = std::make_unique<LogWindow>();
    // Not built yet: nowhere to go, nothing breaks.
    window->AppendText("early\n");
    settle();

    window->Build(nullptr, " log");
    // Closed by the user.
    window->frame()->Destroy();
    settle();
    EXPECT_EQ(nullptr, window->frame());
    window->AppendText("after close\n");
    settle();

    // Queued while the owner goes.
    window->Build(nullptr, " log");
    window->AppendText("queued\n");
    window.reset();
    settle();
}

TEST(LogWindowTest, ReceivesTheTraceLogTargetsLines)
{
    // The records also reach the target behind the trace log's: a plain
    // stderr one. Without an active target the library would make a GUI one
    // on demand, whose modal dialog nobody answers under Xvfb.
    wxLog* const previous = wxLog::SetActiveTarget(new wxLogStderr);
    LogWindow window;
    auto target = std::make_unique<CTraceSystemLogTarget>();
    target->SetLogWindow(&window);
    EXPECT_EQ(0, target->BuildLogWindow(nullptr));
    ASSERT_NE(nullptr, window.frame());
    EXPECT_EQ(" log", window.frame()->GetTitle());

    wxLogMessage("a line for the log window");
    ASSERT_TRUE(runUntil([&]() { return shows(window, "a line for the log window"); }));
    target->SetLogWindow(nullptr);
    target.reset();
    delete wxLog::SetActiveTarget(previous);
}

} // namespace
