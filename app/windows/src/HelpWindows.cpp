// The help windows of the result windows, with our own short texts; each
// leads on to the fuller article on our web site.

#include "ResultDialogs.h"
#include "ResultWindowsView.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace qvwindows {

namespace {

// Pixels of margin round the whole dialog, and of the gap between the text and the button row.
constexpr int kBorder = 16;
// Width in pixels at which the text wraps; the fitted size of the dialog depends on it.
constexpr int kWrap = 400;

// One row of help: its kind, its texts and two controller actions. The actions are member
// pointers, so a row names what to call without holding a controller; act supplies the one the
// view has at the click.
struct HelpEntry {
    HelpKind kind;
    const char* title;
    const char* text;
    void (ResultWindows::*online)();
    void (ResultWindows::*hide)();
};

// Rows are found by kind, not by position, so their order is free except for the first, which
// entryOf falls back on. The texts are also the keys for wxGetTranslation: an edited text no
// longer matches its old translation. For HelpKind::IFrameExport the title is "iFrame Export
// Help", More Help Online runs actionManualExportHelp and Close runs hideManualIframeExportHelp.
const HelpEntry kHelp[] = {
    {HelpKind::ManualInPage, "Manual Export Help",
     "Your form goes into your own page, on your own web server.\n\n"
     "1. The head code loads the form's style and scripts: paste it once into the <head> "
     "section of your page.\n"
     "2. The body code is the form itself: paste it where the form should appear.\n"
     "3. Upload everything inside the exported folder, not the folder itself, to your web "
     "server, into the folder that holds your page: the codes look for the form's files "
     "there, and the form sends what your visitors enter to the script there.",
     &ResultWindows::actionManualExportHelp, &ResultWindows::hideColorboxHelp},
    {HelpKind::PopUpManual, "Pop-up Export Help",
     "Your form opens in a pop-up window over your page when a visitor clicks its link.\n\n"
     "1. The head code loads what the pop-up needs: paste it once into the <head> section of "
     "your page.\n"
     "2. The body code is the link that opens the form: paste it where the link should "
     "appear.\n"
     "3. Upload everything inside the exported folder, not the folder itself, to your web "
     "server, into the folder that holds your page: the codes look for the form there.",
     &ResultWindows::actionColorboxHelp, &ResultWindows::hideColorboxHelp},
    {HelpKind::PopUpAutomated, "Pop-up Export Help",
     "Your form is on Zentra, which receives what your visitors send, and it opens in a pop-up "
     "window over your page.\n\n"
     "1. Paste the head code once into the <head> section of your page.\n"
     "2. Paste the body code where the link to the form should appear.\n"
     "3. Upload everything inside the exported folder, not the folder itself, to your web "
     "server, into the folder that holds your page: the codes look for the pop-up's files "
     "there.",
     &ResultWindows::actionColorboxHelp, &ResultWindows::hideColorboxHelp},
    {HelpKind::PopUpPublish, "Pop-up Export Help",
     "Your form is published on Zentra and opens in a pop-up window over your page.\n\n"
     "1. Paste the head code once into the <head> section of your page.\n"
     "2. Paste the body code where the link to the form should appear.\n\n"
     "Nothing needs uploading: Zentra serves the form.",
     &ResultWindows::actionColorboxHelp, &ResultWindows::hideColorboxHelp},
    {HelpKind::AutomatedExport, "Automated Export Help",
     "Your form's files are on Zentra, which receives what your visitors send.\n\n"
     "1. Paste the head code once into the <head> section of your page.\n"
     "2. Paste the body code where the form should appear.\n\n"
     "The exported folder keeps a copy of what was exported.",
     &ResultWindows::launchAddFormToYourPage, &ResultWindows::hideAutomatedExportHelp},
    {HelpKind::HostingPublish, "Publishing Help",
     "Your form is published on Zentra at the address shown: share that address, or show the "
     "form on your own site by pasting the code into your page where it should appear.\n\n"
     "The forms dashboard lists your published forms and what your visitors sent.",
     &ResultWindows::launchEmbedDomain, &ResultWindows::hideZentraHelp},
    {HelpKind::IFrameExport, "iFrame Export Help",
     "The iFrame export shows your form in a frame inside your page.\n\n"
     "1. Upload everything inside the exported folder, not the folder itself, to your web "
     "server, into the folder that holds your page.\n"
     "2. Paste the code into your page where the form should appear. If you put the form's "
     "folder somewhere else, change the address in the code to that of the form's page in it.",
     &ResultWindows::actionManualExportHelp, &ResultWindows::hideManualIframeExportHelp},
};

// Gives the first row of the kind asked for. The result refers to static data, so callers may keep
// it.
const HelpEntry& entryOf(HelpKind kind)
{
    for (const HelpEntry& entry : kHelp)
        if (entry.kind == kind)
            return entry;
    // A kind without a row gets the first one, so callers need no check for a missing entry.
    return kHelp[0];
}

} // namespace

