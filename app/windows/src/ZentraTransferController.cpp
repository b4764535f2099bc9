#include "ZentraTransferController.h"

#include "ProjectManager.h"

#include <wx/intl.h>

namespace qvwindows {

ZentraTransferController::ZentraTransferController(IZentraTransferView* view) : m_view(view)
{
    if (m_view)
        m_view->setController(this);
}

ZentraTransferController::~ZentraTransferController()
{
    detachView();
}

void ZentraTransferController::detachView()
{
    if (m_view)
        m_view->setController(nullptr);
    m_view = nullptr;
}

ReplaceQuestion ZentraTransferController::replaceQuestion(ProjectManager* manager)
{
    ReplaceQuestion question;
    if (!manager)
        return question;
    question.message = manager->getLocalizedString(LS_FORM_NAME_EXISTS);
    question.question = manager->getLocalizedString(LS_REPLACE_QUESTION);
    question.defaultButton = manager->getLocalizedString(LS_YES);
    question.alternateButton = manager->getLocalizedString(LS_NO);
    return question;
}

TransferWindowTexts ZentraTransferController::windowTexts() const
{
    TransferWindowTexts texts;
    texts.title = _("Publishing to Zentra");
    texts.retry = _("Retry");
    texts.confirmTitle = _("Cancel Transfer");
    texts.confirmMessage = _("Do you want to cancel the transfer to Zentra?");
    texts.cancel = _manager ? _manager->getLocalizedString(LS_CANCEL) : wxString(_("Cancel"));
    texts.yes = _manager ? _manager->getLocalizedString(LS_YES) : wxString(_("Yes"));
    texts.no = _manager ? _manager->getLocalizedString(LS_NO) : wxString(_("No"));
    texts.incompleteMessage = _("The form on Zentra is incomplete.");
    texts.incompleteAdvice = _("Some of its files were uploaded before the publish stopped, so "
                               "the form may not work at its address. Publish it again to "
                               "complete it.");
    texts.ok = _manager ? _manager->getLocalizedString(LS_OK) : wxString(_("OK"));
    return texts;
}

wxString ZentraTransferController::valueForRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return wxString();
    return _publishNotificationsArray[static_cast<size_t>(row)];
}

void ZentraTransferController::setDefaultButton(TransferButton button)
{
    m_defaultButton = button;
    if (m_view)
        m_view->setDefaultButton(button);
}

// ---------------------------------------------------------------------------
// What the application controller forwards

void ZentraTransferController::startTransfer()
{
    // A retry starts the list again: the lines of the failed attempt would
    // only confuse what this one reports.
    _publishNotificationsArray.clear();
    m_animating = true;
    m_retryEnabled = false;
    m_cancelEnabled = true;
    if (m_view) {
        m_view->reloadNotifications();
        m_view->setProgressAnimating(true);
        m_view->setRetryEnabled(false);
        m_view->setCancelEnabled(true);
    }
    setDefaultButton(TransferButton::Cancel);
}

void ZentraTransferController::showTransferWindow()
{
    if (m_view)
        m_view->showTransferWindow();
}

void ZentraTransferController::setMessageProgress(const wxString& text)
{
    m_message = text;
    if (m_view)
        m_view->setMessage(text);
}

void ZentraTransferController::setNotification(const wxString& text)
{
    _publishNotificationsArray.push_back(text);
    if (m_view)
        m_view->reloadNotifications();
}

void ZentraTransferController::finishedProgress(const wxString& result)
{
    m_animating = false;
    if (m_view)
        m_view->setProgressAnimating(false);
    if (result == kSuccess) {
        hideTransferWindow();
        return;
    }
    // The confirmation asks about a running transfer; this one has ended.
    if (m_view && m_view->isCancelConfirmationVisible())
        m_view->hideCancelConfirmation();
    m_retryEnabled = true;
    if (m_view)
        m_view->setRetryEnabled(true);
    setDefaultButton(TransferButton::Retry);
}

