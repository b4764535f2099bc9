/*
 * Builds the settings panels for the notification and the confirmation e-mail and connects them to
 * an EmailControl. Choices, clicks and menu entries go from the controls to the controller, which
 * sends texts, lists, alerts and previews back through IEmailPanelView; one view object implements
 * that interface for both panels, and a bool picks the message meant. The notification panel owns
 * the view, so the confirm panel depends on it, and whichever panel goes first cuts the link to
 * the controller. Handlers ask the view for the controller when the event comes, because the
 * panels may outlive it. The controls have to exist before they are bound and before the
 * controller is given the view.
 */
#include "EmailPanelView.h"

#include "CustomizeMessagesSheet.h"
#include "EmailPreview.h"
#include "LinkControls.h"
#include "Sheet.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/windowid.h>

#include <map>
#include <memory>
#include <vector>

namespace qvsettings {

namespace {

// A preview wide enough for a 600-pixel e-mail layout to show most of its
// width, and both panels well inside a 1366x768 screen.
const wxSize kPreviewSize(600, 230);
// Text fields take this width in full, choices half of it: 220 pixels.
const int kFieldWidth = 440;

// One function for the whole process, handed out by reference so that setEmailImportResponder can
// assign it. While it is empty, showImportPanel puts up the real file dialog.
std::function<bool(wxString&)>& importResponder()
{
    static std::function<bool(wxString&)> responder;
    return responder;
}

// wxChoice::Set wants a wxArrayString. The order is kept, so an index into the vector is also the
// index in the choice.
wxArrayString toArray(const std::vector<wxString>& texts)
{
    wxArrayString array;
    for (const wxString& text : texts)
        array.push_back(text);
    return array;
}

// The controls of one message's panel.
struct MessageControls {
    // Null until createEmailPanels has made the panel; showMessage takes a null here to mean that
    // the other controls are not there either. The pointers in this struct own nothing: wxWidgets
    // deletes child windows with their parent.
    wxWindow* panel = nullptr;
    wxChoice* recipient = nullptr;
    wxChoice* templates = nullptr;
    wxButton* add = nullptr;
    wxButton* edit = nullptr;
    wxButton* remove = nullptr;
    // Shown and hidden together with the link beside it.
    wxStaticText* talvioLabel = nullptr;
    qvwindows::LinkButton* talvioLink = nullptr;
    EmailPreview* preview = nullptr;
    // A copy of the entries from the last showMessage. The menu is built from it at the click,
    // without asking the controller again.
    std::vector<EditMenuItem> editMenu;
};

// The pointers to controls are filled in from outside, by createEmailPanels. Until then calls for
// a text field or a message's content do nothing, and text() gives an empty string.
class EmailPanelsView : public IEmailPanelView {
public:
    explicit EmailPanelsView(EmailControl& control) : m_control(&control) {}

    // Ends the view's side of the link only; NotificationPanel::detach takes the view away from
    // the controller first. From here on the handlers find null and do nothing.
    void detach() override { m_control = nullptr; }
    // The controller while it is there; null once it has gone.
    EmailControl* control() const { return m_control; }

    // ChangeValue sends no text event, unlike SetValue, so a text put in by the controller is not
    // mistaken for typing.
    void setText(EmailField field, const wxString& text) override
    {
        if (wxTextCtrl* ctrl = textField(field))
            ctrl->ChangeValue(text);
    }

    // A field without a control gives an empty string, the same as a field the user has emptied.
    wxString text(EmailField field) const override
    {
        const wxTextCtrl* ctrl = textField(field);
        return ctrl ? ctrl->GetValue() : wxString();
    }

    // The focus comes first, then the whole text is selected, so that typing replaces the value.
    void selectField(EmailField field) override
    {
        if (wxTextCtrl* ctrl = textField(field)) {
            ctrl->SetFocus();
            ctrl->SelectAll();
        }
    }

    // Takes the keyboard out of a field without giving it to another one. Focus that lies outside
    // both panels is left where it is.
    void clearFocus() override
    {
        wxWindow* focus = wxWindow::FindFocus();
        for (const MessageControls* message : {&notif, &confirm}) {
            if (focus && message->panel && message->panel->IsDescendant(focus)) {
                // The pointer is a plain wxWindow, while the call needed belongs to wxPanel. An
                // ordinary SetFocus on a panel would hand the focus on to one of its children,
                // perhaps the very field to be left.
                if (auto* panel = dynamic_cast<wxPanel*>(message->panel))
                    panel->SetFocusIgnoringChildren();
                return;
            }
        }
    }

