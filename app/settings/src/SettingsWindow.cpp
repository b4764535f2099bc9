#include "SettingsWindow.h"

#include "DataPanelView.h"
#include "Desktop.h"
#include "EmailPanelView.h"
#include "FieldsMatchingSheet.h"
#include "FormPublishingPanelView.h"
#include "GeneralPanelView.h"
#include "NewsLetterPanelView.h"
#include "PaymentPanelView.h"
#include "RedirectPanelView.h"
#include "Sheet.h"
#include "WrappedText.h"

#include <gtk/gtk.h>
#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/thread.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace qvsettings {

namespace {

constexpr int kIconSize = 32;
constexpr int kAlertIconSize = 64;
constexpr int kMargin = 16;
constexpr int kTextWidth = 380;
// Narrower than this the toolbar's labels would be cut.
constexpr int kMinimumWidth = 640;
// How many times the window fits a newly shown panel again while idle.
constexpr int kIdleFits = 2;
// How long after the last edit the values are handed back: a pause in
// typing, short enough that the edited mark seems to follow the edit.
constexpr int kEditsQuietMs = 300;
// A step of the wheel or the arrows in a panel taller than the screen.
constexpr int kScrollStep = 16;

// The toolbar items' images.
struct ToolbarImage {
    PanelId item;
    const char* image;
};
constexpr ToolbarImage kToolbarImages[] = {
    {PanelId::General, "general.svg"},        {PanelId::NotificationEmail, "notification.svg"},
    {PanelId::ConfirmEmail, "confirm.svg"},   {PanelId::SavingData, "data.svg"},
    {PanelId::ConfirmOptions, "options.svg"}, {PanelId::MailingLists, "lists.svg"},
    {PanelId::Payment, "payment.svg"},        {PanelId::FormPublishing, "publishing.svg"},
};

const char* imageOf(PanelId item)
{
    for (const ToolbarImage& image : kToolbarImages) {
        if (image.item == item)
            return image.image;
    }
    return "";
}

// The usable part of the screen a window is on (the first screen when it is
// on none yet).
wxRect screenArea(const wxWindow* window)
{
    const int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

wxString imagePath(const char* name)
{
    return wxString::FromUTF8(qvdesktop::resourcesFolder() + "/" + SettingsWindow::kImagesFolder +
                              "/" + name);
}

wxBitmap toolbarImage(const char* name)
{
    // A missing image only leaves the item with the toolkit's placeholder.
    wxLogNull quiet;
    const wxSize size(kIconSize, kIconSize);
    const wxBitmapBundle bundle = wxBitmapBundle::FromSVGFile(imagePath(name), size);
    if (bundle.IsOk())
        return bundle.GetBitmap(size);
    return wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR, size);
}

wxBitmap alertIcon(const wxString& name)
{
    wxLogNull quiet;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!name.empty() && image.LoadFile(imagePath(name.utf8_str())))
        return wxBitmap(image);
    return wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX,
                                    wxSize(kAlertIconSize, kAlertIconSize));
}

// An alert of the settings window: the icon beside the message and the
// informative text, the buttons below. Enter answers the default button;
// Escape gives the alerts' dismissing answer.
class SettingsAlertSheet : public qvdesktop::Sheet {
public:
    SettingsAlertSheet(wxWindow* parent, const SettingsAlert& alert) : Sheet(parent, alert.message)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticBitmap(this, wxID_ANY, alertIcon(alert.icon)), 0, wxALL, kMargin);
        auto* texts = new wxBoxSizer(wxVERTICAL);
        // Beside the icon, with the margins around both.
        const int width =
            qvdesktop::textWidthOn(parent, kTextWidth + alert.extraWidth, 5 * kMargin + 48);
        auto* message = new wxStaticText(this, wxID_ANY, wxString());
        wxFont bold = message->GetFont();
        bold.MakeBold();
        message->SetFont(bold);
        qvdesktop::setWrappedText(message, alert.message, width);
        texts->Add(message, 0, wxTOP | wxRIGHT, kMargin);
        if (!alert.informative.empty()) {
            auto* informative = new wxStaticText(this, wxID_ANY, wxString());
            qvdesktop::setWrappedText(informative, alert.informative, width);
            texts->Add(informative, 0, wxTOP | wxRIGHT, kMargin / 2);
        }
        row->Add(texts, 1, wxEXPAND);

        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        if (!alert.otherButton.empty()) {
            buttons->Add(button(alert.otherButton, qvdesktop::AlertOtherReturn), 0, wxRIGHT,
                         kMargin / 2);
        }
        buttons->AddStretchSpacer();
        if (!alert.alternateButton.empty()) {
            buttons->Add(button(alert.alternateButton, qvdesktop::AlertAlternateReturn), 0, wxLEFT,
                         kMargin / 2);
        }
        const wxString defaultTitle =
            alert.defaultButton.empty() ? wxString("OK") : alert.defaultButton;
        m_default = button(defaultTitle, qvdesktop::AlertDefaultReturn);
        m_buttons.defaultButton = defaultTitle;
        m_buttons.alternateButton = alert.alternateButton;
        m_buttons.otherButton = alert.otherButton;
        buttons->Add(m_default, 0, wxLEFT, kMargin / 2);

        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(row, 0, wxEXPAND);
        column->Add(buttons, 0, wxALL | wxEXPAND, kMargin);
        SetSizerAndFit(column);
        if (alert.extraWidth > 0)
            SetSize(GetSize().x + alert.extraWidth, GetSize().y);
        m_default->SetDefault();
        m_default->SetFocus();
    }

