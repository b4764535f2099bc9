/*
 * Builds the result and help dialogs when they are first needed, keeps them for later use and
 * shows them centred on another window. The two maps hold weak references by kind, which turn null
 * when the main window destroys a dialog with itself, so a slot must be tested before use. A show
 * method gets its dialog from result, fills it and passes it to present. In the other direction,
 * fieldText finds the dialog that has a field and asks it for the text, which the controller
 * copies or opens.
 */
#include "ResultWindowsView.h"

#include "ResultDialogs.h"
#include "WindowPlacement.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/window.h>

namespace qvwindows {

ResultWindowsView::ResultWindowsView(wxWindow* mainWindow) : m_mainWindow(mainWindow) {}

ResultWindowsView::~ResultWindowsView()
{
    // The windows belong to the main window; one still up while this view
    // goes without it is taken down now, as nothing could drive it.
    for (auto& [kind, window] : m_results)
        if (window)
            window->Destroy();
    for (auto& [kind, window] : m_helps)
        if (window)
            window->Destroy();
}

// Looks without creating: find adds no entry to the map, where the index operator in result does.
wxDialog* ResultWindowsView::resultWindow(ResultKind window) const
{
    auto it = m_results.find(window);
    return it == m_results.end() ? nullptr : it->second.get();
}

wxDialog* ResultWindowsView::helpWindow(HelpKind help) const
{
    auto it = m_helps.find(help);
    return it == m_helps.end() ? nullptr : it->second.get();
}

ResultDialog* ResultWindowsView::result(ResultKind window)
{
    wxWeakRef<ResultDialog>& slot = m_results[window];
    // An existing dialog is used again. Without a main window none is built and the empty slot is
    // returned, so callers must test the result.
    if (slot || !m_mainWindow)
        return slot;
    // The show methods cast the result back to the class made here for their kind; a case and its
    // cast must change together.
    switch (window) {
    case ResultKind::PopUpExport:
        slot = new PopUpExportDialog(*this);
        break;
    case ResultKind::AutomatedExport:
        slot = new AutomatedExportDialog(*this);
        break;
    case ResultKind::HostingPublish:
        slot = new HostingPublishDialog(*this);
        break;
    case ResultKind::IFrameExport:
        slot = new IFrameExportDialog(*this);
        break;
    }
    return slot;
}

void ResultWindowsView::present(wxDialog* window, wxWindow* parent)
{
    if (!window)
        return;
    if (parent) {
        const wxRect outer = parent->GetScreenRect();
        // The size is read after the caller has run fill, so a change of size made there counts in
        // the centring. The position is set on each call: a window the user moved goes back to the
        // centre.
        const wxSize size = window->GetSize();
        const WindowFrame placed = centredOn({outer.x, outer.y, outer.width, outer.height},
                                             {0, 0, size.GetWidth(), size.GetHeight()});
        window->Move(placed.x, placed.y);
    }
    // Shown without blocking, so the caller goes on at once. For a window already up Show changes
    // nothing, and Raise brings it forward.
    window->Show();
    window->Raise();
    window->SetFocus();
}

void ResultWindowsView::showPopUpExport(const PopUpExportContent& content)
{
    auto* window = static_cast<PopUpExportDialog*>(result(ResultKind::PopUpExport));
    if (!window)
        return;
    window->fill(content);
    present(window, m_mainWindow);
}

void ResultWindowsView::showAutomatedExport(const AutomatedExportContent& content)
{
    auto* window = static_cast<AutomatedExportDialog*>(result(ResultKind::AutomatedExport));
    if (!window)
        return;
    window->fill(content);
    present(window, m_mainWindow);
}

void ResultWindowsView::showHostingPublish(const HostingPublishContent& content)
{
    auto* window = static_cast<HostingPublishDialog*>(result(ResultKind::HostingPublish));
    if (!window)
        return;
    window->fill(content);
    present(window, m_mainWindow);
}

void ResultWindowsView::showIFrameExport(const IFrameExportContent& content)
{
    auto* window = static_cast<IFrameExportDialog*>(result(ResultKind::IFrameExport));
    if (!window)
        return;
    window->fill(content);
    present(window, m_mainWindow);
}

// Hidden, not destroyed: the dialog keeps its texts, and the next show fills the same one again.
void ResultWindowsView::hideResult(ResultKind window)
{
    if (wxDialog* dialog = resultWindow(window))
        dialog->Hide();
}

void ResultWindowsView::showHelp(HelpKind help, ResultKind over)
{
    wxWeakRef<HelpDialog>& slot = m_helps[help];
    if (!slot && m_mainWindow)
        slot = new HelpDialog(*this, help);
    if (!slot)
        return;
    // Over its result window; over the main window when that never showed.
    wxWindow* parent = resultWindow(over);
    if (!parent || !parent->IsShown())
        parent = m_mainWindow;
    present(slot, parent);
}

void ResultWindowsView::hideHelp(HelpKind help)
{
    if (wxDialog* dialog = helpWindow(help))
        dialog->Hide();
}

// Maps a field to the window that has it. A window that was never built gives an empty text, and
// asking does not build it; a hidden one still answers.
wxString ResultWindowsView::fieldText(ResultField field)
{
    ResultKind kind = ResultKind::PopUpExport;
    switch (field) {
    case ResultField::HeadPublish:
    case ResultField::HtmlPublish:
    case ResultField::DirPublish:
        kind = ResultKind::PopUpExport;
        break;
    case ResultField::HeadEmbeddPublish:
    case ResultField::HtmlEmbeddPublish:
    case ResultField::DirAutomatedExportDir:
        kind = ResultKind::AutomatedExport;
        break;
    case ResultField::HtmlZentraPublish:
    case ResultField::LinkZentraPublish:
        kind = ResultKind::HostingPublish;
        break;
    case ResultField::HtmlIFrameExport:
    case ResultField::DirIFrameExportDir:
        kind = ResultKind::IFrameExport;
        break;
    }
    auto it = m_results.find(kind);
    return it != m_results.end() && it->second ? it->second->fieldText(field) : wxString();
}

void ResultWindowsView::putOnClipboard(const wxString& text)
{
    wxClipboard* clipboard = wxTheClipboard;
    // Opening fails while another program holds the clipboard; the text is then dropped and the
    // clipboard keeps what it had.
    if (!clipboard->Open())
        return;
    // Under X11 there is also the primary selection, pasted with the middle button; this picks the
    // ordinary clipboard.
    clipboard->UsePrimarySelection(false);
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    clipboard->SetData(new wxTextDataObject(text));
    clipboard->Close();
}

} // namespace qvwindows
