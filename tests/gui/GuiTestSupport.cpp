/*
 * Drives real windows from inside a test, which itself runs in a callback on the main thread, so
 * events move on only while something in the test pumps them. The waiting helpers all go through
 * runUntil, which dispatches until a condition holds, while settle empties the queues a fixed
 * number of times and needs no condition. The fixture builds its frame and page on these, and
 * every call the page makes lands in the recording handler through its two add methods. Failures
 * are reported either as a return value or as a GoogleTest expectation, so look at which one a
 * helper uses before relying on it.
 */
#include "GuiTestSupport.h"

#include "TestSupport.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>

#include <gdk/gdkx.h>

namespace qvguitest {

namespace {

// Long enough for a loaded machine under a sanitizer; only a hang ever
// reaches it.
const long kSafetyLimitMs = 60000;

} // namespace

bool runUntil(const std::function<bool()>& done)
{
    wxStopWatch watch;
    // The condition is tested before anything is dispatched, so one that already holds returns at
    // once and leaves queued events alone.
    while (!done()) {
        if (watch.Time() > kSafetyLimitMs)
            return false;
        // Waits at most 20 ms for an event, so a condition that another thread changes without
        // sending one is still noticed.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->DispatchTimeout(20);
        // Events posted with CallAfter or wxQueueEvent sit in wxWidgets' own queue, not in GTK's.
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

bool pointAndClick(wxWindow* control, const wxPoint& at)
{
    std::string out;
    if (qvtest::runProgram("xdotool",
                           {"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)}, "",
                           out) != 0)
        return false;
    // The enter event only takes effect when it is dispatched, so the wait for the prelight state
    // has to run the loop. Other controls skip the wait.
    GtkWidget* widget = control->GetHandle();
    if (widget && GTK_IS_BUTTON(widget) && !runUntil([&]() {
            return (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_PRELIGHT) != 0;
        }))
        return false;
    // True means that xdotool sent the click; the control's handler may not have run yet, so the
    // caller still has to run the loop before checking its effect.
    return qvtest::runProgram("xdotool", {"click", "1"}, "", out) == 0;
}

bool waitUntilOnScreen(wxWindow* control)
{
    wxRect last;
    int sameTimes = 0;
    return runUntil([&]() {
        GtkWidget* widget = control->GetHandle();
        GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
        if (!control->IsShownOnScreen() || !window || !gdk_window_is_viewable(window)) {
            sameTimes = 0;
            return false;
        }
        // Three equal readings in a row are needed. For a control resting at (100,50) with size
        // 80x30, the first differs from the empty start value and gives 0, the second 1, the third
        // 2. The sleep keeps the readings apart, as back-to-back ones would prove nothing.
        const wxRect now = control->GetScreenRect();
        sameTimes = now == last ? sameTimes + 1 : 0;
        last = now;
        if (sameTimes < 2)
            wxMilliSleep(30);
        return sameTimes >= 2;
    });
}

void settle()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Handling events and idle work can queue further events, so one round is not enough.
    for (int i = 0; i < 5; ++i) {
        while (loop && loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        // Windows destroyed with Destroy() go here.
        wxTheApp->ProcessIdle();
    }
}

void expectHoldsWhatItShows(wxWindow* window, const std::string& name)
{
    // Layout must be finished before sizes are read.
    settle();
    EXPECT_LE(window->GetSize().GetWidth(), 1366) << name;
    EXPECT_LE(window->GetSize().GetHeight(), 700) << name;
    // Screen coordinates, because children at any depth can then be compared with the same
    // rectangle.
    const wxRect area(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
    std::function<void(wxWindow*)> inside = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            // Skipping a hidden child skips everything inside it too; a child dialog has its own
            // place on the screen.
            if (!child->IsShown() || child->IsTopLevel())
                continue;
            EXPECT_TRUE(area.Contains(child->GetScreenRect()))
                << name << ": " << child->GetClassInfo()->GetClassName() << " "
                << child->GetName().utf8_string() << " \"" << child->GetLabel().utf8_string()
                << "\"";
            // A label that needs 120 pixels but was given 100 is cut off. HasFlag is true if any
            // one of the three ellipsize styles is set.
            if (auto* text = dynamic_cast<wxStaticText*>(child);
                text &&
                !text->HasFlag(wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_END)) {
                EXPECT_LE(text->GetBestSize().GetWidth(), text->GetSize().GetWidth())
                    << name << ": \"" << text->GetLabel().utf8_string() << "\"";
            }
            inside(child);
        }
    };
    inside(window);
}

bool captureScreen(const std::string& path)
{
    // Read from the X server in this process: the root window's picture
    // holds every mapped window, the web engine's and other programs' too,
    // and no image tool has to be installed for it.
    GdkWindow* root = gdk_get_default_root_window();
    if (root == nullptr)
        return false;
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                    gdk_window_get_height(root));
    if (picture == nullptr)
        return false;
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(picture, path.c_str(), "png", &error, nullptr);
    // Only the bool reaches the caller, but GLib hands over ownership of the error, so it is freed
    // here.
    if (error != nullptr)
        g_error_free(error);
    g_object_unref(picture);
    return saved;
}

wxString clipboardText()
{
    wxTextDataObject data;
    if (!wxTheClipboard->Open())
        return "<clipboard not open>";
    // Selects the Ctrl+C clipboard, not X's primary selection, which follows whatever text is
    // marked.
    wxTheClipboard->UsePrimarySelection(false);
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return got ? data.GetText() : wxString("<no text>");
}

void screenshotIfAsked(const std::string& name)
{
    const char* folder = std::getenv("QUORVEL_SCREENSHOT_DIR");
    if (folder == nullptr)
        return;
    // At least half a second in all: the web engine's process gives no event to wait for, and
    // settling in between lets its new frames be painted.
    for (int i = 0; i < 10; ++i) {
        wxMilliSleep(50);
        settle();
    }
    const std::string path = std::string(folder) + "/" + name + ".png";
    EXPECT_TRUE(captureScreen(path)) << path;
}

wxString recordingPage()
{
    return QUORVEL_TEST_DATA "/recording.html";
}

std::string utf16Units(const wxString& text)
{
    std::string units;
    auto add = [&units](unsigned u) {
        if (!units.empty())
            units += ',';
        units += std::to_string(u);
    };
    // Characters beyond U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
    // give 0xD83D and lower ten 0xDE00, written "55357,56832". An empty text gives an empty
    // string.
    for (wxUniChar c : text) {
        const unsigned cp = c.GetValue();
        if (cp >= 0x10000) {
            add(0xD800 + ((cp - 0x10000) >> 10));
            add(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            add(cp);
        }
    }
    return units;
}

LogCapture::LogCapture()
{
    // The sink holds this object's address and does not pass lines on to the previous sink. Nested
    // captures must end in reverse order, since each puts back the sink it replaced.
    m_previous = qvdesktop::setSystemLogSink([this](const wxString& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line.utf8_string());
    });
}

LogCapture::~LogCapture()
{
    qvdesktop::setSystemLogSink(m_previous);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool LogCapture::contains(const std::string& part) const
{
    // Searches a copy taken under the lock, one line at a time, so a part that spans two lines is
    // not found.
    for (const std::string& line : lines()) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

void RecordingHandler::add(const std::string& name)
{
    // Recorded before onCall runs, so onCall already finds the current call in the list.
    calls.push_back(name + "()");
    if (onCall)
        onCall();
}

void RecordingHandler::add(const std::string& name, const wxString& arg)
{
    calls.push_back(name + "(" + arg.utf8_string() + ")");
    // One entry per call: methods with two names pass them joined by a comma, and they arrive here
    // as one text.
    texts.push_back(arg);
    if (onCall)
        onCall();
}

wxString RecordingHandler::text(const std::string& name)
{
    // The answer is read after add, so onCall can still change it for this very call.
    add(name);
    return textAnswer;
}

wxString RecordingHandler::text(const std::string& name, const wxString& arg)
{
    add(name, arg);
    return echo ? arg : textAnswer;
}

bool RecordingHandler::flag(const std::string& name)
{
    add(name);
    return flagAnswer;
}

void WebViewTest::SetUp()
{
    frame = new wxFrame(nullptr, wxID_ANY, "Quorvel test", wxDefaultPosition, wxSize(800, 600));
    view = new qvdesktop::MyWebView(frame);
    // Bound before the page loads, so that calls made during loading are recorded too.
    view->setHandler(&handler);
    frame->Show();
    view->loadPageFile(recordingPage());
    ASSERT_TRUE(view->page().waitUntilLoaded());
}

void WebViewTest::TearDown()
{
    if (frame)
        frame->Destroy();
    // Destroy only schedules the deletion. Settling carries it out while the handler, a member of
    // the fixture that the view was given, still exists.
    settle();
}

wxString WebViewTest::call(const wxString& function, const std::vector<wxString>& args)
{
    wxString answer;
    // A failed call marks the test as failed but does not stop it.
    EXPECT_TRUE(page().tryCall(function, args, answer)) << function;
    return answer;
}

wxString WebViewTest::run(const wxString& expression)
{
    wxString answer;
    EXPECT_TRUE(page().tryRun(expression, answer)) << expression;
    return answer;
}

unsigned long xWindowOf(wxWindow* top)
{
    GdkWindow* window = gtk_widget_get_window(top->GetHandle());
    // GTK has no window for a widget that is not realized yet; 0 stands for that.
    return window ? GDK_WINDOW_XID(window) : 0;
}

} // namespace qvguitest
