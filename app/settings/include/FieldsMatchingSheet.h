#pragma once
// The wx view of FieldsMatchingWindowControl: a sheet over the settings
// window with a row per merge field (a check box with the field's tag, which
// selects the row, and a pop-up of the form elements that can fill it), the
// create button, the subscribe and unsubscribe pop-ups, the double opt-in
// choice, and Cancel and Apply. Enter applies, Escape cancels.
//
// Main thread only. A sheet goes up once: the controller has a new one made
// each time it shows the window, through the maker below.

#include "FieldsMatchingWindowControl.h"
#include "Sheet.h"

#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxScrolledWindow;
class wxStaticText;
class wxFlexGridSizer;

namespace qvsettings {

class FieldsMatchingSheet : public qvdesktop::Sheet, public IFieldsMatchingView {
public:
    // The sheet's name among the windows, for the tests.
    static constexpr const char* kName = "fieldsMatchingSheet";

    FieldsMatchingSheet(wxWindow* window, FieldsMatchingWindowControl& control);
    ~FieldsMatchingSheet() override;

    void detach() override { m_control = nullptr; }
    void beginSheet() override;
    void endSheet() override;
    void reloadListName() override;
    void reloadTable() override;
    void reloadConditions() override;
    void reloadOptin() override;
    void reloadCreationButton() override;

    // The controls, for the tests.
    wxCheckBox* rowBox(std::size_t row) const
    {
        return row < m_rows.size() ? m_rows[row].box : nullptr;
    }
    wxChoice* rowChoice(std::size_t row) const
    {
        return row < m_rows.size() ? m_rows[row].choice : nullptr;
    }
    std::size_t rowCount() const { return m_rows.size(); }
    wxButton* createButton() const { return m_create; }
    wxButton* applyButton() const { return m_apply; }
    wxButton* cancelButton() const { return m_cancel; }
    wxChoice* subscribeChoice() const { return m_subscribe; }
    wxChoice* unsubscribeChoice() const { return m_unsubscribe; }

protected:
    bool closeCode(int& returnCode) const override;

private:
    struct Row {
        wxCheckBox* box = nullptr;
        wxChoice* choice = nullptr;
    };
    void reportSelection();
    // The window the sheet is on takes the keyboard back as the sheet ends.
    void giveKeyboardBack() const;
    void onActivate(wxActivateEvent& event);
    void fitRows();

    FieldsMatchingWindowControl* m_control;
    wxStaticText* m_listName = nullptr;
    wxScrolledWindow* m_rowsArea = nullptr;
    wxFlexGridSizer* m_rowsGrid = nullptr;
    std::vector<Row> m_rows;
    wxButton* m_create = nullptr;
    wxChoice* m_subscribe = nullptr;
    wxChoice* m_unsubscribe = nullptr;
    wxRadioButton* m_optinOff = nullptr;
    wxRadioButton* m_optinOn = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_apply = nullptr;
};

// Makes the sheets over `window` while it is there.
FieldsMatchingWindowControl::SheetMaker fieldsMatchingSheetMaker(wxWindow* window);

} // namespace qvsettings
