#include "OptionListController.h"

#include "Desktop.h"
#include "PageScript.h"
#include "ProjectManager.h"

#include <utility>

namespace qvwindows {

namespace {

// Every piece between line feeds, empty ones too. (wxSplit would also take
// backslashes as escapes, which list names and options may well contain.)
std::vector<wxString> splitLines(const wxString& text)
{
    std::vector<wxString> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == wxString::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

void OptionListController::setManager(ProjectManager* manager, ApplyList applyList)
{
    m_manager = manager;
    m_applyList = std::move(applyList);
    reloadList();
}

// ---------------------------------------------------------------------------
// Opening and closing

void OptionListController::showOptionsWindow(IOptionListView* view, const wxString& itemId)
{
    setitemId(itemId);
    if (!view)
        return;
    m_view = view;
    view->beginSheet(shared_from_this());
}

void OptionListController::setitemId(const wxString& itemId)
{
    m_itemIdValue = qvdesktop::toNative(itemId);
}

wxString OptionListController::itemId() const
{
    return qvdesktop::fromNative(m_itemIdValue);
}

void OptionListController::sheetEnded(const IOptionListView* view)
{
    if (view == m_view)
        m_view = nullptr;
}

void OptionListController::applyOptionsToEditor()
{
    const wxString text = applyText(m_optionsArray);
    if (m_applyList)
        m_applyList(text, itemId());
    if (m_view)
        m_view->endSheet();
}

void OptionListController::closeNoApplyOptionsToEditor()
{
    if (m_view)
        m_view->endSheet();
}

// ---------------------------------------------------------------------------
// The lists

void OptionListController::reloadList()
{
    m_optionsListNamesArray.clear();
    m_selectedName = -1;
    const wxString titles = m_manager ? m_manager->getOptionListsTitles() : wxString();
    // No lists at all give no rows: a single empty row would ask the core
    // for a list that does not exist, which adds it.
    if (!titles.empty())
        m_optionsListNamesArray = splitLines(titles);
    // Selecting the first row is a selection change: its options follow.
    // Without rows, options of a list no longer shown must not stay behind
    // for Apply to send.
    if (!m_optionsListNamesArray.empty()) {
        m_selectedName = 0;
        reloadOptions();
    } else {
        m_optionsArray.clear();
    }
    if (m_view)
        m_view->reloadNames();
}

void OptionListController::reloadOptions()
{
    if (!m_manager || m_selectedName < 0 ||
        static_cast<size_t>(m_selectedName) >= m_optionsListNamesArray.size())
        return;
    m_optionsArray.clear();
    const wxString& name = m_optionsListNamesArray[static_cast<size_t>(m_selectedName)];
    // A text that UTF-8 cannot carry is taken as the empty text (and logged).
    const wxString values =
        qvdesktop::fromNative(qvdesktop::toNative(m_manager->getValuesForListName(name)));
    for (wxString option : splitLines(values)) {
        option.Replace("\r", wxString());
        option.Replace("\t", wxString());
        if (!option.empty())
            m_optionsArray.push_back(option);
    }
}

void OptionListController::selectName(int row)
{
    const bool valid = row >= 0 && static_cast<size_t>(row) < m_optionsListNamesArray.size();
    m_selectedName = valid ? row : -1;
    reloadOptions();
    if (m_view)
        m_view->reloadOptions();
}

void OptionListController::refreshLists()
{
    if (m_manager)
        m_manager->initOptionsListMap();
    reloadList();
    reloadOptions();
    if (m_view)
        m_view->reloadOptions();
}

wxString OptionListController::listsFolder() const
{
    if (!m_manager)
        return wxString();
    wxString folder = m_manager->getResourceFolder();
    if (!folder.EndsWith("/"))
        folder += "/";
    return folder + kListsFolder;
}

void OptionListController::browseLists()
{
    const wxString folder = listsFolder();
    if (folder.empty())
        return;
    // The file manager shows the folder; it runs on its own, not waited for.
    if (!qvdesktop::openFile(qvdesktop::toNative(folder)))
        qvdesktop::systemLog("The option-list folder could not be opened: " + folder);
}

// ---------------------------------------------------------------------------
// The text for the page

wxString OptionListController::applyText(const std::vector<wxString>& options)
{
    wxString text = "{\"list\": [";
    for (size_t i = 0; i < options.size(); ++i) {
        if (i > 0)
            text += ",";
        // The page reads the text as JSON: each option one string literal.
        text += wxString::FromUTF8(qvdesktop::jsonString(options[i].utf8_string()));
    }
    text += "]}";
    return text;
}

} // namespace qvwindows
