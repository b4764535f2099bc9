#pragma once
// The preferences window and the four notices the export, publish and preview
// roads show before they go on: the errors-and-warnings notice, the
// save-before-export notice, the preview notice and the responsive-theme
// notice. It also keeps the splash window and shows it again as the About
// window.
//
// Main thread only. Free of the GUI library: the window and the notices are
// reached through IPreferencesView, whose wx implementation is
// PreferencesView. Every notice is a non-blocking sheet: a request returns
// once the sheet is up, and the answer comes back later through one of the
// button operations below.
//
// Each check box is stored at once in the program settings of the shared
// settings store (SettingsAdapter). The notices' "do not show again" boxes
// store the same settings, inverted.

#include "AppShell.h"
#include "ProjectTypes.h"

#include <wx/string.h>

#include <functional>
#include <memory>

class ProjectManager;
class wxWindow;

namespace qvwindows {

class PreferencesControl;
class TWSplashWindow;

// The four boxes of the preferences window; true means ticked.
struct PreferencesBoxes {
    bool showPreview = true;
    bool showSaveAlert = true;
    bool showResponsiveThemeAlert = true;
    bool generateLogFile = false;
};

// The texts and state of the errors-and-warnings notice.
struct ErrorsNotice {
    wxString heading;
    wxString message;
    bool continueEnabled = true;
};

// The texts of the save-before-export notice.
struct SaveNotice {
    wxString heading;
    wxString explanation;
};

// The texts of a plain alert: the message, the explanation below it and the
// one button.
struct PreferencesAlert {
    wxString message;
    wxString informative;
    wxString button;
};

// What the preferences controller shows. Every `begin...` opens a sheet that
// does not wait; a second `begin...` of a notice that is still up brings that
// sheet forward with the new content instead of opening another one.
class IPreferencesView {
public:
    virtual ~IPreferencesView() = default;

    // The controller the view's controls report to; null once it has gone.
    virtual void setController(PreferencesControl* controller) = 0;

    // --- the preferences window --------------------------------------------
    virtual void setBoxes(const PreferencesBoxes& boxes) = 0;
    virtual void setOpenLogEnabled(bool enabled) = 0;
    virtual void showPreferencesWindow() = 0;
    // An alert sheet with the warning icon on the preferences window.
    virtual void showPreferencesAlert(const PreferencesAlert& alert) = 0;

    // --- the notices --------------------------------------------------------
    // The preview notice on `parent`, its "do not show again" box cleared.
    virtual void beginPreviewNotice(wxWindow* parent) = 0;
    virtual void endPreviewNotice() = 0;
    // The errors-and-warnings notice on `parent`. The view sizes it by
    // errorsNoticeHeight from its labels, `firstLayout` telling whether this
    // is the first layout of the run; it never cuts off its controls.
    virtual void beginErrorsNotice(wxWindow* parent, const ErrorsNotice& notice,
                                   bool firstLayout) = 0;
    virtual void endErrorsNotice() = 0;
    // The save-before-export notice on `parent`, its box cleared.
    virtual void beginSaveNotice(wxWindow* parent, const SaveNotice& notice) = 0;
    virtual void endSaveNotice() = 0;
    // The responsive-theme notice on the application's key window, its box
    // cleared.
    virtual void beginResponsiveNotice() = 0;
    virtual void endResponsiveNotice() = 0;
};

// The height rule of the errors-and-warnings notice: the fixed label, the
// heading and the message one above the other, 100 for the buttons and the
// margins, and 16 more the first time the notice is laid out in a run.
int errorsNoticeHeight(int fixedLabelHeight, int headingHeight, int messageHeight,
                       bool firstLayout);

class PreferencesControl : public qvdesktop::IPreferencesControl {
public:
    // Opens the settings window on the panel for the flags, to resume the
    // action when it closes (the application controller's
    // showSettingsPanelFromAlert).
    using SettingsFromAlert = std::function<void(int flags, int afterSave)>;

    explicit PreferencesControl(std::unique_ptr<IPreferencesView> view);
    ~PreferencesControl() override;
    PreferencesControl(const PreferencesControl&) = delete;
    PreferencesControl& operator=(const PreferencesControl&) = delete;

