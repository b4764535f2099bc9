#pragma once
// The application controller without a display: a recording view that keeps
// the sheets and panels it was asked for until the test answers them, and
// services that build the real GUI and ProjectManager over the recording
// file system, all writing one journal so that the order of start-up steps
// can be read back.

#include "AppController.h"
#include "AppView.h"
#include "ExportFolderChooser.h"
#include "FakeFileSystem.h"
#include "GUI.h"
#include "OptionListController.h"
#include "PreferencesControl.h"
#include "ProductNames.h"
#include "ProjectManager.h"
#include "ResultWindows.h"
#include "SettingsController.h"
#include "TWSplashWindow.h"
#include "TestSupport.h"
#include "ThemesBrowserControl.h"
#include "ZentraTransferController.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace apptest {

using Journal = std::vector<std::string>;

using qvtest::utf8;

// The themes browser's window: what it was asked, in the journal.
class RecordingThemesView : public qvwindows::IThemesBrowserView {
public:
    explicit RecordingThemesView(Journal& journal) : m_journal(journal) {}
    bool visible = false;
    bool controlGone = false;

    void reloadData() override {}
    void selectionChanged() override {}
    void scrollToIndex(std::size_t) override {}
    void setFilterIndex(int) override {}
    void showWindow() override
    {
        m_journal.push_back("browser.show");
        visible = true;
    }
    void hideWindow() override
    {
        m_journal.push_back("browser.hide");
        visible = false;
    }
    bool isWindowVisible() override { return visible; }
    void controlDestroyed() override { controlGone = true; }
    void showAlert(const qvwindows::ThemesAlert&, EndHandler) override {}
    void showImportPanel(PanelHandler) override {}
    void resetFormStyles() override {}

private:
    Journal& m_journal;
};

// The settings window: what its controller asked it to show, in the journal.
class RecordingSettingsWindow : public qvsettings::ISettingsWindowView {
public:
    struct Alert {
        qvsettings::SettingsAlert texts;
        qvsettings::SheetParent parent;
        EndHandler onEnd;
    };
    explicit RecordingSettingsWindow(Journal& journal) : m_journal(journal) {}

    wxString windowTitle;
    std::optional<qvsettings::PanelId> attached;
    std::optional<qvsettings::PanelId> selected;
    bool visible = false;
    bool controlGone = false;
    std::vector<Alert> alerts; // still up

    // Answers the alert shown last.
    void answerAlert(int code)
    {
        ASSERT_FALSE(alerts.empty());
        Alert alert = alerts.back();
        alerts.pop_back();
        if (alert.onEnd)
            alert.onEnd(code);
    }

    wxString title() override { return windowTitle; }
    void setTitle(const wxString& t) override { windowTitle = t; }
    void attachPanel(std::optional<qvsettings::PanelId> panel) override { attached = panel; }
    void selectToolbarItem(qvsettings::PanelId item) override { selected = item; }
    void showWindow() override
    {
        m_journal.push_back("settings.show");
        visible = true;
    }
    void orderOut() override
    {
        m_journal.push_back("settings.orderOut");
        visible = false;
    }
    void update() override {}
    bool isFieldMatchingSheetUp() override { return false; }
    void showAlert(const qvsettings::SettingsAlert& alert, qvsettings::SheetParent parent,
                   EndHandler onEnd) override
    {
        m_journal.push_back("settings.alert(" + alert.message.utf8_string() + ")");
        alerts.push_back({alert, parent, std::move(onEnd)});
    }
    void controlDestroyed() override { controlGone = true; }

private:
    Journal& m_journal;
};

class RecordingView : public qvapp::IAppView {
public:
    struct Alert {
        qvapp::AlertRequest texts;
        EndHandler onEnd;
        // Shown on the key window, with this much more width.
        bool keyWindow = false;
        int extraWidth = 0;
    };
    struct Panel {
        std::string kind; // "save", "open", "folder"
        qvapp::OpenPanelKind openKind = qvapp::OpenPanelKind::Project;
        wxString proposedName;
        wxString message;
        wxString startFolder;
        PanelHandler onEnd;
    };
    struct MenuItem {
        wxString title;
        wxString toolTip;
        int tag = 0;
    };

    explicit RecordingView(Journal& journal) : m_journal(journal) {}

    // The state the controller reads.
    bool visible = false;
    bool key = false;
    bool formEmpty = true;
    bool keysComing = false;
    // A panel or sheet waits for the person's answer.
    bool answering = false;

