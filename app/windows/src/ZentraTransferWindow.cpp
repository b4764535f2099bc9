// The publish progress window, its cancel confirmation and the replace
// question. Sizes suit a 1366x768 screen.

#include "ZentraTransferWindow.h"

#include "WrappedText.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace qvwindows {

namespace {

constexpr int kBorder = 16;
constexpr int kGap = 8;
// The message line takes this width as its minimum too, so with a border of 16 on either side the
// window's content is at least 460 + 32 = 492 wide.
constexpr int kTableWidth = 460;
constexpr int kTableHeight = 180;
// One step of the bar each 80 ms is about twelve steps a second.
constexpr int kPulseMilliseconds = 80;
constexpr int kConfirmWrap = 360;
// Room the table leaves around a line's text in its cell.
constexpr int kCellPadding = 12;

bool isReturn(int keyCode)
{
    return keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER;
}

// Return on a focused button presses that button, as the toolkit does;
// anywhere else it presses the window's default button.
bool focusOnButton(wxWindow* window)
{
    wxWindow* focus = wxWindow::FindFocus();
    // The focus may be on a button of another window, such as the confirmation over the publish
    // window; that one does not count here.
    return focus && dynamic_cast<wxButton*>(focus) && wxGetTopLevelParent(focus) == window;
}

} // namespace

// ---------------------------------------------------------------------------
// The notification table

TransferNotificationTable::TransferNotificationTable(wxWindow* parent, ZentraTransferWindow& view)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(kTableWidth, kTableHeight),
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_SUNKEN),
      m_view(view)
{
    SetName("notifications");
    InsertColumn(0, wxString());
    SetColumnWidth(0, kTableWidth);
    // A line wider than the table is read by scrolling: the scroll bar must
    // be there to say so, not only while the pointer moves over the table.
    if (GTK_IS_SCROLLED_WINDOW(GetHandle()))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(GetHandle()), FALSE);
    Bind(wxEVT_SIZE, &TransferNotificationTable::onSize, this);
}

// The list is virtual: it holds a row count and no text, and asks OnGetItemText for the rows it
// paints. So the controller changes its lines first and calls this afterwards.
void TransferNotificationTable::reload()
{
    ZentraTransferController* controller = m_view.controller();
    const long rows = controller ? controller->numberOfRows() : 0;
    fitColumn();
    SetItemCount(rows);
    // A retry clears the list, and then there is no last row to scroll to.
    if (rows > 0)
        EnsureVisible(rows - 1);
    // Refresh marks the table as out of date and Update paints it at once, so a new line shows
    // before control returns to the event loop.
    Refresh();
    Update();
}

// The toolkit calls this while painting. Without a controller, or for a row beyond its lines, the
// text is empty.
wxString TransferNotificationTable::OnGetItemText(long item, long /*column*/) const
{
    ZentraTransferController* controller = m_view.controller();
    return controller ? controller->valueForRow(static_cast<int>(item)) : wxString();
}

void TransferNotificationTable::fitColumn()
{
    // One column, as wide as the table or as its longest line: an error
    // text is read whole by scrolling, never cut.
    int width = GetClientSize().GetWidth();
    // With a client width of 440 and a longest line of 600 the column becomes 612; once the lines
    // are cleared it falls back to 440.
    if (ZentraTransferController* controller = m_view.controller())
        for (const wxString& line : controller->notifications())
            width = std::max(width, GetTextExtent(line).GetWidth() + kCellPadding);
    // Runs on each reload and each resize, so a width that has not changed is left alone.
    if (GetColumnWidth(0) != width)
        SetColumnWidth(0, width);
}

void TransferNotificationTable::onSize(wxSizeEvent& event)
{
    fitColumn();
    // Skip passes the event on, so the list control still does its own layout for the new size.
    event.Skip();
}

// ---------------------------------------------------------------------------
// The publish window

