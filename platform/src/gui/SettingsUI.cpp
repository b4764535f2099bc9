/*
 * Hands a settings refresh to the controller; a call off the main thread is logged and dropped,
 * not queued.
 */
#include "SettingsUI.h"

#include "Desktop.h"
#include "MainThread.h"

namespace qvdesktop {

void SettingsUI::refresh()
{
    if (!MainThread::isMainThread()) {
        systemLog("SettingsUI::refresh called off the main thread: ignored");
        return;
    }
    m_controller.refresh();
}

} // namespace qvdesktop
