/*
 * Each view writes into a State struct held by shared pointer, so a test that keeps its own
 * reference can read the results after the view is gone. The preferences view appends the name of
 * a request to a call list and keeps the latest arguments beside it. The splash view keeps the
 * present condition of the window instead, where a later request overwrites an earlier one, and
 * answers questions about image and screen from values a test may change beforehand. Both States
 * carry the registered controller, which leads from the recording back to the object under test.
 */
#pragma once
// Recording views of the preferences and the splash window: they keep what
// the controllers asked them to show, for the tests of the controllers and of
// the application controller that routes to them.

#include "PreferencesControl.h"
#include "TWSplashWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace windowstest {

// What the preferences controller asked its view for, in order.
class RecordingPreferencesView : public qvwindows::IPreferencesView {
public:
    struct State {
        // setController and setOpenLogEnabled leave no entry here, so an exact comparison of the
        // list does not see them.
        std::vector<std::string> calls;
        qvwindows::PreferencesBoxes boxes;
        bool openLogEnabled = false;
        std::vector<qvwindows::PreferencesAlert> alerts;
        wxWindow* parent = nullptr;
        qvwindows::ErrorsNotice errors;
        std::vector<bool> errorsLayouts; // firstLayout of each errors notice
        qvwindows::SaveNotice save;
        qvwindows::PreferencesControl* controller = nullptr;

        size_t count(const std::string& call) const
        {
            // Names must match in full: after setBoxes, endSaveNotice, setBoxes the count for
            // "setBoxes" is 2, and for a name not in the list 0.
            size_t n = 0;
            for (const std::string& c : calls)
                n += c == call;
            return n;
        }
    };

    // The state outlives the view, which the controller owns.
    explicit RecordingPreferencesView(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void setController(qvwindows::PreferencesControl* controller) override
    {
        m_state->controller = controller;
    }
    void setBoxes(const qvwindows::PreferencesBoxes& boxes) override
    {
        note("setBoxes");
        m_state->boxes = boxes;
    }
    void setOpenLogEnabled(bool enabled) override { m_state->openLogEnabled = enabled; }
    void showPreferencesWindow() override { note("showPreferencesWindow"); }
    void showPreferencesAlert(const qvwindows::PreferencesAlert& alert) override
    {
        note("showPreferencesAlert");
        m_state->alerts.push_back(alert);
    }
    void beginPreviewNotice(wxWindow* parent) override
    {
        note("beginPreviewNotice");
        // All three begin methods that take a parent write this one field, and the end methods
        // leave it, so it tells of the latest such notice.
        m_state->parent = parent;
    }
    void endPreviewNotice() override { note("endPreviewNotice"); }
    void beginErrorsNotice(wxWindow* parent, const qvwindows::ErrorsNotice& notice,
                           bool firstLayout) override
    {
        note("beginErrorsNotice");
        m_state->parent = parent;
        m_state->errors = notice;
        // Appended while errors is overwritten: a notice begun with true and again with false
        // leaves {true, false} here but just the second notice there.
        m_state->errorsLayouts.push_back(firstLayout);
    }
    void endErrorsNotice() override { note("endErrorsNotice"); }
    void beginSaveNotice(wxWindow* parent, const qvwindows::SaveNotice& notice) override
    {
        note("beginSaveNotice");
        m_state->parent = parent;
        m_state->save = notice;
    }
    void endSaveNotice() override { note("endSaveNotice"); }
    void beginResponsiveNotice() override { note("beginResponsiveNotice"); }
    void endResponsiveNotice() override { note("endResponsiveNotice"); }

private:
    void note(const std::string& call) { m_state->calls.push_back(call); }
    std::shared_ptr<State> m_state;
};

// What the splash window asked its view for.
class RecordingSplashView : public qvwindows::ISplashView {
public:
    struct State {
        bool imageReadable = true;
        int imageWidth = 480;
        int imageHeight = 300;
        wxString imageName;
        qvwindows::WindowFrame screen{0, 0, 1366, 768};
        // 27 + 741 = 768, so this area ends at the same edge as the screen and is shorter at the y
        // = 0 side alone. A position worked out from the wrong frame therefore differs.
        qvwindows::WindowFrame visible{0, 27, 1366, 741};
        qvwindows::WindowFrame frame;
        qvwindows::WindowFrame button;
        wxString line;
        wxString buttonTitle;
        bool built = false;
        bool shown = false;
        bool key = false;
        bool buttonVisible = false;
        bool timerRunning = false;
        double timerSeconds = 0;
        // Stopping or firing does not lower this, so a timer started twice shows as 2.
        int timersStarted = 0;
        qvwindows::TWSplashWindow* controller = nullptr;
    };

    explicit RecordingSplashView(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    // Several windows may share one state; the newest one answers.
    void setController(qvwindows::TWSplashWindow* controller) override
    {
        // If window B registers after A on the same state, a null for A's view finds B in the
        // state and leaves it; a null for B's view clears it.
        if (controller)
            m_state->controller = controller;
        else if (m_state->controller == m_controller)
            m_state->controller = nullptr;
        // Must come last, because the comparison above needs the controller this view had before
        // the call.
        m_controller = controller;
    }
    bool loadImage(const wxString& name, int& width, int& height) override
    {
        m_state->imageName = name;
        width = m_state->imageWidth;
        height = m_state->imageHeight;
        return m_state->imageReadable;
    }
    qvwindows::WindowFrame mainScreenFrame() override { return m_state->screen; }
    qvwindows::WindowFrame visibleScreenFrame() override { return m_state->visible; }
    void build(const qvwindows::WindowFrame& frame, const wxString& line,
               const qvwindows::WindowFrame& button, const wxString& buttonTitle) override
    {
        m_state->built = true;
        m_state->frame = frame;
        m_state->line = line;
        m_state->button = button;
        m_state->buttonTitle = buttonTitle;
    }
    void orderFront(bool canBecomeKey) override
    {
        m_state->shown = true;
        m_state->key = canBecomeKey;
    }
    void orderOut() override
    {
        m_state->shown = false;
        m_state->key = false;
    }
    void setCloseButtonVisible(bool visible) override { m_state->buttonVisible = visible; }
    void startTimer(double seconds) override
    {
        m_state->timerRunning = true;
        m_state->timerSeconds = seconds;
        ++m_state->timersStarted;
    }
    void stopTimer() override { m_state->timerRunning = false; }
    void moveTo(int x, int y) override
    {
        // Width and height stay as build set them.
        m_state->frame.x = x;
        m_state->frame.y = y;
    }

    // The timer fires, as the main loop would make it.
    static void fire(State& state)
    {
        // A failed ASSERT_TRUE leaves just this function, so the controller is not called but the
        // calling test runs on.
        ASSERT_TRUE(state.timerRunning);
        // Cleared before the call, so that a timer started again from within timerFired still
        // counts as running afterwards.
        state.timerRunning = false;
        state.controller->timerFired();
    }

private:
    std::shared_ptr<State> m_state;
    qvwindows::TWSplashWindow* m_controller = nullptr;
};

} // namespace windowstest
