#include "NewsLetterControl.h"

#include "Desktop.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"
#include "SettingsController.h"

#include <algorithm>

namespace qvsettings {

namespace {

wxString stateText(bool present)
{
    return present ? "1" : "0";
}

// A second fetch must not start while one runs: the reader's failure alert
// and the settings window's key changes come in while the first is busy.
class Fetching {
public:
    explicit Fetching(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Fetching() { m_flag = false; }
    Fetching(const Fetching&) = delete;
    Fetching& operator=(const Fetching&) = delete;

private:
    bool& m_flag;
};

} // namespace

NewsLetterControl::~NewsLetterControl()
{
    if (m_view)
        m_view->detach();
}

void NewsLetterControl::setView(INewsLetterPanelView* view)
{
    m_view = view;
}

void NewsLetterControl::setSettingsController(SettingsController* controller)
{
    m_settingsController = controller;
}

wxString NewsLetterControl::text(int code) const
{
    return m_manager ? m_manager->getLocalizedString(static_cast<LocalizationStringsCodes>(code))
                     : wxString();
}

void NewsLetterControl::clearLists()
{
    m_newsLetterListNames.clear();
    m_newsLetterListIds.clear();
    m_newsLetterState.clear();
}

void NewsLetterControl::showLoggInPanel()
{
    if (m_settingsController)
        m_settingsController->showNewsLetterLoggInPanel();
}

void NewsLetterControl::showLoggedInPanel()
{
    if (m_settingsController)
        m_settingsController->showNewsLetterLoggedInPanel();
}

bool NewsLetterControl::fieldMatchingUp() const
{
    return m_fieldsMatchingWindowControl && m_fieldsMatchingWindowControl->isSheetUp();
}

// ---------------------------------------------------------------------------
// The panel protocol

void NewsLetterControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
    clearLists();
    m_triedKey.clear();
    if (!m_manager)
        return;
    const MailChimpSettings* stored = m_manager->formSettingsAdapter()->getMailChimpSettings();
    const MailChimpSettings none;
    const MailChimpSettings& settings = stored ? *stored : none;
    if (m_view) {
        m_view->setApiKey(settings.apiKey);
        m_view->setApiKeyHint(keptSecretHint(*m_manager, FormSecret::MailChimpKey));
    }
    // The sheet edits a list of the settings being replaced.
    if (fieldMatchingUp())
        m_fieldsMatchingWindowControl->closeNoApplyFieldsChanges();

