#pragma once
// The application's own view of the shared settings store: its servers (FTP
// and similar servers and the hosting service account), the recent projects,
// the program settings (preferences, hosting service state, the version of
// the hosting resources) and the per-installation key that protects the
// secrets in saved projects.
//
// Threads: the project core, the preferences window and the settings panels
// call it on the main thread; the hosting adapter calls updateServer,
// addServer and setLastZentraValidUser from its sign-in handling on the
// transfer worker thread. The store itself is single-threaded, so every
// operation runs under the adapter's own mutex. Nothing here calls back into
// other code while holding it.
//
// When the store cannot be opened, every operation does nothing and answers
// with its default (initSettings tells the caller), and there is no
// encryption key.

#include "DServer.h"
#include "ProductNames.h"
#include "RecentProjects.h"
#include "ServersInfo.h"
#include "ZentraResources.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ExtraSettings;
class QVSettingsHelper;

class SettingsAdapter {
public:
    // Appended to the name of every server this application stores.
    static inline const std::string kServerTag = std::string(" (") + QVProduct::ShortName + ")";
    static constexpr const char* kAppVersion = "2.10";
    // The hosting resources are never older than this.
    static constexpr std::int32_t kMinZentraResourcesVersion = QVZentra::ResourcesVersion;
    static constexpr int kMaxRecentProjects = 10;

    SettingsAdapter();
    // Writes the server list back to the store, then releases the store.
    ~SettingsAdapter();
    SettingsAdapter(const SettingsAdapter&) = delete;
    SettingsAdapter& operator=(const SettingsAdapter&) = delete;

    // Opens the shared settings database (seeding it from the seed copy when
    // missing and upgrading it) and reads the server list. False when the
    // store could not be opened; getLastError may then say why. Called again,
    // it first writes back the servers of the earlier store.
    bool initSettings(const wxString& dbPath, const wxString& seedPath);
    // Whether the store is open.
    bool isOpen() const;
    // Whether the last initSettings failed because another program held
    // the database locked past the wait: trying again later may work.
    bool wasLocked() const;
    // How long the next initSettings waits for another program's lock, in
    // milliseconds (the store's own wait when never set).
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // The store's text of its last failed opening step; may be empty.
    wxString getLastError() const;

    // --- servers -----------------------------------------------------------
    // The list is a working copy: changes reach the store when the adapter
    // is destroyed. Names are compared byte for byte with the tag appended.

    // Appends a new server (no check for one of the same name). Null is
    // ignored.
    void addServer(const DServer* server);
    // Removes the first server of that name; nothing when there is none.
    void delServer(const DServer* server);
    // Overwrites address, user, password, protocol, port, folders and
    // comment of the first server of that name; false when there is none or
    // for null. The name never changes.
    bool updateServer(const DServer* server);
    // Fills address, user, password, folders and comment from the first
    // server of the record's name; protocol, port and name stay as the
    // caller set them. False, and the record untouched, when there is none.
    bool getServer(DServer* server) const;
    // This application's servers and those other applications share with
    // it, with their stored names.
    ServersList getServerList() const;
    // One more than the largest IDServer in the list; -1 for an empty list.
    int GetFreeServerID() const;

    // --- recent projects (oldest first) ---------------------------------------
    int numRecentProjects() const;
    std::vector<RecentProject> recentProjects() const;
    // A record with id -1 when there is none.
    RecentProject projectById(int id) const;
    bool delRecentProject(int id);
    // Makes the project the newest entry (an entry of the same path, letter
    // case counting, is replaced) and keeps at most ten entries. False when
    // the entry could not be stored.
    bool saveRecentProject(const wxString& path, const wxString& name);

    // --- program settings ------------------------------------------------------
    // The four "show"/"load" flags are stored inverted (1 means do not), so
    // a missing value means show or load. Setters return whether the value
    // is stored.
    bool showAlertPreview() const;
    bool setShowAlertPreview(bool show);
    bool showAlreadySavedMessage() const;
    bool setShowAlreadySavedMessage(bool show);
    bool showResponsiveTheme() const;
    bool setShowResponsiveTheme(bool show);
    bool loadLastZentraCredentials() const;
    bool setLoadLastZentraCredentials(bool load);

    // On only when stored as exactly 1; takes effect at the next start.
    bool getLoggingActivated() const;
    bool setLoggingActivated(bool on);

    wxString getLastZentraValidUser() const;
    bool setLastZentraValidUser(const wxString& user);

    // The stored version of the hosting resources, raised to (and then
    // stored as) kMinZentraResourcesVersion when lower or missing.
    std::int32_t getZentraResourcesVersion();

    // The per-installation key of the secrets in saved projects: 32
    // lower-case hexadecimal characters, made once from a cryptographically
    // secure generator and kept in the store. Empty when there is no store
    // or the new key could not be stored (a key that is not kept would make
    // the secrets saved with it unreadable at the next start).
    wxString getEncryptKey();

    // --- the hosting service's address ----------------------------------------
    // The host the hosting service is reached on (scheme and host, no
    // trailing slash): the stored ZENTRA_SERVICE_ADDRESS when it is an https
    // address (or plain http on a loopback host), else our site address. Its API lives below "/api/zentra/"
    // and its home page below "/zentra/".
    wxString getZentraServiceAddress() const;
    bool setZentraServiceAddress(const wxString& address);

private:
    // Everything below runs with m_mutex held.
    ExtraSettings* extras() const;
    // Reads the server list when it has not been read yet; false when it
    // still cannot be read.
    bool serversReady() const;
    void writeBackServers();
    ServerInfo* findServer(const DServer& server) const;
    bool inverseFlag(const char* key) const;
    bool setInverseFlag(const char* key, bool value);
    bool setInt(const char* key, int value);

    mutable std::mutex m_mutex;
    mutable ServersList m_servers;
    // Set once the list has really been read: a list that failed to read
    // must never be written back, as that would delete the stored servers.
    mutable bool m_serversRead = false;
    ServersInfo* m_serversInfo = nullptr;
    std::unique_ptr<QVSettingsHelper> m_helper;
    int m_busyTimeoutMs = -1;
    RecentProjects* m_recent = nullptr;
};
