#pragma once
// The publish progress window on this desktop: a sheet on the main window
// (a modeless dialog that disables it, see Sheet.h) with the message, an
// animated progress bar, the notification table and the buttons Retry and
// Cancel; the cancel confirmation, a sheet on the publish window; and the
// replace question, an alert sheet on the publish window; and the notice
// that a cancelled publish left the form incomplete, an alert sheet on the
// main window. None of them waits for the user.
//
// A thin view: ZentraTransferController decides. The sheets are made when
// first shown and go when they end; what the controller set while none was
// up is kept here and given to the next one.

#include "Sheet.h"
#include "ZentraTransferController.h"

#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class wxButton;
class wxGauge;
class wxStaticText;

namespace qvwindows {

class ZentraTransferWindow;

// The one-column table of notification lines; it asks the controller for
// them.
class TransferNotificationTable : public wxListCtrl {
public:
    TransferNotificationTable(wxWindow* parent, ZentraTransferWindow& view);
    // Reads the lines again and shows the last one.
    void reload();

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    void fitColumn();
    void onSize(wxSizeEvent& event);
    ZentraTransferWindow& m_view;
};

// The publish window.
class TransferSheet : public qvdesktop::Sheet {
public:
    TransferSheet(wxWindow* mainWindow, ZentraTransferWindow& view,
                  const TransferWindowTexts& texts);

    wxStaticText* messageLabel() const { return m_message; }
    wxGauge* progressBar() const { return m_progress; }
    TransferNotificationTable* notificationTable() const { return m_table; }
    wxButton* retryButton() const { return m_retry; }
    wxButton* cancelButton() const { return m_cancel; }

    void setMessage(const wxString& text);
    void setAnimating(bool animating);
    void setDefault(TransferButton button);

private:
    void onCharHook(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);
    void onTimer(wxTimerEvent& event);
    void press(TransferButton button);

    ZentraTransferWindow& m_view;
    wxStaticText* m_message = nullptr;
    wxGauge* m_progress = nullptr;
    TransferNotificationTable* m_table = nullptr;
    wxButton* m_retry = nullptr;
    wxButton* m_cancel = nullptr;
    wxTimer m_pulse;
    TransferButton m_default = TransferButton::None;
};

// The question before a running transfer is cancelled: Yes and No, No the
// default.
class CancelTransferSheet : public qvdesktop::Sheet {
public:
    CancelTransferSheet(wxWindow* publishWindow, ZentraTransferWindow& view,
                        const TransferWindowTexts& texts);
    wxButton* yesButton() const { return m_yes; }
    wxButton* noButton() const { return m_no; }

private:
    void onCharHook(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);

    ZentraTransferWindow& m_view;
    wxButton* m_yes = nullptr;
    wxButton* m_no = nullptr;
};

class ZentraTransferWindow : public IZentraTransferView {
public:
    // `mainWindow` is not owned: the sheets belong to it and go with it.
    explicit ZentraTransferWindow(wxWindow* mainWindow);
    ~ZentraTransferWindow() override;
    ZentraTransferWindow(const ZentraTransferWindow&) = delete;
    ZentraTransferWindow& operator=(const ZentraTransferWindow&) = delete;

    ZentraTransferController* controller() const { return m_controller; }

    // The windows while they are up (tests and screenshots); null otherwise.
    TransferSheet* publishSheet() const;
    CancelTransferSheet* cancelSheet() const;
    qvdesktop::AlertSheet* replaceSheet() const;
    qvdesktop::AlertSheet* incompleteNoticeSheet() const;

    // A button of a window was pressed, or the window asked to close.
    void act(void (ZentraTransferController::*action)());

    void setController(ZentraTransferController* controller) override;
    void reloadNotifications() override;
    void setMessage(const wxString& text) override;
    void setProgressAnimating(bool animating) override;
    void setRetryEnabled(bool enabled) override;
    void setCancelEnabled(bool enabled) override;
    void setDefaultButton(TransferButton button) override;
    void showTransferWindow() override;
    void hideTransferWindow() override;
    bool isTransferWindowVisible() override;
    wxWindow* transferWindow() override;
    void showCancelConfirmation() override;
    void hideCancelConfirmation() override;
    bool isCancelConfirmationVisible() override;
    void showReplaceQuestion(const ReplaceQuestion& question, EndHandler onEnd) override;
    void showIncompleteNotice(const TransferWindowTexts& texts,
                              std::function<void()> onEnd) override;
    void afterThisEvent(std::function<void()> work) override;

private:
    // The publish window, made (not shown) with what was set so far.
    TransferSheet& sheet();
    TransferWindowTexts texts() const;
    // The publish window's keyboard focus back on its default button, once a
    // sheet over it has gone.
    void refocus();

    wxWindow* m_mainWindow;
    ZentraTransferController* m_controller = nullptr;
    wxWeakRef<TransferSheet> m_sheet;
    wxWeakRef<CancelTransferSheet> m_cancelSheet;
    wxWeakRef<qvdesktop::AlertSheet> m_replaceSheet;
    wxWeakRef<qvdesktop::AlertSheet> m_noticeSheet;

    // What the controller set, for a window made later.
    wxString m_message;
    bool m_animating = false;
    bool m_retryEnabled = false;
    bool m_cancelEnabled = true;
    TransferButton m_default = TransferButton::None;
};

} // namespace qvwindows