TransferSheet::TransferSheet(wxWindow* mainWindow, ZentraTransferWindow& view,
                             const TransferWindowTexts& texts)
    : qvdesktop::Sheet(mainWindow, texts.title), m_view(view), m_pulse(this)
{
    SetName("publishProgress");
    auto* column = new wxBoxSizer(wxVERTICAL);

    // Without automatic resizing a long message cannot widen the window: it ends in an ellipsis,
    // and setMessage puts the whole text in the tooltip.
    m_message = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_message->SetName("message");
    wxFont bold = m_message->GetFont();
    bold.MakeBold();
    m_message->SetFont(bold);
    // One line, as high as its font.
    m_message->SetMinSize(wxSize(kTableWidth, m_message->GetCharHeight() + 4));
    column->Add(m_message, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, kBorder);

    m_progress = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                             wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_progress->SetName("progress");
    column->Add(m_progress, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, kBorder);

    m_table = new TransferNotificationTable(this, view);
    // The table has the sizer's only proportion above 0, so extra height goes to it and the other
    // rows keep theirs.
    column->Add(m_table, 1, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, kBorder);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    m_retry = new wxButton(this, wxID_ANY, texts.retry);
    m_retry->SetName("retry");
    m_cancel = new wxButton(this, wxID_ANY, texts.cancel);
    m_cancel->SetName("cancel");
    row->Add(m_retry, 0, wxRIGHT, kGap);
    row->Add(m_cancel, 0);
    column->Add(row, 0, wxALL | wxEXPAND, kBorder);

    // Clicks take the same path as the keys and the close box: press, then the view, then the
    // controller.
    m_retry->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(TransferButton::Retry); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(TransferButton::Cancel); });
    // Bound after the sheet's own handlers, so these run first.
    Bind(wxEVT_CHAR_HOOK, &TransferSheet::onCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &TransferSheet::onClose, this);
    // The timer was made with this sheet as its owner, so its events arrive here.
    Bind(wxEVT_TIMER, &TransferSheet::onTimer, this);

    SetSizerAndFit(column);
}

void TransferSheet::setMessage(const wxString& text)
{
    m_message->SetLabel(text);
    m_message->SetToolTip(text);
}

void TransferSheet::setAnimating(bool animating)
{
    if (animating) {
        m_progress->Pulse();
        // Starting a timer that already runs would begin its interval again, so a repeated call
        // leaves it alone.
        if (!m_pulse.IsRunning())
            m_pulse.Start(kPulseMilliseconds);
    } else {
        m_pulse.Stop();
        // Setting a value takes the gauge out of its pulsing mode and leaves it empty.
        m_progress->SetValue(0);
    }
}

void TransferSheet::setDefault(TransferButton button)
{
    // Kept even when no button is chosen below, because onCharHook presses this value when Return
    // comes from outside a button.
    m_default = button;
    wxButton* chosen = button == TransferButton::Retry    ? m_retry
                       : button == TransferButton::Cancel ? m_cancel
                                                          : nullptr;
    if (!chosen)
        return;
    chosen->SetDefault();
    // A disabled button cannot take the focus. Callers therefore enable the button first and then
    // make it the default, as startTransfer does with Cancel and finishedProgress with Retry.
    if (chosen->IsEnabled())
        chosen->SetFocus();
}

// Keys and the close box do not go through the button itself, so its enabled state is checked
// here; otherwise Return could start a retry while Retry is disabled.
void TransferSheet::press(TransferButton button)
{
    if (button == TransferButton::Retry && m_retry->IsEnabled())
        m_view.act(&ZentraTransferController::buttonRetryAction);
    else if (button == TransferButton::Cancel && m_cancel->IsEnabled())
        m_view.act(&ZentraTransferController::buttonCancelAction);
}

// An event that is not skipped stops here, so Escape and a handled Return reach neither the
// focused control nor the toolkit's own dialog keys.
void TransferSheet::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        press(TransferButton::Cancel);
        return;
    }
    if (isReturn(event.GetKeyCode()) && !focusOnButton(this)) {
        press(m_default);
        return;
    }
    event.Skip();
}

