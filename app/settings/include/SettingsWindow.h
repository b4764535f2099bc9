#pragma once
// The form settings window as a wx window: a thin view of SettingsController.
// A toolbar of panel items (label and icon from the resources) above a host
// area that shows one panel view at a time; the panel views are made once,
// with the window, by the panels' own create...Panel functions.
//
// Main thread only. The window belongs to the toolkit and goes with its parent
// (the main window); it tells the controller when it goes, and the controller
// tells it when it goes first. Key status and closing are handed to the
// controller after the event that reported them, never inside it, because
// the controller's answers may call into the editor page.

#include "SettingsController.h"

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <map>
#include <vector>

class wxPanel;
class wxToolBar;
typedef struct _GtkWidget GtkWidget;

namespace qvdesktop {
class Sheet;
} // namespace qvdesktop

namespace qvsettings {

class SettingsWindow : public wxFrame, public ISettingsWindowView, private wxEventFilter {
public:
    // The window's name among the top-level windows.
    static constexpr const char* kWindowName = "QuorvelFormSettings";
    // The folder of the toolbar's images and the alert icon, among the
    // resources.
    static constexpr const char* kImagesFolder = "settings";

    // Made hidden over `parent`, with the panel views of the controller's
    // panels (none when a test stands in for them).
    SettingsWindow(wxWindow* parent, SettingsController& control);
    ~SettingsWindow() override;

    // --- ISettingsWindowView -----------------------------------------------
    wxString title() override { return GetTitle(); }
    void setTitle(const wxString& title) override { SetTitle(title); }
    void attachPanel(std::optional<PanelId> panel) override;
    void selectToolbarItem(PanelId item) override;
    void showWindow() override;
    void orderOut() override { Hide(); }
    void update() override { Update(); }
    bool isFieldMatchingSheetUp() override;
    void showAlert(const SettingsAlert& alert, SheetParent parent, EndHandler onEnd) override;
    // The panel views go at once, while their controllers are still there.
    void controlDestroyed() override;

    // The mailing-list panel's field-matching sheet, while it is up on this
    // window: the mailing-list error sheet goes on it.
    void setFieldMatchingSheet(qvdesktop::Sheet* sheet);

    // --- for the tests of the window ------------------------------------------
    wxToolBar* toolbar() const { return m_toolbar; }
    wxScrolledWindow* hostArea() const { return m_host; }
    // The panel's view; null for a panel the window has none for.
    wxWindow* panelView(PanelId panel) const;
    // The tool id of a toolbar item; wxID_NONE for an item not on the toolbar.
    int toolId(PanelId item) const;
    std::optional<PanelId> selectedItem() const;
    // The alert shown last, while it is up.
    qvdesktop::Sheet* currentAlert() const { return m_alert.get(); }

private:
    void buildToolbar();
    void makePanelViews(SettingsPanelSet& panels);
    // The host area and the window take the height the panel shown needs,
    // as far as the screen has room; a taller panel scrolls in the area.
    void fitToActivePanel();
    void onTool(wxCommandEvent& event);
    void onActivate(wxActivateEvent& event);
    void onClose(wxCloseEvent& event);
    void onCharHook(wxKeyEvent& event);
    // The toolkit's buttons of the toolbar's items, left to right; the one
    // with the keyboard, or null.
    std::vector<GtkWidget*> toolButtons() const;
    GtkWidget* focusedToolButton() const;
    // The keyboard to the selected item's button, its focus drawn.
    void focusSelectedTool();
    void onIdle(wxIdleEvent& event);
    // Every value a control of this window takes, from whichever panel:
    // the panels' own handlers may keep the event from its parents.
    int FilterEvent(wxEvent& event) override;

    SettingsController* m_control;
    // Runs out a moment after the last edit in the window.
    wxTimer m_edits;
    wxToolBar* m_toolbar = nullptr;
    wxScrolledWindow* m_host = nullptr;
    std::map<PanelId, wxWindow*> m_views;
    std::map<PanelId, int> m_toolIds;
    wxWindow* m_active = nullptr;
    // Fits still to do for the panel shown, when the window is idle.
    int m_pendingFits = 0;
    wxWeakRef<qvdesktop::Sheet> m_alert;
    wxWeakRef<qvdesktop::Sheet> m_fieldMatching;
};

} // namespace qvsettings
