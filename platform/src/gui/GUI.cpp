// GUI: the operations that go to the application controller, the hand-over
// of the worker thread's reports, and the shared helpers. The page calls are
// in GUIPage.cpp.

#include "GUI.h"

#include "MyWebView.h"

namespace qvdesktop {

namespace {

// A text as the controller receives it: through its UTF-8 form, so that a
// text UTF-8 cannot carry arrives empty (and is logged once).
wxString ns(const wxString& text)
{
    return fromNative(toNative(text));
}

// The part of a path after its last "/".
wxString lastComponent(const wxString& path)
{
    // Searches from the end. Without a slash the whole text is the name; a path that ends in "/"
    // gives the empty text, so exportedFolderText strips trailing slashes before it calls this.
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
}

} // namespace

// Keeps references, not copies: the controller and the hand-over must both outlive every call made
// through this object. The window and the web view come later, through setInterface.
GUI::GUI(IAppController& controller, MainThread& mainThread)
    : m_controller(controller), m_mainThread(mainThread)
{
}

// Holds no resource. The references to the window and the web view are weak,
// and the hand-over drops queued work once it is shut down, so deleting GUI
// after the windows and after MainThread::shutdown() is safe.
GUI::~GUI() = default;

// Until this has run there is no web view for page() to return, so the page setters do nothing and
// the page getters answer with the empty text. The references are replaced together, and a call
// from another thread leaves both as they were.
void GUI::setInterface(wxWindow* window, MyWebView* webView)
{
    if (!onMainThread("setInterface"))
        return;
    m_window = window;
    m_webView = webView;
}

// The guard for operations that talk to the controller or the page directly. A call from another
// thread is logged and dropped, not queued for later, so each caller must return at once, with a
// neutral value if it has a result. The operation text serves the log line alone.
bool GUI::onMainThread(const char* operation) const
{
    if (MainThread::isMainThread())
        return true;
    systemLog(wxString("GUI::") + operation + " called off the main thread: ignored");
    return false;
}

// The route for operations that a worker thread may call: the work runs on the main thread while
// the caller waits. False means that the work was refused because of the shutdown. The display
// methods ignore that result, so the log line is the one trace of a lost window or message.
bool GUI::handOver(const char* operation, const std::function<void()>& work)
{
    if (m_mainThread.perform(work))
        return true;
    systemLog(wxString("GUI::") + operation + ": not shown, the application is shutting down");
    return false;
}

// Builds the folder name shown after an export. With the suffix "_x", "/tmp/Order.qv/" first loses
// its slash; the name is then "Order.qv" with its dot at 5, and the 13 characters are cut to 13 -
// (8 - 5) = 10, which gives "/tmp/Order_x". It uses no member, so work handed to the main thread
// can call it without capturing the GUI object.
wxString GUI::exportedFolderText(const wxString& path, const wxString& suffix)
{
    wxString stem = path;
    // Stopping at one character keeps the root "/" from becoming the empty text.
    while (stem.length() > 1 && stem.EndsWith("/"))
        stem.RemoveLast();
    // Only the extensions of the files the folder is named after: the core
    // hands most paths over without one, and a project name may itself hold
    // a dot ("Order.v2") that is part of the folder's name.
    const wxString name = lastComponent(stem);
    // The dot is looked for in the last component, not in the whole path, so a dot in a parent
    // folder such as "/my.html/Order" cuts nothing.
    const int dot = name.Find('.', true);
    // Position 0 is left out so that a name like ".qv" stays whole instead of shrinking to
    // nothing; a name without a dot gives -1 and is skipped too.
    if (dot > 0) {
        const wxString extension = name.Mid(static_cast<size_t>(dot) + 1);
        // The comparison is case-sensitive: "Order.QV" keeps its ending.
        if (extension == "qv" || extension == "html" || extension == "htm")
            stem.Truncate(stem.length() - (name.length() - static_cast<size_t>(dot)));
    }
    return stem + suffix;
}

// ---------------------------------------------------------------------------
// Panels

void GUI::displayOpenProject()
{
    if (onMainThread("displayOpenProject"))
        m_controller.openDoc();
}

// The step to take after saving travels to the controller as a plain number, so the values of
// AfterSave must agree with what the controller expects.
void GUI::displaySaveProject(const wxString& proposedName, AfterSave afterSave)
{
    if (onMainThread("displaySaveProject"))
        m_controller.saveDoc(static_cast<int>(afterSave), ns(proposedName));
}

void GUI::displayOpenTheme()
{
    if (onMainThread("displayOpenTheme"))
        m_controller.openTheme();
}

void GUI::displayDirForExport(AfterSave afterSave)
{
    if (onMainThread("displayDirForExport"))
        m_controller.showDirExport(static_cast<int>(afterSave));
}

void GUI::displayImportEmail(bool isNotification)
{
    if (onMainThread("displayImportEmail"))
        m_controller.openImportFromTLV(isNotification);
}

// ---------------------------------------------------------------------------
// Result windows: any thread, shown on the main thread while the caller waits

void GUI::displayColorboxExportWin(const wxString& html, const wxString& head, const wxString& path,
                                   const ExportType& type)
{
    // The texts are converted on the calling thread, before the hand-over, and the work holds its
    // own copies of them.
    const wxString body = ns(html);
    const wxString headCode = ns(head);
    const wxString folder = ns(path);
    // The kind arrives by reference; its value is taken here, so the work does not depend on the
    // caller's variable.
    const int kind = static_cast<int>(type);
    // A local reference lets the work capture the controller itself and not the GUI object.
    IAppController& controller = m_controller;
    handOver("displayColorboxExportWin", [&controller, body, headCode, folder, kind]() {
        // The kind chooses the window's texts and layout: stored first.
        controller.setExporType(kind);
        // The suffix is asked for inside the work, and not with the conversions above, because the
        // controller is to be used on the main thread. Note the order in the call that follows:
        // the controller takes the head code before the body, the reverse of this method's
        // parameters.
        const wxString text = exportedFolderText(folder, ns(controller.getFolderNameExported()));
        controller.showColorboxExportWin(headCode, body, text);
    });
}

void GUI::displayAutomatedExportWin(const wxString& html, const wxString& head,
                                    const wxString& path)
{
    const wxString body = ns(html);
    const wxString headCode = ns(head);
    const wxString folder = ns(path);
    IAppController& controller = m_controller;
    // Unlike the colorbox window, this one stores no export kind in the controller first.
    handOver("displayAutomatedExportWin", [&controller, body, headCode, folder]() {
        const wxString text = exportedFolderText(folder, ns(controller.getFolderNameExported()));
        controller.showAutomatedExportSuccessWin(headCode, body, text);
    });
}

void GUI::displayZentraPublishWin(const wxString& code, const wxString& address)
{
    const wxString embed = ns(code);
    const wxString url = ns(address);
    IAppController& controller = m_controller;
    handOver("displayZentraPublishWin",
             [&controller, embed, url]() { controller.showZentraPublishWin(embed, url); });
}

// Unlike the other result windows, this one is not handed over: called from a worker thread it is
// logged and not shown.
void GUI::displayManualIFrameExportWin(const wxString& code, const wxString& folder,
                                       const wxString& projectFileName)
{
    if (!onMainThread("displayManualIFrameExportWin"))
        return;
    wxString path = ns(folder);
    // An empty folder gets no slash, as "/Order.qv" would name a file in the root. The folder
    // "/srv/out" with the file "Order.qv" gives "/srv/out/Order.qv", from which exportedFolderText
    // drops the extension before it adds the suffix.
    if (!path.empty() && !path.EndsWith("/"))
        path += "/";
    path += ns(projectFileName);
    const wxString text = exportedFolderText(path, ns(m_controller.getFolderNameExported()));
    m_controller.showManualIFrameExportWin(ns(code), text);
}

// ---------------------------------------------------------------------------
// Save-before notices, alerts and notices

void GUI::displaySaveBeforeManualExport(bool saved)
{
    if (onMainThread("displaySaveBeforeManualExport"))
        m_controller.showSaveBeforeManualExport(saved);
}

void GUI::displaySaveBeforeManualIFrameExport(bool saved)
{
    if (onMainThread("displaySaveBeforeManualIFrameExport"))
        m_controller.showSaveBeforeManualIFrameExport(saved);
}

void GUI::displaySaveBeforeAutomatedExport(bool saved)
{
    if (onMainThread("displaySaveBeforeAutomatedExport"))
        m_controller.showSaveBeforeAutomatedExport(saved);
}

void GUI::displaySaveBeforeZentraPublish(bool saved)
{
    if (onMainThread("displaySaveBeforeZentraPublish"))
        m_controller.showSaveBeforeZentraPublish(saved);
}

void GUI::displayAlertPreview(const wxString& browser)
{
    if (!onMainThread("displayAlertPreview"))
        return;
    // The controller may have no preferences control; the alert is then skipped without a log
    // line. The parent window may be null as well, since the reference to it is weak.
    if (IPreferencesControl* preferences = m_controller.preferencesControl())
        preferences->showAlertPreview(m_window.get(), ns(browser));
}

void GUI::displayErrorsAndWarningAlert(int flags, const AfterSave& afterSave)
{
    if (!onMainThread("displayErrorsAndWarningAlert"))
        return;
    // The flags pass through unchanged. When there is no preferences control the caller is not
    // told, so it cannot take a return from here as proof that the alert was shown.
    if (IPreferencesControl* preferences = m_controller.preferencesControl())
        preferences->showAlerErrorsAndWarnings(m_window.get(), flags, static_cast<int>(afterSave));
}

void GUI::displayNotExistsProject()
{
    if (onMainThread("displayNotExistsProject"))
        m_controller.displaysNotExistsProject();
}

void GUI::displayProjectChanged(const wxString& path, const wxString& fileName, AfterSave afterSave,
                                bool gone)
{
    if (onMainThread("displayProjectChanged"))
        m_controller.showProjectChanged(ns(path), ns(fileName), static_cast<int>(afterSave), gone);
}

void GUI::displayAlert(const wxString& text)
{
    if (onMainThread("displayAlert"))
        m_controller.displayAlert(ns(text));
}

void GUI::displayOpenThemeNotFound(const wxString& themePath)
{
    if (onMainThread("displayOpenThemeNotFound"))
        m_controller.openThemeNotFound(ns(themePath));
}

void GUI::displayNewsLetterMessage(const wxString& title, const wxString& text,
                                   const bool& onFields)
{
    const wxString t = ns(title);
    const wxString message = ns(text);
    // Copied out of the reference for the same reason as the export kind: the work captures a
    // value, not the caller's variable.
    const bool fields = onFields;
    IAppController& controller = m_controller;
    handOver("displayNewsLetterMessage", [&controller, t, message, fields]() {
        controller.showNewsLetterLogginAlert(t, message, fields);
    });
}

void GUI::displayResponsiveAlert()
{
    if (onMainThread("displayResponsiveAlert"))
        m_controller.displayResponsiveAlert();
}

// ---------------------------------------------------------------------------
// The window and its menus

void GUI::exit()
{
    // A call from another thread does not end the application later; it is dropped like the
    // others.
    if (onMainThread("exit"))
        m_controller.exit();
}

void GUI::sendToDock()
{
    if (onMainThread("sendToDock"))
        m_controller.sendToDock();
}

void GUI::projectToRecentsMenu(const wxString& path, int id)
{
    if (onMainThread("projectToRecentsMenu"))
        m_controller.projectToRecentsMenu(ns(path), id);
}

void GUI::setWinTitle(const wxString& title, const wxString& path)
{
    if (onMainThread("setWinTitle"))
        m_controller.setWinTitle(ns(title), ns(path));
}

void GUI::cleanRecentsMenu()
{
    if (onMainThread("cleanRecentsMenu"))
        m_controller.cleanRecentsMenu();
}

void GUI::revertUndoBeforeSave()
{
    if (onMainThread("revertUndoBeforeSave"))
        m_controller.showRevertUndoBeforeSave();
}

void GUI::thereisChanges(bool changed)
{
    if (onMainThread("thereisChanges"))
        m_controller.thereisChanges(changed);
}

void GUI::templateToTemplatesMenu(const wxString& path, const wxString& toolTip,
                                  bool isPaymentTemplate)
{
    if (onMainThread("templateToTemplatesMenu"))
        m_controller.templateToTemplatesMenu(ns(path), ns(toolTip), isPaymentTemplate);
}

void GUI::openLastTemplate()
{
    if (onMainThread("openLastTemplate"))
        m_controller.openLastTemplate();
}

void GUI::updateThemeBrowserSelectedTheme()
{
    if (onMainThread("updateThemeBrowserSelectedTheme"))
        m_controller.updateThemeBrowserSelectedTheme();
}

// ---------------------------------------------------------------------------
// The settings window's email panel

void GUI::clearTLVTemplates(bool isNotification)
{
    if (onMainThread("clearTLVTemplates"))
        m_controller.clearTLVTemplates(isNotification);
}

void GUI::tlvTemplateToSettings(const wxString& key, const wxString& path,
                                const wxString& displayName, bool isNotification)
{
    // The controller takes the path first and the key second.
    if (onMainThread("tlvTemplateToSettings"))
        m_controller.tlvTemplateToSettings(ns(path), ns(key), ns(displayName), isNotification);
}

void GUI::setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                           bool isNotification)
{
    if (onMainThread("setEmailTemplate"))
        m_controller.setEmailTemplate(ns(key), ns(html), isFromTLV, isNotification);
}