void TransferSheet::onClose(wxCloseEvent& event)
{
    // The close box is Cancel: the controller decides whether to ask.
    if (event.CanVeto() && isSheetUp()) {
        // The veto keeps the window open; if the controller ends the transfer, it closes the
        // window itself through hideTransferWindow. A close that cannot be vetoed goes on to the
        // default handling.
        event.Veto();
        press(TransferButton::Cancel);
        return;
    }
    event.Skip();
}

void TransferSheet::onTimer(wxTimerEvent&)
{
    m_progress->Pulse();
}

// ---------------------------------------------------------------------------
// The cancel confirmation

CancelTransferSheet::CancelTransferSheet(wxWindow* publishWindow, ZentraTransferWindow& view,
                                         const TransferWindowTexts& texts)
    : qvdesktop::Sheet(publishWindow, texts.confirmTitle), m_view(view)
{
    SetName("cancelConfirmation");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* message = new wxStaticText(this, wxID_ANY, wxString());
    qvdesktop::setWrappedText(message, texts.confirmMessage,
                              qvdesktop::textWidthOn(publishWindow, kConfirmWrap, 3 * kBorder));
    column->Add(message, 0, wxALL | wxEXPAND, kBorder);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    m_yes = new wxButton(this, wxID_ANY, texts.yes);
    m_yes->SetName("yes");
    m_no = new wxButton(this, wxID_ANY, texts.no);
    m_no->SetName("no");
    row->Add(m_yes, 0, wxRIGHT, kGap);
    row->Add(m_no, 0);
    column->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, kBorder);

    // Yes ends this sheet and the publish window while this handler is still running, so nothing
    // may touch the sheet after the call.
    m_yes->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_view.act(&ZentraTransferController::buttonYesAction);
    });
    m_no->Bind(wxEVT_BUTTON,
               [this](wxCommandEvent&) { m_view.act(&ZentraTransferController::buttonNoAction); });
    Bind(wxEVT_CHAR_HOOK, &CancelTransferSheet::onCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CancelTransferSheet::onClose, this);

    SetSizerAndFit(column);
    // No is what a hasty Return answers: the transfer goes on.
    m_no->SetDefault();
    m_no->SetFocus();
}

// Return on the focused Yes button is skipped and presses Yes; from anywhere else but a button it
// answers No, as Escape does.
void CancelTransferSheet::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE ||
        (isReturn(event.GetKeyCode()) && !focusOnButton(this))) {
        m_view.act(&ZentraTransferController::buttonNoAction);
        return;
    }
    event.Skip();
}

void CancelTransferSheet::onClose(wxCloseEvent& event)
{
    if (event.CanVeto() && isSheetUp()) {
        // Closing the box counts as No. The sheet itself is ended by hideCancelConfirmation, which
        // the controller calls in turn.
        event.Veto();
        m_view.act(&ZentraTransferController::buttonNoAction);
        return;
    }
    event.Skip();
}

// ---------------------------------------------------------------------------
// The view

ZentraTransferWindow::ZentraTransferWindow(wxWindow* mainWindow) : m_mainWindow(mainWindow) {}

ZentraTransferWindow::~ZentraTransferWindow()
{
    // detachView calls setController with null on this view, so both sides drop their pointers and
    // act finds nobody to call.
    if (m_controller)
        m_controller->detachView();
    // The sheets belong to the main window; when it is still there they go
    // now, since nothing answers their buttons any more.
    if (m_noticeSheet)
        m_noticeSheet->Destroy();
    if (m_replaceSheet)
        m_replaceSheet->Destroy();
    // The confirmation was made with the publish sheet as its parent, so it goes before it.
    if (m_cancelSheet)
        m_cancelSheet->Destroy();
    if (m_sheet)
        m_sheet->Destroy();
}

// The view does not own the controller. Either may go first: both destructors lead to detachView,
// which passes null here.
void ZentraTransferWindow::setController(ZentraTransferController* controller)
{
    m_controller = controller;
}

// The sheets' buttons, keys and close boxes reach the controller through here, and do nothing once
// it is detached.
void ZentraTransferWindow::act(void (ZentraTransferController::*action)())
{
    if (m_controller)
        (m_controller->*action)();
}

