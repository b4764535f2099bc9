/*
 * Shows the preferences dialog, its alert and the notice sheets, and passes what the user does in
 * them to a controller. The dialog is built on first show and then only hidden, while a notice
 * gets a new sheet whenever none is up; beginning one that is still up refreshes and raises it.
 * Event handlers hold a shared link rather than the view, so clearing the link's controller
 * silences them together. The view also keeps the last box values and the log button's state, so
 * the setters may be called before the dialog exists. The responsive notice alone waits on a timer
 * before it appears.
 */
#include "PreferencesView.h"

#include "PreferencesNotices.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

namespace qvwindows {

namespace {

const int kMargin = 12;
// The toolkit's usual double-click time, when the desktop names none.
const int kDoubleClickMilliseconds = 400;

// Does nothing once the link has no controller. The handlers share ownership of the link, so this
// test stays valid even when an event arrives after the view is gone.
template <typename Action>
void withController(const PreferencesLink& link, Action action)
{
    if (link && link->controller)
        action(*link->controller);
}

// Ends a sheet still up; its end handler tells the controller.
void endIfUp(qvdesktop::Sheet* sheet)
{
    // Null or already ended sheets are passed over, so the end methods can be called at any time
    // and more than once. The code passed on does not matter to the notices: their end handlers
    // ignore it.
    if (sheet && sheet->isSheetUp())
        sheet->endSheet(qvdesktop::AlertDefaultReturn);
}

void destroyWindow(wxWindow* window)
{
    // Destroy on a top-level window may delete it only later, from the idle loop, so its handlers
    // can still run after this returns. A window already on its way out must not be destroyed
    // again.
    if (window && !window->IsBeingDeleted())
        window->Destroy();
}

} // namespace

PreferencesView::PreferencesView(wxWindow* mainWindow)
    : m_mainWindow(mainWindow), m_link(std::make_shared<Link>())
{
    // This handler captures the view itself, not the link, so the timer must not fire once the
    // view is being destroyed; the destructor stops it first.
    m_responsiveWait.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { showResponsiveNotice(); });
}

PreferencesView::~PreferencesView()
{
    m_responsiveWait.Stop();
    // Cleared before the windows go, so anything a sheet still reports while it is torn down finds
    // no controller.
    m_link->controller = nullptr;
    destroyWindow(m_alert.get());
    destroyWindow(m_preview.get());
    destroyWindow(m_errors.get());
    destroyWindow(m_save.get());
    destroyWindow(m_responsive.get());
    // Last, because the alert, and a notice too, may have this window as its parent.
    destroyWindow(m_window.get());
}

void PreferencesView::setController(PreferencesControl* controller)
{
    // Written into the shared link, so a dialog or sheet that is already open follows the change
    // at once; null disconnects them.
    m_link->controller = controller;
}

wxCheckBox* PreferencesView::box(int index) const
{
    // Null until the dialog has been built; the valid indexes are 0 to 3, in the order buildWindow
    // fills them.
    if (!m_window || index < 0 || index > 3)
        return nullptr;
    return m_boxControls[index];
}

// ---------------------------------------------------------------------------
// The preferences window