    // Brings one message's panel in line with a full set of values. Calls before the panel exists
    // are dropped, so nothing shown here is remembered for later.
    void showMessage(bool isNotification, const MessageView& shown) override
    {
        MessageControls& message = isNotification ? notif : confirm;
        if (message.panel == nullptr)
            return;
        setItems(message.recipient, shown.recipients, shown.recipient);
        setItems(message.templates, shown.templates, shown.chosenTemplate);
        message.edit->Enable(shown.editEnabled);
        message.remove->Enable(shown.deleteEnabled);
        message.editMenu = shown.editMenu;
        // Has to be read before the two Show calls below change it. A hidden control takes no room
        // in a sizer, so the panel is laid out again when the row appears or disappears, and not
        // on the other updates.
        const bool relayout = message.talvioLabel->IsShown() != shown.getTalvioShown;
        message.talvioLabel->Show(shown.getTalvioShown);
        message.talvioLink->Show(shown.getTalvioShown);
        if (relayout)
            message.panel->Layout();
    }

    void showPreview(bool isNotification, const wxString& html) override
    {
        MessageControls& message = isNotification ? notif : confirm;
        if (message.preview)
            message.preview->showBody(html);
    }

    // The sheet goes over the top-level window, not over the panel. The callback is handed on to
    // the sheet and not called here.
    void beginAlert(const EmailAlert& alert, std::function<void(int)> onEnd) override
    {
        qvdesktop::AlertTexts texts;
        texts.message = alert.message;
        texts.informative = alert.informative;
        texts.defaultButton = alert.defaultButton;
        texts.alternateButton = alert.alternateButton;
        texts.otherButton = alert.otherButton;
        qvdesktop::AlertSheet::show(window(), texts, std::move(onEnd));
    }

    // Asks for a template file and reports through onEnd later, after this call has returned.
    void showImportPanel(std::function<void(bool, const wxString&)> onEnd) override
    {
        wxWindow* parent = window();
        // With no panel there is no window to ask over, and onEnd is not called at all.
        if (parent == nullptr)
            return;
        // Never inside the caller: the panel runs a loop of its own.
        parent->CallAfter([parent, onEnd]() {
            wxString path;
            bool ok = false;
            // A responder set beforehand answers in place of the dialog, through the same path and
            // the same onEnd.
            if (importResponder()) {
                ok = importResponder()(path);
            } else {
                wxFileDialog dialog(parent, _("Import Email Template"), wxString(), wxString(),
                                    _("Email templates (*.qve)|*.qve"),
                                    wxFD_OPEN | wxFD_FILE_MUST_EXIST);
                ok = dialog.ShowModal() == wxID_OK;
                path = dialog.GetPath();
            }
            // Success needs both a yes and a path: a responder that returns true but leaves the
            // path empty reports (false, ""). After a cancelled dialog the path is dropped too, so
            // onEnd never gets a path together with false.
            onEnd(ok && !path.empty(), ok ? path : wxString());
        });
    }

    // Builds the menu afresh from the stored entries and opens it under the Edit button. The
    // handler refers to locals of this method, which holds because PopupMenu returns only when the
    // menu has closed.
    void popUpEditMenu(bool isNotification)
    {
        MessageControls& message = isNotification ? notif : confirm;
        wxMenu menu;
        // Leads from the identifier in the menu event back to the entry it was made for.
        std::map<int, EditMenuItem> actions;
        // Identifiers of their own: a fixed number could be one of the
        // application's commands, whose menu validation would then judge
        // these items.
        std::vector<wxWindowIDRef> ids;
        for (const EditMenuItem& item : message.editMenu) {
            // Titles have no action behind them, so they get no line in the menu.
            if (item.action == EditMenuItem::Title)
                continue;
            // The reference keeps the identifier reserved while it exists. The vector therefore
            // has to live as long as the menu; after that the identifiers are free for others.
            ids.emplace_back(wxWindow::NewControlId());
            const int id = ids.back().GetValue();
            wxMenuItem* entry = menu.Append(id, item.title, item.toolTip);
            entry->Enable(item.enabled);
            actions[id] = item;
        }
        menu.Bind(wxEVT_MENU, [this, isNotification, &actions](wxCommandEvent& event) {
            const auto found = actions.find(event.GetId());
            if (found == actions.end())
                return;
            // A copy, because the map is gone by the time the deferred call runs.
            const EditMenuItem item = found->second;
            // After the menu has gone: the sheets and alerts want the window.
            controls(isNotification).panel->CallAfter([this, isNotification, item]() {
                editAction(isNotification, item);
            });
        });
        // The position is relative to the button: with a button 30 pixels high the menu opens at
        // (0, 30), right below it.
        message.edit->PopupMenu(&menu, 0, message.edit->GetSize().GetHeight());
    }