void ZentraTransferController::showConfirmReplaceForm()
{
    if (!m_view) {
        // Nobody can answer: the transfer must not wait for ever.
        showConfirmReplaceFormEnded(0);
        return;
    }
    m_replaceQuestionUp = true;
    const unsigned number = ++m_questionNumber;
    std::weak_ptr<bool> alive = m_alive;
    m_view->showReplaceQuestion(replaceQuestion(_manager), [this, alive, number](int code) {
        if (!alive.expired() && number == m_questionNumber)
            showConfirmReplaceFormEnded(code);
    });
}

bool ZentraTransferController::isUp() const
{
    return m_noticeUp || (m_view && m_view->isTransferWindowVisible());
}

wxWindow* ZentraTransferController::getWindow()
{
    return m_view ? m_view->transferWindow() : nullptr;
}

void ZentraTransferController::hideTransferWindow()
{
    if (m_view && m_view->isCancelConfirmationVisible())
        m_view->hideCancelConfirmation();
    // A question still up goes with the window; its answer no longer counts.
    ++m_questionNumber;
    m_replaceQuestionUp = false;
    if (m_view)
        m_view->hideTransferWindow();
    // Without the window nothing can retry the transfer.
    if (_manager)
        _manager->hostingTransferEnded();
    windowsGone();
}

// ---------------------------------------------------------------------------
// The windows' actions

void ZentraTransferController::buttonCancelAction()
{
    if (m_retryEnabled) {
        // The transfer has already ended: nothing left to stop. But what it
        // sent before it failed is on the service without the rest.
        hideTransferWindow();
        tellIfIncomplete();
        return;
    }
    if (m_view)
        m_view->showCancelConfirmation();
}

void ZentraTransferController::tellIfIncomplete()
{
    // Files of this publish went to the service (the form's page among
    // them, maybe) and the publish did not complete: the form there is
    // live without the rest, or mixed with an older version.
    if (m_view && _manager && _manager->ZentraFilesUploaded()) {
        m_noticeUp = true;
        std::weak_ptr<bool> alive = m_alive;
        m_view->showIncompleteNotice(windowTexts(), [this, alive]() {
            if (alive.expired())
                return;
            m_noticeUp = false;
            windowsGone();
        });
    }
}

void ZentraTransferController::windowsGone()
{
    if (isUp() || !m_whenWindowsGone)
        return;
    if (!m_view) {
        m_whenWindowsGone();
        return;
    }
    // What waited (a project handed over) may open now, but not inside the
    // report or the button that ended the publish.
    std::weak_ptr<bool> alive = m_alive;
    m_view->afterThisEvent([this, alive]() {
        if (!alive.expired() && !isUp() && m_whenWindowsGone)
            m_whenWindowsGone();
    });
}

void ZentraTransferController::buttonRetryAction()
{
    // Only a failed transfer is tried again; a running one has its own.
    if (!m_retryEnabled)
        return;
    if (_manager)
        _manager->RetryZentraTransfer();
}

void ZentraTransferController::buttonYesAction()
{
    finishedProgress(kSuccess);
    if (_manager)
        _manager->CancelZentraTransfer(true);
    if (m_view && m_view->isCancelConfirmationVisible())
        m_view->hideCancelConfirmation();
    // Asked once the transfer has stopped, so no file confirmed meanwhile
    // is missed.
    tellIfIncomplete();
}

void ZentraTransferController::buttonNoAction()
{
    if (m_view && m_view->isCancelConfirmationVisible())
        m_view->hideCancelConfirmation();
}

void ZentraTransferController::showConfirmReplaceFormEnded(int code)
{
    m_replaceQuestionUp = false;
    if (code == 1) {
        // The upload starts; the progress goes on in the same window.
        if (_manager)
            _manager->ReplaceZentraForm();
        return;
    }
    finishedProgress(kSuccess);
    if (_manager)
        _manager->CancelZentraTransfer(true);
}

} // namespace qvwindows