protected:
    bool closeCode(int& returnCode) const override
    {
        return qvdesktop::dismissingAnswer(m_buttons, returnCode);
    }

private:
    wxButton* button(const wxString& title, int code)
    {
        auto* b = new wxButton(this, wxID_ANY, title);
        b->Bind(wxEVT_BUTTON, [this, code](wxCommandEvent&) { endSheet(code); });
        return b;
    }

    wxButton* m_default = nullptr;
    // The buttons' titles, for the answer of Escape.
    qvdesktop::AlertTexts m_buttons;
};

} // namespace

SettingsWindow::SettingsWindow(wxWindow* parent, SettingsController& control)
    // Over its main window, as a document's settings window is on this
    // desktop: a click into the main window must not bury it.
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              (wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)) |
                  wxFRAME_FLOAT_ON_PARENT,
              kWindowName),
      m_control(&control)
{
    buildToolbar();
    // A panel taller than the screen has room for scrolls in it.
    m_host = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    m_host->SetScrollRate(0, kScrollStep);
    if (SettingsPanelSet* panels = control.panelSet())
        makePanelViews(*panels);

    // As wide as the widest panel; the height follows the panel shown.
    int width = std::max(kMinimumWidth, m_toolbar->GetBestSize().x);
    for (const auto& [panel, view] : m_views)
        width = std::max(width, view->GetBestSize().x);
    const wxRect area = screenArea(parent);
    width = std::min(width, area.width);
    SetClientSize(width, 0);
    // Near the top of the screen, so that the tallest panel still fits below.
    Move(area.x + (area.width - GetSize().x) / 2, area.y + area.height / 12);

    Bind(wxEVT_TOOL, &SettingsWindow::onTool, this);
    Bind(wxEVT_ACTIVATE, &SettingsWindow::onActivate, this);
    Bind(wxEVT_CLOSE_WINDOW, &SettingsWindow::onClose, this);
    Bind(wxEVT_CHAR_HOOK, &SettingsWindow::onCharHook, this);
    Bind(wxEVT_IDLE, &SettingsWindow::onIdle, this);
    m_edits.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_control && !IsBeingDeleted())
            m_control->valuesEdited();
    });
    wxEvtHandler::AddFilter(this);
}

SettingsWindow::~SettingsWindow()
{
    wxEvtHandler::RemoveFilter(this);
    m_edits.Stop();
    if (m_control)
        m_control->viewDestroyed();
}

void SettingsWindow::buildToolbar()
{
    m_toolbar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_FLAT | wxTB_NODIVIDER);
    for (const PanelId item : kToolbarOrder) {
        const int id = NewControlId();
        m_toolIds[item] = id;
        const wxString label = m_control->panelTitle(item);
        m_toolbar->AddRadioTool(id, label, toolbarImage(imageOf(item)), wxNullBitmap, label);
    }
    m_toolbar->Realize();
    // The items take the keyboard as any button does, in the Tab order
    // before the panel's controls (onCharHook), where the arrows move
    // between them and Space switches to the panel.
    for (GtkWidget* button : toolButtons())
        gtk_widget_set_can_focus(button, TRUE);
}

