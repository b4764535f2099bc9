// The four result windows. Sizes suit a 1366x768 screen: the pop-up
// window's heights are its three heights in points, one pixel each.

#include "ResultDialogs.h"

#include "ResultWindowsView.h"
#include "ftpWorkerCmdBase.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qvwindows {

namespace {

constexpr int kBorder = 16;
constexpr int kGap = 8;
constexpr int kWidth = 640;
// 640 - 2 * 16 - 8 = 600 pixels: the room between the borders of a window kWidth wide, less 8
// more.
constexpr int kWrap = kWidth - 2 * kBorder - 8;
// A step's text, beside its copy button.
constexpr int kStepWrap = 440;
// The room inside the narrower windows.
constexpr int kNarrowWrap = 540;
// The width of the published form's address, in characters, before it wraps.
constexpr int kAddressChars = 44;

// A step's line: its text on the left, its copy button on the right.
wxSizer* stepLine(wxStaticText* text, wxButton* copy)
{
    // Narrower than kWrap because the button shares the line. In a window 600 wide, the borders
    // leave 600 - 32 = 568 at most, and 440 of text with a gap of 8 leaves 120 for the button.
    text->Wrap(kStepWrap);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(text, 1, wxALIGN_BOTTOM | wxRIGHT, kGap);
    line->Add(copy, 0, wxALIGN_BOTTOM);
    return line;
}

// A long address wraps inside its link, on as many lines as it takes, and
// is read from its start: the toolkit's link button would otherwise cut it
// to one line.
void wrapLinkTitle(wxHyperlinkCtrl* link)
{
    GtkWidget* button = link->GetHandle();
    // The control's native widget is expected to be a button holding a label. If it is built
    // differently, the checks end the function and the link keeps its plain look.
    GtkWidget* title = GTK_IS_BIN(button) ? gtk_bin_get_child(GTK_BIN(button)) : nullptr;
    if (title == nullptr || !GTK_IS_LABEL(title))
        return;
    gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_NONE);
    gtk_label_set_line_wrap(GTK_LABEL(title), TRUE);
    // Breaks at words where it can and between characters otherwise, since an address may have no
    // space at all.
    gtk_label_set_line_wrap_mode(GTK_LABEL(title), PANGO_WRAP_WORD_CHAR);
    // Without a limit the label would ask for its full length on one line. With 44, an address of
    // 100 characters takes about three lines.
    gtk_label_set_max_width_chars(GTK_LABEL(title), kAddressChars);
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    // These GTK calls go past wxWidgets, which keeps the size it measured earlier; without this,
    // the next Layout would give the link its old height.
    link->InvalidateBestSize();
}

} // namespace

// ---------------------------------------------------------------------------
// What every result window shares

ResultDialog::ResultDialog(ResultWindowsView& view, ResultKind kind, const wxString& title)
    : wxDialog(view.mainWindow(), wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_view(view), m_kind(kind)
{
    // The hook sees a key before the focused child does, so Escape works even when the cursor is
    // in one of the code fields.
    Bind(wxEVT_CHAR_HOOK, &ResultDialog::onCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &ResultDialog::onClose, this);
}

void ResultDialog::act(void (ResultWindows::*action)())
{
    // The controller is asked for at each click instead of being stored, so a change of controller
    // needs no new bindings. With none set, the click does nothing.
    if (ResultWindows* controller = m_view.controller())
        (controller->*action)();
}

void ResultDialog::dismiss()
{
    // With a controller, hiding is left to hideResult, which is told which window it concerns.
    // Without one the dialog hides itself, so it can still be dismissed.
    if (ResultWindows* controller = m_view.controller())
        controller->hideResult(m_kind);
    else
        Hide();
}

void ResultDialog::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        dismiss();
    else
        event.Skip();
}

void ResultDialog::onClose(wxCloseEvent& event)
{
    // Reused for the next result: closing only hides it.
    if (event.CanVeto()) {
        // The veto keeps the window from being destroyed, so the view can fill it again. A close
        // that cannot be vetoed falls through to Skip and the default handling.
        event.Veto();
        dismiss();
        return;
    }
    event.Skip();
}

wxTextCtrl* ResultDialog::codeView(wxWindow* parent, bool wrap)
{
    // Wrapped at words, and inside a word (an address) too long for a line.
    const long lines = wrap ? wxTE_BESTWRAP : wxTE_DONTWRAP;
    // The height of 64 is only a starting point: the dialogs add these fields with a proportion of
    // 1, so they grow with the window. Unwrapped code keeps its own line breaks and scrolls
    // sideways.
    auto* view = new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 64),
                                wxTE_MULTILINE | wxTE_READONLY | lines);
    view->SetFont(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE)));
    return view;
}

