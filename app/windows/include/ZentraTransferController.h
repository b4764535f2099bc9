#pragma once
// The window that follows a publish to the hosting service, and the upload
// of an automated export: a sheet on the main window with a progress bar, a
// one-line message, the growing list of notifications and the buttons Retry
// and Cancel; a second window that asks before a running transfer is
// cancelled; and the alert that asks before a form already published at the
// same address is replaced.
//
// Main thread only. The hosting adapter reports from the transfer worker;
// the platform bridge hands each report to the main thread and the worker
// waits until it has run here. That is why nothing here waits for the user:
// the replace question and the cancel confirmation are sheets that return at
// once and answer later, so the worker is released as soon as they are up.
// The answers go back to the adapter through the project core on the main
// thread; a cancel reaches the hosting client directly, which never holds its
// lock while a report waits for this thread. No lock is held here.
//
// Whether Retry is enabled doubles as the state: enabled, the transfer has
// ended in failure; disabled, it runs (or the window is hidden).
//
// Free of the GUI library: the windows are reached through
// IZentraTransferView; ZentraTransferWindow is the wx view.

#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class ProjectManager;
class wxWindow;

namespace qvwindows {

// The buttons of the publish window that Return may press.
enum class TransferButton {
    None,
    Retry,
    Cancel,
};

// The texts of the replace question.
struct ReplaceQuestion {
    wxString message;         // why: a form of this name is already there
    wxString question;        // under the message: "Do you want to replace it?"
    wxString defaultButton;   // Yes
    wxString alternateButton; // No
};

// The labels of the publish window, the cancel confirmation and the notice
// after a cancel.
struct TransferWindowTexts {
    wxString title;
    wxString retry;
    wxString cancel;
    wxString confirmTitle;
    wxString confirmMessage;
    wxString yes;
    wxString no;
    // After a cancel that left part of the form on the service.
    wxString incompleteMessage;
    wxString incompleteAdvice;
    wxString ok;
};

class ZentraTransferController;

class IZentraTransferView {
public:
    // 1 for the default button, 0 for the alternate button.
    using EndHandler = std::function<void(int answer)>;
    virtual ~IZentraTransferView() = default;

    // The controller the buttons go to and the table reads from; null once
    // it has gone.
    virtual void setController(ZentraTransferController* controller) = 0;

    // --- the publish window ----------------------------------------------------
    // The notification lines changed: the table reads them again from the
    // controller, scrolls to its last row and is redrawn.
    virtual void reloadNotifications() = 0;
    virtual void setMessage(const wxString& text) = 0;
    virtual void setProgressAnimating(bool animating) = 0;
    virtual void setRetryEnabled(bool enabled) = 0;
    virtual void setCancelEnabled(bool enabled) = 0;
    // The button Return presses, drawn as the default button; None: neither.
    virtual void setDefaultButton(TransferButton button) = 0;
    // Begins the window as a sheet on the main window; nothing when it is up.
    virtual void showTransferWindow() = 0;
    // Ends its sheet and closes it; nothing when it is not up.
    virtual void hideTransferWindow() = 0;
    virtual bool isTransferWindowVisible() = 0;
    // The publish window, for a sheet that belongs on it; null when it is
    // not up.
    virtual wxWindow* transferWindow() = 0;

    // --- the cancel confirmation ---------------------------------------------
    // In front of the publish window, with No as the default button.
    virtual void showCancelConfirmation() = 0;
    virtual void hideCancelConfirmation() = 0;
    virtual bool isCancelConfirmationVisible() = 0;

    // --- the replace question ---------------------------------------------------
    // An alert sheet on the publish window; returns at once, `onEnd` gets the
    // answer once, after the alert has gone.
    virtual void showReplaceQuestion(const ReplaceQuestion& question, EndHandler onEnd) = 0;

    // Runs the work once the event being handled is over, outside whatever
    // called this controller.
    virtual void afterThisEvent(std::function<void()> work) { work(); }

    // --- the incomplete-form notice ---------------------------------------------
    // An alert on the main window after the publish window has gone: the
    // form on the service is incomplete and publishing again completes it.
    // `onEnd` runs once it has gone.
    virtual void showIncompleteNotice(const TransferWindowTexts& texts,
                                      std::function<void()> onEnd) = 0;
};

class ZentraTransferController {
public:
    // What finishedProgress takes for success; anything else is a failure.
    static constexpr const char* kSuccess = "YES";
    static constexpr const char* kFailure = "NO";