    // Works as popUpEditMenu does, but with two fixed entries that do not depend on the last
    // showMessage.
    void popUpAddMenu(bool isNotification)
    {
        MessageControls& message = isNotification ? notif : confirm;
        wxMenu menu;
        // Identifiers of their own, as for the edit menu.
        const wxWindowIDRef create = wxWindow::NewControlId();
        const wxWindowIDRef import = wxWindow::NewControlId();
        menu.Append(create.GetValue(), _("New Template from Code..."));
        menu.Append(import.GetValue(), _("Import Template File (.qve)..."));
        // The plain number is captured, not the reference object. One identifier is enough to tell
        // the two entries apart: what is not "create" is the import.
        menu.Bind(wxEVT_MENU, [this, isNotification,
                               create = create.GetValue()](wxCommandEvent& event) {
            const bool isCreate = event.GetId() == create;
            controls(isNotification).panel->CallAfter([this, isNotification, isCreate]() {
                // Tested here and not at the click, since the controller can go between the click
                // and this deferred call.
                if (m_control == nullptr)
                    return;
                if (isCreate)
                    isNotification ? m_control->notifNewTemplate() : m_control->autoNewTemplate();
                else
                    isNotification ? m_control->notifImportTemplate()
                                   : m_control->autoImportTemplate();
            });
        });
        message.add->PopupMenu(&menu, 0, message.add->GetSize().GetHeight());
    }

    MessageControls& controls(bool isNotification) { return isNotification ? notif : confirm; }

    // Both panels have the same parent, so either leads to the same top-level window. Null as long
    // as neither exists.
    wxWindow* window() const
    {
        wxWindow* panel = notif.panel ? notif.panel : confirm.panel;
        return panel ? wxGetTopLevelParent(panel) : nullptr;
    }

    MessageControls notif;
    MessageControls confirm;
    // The seven text fields of both panels: five of the notification, two of the confirmation.
    // Recipients picked from a list, such as the confirmation's "To", are choices and are not
    // found here.
    std::map<EmailField, wxTextCtrl*> fields;

private:
    wxTextCtrl* textField(EmailField field) const
    {
        const auto found = fields.find(field);
        return found == fields.end() ? nullptr : found->second;
    }

    // Brings a choice up to date with as little change as possible.
    static void setItems(wxChoice* choice, const std::vector<wxString>& items, int chosen)
    {
        // The counts are compared first, so GetString is never asked for an index the choice does
        // not have. The loop stops at the first difference.
        bool same = choice->GetCount() == items.size();
        for (size_t i = 0; same && i < items.size(); ++i)
            same = choice->GetString(static_cast<unsigned>(i)) == items[i];
        // An unchanged list is not set again, which would drop the selection for a moment and
        // rebuild the items for nothing.
        if (!same)
            choice->Set(toArray(items));
        // An index outside the list, -1 for example, leaves the selection as it is at this point.
        // SetSelection sends no choice event, so the controller does not hear its own value back.
        if (chosen >= 0 && static_cast<size_t>(chosen) < items.size())
            choice->SetSelection(chosen);
    }

    // Runs after the menu has closed, so the controller is looked for again before the entry is
    // carried out.
    void editAction(bool isNotification, const EditMenuItem& item)
    {
        if (m_control == nullptr)
            return;
        switch (item.action) {
        case EditMenuItem::EditCode:
            isNotification ? m_control->showCustomNotificationWin()
                           : m_control->showCustomAutoWin();
            break;
        case EditMenuItem::OpenInTLV:
            isNotification ? m_control->notifOpenInTLV() : m_control->autoOpenInTLV();
            break;
        case EditMenuItem::OpenInTLVWith:
            // The tag goes back to the controller unchanged; the view attaches no meaning to it.
            isNotification ? m_control->notifOpenInTLVWith(item.tag)
                           : m_control->autoOpenInTLVWith(item.tag);
            break;
        // Not reached from the menu, which leaves titles out; the case completes the switch.
        case EditMenuItem::Title:
            break;
        }
    }

