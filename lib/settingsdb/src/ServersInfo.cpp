/*
 * Caches the server records an application may see, its own and those other applications share,
 * and writes the list back through WriteSharedList. Most lookups load the list on first use, and
 * GetServerList and RefreshServers can force a new read, which discards unsaved changes.
 * UpdateValuesList turns a record into the row for both inserts and updates. The alternate
 * password needs care along the way, because copy construction drops it.
 */
#include "ServersInfo.h"

#include "CppSQLite3.h"
#include "SharedListWrite.h"
#include "SharedSettsDB.h"

namespace {

const char* const kTable = "TServers";
const char* const kApplications = "TApplications";
const char* const kShares = "UsesCommonServers";

// Listed rows without any of these bits belong to an application that lets
// nobody else change them: they carry the foreign marker.
constexpr int kOpenMask = 0x33;

// The 17 stored columns, in the order of UpdateValuesList.
const std::vector<std::string>& columns()
{
    static const std::vector<std::string> names = {
        "IDServer", "IDApp",       "ServerName", "Url",        "ServerUser",  "ServerPass",
        "Protocol", "localDir",    "remoteDir",  "port",       "connections", "comment",
        "IDProxy",  "PassiveMode", "ModDateSet", "ModDateGet", "CurlSwitches"};
    return names;
}

std::string condition(int id)
{
    CppSQLite3Buffer buf;
    return buf.format("%s=%d", "IDServer", id);
}

} // namespace

// AlternatePass is not copied, which is why WriteToDB sets it again after copying a record. A
// field added to the class has to be added here too, or copies will carry only its default.
ServerInfo::ServerInfo(const ServerInfo& other)
    : IDServer(other.IDServer), ServerName(other.ServerName), Url(other.Url),
      ServerUser(other.ServerUser), ServerPass(other.ServerPass), Protocol(other.Protocol),
      localDir(other.localDir), remoteDir(other.remoteDir), port(other.port),
      connections(other.connections), comment(other.comment), IDProxy(other.IDProxy),
      PassiveMode(other.PassiveMode), ModDateSet(other.ModDateSet), ModDateGet(other.ModDateGet),
      IsForeign(other.IsForeign), IDApp(other.IDApp), CurlSwitches(other.CurlSwitches)
{
}

// Changes bit 0 and keeps the others: 6 becomes 7 when switched on, and 7 becomes 6 when switched
// off. Returns the new value.
int ServerInfo::SetInsecureSwitch(bool on)
{
    if (on)
        CurlSwitches |= 1;
    else
        CurlSwitches &= ~1;
    return CurlSwitches;
}

int ServerInfo::GetInsecureSwitch() const
{
    return CurlSwitches & 1;
}

ServersInfo::~ServersInfo()
{
    m_servers.clear();
}

// With reread the cache is read again, and changes not yet written are lost. The list is returned
// by value, and its records come without AlternatePass.
ServersList ServersInfo::GetServerList(bool reread)
{
    if (reread)
        m_loaded = false;
    ReadFromDB();
    return m_servers;
}

// Replaces the whole cache and writes it at once. When given the cached list itself, it skips the
// copy and only writes.
bool ServersInfo::SetServerList(const ServersList& servers)
{
    if (&servers != &m_servers) {
        // Element by element, so that alternate passwords come along.
        m_servers.resize(servers.size());
        for (size_t i = 0; i < servers.size(); ++i)
            m_servers[i] = servers[i];
    }
    return WriteToDB();
}