void SettingsWindow::makePanelViews(SettingsPanelSet& panels)
{
    const EmailPanels email = createEmailPanels(m_host, panels.email());
    m_views[PanelId::NotificationEmail] = email.notification;
    m_views[PanelId::ConfirmEmail] = email.confirm;
    m_views[PanelId::SavingData] = createDataPanel(m_host, panels.data());
    m_views[PanelId::ConfirmOptions] = createRedirectPanel(m_host, panels.redirect());
    m_views[PanelId::Payment] = createPaymentPanel(m_host, panels.payment());
    m_views[PanelId::General] = createGeneralPanel(m_host, panels.general());
    const FormPublishingPanels publishing =
        createFormPublishingPanels(m_host, panels.formPublishing());
    m_views[PanelId::FormPublishing] = publishing.logIn;
    m_views[PanelId::FormPublishingLoggedIn] = publishing.loggedIn;
    const NewsLetterPanels newsLetter = createNewsLetterPanels(m_host, panels.newsLetter());
    m_views[PanelId::MailingLists] = newsLetter.logIn;
    m_views[PanelId::MailingListsLoggedIn] = newsLetter.lists;
    panels.fieldsMatching().setSheetMaker(fieldsMatchingSheetMaker(this));
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (it->second) {
            it->second->Hide();
            ++it;
        } else {
            it = m_views.erase(it);
        }
    }
}

wxWindow* SettingsWindow::panelView(PanelId panel) const
{
    const auto it = m_views.find(panel);
    return it == m_views.end() ? nullptr : it->second;
}

int SettingsWindow::toolId(PanelId item) const
{
    const auto it = m_toolIds.find(item);
    return it == m_toolIds.end() ? wxID_NONE : it->second;
}

std::optional<PanelId> SettingsWindow::selectedItem() const
{
    for (const auto& [item, id] : m_toolIds) {
        if (m_toolbar->GetToolState(id))
            return item;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The controller's requests

void SettingsWindow::attachPanel(std::optional<PanelId> panel)
{
    if (m_active)
        m_active->Hide();
    wxWindow* view = panel ? panelView(*panel) : nullptr;
    m_active = view;
    // A panel starts at its top.
    m_host->Scroll(0, 0);
    if (view) {
        // A panel whose texts wrap needs the height it has at the host's
        // width: it is laid out at that width before it is measured.
        view->SetSize(0, 0, m_host->GetClientSize().x, view->GetSize().y);
        view->Show();
        if (IsActive())
            view->SetFocus();
    }
    fitToActivePanel();
    // The toolkit gives some controls their final size only once they are on
    // the screen: the window fits the panel again when it is next idle.
    m_pendingFits = view ? kIdleFits : 0;
}

int SettingsWindow::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_TEXT && type != wxEVT_CHECKBOX && type != wxEVT_CHOICE &&
        type != wxEVT_RADIOBUTTON && type != wxEVT_COMBOBOX && type != wxEVT_SPINCTRL &&
        type != wxEVT_LISTBOX && type != wxEVT_TOGGLEBUTTON &&
        type != wxEVT_DATAVIEW_ITEM_VALUE_CHANGED)
        return Event_Skip;
    auto* control = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (control && wxThread::IsMain() && IsShown() && wxGetTopLevelParent(control) == this)
        m_edits.StartOnce(kEditsQuietMs);
    return Event_Skip;
}

void SettingsWindow::onIdle(wxIdleEvent& event)
{
    event.Skip();
    if (m_pendingFits <= 0 || IsBeingDeleted())
        return;
    --m_pendingFits;
    fitToActivePanel();
}

