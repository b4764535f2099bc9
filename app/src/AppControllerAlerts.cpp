// The windows behind the controller's alerts and the option-list sheet: made
// here, routed to from the requests.

#include "AppController.h"
#include "AppControllerParts.h"
#include "ProjectManager.h"
#include "SettingsController.h"
#include "ZentraTransferController.h"

namespace qvapp {

void AppController::AlertsView::showAlert(const qvwindows::AlertContent& alert,
                                          qvwindows::AlertPlace place, EndHandler onEnd)
{
    AlertRequest request;
    request.message = alert.message;
    request.informative = alert.informative;
    request.defaultButton = alert.defaultButton;
    request.alternateButton = alert.alternateButton;
    request.otherButton = alert.otherButton;
    // What an answer starts (an export confirmed over an earlier one) is a
    // step of the command that asked.
    EndHandler answered = [&controller = m_controller, onEnd = std::move(onEnd)](int code) {
        const CommandScope answer(controller);
        if (onEnd)
            onEnd(code);
    };
    if (place == qvwindows::AlertPlace::KeyWindow)
        m_controller.view().showKeyWindowAlert(request, alert.extraWidth, std::move(answered));
    else
        m_controller.view().showAlert(request, std::move(answered));
}

qvwindows::Alerts& AppController::alerts()
{
    if (!m_alertsView)
        m_alertsView = std::make_unique<AlertsView>(*this);
    if (!m_alerts) {
        qvwindows::Alerts::Routes routes;
        routes.showThemesBrowser = [this]() { openTheme(); };
        routes.closePublishProgress = [this]() { finishedProgress(true); };
        routes.showPaymentsPanel = [this]() {
            showSettingsPanel();
            if (m_settingsController)
                m_settingsController->showPaymentsPanel();
        };
        m_alerts = std::make_unique<qvwindows::Alerts>(*m_alertsView, std::move(routes));
    }
    // The core may be asked before start-up has finished and is gone after
    // termination.
    m_alerts->setManager(m_terminated ? nullptr : m_manager.get());
    return *m_alerts;
}

void AppController::setUpOptionLists()
{
    if (!m_optionLists)
        m_optionLists = std::make_shared<qvwindows::OptionListController>();
    m_optionLists->setManager(
        m_manager.get(), [this](const wxString& list, const wxString& id) { applyList(list, id); });
}

void AppController::releaseRequestWindows()
{
    if (m_alerts)
        m_alerts->setManager(nullptr);
    if (m_optionLists)
        m_optionLists->setManager(nullptr, qvwindows::OptionListController::ApplyList());
    if (m_transfer)
        m_transfer->setManager(nullptr);
}

} // namespace qvapp
