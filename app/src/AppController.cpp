// The controller's lifecycle: start-up, files handed over, quit, close and
// termination.

#include "AppController.h"

#include "AppControllerParts.h"
#include "Desktop.h"
#include "ExportFolderChooser.h"
#include "IFileSystem.h"
#include "IGui.h"
#include "PreferencesControl.h"
#include "ProjectManager.h"
#include "ResultWindows.h"
#include "SettingsUI.h"
#include "TWSplashWindow.h"
#include "ThemesBrowserControl.h"
#include "ZentraTransferController.h"

#include <wx/intl.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qvapp {

namespace {

// Stands in for the view once it has gone (the windows are destroyed before
// the termination clean-up): nothing is shown any more.
class NullView : public IAppView {
public:
    wxWindow* mainWindow() override { return nullptr; }
    qvdesktop::MyWebView* webView() override { return nullptr; }
    void bindInterface(IGui*, ProjectManager*, qvdesktop::IEditorController*) override {}
    bool isMainWindowVisible() override { return false; }
    bool isMainWindowKey() override { return false; }
    void showMainWindow() override {}
    void hideMainWindow() override {}
    void setTitle(const wxString&) override {}
    void setRepresentedFile(const wxString&) override {}
    void setDocumentEdited(bool) override {}
    bool formIsEmpty() override { return true; }
    bool keysOnTheirWay() override { return false; }
    void refreshEditor() override {}
    void applyOptionsList(const wxString&, const wxString&) override {}
    void applyBackGroundImage(const wxString&, const wxString&) override {}
    void showAlert(const AlertRequest&, EndHandler) override {}
    void showSavePanel(const wxString&, const wxString&, const wxString&, PanelHandler) override {}
    void showOpenPanel(OpenPanelKind, const wxString&, PanelHandler) override {}
    void showFolderPanel(const wxString&, PanelHandler) override {}
    void clearRecentMenu() override {}
    void addRecentItem(const wxString&, int) override {}
    void addTemplateItem(bool, const wxString&, const wxString&, int) override {}
    void addBrowserItem(const wxString&, const wxString&, const wxString&, int) override {}
    std::unique_ptr<qvwindows::IPreferencesView> createPreferencesView() override
    {
        return nullptr;
    }
    std::unique_ptr<qvwindows::ISplashView> createSplashView() override { return nullptr; }
    void terminate() override {}
};

NullView& nullView()
{
    static NullView view;
    return view;
}

const char* const kLanguage = "en";

} // namespace

AppController::AppController(IAppServices& services, IAppView& view)
    : m_services(services), m_view(&view)
{
}

AppController::~AppController()
{
    applicationWillTerminate();
}

IAppView& AppController::view()
{
    return m_view ? *m_view : nullView();
}

void AppController::detachView()
{
    m_view = nullptr;
    if (m_resultWindows)
        m_resultWindows->detachView();
    if (m_exportFolderChooser)
        m_exportFolderChooser->detachView();
    if (m_transfer)
        m_transfer->detachView();
}

wxString AppController::text(int code)
{
    if (!m_manager)
        return wxString();
    return m_manager->getLocalizedString(static_cast<LocalizationStringsCodes>(code));
}

// ---------------------------------------------------------------------------
// Start-up

void AppController::init()
{
    if (m_manager)
        return;
    // Creating the file system seeds the user data folders; the core needs
    // both interfaces from its first step on.
    m_fileSystem.reset(m_services.createFileSystem(kLanguage));
    removeFoldersOfEndedRuns();
    m_gui.reset(m_services.createGui(*this));
    m_manager.reset(m_services.createManager(m_fileSystem.get(), m_gui.get(), kLanguage));
    m_pathFromDrag.clear();
    m_focusFromSettings = false;
}

void AppController::removeFoldersOfEndedRuns()
{
    // A run that was killed never removed its per-process folder: the
    // working copy of its form, and the staging of a publish, whose server
    // settings hold the database password. It goes at the next start, as it
    // would have gone at that run's end.
    namespace fs = std::filesystem;
    const std::string cache = m_services.applicationCacheFolder();
    if (cache.empty())
        return;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.size() > 9 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long pid = std::stol(name);
        std::error_code kind;
        if (pid == m_services.processId() || m_services.processRunning(pid) ||
            !entry.is_directory(kind) || entry.is_symlink(kind))
            continue;
        std::error_code removal;
        fs::remove_all(entry.path(), removal);
    }
}

