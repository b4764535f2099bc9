#include "ServersControl.h"

#include "DServer.h"
#include "DataControl.h"
#include "ProjectManager.h"
#include "SettingsAdapter.h"

#include <algorithm>

namespace qvsettings {

namespace {

// The store keeps our servers under their name with our tag appended, and
// finds them by the name without it. Servers other applications share with
// us keep their stored name: ours to show, not to edit.
wxString shownName(const std::string& storedName)
{
    const wxString name = StrToWxStr(storedName);
    const wxString tag = StrToWxStr(SettingsAdapter::kServerTag);
    wxString bare;
    if (name.EndsWith(tag, &bare) && !bare.empty())
        return bare;
    return name;
}

const ServerInfo* storedServer(const ServersList& servers, const wxString& name)
{
    const std::string stored = WxStrToStr(name) + SettingsAdapter::kServerTag;
    const auto it = std::find_if(servers.begin(), servers.end(),
                                 [&stored](const ServerInfo& s) { return s.ServerName == stored; });
    return it == servers.end() ? nullptr : &*it;
}

} // namespace

ServersControl::~ServersControl()
{
    if (m_window)
        m_window->detach();
}

void ServersControl::setManager(ProjectManager* manager, IServersView* window)
{
    m_manager = manager;
    m_window = window;
    loadServerArray();
}

void ServersControl::showTable()
{
    if (m_window)
        m_window->setServerNames(m_serverArray, m_selectedRow);
}

void ServersControl::loadServerArray()
{
    m_serverArray.clear();
    if (m_manager) {
        for (const ServerInfo& server : m_manager->settingsAdapter()->getServerList())
            m_serverArray.push_back(shownName(server.ServerName));
    }
    if (m_selectedRow && *m_selectedRow >= m_serverArray.size())
        m_selectedRow.reset();
    showTable();
}

void ServersControl::restore()
{
    loadServerArray();
    showDataForSelectedServer();
}

void ServersControl::showDataForSelectedServer()
{
    if (!m_manager || !m_selectedRow || *m_selectedRow >= m_serverArray.size())
        return;
    SettingsAdapter* store = m_manager->settingsAdapter();
    DServer server;
    server.name = m_serverArray[*m_selectedRow];
    // The store's reading leaves the port to the caller: it comes from the
    // list, or the field would show none and the next save would clear it.
    const ServersList servers = store->getServerList();
    if (const ServerInfo* stored = storedServer(servers, server.name)) {
        server.protocol = stored->Protocol;
        server.port = stored->port;
    }
    // A server not in the store shows its name and nothing else.
    store->getServer(&server);
    dataForInterface(server);
}

void ServersControl::dataForInterface(const DServer& server)
{
    if (!m_window)
        return;
    ServerFields fields;
    fields.name = server.name;
    fields.url = server.url;
    fields.userName = server.user;
    fields.password = server.password;
    // A server without a port shows an empty field, not "0".
    if (server.port != 0)
        fields.port = wxString::Format("%d", server.port);
    fields.localDir = server.localFolder;
    fields.remoteDir = server.remoteFolder;
    m_window->setFields(fields);
}

void ServersControl::dataFromInterface(DServer& server) const
{
    if (!m_window)
        return;
    const ServerFields fields = m_window->fields();
    server.name = fields.name;
    server.url = fields.url;
    server.user = fields.userName;
    server.password = fields.password;
    server.port = DataControl::portValue(fields.port);
    server.localFolder = fields.localDir;
    server.remoteFolder = fields.remoteDir;
}

void ServersControl::saveShownServer()
{
    if (!m_manager || !m_window)
        return;
    SettingsAdapter* store = m_manager->settingsAdapter();
    DServer server;
    server.name = m_window->fields().name;
    if (server.name.empty())
        return;
    // The fields carry no protocol and no comment: the server keeps its own,
    // or a hosting account saved here would stop being one and lose its
    // account list.
    const ServersList servers = store->getServerList();
    const ServerInfo* stored = storedServer(servers, server.name);
    if (!stored)
        return;
    server.protocol = stored->Protocol;
    store->getServer(&server);
    dataFromInterface(server);
    store->updateServer(&server);
}

void ServersControl::serverListSelectionDidChange(std::optional<std::size_t> row)
{
    if (!row || *row >= m_serverArray.size()) {
        m_selectedRow.reset();
        return;
    }
    saveShownServer();
    m_selectedRow = row;
    showDataForSelectedServer();
}

void ServersControl::showNewServerSheet()
{
    if (m_window)
        m_window->showNewServerSheet();
}

void ServersControl::endNewServerSheet()
{
    if (m_window)
        m_window->closeNewServerSheet();
    addServer();
}

void ServersControl::cancelNewServerSheet()
{
    if (m_window)
        m_window->closeNewServerSheet();
}

void ServersControl::addServer()
{
    if (!m_manager || !m_window)
        return;
    const wxString name = m_window->newServerName();
    // A server without a name, or a second one of a name, could never be read
    // back: the store finds servers by name.
    if (wxString(name).Trim(true).Trim(false).empty() ||
        std::find(m_serverArray.begin(), m_serverArray.end(), name) != m_serverArray.end())
        return;
    m_serverArray.insert(m_serverArray.begin(), name);
    // The rows below moved down by one.
    if (m_selectedRow)
        m_selectedRow = *m_selectedRow + 1;
    serverListSelectionDidChange(0);
    showTable();
    DServer server;
    server.name = name;
    m_manager->settingsAdapter()->addServer(&server);
    showDataForSelectedServer();
}

void ServersControl::delServer()
{
    if (!m_manager || !m_window)
        return;
    DServer server;
    dataFromInterface(server);
    if (server.name.empty())
        return;
    m_manager->settingsAdapter()->delServer(&server);
    loadServerArray();
    showDataForSelectedServer();
}

} // namespace qvsettings