void PreferencesView::buildWindow()
{
    auto* window = new wxDialog(m_mainWindow.get(), wxID_ANY, _("Preferences"), wxDefaultPosition,
                                wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    m_window = window;
    PreferencesLink link = m_link;

    auto* notices = new wxStaticBoxSizer(wxVERTICAL, window, _("Notices"));
    wxWindow* noticesBox = notices->GetStaticBox();
    // The index is a contract with setBoxes and box(): 0 preview, 1 save, 2 responsive, 3
    // diagnostic log. Reordering the controls means changing all of them.
    m_boxControls[0] =
        new wxCheckBox(noticesBox, wxID_ANY, _("Show the preview notice before a preview"));
    m_boxControls[1] = new wxCheckBox(noticesBox, wxID_ANY,
                                      _("Show the save notice before an export or a publish"));
    m_boxControls[2] =
        new wxCheckBox(noticesBox, wxID_ANY, _("Show the notice about responsive themes"));
    for (int i = 0; i < 3; ++i)
        notices->Add(m_boxControls[i], 0, wxALL, 6);

    auto* diagnostics = new wxStaticBoxSizer(wxVERTICAL, window, _("Diagnostic log"));
    wxWindow* diagnosticsBox = diagnostics->GetStaticBox();
    m_boxControls[3] = new wxCheckBox(diagnosticsBox, wxID_ANY, _("Write a diagnostic log"));
    diagnostics->Add(m_boxControls[3], 0, wxLEFT | wxRIGHT | wxTOP, 6);
    auto* hint = new wxStaticText(diagnosticsBox, wxID_ANY,
                                  _("A change takes effect the next time the application starts."));
    diagnostics->Add(hint, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    m_openLog = new wxButton(diagnosticsBox, wxID_ANY, _("Open Log Folder"));
    diagnostics->Add(m_openLog, 0, wxALL, 6);

    auto* close = new wxButton(window, wxID_CLOSE, _("Close"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(close);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(notices, 0, wxALL | wxEXPAND, kMargin);
    column->Add(diagnostics, 0, wxLEFT | wxRIGHT | wxEXPAND, kMargin);
    column->Add(buttons, 0, wxALL | wxEXPAND, kMargin);
    window->SetSizerAndFit(column);
    close->SetDefault();
    // Escape acts as a click on Close, so it hides the dialog by the same handler.
    window->SetEscapeId(wxID_CLOSE);

    m_boxControls[0]->Bind(wxEVT_CHECKBOX, [link](wxCommandEvent& event) {
        withController(link,
                       [&](PreferencesControl& c) { c.enableShowPreview(event.IsChecked()); });
    });
    m_boxControls[1]->Bind(wxEVT_CHECKBOX, [link](wxCommandEvent& event) {
        withController(link, [&](PreferencesControl& c) { c.enableShowSave(event.IsChecked()); });
    });
    m_boxControls[2]->Bind(wxEVT_CHECKBOX, [link](wxCommandEvent& event) {
        withController(link,
                       [&](PreferencesControl& c) { c.enableShowResponsive(event.IsChecked()); });
    });
    m_boxControls[3]->Bind(wxEVT_CHECKBOX, [link](wxCommandEvent& event) {
        withController(link,
                       [&](PreferencesControl& c) { c.enableGenerateLogFile(event.IsChecked()); });
    });
    m_openLog->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](PreferencesControl& c) { c.openLogFile(); });
    });
    // The window is kept for the next time: closing only hides it.
    close->Bind(wxEVT_BUTTON, [window](wxCommandEvent&) { window->Hide(); });
    window->Bind(wxEVT_CLOSE_WINDOW, [window](wxCloseEvent& event) {
        // A close that cannot be vetoed is left to the default handling; vetoing is possible only
        // for the others.
        if (!event.CanVeto()) {
            event.Skip();
            return;
        }
        event.Veto();
        window->Hide();
    });
}

void PreferencesView::setBoxes(const PreferencesBoxes& boxes)
{
    // Stored before the window check, so values that arrive before the dialog is built are not
    // lost: showPreferencesWindow applies them.
    m_boxes = boxes;
    if (!m_window)
        return;
    // SetValue sends no checkbox event, so filling the boxes does not call the controller back.
    m_boxControls[0]->SetValue(boxes.showPreview);
    m_boxControls[1]->SetValue(boxes.showSaveAlert);
    m_boxControls[2]->SetValue(boxes.showResponsiveThemeAlert);
    m_boxControls[3]->SetValue(boxes.generateLogFile);
}

void PreferencesView::setOpenLogEnabled(bool enabled)
{
    m_openLogEnabled = enabled;
    if (m_window)
        m_openLog->Enable(enabled);
}

void PreferencesView::showPreferencesWindow()
{
    // Centred only when built; later shows leave the dialog where the user moved it.
    if (!m_window) {
        buildWindow();
        m_window->CentreOnParent();
    }
    // A click changes the control but not m_boxes, so each show puts back the values last given to
    // setBoxes.
    setBoxes(m_boxes);
    setOpenLogEnabled(m_openLogEnabled);
    m_window->Show();
    m_window->Raise();
    m_boxControls[0]->SetFocus();
}

void PreferencesView::showPreferencesAlert(const PreferencesAlert& alert)
{
    wxWindow* parent = m_window ? static_cast<wxWindow*>(m_window.get()) : m_mainWindow.get();
    auto* sheet = new IconAlertSheet(parent, alert);
    m_alert = sheet;
    // An empty end handler: the controller is not told when the alert closes.
    sheet->beginSheet(qvdesktop::Sheet::EndHandler());
}

