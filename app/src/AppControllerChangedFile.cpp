// The question before a save writes over a project file that another program
// or person changed, moved away or deleted since this window read or wrote
// it. Every way to a save reaches it through the project core; what was to
// follow the save (a quit, an opening, an export) waits for the answer.

#include "AppController.h"
#include "AppControllerParts.h"
#include "ProjectManager.h"

namespace qvapp {

void AppController::showProjectChanged(const wxString& path, const wxString& fileName,
                                       int afterSave, bool gone)
{
    if (!m_manager)
        return;
    // A save asked for from the settings window or a hidden window is
    // answered on the main window, as the person sees it.
    if (!view().isMainWindowVisible())
        view().showMainWindow();
    AlertRequest alert;
    alert.message = text(gone ? LS_PROJECT_GONE : LS_PROJECT_CHANGED);
    alert.message.Replace("{0}", fileName);
    alert.informative = text(gone ? LS_PROJECT_GONE_INFO : LS_PROJECT_CHANGED_INFO);
    // Enter keeps both versions; writing over the other one is a choice
    // made with the button of its own, apart from the others.
    alert.defaultButton = text(LS_SAVE_AS_BUTTON);
    alert.alternateButton = text(LS_CANCEL);
    alert.otherButton = text(gone ? LS_SAVE : LS_SAVE_OVER_IT);
    m_changedFileUp = true;
    view().showAlert(alert, [this, path, fileName, afterSave](int code) {
        // What the answer starts (the save, then the action that waited for
        // it) is a step of the command that saved.
        const CommandScope answer(*this);
        m_changedFileUp = false;
        if (!m_manager)
            return;
        const auto action = static_cast<AfterSave>(afterSave);
        if (code == AlertOther) {
            m_manager->saveProjectOverOK(path, fileName, action);
        } else if (code == AlertDefault) {
            m_manager->saveProjectAs(action);
        } else {
            // Nothing written: the project stays open with its changes,
            // and what was to follow the save does not happen.
            wentBack();
        }
        // A quit waits only for a save that may still end in exit().
        if (!saveIsAsking())
            replyToTermination(false);
        openWaitingHandOvers();
    });
}

} // namespace qvapp
