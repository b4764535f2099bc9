// Undo and redo of editing steps and theme changes, and the settings the
// page's steps change along with the form.

#include "ProjectManager.h"

namespace {

std::shared_ptr<const FormSettingsGroups> keep(FormSettingsGroups groups)
{
    return std::make_shared<const FormSettingsGroups>(std::move(groups));
}

} // namespace

void ProjectManager::pushUndo(const wxString& html)
{
    // The page's step (a paste that gave names back) is over.
    tellNamesNotBack();
    m_historyStep = HistoryStep::None;
    m_historyFrom.reset();
    TUndo entry(UndoEditorHtml, html, wxString());
    if (m_stepSettingsBefore) {
        entry.settingsBefore = std::move(m_stepSettingsBefore);
        entry.settingsAfter = keep(m_formSettings.groups());
        m_stepSettingsBefore.reset();
    }
    m_undo.pushUndo(entry);
}

wxString ProjectManager::undo()
{
    resetSteps();
    if (!m_undo.isThereUndo()) {
        m_gui->revertUndoBeforeSave();
        return wxString();
    }
    // A copy: the entry moves when a theme step changes the stacks.
    const TUndo entry = *m_undo.undo();
    if (entry.type == UndoEditorHtml) {
        applyUndoSettings(entry, false);
        return entry.first;
    }
    applyUndoEntry(entry, false);
    return wxString();
}

wxString ProjectManager::redo()
{
    resetSteps();
    const TUndo* top = m_undo.redo();
    if (top == nullptr)
        return wxString();
    const TUndo entry = *top;
    if (entry.type == UndoEditorHtml) {
        applyUndoSettings(entry, true);
        return entry.first;
    }
    applyUndoEntry(entry, true);
    return wxString();
}

bool ProjectManager::isThereUndo() const
{
    return m_undo.isThereUndo() || m_undo.isThereBeforeSave();
}

bool ProjectManager::isThereRedo() const
{
    return m_undo.isThereRedo();
}

void ProjectManager::cleanUndo()
{
    m_undo.cleanUndo(false);
}

void ProjectManager::revertBeforeSave()
{
    // With no history from before the save there is nothing to undo; taking
    // the step anyway would mark an unchanged project as changed.
    if (!m_undo.isThereBeforeSave())
        return;
    resetSteps();
    m_undo.revertBeforeSave();
    const TUndo* top = m_undo.undo();
    if (top == nullptr)
        return;
    const TUndo entry = *top;
    if (entry.type == UndoEditorHtml) {
        applyUndoSettings(entry, false);
        m_gui->doUndo(entry.first);
        endHistoryStep();
    } else {
        applyUndoEntry(entry, false);
    }
}

void ProjectManager::applyUndoEntry(const TUndo& entry, bool forward)
{
    if (entry.type != UndoTheme)
        return;
    // openThemeOK takes the path only for a theme it put on the screen: a
    // theme it refused leaves the form, and the path saved with it, as
    // they were.
    openThemeOK(forward ? entry.second : entry.first, false);
}

void ProjectManager::applyUndoSettings(const TUndo& entry, bool forward)
{
    m_historyStep = forward ? HistoryStep::Redone : HistoryStep::Undone;
    if (!entry.settingsBefore || !entry.settingsAfter) {
        m_historyFrom = keep(m_formSettings.groups());
        return;
    }
    const FormSettingsGroups& from = forward ? *entry.settingsBefore : *entry.settingsAfter;
    const FormSettingsGroups& to = forward ? *entry.settingsAfter : *entry.settingsBefore;
    // An open settings window hands back what it shows first, and shows
    // the result after. Only what the step changed goes back: a text edited
    // in the settings window since then is the person's, and stays.
    // What cannot go back is told at the step's end (endHistoryStep): the
    // page renames what the step renamed back only after this.
    m_formSettings.changeFromOutside(FormSettingsChange{}, [&] {
        m_historyFrom = keep(m_formSettings.groups());
        m_formSettings.replaceGroups(
            followNamedTexts(m_formSettings.groups(), from, to, &m_namesNotBack));
    });
}

