#include "MainFrame.h"

#include "AppController.h"
#include "ExportFolderPanel.h"
#include "FileDialogs.h"
#include "GUI.h"
#include "MenuItems.h"
#include "MyWebView.h"
#include "OptionListSheet.h"
#include "PreferencesView.h"
#include "ProductNames.h"
#include "ResultWindowsView.h"
#include "Sheet.h"
#include "TWSplashView.h"
#include "WindowPlacement.h"
#include "ZentraTransferWindow.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace qvapp {

namespace {

struct CommandEntry {
    int id;
    AppCommand command;
};

// The controller's commands behind the menu items.
const CommandEntry kCommands[] = {
    {wxID_NEW, AppCommand::NewDoc},
    {wxID_OPEN, AppCommand::OpenDoc},
    {wxID_SAVE, AppCommand::SaveDoc},
    {wxID_SAVEAS, AppCommand::SaveAs},
    {wxID_REVERT_TO_SAVED, AppCommand::RevertToSave},
    {wxID_CLOSE, AppCommand::CloseWindow},
    {MainFrame::ID_Publish, AppCommand::Publish},
    {MainFrame::ID_ManualIFrameExport, AppCommand::ManualIFrameExport},
    {MainFrame::ID_AutomatedExport, AppCommand::AutomatedExport},
    {MainFrame::ID_ZentraPublish, AppCommand::ZentraPublish},
    {MainFrame::ID_OpenTheme, AppCommand::OpenTheme},
    {MainFrame::ID_ImportTheme, AppCommand::ImportTheme},
    {MainFrame::ID_Settings, AppCommand::ShowSettings},
};

bool commandOf(int id, AppCommand& command)
{
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id) {
            command = entry.command;
            return true;
        }
    }
    if (id >= MainFrame::ID_RecentFirst && id <= MainFrame::ID_RecentLast) {
        command = AppCommand::OpenRecent;
        return true;
    }
    if (id >= MainFrame::ID_TemplateFirst && id <= MainFrame::ID_TemplateLast) {
        command = AppCommand::OpenTemplate;
        return true;
    }
    return false;
}

wxString wildcardOf(OpenPanelKind kind)
{
    switch (kind) {
    case OpenPanelKind::Theme:
        return wxString(QVProduct::ShortName) + " themes (*.qvt)|*.qvt";
    case OpenPanelKind::Image:
        return "Images (*.png;*.jpg;*.jpeg;*.gif)|*.png;*.jpg;*.jpeg;*.gif";
    case OpenPanelKind::Project:
    default:
        return wxString(QVProduct::ShortName) + " projects (*.qv)|*.qv";
    }
}

} // namespace

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, QVProduct::Name, wxDefaultPosition, wxSize(1200, 800))
{
    // All of it in sight on a small screen, the page's panels and the
    // window's buttons too: the first frame fits the screen's work area.
    const wxRect area = wxDisplay().GetClientArea();
    const qvwindows::WindowFrame placed = qvwindows::fittedInto(
        {area.x, area.y, area.width, area.height}, {0, 0, GetSize().x, GetSize().y});
    SetSize(placed.x, placed.y, placed.width, placed.height);
    m_workAreaWatch =
        std::make_unique<qvdesktop::WorkAreaWatch>([this]() { keepWithinWorkArea(); });
    watchModalDialogs();
    m_webView = new qvdesktop::MyWebView(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_webView, 1, wxEXPAND);
    SetSizer(sizer);
    buildMenus();
    buildPreviewControls();

    addResultWindowMenus();

    // What the menus need from the page is read again after every load.
    m_webView->setPageLoadedHandler([this]() {
        readMenuState();
        runPageShownWork();
    });
    // An editing step, undo or redo: the edited mark and the menus follow
    // now. A menu's key may come right behind it, and the toolkit takes a
    // key only for an item it shows enabled; the application may not be
    // idle in between.
    m_webView->setEditStateHandler([this]() {
        if (m_controller && !m_terminating)
            m_controller->updateEditedMark();
        if (wxMenuBar* bar = GetMenuBar())
            bar->UpdateMenus();
        // The step may have filled or emptied the form, which Save As
        // follows: the page is calling us now, so it is asked once free.
        CallAfter([this]() {
            if (m_terminating)
                return;
            readMenuState();
            if (wxMenuBar* bar = GetMenuBar())
                bar->UpdateMenus();
        });
    });
    // A key of the Edit menu that the page took: the item acts as when
    // chosen, if the menu, judged on what the page and the clipboard hold
    // now, offers it.
    m_webView->setEditKeyHandler([this](int itemId) {
        wxMenuBar* bar = GetMenuBar();
        if (!bar)
            return;
        readMenuState();
        bar->UpdateMenus();
        if (!bar->IsEnabled(itemId))
            return;
        wxCommandEvent command(wxEVT_MENU, itemId);
        command.SetEventObject(this);
        ProcessWindowEvent(command);
    });

    Bind(wxEVT_MENU, &MainFrame::onCommand, this);
    Bind(wxEVT_UPDATE_UI, &MainFrame::onUpdateUI, this);
    for (int id : {wxID_UNDO, wxID_REDO, wxID_CUT, wxID_COPY, wxID_PASTE, wxID_DELETE}) {
        Bind(wxEVT_MENU, &MainFrame::onEdit, this, id);
        Bind(wxEVT_UPDATE_UI, &MainFrame::onUpdateEdit, this, id);
    }
    Bind(wxEVT_MENU, &MainFrame::onSelectAll, this, wxID_SELECTALL);
    Bind(wxEVT_MENU_OPEN, &MainFrame::onMenuOpen, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onClose, this);
    Bind(wxEVT_ACTIVATE, &MainFrame::onActivate, this);
    Bind(wxEVT_IDLE, &MainFrame::onIdle, this);
    m_idleAgain.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxWakeUpIdle(); });
}