void SettingsWindow::fitToActivePanel()
{
    // The height a panel asks for can change once it is laid out at that
    // height (texts that wrap), or at the width a scroll bar leaves: it is
    // measured again after the first fit.
    for (int pass = 0; pass < 2; ++pass) {
        const int hostHeight = m_host->GetSize().y;
        int needed = 0;
        if (m_active) {
            m_active->Layout();
            m_active->InvalidateBestSize();
            needed = m_active->GetBestSize().y;
        }
        // The window must stay on the screen: a taller panel scrolls in
        // the host area.
        const wxRect area = screenArea(this);
        const int chrome = GetSize().y - hostHeight;
        const int height =
            std::max(0, std::min(needed, area.GetBottom() + 1 - GetPosition().y - chrome));
        const int width = m_host->GetClientSize().x;
        if (height == hostHeight && pass > 0 &&
            (!m_active || (m_active->GetSize() == wxSize(width, needed))))
            break;

        // The top edge stays: the window grows or shrinks at its foot by as
        // much as the host area does.
        if (height != hostHeight) {
            const wxRect frame = GetRect();
            SetSize(frame.x, frame.y, frame.width, frame.height + height - hostHeight);
            m_host->SetSize(m_host->GetPosition().x, m_host->GetPosition().y, m_host->GetSize().x,
                            height);
        }
        m_host->SetVirtualSize(0, needed);
        if (!m_active)
            break;
        // Where the panel's top is while the area is scrolled.
        const wxPoint top = m_host->CalcScrolledPosition(wxPoint(0, 0));
        m_active->SetSize(top.x, top.y, m_host->GetClientSize().x, needed);
    }
}

void SettingsWindow::selectToolbarItem(PanelId item)
{
    if (item == PanelId::FormPublishingLoggedIn)
        item = PanelId::FormPublishing;
    else if (item == PanelId::MailingListsLoggedIn)
        item = PanelId::MailingLists;
    const int id = toolId(item);
    if (id != wxID_NONE)
        m_toolbar->ToggleTool(id, true);
}

void SettingsWindow::showWindow()
{
    Show();
    Raise();
    // The keyboard goes to the panel shown (its first control), so that Tab
    // moves through its controls and Escape reaches the window.
    if (m_active)
        m_active->SetFocus();
    else
        m_host->SetFocus();
}

void SettingsWindow::controlDestroyed()
{
    m_control = nullptr;
    m_active = nullptr;
    m_views.clear();
    m_host->DestroyChildren();
    Hide();
}

bool SettingsWindow::isFieldMatchingSheetUp()
{
    return m_fieldMatching && m_fieldMatching->isSheetUp();
}

void SettingsWindow::setFieldMatchingSheet(qvdesktop::Sheet* sheet)
{
    m_fieldMatching = sheet;
}

void SettingsWindow::showAlert(const SettingsAlert& alert, SheetParent parent, EndHandler onEnd)
{
    wxWindow* window = this;
    if (parent == SheetParent::FieldMatchingSheet && isFieldMatchingSheetUp())
        window = m_fieldMatching.get();
    auto* sheet = new SettingsAlertSheet(window, alert);
    m_alert = sheet;
    sheet->beginSheet(std::move(onEnd));
}

// ---------------------------------------------------------------------------
// Events

void SettingsWindow::onTool(wxCommandEvent& event)
{
    for (const auto& [item, id] : m_toolIds) {
        if (id == event.GetId() && m_control)
            m_control->toolbarAction(item);
    }
}

void SettingsWindow::onActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!m_control || IsBeingDeleted())
        return;
    // After the event: becoming key refreshes the editor page, and the
    // panels' answers may ask the page for the form's fields.
    const bool active = event.GetActive();
    CallAfter([this, active]() {
        if (!m_control)
            return;
        if (!active) {
            m_control->windowDidResignKey();
            return;
        }
        // Back from a sheet, or after a control that had the keyboard was
        // disabled meanwhile (a panel busy reading), the window may have the
        // keyboard with no control holding it: its keys would go nowhere.
        wxWindow* focus = FindFocus();
        if (m_active && IsActive() && (focus == nullptr || wxGetTopLevelParent(focus) != this))
            m_active->SetFocus();
        m_control->windowDidBecomeKey();
    });
}

void SettingsWindow::onClose(wxCloseEvent& event)
{
    if (!m_control || !event.CanVeto()) {
        event.Skip();
        return;
    }
    // The window is never destroyed by closing: the controller decides
    // whether it goes out of sight.
    event.Veto();
    CallAfter([this]() {
        if (m_control)
            m_control->windowShouldClose();
    });
}

