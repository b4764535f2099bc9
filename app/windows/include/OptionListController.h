#pragma once
// The option-list sheet: the user fills an element of the form that holds
// options with one of the predefined lists kept in the "options-list"
// folder of the user's resource folder. The sheet shows the names of the
// lists, the options of the selected one, and Apply sends those options to
// the editor page for the element the page asked about.
//
// Main thread only. The sheet never waits: showOptionsWindow() returns once
// it is up, and Apply or Cancel end it later. The page call that applies a
// list is deferred by whoever receives it (the page is waiting for the
// answer to its own request while the sheet opens).
//
// Free of the GUI library: the sheet is reached through IOptionListView, the
// lists through the project core.

#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ProjectManager;

namespace qvwindows {

class OptionListController;

// The sheet as the controller sees it. The view shows the controller's
// names() and options() with selectedName() selected, and tells the
// controller about the user's actions.
class IOptionListView {
public:
    virtual ~IOptionListView() = default;
    // Shows the sheet on the main window, filled from the controller; does
    // nothing when it is up already. The view keeps the controller weakly
    // and tells it sheetEnded() however the sheet ends, also when the view
    // goes away with the sheet up.
    virtual void beginSheet(const std::shared_ptr<OptionListController>& controller) = 0;
    // Ends and closes the sheet; nothing when it is not up.
    virtual void endSheet() = 0;
    virtual bool isSheetUp() const = 0;
    // The names, their selection or the options changed.
    virtual void reloadNames() = 0;
    virtual void reloadOptions() = 0;
};

// Always owned by a shared_ptr: the view it opens holds it weakly.
class OptionListController : public std::enable_shared_from_this<OptionListController> {
public:
    // Receives the apply text and the element id (the application
    // controller's applyList).
    using ApplyList = std::function<void(const wxString& list, const wxString& itemId)>;

    // The folder of the user's lists, inside the resource folder.
    static constexpr const char* kListsFolder = "options-list";

    OptionListController() = default;

    // Stores both and loads the names; a null core empties everything.
    void setManager(ProjectManager* manager, ApplyList applyList);

    // Opens the sheet on `view` for the element: the lists are not read
    // again, they show what was loaded last, with the last selection.
    void showOptionsWindow(IOptionListView* view, const wxString& itemId);
    void setitemId(const wxString& itemId);
    wxString itemId() const;

    // The names from the core, one row per line (an empty name too); the
    // first is selected, and its options loaded, when there is one; without
    // names there are no options either.
    void reloadList();
    // The options of the selected list: its lines without carriage returns
    // and tabs, blank ones left out. Nothing changes without a selection.
    void reloadOptions();

    // Apply: the options go to the page for the stored element, then the
    // sheet closes.
    void applyOptionsToEditor();
    // Cancel: the sheet closes; nothing is sent.
    void closeNoApplyOptionsToEditor();
    // Opens the lists folder in the file manager, without waiting.
    void browseLists();
    // The core reads the folder again, then names and options are reloaded.
    void refreshLists();

    // The sheet ended, through its buttons, the keyboard or its window going
    // away: the view is not used any more.
    void sheetEnded(const IOptionListView* view);

    // The user selected a name (-1: none); a row out of range selects none.
    void selectName(int row);

    const std::vector<wxString>& names() const { return m_optionsListNamesArray; }
    const std::vector<wxString>& options() const { return m_optionsArray; }
    int selectedName() const { return m_selectedName; }
    wxString listsFolder() const;

    // The text the page receives for a list: {"list": [ then each option as
    // a JSON string, separated by "," without blanks, then ]}.
    static wxString applyText(const std::vector<wxString>& options);
    // `text` as the contents of a JSON string: quotes, backslashes and
    // control characters escaped; everything else as it is.

private:
    std::vector<wxString> m_optionsListNamesArray;
    std::vector<wxString> m_optionsArray;
    ProjectManager* m_manager = nullptr;
    ApplyList m_applyList;
    std::string m_itemIdValue; // UTF-8
    int m_selectedName = -1;
    // The view of the sheet while it is up.
    IOptionListView* m_view = nullptr;
};

} // namespace qvwindows
