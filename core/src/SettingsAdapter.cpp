/*
 * Guards a shared settings database with one mutex and offers its server list, recent projects and
 * program settings to the rest of the program. initSettings opens the store and fetches the
 * objects for servers and recent projects; until then readers fall back to defaults. Server
 * changes act on a list in memory, which is handed to the store only when the adapter is reopened
 * or destroyed, while project and setting changes are passed on at once. writeBackServers, extras,
 * serversReady and findServer take no lock themselves and expect the caller to hold it.
 */
#include "SettingsAdapter.h"

#include "CppSQLite3.h"
#include "ExtraSettings.h"
#include "GlobalsKeyFile.h"
#include "QVSettingsHelper.h"
#include "QVUtils.h"
#include "QVWebAddresses.h"
#include "RandomHex.h"
#include "SharedSettsDB.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdio>

namespace {

const char* const kShowPreview = "SHOW_PREVIEW";
const char* const kShowAlreadySaved = "SHOW_ALREADY_SAVED";
const char* const kShowResponsiveTheme = "SHOW_RESPONSIVE_THEME";
const char* const kLoadLastZentraCredentials = "LOAD_LAST_ZENTRA_CREDENTIALS";
const char* const kLoggingActivated = "LOGGING_ACTIVATED";
const char* const kLastZentraValidUser = "LAST_ZENTRA_VALID_USER";
const char* const kZentraResourcesVersion = "ZENTRA_RESOURCES_VERSION";
const char* const kEncKey = "ENC_KEY";

std::string storedName(const DServer& server)
{
    return WxStrToStr(server.name) + SettingsAdapter::kServerTag;
}

} // namespace

SettingsAdapter::SettingsAdapter() = default;

SettingsAdapter::~SettingsAdapter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The list goes out while the helper still exists; the two pointers came from it and are
    // dropped before it.
    writeBackServers();
    m_serversInfo = nullptr;
    m_recent = nullptr;
    m_helper.reset();
}

void SettingsAdapter::writeBackServers()
{
    // Without m_serversRead the list in memory is merely empty, and writing it would hand the
    // store an empty list in place of the servers it holds.
    if (!m_serversInfo || !m_serversRead)
        return;
    if (!m_serversInfo->SetServerList(m_servers)) {
        // At shutdown the application's log may already be gone; the store
        // reports its own failures on the standard error stream as well.
        std::fputs("The server list could not be written to the settings database.\n", stderr);
    }
}

// May be called again: changes to the server list go to the old store before the helper is
// replaced. A missing key does not stop the opening, it only brings a warning.
bool SettingsAdapter::initSettings(const wxString& dbPath, const wxString& seedPath)
{
    bool keyMissing = false;
    bool opened = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        writeBackServers();
        m_serversInfo = nullptr;
        m_recent = nullptr;
        m_servers.clear();
        m_serversRead = false;
        m_helper = std::make_unique<QVSettingsHelper>();
        m_helper->SetBusyTimeout(m_busyTimeoutMs);

        // Globals that other applications stored encrypted are read with the
        // key of the user's configuration; without it they read as missing.
        std::string globalsKey;
        const std::string keyPath = GlobalsKeyFile::DefaultPath();
        if (!keyPath.empty() && GlobalsKeyFile::LoadOrCreate(keyPath, globalsKey))
            m_helper->SetGlobalsKey(globalsKey);
        else
            keyMissing = true;

        const bool ok = m_helper->Init(WxStrToStr(wxGetTranslation(QVProduct::Name)), kAppVersion,
                                       WxStrToStr(dbPath), WxStrToStr(seedPath));
        ServersInfo* servers = nullptr;
        RecentProjects* recent = nullptr;
        if (ok && m_helper->GetInfo(&servers) && m_helper->GetInfo(&recent)) {
            m_serversInfo = servers;
            m_recent = recent;
            // The result is ignored: if this first read fails, the methods that need the servers
            // try again through serversReady.
            serversReady();
            opened = true;
        }
    }
    if (keyMissing)
        wxLogWarning("The key file of the shared settings could not be read or created.");
    if (!opened) {
        // The lock is released by now; getLastError takes the same mutex and would otherwise
        // deadlock.
        const wxString reason = getLastError();
        if (reason.empty())
            wxLogError("The settings database could not be opened.");
        else
            wxLogError("The settings database could not be opened: %s", reason);
    }
    return opened;
}

bool SettingsAdapter::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serversInfo != nullptr;
}

