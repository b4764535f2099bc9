// The main window's side of the windows of their own: it makes their views
// (the preferences, the splash, the themes browser, the result windows and
// the export folder chooser, the option-list sheet), holds the preview
// controls, and puts alerts on the application's key window.

#include "AppController.h"
#include "ExportFolderPanel.h"
#include "MainFrame.h"
#include "MenuItems.h"
#include "MyWebView.h"
#include "OptionListSheet.h"
#include "PreferencesView.h"
#include "ProductNames.h"
#include "ResultWindowsView.h"
#include "SettingsWindow.h"
#include "Sheet.h"
#include "TWSplashView.h"
#include "ThemesBrowserWindow.h"
#include "ZentraTransferWindow.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace qvapp {

// ---------------------------------------------------------------------------
// Windows of their own

std::unique_ptr<qvwindows::IPreferencesView> MainFrame::createPreferencesView()
{
    return std::make_unique<qvwindows::PreferencesView>(this);
}

std::unique_ptr<qvwindows::ISplashView> MainFrame::createSplashView()
{
    return std::make_unique<qvwindows::TWSplashView>(this);
}

// ---------------------------------------------------------------------------
// The themes browser

qvwindows::IThemesBrowserView*
MainFrame::createThemesBrowserView(qvwindows::ThemesBrowserControl& control)
{
    if (!m_themesBrowser)
        m_themesBrowser =
            new qvwindows::ThemesBrowserWindow(this, control, m_webView, control.windowTitle());
    return m_themesBrowser.get();
}

// ---------------------------------------------------------------------------
// The settings window

qvsettings::ISettingsWindowView*
MainFrame::createSettingsWindowView(qvsettings::SettingsController& control)
{
    if (!m_settingsWindow)
        m_settingsWindow = new qvsettings::SettingsWindow(this, control);
    return m_settingsWindow.get();
}

qvsettings::SettingsWindow* MainFrame::settingsWindow() const
{
    return m_settingsWindow.get();
}

// ---------------------------------------------------------------------------
// The preview

namespace {

constexpr int kBrowserIconSize = 32;

// A browser's icon at the menu's size: an image file, or an icon of the
// desktop's theme by name. Nothing when neither can be had.
wxBitmap browserIcon(const wxString& icon)
{
    if (icon.empty())
        return wxNullBitmap;
    // A missing or unreadable icon only leaves the item without one.
    wxLogNull quiet;
    const wxSize size(kBrowserIconSize, kBrowserIconSize);
    if (!icon.StartsWith("/"))
        return qvdesktop::themeIcon(icon, kBrowserIconSize);
    if (icon.Lower().EndsWith(".svg"))
        return wxBitmapBundle::FromSVGFile(icon, size).GetBitmap(size);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(icon))
        return wxNullBitmap;
    return wxBitmap(image.Rescale(kBrowserIconSize, kBrowserIconSize, wxIMAGE_QUALITY_HIGH));
}

} // namespace

void MainFrame::buildPreviewControls()
{
    m_browsersMenu = std::make_unique<wxMenu>();
    m_browsersMenu->Append(ID_PreviewDefault, "Default Browser");
    m_actionsPreviewMenu = new wxMenu;
    m_actionsPreviewMenu->Append(ID_PreviewDefault, "&Default Browser");
    // Before the Help menu, which stays last.
    wxMenuBar* menus = GetMenuBar();
    const int helpAt = menus->FindMenu("Help");
    if (helpAt == wxNOT_FOUND)
        menus->Append(m_actionsPreviewMenu, "&Preview");
    else
        menus->Insert(static_cast<size_t>(helpAt), m_actionsPreviewMenu, "&Preview");

    auto* bar = new wxPanel(this);
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    barSizer->AddStretchSpacer();
    m_previewButton = new wxButton(bar, ID_PreviewButton, wxString::FromUTF8("Preview \u25BE"),
                                   wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE);
    m_previewButton->SetToolTip("Preview the form in a browser");
    barSizer->Add(m_previewButton, 0, wxALL, 2);
    bar->SetSizer(barSizer);
    GetSizer()->Insert(0, bar, 0, wxEXPAND);

    m_previewButton->Bind(wxEVT_BUTTON, &MainFrame::onPreviewButton, this);
    Bind(wxEVT_MENU, &MainFrame::onPreviewCommand, this, ID_PreviewDefault);
    Bind(wxEVT_MENU, &MainFrame::onPreviewCommand, this, ID_BrowserFirst, ID_BrowserLast);
    Bind(wxEVT_UPDATE_UI, &MainFrame::onPreviewUpdateUI, this, ID_PreviewDefault);
    Bind(wxEVT_UPDATE_UI, &MainFrame::onPreviewUpdateUI, this, ID_BrowserFirst, ID_BrowserLast);
}

void MainFrame::addBrowserItem(const wxString& title, const wxString& icon, const wxString& toolTip,
                               int tag)
{
    if (tag < 0 || ID_BrowserFirst + tag > ID_BrowserLast)
        return;
    const int id = ID_BrowserFirst + tag;
    // The browsers go below a line under the default browser.
    if (m_browsersMenu->GetMenuItemCount() == 1) {
        m_browsersMenu->AppendSeparator();
        m_actionsPreviewMenu->AppendSeparator();
    }
    auto* item = new wxMenuItem(m_browsersMenu.get(), id, title, toolTip);
    const wxBitmap bitmap = browserIcon(icon);
    if (bitmap.IsOk())
        item->SetBitmap(bitmap);
    m_browsersMenu->Append(item);
    qvdesktop::showMenuItemImage(item);
    qvdesktop::setMenuItemToolTip(item, toolTip);
    qvdesktop::setMenuItemToolTip(m_actionsPreviewMenu->Append(id, title, toolTip), toolTip);
}