    // What it was asked to show.
    wxString title;
    wxString representedFile;
    bool edited = false;
    std::vector<Alert> alerts; // still up
    std::vector<Panel> panels; // still up
    std::vector<MenuItem> recentItems;
    std::vector<MenuItem> templateItems;
    std::vector<MenuItem> paymentTemplateItems;
    int terminations = 0;
    int refreshes = 0;

    // Answers the alert shown last.
    void answerAlert(int code)
    {
        ASSERT_FALSE(alerts.empty());
        Alert alert = alerts.back();
        alerts.pop_back();
        if (alert.onEnd)
            alert.onEnd(code);
    }
    // Answers the panel shown last.
    void answerPanel(bool ok, const wxString& path = wxString())
    {
        ASSERT_FALSE(panels.empty());
        Panel panel = panels.back();
        panels.pop_back();
        if (panel.onEnd)
            panel.onEnd(ok, path);
    }
    const qvapp::AlertRequest& lastAlert() const { return alerts.back().texts; }

    wxWindow* mainWindow() override { return nullptr; }
    qvdesktop::MyWebView* webView() override { return nullptr; }
    void bindInterface(IGui*, ProjectManager*, qvdesktop::IEditorController*) override
    {
        note("bindInterface");
    }
    bool isMainWindowVisible() override { return visible; }
    bool isMainWindowKey() override { return key && visible; }
    bool isPersonAnswering() override { return answering; }
    void showMainWindow() override
    {
        note("showMainWindow");
        visible = true;
        key = true;
    }
    void hideMainWindow() override
    {
        note("hideMainWindow");
        visible = false;
        key = false;
    }
    void setTitle(const wxString& t) override { title = t; }
    void setRepresentedFile(const wxString& path) override { representedFile = path; }
    void setDocumentEdited(bool e) override { edited = e; }
    bool formIsEmpty() override { return formEmpty; }
    bool keysOnTheirWay() override { return keysComing; }
    // Work for when the editor page first shows: at once, unless the test
    // holds the page back (a page still loading) until showPage().
    bool pageLoading = false;
    std::vector<std::function<void()>> pageShownWork;
    void whenPageShown(std::function<void()> work) override
    {
        if (pageLoading)
            pageShownWork.push_back(std::move(work));
        else if (work)
            work();
    }
    void showPage()
    {
        pageLoading = false;
        std::vector<std::function<void()>> work;
        work.swap(pageShownWork);
        for (const std::function<void()>& step : work)
            step();
    }
    void refreshEditor() override { ++refreshes; }
    void applyOptionsList(const wxString& list, const wxString& id) override
    {
        note("applyOptionsList(" + utf8(list) + "," + utf8(id) + ")");
    }
    void applyBackGroundImage(const wxString& path, const wxString& id) override
    {
        note("applyBackGroundImage(" + utf8(path) + "," + utf8(id) + ")");
    }
    void showAlert(const qvapp::AlertRequest& texts, EndHandler onEnd) override
    {
        note("alert(" + utf8(texts.message) + ")");
        alerts.push_back({texts, std::move(onEnd)});
    }
    void showSavePanel(const wxString& name, const wxString& start, const wxString& message,
                       PanelHandler onEnd) override
    {
        note("savePanel(" + utf8(name) + ")");
        panels.push_back(
            {"save", qvapp::OpenPanelKind::Project, name, message, start, std::move(onEnd)});
    }
    void showOpenPanel(qvapp::OpenPanelKind kind, const wxString& start,
                       PanelHandler onEnd) override
    {
        note("openPanel");
        panels.push_back({"open", kind, wxString(), wxString(), start, std::move(onEnd)});
    }
    void showFolderPanel(const wxString& name, PanelHandler onEnd) override
    {
        note("folderPanel(" + utf8(name) + ")");
        panels.push_back({"folder", qvapp::OpenPanelKind::Project, name, wxString(), wxString(),
                          std::move(onEnd)});
    }
    void clearRecentMenu() override
    {
        note("clearRecentMenu");
        recentItems.clear();
    }
    void addRecentItem(const wxString& t, int id) override
    {
        recentItems.push_back({t, wxString(), id});
    }
    void addTemplateItem(bool payment, const wxString& t, const wxString& tip, int tag) override
    {
        (payment ? paymentTemplateItems : templateItems).push_back({t, tip, tag});
    }
    void terminate() override
    {
        note("terminate");
        ++terminations;
    }

