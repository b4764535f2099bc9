#pragma once
// The option-list sheet on the screen: two lists side by side (the names of
// the predefined lists, the options of the selected one), buttons to open
// the lists folder and to read it again, Cancel and Apply. Escape cancels,
// Enter (or a double click on a list) applies, Tab moves between the lists
// and the buttons and the arrow keys move within a list.
//
// A thin view: OptionListController decides everything. The sheet is a
// non-blocking qvdesktop::Sheet made anew each time it opens.

#include "OptionListController.h"
#include "Sheet.h"

#include <wx/weakref.h>

#include <memory>

class wxButton;
class wxListBox;

namespace qvwindows {

class OptionListWindow;

class OptionListSheet : public qvdesktop::Sheet {
public:
    OptionListSheet(wxWindow* parent, OptionListWindow& owner);

    // Fills the names and selects `selected` (-1: none).
    void showNames(const std::vector<wxString>& names, int selected);
    void showOptions(const std::vector<wxString>& options);

    wxListBox* namesList() const { return m_names; }
    wxListBox* optionsList() const { return m_options; }
    wxButton* applyButton() const { return m_apply; }
    wxButton* cancelButton() const { return m_cancel; }
    wxButton* refreshButton() const { return m_refresh; }
    wxButton* browseButton() const { return m_browse; }

protected:
    // Escape and the window manager's close button cancel.
    bool closeCode(int& returnCode) const override;

private:
    void onKey(wxKeyEvent& event);

    OptionListWindow& m_owner;
    wxListBox* m_names = nullptr;
    wxListBox* m_options = nullptr;
    wxButton* m_browse = nullptr;
    wxButton* m_refresh = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_apply = nullptr;
};

// The view the controller talks to: it opens a sheet over `parent` and
// passes the user's actions on to the controller while it lives.
class OptionListWindow : public IOptionListView {
public:
    // `parent` (the main window) must outlive this object.
    explicit OptionListWindow(wxWindow* parent);
    ~OptionListWindow() override;
    OptionListWindow(const OptionListWindow&) = delete;
    OptionListWindow& operator=(const OptionListWindow&) = delete;

    void beginSheet(const std::shared_ptr<OptionListController>& controller) override;
    void endSheet() override;
    bool isSheetUp() const override;
    void reloadNames() override;
    void reloadOptions() override;

    // The sheet while it is up; null otherwise.
    OptionListSheet* sheet() const;

    // The sheet's controls land here.
    void nameSelected(int row);
    void apply();
    void cancel();
    void browse();
    void refresh();

private:
    void sheetEnded();

    wxWindow* m_parent;
    wxWeakRef<OptionListSheet> m_sheet;
    std::weak_ptr<OptionListController> m_controller;
};

} // namespace qvwindows
