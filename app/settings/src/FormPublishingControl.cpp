#include "FormPublishingControl.h"

#include "DServer.h"
#include "Desktop.h"
#include "FormSettingsAdapter.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"
#include "SettingsAdapter.h"
#include "SettingsController.h"

#include <wx/intl.h>

namespace qvsettings {

namespace {

// The protocol of a hosting-service account among the stored servers.
constexpr std::int32_t kHostingProtocol = 7;

// A text from the core as the controls show it: one UTF-8 cannot carry is
// logged and shown empty.
wxString shown(const wxString& text)
{
    return qvdesktop::fromNative(qvdesktop::toNative(text));
}

// The stored hosting account of a user: its password and account list. A
// server of the same name that is no hosting account answers nothing, so its
// password never reaches the sign-in field and from there the service.
DServer hostingAccount(SettingsAdapter* store, const wxString& user)
{
    DServer account;
    account.name = user;
    account.protocol = kHostingProtocol;
    if (!store || user.empty())
        return account;
    const std::string storedName = WxStrToStr(user) + SettingsAdapter::kServerTag;
    for (const ServerInfo& server : store->getServerList()) {
        if (server.ServerName != storedName)
            continue;
        // getServer reads the first server of the name: it must be this one.
        if (server.Protocol == kHostingProtocol)
            store->getServer(&account);
        break;
    }
    return account;
}

} // namespace

FormPublishingControl::~FormPublishingControl()
{
    if (m_view)
        m_view->detach();
}

void FormPublishingControl::setView(IFormPublishingPanelView* view)
{
    m_view = view;
}

void FormPublishingControl::setSettingsController(SettingsController* controller)
{
    m_settingsController = controller;
}

// ---------------------------------------------------------------------------
// The panel protocol

void FormPublishingControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
    m_publishArray.clear();
    m_publishIds.clear();
    m_selectedRow.reset();
    m_showsAccounts = false;
    m_accountsUser.clear();
    m_enteredSinceLoad = false;
    if (m_view)
        m_view->setAddresses(m_publishArray);
    if (!m_manager)
        return;

    SettingsAdapter* store = m_manager->settingsAdapter();
    const bool loadLast = store && store->loadLastZentraCredentials();
    if (m_view)
        m_view->setLoadLastCredentials(loadLast);

    const ZentraSettings* stored = m_manager->formSettingsAdapter()->getZentraSettings();
    const ZentraSettings binding = stored ? *stored : ZentraSettings();
    m_currentIdSlug = binding.idSlug;
    const DServer account = hostingAccount(store, binding.userName);
    if (m_view) {
        m_view->setUserName(shown(binding.userName));
        m_view->setPassword(shown(account.password));
    }

    if (!binding.userName.empty() || !loadLast) {
        updateSignInButton();
        if (!binding.userName.empty() && !binding.idSlug.empty() && !account.password.empty() &&
            !account.comment.empty())
            showAccounts(binding.userName, account.comment);
        else
            showLoggInPanel();
        return;
    }

    // A form bound to no user takes the user who last signed in.
    const DServer last = hostingAccount(store, store->getLastZentraValidUser());
    if (m_view) {
        m_view->setUserName(shown(last.user));
        m_view->setPassword(shown(last.password));
    }
    updateSignInButton();
    if (!last.comment.empty())
        showAccounts(last.user, last.comment);
    else
        showLoggInPanel();
}

void FormPublishingControl::apply()
{
    if (!m_manager)
        return;
    const std::unique_ptr<ZentraSettings> data = dataFromInterface();
    m_manager->formSettingsAdapter()->setZentraSettings(data.get());
}

std::unique_ptr<ZentraSettings> FormPublishingControl::dataFromInterface()
{
    auto data = std::make_unique<ZentraSettings>();
    // The log-in view holds a user name not yet tried, or one the service
    // refused: the form keeps its binding until a sign-in works (a moment
    // after each key, on leaving the window, the binding would otherwise
    // follow what is typed, and a wrong name would unbind the form).
    if (!m_showsAccounts) {
        if (m_manager) {
            if (const ZentraSettings* stored =
                    m_manager->formSettingsAdapter()->getZentraSettings())
                *data = *stored;
        }
        return data;
    }
    data->idSlug = m_currentIdSlug;
    data->userName = m_accountsUser;
    if (m_selectedRow && *m_selectedRow < m_publishArray.size())
        data->urlSlug = m_publishArray[*m_selectedRow];
    return data;
}

void FormPublishingControl::windowClosed()
{
    // Reopened, the window shows what the form keeps, not a name typed
    // that no sign-in took.
    if (!m_showsAccounts && m_enteredSinceLoad)
        restore();
}

UnkeptValues FormPublishingControl::unkeptValues()
{
    if (m_showsAccounts || !m_enteredSinceLoad || !m_manager || !m_view)
        return {};
    const ZentraSettings* stored = m_manager->formSettingsAdapter()->getZentraSettings();
    const wxString bound = stored ? stored->userName : wxString();
    const wxString typedUser = m_view->userName().Strip(wxString::both);
    if (typedUser.empty())
        return {};
    // A refused name has had its answer; one that worked shows the accounts.
    const bool boundUser = typedUser == bound.Strip(wxString::both);
    if (!boundUser && typedUser != m_triedUser.Strip(wxString::both)) {
        // A form never bound has no account to stay published under.
        const wxString why =
            bound.Strip(wxString::both).empty()
                ? _("Nothing is kept of it until Sign In under Form Publishing works with it. "
                    "Go back to sign in, or go on without it.")
                : m_manager->getLocalizedString(LS_ZENTRA_USER_UNTRIED_INFO);
        return {m_manager->getLocalizedString(LS_ZENTRA_USER_UNTRIED), why};
    }
    // The same name with another password: the account keeps the password
    // it had until a sign-in works with the new one.
    const wxString password = m_view->password();
    if (password.empty() || password == m_triedPassword)
        return {};
    const DServer account =
        hostingAccount(m_manager->settingsAdapter(), boundUser ? bound : m_triedUser);
    if (password == shown(account.password))
        return {};
    return {m_manager->getLocalizedString(LS_ZENTRA_PASSWORD_UNTRIED),
            m_manager->getLocalizedString(LS_ZENTRA_PASSWORD_UNTRIED_INFO)};
}