void ProjectManager::tellNamesNotBack()
{
    if (m_namesNotBack.empty())
        return;
    const std::vector<NamesNotBack> notBack =
        namesStillNotBack(m_formSettings.groups(), m_namesNotBack);
    m_namesNotBack.clear();
    if (notBack.empty())
        return;
    // One notice for the step, whatever number of texts it names.
    wxString list;
    for (const NamesNotBack& text : notBack) {
        wxString tokens;
        for (const TokenNotBack& token : text.tokens) {
            tokens += (tokens.empty() ? "" : " ") + token.token;
            // A text that still names it elsewhere lost some of its places.
            if (token.held > 0)
                tokens += wxString::Format(" (%zu of its %zu places)", token.wanted - token.held,
                                           token.wanted);
        }
        list += wxString::Format("%s: %s\n", wxGetTranslation(text.text), tokens);
    }
    wxString notice = getLocalizedString(LS_NAMES_NOT_BACK);
    notice.Replace("{0}", list.Strip(wxString::trailing), false);
    m_gui->displayAlert(notice);
}

void ProjectManager::updateNameInSettings(const wxString& oldToken, const wxString& newToken)
{
    // What an open settings window shows goes in before the snapshot, so
    // that undoing the step never takes back what the person typed there.
    FormSettingsGroups before;
    FormSettingsGroups after;
    m_formSettings.changeFromOutside(FormSettingsChange{oldToken, newToken}, [&] {
        before = m_formSettings.groups();
        m_formSettings.updateNameInSettings(oldToken, newToken);
        after = m_formSettings.groups();
    });
    // A name nothing held changes nothing: no step, and an earlier removal
    // of the same name keeps what it took out.
    if (!namedTextsDiffer(before, after))
        return;
    std::shared_ptr<const FormSettingsGroups> kept = keep(std::move(before));
    if (!m_stepSettingsBefore)
        m_stepSettingsBefore = kept;
    if (newToken.empty())
        m_removals[oldToken] = Removal{kept, keep(std::move(after))};
}

void ProjectManager::updateOptionInSettings(const wxString& element, const wxString& oldOption,
                                            const wxString& newOption)
{
    // Most edits of options touch no rule: the settings window hears only
    // of those that do.
    if (!m_formSettings.rulesTestOption(element, oldOption))
        return;
    // What an open settings window shows goes in before the snapshot, so
    // that undoing the step never takes back what the person typed there.
    FormSettingsGroups before;
    m_formSettings.changeFromOutside(FormSettingsChange{}, [&] {
        before = m_formSettings.groups();
        m_formSettings.updateOptionInSettings(element, oldOption, newOption);
    });
    if (!m_stepSettingsBefore)
        m_stepSettingsBefore = keep(std::move(before));
}

void ProjectManager::restoreNameInSettings(const wxString& token)
{
    const auto found = m_removals.find(token);
    if (found == m_removals.end())
        return;
    const Removal removal = found->second;
    // Told when the page's paste ends with its undo entry (pushUndo).
    m_formSettings.changeFromOutside(FormSettingsChange{}, [&] {
        FormSettingsGroups current = m_formSettings.groups();
        const FormSettingsGroups restored =
            followNamedTexts(current, *removal.after, *removal.before, &m_namesNotBack);
        if (!namedTextsDiffer(current, restored))
            return;
        if (!m_stepSettingsBefore)
            m_stepSettingsBefore = keep(std::move(current));
        m_formSettings.replaceGroups(restored);
    });
}

void ProjectManager::endHistoryStep()
{
    tellNamesNotBack();
    const HistoryStep step = m_historyStep;
    std::shared_ptr<const FormSettingsGroups> from = std::move(m_historyFrom);
    resetSteps();
    if (step == HistoryStep::None || !from)
        return;
    std::shared_ptr<const FormSettingsGroups> now = keep(m_formSettings.groups());
    if (!namedTextsDiffer(*from, *now))
        return;
    // Undone, the entry's settings before are those now, and after it those
    // it was undone from; redone, the other way round.
    TUndo* entry = step == HistoryStep::Undone ? m_undo.lastUndone() : m_undo.lastRedone();
    if (entry == nullptr || entry->type != UndoEditorHtml)
        return;
    entry->settingsBefore = step == HistoryStep::Undone ? now : from;
    entry->settingsAfter = step == HistoryStep::Undone ? from : now;
}

void ProjectManager::resetSteps()
{
    m_stepSettingsBefore.reset();
    m_historyStep = HistoryStep::None;
    m_historyFrom.reset();
}

void ProjectManager::forgetSettingsSteps()
{
    resetSteps();
    m_namesNotBack.clear();
    m_removals.clear();
}
