#pragma once
// The themes browser's window: a bar with the type filter, the zoom slider
// and the import, picture-folder and reset-styles buttons over a scrolled
// grid of thumbnails with their reflections. A thin view: every decision is
// ThemesBrowserControl's.
//
// The window floats over the main window and stays open while the user
// edits. Keys: the arrows (and Home, End) move the selection, Enter applies
// the selected theme and closes the window as a double click does, Escape
// closes it. Closing only hides it.

#include "ThemesBrowserControl.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <functional>

class wxChoice;
class wxSlider;

namespace qvdesktop {
class AlertSheet;
class MyWebView;
} // namespace qvdesktop

namespace qvwindows {

class ThemesGridCanvas;

class ThemesBrowserWindow : public wxFrame, public IThemesBrowserView {
public:
    // A window over `parent` (the main window); `webView` is the editor
    // page whose styles the reset button clears (may be null).
    ThemesBrowserWindow(wxWindow* parent, ThemesBrowserControl& control,
                        qvdesktop::MyWebView* webView, const wxString& title);
    ~ThemesBrowserWindow() override;

    // --- test hooks --------------------------------------------------------

    // Answers the import panel instead of showing it: true with the chosen
    // path, false for Cancel.
    using PanelResponder = std::function<bool(wxString& path)>;
    void setPanelResponder(PanelResponder responder) { m_panelResponder = std::move(responder); }
    // The alert shown last, while it is up; null otherwise.
    qvdesktop::AlertSheet* currentAlert() const { return m_alert.get(); }
    // The grid, and where a shown cell is on the screen now.
    wxWindow* grid() const;
    wxRect cellScreenRect(std::size_t shownIndex) const;
    wxChoice* filterChoice() const { return m_filter; }
    wxSlider* zoomSlider() const { return m_zoom; }
    // The control of a command: "import", "resources", "reset".
    wxWindow* button(const wxString& which) const;

    // --- IThemesBrowserView ----------------------------------------------------

    void reloadData() override;
    void selectionChanged() override;
    void scrollToIndex(std::size_t shownIndex) override;
    void setFilterIndex(int index) override;
    void showWindow() override;
    void hideWindow() override;
    bool isWindowVisible() override;
    void controlDestroyed() override;
    void showAlert(const ThemesAlert& alert, EndHandler onEnd) override;
    void showImportPanel(PanelHandler onEnd) override;
    void resetFormStyles() override;

private:
    void onCharHook(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);
    void onActivate(wxActivateEvent& event);
    void placeOverParent();

    ThemesBrowserControl* m_control;
    wxWeakRef<qvdesktop::MyWebView> m_webView;
    ThemesGridCanvas* m_canvas = nullptr;
    wxChoice* m_filter = nullptr;
    wxSlider* m_zoom = nullptr;
    wxWindow* m_import = nullptr;
    wxWindow* m_resources = nullptr;
    wxWindow* m_reset = nullptr;
    bool m_placed = false;
    wxWeakRef<qvdesktop::AlertSheet> m_alert;
    PanelResponder m_panelResponder;
};

} // namespace qvwindows