    // The themes browser's window, once made.
    std::unique_ptr<RecordingThemesView> themesView;
    qvwindows::IThemesBrowserView*
    createThemesBrowserView(qvwindows::ThemesBrowserControl&) override
    {
        note("createThemesBrowserView");
        themesView = std::make_unique<RecordingThemesView>(m_journal);
        return themesView.get();
    }

    // The preview browsers, in the order they were added to the menus.
    struct BrowserItem {
        wxString title;
        wxString icon;
        wxString toolTip;
        int tag = 0;
    };
    std::vector<BrowserItem> browserItems;
    void addBrowserItem(const wxString& t, const wxString& icon, const wxString& tip,
                        int tag) override
    {
        browserItems.push_back({t, icon, tip, tag});
    }

    // --- the export folder chooser and the result windows ---------------------

    // The chooser's panel goes with the other panels, as "folder".
    class FolderPanels : public qvwindows::IExportFolderView {
    public:
        explicit FolderPanels(RecordingView& owner) : m_owner(owner) {}
        void bringMainWindowToFront() override { m_owner.showMainWindow(); }
        void showExportPanel(const qvwindows::ExportPanelRequest& request,
                             PanelHandler onEnd) override
        {
            m_owner.note("folderPanel(" + utf8(request.proposedName) + ")");
            m_owner.exportPrompt = request.prompt;
            m_owner.panels.push_back({"folder", qvapp::OpenPanelKind::Project, request.proposedName,
                                      request.message, request.startFolder, std::move(onEnd)});
        }
        void closeExportPanel() override {}

    private:
        RecordingView& m_owner;
    };
    // The result windows, as journal lines.
    class ResultPanels : public qvwindows::IResultWindowsView {
    public:
        explicit ResultPanels(RecordingView& owner) : m_owner(owner) {}
        void setController(qvwindows::ResultWindows*) override {}
        void showPopUpExport(const qvwindows::PopUpExportContent& c) override
        {
            m_owner.note("popUpExport(" + utf8(c.headCode) + "," + utf8(c.bodyCode) + "," +
                         utf8(c.folder) + "," + std::to_string(c.height) + ")");
        }
        void showAutomatedExport(const qvwindows::AutomatedExportContent& c) override
        {
            m_owner.note("automatedExport(" + utf8(c.headCode) + "," + utf8(c.bodyCode) + "," +
                         utf8(c.folder) + ")");
        }
        void showHostingPublish(const qvwindows::HostingPublishContent& c) override
        {
            m_owner.note("hostingPublish(" + utf8(c.embedCode) + "," + utf8(c.address) + ")");
        }
        void showIFrameExport(const qvwindows::IFrameExportContent& c) override
        {
            m_owner.note("iframeExport(" + utf8(c.code) + "," + utf8(c.folder) + ")");
        }
        void hideResult(qvwindows::ResultKind) override {}
        void showHelp(qvwindows::HelpKind, qvwindows::ResultKind) override {}
        void hideHelp(qvwindows::HelpKind) override {}
        wxString fieldText(qvwindows::ResultField) override { return wxString(); }
        void putOnClipboard(const wxString&) override {}

    private:
        RecordingView& m_owner;
    };
    FolderPanels folderPanels{*this};
    ResultPanels resultPanels{*this};
    wxString exportPrompt;
    qvwindows::IExportFolderView* exportFolderView() override { return &folderPanels; }
    qvwindows::IResultWindowsView* resultWindowsView() override { return &resultPanels; }

    // --- alerts on the key window and the option-list sheet
    void showKeyWindowAlert(const qvapp::AlertRequest& texts, int extraWidth,
                            EndHandler onEnd) override
    {
        note("keyWindowAlert(" + utf8(texts.message) + ")");
        alerts.push_back({texts, std::move(onEnd), true, extraWidth});
    }
    // The sheet as the controller left it: up or not, with what it shows.
    class OptionListSheet : public qvwindows::IOptionListView {
    public:
        void beginSheet(const std::shared_ptr<qvwindows::OptionListController>& c) override
        {
            journal->push_back("optionListSheet");
            controller = c;
            up = true;
        }
        void endSheet() override
        {
            if (!up)
                return;
            up = false;
            if (auto c = controller.lock())
                c->sheetEnded(this);
        }
        bool isSheetUp() const override { return up; }
        void reloadNames() override {}
        void reloadOptions() override {}

        std::weak_ptr<qvwindows::OptionListController> controller;
        bool up = false;
        Journal* journal = nullptr;
    };
    OptionListSheet optionListSheet;
    qvwindows::IOptionListView* optionListView() override
    {
        optionListSheet.journal = &m_journal;
        return &optionListSheet;
    }