void ServersInfo::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    m_servers.clear();
    CppSQLite3Buffer sql;
    // The sharing flags live in TApplications, so they are selected by name next to the server
    // columns; the foreign marker below needs them. The mask 68 admits another application's rows
    // when bit 64 or bit 4 is set.
    sql.format("SELECT %s.*, %s FROM %s JOIN %s USING( %s ) WHERE %s = %d OR (%s & 68)", kTable,
               kShares, kTable, kApplications, "IDApp", "IDApp", m_appId, kShares);
    if (!m_pDB->ExecQuery(kTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        ServerInfo s;
        s.IDServer = m_pDB->GetIntFieldQuery("IDServer", 0);
        s.ServerName = m_pDB->GetStringFieldQuery("ServerName", "");
        s.Url = m_pDB->GetStringFieldQuery("Url", "");
        s.port = m_pDB->GetIntFieldQuery("port", 0);
        s.ServerUser = m_pDB->GetStringFieldQuery("ServerUser", "");
        s.ServerPass = m_pDB->GetStringFieldQuery("ServerPass", "");
        s.Protocol = m_pDB->GetIntFieldQuery("Protocol", 0);
        s.localDir = m_pDB->GetStringFieldQuery("localDir", "");
        s.remoteDir = m_pDB->GetStringFieldQuery("remoteDir", "");
        s.connections = m_pDB->GetIntFieldQuery("connections", 0);
        s.comment = m_pDB->GetStringFieldQuery("comment", "");
        s.IDProxy = m_pDB->GetIntFieldQuery("IDProxy", 0);
        s.PassiveMode = m_pDB->GetIntFieldQuery("PassiveMode", 0) != 0;
        s.ModDateSet = m_pDB->GetIntFieldQuery("ModDateSet", 0) != 0;
        s.ModDateGet = m_pDB->GetIntFieldQuery("ModDateGet", 0) != 0;
        s.CurlSwitches = m_pDB->GetIntFieldQuery("CurlSwitches", 0) != 0 ? 1 : 0;
        s.IDApp = m_pDB->GetIntFieldQuery("IDApp", 0);
        const int shares = m_pDB->GetIntFieldQuery(kShares, 0);
        // The application's own rows are not foreign, whatever the flags. For another's row, flags
        // 0x44 have nothing in common with 0x33 and mark it foreign, while 0x46 leaves bit 2 and
        // does not.
        s.IsForeign = (shares & kOpenMask) == 0 && s.IDApp != m_appId;
        m_servers.push_back(std::move(s));
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

bool ServersInfo::WriteToDB()
{
    if (!m_pDB)
        return false;
    // One buffer serves all rows of the write; UpdateValuesList clears it before filling it.
    std::vector<std::string> values;
    return WriteSharedList(
        *m_pDB, m_appId, {kTable, "IDServer", kShares}, m_servers, &ServerInfo::IDServer,
        [](const ServerInfo& s) { return s.IDServer == -1; },
        [this, &values](const ServerInfo& s, int id, bool insert) {
            if (!insert) {
                UpdateValuesList(values, s);
                return m_pDB->UpdateTable(kTable, columns(), values, condition(id));
            }
            // A copy leaves the alternate password behind; a new row keeps it.
            ServerInfo record = s;
            record.AlternatePass = s.AlternatePass;
            // IDServer is itself a written column, so the id passed in must replace the record's
            // -1 before the values are built.
            record.IDServer = id;
            UpdateValuesList(values, record);
            return m_pDB->InsertIntoTable(kTable, columns(), values);
        });
}

// Exact, case-sensitive comparison.
bool ServersInfo::ServerExists(const std::string& name)
{
    ReadFromDB();
    for (const ServerInfo& s : m_servers) {
        if (s.ServerName == name)
            return true;
    }
    return false;
}

// Leaves server untouched when nothing matches.
bool ServersInfo::GetServerById(int id, ServerInfo& server)
{
    ReadFromDB();
    for (const ServerInfo& s : m_servers) {
        if (s.IDServer == id) {
            server = s;
            return true;
        }
    }
    return false;
}

// Returns a default record for an unknown id. A caller that must tell the difference needs the
// overload with the bool result.
ServerInfo ServersInfo::GetServerById(int id)
{
    ServerInfo server;
    GetServerById(id, server);
    return server;
}

// With repeated names the first record in list order is taken.
bool ServersInfo::GetServerByName(const std::string& name, ServerInfo& server)
{
    ReadFromDB();
    for (const ServerInfo& s : m_servers) {
        if (s.ServerName == name) {
            server = s;
            return true;
        }
    }
    return false;
}

ServerInfo ServersInfo::GetServerByName(const std::string& name)
{
    ServerInfo server;
    GetServerByName(name, server);
    return server;
}

// Searches the cache without loading it, so the list must have been read before; otherwise this
// returns false. A match is replaced and the whole list is written, not just this record.
bool ServersInfo::UpdateServer(const ServerInfo& server)
{
    for (ServerInfo& s : m_servers) {
        if (s.IDServer == server.IDServer) {
            s = server;
            return WriteToDB();
        }
    }
    return false;
}

// If the query fails, m_loaded stays false and the next lookup tries again.
void ServersInfo::RefreshServers()
{
    m_loaded = false;
    ReadFromDB();
}

int ServersInfo::GetServerCount()
{
    ReadFromDB();
    return static_cast<int>(m_servers.size());
}

// The order of the pushes must match columns() exactly, since the values carry no names of their
// own.
void ServersInfo::UpdateValuesList(std::vector<std::string>& values, const ServerInfo& server) const
{
    values.clear();
    values.push_back(IntToStr(server.IDServer));
    // An owner of -1 stands for the current application. A record read from another application
    // keeps its IDApp, so saving the list does not take it over.
    values.push_back(IntToStr(server.IDApp == -1 ? m_appId : server.IDApp));
    values.push_back(server.ServerName);
    values.push_back(server.Url);
    values.push_back(server.ServerUser);
    // The alternate password is stored only when ServerPass is empty; with both set, ServerPass
    // wins.
    values.push_back(server.ServerPass.empty() ? server.AlternatePass : server.ServerPass);
    values.push_back(IntToStr(server.Protocol));
    values.push_back(server.localDir);
    values.push_back(server.remoteDir);
    values.push_back(IntToStr(server.port));
    values.push_back(IntToStr(server.connections));
    values.push_back(server.comment);
    values.push_back(IntToStr(server.IDProxy));
    values.push_back(IntToStr(server.PassiveMode ? 1 : 0));
    values.push_back(IntToStr(server.ModDateSet ? 1 : 0));
    values.push_back(IntToStr(server.ModDateGet ? 1 : 0));
    values.push_back(IntToStr(server.CurlSwitches));
}