void AppController::awakeFromNib()
{
    if (!m_manager)
        return;
    m_isLoaded = false;
    // The splash shows for a moment while the rest starts; the preferences
    // keep it for the About item.
    wxString version;
    wxString build;
    qvwindows::TWSplashWindow::splitBundleVersion(qvdesktop::bundleVersion(), version, build);
    std::unique_ptr<qvwindows::TWSplashWindow> splash = qvwindows::TWSplashWindow::initWithAppData(
        qvwindows::TWSplashWindow::kImageName, version, build, m_manager.get(),
        view().createSplashView());
    if (splash)
        splash->showSplash(1.5);
    // Binding the web view installs the page's "nativeApp" object.
    view().bindInterface(m_gui.get(), m_manager.get(), this);
    setUpSettingsWindow();
    m_settingsUI = std::make_unique<qvdesktop::SettingsUI>(*m_settingsController);
    m_manager->setSettingsUI(m_settingsUI.get());
    m_preferences = std::make_unique<qvwindows::PreferencesControl>(view().createPreferencesView());
    m_preferences->setManager(m_manager.get(), std::move(splash), [this](int flags, int afterSave) {
        showSettingsPanelFromAlert(flags, afterSave);
    });

    // Its window is made when it is first shown.
    m_themesBrowser = std::make_unique<qvwindows::ThemesBrowserControl>(
        *m_manager,
        [this](qvwindows::ThemesBrowserControl& control) {
            return view().createThemesBrowserView(control);
        },
        [this]() { openThemeResourcesFolder(); });

    m_resultWindows =
        std::make_unique<qvwindows::ResultWindows>(*m_manager, view().resultWindowsView());
    m_exportFolderChooser =
        std::make_unique<qvwindows::ExportFolderChooser>(*m_manager, view().exportFolderView());
    // Its question before an export over an earlier one is an alert of ours.
    alerts();
    m_exportFolderChooser->setAlertsView(m_alertsView.get());
    recentMenu();
    m_manager->initOptionsListMap();
    m_manager->initTimeZonesMap();
    m_manager->initColoboxThemes();
    m_manager->loadTemplates();
    setUpOptionLists();
    // Recreates the working folder and starts loading the editor page.
    m_manager->newProject();
    getAndUpdateBrowsers();
}

void AppController::applicationDidFinishLaunching()
{
    if (!m_manager)
        return;
    view().showMainWindow();
    // Without its store the application loses what it would keep: said
    // before the person does anything.
    if (!m_manager->settingsStoreOpen())
        alerts().showSettingsStoreProblem();
    // The themes and their thumbnails wait until the editor page shows; the
    // project core makes them on the spot for whoever asks sooner.
    view().whenPageShown([this]() {
        if (m_manager)
            m_manager->prepareThemes();
    });
    m_isLoaded = true;
}

namespace {

// What a file handed over is, by its name's ending: a file manager hands
// names over as they are on the disk, so "Blue.QVT" is a theme package as
// much as "Blue.qvt" is. Anything else is taken for a project.
enum class HandedFile { Project, Theme, EmailTemplate };

HandedFile kindOf(const wxString& path)
{
    const wxString name = lastPathComponent(path);
    const int dot = name.Find('.', true);
    const wxString extension =
        dot == wxNOT_FOUND ? wxString() : name.Mid(static_cast<size_t>(dot) + 1).Lower();
    if (extension == "qvt")
        return HandedFile::Theme;
    if (extension == "qve")
        return HandedFile::EmailTemplate;
    return HandedFile::Project;
}

// The files' names, each on a line of its own after a bullet.
wxString bulleted(const std::vector<wxString>& paths)
{
    wxString list;
    for (const wxString& path : paths)
        list += wxString::FromUTF8("\n\u2022 ") + lastPathComponent(path);
    return list;
}

} // namespace

void AppController::openFiles(const std::vector<wxString>& paths)
{
    takeFiles(paths, wxString());
}

