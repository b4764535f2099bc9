#pragma once
// The dialogs behind ResultWindowsView: the four result windows and the help
// window. Their buttons call the controller the view holds; they decide
// nothing themselves.

#include "ResultWindows.h"

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

namespace qvwindows {

class ResultWindowsView;

// A result window: Escape and the close box close it as its Close button
// does; Enter closes it too (its default button).
class ResultDialog : public wxDialog {
public:
    ResultDialog(ResultWindowsView& view, ResultKind kind, const wxString& title);

    ResultKind kind() const { return m_kind; }
    // The text of one of its controls; empty for a control it does not have.
    virtual wxString fieldText(ResultField field) const = 0;

protected:
    // Runs an action of the controller, when there is one.
    void act(void (ResultWindows::*action)());
    // A read-only code view in a fixed-width font; `wrap`: long lines wrap
    // instead of scrolling sideways.
    wxTextCtrl* codeView(wxWindow* parent, bool wrap = false);
    // A folder line: bold, its tool tip the whole path.
    wxStaticText* folderLine(wxWindow* parent);
    static void setFolder(wxStaticText* line, const wxString& folder);
    // A text that wraps at `width` (the room inside the widest window).
    wxStaticText* paragraph(wxWindow* parent, const wxString& text, int width = 0);
    // A link that runs an action instead of opening anything itself.
    wxHyperlinkCtrl* actionLink(wxWindow* parent, const wxString& title,
                                void (ResultWindows::*action)());
    // A button of this window that runs an action of the controller.
    wxButton* actionButton(const wxString& title, void (ResultWindows::*action)());
    // The row of buttons at the bottom: Help on the left, Close on the right
    // (the default button).
    wxSizer* bottomRow(void (ResultWindows::*help)());
    void dismiss();

    ResultWindowsView& m_view;

private:
    void onCharHook(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);

    ResultKind m_kind;
};

// The pop-up export window: the description, the head and body code with
// their copy buttons, the folder step and the hosting link.
class PopUpExportDialog : public ResultDialog {
public:
    explicit PopUpExportDialog(ResultWindowsView& view);
    void fill(const PopUpExportContent& content);
    wxString fieldText(ResultField field) const override;

private:
    wxStaticText* m_description = nullptr;
    wxTextCtrl* m_head = nullptr;
    wxStaticText* m_bodyStep = nullptr;
    wxTextCtrl* m_body = nullptr;
    wxSizer* m_folderStep = nullptr;
    wxStaticText* m_folder = nullptr;
    wxSizer* m_hostingLine = nullptr;
    wxBoxSizer* m_content = nullptr;
};

class AutomatedExportDialog : public ResultDialog {
public:
    explicit AutomatedExportDialog(ResultWindowsView& view);
    void fill(const AutomatedExportContent& content);
    wxString fieldText(ResultField field) const override;

private:
    wxTextCtrl* m_head = nullptr;
    wxTextCtrl* m_body = nullptr;
    wxStaticText* m_folder = nullptr;
};

class HostingPublishDialog : public ResultDialog {
public:
    explicit HostingPublishDialog(ResultWindowsView& view);
    void fill(const HostingPublishContent& content);
    wxString fieldText(ResultField field) const override;

private:
    wxHyperlinkCtrl* m_address = nullptr;
    wxString m_addressText; // the link's title, as it came
    wxTextCtrl* m_code = nullptr;
};

class IFrameExportDialog : public ResultDialog {
public:
    explicit IFrameExportDialog(ResultWindowsView& view);
    void fill(const IFrameExportContent& content);
    wxString fieldText(ResultField field) const override;

private:
    wxTextCtrl* m_code = nullptr;
    wxStaticText* m_folder = nullptr;
};

// A help window: a short text, a button to the article on our web site and
// Close (the default button). Escape and the close box close it too.
class HelpDialog : public wxDialog {
public:
    HelpDialog(ResultWindowsView& view, HelpKind kind);

    HelpKind kind() const { return m_kind; }
    // Our own help texts.
    static wxString titleOf(HelpKind kind);
    static wxString textOf(HelpKind kind);

private:
    void act(void (ResultWindows::*action)());
    void dismiss();
    void onCharHook(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);

    ResultWindowsView& m_view;
    HelpKind m_kind;
};

} // namespace qvwindows