MainFrame::~MainFrame()
{
    if (m_controller)
        m_controller->detachView();
}

void MainFrame::keepWithinWorkArea()
{
    // A maximised or full-screen window is the window manager's to fit.
    if (IsMaximized() || IsFullScreen())
        return;
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxRect now = GetRect();
    const qvwindows::WindowFrame kept = qvwindows::keptWithin(
        {area.x, area.y, area.width, area.height}, {now.x, now.y, now.width, now.height});
    if (wxRect(kept.x, kept.y, kept.width, kept.height) != now)
        SetSize(kept.x, kept.y, kept.width, kept.height);
}

void MainFrame::buildMenus()
{
    auto* file = new wxMenu;
    file->Append(wxID_NEW, "&New\tCtrl+N");
    file->Append(wxID_OPEN, "&Open...\tCtrl+O");
    m_recentMenu = new wxMenu;
    file->AppendSubMenu(m_recentMenu, "Open &Recent");
    auto* templates = new wxMenu;
    m_templatesMenu = new wxMenu;
    m_paymentTemplatesMenu = new wxMenu;
    templates->AppendSubMenu(m_templatesMenu, "&Form Templates");
    templates->AppendSubMenu(m_paymentTemplatesMenu, "&Payment Form Templates");
    file->AppendSubMenu(templates, "New from &Template");
    file->AppendSeparator();
    file->Append(wxID_CLOSE, "&Close\tCtrl+W");
    file->Append(wxID_SAVE, "&Save\tCtrl+S");
    file->Append(wxID_SAVEAS, "Save &As...\tShift+Ctrl+S");
    file->Append(wxID_REVERT_TO_SAVED, "Re&vert to Saved");
    file->AppendSeparator();
    auto* exports = new wxMenu;
    exports->Append(ID_Publish, "&Manual Server Setup...");
    exports->Append(ID_ManualIFrameExport, "&iFrame Export...");
    exports->Append(ID_AutomatedExport, "&Automated Export...");
    file->AppendSubMenu(exports, "&Export");
    file->Append(ID_ZentraPublish, "&Publish to Zentra...");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "&Quit\tCtrl+Q");

    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, "&Undo\tCtrl+Z");
    edit->Append(wxID_REDO, "&Redo\tShift+Ctrl+Z");
    edit->AppendSeparator();
    edit->Append(wxID_CUT, "Cu&t\tCtrl+X");
    edit->Append(wxID_COPY, "&Copy\tCtrl+C");
    edit->Append(wxID_PASTE, "&Paste\tCtrl+V");
    edit->Append(wxID_DELETE, "&Delete\tDel");
    edit->Append(wxID_SELECTALL, "Select &All\tCtrl+A");
    edit->AppendSeparator();
    edit->Append(wxID_PREFERENCES, "Prefere&nces...");

    auto* form = new wxMenu;
    form->Append(ID_Settings, "&Settings...\tCtrl+,");
    form->AppendSeparator();
    form->Append(ID_OpenTheme, "&Themes...");
    form->Append(ID_ImportTheme, "&Import Theme...");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(form, "F&orm");
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, wxString("&About ") + QVProduct::ShortName);
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

