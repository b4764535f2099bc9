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

} // namespace qvapp