void MainFrame::onPreviewButton(wxCommandEvent&)
{
    // Below the button, as a pop-up button shows its menu.
    const wxPoint below = m_previewButton->GetPosition() + wxPoint(0, m_previewButton->GetSize().y);
    m_previewButton->GetParent()->PopupMenu(m_browsersMenu.get(), below);
}

void MainFrame::onPreviewCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    // After the menu has gone: the preview asks the page for the form.
    CallAfter([this, id]() {
        if (!m_controller)
            return;
        if (id == ID_PreviewDefault)
            m_controller->preview();
        else
            m_controller->browserMenuClick(id - ID_BrowserFirst);
    });
}

void MainFrame::onPreviewUpdateUI(wxUpdateUIEvent& event)
{
    event.Enable(m_controller && m_controller->canPreview());
}

// ---------------------------------------------------------------------------
// Result windows, their help links and the export folder chooser

qvwindows::ResultWindowsView* MainFrame::resultWindows()
{
    if (!m_resultWindows)
        m_resultWindows = std::make_unique<qvwindows::ResultWindowsView>(this);
    return m_resultWindows.get();
}

qvwindows::ExportFolderPanel* MainFrame::exportFolderPanel()
{
    if (!m_exportFolderPanel)
        m_exportFolderPanel = std::make_unique<qvwindows::ExportFolderPanel>(this);
    return m_exportFolderPanel.get();
}

qvwindows::IResultWindowsView* MainFrame::resultWindowsView()
{
    return resultWindows();
}

qvwindows::IExportFolderView* MainFrame::exportFolderView()
{
    return exportFolderPanel();
}

void MainFrame::addResultWindowMenus()
{
    wxMenuBar* bar = GetMenuBar();
    const int formIndex = bar->FindMenu("Form");
    wxMenu* form =
        formIndex == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(formIndex));
    if (form) {
        form->AppendSeparator();
        const int resources = NewControlId();
        const int themeImages = NewControlId();
        form->Append(resources, "Open &Resources Folder");
        form->Append(themeImages, "Open Theme &Images Folder");
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                if (m_controller)
                    m_controller->openResourcesFolder();
            },
            resources);
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                if (m_controller)
                    m_controller->openThemeResourcesFolder();
            },
            themeImages);
    }
    // The application's one Help menu, with About.
    const int helpAt = bar->FindMenu("Help");
    wxMenu* help = helpAt == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(helpAt));
    if (!help) {
        help = new wxMenu;
        bar->Append(help, "&Help");
    }
    help->Prepend(wxID_HELP, wxString(QVProduct::ShortName) + " &Help");
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (m_controller)
                m_controller->openHelp();
        },
        wxID_HELP);
}

// ---------------------------------------------------------------------------
// Alerts on the key window and the option-list sheet

void MainFrame::showKeyWindowAlert(const AlertRequest& alert, int extraWidth, EndHandler onEnd)
{
    // The key window: the application's active top-level window that can
    // take a sheet (not a sheet itself, not disabled under one, not the
    // splash, which goes by itself); else this.
    wxWindow* parent = this;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(window);
        if (top && top != this && top->IsShown() && top->IsActive() && top->IsEnabled() &&
            !dynamic_cast<qvdesktop::Sheet*>(top) &&
            top->GetName() != qvwindows::kSplashWindowName) {
            parent = top;
            break;
        }
    }
    qvdesktop::AlertTexts texts;
    texts.message = alert.message;
    texts.informative = alert.informative;
    texts.defaultButton = alert.defaultButton;
    texts.alternateButton = alert.alternateButton;
    texts.otherButton = alert.otherButton;
    qvdesktop::AlertSheet* sheet = qvdesktop::AlertSheet::show(parent, texts, std::move(onEnd));
    if (extraWidth > 0) {
        const wxSize size = sheet->GetSize();
        sheet->SetSize(size.x + extraWidth, size.y);
        sheet->CentreOnParent();
    }
    m_alert = sheet;
}

qvwindows::IOptionListView* MainFrame::optionListView()
{
    if (!m_optionListWindow)
        m_optionListWindow = std::make_unique<qvwindows::OptionListWindow>(this);
    return m_optionListWindow.get();
}

// ---------------------------------------------------------------------------
// The publish progress window

qvwindows::ZentraTransferWindow* MainFrame::zentraTransferWindow()
{
    if (!m_zentraTransferWindow)
        m_zentraTransferWindow = std::make_unique<qvwindows::ZentraTransferWindow>(this);
    return m_zentraTransferWindow.get();
}

qvwindows::IZentraTransferView* MainFrame::zentraTransferView()
{
    return zentraTransferWindow();
}

void MainFrame::watchModalDialogs()
{
    m_modalDialogs = std::make_unique<ModalDialogs>();
}

bool MainFrame::isPersonAnswering()
{
    // The toolkit's file choosers run modal.
    if (m_modalDialogs && m_modalDialogs->any())
        return true;
    // The alerts and the other sheets are sheets on their windows.
    for (wxWindow* top : wxTopLevelWindows) {
        auto* sheet = dynamic_cast<qvdesktop::Sheet*>(top);
        if (sheet && sheet->isSheetUp() && !sheet->IsBeingDeleted())
            return true;
    }
    return false;
}

} // namespace qvapp