wxStaticText* ResultDialog::folderLine(wxWindow* parent)
{
    // Cutting the middle keeps both the start of the path and the folder's own name in view.
    // Without auto-resize, a long path does not widen the control beyond what the sizer gave it.
    auto* line = new wxStaticText(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    line->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
    return line;
}

void ResultDialog::setFolder(wxStaticText* line, const wxString& folder)
{
    // A folder name may hold "&": it is shown as it is, not as a mnemonic.
    line->SetLabelText(folder);
    // The tooltip holds the whole path, for when the line shows it shortened.
    line->SetToolTip(folder);
}

wxStaticText* ResultDialog::paragraph(wxWindow* parent, const wxString& text, int width)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    // A width of 0 or less means kWrap.
    label->Wrap(width > 0 ? width : kWrap);
    return label;
}

wxHyperlinkCtrl* ResultDialog::actionLink(wxWindow* parent, const wxString& title,
                                          void (ResultWindows::*action)())
{
    // The title serves as the URL too. It is not opened, because the handler below does not skip
    // the event.
    auto* link = new wxHyperlinkCtrl(parent, wxID_ANY, title, title);
    // Handled here, so the control opens nothing by itself: the controller
    // decides what the link opens.
    link->Bind(wxEVT_HYPERLINK, [this, action](wxHyperlinkEvent&) { act(action); });
    return link;
}

wxButton* ResultDialog::actionButton(const wxString& title, void (ResultWindows::*action)())
{
    auto* button = new wxButton(this, wxID_ANY, title);
    // Capturing the dialog is sound here because the button is its child and goes away with it.
    button->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { act(action); });
    return button;
}

wxSizer* ResultDialog::bottomRow(void (ResultWindows::*help)())
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* helpButton = new wxButton(this, wxID_HELP, _("Help"));
    helpButton->Bind(wxEVT_BUTTON, [this, help](wxCommandEvent&) { act(help); });
    auto* close = new wxButton(this, wxID_CLOSE, _("Close"));
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The Close button of the hosting window has its own controller action, while Escape and
        // the window manager's close go through dismiss there as in the other windows.
        if (m_kind == ResultKind::HostingPublish)
            act(&ResultWindows::hideZentraSuccessWindow);
        else
            dismiss();
    });
    // Enter closes the window from the controls that do not use the key themselves.
    SetDefaultItem(close);
    // Turns off wxDialog's own Escape handling, which would otherwise look for a button to press;
    // onCharHook deals with the key alone.
    SetEscapeId(wxID_NONE);
    row->Add(helpButton, 0);
    row->AddStretchSpacer();
    row->Add(close, 0);
    return row;
}

// ---------------------------------------------------------------------------
// Pop-up export

