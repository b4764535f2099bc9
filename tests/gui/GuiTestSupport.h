#pragma once
// Shared helpers of the GUI tests. The tests run inside the application's
// main loop (see GuiTestMain.cpp) under a real display (Xvfb).

#include "Desktop.h"
#include "MyWebView.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/string.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qvguitest {

// Runs the event loop until `done` holds. False when it still does not hold
// after a long safety limit (a hang guard, not a speed check).
bool runUntil(const std::function<bool()>& done);
// Runs the event loop until nothing is left to handle right now.
void settle();
// Runs the event loop until the X server shows `control` and it has stopped
// moving: a window shown a moment ago may not be mapped or placed yet, and a
// pointer sent to where it will be lands on whatever is there now. False
// after the safety limit.
bool waitUntilOnScreen(wxWindow* control);
// Moves the pointer through the display (xdotool) to `at`, a point of
// `control` on the screen, and clicks there. A GTK button takes a press and
// release as a click only once it has seen the pointer enter it, and
// xdotool's "--sync" waits for the X server alone: on a loaded machine the
// press could reach the button first and the click was silently lost. So
// on a button the click waits until the button shows it has the pointer.
// False (and no click) when that never happens.
bool pointAndClick(wxWindow* control, const wxPoint& at);

// Every shown control of the window lies inside it, no text is cut off by
// the room it was given (texts that shorten themselves aside), and the
// window fits a 1366x768 screen.
void expectHoldsWhatItShows(wxWindow* window, const std::string& name);
// With QUORVEL_SCREENSHOT_DIR naming a folder, a picture of the screen as
// <name>.png there, once the toolkit and the web engine (which draws in a
// process of its own) have had a moment to draw. Nothing otherwise.
void screenshotIfAsked(const std::string& name);
// A picture of the whole screen as a PNG file at `path`; false when it could
// not be taken or written.
bool captureScreen(const std::string& path);

// The text the clipboard holds now, or a text in angle brackets that says
// why there is none.
wxString clipboardText();

// The X window of a top-level window, as the window manager knows it (the
// X headers stay out of the tests: their macros clash with common names).
unsigned long xWindowOf(wxWindow* top);

// The recording page of the tests.
wxString recordingPage();

// A text's UTF-16 code units as the recording page writes them ("72,105").
std::string utf16Units(const wxString& text);

// Captures the system log for the life of the object.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& part) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    qvdesktop::LogSink m_previous;
};

// A handler of the page's "nativeApp" calls that records them as
// "name(arg,...)" and answers with settable values. `onCall` runs inside
// every call, while the page waits.
class RecordingHandler : public qvdesktop::MyWebViewDelegate::Handler {
public:
    std::vector<std::string> calls;
    std::vector<wxString> texts; // the text arguments, in order
    wxString textAnswer = "answer";
    bool flagAnswer = true;
    int32_t numberAnswer = 42;
    bool echo = false; // text methods answer their argument
    std::function<void()> onCall;

    void pushUndo(const wxString& state) override { add("pushUndo", state); }
    wxString projectName() override { return text("projectName"); }
    void bringToFront() override { add("bringToFront"); }
    void displayAlert(const wxString& message) override { add("displayAlert", message); }
    bool canStoreInDataBase() override { return flag("canStoreInDataBase"); }
    bool canEnablePayments() override { return flag("canEnablePayments"); }
    bool canAttachToMail() override { return flag("canAttachToMail"); }
    void getPredefinedList(const wxString& id) override { add("getPredefinedList", id); }
    void updateNameInSettings(const wxString& o, const wxString& n) override
    {
        add("updateNameInSettings", o + "," + n);
    }
    void updateNameInNewsTmp(const wxString& o, const wxString& n) override
    {
        add("updateNameInNewsTmp", o + "," + n);
    }
    void getBackGroundImage(const wxString& id) override { add("getBackGroundImage", id); }
    void displayAlertEnablePayments() override { add("displayAlertEnablePayments"); }
    int32_t getColorboxAutoTime() override
    {
        add("getColorboxAutoTime");
        return numberAnswer;
    }
    wxString getApplicationLanguage() override { return text("getApplicationLanguage"); }
    wxString validateConditionalRule(const wxString& rule) override
    {
        return text("validateConditionalRule", rule);
    }
    wxString getThemeType() override { return text("getThemeType"); }
    bool useColorbox() override { return flag("useColorbox"); }
    wxString obfuscate(const wxString& t) override { return text("obfuscate", t); }
    wxString getPaymentDisplay() override { return text("getPaymentDisplay"); }
    void editCommand(const wxString& command) override { add("editCommand", command); }
    int32_t keysPressed() override
    {
        add("keysPressed");
        return numberAnswer;
    }
    void restoreNameInSettings(const wxString& name) override
    {
        add("restoreNameInSettings", name);
    }
    void updateOptionInSettings(const wxString& element, const wxString& oldOption,
                                const wxString&) override
    {
        add("updateOptionInSettings", element + "=" + oldOption);
    }

private:
    void add(const std::string& name);
    void add(const std::string& name, const wxString& arg);
    wxString text(const std::string& name);
    wxString text(const std::string& name, const wxString& arg);
    bool flag(const std::string& name);
};

// A shown frame holding the editor web view with the recording page loaded
// and a recording handler bound.
class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    qvdesktop::PageCaller& page() { return view->page(); }
    // A page call that must succeed.
    wxString call(const wxString& function, const std::vector<wxString>& args = {});
    wxString run(const wxString& expression);

    wxFrame* frame = nullptr;
    qvdesktop::MyWebView* view = nullptr;
    RecordingHandler handler;
};

} // namespace qvguitest