    // The view is not owned; null shows nothing. The controller registers
    // itself with the view for as long as it lives.
    explicit ZentraTransferController(IZentraTransferView* view = nullptr);
    ~ZentraTransferController();
    ZentraTransferController(const ZentraTransferController&) = delete;
    ZentraTransferController& operator=(const ZentraTransferController&) = delete;

    // The project core the buttons answer to; null (before start-up, after
    // termination) makes the buttons act on the windows only.
    void setManager(ProjectManager* manager) { _manager = manager; }
    // The view is going away: from now on nothing is shown.
    void detachView();

    // --- what the application controller forwards --------------------------------

    // A transfer starts, or starts again: the notifications are emptied, the
    // progress animates, Retry is disabled, Cancel enabled and pressed by
    // Return.
    void startTransfer();
    // Begins the publish window as a sheet on the main window.
    void showTransferWindow();
    void setMessageProgress(const wxString& text);
    // Appends a line; the table shows the newest.
    void setNotification(const wxString& text);
    // "YES": the transfer is over (or given up); both windows go. Anything
    // else: it failed; the window stays with Retry enabled and pressed by
    // Return.
    void finishedProgress(const wxString& result);
    // A form of another project is at the form's address: asks whether to
    // replace it, without waiting for the answer.
    void showConfirmReplaceForm();
    // The publish window, for the forms-limit sheet; null when not up.
    wxWindow* getWindow();

    // --- the windows' actions ------------------------------------------------------

    // After a failure: closes the window. While running: asks first.
    void buttonCancelAction();
    void buttonRetryAction();
    // The cancel confirmation's Yes: the window goes and the transfer stops;
    // when files of the form had already reached the service, the user is
    // told that the form there is incomplete (as after Cancel on a failed
    // transfer).
    void buttonYesAction();
    // The cancel confirmation's No: the transfer goes on.
    void buttonNoAction();
    // The replace question's answer: 1 replaces, anything else cancels.
    void showConfirmReplaceFormEnded(int code);

    // --- what the view reads -----------------------------------------------------

    // The notification table's data source: one column, one line a row.
    int numberOfRows() const { return static_cast<int>(_publishNotificationsArray.size()); }
    wxString valueForRow(int row) const;
    const std::vector<wxString>& notifications() const { return _publishNotificationsArray; }
    const wxString& message() const { return m_message; }
    bool isRetryEnabled() const { return m_retryEnabled; }
    bool isCancelEnabled() const { return m_cancelEnabled; }
    bool isAnimating() const { return m_animating; }
    TransferButton defaultButton() const { return m_defaultButton; }
    // A replace question is up and has not been answered.
    bool isReplaceQuestionUp() const { return m_replaceQuestionUp; }
    // The publish window, or the notice after it, is up: a transfer and
    // what it has to tell are not over.
    bool isUp() const;
    // Runs each time the publish window and its notice have all gone.
    void setWhenWindowsGone(std::function<void()> handler)
    {
        m_whenWindowsGone = std::move(handler);
    }

    // The texts of the replace question from the core's text table.
    static ReplaceQuestion replaceQuestion(ProjectManager* manager);
    // The windows' labels: the core's texts where its table has them.
    TransferWindowTexts windowTexts() const;

private:
    void hideTransferWindow();
    void setDefaultButton(TransferButton button);
    // The notice when files of the publish went to the service without the
    // publish completing.
    void tellIfIncomplete();
    void windowsGone();

    IZentraTransferView* m_view;
    ProjectManager* _manager = nullptr;
    std::vector<wxString> _publishNotificationsArray;
    wxString m_message;
    bool m_retryEnabled = false;
    bool m_cancelEnabled = true;
    bool m_animating = false;
    TransferButton m_defaultButton = TransferButton::None;
    bool m_replaceQuestionUp = false;
    bool m_noticeUp = false;
    std::function<void()> m_whenWindowsGone;
    // Answers of a replace question asked before the window last went are
    // not this transfer's.
    unsigned m_questionNumber = 0;
    // An answer that comes after the controller has gone finds nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qvwindows