// ---------------------------------------------------------------------------
// Queries answered by the controller and the bundle

wxString GUI::getPathFromDrag()
{
    if (!onMainThread("getPathFromDrag"))
        return wxString();
    return ns(m_controller.pathFromDrag());
}

// Relies on getPathFromDrag for the thread check, so a call from another thread is logged under
// that name and gives the empty text. A dragged "/tmp/Order.qv" gives "Order.qv".
wxString GUI::getFilenameFromDrag()
{
    return lastComponent(getPathFromDrag());
}

int GUI::getIdProject()
{
    // The 0 returned off the main thread looks the same to the caller as a 0 from the controller;
    // the log line tells them apart.
    if (!onMainThread("getIdProject"))
        return 0;
    return m_controller.getIdProject();
}

// Has no thread check, since neither the controller nor the page is asked.
wxString GUI::getBuildVersion()
{
    return lastVersionPart(bundleVersion());
}

// ---------------------------------------------------------------------------
// Hosting account and publish progress: any thread, applied on the main
// thread while the caller waits

void GUI::applyAccountResult(int code, const wxString& accounts)
{
    // Converted before the hand-over, like the texts of the result windows; the code is a plain
    // number and is captured as it is.
    const wxString text = ns(accounts);
    IAppController& controller = m_controller;
    handOver("applyAccountResult",
             [&controller, code, text]() { controller.applyAccountResult(code, text); });
}