// Tells an opening that failed on a lock from other failures. The helper outlives a failed
// initSettings, so its last error can still be read here; with an open store the answer is false.
bool SettingsAdapter::wasLocked() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_helper || m_serversInfo != nullptr)
        return false;
    // Extended result codes keep the primary code in their low byte.
    const int code = m_helper->GetLastDbError() & 0xff;
    // As an example, SQLITE_BUSY_RECOVERY is 261, and 261 & 0xff gives 5, which is SQLITE_BUSY.
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

wxString SettingsAdapter::getLastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_helper ? StrToWxStr(m_helper->GetLastError()) : wxString();
}

// Returns null without a helper or when it cannot supply the object; callers turn that into a
// default or a failure. The pointer may be used only while the caller holds m_mutex, since
// initSettings replaces the helper.
ExtraSettings* SettingsAdapter::extras() const
{
    ExtraSettings* extra = nullptr;
    if (!m_helper || !m_helper->GetInfo(&extra))
        return nullptr;
    return extra;
}

// Reads the list at first use; after that m_servers is the current state and is not read again.
// Callers give up on false, so that a failed read is not taken for an empty list and later written
// back.
bool SettingsAdapter::serversReady() const
{
    if (m_serversRead)
        return true;
    if (!m_serversInfo)
        return false;
    m_servers = m_serversInfo->GetServerList(false);
    if (m_servers.empty()) {
        // An empty list is also what a failed read leaves: only a store that
        // really has no server for us counts as read.
        SharedSettsDB* db = m_helper->GetDataBase();
        CppSQLite3Buffer sql;
        sql.format("SELECT COUNT(*) FROM %s JOIN %s USING( %s ) WHERE %s = %d OR (%s & 68)",
                   "TServers", "TApplications", "IDApp", "IDApp", m_helper->GetAppID(),
                   "UsesCommonServers");
        // Any result but 0 contradicts the empty list, so m_serversRead stays false and the next
        // call reads again.
        if (!db || db->ExecScalar(sql.text(), -1) != 0)
            return false;
    }
    m_serversRead = true;
    return true;
}

// The pointer leads into m_servers: it holds only under the lock and until an entry is added or
// removed. Of several equal names the first is found.
ServerInfo* SettingsAdapter::findServer(const DServer& server) const
{
    const std::string name = storedName(server);
    const auto it = std::find_if(m_servers.begin(), m_servers.end(),
                                 [&name](const ServerInfo& s) { return s.ServerName == name; });
    return it == m_servers.end() ? nullptr : &*it;
}

// A null server or an unreadable list drops the entry without a word to the caller.
void SettingsAdapter::addServer(const DServer* server)
{
    if (!server)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!serversReady())
        return;
    ServerInfo s;
    s.IDServer = -1;
    s.ServerName = storedName(*server);
    s.Url = WxStrToStr(server->url);
    s.ServerUser = WxStrToStr(server->user);
    s.ServerPass = WxStrToStr(server->password);
    s.Protocol = server->protocol;
    s.port = server->port;
    s.localDir = WxStrToStr(server->localFolder);
    s.remoteDir = WxStrToStr(server->remoteFolder);
    s.comment = WxStrToStr(server->comment);
    m_servers.push_back(std::move(s));
}

void SettingsAdapter::delServer(const DServer* server)
{
    if (!server)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!serversReady())
        return;
    const std::string name = storedName(*server);
    const auto it = std::find_if(m_servers.begin(), m_servers.end(),
                                 [&name](const ServerInfo& s) { return s.ServerName == name; });
    if (it != m_servers.end())
        m_servers.erase(it);
}

// The name is the key and so cannot be changed here; the entry also keeps its IDServer and its
// place in the list.
bool SettingsAdapter::updateServer(const DServer* server)
{
    if (!server)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!serversReady())
        return false;
    ServerInfo* s = findServer(*server);
    if (!s)
        return false;
    // Writing an equal value changes nothing, so every field is simply
    // overwritten. The alternate password of the list's records is always
    // empty (copies start without it), so the password goes into ServerPass.
    s->Url = WxStrToStr(server->url);
    s->ServerUser = WxStrToStr(server->user);
    s->ServerPass = WxStrToStr(server->password);
    s->Protocol = server->protocol;
    s->port = server->port;
    s->localDir = WxStrToStr(server->localFolder);
    s->remoteDir = WxStrToStr(server->remoteFolder);
    s->comment = WxStrToStr(server->comment);
    return true;
}

bool SettingsAdapter::getServer(DServer* server) const
{
    if (!server)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!serversReady())
        return false;
    const ServerInfo* s = findServer(*server);
    if (!s)
        return false;
    server->url = StrToWxStr(s->Url);
    server->user = StrToWxStr(s->ServerUser);
    server->password = StrToWxStr(s->ServerPass.empty() ? s->AlternatePass : s->ServerPass);
    server->localFolder = StrToWxStr(s->localDir);
    server->remoteFolder = StrToWxStr(s->remoteDir);
    server->comment = StrToWxStr(s->comment);
    return true;
}

