// The preferences, their notices and the About window: the controller hands
// each request to the preferences controller, which owns those windows.

#include "AppController.h"
#include "PreferencesControl.h"

namespace qvapp {

qvdesktop::IPreferencesControl* AppController::preferencesControl()
{
    return m_preferences.get();
}

void AppController::displayResponsiveAlert()
{
    if (m_preferences)
        m_preferences->showAlertResponsive();
}

void AppController::showPreferences()
{
    if (m_preferences)
        m_preferences->showWindow();
}

void AppController::showAbout()
{
    if (m_preferences)
        m_preferences->showSplash();
}

void AppController::showSettingsPanelFromAlert(int, int)
{
    // The settings window takes the flags and the action once it exists;
    // until then it opens as the Settings command does.
    showSettingsPanel();
}

} // namespace qvapp