void GUI::startTransfer()
{
    IAppController& controller = m_controller;
    handOver("startTransfer", [&controller]() { controller.startTransfer(); });
}

void GUI::finishedProgress(bool success)
{
    IAppController& controller = m_controller;
    handOver("finishedProgress",
             [&controller, success]() { controller.finishedProgress(success); });
}

void GUI::setMessageProgress(const wxString& text)
{
    const wxString message = ns(text);
    IAppController& controller = m_controller;
    // Each message is a separate hand-over that the caller waits for, so frequent messages slow
    // the worker down to the pace of the main thread.
    handOver("setMessageProgress",
             [&controller, message]() { controller.setMessageProgress(message); });
}

void GUI::setNotification(const wxString& text)
{
    const wxString line = ns(text);
    IAppController& controller = m_controller;
    handOver("setNotification", [&controller, line]() { controller.setNotification(line); });
}

void GUI::confirmReplaceForm()
{
    IAppController& controller = m_controller;
    // Whatever the person chooses does not come back through this call: the work returns nothing,
    // and neither does the method.
    handOver("confirmReplaceForm", [&controller]() { controller.confirmReplaceForm(); });
}

void GUI::diplayMaximunFormsForSlugReached()
{
    IAppController& controller = m_controller;
    handOver("diplayMaximunFormsForSlugReached",
             [&controller]() { controller.showMaximunFormsForSlugReached(); });
}

} // namespace qvdesktop