// ---------------------------------------------------------------------------
// The notices

void PreferencesView::beginPreviewNotice(wxWindow* parent)
{
    auto* sheet = dynamic_cast<PreviewNoticeSheet*>(m_preview.get());
    // A second sheet would replace the pointer in m_preview and leave the first out of
    // endPreviewNotice's reach, so one that is up is reused.
    if (sheet && sheet->isSheetUp()) {
        sheet->reset();
        sheet->Raise();
        return;
    }
    sheet = new PreviewNoticeSheet(parent ? parent : m_mainWindow.get(), m_link);
    m_preview = sheet;
    sheet->reset();
    PreferencesLink link = m_link;
    // Runs however the sheet ends. Even endPreviewNotice comes through here, by way of endSheet,
    // and so calls cancelPreview.
    sheet->beginSheet(
        [link](int) { withController(link, [](PreferencesControl& c) { c.cancelPreview(); }); });
}

void PreferencesView::endPreviewNotice()
{
    endIfUp(m_preview.get());
}

void PreferencesView::beginErrorsNotice(wxWindow* parent, const ErrorsNotice& notice,
                                        bool firstLayout)
{
    auto* sheet = dynamic_cast<ErrorsNoticeSheet*>(m_errors.get());
    if (sheet && sheet->isSheetUp()) {
        sheet->setNotice(notice, firstLayout);
        sheet->Raise();
        return;
    }
    sheet = new ErrorsNoticeSheet(parent ? parent : m_mainWindow.get(), m_link);
    m_errors = sheet;
    // The texts go in before the sheet begins, so its height is settled when it appears.
    sheet->setNotice(notice, firstLayout);
    PreferencesLink link = m_link;
    sheet->beginSheet(
        [link](int) { withController(link, [](PreferencesControl& c) { c.cancelExport(); }); });
}

void PreferencesView::endErrorsNotice()
{
    endIfUp(m_errors.get());
}

void PreferencesView::beginSaveNotice(wxWindow* parent, const SaveNotice& notice)
{
    auto* sheet = dynamic_cast<SaveNoticeSheet*>(m_save.get());
    if (sheet && sheet->isSheetUp()) {
        sheet->setNotice(notice);
        sheet->Raise();
        return;
    }
    sheet = new SaveNoticeSheet(parent ? parent : m_mainWindow.get(), m_link);
    m_save = sheet;
    sheet->setNotice(notice);
    PreferencesLink link = m_link;
    sheet->beginSheet(
        [link](int) { withController(link, [](PreferencesControl& c) { c.cancelSave(); }); });
}

void PreferencesView::endSaveNotice()
{
    endIfUp(m_save.get());
}

void PreferencesView::beginResponsiveNotice()
{
    auto* sheet = dynamic_cast<ResponsiveNoticeSheet*>(m_responsive.get());
    if (sheet && sheet->isSheetUp()) {
        sheet->reset();
        sheet->Raise();
        return;
    }
    // The click that chose the theme in the themes browser may be the first
    // of a double click: the second must reach the browser, which closes,
    // not find it disabled under the notice and take the keyboard from it.
    if (m_responsiveWait.IsRunning())
        return;
    const int doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    // A metric the desktop does not give comes back as -1, which selects 400 ms; a reported 250 is
    // used as it is. Requests during the wait do not restart it.
    m_responsiveWait.StartOnce(doubleClick > 0 ? doubleClick : kDoubleClickMilliseconds);
}

void PreferencesView::showResponsiveNotice()
{
    // On the window the user works in; the main window when none is active.
    wxWindow* parent = wxGetActiveWindow();
    if (parent)
        parent = wxGetTopLevelParent(parent);
    if (!parent || !parent->IsShown())
        parent = m_mainWindow.get();
    // No test for a sheet already up is needed: the timer starts only after beginResponsiveNotice
    // found none.
    auto* sheet = new ResponsiveNoticeSheet(parent, m_link);
    m_responsive = sheet;
    sheet->reset();
    PreferencesLink link = m_link;
    sheet->beginSheet([link](int) {
        withController(link, [](PreferencesControl& c) { c.closeAlertResponsive(); });
    });
}

void PreferencesView::endResponsiveNotice()
{
    // Without this, a notice ended during the wait would still appear when the timer fires.
    m_responsiveWait.Stop();
    endIfUp(m_responsive.get());
}

} // namespace qvwindows