// Returns a copy, so it can be used after the lock is gone. Its names are the stored ones, with
// kServerTag not removed.
ServersList SettingsAdapter::getServerList() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!serversReady())
        return ServersList();
    return m_servers;
}

// One above the largest id, with gaps left unused: ids 3, 7 and 5 give 8. A list holding only
// entries fresh from addServer, whose id is -1, gives 0. An empty or unread list gives -1.
int SettingsAdapter::GetFreeServerID() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!serversReady() || m_servers.empty())
        return -1;
    int largest = m_servers.front().IDServer;
    for (const ServerInfo& s : m_servers)
        largest = std::max(largest, s.IDServer);
    return largest + 1;
}

// ---------------------------------------------------------------------------
// Recent projects

int SettingsAdapter::numRecentProjects() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recent ? m_recent->GetRecentProjectsCount() : 0;
}

std::vector<RecentProject> SettingsAdapter::recentProjects() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recent ? m_recent->GetRecentProjects() : std::vector<RecentProject>();
}

RecentProject SettingsAdapter::projectById(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recent ? m_recent->GetRecentProjectById(id) : RecentProject();
}

bool SettingsAdapter::delRecentProject(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recent && m_recent->DeleteRecentProject(id);
}

// Makes the project the newest entry, replacing one with the same path, then trims the list to
// kMaxRecentProjects. Paths are compared as exact bytes, so a trailing slash or another letter
// case makes another project.
bool SettingsAdapter::saveRecentProject(const wxString& path, const wxString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_recent)
        return false;
    const std::string bytes = WxStrToStr(path);
    // Moving a project to the end is a delete and an insert: in one
    // transaction, or a full disk between the two loses the project from
    // the list. The list object keeps its own copy, which must follow.
    SharedSettsDB* db = m_helper ? m_helper->GetDataBase() : nullptr;
    // A copy, not a reference: abandon restores the list object from it, and the loop below can
    // walk it while the live list loses an entry.
    const std::vector<RecentProject> projects = m_recent->GetRecentProjects();
    const bool inTransaction = db && db->BeginTransaction();
    // A rollback covers only the database, so the list in memory is put back as well. Returning
    // false lets the failing steps leave with a single statement.
    const auto abandon = [&]() {
        if (inTransaction)
            db->RollbackTransaction();
        m_recent->GetRecentProjects() = projects;
        return false;
    };
    // The earlier entry goes, so that the project comes back as the newest
    // one, with a new id.
    for (auto it = projects.rbegin(); it != projects.rend(); ++it) {
        if (it->ProjectPath == bytes) {
            if (!m_recent->DeleteRecentProject(it->IDProject))
                return abandon();
            break;
        }
    }
    RecentProject project;
    project.Set(WxStrToStr(name), bytes);
    if (m_recent->SaveRecentProject(project) == -1)
        return abandon();
    // A list that grew past the cap elsewhere is brought back to it too.
    while (m_recent->GetRecentProjectsCount() > kMaxRecentProjects) {
        // Stopping when DeleteOldest fails keeps the loop from running forever; the save goes on,
        // as the project itself is already in the list.
        if (!m_recent->DeleteOldest())
            break;
    }
    if (inTransaction && !db->CommitTransaction())
        return abandon();
    return true;
}

// ---------------------------------------------------------------------------
// Program settings

bool SettingsAdapter::inverseFlag(const char* key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ExtraSettings* extra = extras();
    // Stored 0 means true. A key never written reads as 0 and a closed store counts the same, so
    // these options are on by default. setInverseFlag with false stores 1, which reads back as
    // false here.
    return !extra || extra->GetProgramSettingAsInt(key, 0) == 0;
}

bool SettingsAdapter::setInt(const char* key, int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ExtraSettings* extra = extras();
    return extra && extra->SetProgramSetting(key, value);
}

bool SettingsAdapter::setInverseFlag(const char* key, bool value)
{
    return setInt(key, value ? 0 : 1);
}