void AppController::takeFiles(const std::vector<wxString>& paths, const wxString& cameWith)
{
    if (paths.empty() || !m_manager)
        return;
    // One project is open at a time: of several named together the first is
    // opened, and once that is over the person is told what became of it
    // and which others were left out. The themes and email templates are
    // each taken in turn.
    std::vector<wxString> named;
    std::vector<wxString> leftOut;
    wxString project;
    for (const wxString& path : paths) {
        if (kindOf(path) == HandedFile::Project) {
            if (!project.empty()) {
                leftOut.push_back(path);
                continue;
            }
            project = path;
        }
        named.push_back(path);
    }
    // An email template named with a project is for that project, whatever
    // the order a file manager named them in: it comes once the project's
    // opening is over.
    std::vector<wxString> taken;
    std::vector<wxString> templatesBefore;
    bool projectSeen = project.empty();
    for (const wxString& path : named) {
        if (!projectSeen && path == project) {
            projectSeen = true;
            taken.push_back(path);
            taken.insert(taken.end(), templatesBefore.begin(), templatesBefore.end());
        } else if (!projectSeen && kindOf(path) == HandedFile::EmailTemplate) {
            templatesBefore.push_back(path);
        } else {
            taken.push_back(path);
        }
    }
    const wxString templatesFor = project.empty() ? cameWith : project;
    // Each file after the question the one before it asked, if any, and
    // after the opening of a project.
    for (size_t next = 0; next < taken.size(); ++next) {
        if (handOversMustWait()) {
            std::vector<wxString> rest(taken.begin() + static_cast<long>(next), taken.end());
            // The projects left out are told of with the one still to open.
            if (!project.empty() && std::any_of(rest.begin(), rest.end(), [](const wxString& p) {
                    return kindOf(p) == HandedFile::Project;
                }))
                rest.insert(rest.end(), leftOut.begin(), leftOut.end());
            m_waitingHandOvers.insert(m_waitingHandOvers.begin(),
                                      HandOver{std::move(rest), templatesFor});
            return;
        }
        if (kindOf(taken[next]) == HandedFile::Project && !m_isLoaded) {
            // Opened by the core once the editor page has loaded; what came
            // with it waits until then.
            m_launchProject = taken[next];
            view().whenPageShown([this]() { m_launchProject.clear(); });
            openFile(taken[next], templatesFor);
            if (!leftOut.empty())
                displayAlert(
                    wxString::Format(_("One project is open at a time: these are not opened:%s"),
                                     bulleted(leftOut)));
        } else if (kindOf(taken[next]) == HandedFile::Project) {
            // Its opening is a command of its own: the save question, the
            // save panel, the question about values the settings window
            // leaves out; it is over, and told, once the window is idle.
            const CommandScope opening(*this);
            m_handOverOpening = std::make_unique<HandOverOpening>();
            m_handOverOpening->path = taken[next];
            m_handOverOpening->leftOut = leftOut;
            openFile(taken[next], templatesFor);
        } else {
            openFile(taken[next], templatesFor);
        }
    }
}

void AppController::openFile(const wxString& path, const wxString& cameWith)
{
    switch (kindOf(path)) {
    case HandedFile::Theme:
        importThemeFile(path);
        return;
    case HandedFile::EmailTemplate:
        importEmailTemplateFile(path, cameWith);
        return;
    case HandedFile::Project:
        break;
    }
    view().showMainWindow();
    if (m_isLoaded)
        openDocFromDrag(path);
    else
        // Opened by the core once the editor page has loaded.
        m_manager->fileFromFileManager(path, lastPathComponent(path));
}

void AppController::filesHandedOver(const std::vector<wxString>& paths)
{
    if (!m_manager)
        return;
    view().showMainWindow();
    // A second question on top of the first would answer neither: the
    // files wait for it. They wait for a command under way too (an export
    // goes on with the project that was open when it was asked for), and
    // for a publish, which goes on uploading that project.
    if (handOversMustWait()) {
        m_waitingHandOvers.push_back(HandOver{paths, wxString()});
        return;
    }
    openFiles(paths);
}