    // Stores the three (the splash is owned from now on and may be null),
    // fills the boxes from the settings and enables the open-log button
    // exactly when "qvlog.txt" exists in the log folder now.
    void setManager(ProjectManager* manager, std::unique_ptr<TWSplashWindow> splash,
                    SettingsFromAlert showSettingsFromAlert);

    // --- the preferences window -------------------------------------------
    // The three notice boxes read again (not the log box), then the window.
    void showWindow();
    void enableShowPreview(bool on);
    void enableShowSave(bool on);
    void enableShowResponsive(bool on);
    // Stores the logging preference; the first change of a run tells the
    // user it takes effect at the next start.
    void enableGenerateLogFile(bool on);
    // Opens the log folder in the file manager.
    void openLogFile();
    // The About item: the splash with its Close button and no timer.
    void showSplash();

    // --- the preview notice ---------------------------------------------------
    void showAlertPreview(wxWindow* window, const wxString& browserPath) override;
    void doPreview();
    void cancelPreview();
    // The notice's box: ticked means do not show the notice again.
    void enableAlertPreview(bool doNotShow);

    // --- the errors-and-warnings notice ----------------------------------------
    void showAlerErrorsAndWarnings(wxWindow* window, int flags, int afterSave) override;
    // The message for the problem flags, in the notice's fixed order.
    wxString setMessageForCode(unsigned flags);
    // The payment problems (PAYCHECK_*) in the settings window's words.
    wxString paymentProblemText(unsigned problems);
    // The rules of ticked mailing lists that can hold for no visitor, as
    // the last export or publish request found them, each named.
    wxString listRulesText();
    // The message of an e-mail begun but not finished (the notification or
    // the confirmation), naming what the form's settings lack.
    wxString incompleteEmailText(bool notification);
    // Whether Continue may go on with the action despite the flags.
    static bool continueEnabled(int flags, int afterSave);
    void doContinueAction();
    void cancelExport();
    void showSettingsWhenExport();

    // --- the save-before-export notice -----------------------------------------
    // `afterSave` is the action of the request: 7 or 10 (an export), 9 (the
    // automated export) or 8 (a publish); Save saves with it.
    void showAlertSave(wxWindow* window, int afterSave);
    void continueSave();
    void cancelSave();
    void enableAlertSave(bool doNotShow);

    // --- the responsive-theme notice ---------------------------------------
    void showAlertResponsive();
    void enableAlertResponsive(bool doNotShow);
    void closeAlertResponsive();
    void openResponsiveArticle();

    // --- state, for the views and the tests ----------------------------------
    const PreferencesBoxes& boxes() const { return m_boxes; }
    bool openLogEnabled() const { return m_openLogEnabled; }
    int action() const { return alertAction; }
    int flags() const { return iflags; }
    bool isExport() const { return bIsExport; }
    bool isAutomatedExport() const { return bIsAutomatedExport; }
    wxString lastBrowserPath() const { return _lastBrowserPath; }
    bool previewNoticeUp() const { return m_previewUp; }
    bool errorsNoticeUp() const { return m_errorsUp; }
    bool saveNoticeUp() const { return m_saveUp; }
    bool responsiveNoticeUp() const { return m_responsiveUp; }
    TWSplashWindow* splash() const { return m_splash.get(); }
    // The address of the help article on responsive themes.
    static wxString responsiveArticleAddress();

private:
    wxString text(int code) const;
    PreferencesBoxes storedBoxes() const;
    // Shows the stored state again after a write the store refused.
    void stored(bool ok, const char* what);

    std::unique_ptr<IPreferencesView> m_view;
    ProjectManager* m_manager = nullptr;
    std::unique_ptr<TWSplashWindow> m_splash;
    SettingsFromAlert m_showSettingsFromAlert;

    PreferencesBoxes m_boxes;
    bool m_openLogEnabled = false;
    // The restart notice of the log box is still due in this run.
    bool bShowLogAlert = true;
    // The errors-and-warnings notice has been laid out before in this run.
    bool bAlertFirstTime = false;

    // The action and the problem flags of the errors-and-warnings notice.
    int alertAction = 0;
    int iflags = 0;
    bool bIsExport = false;
    bool bIsAutomatedExport = false;
    int m_saveAction = 0;
    wxString _lastBrowserPath;

    bool m_previewUp = false;
    bool m_errorsUp = false;
    bool m_saveUp = false;
    bool m_responsiveUp = false;
};

} // namespace qvwindows
