#include "FieldsMatchingWindowControl.h"

#include "LocalizationManager.h"
#include "ProjectManager.h"
#include "SettingsController.h"

#include <algorithm>

namespace qvsettings {

namespace {

const wxString kNone = "-";

template <typename T>
bool contains(const std::vector<T>& items, const T& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Page queries run a nested event loop: an activation arriving meanwhile
// must not start a second rebuild over the first.
class Busy {
public:
    explicit Busy(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Busy() { m_flag = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& m_flag;
};

// A condition of an element alone ("subscribe": answered, ticked) reads back
// from the saved settings as "subscribe=": the one the pop-up offers.
wxString offeredCondition(const std::vector<wxString>& items, const wxString& stored)
{
    if (contains(items, stored) || !stored.EndsWith("=") || stored.length() < 2)
        return stored;
    const wxString bare = stored.Left(stored.length() - 1);
    return bare.Find('=') == wxNOT_FOUND && contains(items, bare) ? bare : stored;
}

} // namespace

FieldsMatchingWindowControl::~FieldsMatchingWindowControl()
{
    if (m_view)
        m_view->detach();
}

wxString FieldsMatchingWindowControl::text(int code) const
{
    return m_manager ? m_manager->getLocalizedString(static_cast<LocalizationStringsCodes>(code))
                     : wxString();
}

void FieldsMatchingWindowControl::setProjectManager(ProjectManager* manager, const wxString& listId,
                                                    const wxString& listName, bool updateSelected)
{
    m_manager = manager;
    m_list = listId;
    m_listName = listName;
    // A new list: rows selected for the last one mean nothing here.
    m_selectedRows.clear();
    if (m_view)
        m_view->reloadListName();
    m_bMustUpdateSelected = updateSelected;
    updateData();
    m_bMustUpdateSelected = false;
}

void FieldsMatchingWindowControl::showFieldsMatchingWindow()
{
    if (m_sheetUp)
        return;
    if (!m_view && m_makeSheet)
        m_view = m_makeSheet(*this);
    m_sheetUp = true;
    if (m_view) {
        m_view->reloadListName();
        m_view->reloadTable();
        m_view->reloadConditions();
        m_view->reloadOptin();
        m_view->reloadCreationButton();
        m_view->beginSheet();
    }
}

void FieldsMatchingWindowControl::sheetEnded(IFieldsMatchingView* view)
{
    if (view != m_view)
        return;
    m_view = nullptr;
    m_sheetUp = false;
}

void FieldsMatchingWindowControl::endSheet()
{
    m_sheetUp = false;
    if (IFieldsMatchingView* view = m_view)
        view->endSheet();
    m_view = nullptr;
}

// ---------------------------------------------------------------------------
// Rebuilding

void FieldsMatchingWindowControl::updateData()
{
    if (m_updating)
        return;
    Busy busy(m_updating);

    MailChimpList list;
    const bool found = m_manager && m_manager->MailChimpMatchFields(m_list, list);
    if (!found)
        list = MailChimpList();

    m_records.clear();
    m_optinRow = list.double_optin ? 1 : 0;
    if (m_bMustUpdateSelected) {
        m_matchingFieldsTmp.clear();
        m_matchingConditionsTmp.clear();
    }
    const bool fromStored = m_matchingFieldsTmp.empty();
    for (std::size_t i = 0; i < list.merge_tags.size(); ++i) {
        const MailChimpFields& field = list.merge_tags[i];
        FieldMatchRow row;
        row.field = field.tag;
        row.formElements.push_back(kNone);
        row.formElements.insert(row.formElements.end(), field.matchingElements.begin(),
                                field.matchingElements.end());
        const std::vector<wxString>& candidates = field.matchingElements;
        row.elementSelected = kNone;
        if (m_bMustUpdateSelected || fromStored) {
            if (contains(candidates, field.qv_name))
                row.elementSelected = field.qv_name;
        } else if (i < m_matchingFieldsTmp.size() && contains(candidates, m_matchingFieldsTmp[i])) {
            row.elementSelected = m_matchingFieldsTmp[i];
        }
        // One entry per row, so that the working copy stays parallel to them.
        if (m_bMustUpdateSelected)
            m_matchingFieldsTmp.push_back(row.elementSelected);
        m_records.push_back(row);
    }
    m_selectedRows.erase(std::remove_if(m_selectedRows.begin(), m_selectedRows.end(),
                                        [this](std::size_t r) { return r >= m_records.size(); }),
                         m_selectedRows.end());
    if (m_view)
        m_view->reloadTable();

    const wxString always = text(LS_ALWAYS);
    const wxString never = text(LS_NEVER);
    m_subscribeItems = {always, never};
    m_unsubscribeItems = {never, always};
    for (const wxString& choice : list.subscribeElements) {
        m_subscribeItems.push_back(choice);
        m_unsubscribeItems.push_back(choice);
    }

    auto choose = [this](const std::vector<wxString>& items, const wxString& stored,
                         std::size_t entry, const wxString& fallback) {
        wxString chosen = fallback;
        if (m_bMustUpdateSelected) {
            const wxString offered = offeredCondition(items, stored);
            if (!offered.empty() && contains(items, offered))
                chosen = offered;
            m_matchingConditionsTmp.push_back(chosen);
        } else if (entry < m_matchingConditionsTmp.size() &&
                   contains(items, m_matchingConditionsTmp[entry])) {
            chosen = m_matchingConditionsTmp[entry];
        }
        return chosen;
    };
    m_subscribeTitle = choose(m_subscribeItems, list.subscribe, kSubscribe, always);
    m_unsubscribeTitle = choose(m_unsubscribeItems, list.unsubscribe, kUnsubscribe, never);
    if (m_view) {
        m_view->reloadConditions();
        m_view->reloadOptin();
    }
}

void FieldsMatchingWindowControl::updateTmpData()
{
    m_matchingFieldsTmp.clear();
    for (const FieldMatchRow& row : m_records)
        m_matchingFieldsTmp.push_back(row.elementSelected);
    m_matchingConditionsTmp.resize(2);
    m_matchingConditionsTmp[kSubscribe] = m_subscribeTitle;
    m_matchingConditionsTmp[kUnsubscribe] = m_unsubscribeTitle;
}

// ---------------------------------------------------------------------------
// The sheet's actions

void FieldsMatchingWindowControl::applyChangesToCurrentList()
{
    if (!m_manager)
        return;
    std::vector<wxString> names;
    for (const FieldMatchRow& row : m_records)
        names.push_back(row.elementSelected == kNone ? wxString() : row.elementSelected);
    // The check shows its own findings, on this sheet; the user fixes them
    // here.
    if (!m_manager->MailChimpCheckMatchFields(m_list, names))
        return;
    const bool doubleOptin = m_optinRow != 0;
    // An element alone is kept as it reads back from the saved settings, so
    // that a form opened and applied unchanged stays unchanged.
    const auto stored = [this](const wxString& title) {
        return title.empty() || title == text(LS_ALWAYS) || title == text(LS_NEVER) ||
                       title.Find('=') != wxNOT_FOUND
                   ? title
                   : title + "=";
    };
    m_manager->formSettingsAdapter()->setMailChimpFields(
        m_list, stored(m_subscribeTitle), stored(m_unsubscribeTitle), names, doubleOptin);
    endSheet();
}

void FieldsMatchingWindowControl::closeNoApplyFieldsChanges()
{
    endSheet();
}

void FieldsMatchingWindowControl::checkSuscribeUnSubscribeElementsMatching()
{
    if (m_subscribeTitle == m_unsubscribeTitle)
        showConditionAlert();
}

void FieldsMatchingWindowControl::showConditionAlert()
{
    ISettingsWindowView* window =
        m_settingsController ? m_settingsController->getWindow() : nullptr;
    if (!window)
        return;
    SettingsAlert alert;
    alert.message = text(LS_IDENTICAL_CONDITIONS);
    alert.defaultButton = text(LS_OK);
    alert.icon = SettingsController::kAlertIcon;
    // The choices stay as they are: the user decides which one to change.
    window->showAlert(alert, SheetParent::FieldMatchingSheet, ISettingsWindowView::EndHandler());
}

std::vector<std::size_t> FieldsMatchingWindowControl::countedRows() const
{
    if (!m_selectedRows.empty())
        return m_selectedRows;
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < m_records.size(); ++i)
        all.push_back(i);
    return all;
}

void FieldsMatchingWindowControl::createFieldsForSelectedFields()
{
    if (!m_manager)
        return;
    updateTmpData();
    std::vector<wxString> tags;
    for (std::size_t row : countedRows()) {
        if (row < m_matchingFieldsTmp.size() && m_matchingFieldsTmp[row] == kNone)
            tags.push_back(m_records[row].field);
    }
    // No tags would ask the page for every field of the list, the matched
    // ones too.
    if (!tags.empty()) {
        const std::vector<wxString> created = m_manager->MailChimpGenerateFormFields(m_list, tags);
        if (created.size() == m_matchingFieldsTmp.size()) {
            for (std::size_t i = 0; i < created.size(); ++i) {
                if (m_matchingFieldsTmp[i] == kNone && !created[i].empty())
                    m_matchingFieldsTmp[i] = created[i];
            }
            updateData();
        }
    }
    setLabelAndStatusForCreationButton();
}

void FieldsMatchingWindowControl::enableCreationButton()
{
    bool enabled = false;
    for (std::size_t row : countedRows()) {
        if (row < m_matchingFieldsTmp.size() && m_matchingFieldsTmp[row] == kNone)
            enabled = true;
    }
    m_buttonEnabled = enabled;
    if (m_view)
        m_view->reloadCreationButton();
}

void FieldsMatchingWindowControl::setLabelAndStatusForCreationButton()
{
    updateTmpData();
    m_buttonTitle =
        text(m_selectedRows.empty() ? LS_CREATE_ALL_ELEMENTS : LS_CREATE_SELECTED_ELEMENTS);
    enableCreationButton();
}

void FieldsMatchingWindowControl::updateNewsLetterTmpElement(const wxString& oldName,
                                                             const wxString& newName)
{
    // A nameless element matches nothing; replacing "" would touch every
    // empty entry.
    if (oldName.empty())
        return;
    for (wxString& entry : m_matchingFieldsTmp) {
        if (entry == oldName)
            entry = newName;
    }
    for (wxString& condition : m_matchingConditionsTmp) {
        if (condition.empty())
            continue;
        if (condition == oldName)
            condition = newName;
        else if (condition.BeforeFirst('=') == oldName)
            condition.Replace(oldName, newName, true);
    }
}

// ---------------------------------------------------------------------------
// What the user does on the sheet

void FieldsMatchingWindowControl::setElementSelected(std::size_t row, const wxString& value)
{
    if (row >= m_records.size())
        return;
    m_records[row].elementSelected = value;
    updateTmpData();
    enableCreationButton();
}

void FieldsMatchingWindowControl::chooseSubscribe(const wxString& title)
{
    if (!contains(m_subscribeItems, title))
        return;
    m_subscribeTitle = title;
    // Into the working copy at once: choosing from the pop-up takes the
    // keyboard from the sheet and gives it back, and the rebuild that
    // follows shows what the working copy holds.
    updateTmpData();
    checkSuscribeUnSubscribeElementsMatching();
}

void FieldsMatchingWindowControl::chooseUnsubscribe(const wxString& title)
{
    if (!contains(m_unsubscribeItems, title))
        return;
    m_unsubscribeTitle = title;
    updateTmpData();
    checkSuscribeUnSubscribeElementsMatching();
}

void FieldsMatchingWindowControl::chooseOptin(int row)
{
    m_optinRow = row == 0 ? 0 : 1;
}

void FieldsMatchingWindowControl::tableSelectionDidChange(const std::vector<std::size_t>& rows)
{
    m_selectedRows.clear();
    for (std::size_t row : rows) {
        if (row < m_records.size() && !contains(m_selectedRows, row))
            m_selectedRows.push_back(row);
    }
    std::sort(m_selectedRows.begin(), m_selectedRows.end());
    setLabelAndStatusForCreationButton();
}

void FieldsMatchingWindowControl::windowDidBecomeKey()
{
    if (m_sheetUp)
        updateData();
}

void FieldsMatchingWindowControl::windowDidResignKey()
{
    if (m_sheetUp)
        updateTmpData();
}

} // namespace qvsettings