    // The settings window, once made.
    std::unique_ptr<RecordingSettingsWindow> settingsWindow;
    qvsettings::ISettingsWindowView*
    createSettingsWindowView(qvsettings::SettingsController&) override
    {
        note("createSettingsWindowView");
        settingsWindow = std::make_unique<RecordingSettingsWindow>(m_journal);
        return settingsWindow.get();
    }

    // The publish progress window: its state as the controller left it, its
    // questions still up until the test answers them.
    class TransferWindow : public qvwindows::IZentraTransferView {
    public:
        explicit TransferWindow(RecordingView& owner) : m_owner(owner) {}
        qvwindows::ZentraTransferController* controller = nullptr;
        bool shown = false;
        bool confirmationShown = false;
        bool retryEnabled = false;
        bool animating = false;
        wxString message;
        std::vector<EndHandler> questions;

        // The lines the table shows now.
        std::vector<wxString> lines() const
        {
            std::vector<wxString> rows;
            for (int row = 0; controller && row < controller->numberOfRows(); ++row)
                rows.push_back(controller->valueForRow(row));
            return rows;
        }

        void setController(qvwindows::ZentraTransferController* c) override { controller = c; }
        void reloadNotifications() override {}
        void setMessage(const wxString& text) override { message = text; }
        void setProgressAnimating(bool on) override { animating = on; }
        void setRetryEnabled(bool enabled) override { retryEnabled = enabled; }
        void setCancelEnabled(bool) override {}
        void setDefaultButton(qvwindows::TransferButton) override {}
        void showTransferWindow() override
        {
            if (!shown)
                m_owner.note("transfer.show");
            shown = true;
        }
        void hideTransferWindow() override
        {
            m_owner.note("transfer.hide");
            shown = false;
        }
        bool isTransferWindowVisible() override { return shown; }
        wxWindow* transferWindow() override { return nullptr; }
        void showCancelConfirmation() override { confirmationShown = true; }
        void hideCancelConfirmation() override { confirmationShown = false; }
        bool isCancelConfirmationVisible() override { return confirmationShown; }
        void showReplaceQuestion(const qvwindows::ReplaceQuestion& question,
                                 EndHandler onEnd) override
        {
            m_owner.note("transfer.question(" + utf8(question.message) + ")");
            questions.push_back(std::move(onEnd));
        }
        void showIncompleteNotice(const qvwindows::TransferWindowTexts& texts,
                                  std::function<void()> onEnd) override
        {
            m_owner.note("transfer.notice(" + utf8(texts.incompleteMessage) + ")");
            notices.push_back(std::move(onEnd));
        }
        // The end handlers of the notices shown, for the test to answer.
        std::vector<std::function<void()>> notices;

    private:
        RecordingView& m_owner;
    };
    TransferWindow transferWindow{*this};
    qvwindows::IZentraTransferView* zentraTransferView() override { return &transferWindow; }

    // The preferences' and the splash window's views: none unless a test
    // hands one over before the interface is wired.
    std::unique_ptr<qvwindows::IPreferencesView> preferencesView;
    std::unique_ptr<qvwindows::ISplashView> splashView;
    std::unique_ptr<qvwindows::IPreferencesView> createPreferencesView() override
    {
        return std::move(preferencesView);
    }
    std::unique_ptr<qvwindows::ISplashView> createSplashView() override
    {
        return std::move(splashView);
    }

private:
    void note(const std::string& entry) { m_journal.push_back(entry); }
    Journal& m_journal;
};

// The desktop GUI over the controller, with the editor page's answers given
// by the test (there is no web view).
class PageGui : public qvdesktop::GUI {
public:
    using GUI::GUI;
    wxString html = "<form>page</form>";
    wxString getHtml() override { return html; }
    // It reads every project it is given.
    UnreadablePart checkProjectTexts(const wxString&, const wxString&) override
    {
        return UnreadablePart::None;
    }
};

// FakeFileSystem, the desktop GUI over the controller and the real
// ProjectManager; the settings store cannot be opened, which these tests do
// not need.
class TestServices : public qvapp::IAppServices {
public:
    TestServices(Journal& journal, const qvtest::TempDir& tmp) : m_journal(journal), m_tmp(tmp) {}

    FakeFileSystem* fs = nullptr;
    PageGui* gui = nullptr;
    long pid = 4242;
    int shutdowns = 0;
    bool storeBlocked = false;