PopUpExportDialog::PopUpExportDialog(ResultWindowsView& view)
    : ResultDialog(view, ResultKind::PopUpExport, _("Pop-up Export"))
{
    // Empty until fill, which must run before the window is shown: it supplies the texts and also
    // the size.
    m_description = new wxStaticText(this, wxID_ANY, wxString());
    m_description->SetFont(m_description->GetFont().Bold());

    // Tab order follows the order of creation, so the controls are made in the order they are
    // read, ahead of the sizers that place them.
    auto* copyHead = actionButton(_("Copy"), &ResultWindows::copyHeadToClipboard);
    m_head = codeView(this);
    auto* copyBody = actionButton(_("Copy"), &ResultWindows::copyHtmlToClipboard);
    m_body = codeView(this);

    // The third step: the folder to upload.
    auto* stepLabel =
        paragraph(this,
                  _("3. Upload everything inside the exported folder to your web server, into the "
                    "folder that holds your page."),
                  kStepWrap);
    auto* clickHere =
        actionLink(this, _("How do I upload it?"), &ResultWindows::actionManualExportHelp);
    m_folder = folderLine(this);
    auto* openFolder = actionButton(_("Open Folder"), &ResultWindows::openFinder);
    auto* stepLine3 = new wxBoxSizer(wxHORIZONTAL);
    stepLine3->Add(stepLabel, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    stepLine3->Add(clickHere, 0, wxALIGN_CENTER_VERTICAL);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folderRow->Add(m_folder, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    folderRow->Add(openFolder, 0, wxALIGN_CENTER_VERTICAL);
    // Kept as one sizer in a member so that fill can hide the whole step, label, link, path and
    // button, in one call.
    m_folderStep = new wxBoxSizer(wxVERTICAL);
    m_folderStep->Add(stepLine3, 0, wxEXPAND | wxBOTTOM, kGap);
    m_folderStep->Add(folderRow, 0, wxEXPAND);

    // Where the form lives when it went to the hosting service.
    auto* hostingLabel = new wxStaticText(this, wxID_ANY, _("Your form is on Zentra."));
    auto* dashboard =
        actionLink(this, _("Go to your forms dashboard"), &ResultWindows::launchZentraDashBoard);
    auto* hosting = new wxBoxSizer(wxHORIZONTAL);
    hosting->Add(hostingLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    hosting->Add(dashboard, 0, wxALIGN_CENTER_VERTICAL);
    // Kept for fill too, which shows this line only when the content asks for it.
    m_hostingLine = hosting;

    m_content = new wxBoxSizer(wxVERTICAL);
    m_content->Add(m_description, 0, wxEXPAND | wxBOTTOM, kBorder);
    m_content->Add(stepLine(paragraph(this, _("1. Paste this code once into the <head> section "
                                              "of your page:")),
                            copyHead),
                   0, wxEXPAND | wxBOTTOM, 4);
    // Both code fields have a proportion of 1 and so share spare height equally; the other rows
    // keep their natural height.
    m_content->Add(m_head, 1, wxEXPAND | wxBOTTOM, kBorder);
    // A member because fill replaces this text with the wording for the current export.
    m_bodyStep = paragraph(this, _("2. Paste this code where the link to the form should "
                                   "appear:"));
    m_content->Add(stepLine(m_bodyStep, copyBody), 0, wxEXPAND | wxBOTTOM, 4);
    m_content->Add(m_body, 1, wxEXPAND | wxBOTTOM, kBorder);
    m_content->Add(m_folderStep, 0, wxEXPAND | wxBOTTOM, kBorder);
    m_content->Add(m_hostingLine, 0, wxEXPAND | wxBOTTOM, kBorder);
    m_content->AddStretchSpacer(0);
    m_content->Add(bottomRow(&ResultWindows::showColorboxHelp), 0, wxEXPAND);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_content, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(outer);
    SetMinSize(wxSize(480, 420));
}

void PopUpExportDialog::fill(const PopUpExportContent& content)
{
    // ChangeValue, unlike SetValue, sends no text event.
    m_head->ChangeValue(content.headCode);
    m_body->ChangeValue(content.bodyCode);
    setFolder(m_folder, content.folder);
    SetTitle(content.title);
    m_description->SetLabelText(content.description);
    // Wrap works by putting line breaks into the current label, so it has to follow every new
    // text.
    m_description->Wrap(kWrap);
    m_bodyStep->SetLabelText(content.bodyStep);
    m_bodyStep->Wrap(kWrap);
    // A hidden sizer takes no room, so the rows around it close up at the Layout below. The last
    // argument lets the search reach nested sizers.
    m_content->Show(m_hostingLine, content.hostingLinkShown, true);
    m_content->Show(m_folderStep, content.folderStepShown, true);
    // The window's width stays; its height follows what it shows.
    const int width = IsShown() ? GetSize().GetWidth() : kWidth;
    // A window already on screen keeps the width the user gave it, say 900; a hidden one opens at
    // 640 again. The height comes from the content in both cases, replacing one the user had
    // dragged.
    SetSize(wxSize(width, content.height));
    // Needed even after SetSize: when the size happens to be the same, no size event comes and the
    // rows just shown or hidden would not be placed.
    Layout();
    Refresh();
}

wxString PopUpExportDialog::fieldText(ResultField field) const
{
    // Reads back what the controls show. Fields that belong to another window give an empty
    // string.
    switch (field) {
    case ResultField::HeadPublish:
        return m_head->GetValue();
    case ResultField::HtmlPublish:
        return m_body->GetValue();
    case ResultField::DirPublish:
        // The counterpart of SetLabelText in setFolder: a folder "R&D" is stored as "R&&D" and
        // comes back as "R&D". GetLabel would return the doubled form.
        return m_folder->GetLabelText();
    default:
        return wxString();
    }
}

// ---------------------------------------------------------------------------
// Automated export

AutomatedExportDialog::AutomatedExportDialog(ResultWindowsView& view)
    : ResultDialog(view, ResultKind::AutomatedExport, _("Automated Export"))
{
    auto* title = new wxStaticText(this, wxID_ANY, _("Automated export successful!"));
    title->SetFont(title->GetFont().Bold());
    auto* intro = paragraph(this, _("Your form is on Zentra, which receives what your visitors "
                                    "send. Add it to your page in two steps."));
    auto* copyHead =
        actionButton(_("Copy"), &ResultWindows::copyZentraPublishEmbeddHeadCodeToClipboard);
    m_head = codeView(this);
    auto* copyBody =
        actionButton(_("Copy"), &ResultWindows::copyZentraPublishEmbeddBodyCodeToClipboard);
    m_body = codeView(this);
    m_folder = folderLine(this);
    auto* openFolder = actionButton(_("Open Folder"), &ResultWindows::openAutomatedExportDirFinder);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folderRow->Add(new wxStaticText(this, wxID_ANY, _("Exported to:")), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    folderRow->Add(m_folder, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    folderRow->Add(openFolder, 0, wxALIGN_CENTER_VERTICAL);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(title, 0, wxEXPAND | wxBOTTOM, 4);
    content->Add(intro, 0, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(stepLine(paragraph(this, _("1. Paste this code once into the <head> section of "
                                            "your page:")),
                          copyHead),
                 0, wxEXPAND | wxBOTTOM, 4);
    content->Add(m_head, 1, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(
        stepLine(paragraph(this, _("2. Paste this code where the form should appear:")), copyBody),
        0, wxEXPAND | wxBOTTOM, 4);
    content->Add(m_body, 1, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(folderRow, 0, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(bottomRow(&ResultWindows::showAutomatedExportHelp), 0, wxEXPAND);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(outer);
    SetMinSize(wxSize(480, 400));
    // The size is set once, here, as this window shows the same rows for each result. A size the
    // user chose therefore survives the next fill.
    SetSize(wxSize(kWidth, 540));
}

void AutomatedExportDialog::fill(const AutomatedExportContent& content)
{
    // Replaces all three values together, so nothing of an earlier result remains in the reused
    // window.
    m_head->ChangeValue(content.headCode);
    m_body->ChangeValue(content.bodyCode);
    setFolder(m_folder, content.folder);
    Layout();
    Refresh();
}

wxString AutomatedExportDialog::fieldText(ResultField field) const
{
    switch (field) {
    case ResultField::HeadEmbeddPublish:
        return m_head->GetValue();
    case ResultField::HtmlEmbeddPublish:
        return m_body->GetValue();
    case ResultField::DirAutomatedExportDir:
        // Undoes the mnemonic escaping, so the path can be used as a path.
        return m_folder->GetLabelText();
    default:
        return wxString();
    }
}

// ---------------------------------------------------------------------------
// Hosting publish

HostingPublishDialog::HostingPublishDialog(ResultWindowsView& view)
    : ResultDialog(view, ResultKind::HostingPublish, _("Published on Zentra"))
{
    auto* title = new wxStaticText(this, wxID_ANY, _("Your form is published!"));
    title->SetFont(title->GetFont().Bold());
    // The text is only there until fill sets the real label and URL; the click goes to the
    // controller and does not depend on either.
    m_address = actionLink(this, "https://", &ResultWindows::launchZentraPublishSucessLink);
    auto* copyLink =
        actionButton(_("Copy Link"), &ResultWindows::copyZentraPublishSucessLinkToClipboard);
    auto* addressRow = new wxBoxSizer(wxHORIZONTAL);
    addressRow->Add(new wxStaticText(this, wxID_ANY, _("Its address:")), 0,
                    wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    // The address takes the width its label and the button leave, which gives a wrapped one its
    // room.
    addressRow->Add(m_address, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    addressRow->Add(copyLink, 0, wxALIGN_CENTER_VERTICAL);

    auto* copyCode =
        actionButton(_("Copy"), &ResultWindows::copyZentraPublishSucessCodeToClipboard);
    // A single line of code, read whole without scrolling sideways.
    m_code = codeView(this, true);
    auto* dashboard = actionLink(this, _("Manage your forms on the Zentra dashboard"),
                                 &ResultWindows::launchZentraDashBoard);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(title, 0, wxEXPAND | wxBOTTOM, kGap);
    content->Add(addressRow, 0, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(stepLine(paragraph(this, _("To show the form on your own page, paste this code "
                                            "where it should appear:")),
                          copyCode),
                 0, wxEXPAND | wxBOTTOM, 4);
    content->Add(m_code, 1, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(dashboard, 0, wxBOTTOM, kBorder);
    content->Add(bottomRow(&ResultWindows::showZentraHelp), 0, wxEXPAND);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(outer);
    SetMinSize(wxSize(460, 320));
    SetSize(wxSize(600, 400));
}

void HostingPublishDialog::fill(const HostingPublishContent& content)
{
    // Copied and opened as it is; read decoded ("Café Menu", not
    // "Caf%C3%A9%20Menu"). An address that cannot be decoded is shown as it is.
    m_addressText = content.address;
    const wxString readable = ftpWorkerCmdBase::UrlDecodePath(content.address);
    // The title is the address: "&" is no mnemonic here.
    m_address->SetLabel(wxControl::EscapeMnemonics(readable));
    // An empty address becomes a single space, so the control's URL is never an empty string.
    m_address->SetURL(content.address.empty() ? wxString(" ") : content.address);
    // The tooltip takes the text without the escaping, since it has no mnemonics: "&&" would
    // appear there as two characters.
    m_address->SetToolTip(readable);
    // Comes after SetLabel, since a new text can give the button a new label widget without these
    // settings, and before Layout, which needs the wrapped height.
    wrapLinkTitle(m_address);
    m_code->ChangeValue(content.embedCode);
    Layout();
    Refresh();
}

wxString HostingPublishDialog::fieldText(ResultField field) const
{
    switch (field) {
    case ResultField::HtmlZentraPublish:
        return m_code->GetValue();
    case ResultField::LinkZentraPublish:
        // The encoded address from the content, not the decoded text on screen, so a copied link
        // still works with spaces or accents in its path.
        return m_addressText;
    default:
        return wxString();
    }
}

// ---------------------------------------------------------------------------
// iFrame export

IFrameExportDialog::IFrameExportDialog(ResultWindowsView& view)
    : ResultDialog(view, ResultKind::IFrameExport, _("iFrame Export"))
{
    auto* title = new wxStaticText(this, wxID_ANY, _("iFrame export successful!"));
    title->SetFont(title->GetFont().Bold());
    // This window is 600 wide and its borders take 32, leaving at most 568. The default wrap of
    // 600 would run past the edge, so 540 is passed.
    auto* intro = paragraph(this,
                            _("Upload everything inside the exported folder to your web server, "
                              "into the folder that holds your page, then paste the code below "
                              "into your page where the form should appear."),
                            kNarrowWrap);
    auto* copyCode = actionButton(_("Copy"), &ResultWindows::copyIFrameHtmlToClipboard);
    m_code = codeView(this);
    m_folder = folderLine(this);
    auto* openFolder = actionButton(_("Open Folder"), &ResultWindows::openIFrameFinder);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folderRow->Add(new wxStaticText(this, wxID_ANY, _("Exported to:")), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    folderRow->Add(m_folder, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    folderRow->Add(openFolder, 0, wxALIGN_CENTER_VERTICAL);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(title, 0, wxEXPAND | wxBOTTOM, 4);
    content->Add(intro, 0, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(stepLine(paragraph(this, _("The code for your page:")), copyCode), 0,
                 wxEXPAND | wxBOTTOM, 4);
    // The only row with a proportion, so the code field takes all the height gained when the
    // window is enlarged.
    content->Add(m_code, 1, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(folderRow, 0, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(bottomRow(&ResultWindows::showManualIFrameExportHelp), 0, wxEXPAND);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(outer);
    SetMinSize(wxSize(460, 300));
    SetSize(wxSize(600, 380));
}

void IFrameExportDialog::fill(const IFrameExportContent& content)
{
    // The window is reused, so the code and the folder are both replaced each time; its size is
    // left as it is.
    m_code->ChangeValue(content.code);
    setFolder(m_folder, content.folder);
    Layout();
    Refresh();
}

wxString IFrameExportDialog::fieldText(ResultField field) const
{
    switch (field) {
    case ResultField::HtmlIFrameExport:
        return m_code->GetValue();
    case ResultField::DirIFrameExportDir:
        // Gives the full path even when the line shows it cut in the middle, because the
        // shortening affects only the drawing.
        return m_folder->GetLabelText();
    default:
        return wxString();
    }
}

} // namespace qvwindows
