#pragma once
// The field-matching sheet of the mailing-list panel: one row per merge field
// of a mailing list, each with the form element that fills it ("-" for none),
// the conditions under which a submission subscribes and unsubscribes the
// visitor, double opt-in, and a button that has the editor page create
// elements for the fields nobody fills yet. Apply checks the matches against
// the list's rules and stores them in that list's settings.
//
// Main thread only. Free of the GUI library. The controller keeps the rows,
// the pop-ups' items and what is chosen in them; a sheet view (made anew each
// time the sheet goes up) shows that state and reports the user's choices.
// The sheet never blocks: it ends through Apply, Cancel or Escape.

#include "FormSettings.h"

#include <wx/string.h>

#include <functional>
#include <vector>

class ProjectManager;

namespace qvsettings {

class FieldsMatchingWindowControl;
class SettingsController;

// One merge field's row.
struct FieldMatchRow {
    // The merge field's tag.
    wxString field;
    // "-" first, then the names of the form elements that suit the field.
    std::vector<wxString> formElements;
    // The chosen element, "-" for none.
    wxString elementSelected;
};

// The sheet as the controller sees it. Each reload shows the controller's
// state again; what the user changes comes back through the controller's
// actions.
class IFieldsMatchingView {
public:
    virtual ~IFieldsMatchingView() = default;
    // The controller is going away: the sheet stops reporting to it.
    virtual void detach() {}
    // Shows the sheet over the settings window and returns at once.
    virtual void beginSheet() = 0;
    // Takes the sheet down; the view tells the controller (sheetEnded).
    virtual void endSheet() = 0;
    virtual void reloadListName() = 0;
    virtual void reloadTable() = 0;
    virtual void reloadConditions() = 0;
    virtual void reloadOptin() = 0;
    virtual void reloadCreationButton() = 0;
};

class FieldsMatchingWindowControl {
public:
    // Makes a sheet view over the settings window; null when there is no
    // display. The view is not owned: it goes with its sheet and says so.
    using SheetMaker = std::function<IFieldsMatchingView*(FieldsMatchingWindowControl& control)>;

    // Entries of the condition working copy.
    static constexpr std::size_t kSubscribe = 0;
    static constexpr std::size_t kUnsubscribe = 1;

    FieldsMatchingWindowControl() { m_records.reserve(25); }
    ~FieldsMatchingWindowControl();
    FieldsMatchingWindowControl(const FieldsMatchingWindowControl&) = delete;
    FieldsMatchingWindowControl& operator=(const FieldsMatchingWindowControl&) = delete;

    void setSheetMaker(SheetMaker maker) { m_makeSheet = std::move(maker); }
    // For the alerts shown on the sheet.
    void setSettingsController(SettingsController* controller)
    {
        m_settingsController = controller;
    }

    // Stores the manager and the list to edit, shows the list's name and
    // rebuilds; with `updateSelected` the rows and the working copies come
    // from the stored list.
    void setProjectManager(ProjectManager* manager, const wxString& listId,
                           const wxString& listName, bool updateSelected);
    // Puts the sheet up (with a view) and remembers that it is up.
    void showFieldsMatchingWindow();
    bool isSheetUp() const { return m_sheetUp; }

    // Rebuilds the rows and the condition pop-ups from the editor page and
    // the working copies.
    void updateData();
    // The working copies take what the rows and the pop-ups show.
    void updateTmpData();

    // --- the sheet's actions ---------------------------------------------------

    // Apply: checks the matches and, when they pass, stores them and ends
    // the sheet.
    void applyChangesToCurrentList();
    // Cancel (and Escape): ends the sheet, storing nothing.
    void closeNoApplyFieldsChanges();
    // A condition pop-up changed: the alert when both say the same.
    void checkSuscribeUnSubscribeElementsMatching();
    void createFieldsForSelectedFields();
    void enableCreationButton();
    void setLabelAndStatusForCreationButton();
    // An element of the form was renamed (or removed: the new name "-").
    void updateNewsLetterTmpElement(const wxString& oldName, const wxString& newName);
    // The stored settings changed outside the sheet: a condition the person
    // left as stored follows the stored rule. Asks nothing of the page.
    void followStoredSettings();