bool AppController::commandWindowsUp() const
{
    return m_saveChangesUp || saveIsAsking() || m_takingEdits ||
           (m_transfer && m_transfer->isUp()) ||
           (m_settingsController && (m_settingsController->isAskingAboutUnkeptValues() ||
                                     m_settingsController->holdsWaitingAction())) ||
           (m_exportFolderChooser && m_exportFolderChooser->isAnswering()) ||
           (m_view && m_view->isPersonAnswering());
}

bool AppController::handOversMustWait() const
{
    return isCommandUnderWay() || commandWindowsUp() || !m_launchProject.empty();
}

bool AppController::handOversCanGoOn() const
{
    return !m_waitingHandOvers.empty() && !handOversMustWait() && !m_quitChosen && !m_terminated &&
           m_manager;
}

void AppController::openWaitingHandOvers()
{
    while (handOversCanGoOn()) {
        const HandOver next = std::move(m_waitingHandOvers.front());
        m_waitingHandOvers.erase(m_waitingHandOvers.begin());
        takeFiles(next.paths, next.cameWith);
    }
}

// ---------------------------------------------------------------------------
// Commands under way

AppController::CommandScope::CommandScope(AppController& controller) : m_controller(controller)
{
    m_controller.m_commandUnderWay = true;
    ++m_controller.m_commandSteps;
}

AppController::CommandScope::~CommandScope()
{
    --m_controller.m_commandSteps;
}

void AppController::mainWindowIdle()
{
    // Between two steps of a command nothing may be up for a moment (the
    // answer of a question before the export it confirmed): the command is
    // over only once the window is idle with nothing of it up.
    if (!m_commandUnderWay || m_commandSteps > 0 || commandWindowsUp())
        return;
    m_commandUnderWay = false;
    tellHandOverOpened();
}

void AppController::wentBack()
{
    if (m_handOverOpening)
        m_handOverOpening->wentBack = true;
}

void AppController::tellHandOverOpened()
{
    const std::unique_ptr<HandOverOpening> opening = std::move(m_handOverOpening);
    if (!opening || !m_manager || m_terminated || m_quitChosen)
        return;
    const bool opened = m_manager->projectPath() == opening->path;
    const wxString name = lastPathComponent(opening->path);
    const wxString leftOut = bulleted(opening->leftOut);
    // A project refused (damaged, unreadable) has had its reason told.
    wxString told;
    if (opened && !leftOut.empty())
        told = wxString::Format(
            _("One project is open at a time: \"%s\" is opened, and these are not:%s"), name,
            leftOut);
    else if (!opened && opening->wentBack && leftOut.empty())
        told = wxString::Format(
            _("\"%s\" is not opened: you went back to the project that is open."), name);
    else if (!opened && opening->wentBack)
        told = wxString::Format(_("\"%s\" is not opened: you went back to the project that is "
                                  "open. One project is open at a time, and these are not "
                                  "opened either:%s"),
                                name, leftOut);
    else if (!opened && !leftOut.empty())
        told =
            wxString::Format(_("One project is open at a time: these are not opened:%s"), leftOut);
    if (told.empty())
        return;
    view().showMainWindow();
    displayAlert(told);
}

void AppController::reopen()
{
    view().showMainWindow();
}

// ---------------------------------------------------------------------------
// Quit

void AppController::requestQuit()
{
    if (m_terminationPending || m_terminated || !m_manager)
        return;
    // Quit may come from any window, a signal or the session: what the
    // settings window shows counts as an edit of the form before anyone
    // asks whether there are changes.
    if (!takePendingEdits() || !unkeptValuesTold([this]() { requestQuit(); }))
        return;
    if (!m_manager->isThereChanges()) {
        view().terminate();
        return;
    }
    m_terminationPending = true;
    showSaveChangesSheet([this](int code) {
        if (code == AlertDefault) {
            m_manager->saveProject(AfterSaveExit);
            // A save that did not end in exit() and asks nothing (no panel,
            // no question about a file someone else changed) failed: the
            // application keeps running.
            if (m_terminationPending && !saveIsAsking())
                replyToTermination(false);
        } else if (code == AlertAlternate) {
            replyToTermination(true);
        } else {
            replyToTermination(false);
        }
    });
}