// The constructor calls this before its base class is built, so it must work from the table and
// not from the dialog's members.
wxString HelpDialog::titleOf(HelpKind kind)
{
    return wxGetTranslation(entryOf(kind).title);
}

wxString HelpDialog::textOf(HelpKind kind)
{
    // Translated at the call, so the language is the one in force when the dialog is built.
    return wxGetTranslation(entryOf(kind).text);
}

HelpDialog::HelpDialog(ResultWindowsView& view, HelpKind kind)
    : wxDialog(view.mainWindow(), wxID_ANY, titleOf(kind)), m_view(view), m_kind(kind)
{
    auto* text = new wxStaticText(this, wxID_ANY, wxString());
    // Set as literal text: an "&" in a translation would otherwise be taken as a shortcut mark.
    text->SetLabelText(textOf(kind));
    // Wrap breaks the label it finds, so it comes after the text is set and before the sizer
    // measures the dialog.
    text->Wrap(kWrap);

    const HelpEntry& entry = entryOf(kind);
    auto* online = new wxButton(this, wxID_ANY, _("More Help Online"));
    // The handler holds a reference to the table row, not to anything local to the constructor, so
    // it stays valid for later clicks.
    online->Bind(wxEVT_BUTTON, [this, &entry](wxCommandEvent&) { act(entry.online); });
    auto* close = new wxButton(this, wxID_CLOSE, _("Close"));
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { dismiss(); });
    SetDefaultItem(close);
    // Turns off wxDialog's own Escape handling, so that Escape goes through onCharHook to dismiss.
    SetEscapeId(wxID_NONE);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(online, 0);
    buttons->AddStretchSpacer();
    buttons->Add(close, 0);
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(text, 1, wxEXPAND | wxBOTTOM, kBorder);
    content->Add(buttons, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, kBorder);
    SetSizerAndFit(outer);
    // Enter or Space on the newly opened dialog then closes it instead of leading online.
    close->SetFocus();

    Bind(wxEVT_CHAR_HOOK, &HelpDialog::onCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &HelpDialog::onClose, this);
}

// The controller is asked for at the moment of the action and not kept, as the view may have none;
// in that case nothing happens.
void HelpDialog::act(void (ResultWindows::*action)())
{
    if (ResultWindows* controller = m_view.controller())
        (controller->*action)();
}

// The Close button, Escape and a window close that can be vetoed all end here, so the same hide
// action runs whichever way the user leaves.
void HelpDialog::dismiss()
{
    // The hide action of its result window; without a controller it goes
    // by itself.
    if (m_view.controller())
        act(entryOf(m_kind).hide);
    else
        Hide();
}

void HelpDialog::onCharHook(wxKeyEvent& event)
{
    // Escape is used up here; other keys are skipped on, or the focused button would not get them.
    if (event.GetKeyCode() == WXK_ESCAPE)
        dismiss();
    else
        event.Skip();
}

void HelpDialog::onClose(wxCloseEvent& event)
{
    // A close that may be refused is vetoed first, which keeps the default handling from acting on
    // the window, and dismiss takes over. One that may not be refused, as from Close(true), passes
    // on without the hide action.
    if (event.CanVeto()) {
        event.Veto();
        dismiss();
        return;
    }
    event.Skip();
}

} // namespace qvwindows