    if (settings.apiKey.empty()) {
        if (m_view)
            m_view->reloadTable();
        enableGoButton();
        showLoggInPanel();
        return;
    }
    for (const MailChimpList& list : settings.lists) {
        m_newsLetterListIds.push_back(list.listid);
        m_newsLetterListNames.push_back(list.name);
        m_newsLetterState.push_back(stateText(list.is_present));
    }
    if (m_view)
        m_view->reloadTable();
    showLoggedInPanel();
}

std::unique_ptr<MailChimpSettings> NewsLetterControl::dataFromInterface()
{
    return takenValues(true);
}

std::unique_ptr<MailChimpSettings> NewsLetterControl::takenValues(bool editOver)
{
    auto data = std::make_unique<MailChimpSettings>();
    if (!m_manager)
        return data;
    if (const MailChimpSettings* stored = m_manager->formSettingsAdapter()->getMailChimpSettings())
        *data = *stored;
    // Another key enters the project only through a read of its account
    // that worked, which stores it with that account's lists: a key handed
    // back as typed would pair the lists of one account with the key of
    // another, and a refused one would replace the key that works. A field
    // left empty when the edit is over parts the form from the account
    // (that needs no read); emptied while editing, it is most often on its
    // way to another key, and nothing a later key cannot take back may be
    // decided then.
    if (editOver && m_view && !m_fetching && m_view->apiKey().Strip(wxString::both).empty())
        data->apiKey = wxString();
    // Lists beyond the shorter of the two are left as they are.
    const std::size_t rows = std::min(m_newsLetterState.size(), data->lists.size());
    for (std::size_t i = 0; i < rows; ++i)
        data->lists[i].is_present = m_newsLetterState[i] == "1";
    return data;
}

void NewsLetterControl::apply()
{
    // Without its controls the panel holds no key: storing would wipe it.
    if (!m_manager || !m_view)
        return;
    const std::unique_ptr<MailChimpSettings> data = dataFromInterface();
    m_manager->formSettingsAdapter()->setMailChimpSettings(data.get());
}

void NewsLetterControl::applyWhileEditing()
{
    if (!m_manager || !m_view)
        return;
    m_manager->formSettingsAdapter()->setMailChimpSettings(takenValues(false).get());
}

wxString NewsLetterControl::untriedKey() const
{
    if (!m_manager || !m_view || m_fetching)
        return wxString();
    const MailChimpSettings* stored = m_manager->formSettingsAdapter()->getMailChimpSettings();
    const wxString kept = stored ? stored->apiKey.Strip(wxString::both) : wxString();
    const wxString shown = m_view->apiKey().Strip(wxString::both);
    // A refused one has had its answer.
    return shown.empty() || shown == kept || shown == m_triedKey ? wxString() : shown;
}

void NewsLetterControl::windowClosed()
{
    // A key not read (refused, or never tried) was not stored: reopened,
    // the panel shows what the project keeps, the key field empty when it
    // keeps no key, rather than a key that seems to be in use.
    if (!m_manager || !m_view || m_fetching)
        return;
    const MailChimpSettings* stored = m_manager->formSettingsAdapter()->getMailChimpSettings();
    const wxString kept = stored ? stored->apiKey.Strip(wxString::both) : wxString();
    if (m_view->apiKey().Strip(wxString::both) == kept)
        return;
    // One pasted and never tried would otherwise go without a word, and the
    // person believe the form subscribes visitors with it.
    const bool neverTried = !untriedKey().empty();
    restore();
    if (neverTried && m_host)
        m_host->displayAlert(text(LS_MAILCHIMP_KEY_NOT_TRIED));
}

UnkeptValues NewsLetterControl::unkeptValues()
{
    if (untriedKey().empty())
        return {};
    return {text(LS_MAILCHIMP_KEY_UNTRIED), text(LS_MAILCHIMP_KEY_UNTRIED_INFO)};
}

// ---------------------------------------------------------------------------
// Fetching

void NewsLetterControl::reloadMailChimpData()
{
    if (m_fetching || !m_manager || !m_view)
        return;
    const Fetching fetching(m_fetching);
    clearLists();
    m_view->reloadTable();
    m_goEnabled = false;
    m_view->setGoButton(text(LS_CONNECTING), false);
    m_view->setRefreshButton(text(LS_REFRESHING), false);
    m_view->showWorking(true);

    // Blocks until the reader is done or has timed out; failures have been
    // shown by the time it returns.
    MailChimpSettings result;
    const wxString key = m_view->apiKey();
    m_triedKey = key.Strip(wxString::both);
    const bool read = m_manager->MailChimpGetInfo(key, result);

    if (m_view)
        m_view->showWorking(false);
    if (read) {
        for (const MailChimpList& list : result.lists) {
            m_newsLetterListIds.push_back(list.listid);
            m_newsLetterListNames.push_back(list.name);
            m_newsLetterState.push_back(stateText(list.is_present));
        }
        if (m_view)
            m_view->reloadTable();
        showLoggedInPanel();
    } else {
        showLoggInPanel();
    }
    m_goEnabled = true;
    if (m_view) {
        m_view->setGoButton(text(LS_GO), true);
        m_view->setRefreshButton(text(LS_REFRESH), true);
    }
}

void NewsLetterControl::newsLetterSendApiKey()
{
    reloadMailChimpData();
}

void NewsLetterControl::sendGoOnApiKeyEnter()
{
    if (m_goEnabled)
        reloadMailChimpData();
}

void NewsLetterControl::applyNewsLetterAccountSuccess()
{
    reloadMailChimpData();
}

void NewsLetterControl::enableGoButton()
{
    if (m_fetching)
        return;
    m_goEnabled = m_view && !m_view->apiKey().empty();
    if (m_view)
        m_view->setGoButton(text(LS_GO), m_goEnabled);
}

void NewsLetterControl::controlTextDidChange()
{
    enableGoButton();
}

void NewsLetterControl::newsLetterSettingsChange()
{
    if (m_view)
        m_view->deselectAll();
    showLoggInPanel();
    enableGoButton();
}

// ---------------------------------------------------------------------------
// The lists table

wxString NewsLetterControl::objectValue(const wxString& column, std::size_t row) const
{
    if (row >= m_newsLetterListNames.size() || row >= m_newsLetterState.size())
        return wxString();
    return column == kEditedColumn ? m_newsLetterState[row] : m_newsLetterListNames[row];
}

void NewsLetterControl::setObjectValue(const wxString& column, std::size_t row)
{
    if (column != kEditedColumn || row >= m_newsLetterState.size())
        return;
    m_newsLetterState[row] = m_newsLetterState[row] == "0" ? "1" : "0";
}

void NewsLetterControl::doubleClickedTable()
{
    if (m_view && m_view->selectedRow() >= 0)
        openFieldsMatchingWindow();
}

// ---------------------------------------------------------------------------
// Field matching

void NewsLetterControl::newsLetterOpenFieldsMatchingWindow()
{
    openFieldsMatchingWindow();
}

void NewsLetterControl::openFieldsMatchingWindow()
{
    const int selected = m_view ? m_view->selectedRow() : -1;
    const bool listChosen = selected >= 0 &&
                            static_cast<std::size_t>(selected) < m_newsLetterListIds.size() &&
                            static_cast<std::size_t>(selected) < m_newsLetterListNames.size();
    if (listChosen && m_fieldsMatchingWindowControl && m_manager) {
        const auto row = static_cast<std::size_t>(selected);
        FieldsMatchingWindowControl& sheet = *m_fieldsMatchingWindowControl;
        sheet.setProjectManager(m_manager, m_newsLetterListIds[row], m_newsLetterListNames[row],
                                true);
        sheet.showFieldsMatchingWindow();
        sheet.setLabelAndStatusForCreationButton();
        return;
    }
    if (listChosen)
        return;
    ISettingsWindowView* window =
        m_settingsController ? m_settingsController->getWindow() : nullptr;
    if (!window)
        return;
    SettingsAlert alert;
    alert.message = text(LS_SELECT_LIST);
    alert.defaultButton = text(LS_OK);
    alert.icon = SettingsController::kAlertIcon;
    window->showAlert(alert, SheetParent::Window, ISettingsWindowView::EndHandler());
}

void NewsLetterControl::updateNewsLetterTmpElement(const wxString& oldName, const wxString& newName)
{
    if (fieldMatchingUp())
        m_fieldsMatchingWindowControl->updateNewsLetterTmpElement(oldName, newName);
}

// ---------------------------------------------------------------------------
// Links

wxString NewsLetterControl::signUpAddress()
{
    return wxString(kSignUpAddress) + "?pid=" + kPartnerCode + "&source=website";
}

void NewsLetterControl::launchMailChimpAccount()
{
    qvdesktop::openAddress(signUpAddress());
}

void NewsLetterControl::showNewsLetterHelp()
{
    qvdesktop::openAddress(
        wxString::FromUTF8(QVWeb::helpAddress(SettingsController::kMailingListsHelpPath)));
}

} // namespace qvsettings
