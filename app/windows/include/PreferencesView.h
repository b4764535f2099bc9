#pragma once
// The preferences window and the notices, as wx windows: a thin view of
// PreferencesControl. The window is a modeless dialog over the main window;
// each notice is a non-blocking sheet (qvdesktop::Sheet) whose buttons and
// box report to the controller, and Escape cancels it.
//
// Main thread only. The windows belong to the toolkit; the view keeps weak
// references to them and destroys those still there when it goes. A button
// pressed after the controller has gone does nothing.

#include "PreferencesControl.h"

#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>

class wxButton;
class wxCheckBox;
class wxDialog;
class wxWindow;

namespace qvdesktop {
class Sheet;
} // namespace qvdesktop

namespace qvwindows {

class PreferencesView : public IPreferencesView {
public:
    // `mainWindow` is the parent of the preferences window and of the
    // responsive-theme notice when no window is key; not owned.
    explicit PreferencesView(wxWindow* mainWindow);
    ~PreferencesView() override;
    PreferencesView(const PreferencesView&) = delete;
    PreferencesView& operator=(const PreferencesView&) = delete;

    void setController(PreferencesControl* controller) override;
    void setBoxes(const PreferencesBoxes& boxes) override;
    void setOpenLogEnabled(bool enabled) override;
    void showPreferencesWindow() override;
    void showPreferencesAlert(const PreferencesAlert& alert) override;
    void beginPreviewNotice(wxWindow* parent) override;
    void endPreviewNotice() override;
    void beginErrorsNotice(wxWindow* parent, const ErrorsNotice& notice, bool firstLayout) override;
    void endErrorsNotice() override;
    void beginSaveNotice(wxWindow* parent, const SaveNotice& notice) override;
    void endSaveNotice() override;
    void beginResponsiveNotice() override;
    void endResponsiveNotice() override;

    // --- for the tests of the windows -------------------------------------
    wxDialog* preferencesWindow() const { return m_window.get(); }
    wxCheckBox* box(int index) const; // 0 preview, 1 save, 2 responsive, 3 log
    wxButton* openLogButton() const { return m_openLog; }
    qvdesktop::Sheet* alert() const { return m_alert.get(); }
    qvdesktop::Sheet* previewNotice() const { return m_preview.get(); }
    qvdesktop::Sheet* errorsNotice() const { return m_errors.get(); }
    qvdesktop::Sheet* saveNotice() const { return m_save.get(); }
    qvdesktop::Sheet* responsiveNotice() const { return m_responsive.get(); }

    // What a notice's buttons reach: the controller while there is one.
    struct Link {
        PreferencesControl* controller = nullptr;
    };

private:
    void buildWindow();
    void showResponsiveNotice();

    wxWeakRef<wxWindow> m_mainWindow;
    std::shared_ptr<Link> m_link;
    PreferencesBoxes m_boxes;
    bool m_openLogEnabled = false;

    wxWeakRef<wxDialog> m_window;
    wxCheckBox* m_boxControls[4] = {nullptr, nullptr, nullptr, nullptr};
    wxButton* m_openLog = nullptr;

    wxWeakRef<qvdesktop::Sheet> m_alert;
    wxWeakRef<qvdesktop::Sheet> m_preview;
    wxWeakRef<qvdesktop::Sheet> m_errors;
    wxWeakRef<qvdesktop::Sheet> m_save;
    wxWeakRef<qvdesktop::Sheet> m_responsive;
    // The responsive notice waits a double click's time before it comes up.
    wxTimer m_responsiveWait;
};

} // namespace qvwindows