// ---------------------------------------------------------------------------
// Menu commands and validation

void MainFrame::onCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (!m_controller) {
        event.Skip();
        return;
    }
    // A command given while an Edit command is under way (an undo waits for
    // the keys typed before it, and its wait runs the event loop) comes
    // once that is over, in the order the person gave them: Ctrl+S right
    // after Ctrl+Z saves what the undo left.
    if (m_webView->editCommandUnderWay()) {
        m_webView->afterEditCommands([this, id]() {
            wxCommandEvent again(wxEVT_MENU, id);
            again.SetEventObject(this);
            ProcessWindowEvent(again);
        });
        return;
    }
    if (id == wxID_EXIT) {
        m_controller->requestQuit();
        return;
    }
    if (id == wxID_PREFERENCES || id == wxID_ABOUT) {
        if (id == wxID_PREFERENCES)
            m_controller->showPreferences();
        else
            m_controller->showAbout();
        return;
    }
    AppCommand command;
    if (!commandOf(id, command)) {
        event.Skip();
        return;
    }
    AppController& c = *m_controller;
    switch (command) {
    case AppCommand::NewDoc:
        c.alertNewDoc();
        break;
    case AppCommand::OpenDoc:
        c.alertOpenDoc();
        break;
    case AppCommand::OpenRecent:
        c.alertOpenRecent(recentIdOf(id));
        break;
    case AppCommand::RecentMenu:
        c.recentMenu();
        break;
    case AppCommand::OpenTemplate:
        c.alertOpenTemplate(id - ID_TemplateFirst);
        break;
    case AppCommand::TemplatesMenu:
        break;
    case AppCommand::SaveDoc:
        c.alertSaveDoc();
        break;
    case AppCommand::SaveAs:
        c.alertSaveAs();
        break;
    case AppCommand::RevertToSave:
        c.revertToSave();
        break;
    case AppCommand::Publish:
        c.publish();
        break;
    case AppCommand::ManualIFrameExport:
        c.manualIFrameExport();
        break;
    case AppCommand::AutomatedExport:
        c.automatedExport();
        break;
    case AppCommand::ZentraPublish:
        c.zentrapublish();
        break;
    case AppCommand::OpenTheme:
        c.alertOpenTheme();
        break;
    case AppCommand::ImportTheme:
        c.importTheme();
        break;
    case AppCommand::ShowSettings:
        c.showSettingsPanel();
        break;
    case AppCommand::CloseWindow:
        Close();
        break;
    }
}

bool MainFrame::isOwnUpdate(const wxUpdateUIEvent& event) const
{
    // The update of a menu or control of another window (the settings
    // window is a child of this one) comes up here too; its identifiers are
    // not this window's commands. dynamic_cast, not wxDynamicCast: the macro
    // casts to the asked type before it checks the type, which is undefined
    // for the other kind (a menu's update carries the menu, a control's the
    // control) and ends a sanitized build at the first idle update.
    wxWindow* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject())) {
        while (menu->GetParent())
            menu = menu->GetParent();
        if (menu->GetMenuBar())
            return menu->GetMenuBar() == GetMenuBar();
        // A pop-up menu: its window's.
        window = menu->GetInvokingWindow();
        if (window == nullptr)
            return false;
    }
    return window == nullptr || wxGetTopLevelParent(window) == this;
}