    // Not owned. Set by the constructor and cleared by detach, after which it stays null.
    EmailControl* m_control;
};

// The notification panel owns the view of both panels and the customize
// sheet's view; they go with it.
class NotificationPanel : public wxPanel {
public:
    // The view exists from the start but has no controls yet; createEmailPanels adds them to this
    // panel.
    NotificationPanel(wxWindow* parent, EmailControl& control)
        : wxPanel(parent, wxID_ANY), m_view(std::make_unique<EmailPanelsView>(control))
    {
        SetName("notificationEmailPanel");
    }

    // Runs before the destructor of wxPanel deletes the child controls, so the controller has let
    // go of the view while they still exist.
    ~NotificationPanel() override { detach(); }

    // May run twice, first for the confirm panel's end and then from the destructor. The second
    // time the controller is null already and there is nothing left to release.
    void detach()
    {
        EmailControl* control = m_view->control();
        // The controller may have been given another view in the meantime; that one must stay, so
        // the view is cleared only if it is still this one.
        if (control && control->view() == m_view.get())
            control->setView(nullptr);
        m_view->detach();
        m_customize.reset();
    }

    // The reference holds as long as this panel does. Handlers on both panels keep it.
    EmailPanelsView& view() { return *m_view; }
    void ownCustomizeView(std::unique_ptr<CustomizeMessagesWindow> customize)
    {
        m_customize = std::move(customize);
    }

private:
    std::unique_ptr<EmailPanelsView> m_view;
    std::unique_ptr<CustomizeMessagesWindow> m_customize;
};

wxStaticText* label(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text);
}

// The name makes the control findable with wxWindow::FindWindowByName, which is how emailPreview
// below finds the previews.
wxTextCtrl* field(wxWindow* parent, const char* name)
{
    auto* ctrl =
        new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(kFieldWidth, -1));
    ctrl->SetName(name);
    return ctrl;
}

wxChoice* choice(wxWindow* parent, const char* name)
{
    auto* ctrl = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxSize(kFieldWidth / 2, -1));
    ctrl->SetName(name);
    return ctrl;
}