std::vector<GtkWidget*> SettingsWindow::toolButtons() const
{
    std::vector<GtkWidget*> buttons;
    GtkWidget* widget = m_toolbar ? m_toolbar->GetHandle() : nullptr;
    if (widget && !GTK_IS_TOOLBAR(widget) && GTK_IS_BIN(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    if (!widget || !GTK_IS_TOOLBAR(widget))
        return buttons;
    GtkToolbar* bar = GTK_TOOLBAR(widget);
    for (int i = 0; i < gtk_toolbar_get_n_items(bar); ++i) {
        GtkToolItem* item = gtk_toolbar_get_nth_item(bar, i);
        GtkWidget* button = item && GTK_IS_BIN(item) ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
        if (button)
            buttons.push_back(button);
    }
    return buttons;
}

GtkWidget* SettingsWindow::focusedToolButton() const
{
    for (GtkWidget* button : toolButtons()) {
        if (gtk_widget_has_focus(button))
            return button;
    }
    return nullptr;
}

void SettingsWindow::focusSelectedTool()
{
    const std::vector<GtkWidget*> buttons = toolButtons();
    const std::optional<PanelId> selected = selectedItem();
    for (size_t i = 0; i < buttons.size() && i < std::size(kToolbarOrder); ++i) {
        if (kToolbarOrder[i] == selected || (!selected && i == 0)) {
            gtk_widget_grab_focus(buttons[i]);
            // Drawn with the focus ring, as after any key that moves it.
            if (GtkWidget* top = gtk_widget_get_toplevel(buttons[i]); GTK_IS_WINDOW(top))
                gtk_window_set_focus_visible(GTK_WINDOW(top), TRUE);
            return;
        }
    }
}

namespace {

// The controls of a panel that Tab stops at, in its order.
void tabStops(wxWindow* parent, std::vector<wxWindow*>& stops)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (!child->IsShown() || !child->IsEnabled() || child->IsTopLevel())
            continue;
        if (child->AcceptsFocusFromKeyboard() && child->GetChildren().empty())
            stops.push_back(child);
        else
            tabStops(child, stops);
    }
}

} // namespace

void SettingsWindow::onCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        Close();
        return;
    }
    const int modifiers = event.GetModifiers() & (wxMOD_CONTROL | wxMOD_SHIFT | wxMOD_ALT);
    // The keys that switch panels, wherever the keyboard is in the window.
    if (m_control && (modifiers & wxMOD_CONTROL) != 0 && (modifiers & wxMOD_ALT) == 0) {
        int step = 0;
        if (key == WXK_TAB)
            step = (modifiers & wxMOD_SHIFT) != 0 ? -1 : 1;
        else if (key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN)
            step = 1;
        else if (key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP)
            step = -1;
        if (step != 0) {
            m_control->showNeighbourPanel(step);
            return;
        }
    }
    // On the toolbar, the arrows move along its items and Space or Return
    // shows the panel of the one with the keyboard.
    if (GtkWidget* focused = modifiers == 0 ? focusedToolButton() : nullptr) {
        const std::vector<GtkWidget*> buttons = toolButtons();
        const auto at =
            static_cast<int>(std::find(buttons.begin(), buttons.end(), focused) - buttons.begin());
        const int count = static_cast<int>(buttons.size());
        int to = -1;
        if (key == WXK_RIGHT || key == WXK_DOWN)
            to = (at + 1) % count;
        else if (key == WXK_LEFT || key == WXK_UP)
            to = (at + count - 1) % count;
        if (to >= 0) {
            gtk_widget_grab_focus(buttons[static_cast<size_t>(to)]);
            return;
        }
        const bool chosen = key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
        if (chosen && m_control && at < count &&
            static_cast<size_t>(at) < std::size(kToolbarOrder)) {
            const PanelId item = kToolbarOrder[at];
            m_control->toolbarAction(item);
            selectToolbarItem(item);
            // The keyboard stays on the item, as after a click of it.
            gtk_widget_grab_focus(focused);
            return;
        }
    }
    // Tab goes from the panel's last control to the toolbar and from there
    // to the panel's first control; Shift+Tab the other way.
    if (key == WXK_TAB && (modifiers & ~wxMOD_SHIFT) == 0 && m_active) {
        const bool back = modifiers == wxMOD_SHIFT;
        std::vector<wxWindow*> stops;
        tabStops(m_active, stops);
        wxWindow* focus = FindFocus();
        if (focusedToolButton()) {
            if (!stops.empty()) {
                (back ? stops.back() : stops.front())->SetFocus();
                return;
            }
        } else if (stops.empty() || focus == (back ? stops.front() : stops.back()) ||
                   (focus && focus->GetParent() == (back ? stops.front() : stops.back()))) {
            focusSelectedTool();
            return;
        }
    }
    event.Skip();
}

} // namespace qvsettings
