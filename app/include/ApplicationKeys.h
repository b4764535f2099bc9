#pragma once
// The application's own shortcuts from every window of it. The keys of the
// main window's menu items that belong to the application rather than to one
// window (Quit, Preferences, Close Window), and those of the project that
// make sense wherever the person is (Save, Save As), work in the settings
// window, the themes browser, the preferences, the log window and the
// result windows too, which have no menu bar of their own: Close Window
// closes the window that has the keyboard, the others are the main window's
// menu commands, which take what the settings window shows first. New and
// Open stay the main window's, as its menu offers them only there.
// The main window's menu bar takes its keys itself, and a sheet's keys are
// for its question.

#include <wx/event.h>
#include <wx/weakref.h>

class wxFrame;

namespace qvapp {

class ApplicationKeys {
public:
    // Listens from now on, for the main window's menu bar; until destroyed.
    explicit ApplicationKeys(wxFrame& mainWindow);
    ~ApplicationKeys();
    ApplicationKeys(const ApplicationKeys&) = delete;
    ApplicationKeys& operator=(const ApplicationKeys&) = delete;

private:
    void onCharHook(wxKeyEvent& event);

    wxWeakRef<wxFrame> m_mainWindow;
};

} // namespace qvapp