void MainFrame::onUpdateUI(wxUpdateUIEvent& event)
{
    AppCommand command;
    if (!m_controller || !isOwnUpdate(event) || !commandOf(event.GetId(), command)) {
        event.Skip();
        return;
    }
    event.Enable(m_controller->validateMenuItem(command));
}

int MainFrame::recentIdOf(int itemId) const
{
    auto it = m_recentIds.find(itemId);
    return it == m_recentIds.end() ? -1 : it->second;
}

// The Edit menu works on the editor page while the main window is key.
void MainFrame::onEdit(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case wxID_UNDO:
        m_webView->undo();
        break;
    case wxID_REDO:
        m_webView->redo();
        break;
    case wxID_CUT:
        m_webView->cut();
        break;
    case wxID_COPY:
        m_webView->copy();
        break;
    case wxID_PASTE:
        m_webView->paste();
        break;
    case wxID_DELETE:
        m_webView->deleteSelection();
        break;
    default:
        event.Skip();
        break;
    }
}

// Select All has no target of its own: it works on whatever has the
// keyboard, a text field of this window or the editor page.
void MainFrame::onSelectAll(wxCommandEvent&)
{
    if (auto* field = dynamic_cast<wxTextEntry*>(wxWindow::FindFocus())) {
        field->SelectAll();
        return;
    }
    m_webView->selectAll();
}

void MainFrame::onUpdateEdit(wxUpdateUIEvent& event)
{
    if (!isOwnUpdate(event)) {
        event.Skip();
        return;
    }
    const qvdesktop::MyWebView::MenuState& state = m_webView->menuState();
    switch (event.GetId()) {
    case wxID_UNDO:
        event.Enable(m_webView->canUndo());
        break;
    case wxID_REDO:
        event.Enable(m_webView->canRedo());
        break;
    case wxID_PASTE:
        event.Enable(state.canPaste);
        break;
    default:
        event.Enable(state.canCopyCutDelete);
        break;
    }
}

void MainFrame::onMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    // Asked from the next turn of the event loop, not while the toolkit is
    // still opening the menu: waiting for the page runs the event loop, and a
    // click taken there in the middle of the opening crashed the toolkit. The
    // items are judged again once the page has answered.
    CallAfter([this]() {
        // What was typed into the page a moment ago becomes a step first,
        // as after the pause: the menu then offers what it made possible
        // (Save, Undo, Revert). Keys the engine still holds are waited for,
        // the menu up meanwhile: a step of the part the page has would leave
        // the rest a step of its own, and Undo chosen next would take back
        // only the last letters.
        if (m_webView->page().isPageLoaded() && qvdesktop::Sheet::sheetsUpOn(this) == 0)
            m_webView->commitTyping();
        readMenuState();
        if (wxMenuBar* bar = GetMenuBar())
            bar->UpdateMenus();
    });
}

void MainFrame::readMenuState()
{
    // Only a loaded page can answer at once; a sheet up means the page may
    // be waiting for the application.
    if (m_webView->page().isPageLoaded() && qvdesktop::Sheet::sheetsUpOn(this) == 0)
        m_webView->readMenuState();
}

// ---------------------------------------------------------------------------
// The window

void MainFrame::onClose(wxCloseEvent& event)
{
    if (!event.CanVeto() || !m_controller) {
        event.Skip();
        return;
    }
    event.Veto();
    if (m_controller->windowShouldClose())
        hideMainWindow();
}

void MainFrame::onActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive() || !m_controller)
        return;
    // Deferred: activation can arrive while the page waits for us.
    CallAfter([this]() {
        readMenuState();
        if (m_controller)
            m_controller->windowDidBecomeKey();
    });
}