    IFileSystem* createFileSystem(const wxString& language) override
    {
        m_journal.push_back("createFileSystem(" + utf8(language) + ")");
        fs = new FakeFileSystem(wxString::FromUTF8(m_tmp.path()));
        // A store of the test's own: one that does not open is an alert at
        // start, which the tests that want it ask for (storeBlocked).
        if (storeBlocked) {
            qvtest::writeFile(m_tmp.file("blocker"), "x");
            fs->setPath(PathSharedSettings, wxString::FromUTF8(m_tmp.file("blocker/store.tws")));
            fs->setPath(PathResSharedSettings, wxString::FromUTF8(m_tmp.file("blocker/seed.tws")));
        } else {
            fs->setPath(PathSharedSettings,
                        wxString::FromUTF8(m_tmp.file("settings/SharedSettings.tws")));
            fs->setPath(PathResSharedSettings,
                        wxString::FromUTF8(QUORVEL_BUILD_RESOURCES "/SharedSettings.tws"));
        }
        fs->setPath(PathTempDir,
                    wxString::FromUTF8(cacheFolder() + "/" + std::to_string(pid) + "/quorvel"));
        for (const char* operation :
             {"newTempDir", "getOptionsListValues", "getTimeZonesValues", "getColorBoxThemes",
              "getTemplatesInfo", "populateThemeDescriptors"}) {
            fs->setHook(operation, [this](const FakeFileSystem::Call& call) {
                m_journal.push_back(call.name);
            });
        }
        return fs;
    }
    IGui* createGui(qvdesktop::IAppController& controller) override
    {
        m_journal.push_back("createGui");
        gui = new PageGui(controller);
        return gui;
    }
    ProjectManager* createManager(IFileSystem* fileSystem, IGui* managerGui,
                                  const wxString& language) override
    {
        m_journal.push_back("createManager(" + utf8(language) + ")");
        return new ProjectManager(fileSystem, managerGui, language);
    }
    std::string applicationCacheFolder() override { return cacheFolder(); }
    void shutdownHandOver() override
    {
        m_journal.push_back("shutdownHandOver");
        ++shutdowns;
    }
    long processId() override { return pid; }
    bool processRunning(long id) override { return running.count(id) > 0; }
    // The process ids processRunning() answers yes for.
    std::set<long> running;

    std::string cacheFolder() const
    {
        return m_tmp.file(std::string("cache/") + QVProduct::MakerName + "/" + QVProduct::Name);
    }

private:
    Journal& m_journal;
    const qvtest::TempDir& m_tmp;
};

// A controller over the recording view, launched as the application is.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousLog = wxLog::SetActiveTarget(new wxLogStderr);
        controller = std::make_unique<qvapp::AppController>(services, view);
    }
    void TearDown() override
    {
        controller.reset();
        delete wxLog::SetActiveTarget(m_previousLog);
    }

    // init, interface wiring, launch finished.
    void launch(const std::vector<wxString>& files = {})
    {
        controller->init();
        controller->awakeFromNib();
        controller->openFiles(files);
        controller->applicationDidFinishLaunching();
        journal.clear();
    }
    ProjectManager& pm() { return *controller->manager(); }
    FakeFileSystem& fs() { return *services.fs; }
    // The main window idle once the page has answered, as its main loop is
    // between events: a command with nothing up is over, and files handed
    // over that waited go on.
    void idle()
    {
        controller->mainWindowIdle();
        if (controller->handOversCanGoOn())
            controller->resumeHandOvers();
    }
    // Unsaved changes: one editing step.
    void edit() { pm().pushUndo("<form>edited</form>"); }
    // A project with a file: saved through the panel.
    void saveAs(const wxString& path)
    {
        pm().saveProjectOK(path, path.AfterLast('/'), AfterSaveNothing);
        view.alerts.clear(); // the page's empty-editor notice: no page here
    }
    // A project on disk that opens: its page and settings, its theme.
    void projectOnDisk()
    {
        FakeFileSystem::ProjectData data;
        data.container = "<form>saved</form>";
        data.settings = "{}";
        data.themePath = "/u/themes/Theme.qvt";
        fs().setProjectData(data);
        fs().setExists(data.themePath);
        fs().setExists(fs().pathTo(PathCompresContainer, false));
    }
    size_t count(const std::string& entry) const
    {
        size_t n = 0;
        for (const std::string& e : journal)
            n += e == entry;
        return n;
    }

    qvtest::TempDir tmp;
    Journal journal;
    RecordingView view{journal};
    TestServices services{journal, tmp};
    std::unique_ptr<qvapp::AppController> controller;

private:
    wxLog* m_previousLog = nullptr;
};

} // namespace apptest