    // The user chose in a row's pop-up ("" for none).
    void setElementSelected(std::size_t row, const wxString& value);
    // The user chose in a condition pop-up; the title must be one of its items.
    void chooseSubscribe(const wxString& title);
    void chooseUnsubscribe(const wxString& title);
    // Row 1 of the opt-in choice is on, row 0 off.
    void chooseOptin(int row);
    // The rows selected (ticked) in the table, in any order.
    void tableSelectionDidChange(const std::vector<std::size_t>& rows);

    // The sheet became or stopped being the key window.
    void windowDidBecomeKey();
    void windowDidResignKey();
    // The sheet is down, however it ended, or its view went.
    void sheetEnded(IFieldsMatchingView* view);

    // --- what the sheet shows ------------------------------------------------

    const wxString& listId() const { return m_list; }
    const wxString& listName() const { return m_listName; }
    const std::vector<FieldMatchRow>& records() const { return m_records; }
    const std::vector<std::size_t>& selectedRows() const { return m_selectedRows; }
    const std::vector<wxString>& subscribeItems() const { return m_subscribeItems; }
    const std::vector<wxString>& unsubscribeItems() const { return m_unsubscribeItems; }
    const wxString& subscribeTitle() const { return m_subscribeTitle; }
    const wxString& unsubscribeTitle() const { return m_unsubscribeTitle; }
    // The rules the pop-ups' titles stand for, as Apply stores them.
    const wxString& subscribeCondition() const { return m_subscribeValue; }
    const wxString& unsubscribeCondition() const { return m_unsubscribeValue; }
    int optinRow() const { return m_optinRow; }
    const wxString& creationButtonTitle() const { return m_buttonTitle; }
    bool creationButtonEnabled() const { return m_buttonEnabled; }
    const std::vector<wxString>& matchingFieldsTmp() const { return m_matchingFieldsTmp; }
    const std::vector<wxString>& matchingSubsCribeAndUnSubscribeTmp() const
    {
        return m_matchingConditionsTmp;
    }
    IFieldsMatchingView* view() const { return m_view; }

private:
    // The rows that count for the create button: the selected ones, or all.
    std::vector<std::size_t> countedRows() const;
    wxString text(int code) const;
    void endSheet();
    void showConditionAlert();
    // The stored rule of the subscribe (kSubscribe) or unsubscribe entry;
    // no rule reads as what the form application takes it for.
    wxString storedCondition(std::size_t entry) const;
    // The pop-ups' items and titles from the offered conditions, the
    // working copy and the stored rules.
    void refreshConditions();

    ProjectManager* m_manager = nullptr;
    SettingsController* m_settingsController = nullptr;
    SheetMaker m_makeSheet;
    IFieldsMatchingView* m_view = nullptr;
    bool m_sheetUp = false;
    bool m_updating = false;

    wxString m_list;
    wxString m_listName;
    std::vector<FieldMatchRow> m_records;
    std::vector<std::size_t> m_selectedRows;
    std::vector<wxString> m_subscribeItems;
    std::vector<wxString> m_unsubscribeItems;
    wxString m_subscribeTitle;
    wxString m_unsubscribeTitle;
    // The rules behind the pop-ups' items and titles: the items show them
    // as a person reads them ("any answer of news" for "news=").
    std::vector<wxString> m_subscribeValues;
    std::vector<wxString> m_unsubscribeValues;
    wxString m_subscribeValue;
    wxString m_unsubscribeValue;
    // The conditions the page offered at the last rebuild, as rules.
    std::vector<wxString> m_offeredConditions;
    // The list's stored rules as last seen, subscribe then unsubscribe.
    std::vector<wxString> m_storedConditions;
    int m_optinRow = 1;
    wxString m_buttonTitle;
    bool m_buttonEnabled = false;

    std::vector<wxString> m_matchingFieldsTmp;
    std::vector<wxString> m_matchingConditionsTmp;
    bool m_bMustUpdateSelected = false;
};

} // namespace qvsettings