// The editor's steps set the edited mark as they happen (the web view's edit
// state handler); the settings window's changes, which have no such moment,
// are judged here, right after the person's input that made them.
void MainFrame::onIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_controller || m_terminating)
        return;
    m_controller->updateEditedMark();
    if ((m_controller->isCommandUnderWay() || m_controller->handOversWaiting()) &&
        !m_idleAgain.IsRunning())
        m_idleAgain.StartOnce(100);
    // Inside a page call's loop the step of a command that made it is still
    // running: the window is idle only once the call has returned.
    if (m_webView && m_webView->page().callsInProgress() > 0)
        return;
    m_controller->mainWindowIdle();
    // The command or the panel or sheet the files handed over waited for
    // has gone.
    if (!m_handOversResuming && m_controller->handOversCanGoOn()) {
        m_handOversResuming = true;
        CallAfter([this]() {
            m_handOversResuming = false;
            if (m_controller && !m_terminating)
                m_controller->resumeHandOvers();
        });
    }
}

void MainFrame::bindInterface(IGui* gui, ProjectManager* manager,
                              qvdesktop::IEditorController* controller)
{
    m_webView->setManager(manager, controller);
    if (auto* desktopGui = dynamic_cast<qvdesktop::GUI*>(gui))
        desktopGui->setInterface(this, m_webView);
}

bool MainFrame::isMainWindowVisible()
{
    return IsShown();
}

bool MainFrame::isMainWindowKey()
{
    return IsShown() && IsActive();
}

void MainFrame::showMainWindow()
{
    if (!IsShown())
        Show();
    if (IsIconized())
        Iconize(false);
    Raise();
    // A question up on the window keeps the keyboard: the window is
    // disabled under it, and keys given to the window would go nowhere.
    if (qvdesktop::Sheet* sheet = qvdesktop::Sheet::frontSheetOn(this))
        sheet->Raise();
}

void MainFrame::hideMainWindow()
{
    Hide();
    // Nothing on this desktop brings a hidden main window back, so the
    // application ends with it; the form was saved or put aside first, and
    // the fresh project left behind has nothing to lose.
    CallAfter([this]() {
        if (m_controller && !IsShown())
            m_controller->requestQuit();
    });
}

void MainFrame::setTitle(const wxString& title)
{
    m_title = title;
    updateTitle();
}

void MainFrame::setDocumentEdited(bool edited)
{
    if (edited == m_edited)
        return;
    m_edited = edited;
    updateTitle();
}

void MainFrame::updateTitle()
{
    // The desktop's way of marking unsaved changes: a leading "*".
    SetTitle((m_edited ? "*" : "") + m_title);
}

// ---------------------------------------------------------------------------
// The page

bool MainFrame::formIsEmpty()
{
    return m_webView->menuState().formEmpty;
}

bool MainFrame::keysOnTheirWay()
{
    return m_webView->keysOnTheirWay();
}

void MainFrame::refreshEditor()
{
    CallAfter([this]() { m_webView->refreshEditor(); });
}

void MainFrame::applyOptionsList(const wxString& list, const wxString& itemId)
{
    CallAfter([this, list, itemId]() { m_webView->aplyOptionsList(list, itemId); });
}

void MainFrame::applyBackGroundImage(const wxString& imagePath, const wxString& itemId)
{
    CallAfter([this, imagePath, itemId]() { m_webView->applyBackGroundImage(imagePath, itemId); });
}

// ---------------------------------------------------------------------------
// Sheets

void MainFrame::showAlert(const AlertRequest& alert, EndHandler onEnd)
{
    qvdesktop::AlertTexts texts;
    texts.message = alert.message;
    texts.informative = alert.informative;
    texts.defaultButton = alert.defaultButton;
    texts.alternateButton = alert.alternateButton;
    texts.otherButton = alert.otherButton;
    m_alert = qvdesktop::AlertSheet::show(this, texts, std::move(onEnd));
}

// ---------------------------------------------------------------------------
// Panels

