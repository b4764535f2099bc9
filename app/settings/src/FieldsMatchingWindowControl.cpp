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

// A condition of an element alone (answered, ticked) reads back from the
// saved settings as "<name>=", and may stand as the name alone: both are
// the same condition.
bool sameCondition(const wxString& a, const wxString& b)
{
    if (a == b)
        return true;
    const wxString& shorter = a.length() < b.length() ? a : b;
    const wxString& longer = a.length() < b.length() ? b : a;
    return !shorter.empty() && shorter.Find('=') == wxNOT_FOUND && longer == shorter + "=";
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

    m_offeredConditions.clear();
    for (const wxString& choice : list.subscribeElements) {
        // The page offers an element alone by its name.
        m_offeredConditions.push_back(choice.Find('=') == wxNOT_FOUND ? choice + "=" : choice);
    }
    m_storedConditions = {list.subscribe, list.unsubscribe};

    // The working copy as the stored list, or as the person left it.
    if (m_bMustUpdateSelected || m_matchingConditionsTmp.size() < 2) {
        m_matchingConditionsTmp.resize(2);
        m_matchingConditionsTmp[kSubscribe] = storedCondition(kSubscribe);
        m_matchingConditionsTmp[kUnsubscribe] = storedCondition(kUnsubscribe);
    }
    refreshConditions();
}

wxString FieldsMatchingWindowControl::storedCondition(std::size_t entry) const
{
    const wxString stored = entry < m_storedConditions.size() ? m_storedConditions[entry] : "";
    // No rule is what the form application takes it for.
    if (stored.empty())
        return text(entry == kSubscribe ? LS_ALWAYS : LS_NEVER);
    return stored;
}

void FieldsMatchingWindowControl::refreshConditions()
{
    const wxString always = text(LS_ALWAYS);
    const wxString never = text(LS_NEVER);
    // Each pop-up shows what the working copy holds and what the list
    // stores, as they are, also when the page offers no such condition: the
    // sheet never turns a rule into another, and Apply writes what is shown.
    auto build = [&](std::size_t entry, std::vector<wxString> values, std::vector<wxString>& titles,
                     std::vector<wxString>& itemValues, wxString& title, wxString& value) {
        values.insert(values.end(), m_offeredConditions.begin(), m_offeredConditions.end());
        const std::size_t offered = values.size();
        const wxString chosen = entry < m_matchingConditionsTmp.size()
                                    ? m_matchingConditionsTmp[entry]
                                    : storedCondition(entry);
        for (const wxString& kept : {chosen, storedCondition(entry)}) {
            bool shown = false;
            for (wxString& item : values) {
                if (sameCondition(item, kept)) {
                    // Written back as it stands.
                    item = kept;
                    shown = true;
                }
            }
            if (!shown)
                values.push_back(kept);
        }
        titles.clear();
        itemValues = values;
        for (std::size_t i = 0; i < values.size(); ++i) {
            wxString label = m_manager ? m_manager->listRuleLabel(values[i]) : values[i];
            if (i >= offered && !values[i].BeforeFirst('=').empty() && values[i] != always &&
                values[i] != never) {
                wxString notInForm = text(LS_CONDITION_NOT_IN_FORM);
                notInForm.Replace("{0}", label, false);
                label = notInForm;
            }
            titles.push_back(label);
            if (values[i] == chosen) {
                title = label;
                value = values[i];
            }
        }
    };
    build(kSubscribe, {always, never}, m_subscribeItems, m_subscribeValues, m_subscribeTitle,
          m_subscribeValue);
    build(kUnsubscribe, {never, always}, m_unsubscribeItems, m_unsubscribeValues,
          m_unsubscribeTitle, m_unsubscribeValue);
    if (m_view) {
        m_view->reloadConditions();
        m_view->reloadOptin();
    }
}

void FieldsMatchingWindowControl::followStoredSettings()
{
    const FormSettingsAdapter* settings = m_manager ? m_manager->formSettingsAdapter() : nullptr;
    const MailChimpList* list = settings ? settings->getMailChimpList(m_list) : nullptr;
    if (!m_sheetUp || list == nullptr || m_storedConditions.size() < 2 ||
        m_matchingConditionsTmp.size() < 2)
        return;
    // A rule changed outside the sheet (its element or option renamed or
    // removed in the form, a step undone) is followed where the person left
    // it as stored; one the person chose here stays theirs. Nothing here
    // asks the page, which may be waiting for this change to end.
    const wxString now[] = {list->subscribe, list->unsubscribe};
    for (std::size_t entry : {kSubscribe, kUnsubscribe}) {
        const wxString before = storedCondition(entry);
        m_storedConditions[entry] = now[entry];
        if (sameCondition(m_matchingConditionsTmp[entry], before))
            m_matchingConditionsTmp[entry] = storedCondition(entry);
    }
    refreshConditions();
}

void FieldsMatchingWindowControl::updateTmpData()
{
    m_matchingFieldsTmp.clear();
    for (const FieldMatchRow& row : m_records)
        m_matchingFieldsTmp.push_back(row.elementSelected);
    m_matchingConditionsTmp.resize(2);
    m_matchingConditionsTmp[kSubscribe] = m_subscribeValue;
    m_matchingConditionsTmp[kUnsubscribe] = m_unsubscribeValue;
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
    // The conditions as shown: a rule the page does not offer is written
    // back as it was stored.
    m_manager->formSettingsAdapter()->setMailChimpFields(m_list, m_subscribeValue,
                                                         m_unsubscribeValue, names, doubleOptin);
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
    // A removed element (the new name "-") can no longer answer a
    // condition: it holds for nobody, as the stored rule does.
    const bool removed = newName == kNone || newName.empty();
    for (wxString& condition : m_matchingConditionsTmp) {
        if (condition.empty() || condition.BeforeFirst('=') != oldName)
            continue;
        if (removed)
            condition = text(LS_NEVER);
        else if (condition.Find('=') == wxNOT_FOUND)
            condition = newName;
        else
            condition = newName + "=" + condition.AfterFirst('=');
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
    const auto at = std::find(m_subscribeItems.begin(), m_subscribeItems.end(), title);
    if (at == m_subscribeItems.end())
        return;
    m_subscribeTitle = title;
    m_subscribeValue = m_subscribeValues[static_cast<std::size_t>(at - m_subscribeItems.begin())];
    // Into the working copy at once: choosing from the pop-up takes the
    // keyboard from the sheet and gives it back, and the rebuild that
    // follows shows what the working copy holds.
    updateTmpData();
    checkSuscribeUnSubscribeElementsMatching();
}

void FieldsMatchingWindowControl::chooseUnsubscribe(const wxString& title)
{
    const auto at = std::find(m_unsubscribeItems.begin(), m_unsubscribeItems.end(), title);
    if (at == m_unsubscribeItems.end())
        return;
    m_unsubscribeTitle = title;
    m_unsubscribeValue =
        m_unsubscribeValues[static_cast<std::size_t>(at - m_unsubscribeItems.begin())];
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
