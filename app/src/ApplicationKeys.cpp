#include "ApplicationKeys.h"

#include "Sheet.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <memory>

namespace qvapp {

namespace {

// The menu items whose keys are the application's.
const int kApplicationCommands[] = {wxID_EXIT, wxID_PREFERENCES, wxID_CLOSE};

int upper(int keyCode)
{
    return keyCode >= 'a' && keyCode <= 'z' ? keyCode - 'a' + 'A' : keyCode;
}

bool pressed(const wxAcceleratorEntry& accel, const wxKeyEvent& event)
{
    const int modifiers = wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT;
    return (event.GetModifiers() & modifiers) == (accel.GetFlags() & modifiers) &&
           upper(event.GetKeyCode()) == upper(accel.GetKeyCode());
}

} // namespace

ApplicationKeys::ApplicationKeys(wxFrame& mainWindow) : m_mainWindow(&mainWindow)
{
    // A key no window took comes to the application object last.
    if (wxTheApp)
        wxTheApp->Bind(wxEVT_CHAR_HOOK, &ApplicationKeys::onCharHook, this);
}

ApplicationKeys::~ApplicationKeys()
{
    if (wxTheApp)
        wxTheApp->Unbind(wxEVT_CHAR_HOOK, &ApplicationKeys::onCharHook, this);
}

void ApplicationKeys::onCharHook(wxKeyEvent& event)
{
    event.Skip();
    wxFrame* main = m_mainWindow.get();
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (!main || !top || top == main || dynamic_cast<qvdesktop::Sheet*>(top))
        return;
    wxMenuBar* bar = main->GetMenuBar();
    if (!bar)
        return;
    for (int id : kApplicationCommands) {
        wxMenuItem* item = bar->FindItem(id);
        const std::unique_ptr<wxAcceleratorEntry> accel(item ? item->GetAccel() : nullptr);
        if (!accel || !pressed(*accel, event))
            continue;
        event.Skip(false);
        if (id == wxID_CLOSE) {
            top->Close();
            return;
        }
        // Not while the main window waits for the answer to a question: its
        // own keys do nothing then either.
        if (!main->IsEnabled() || !item->IsEnabled())
            return;
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(command);
        return;
    }
}

} // namespace qvapp