void AppController::replyToTermination(bool terminate)
{
    if (!m_terminationPending)
        return;
    m_terminationPending = false;
    if (terminate) {
        m_quitChosen = true;
        view().terminate();
    }
}

void AppController::exit()
{
    replyToTermination(true);
}

// ---------------------------------------------------------------------------
// Closing the main window

bool AppController::windowShouldClose()
{
    if (!m_manager)
        return true;
    if (!takePendingEdits() || !unkeptValuesTold([this]() {
            if (windowShouldClose())
                view().hideMainWindow();
        }))
        return false;
    if (!m_manager->isThereChanges()) {
        hideThemesWindow();
        m_manager->newProject();
        return true;
    }
    showSaveChangesSheet([this](int code) {
        if (code == AlertDefault) {
            // The core starts a new project and sends the window away.
            m_manager->saveProject(AfterSaveCloseWindow);
        } else if (code == AlertAlternate) {
            hideThemesWindow();
            m_manager->newProject();
            view().hideMainWindow();
        }
    });
    return false;
}

void AppController::sendToDock()
{
    hideThemesWindow();
    view().hideMainWindow();
}

void AppController::hideThemesWindow()
{
    if (m_themesBrowser)
        m_themesBrowser->hideThemesWindow();
}

void AppController::windowDidBecomeKey()
{
    if (!m_focusFromSettings)
        return;
    m_focusFromSettings = false;
    view().refreshEditor();
}

// ---------------------------------------------------------------------------
// Termination

void AppController::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    m_terminationPending = false;
    if (m_fileSystem) {
        namespace fs = std::filesystem;
        const fs::path working(qvdesktop::toNative(m_fileSystem->pathTo(PathTempDir, false)));
        const fs::path folder = working.parent_path();
        const std::string cache = m_services.applicationCacheFolder();
        std::error_code error;
        if (!working.empty() && !cache.empty() &&
            folder.filename() == std::to_string(m_services.processId()) &&
            fs::equivalent(folder.parent_path(), fs::path(cache), error))
            fs::remove_all(folder, error);
    }
    // No worker may go on waiting for the main thread once the core stops
    // its transfer threads.
    m_services.shutdownHandOver();
    if (m_manager)
        m_manager->setSettingsUI(nullptr);
    releaseSettingsWindow();
    // It holds the core.
    m_themesBrowser.reset();

    // They work on the project core: they go before it.
    m_resultWindows.reset();
    m_exportFolderChooser.reset();

    releaseRequestWindows();

    // Its windows answer no more once the core is gone.
    m_preferences.reset();
    m_manager.reset();
    m_gui.reset();
    m_fileSystem.reset();
}

// ---------------------------------------------------------------------------
// The save-changes sheet

void AppController::showSaveChangesSheet(IAppView::EndHandler onEnd)
{
    AlertRequest alert;
    alert.message = text(LS_SAVE_PROJECT_QUESTION);
    alert.defaultButton = text(LS_SAVE_ELLIPSIS);
    alert.alternateButton = text(LS_DONT_SAVE);
    alert.otherButton = text(LS_CANCEL);
    alert.informative = text(LS_CHANGES_MAY_BE_LOST);
    m_saveChangesUp = true;
    view().showAlert(alert, [this, onEnd = std::move(onEnd)](int code) {
        const CommandScope answer(*this);
        m_saveChangesUp = false;
        if (code == AlertOther)
            wentBack();
        if (onEnd)
            onEnd(code);
        openWaitingHandOvers();
    });
}

void AppController::openingCommand(AfterSave afterSave, std::function<void()> command)
{
    if (!m_manager || !takePendingEdits() ||
        !unkeptValuesTold([this, afterSave, command]() { openingCommand(afterSave, command); }))
        return;
    if (!m_manager->isThereChanges()) {
        command();
        // Files handed over while the edits were being taken.
        openWaitingHandOvers();
        return;
    }
    showSaveChangesSheet([this, afterSave, command](int code) {
        if (code == AlertDefault)
            m_manager->saveProject(afterSave);
        else if (code == AlertAlternate)
            command();
    });
}

} // namespace qvapp