void MainFrame::runPanel(const PanelRequest& request, PanelHandler onEnd)
{
    CallAfter([this, request, onEnd]() {
        wxString path;
        bool ok = false;
        if (m_panelResponder) {
            ok = m_panelResponder(request, path);
        } else if (request.kind == PanelRequest::Folder) {
            wxDirDialog dialog(this, request.message, request.startFolder,
                               wxDD_DEFAULT_STYLE | wxDD_NEW_DIR_BUTTON);
            ok = dialog.ShowModal() == wxID_OK;
            path = dialog.GetPath();
        } else if (request.kind == PanelRequest::Save) {
            wxFileDialog dialog(this, "Save", request.startFolder, request.proposedName,
                                wildcardOf(OpenPanelKind::Project),
                                wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
            qvwindows::letEnterActOnTypedName(dialog);
            qvwindows::addFilePanelMessage(dialog, request.message);
            ok = dialog.ShowModal() == wxID_OK;
            path = dialog.GetPath();
        } else {
            wxFileDialog dialog(this, "Open", request.startFolder, wxString(),
                                wildcardOf(request.openKind), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
            ok = dialog.ShowModal() == wxID_OK;
            path = dialog.GetPath();
        }
        if (onEnd)
            onEnd(ok && !path.empty(), ok ? path : wxString());
    });
}

void MainFrame::showSavePanel(const wxString& proposedName, const wxString& startFolder,
                              const wxString& message, PanelHandler onEnd)
{
    PanelRequest request;
    request.kind = PanelRequest::Save;
    request.proposedName = proposedName;
    request.startFolder = startFolder;
    request.message = message;
    runPanel(request, std::move(onEnd));
}

void MainFrame::showOpenPanel(OpenPanelKind kind, const wxString& startFolder, PanelHandler onEnd)
{
    PanelRequest request;
    request.kind = PanelRequest::Open;
    request.openKind = kind;
    request.startFolder = startFolder;
    runPanel(request, std::move(onEnd));
}

void MainFrame::showFolderPanel(const wxString& proposedName, PanelHandler onEnd)
{
    PanelRequest request;
    request.kind = PanelRequest::Folder;
    request.proposedName = proposedName;
    request.message = "Choose folder path";
    runPanel(request, std::move(onEnd));
}

// ---------------------------------------------------------------------------
// Menus

void MainFrame::clearRecentMenu()
{
    while (m_recentMenu->GetMenuItemCount() > 0)
        m_recentMenu->Destroy(m_recentMenu->FindItemByPosition(0));
    m_recentIds.clear();
}

void MainFrame::addRecentItem(const wxString& title, int id)
{
    if (m_nextRecentId > ID_RecentLast)
        m_nextRecentId = ID_RecentFirst;
    const int itemId = m_nextRecentId++;
    m_recentMenu->Append(itemId, title);
    m_recentIds[itemId] = id;
}

void MainFrame::addTemplateItem(bool paymentTemplate, const wxString& title,
                                const wxString& toolTip, int tag)
{
    if (tag < 0 || ID_TemplateFirst + tag > ID_TemplateLast)
        return;
    wxMenu* menu = paymentTemplate ? m_paymentTemplatesMenu : m_templatesMenu;
    menu->Append(ID_TemplateFirst + tag, title, toolTip);
}

// ---------------------------------------------------------------------------
// Termination

void MainFrame::whenPageShown(std::function<void()> work)
{
    if (!work)
        return;
    m_pageShownWork.push_back(std::move(work));
    if (m_pageShown)
        runPageShownWork();
}

void MainFrame::runPageShownWork()
{
    m_pageShown = true;
    if (m_pageShownWork.empty())
        return;
    // After what the load itself set off, and never inside the page's own
    // calls.
    CallAfter([this]() {
        std::vector<std::function<void()>> work;
        work.swap(m_pageShownWork);
        // Work that waited for the page is dropped when the application
        // ends first: nobody would see it.
        for (std::function<void()>& step : work)
            if (m_controller && !m_terminating)
                step();
    });
}

void MainFrame::terminate()
{
    m_terminating = true;
    // After the current event: the caller may be a sheet's handler.
    CallAfter([this]() {
        if (m_terminate) {
            m_terminate();
            return;
        }
        // The windows go with the application object, after the
        // controller's clean-up; none of their events runs any more.
        Hide();
        wxTheApp->ExitMainLoop();
    });
}

} // namespace qvapp
