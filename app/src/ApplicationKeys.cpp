#include "ApplicationKeys.h"

#include "Sheet.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <memory>

namespace qvapp {

namespace {

// The menu items whose keys work from every window of the application.
struct ApplicationCommand {
    int id;
    // The command takes what the window shows first and judges then whether
    // it has anything to do: the item's state, from before the values were
    // taken, may say there is nothing.
    bool judgesItself;
};
const ApplicationCommand kApplicationCommands[] = {
    {wxID_EXIT, false}, {wxID_PREFERENCES, false}, {wxID_CLOSE, false},
    {wxID_SAVE, true},  {wxID_SAVEAS, false},
};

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
    for (const ApplicationCommand& command : kApplicationCommands) {
        const int id = command.id;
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
        if (!main->IsEnabled() || (!command.judgesItself && !item->IsEnabled()))
            return;
        wxCommandEvent chosen(wxEVT_MENU, id);
        chosen.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(chosen);
        return;
    }
}

} // namespace qvapp