TransferWindowTexts ZentraTransferWindow::texts() const
{
    return m_controller ? m_controller->windowTexts() : TransferWindowTexts();
}

// Makes the publish window when it is first needed and fills it from the values the setters below
// have kept, so what the controller said before the window existed is not lost.
TransferSheet& ZentraTransferWindow::sheet()
{
    if (!m_sheet) {
        auto* made = new TransferSheet(m_mainWindow, *this, texts());
        made->setMessage(m_message);
        made->retryButton()->Enable(m_retryEnabled);
        made->cancelButton()->Enable(m_cancelEnabled);
        // After the two Enable calls, since setDefault gives the focus to an enabled button only.
        made->setDefault(m_default);
        made->notificationTable()->reload();
        made->setAnimating(m_animating);
        m_sheet = made;
    }
    return *m_sheet;
}

// Null also for a sheet that is made but not on screen, so callers can use the result as the test
// for a visible window.
TransferSheet* ZentraTransferWindow::publishSheet() const
{
    return m_sheet && m_sheet->isSheetUp() ? m_sheet.get() : nullptr;
}

CancelTransferSheet* ZentraTransferWindow::cancelSheet() const
{
    return m_cancelSheet && m_cancelSheet->isSheetUp() ? m_cancelSheet.get() : nullptr;
}

qvdesktop::AlertSheet* ZentraTransferWindow::replaceSheet() const
{
    return m_replaceSheet && m_replaceSheet->isSheetUp() ? m_replaceSheet.get() : nullptr;
}

qvdesktop::AlertSheet* ZentraTransferWindow::incompleteNoticeSheet() const
{
    return m_noticeSheet && m_noticeSheet->isSheetUp() ? m_noticeSheet.get() : nullptr;
}

// Without a sheet nothing is lost: the lines stay with the controller, and sheet() loads them when
// it makes the table.
void ZentraTransferWindow::reloadNotifications()
{
    if (m_sheet)
        m_sheet->notificationTable()->reload();
}

// The value is kept first and passed on if there is a window; the setters that follow work the
// same way.
void ZentraTransferWindow::setMessage(const wxString& text)
{
    m_message = text;
    if (m_sheet)
        m_sheet->setMessage(text);
}

void ZentraTransferWindow::setProgressAnimating(bool animating)
{
    m_animating = animating;
    if (m_sheet)
        m_sheet->setAnimating(animating);
}

void ZentraTransferWindow::setRetryEnabled(bool enabled)
{
    m_retryEnabled = enabled;
    if (m_sheet)
        m_sheet->retryButton()->Enable(enabled);
}

void ZentraTransferWindow::setCancelEnabled(bool enabled)
{
    m_cancelEnabled = enabled;
    if (m_sheet)
        m_sheet->cancelButton()->Enable(enabled);
}

void ZentraTransferWindow::setDefaultButton(TransferButton button)
{
    m_default = button;
    if (m_sheet)
        m_sheet->setDefault(button);
}

void ZentraTransferWindow::showTransferWindow()
{
    TransferSheet& shown = sheet();
    if (shown.isSheetUp()) {
        shown.Raise();
        return;
    }
    // No end handler is needed, because the buttons report through act and not through the sheet's
    // result.
    shown.beginSheet(qvdesktop::Sheet::EndHandler());
    // sheet() chose the default before the window was on screen; doing it again now puts the focus
    // on a control that is showing.
    shown.setDefault(m_default);
}

void ZentraTransferWindow::hideTransferWindow()
{
    if (!m_sheet)
        return;
    // A question still up on the window goes with it, unanswered.
    if (m_replaceSheet) {
        // Destroy puts off deleting a top-level window, so it is hidden first to leave the screen
        // at once.
        m_replaceSheet->Hide();
        m_replaceSheet->Destroy();
        m_replaceSheet = nullptr;
    }
    TransferSheet* ending = m_sheet.get();
    // The next transfer gets a window of its own; this one goes once the
    // toolkit is done with it.
    m_sheet = nullptr;
    // Stops the timer, so no pulse arrives while the sheet is on its way out.
    ending->setAnimating(false);
    // A sheet that was made but not shown has nothing to end and is destroyed directly.
    if (ending->isSheetUp())
        ending->endSheet(0);
    else
        ending->Destroy();
}

