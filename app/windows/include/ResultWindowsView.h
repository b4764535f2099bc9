#pragma once
// The result windows and their help windows on this desktop: modeless
// dialogs over the main window, made when first needed and reused, each
// call replacing what they show. They stay until the user closes them (the
// close box, their Close button or Escape). A thin view: ResultWindows
// decides what they show and what their buttons do.

#include "ResultWindows.h"

#include <wx/weakref.h>

#include <map>

class wxDialog;
class wxWindow;

namespace qvwindows {

class ResultDialog;
class HelpDialog;

class ResultWindowsView : public IResultWindowsView {
public:
    // `mainWindow` is not owned: the windows belong to it and go with it.
    explicit ResultWindowsView(wxWindow* mainWindow);
    ~ResultWindowsView() override;
    ResultWindowsView(const ResultWindowsView&) = delete;
    ResultWindowsView& operator=(const ResultWindowsView&) = delete;

    ResultWindows* controller() const { return m_controller; }
    wxWindow* mainWindow() const { return m_mainWindow; }

    // The window of a kind once it was made (tests and screenshots); null
    // before.
    wxDialog* resultWindow(ResultKind window) const;
    wxDialog* helpWindow(HelpKind help) const;

    void setController(ResultWindows* controller) override { m_controller = controller; }
    void showPopUpExport(const PopUpExportContent& content) override;
    void showAutomatedExport(const AutomatedExportContent& content) override;
    void showHostingPublish(const HostingPublishContent& content) override;
    void showIFrameExport(const IFrameExportContent& content) override;
    void hideResult(ResultKind window) override;
    void showHelp(HelpKind help, ResultKind over) override;
    void hideHelp(HelpKind help) override;
    wxString fieldText(ResultField field) override;
    void putOnClipboard(const wxString& text) override;

private:
    ResultDialog* result(ResultKind window);
    // Centred on `parent`, in front, the key window.
    static void present(wxDialog* window, wxWindow* parent);

    wxWeakRef<wxWindow> m_mainWindow;
    ResultWindows* m_controller = nullptr;
    std::map<ResultKind, wxWeakRef<ResultDialog>> m_results;
    std::map<HelpKind, wxWeakRef<HelpDialog>> m_helps;
};

} // namespace qvwindows