// Adds exactly two cells, a label and its control. The grids have two columns, so one cell more or
// less would shift all the rows after it.
void addRow(wxFlexGridSizer* grid, wxWindow* parent, const wxString& text, wxWindow* control)
{
    grid->Add(label(parent, text), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
}

// The heading with its help button.
wxSizer* heading(wxWindow* parent, const wxString& text, const char* helpName,
                 std::function<void()> onHelp)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* explanation = label(parent, text);
    // Wraps at 600 - 40 = 560 pixels, which leaves room for the help button. Done before the text
    // joins the sizer, so that the row is measured with its wrapped height.
    explanation->Wrap(kPreviewSize.GetWidth() - 40);
    row->Add(explanation, 1, wxALIGN_CENTER_VERTICAL);
    auto* help =
        new wxButton(parent, wxID_ANY, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    help->SetName(helpName);
    help->SetToolTip(_("Help"));
    // onHelp has to look for the controller itself; nothing is tested here.
    help->Bind(wxEVT_BUTTON, [onHelp](wxCommandEvent&) { onHelp(); });
    row->Add(help, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    return row;
}

// The template row, the get-Talvio row and the preview of one message.
void addTemplateControls(wxWindow* panel, wxFlexGridSizer* grid, wxBoxSizer* column,
                         MessageControls& message, const std::string& prefix)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The prefix tells the two panels' controls apart: "notif" gives "notifTemplate", "auto" gives
    // "autoTemplate". emailPreview depends on the same scheme for the name ending in "Preview".
    message.templates = choice(panel, (prefix + "Template").c_str());
    message.templates->SetMinSize(wxSize(kFieldWidth / 2, -1));
    // The symbol is joined on after translation, so translators see just the word. FromUTF8 reads
    // its bytes the same way in any locale.
    message.add = new wxButton(panel, wxID_ANY, _("Add") + wxString::FromUTF8(" \xE2\x96\xBE"));
    message.add->SetName(prefix + "Add");
    message.add->SetToolTip(_("Make a template from code or import a template file"));
    message.edit = new wxButton(panel, wxID_ANY, _("Edit") + wxString::FromUTF8(" \xE2\x96\xBE"));
    message.edit->SetName(prefix + "Edit");
    message.edit->SetToolTip(_("Edit the chosen template's code, or open it in Talvio"));
    message.remove = new wxButton(panel, wxID_ANY, _("Delete"));
    message.remove->SetName(prefix + "Delete");
    message.remove->SetToolTip(_("Remove the chosen template"));
    row->Add(message.templates, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(message.add, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(message.edit, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(message.remove, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(label(panel, _("Template:")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    grid->Add(row, 0, wxEXPAND);

    auto* talvio = new wxBoxSizer(wxHORIZONTAL);
    message.talvioLabel = label(panel, _("Design rich e-mails in Talvio."));
    message.talvioLink = new qvwindows::LinkButton(panel, wxID_ANY, _("Get Talvio"));
    message.talvioLink->SetName(prefix + "GetTalvio");
    talvio->Add(message.talvioLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    talvio->Add(message.talvioLink, 0, wxALIGN_CENTER_VERTICAL);
    // Fills the label column, so that the row with the link stands under the template choice and
    // not under its label.
    grid->AddSpacer(0);
    grid->Add(talvio, 0);

    column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
    column->Add(label(panel, _("Preview:")), 0, wxLEFT | wxRIGHT | wxTOP, 12);
    message.preview = new EmailPreview(panel, kPreviewSize);
    message.preview->SetName(prefix + "Preview");
    // The one item of the column with a proportion, so extra height goes to the preview while the
    // rows above keep theirs.
    column->Add(message.preview, 1, wxEXPAND | wxALL, 12);
}

// A handler that runs `action` on the controller while it is there: the
// panels may outlive it.
template <typename Event, typename Action>
std::function<void(Event&)> onControl(EmailPanelsView& view, Action action)
{
    // The view is captured by reference and must outlive the use of the handler. The controller is
    // fetched anew at each event; a pointer captured here would be left dangling when the
    // controller goes.
    return [&view, action](Event& event) {
        if (EmailControl* control = view.control())
            action(*control, event);
    };
}

// Needs the controls made by addTemplateControls. Add and Edit just open a menu, so they skip
// onControl; the controller is looked for when an entry is chosen.
void bindTemplateControls(EmailPanelsView& view, bool isNotification)
{
    MessageControls& message = view.controls(isNotification);
    message.templates->Bind(
        wxEVT_CHOICE, onControl<wxCommandEvent>(
                          view, [isNotification](EmailControl& control, wxCommandEvent& event) {
                              isNotification ? control.notifTemplateSelect(event.GetSelection())
                                             : control.autoTemplateSelect(event.GetSelection());
                          }));
    message.add->Bind(wxEVT_BUTTON, [&view, isNotification](wxCommandEvent&) {
        view.popUpAddMenu(isNotification);
    });
    message.edit->Bind(wxEVT_BUTTON, [&view, isNotification](wxCommandEvent&) {
        view.popUpEditMenu(isNotification);
    });
    message.remove->Bind(
        wxEVT_BUTTON,
        onControl<wxCommandEvent>(view, [isNotification](EmailControl& control, wxCommandEvent&) {
            isNotification ? control.notifRemoveTemplate() : control.autoRemoveTemplate();
        }));
    message.talvioLink->Bind(
        wxEVT_BUTTON, onControl<wxCommandEvent>(view, [](EmailControl& control, wxCommandEvent&) {
            control.getTLVLink();
        }));
}

} // namespace

// Holds for all panels of the process until it is set again. An empty function brings the file
// dialog back.
void setEmailImportResponder(std::function<bool(wxString& path)> responder)
{
    importResponder() = std::move(responder);
}

// Looks inside the given panel only, so previews of other panels are not found. The result is null
// when the panel is null, has no child of that name, or the child is of another type.
EmailPreview* emailPreview(const EmailPanels& panels, bool isNotification)
{
    wxWindow* panel = isNotification ? panels.notification : panels.confirm;
    if (panel == nullptr)
        return nullptr;
    return dynamic_cast<EmailPreview*>(
        wxWindow::FindWindowByName(isNotification ? "notifPreview" : "autoPreview", panel));
}

// The parent owns both panels; the returned pointers are for reference. The steps are ordered:
// controls first, then their handlers, and the controller is told last.
EmailPanels createEmailPanels(wxWindow* parent, EmailControl& control)
{
    auto* notification = new NotificationPanel(parent, control);
    EmailPanelsView& view = notification->view();

    // --- Notification Email ---
    {
        wxWindow* panel = notification;
        view.notif.panel = panel;
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(heading(panel,
                            _("The message you get each time the form is submitted. Several "
                              "addresses are separated by commas."),
                            "notifHelp",
                            [&view]() {
                                if (EmailControl* current = view.control())
                                    current->launchNotificationHelp();
                            }),
                    0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
        auto* grid = new wxFlexGridSizer(2, 6, 8);
        grid->AddGrowableCol(1);
        // One entry makes one text field, in this order from top to bottom. Subject is not among
        // them because the Reply-To choice comes before it.
        const std::pair<EmailField, std::pair<const char*, wxString>> rows[] = {
            {EmailField::NotifTo, {"notifTo", _("To:")}},
            {EmailField::NotifCc, {"notifCc", _("CC:")}},
            {EmailField::NotifBcc, {"notifBcc", _("BCC:")}},
            {EmailField::NotifFrom, {"notifFrom", _("From:")}},
        };
        for (const auto& [which, names] : rows) {
            wxTextCtrl* ctrl = field(panel, names.first);
            view.fields[which] = ctrl;
            addRow(grid, panel, names.second, ctrl);
        }
        view.notif.recipient = choice(panel, "notifReplyTo");
        view.notif.recipient->SetToolTip(_("The form's e-mail field whose address your replies "
                                           "go to"));
        addRow(grid, panel, _("Reply-To:"), view.notif.recipient);
        wxTextCtrl* subject = field(panel, "notifSubject");
        view.fields[EmailField::NotifSubject] = subject;
        addRow(grid, panel, _("Subject:"), subject);
        addTemplateControls(panel, grid, column, view.notif, "notif");
        panel->SetSizer(column);
    }

    // --- Confirm Email ---
    auto* confirm = new wxPanel(parent, wxID_ANY);
    confirm->SetName("confirmEmailPanel");
    {
        // The same view object as above: the confirm panel has none of its own and reaches it
        // through the notification panel.
        view.confirm.panel = confirm;
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(heading(confirm,
                            _("The message the person who submitted the form gets, at the "
                              "address of the e-mail field chosen as \"To\"."),
                            "autoHelp",
                            [&view]() {
                                if (EmailControl* current = view.control())
                                    current->launchAutoresponseHelp();
                            }),
                    0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
        auto* grid = new wxFlexGridSizer(2, 6, 8);
        grid->AddGrowableCol(1);
        view.confirm.recipient = choice(confirm, "autoTo");
        view.confirm.recipient->SetToolTip(_("The form's e-mail field the message is sent to"));
        addRow(grid, confirm, _("To:"), view.confirm.recipient);
        wxTextCtrl* from = field(confirm, "autoFrom");
        view.fields[EmailField::AutoFrom] = from;
        addRow(grid, confirm, _("From:"), from);
        wxTextCtrl* subject = field(confirm, "autoSubject");
        view.fields[EmailField::AutoSubject] = subject;
        addRow(grid, confirm, _("Subject:"), subject);
        addTemplateControls(confirm, grid, column, view.confirm, "auto");
        confirm->SetSizer(column);
    }

    // These two choices call differently named methods for each message, so they are bound here
    // and not in bindTemplateControls.
    view.notif.recipient->Bind(
        wxEVT_CHOICE,
        onControl<wxCommandEvent>(view, [](EmailControl& current, wxCommandEvent& event) {
            current.notifReplyToSelect(event.GetSelection());
        }));
    view.confirm.recipient->Bind(
        wxEVT_CHOICE,
        onControl<wxCommandEvent>(view, [](EmailControl& current, wxCommandEvent& event) {
            current.autoToSelect(event.GetSelection());
        }));
    bindTemplateControls(view, true);
    bindTemplateControls(view, false);

    // The confirm panel going away first takes the view with it; gone
    // second, it finds the notification panel gone already.
    confirm->Bind(wxEVT_DESTROY, [owner = wxWeakRef<NotificationPanel>(notification),
                                  confirm](wxWindowDestroyEvent& event) {
        // Lets other handlers of the destruction see the event too.
        event.Skip();
        // Destroy events are command events and travel up from child windows, so the end of a
        // single control on this panel must not count as the end of the panel.
        if (event.GetEventObject() == confirm && owner)
            owner->detach();
    });

    // Held by the notification panel, so that its detach also takes the customize sheet's view
    // away.
    notification->ownCustomizeView(customizeViewFor(parent, control.customizeControl()));

    notification->Fit();
    confirm->Fit();
    // Comes last, so that whatever the controller sends through the view finds its controls in
    // place.
    control.setView(&view);
    return {notification, confirm};
}

} // namespace qvsettings