bool ZentraTransferWindow::isTransferWindowVisible()
{
    return publishSheet() != nullptr;
}

wxWindow* ZentraTransferWindow::transferWindow()
{
    return publishSheet();
}

// Cancel pressed again raises the question already up. A new one needs the publish window as its
// parent, so without that window nothing is asked.
void ZentraTransferWindow::showCancelConfirmation()
{
    if (CancelTransferSheet* up = cancelSheet()) {
        up->Raise();
        return;
    }
    TransferSheet* publish = publishSheet();
    if (!publish)
        return;
    auto* confirmation = new CancelTransferSheet(publish, *this, texts());
    m_cancelSheet = confirmation;
    confirmation->beginSheet(qvdesktop::Sheet::EndHandler());
}

// The controller calls this after isCancelConfirmationVisible has said yes.
void ZentraTransferWindow::hideCancelConfirmation()
{
    if (!m_cancelSheet)
        return;
    CancelTransferSheet* ending = m_cancelSheet.get();
    // Cleared before the sheet ends, so a call made while it is ending finds no confirmation and
    // does not end it twice.
    m_cancelSheet = nullptr;
    ending->endSheet(0);
    // Comes after endSheet, when the confirmation no longer holds the publish window disabled.
    refocus();
}

void ZentraTransferWindow::refocus()
{
    // A window disabled under a sheet loses its keyboard focus and does not
    // get it back when enabled again: without a focused control its keys,
    // Escape among them, would reach nothing.
    if (TransferSheet* publish = publishSheet())
        publish->setDefault(m_default);
}

bool ZentraTransferWindow::isCancelConfirmationVisible()
{
    return cancelSheet() != nullptr;
}

void ZentraTransferWindow::showReplaceQuestion(const ReplaceQuestion& question, EndHandler onEnd)
{
    qvdesktop::AlertTexts alert;
    alert.message = question.message;
    alert.informative = question.question;
    alert.defaultButton = question.defaultButton;
    alert.alternateButton = question.alternateButton;
    // The question sits on the publish window if that is up, otherwise on the main window.
    wxWindow* parent = publishSheet();
    qvdesktop::AlertSheet* sheet = qvdesktop::AlertSheet::show(
        parent ? parent : m_mainWindow, alert, [this, onEnd = std::move(onEnd)](int code) {
            // The controller takes 1 as Yes and any other code as a cancel, and ignores an answer
            // whose question number is out of date. A cancel closes the publish window; refocus
            // then finds no sheet and does nothing.
            onEnd(code);
            // Yes goes on uploading in the publish window.
            refocus();
        });
    // Escape answers No, the alternate, as on every alert without Cancel:
    // the form on the service stays as it is.
    m_replaceSheet = sheet;
}

void ZentraTransferWindow::showIncompleteNotice(const TransferWindowTexts& texts,
                                                std::function<void()> onEnd)
{
    // While one notice is up a second request is dropped together with its callback; the first
    // notice keeps its own.
    if (incompleteNoticeSheet())
        return;
    qvdesktop::AlertTexts alert;
    alert.message = texts.incompleteMessage;
    alert.informative = texts.incompleteAdvice;
    alert.defaultButton = texts.ok;
    // Its parent is the main window, because the controller hides the publish window before it
    // asks for this notice.
    m_noticeSheet =
        qvdesktop::AlertSheet::show(m_mainWindow, alert, [onEnd = std::move(onEnd)](int) {
            // Calling an empty std::function would throw.
            if (onEnd)
                onEnd();
        });
}

// CallAfter queues the work on the main window, so it runs after the current event handler has
// returned. Windows may have opened by then, which is why the controller's work checks isUp again.
void ZentraTransferWindow::afterThisEvent(std::function<void()> work)
{
    if (m_mainWindow)
        m_mainWindow->CallAfter(std::move(work));
}

} // namespace qvwindows