bool SettingsAdapter::showAlertPreview() const
{
    return inverseFlag(kShowPreview);
}
bool SettingsAdapter::setShowAlertPreview(bool show)
{
    return setInverseFlag(kShowPreview, show);
}
bool SettingsAdapter::showAlreadySavedMessage() const
{
    return inverseFlag(kShowAlreadySaved);
}
bool SettingsAdapter::setShowAlreadySavedMessage(bool show)
{
    return setInverseFlag(kShowAlreadySaved, show);
}
bool SettingsAdapter::showResponsiveTheme() const
{
    return inverseFlag(kShowResponsiveTheme);
}
bool SettingsAdapter::setShowResponsiveTheme(bool show)
{
    return setInverseFlag(kShowResponsiveTheme, show);
}
bool SettingsAdapter::loadLastZentraCredentials() const
{
    return inverseFlag(kLoadLastZentraCredentials);
}
bool SettingsAdapter::setLoadLastZentraCredentials(bool load)
{
    return setInverseFlag(kLoadLastZentraCredentials, load);
}

bool SettingsAdapter::getLoggingActivated() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ExtraSettings* extra = extras();
    // Unlike the flags above this one is stored directly: only 1 means on, and a missing value
    // means off.
    return extra && extra->GetProgramSettingAsInt(kLoggingActivated, 0) == 1;
}

bool SettingsAdapter::setLoggingActivated(bool on)
{
    return setInt(kLoggingActivated, on ? 1 : 0);
}

wxString SettingsAdapter::getLastZentraValidUser() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ExtraSettings* extra = extras();
    return extra ? StrToWxStr(extra->GetProgramSettingAsString(kLastZentraValidUser, std::string()))
                 : wxString();
}

bool SettingsAdapter::setLastZentraValidUser(const wxString& user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ExtraSettings* extra = extras();
    return extra && extra->SetProgramSetting(kLastZentraValidUser, WxStrToStr(user), EDT_TEXT);
}

// The result is at least kMinZentraResourcesVersion. A lower stored value, including the 0 of a
// missing one, is raised in the store too, but the log shows the value found before.
std::int32_t SettingsAdapter::getZentraResourcesVersion()
{
    int stored = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ExtraSettings* extra = extras();
        if (!extra)
            return kMinZentraResourcesVersion;
        stored = extra->GetProgramSettingAsInt(kZentraResourcesVersion, 0);
        if (stored < kMinZentraResourcesVersion)
            extra->SetProgramSetting(kZentraResourcesVersion, kMinZentraResourcesVersion);
    }
    wxLogMessage("LOG_RESOURCES_VERSION_DDBB: %d", stored);
    return std::max<std::int32_t>(stored, kMinZentraResourcesVersion);
}

// Returns the stored key, or makes one of 16 random bytes, 32 hex digits, at first use. Reading
// and storing happen under one lock, so two threads cannot each make a key. An empty result means
// there is none.
wxString SettingsAdapter::getEncryptKey()
{
    bool lost = false;
    std::string key;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ExtraSettings* extra = extras();
        if (!extra)
            return wxString();
        key = extra->GetProgramSettingAsString(kEncKey, std::string());
        if (key.empty()) {
            key = newRandomHex(16);
            if (key.empty() || !extra->SetProgramSetting(kEncKey, key, EDT_TEXT)) {
                // A key that was not stored must not be used: after a restart nothing could
                // decrypt what it had encrypted.
                key.clear();
                lost = true;
            }
        }
    }
    if (lost)
        wxLogError("No encryption key for the secrets of saved projects could be made and stored.");
    return StrToWxStr(key);
}

// ---------------------------------------------------------------------------
// The hosting service's address

namespace {

const char* const kZentraServiceAddress = "ZENTRA_SERVICE_ADDRESS";

} // namespace

// Returns the stored address without its trailing slashes if it passes the checks; a missing or
// refused one gives QVWeb::SiteAddress.
wxString SettingsAdapter::getZentraServiceAddress() const
{
    wxString stored;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ExtraSettings* extra = extras())
            stored = StrToWxStr(extra->GetProgramSettingAsString(kZentraServiceAddress, ""));
    }
    // The credentials go to this host: only an https address is taken, and
    // plain http only on this machine.
    while (stored.EndsWith("/"))
        stored.RemoveLast();
    if (stored.StartsWith("https://") && stored.length() > 8)
        return stored;
    for (const char* local : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        wxString rest;
        // What follows the host must be nothing or start with a colon: localhost:8080 leaves
        // ":8080" and is taken, localhost.test leaves ".test" and is not.
        if (stored.StartsWith(local, &rest) && (rest.empty() || rest.StartsWith(":")))
            return stored;
    }
    return wxString::FromUTF8(QVWeb::SiteAddress);
}

// Stores the text as given, and true means just that it was stored; getZentraServiceAddress
// applies its checks when it reads the value.
bool SettingsAdapter::setZentraServiceAddress(const wxString& address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ExtraSettings* extra = extras();
    return extra && extra->SetProgramSetting(kZentraServiceAddress, WxStrToStr(address), EDT_TEXT);
}