// ---------------------------------------------------------------------------
// The accounts

void FormPublishingControl::applyAccountSuccess(const wxString& accounts)
{
    // The list is the account of the name the sign-in went out with, which
    // the field may no longer hold.
    const wxString user = !m_triedUser.empty() ? m_triedUser
                          : m_view             ? m_view->userName()
                                               : wxString();
    m_triedUser.clear();
    m_triedPassword.clear();
    showAccounts(user, accounts);
}

void FormPublishingControl::showAccounts(const wxString& user, const wxString& accounts)
{
    m_showsAccounts = true;
    m_accountsUser = user;
    if (m_view) {
        if (m_view->userName() != user)
            m_view->setUserName(shown(user));
        m_view->setLoggedUser(shown(user));
    }
    if (m_settingsController)
        m_settingsController->showLoggedInPanel();

    m_publishArray.clear();
    m_publishIds.clear();
    std::optional<std::size_t> remembered;
    size_t start = 0;
    while (start < accounts.length()) {
        size_t end = accounts.find('\n', start);
        if (end == wxString::npos)
            end = accounts.length();
        const wxString line = accounts.substr(start, end - start);
        start = end + 1;
        // A line without a tab names no account: a row for it would bind the
        // form to an address with no id.
        if (line.empty() || line.Find('\t') == wxNOT_FOUND)
            continue;
        const wxString id = line.AfterFirst('\t').BeforeFirst('\t');
        if (!remembered && !m_currentIdSlug.empty() && id == m_currentIdSlug)
            remembered = m_publishArray.size();
        m_publishArray.push_back(shown(line.BeforeFirst('\t')));
        m_publishIds.push_back(id);
    }
    if (!remembered)
        m_currentIdSlug.clear();

    m_selectedRow.reset();
    if (m_view)
        m_view->setAddresses(m_publishArray);
    if (remembered) {
        select(remembered);
    } else if (m_publishArray.size() == 1) {
        select(0);
        m_currentIdSlug = m_publishIds[0];
    }
}

void FormPublishingControl::select(std::optional<std::size_t> row)
{
    m_selectedRow = row;
    if (m_view)
        m_view->selectRow(row);
}

void FormPublishingControl::showLoggInPanel()
{
    m_showsAccounts = false;
    if (m_settingsController)
        m_settingsController->showLoggInPanel();
}

// ---------------------------------------------------------------------------
// Actions

void FormPublishingControl::updateSignInButton()
{
    m_signInEnabled = m_view && !m_view->userName().empty() && !m_view->password().empty();
    if (m_view)
        m_view->setSignInEnabled(m_signInEnabled);
}

void FormPublishingControl::signIn()
{
    if (!m_manager || !m_view)
        return;
    const wxString user = m_view->userName();
    const wxString password = m_view->password();
    // Nothing to sign in with: the button is disabled then.
    if (user.empty() || password.empty())
        return;
    m_triedUser = user;
    m_triedPassword = password;
    m_enteredSinceLoad = true;
    m_manager->ZentraStartGetAccountInfo(user, password);
}

void FormPublishingControl::formPublishingSettingsLoggedIn()
{
    signIn();
}

void FormPublishingControl::sendGoActionOnPassWordEnter()
{
    updateSignInButton();
    if (m_signInEnabled)
        signIn();
}

void FormPublishingControl::formPublishingSettingsChange()
{
    m_enteredSinceLoad = true;
    tableViewSelectionDidChange(std::nullopt);
    if (m_view)
        m_view->selectRow(std::nullopt);
    showLoggInPanel();
    updateSignInButton();
}

void FormPublishingControl::setLoadLastZentraValidCredentials(bool on)
{
    if (m_manager)
        m_manager->settingsAdapter()->setLoadLastZentraCredentials(on);
}

wxString FormPublishingControl::homePageAddress() const
{
    // The same host the sign-in goes to, which a setting may change.
    const wxString service = m_manager ? m_manager->settingsAdapter()->getZentraServiceAddress()
                                       : wxString::FromUTF8(QVWeb::SiteAddress);
    return service + kHomePagePath;
}

void FormPublishingControl::launchZentraDashBoard()
{
    // openAddress opens http and https addresses only.
    qvdesktop::openAddress(homePageAddress());
}

void FormPublishingControl::resetLogginValues()
{
    if (m_view) {
        m_view->setUserName(wxString());
        m_view->setPassword(wxString());
    }
    updateSignInButton();
}

void FormPublishingControl::controlTextDidChange()
{
    m_enteredSinceLoad = true;
    updateSignInButton();
}

void FormPublishingControl::tableViewSelectionDidChange(std::optional<std::size_t> row)
{
    if (row && *row < m_publishIds.size()) {
        m_selectedRow = row;
        m_currentIdSlug = m_publishIds[*row];
        return;
    }
    m_selectedRow.reset();
    m_currentIdSlug.clear();
}

void FormPublishingControl::tableDoubleClick(std::optional<std::size_t> row)
{
    if (row && row == m_selectedRow && m_settingsController)
        m_settingsController->hideSettingsWindow();
}

} // namespace qvsettings
