#pragma once
// Opens the shared settings database SharedSettings.tws for one application:
// creates it from the seed that comes with the application when it is missing,
// merges the tables, columns and rows of a newer seed into an older database,
// registers the application in TApplications, lets the application upgrade
// its own data, and hands out the record objects.
//
// Failures are kept as a text (GetLastError); nothing throws. Main thread
// only, at start-up.

#include "SettsBase.h"
#include "SettsFileSystem.h"
#include "SharedSettsDB.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Record classes handed out by GetInfo (each declared in its own header).
class EditorCommon;
class EditorTypesInfo;
class ExtraSettings;
class LanguagesInfo;
class LanguagesKeywords;
class LanguagesStyles;
class ProxiesInfo;
class ServersInfo;
class SnippetsInfo;
class HelpersInfo;
class ConfirmationsInfo;
class HybridFavorites;
class LocalFavorites;
class RemoteFavorites;
class RecentFiles;
class RecentProjects;
class TemplatesInfo;
class WindowsInfo;
class EditorExtraSettings;

// One column of a table as PRAGMA table_info reports it.
struct SFieldInfo {
    std::string name;
    std::string type;
    bool notnull = false;
    // The default as an SQL expression (a text default keeps its quotes);
    // empty when the column has none.
    std::string dflt_value;
    bool pk = false; // part of the primary key
};

// The application's row of TApplications.
class ApplicationInfo {
public:
    ApplicationInfo() = default;
    ~ApplicationInfo();
    ApplicationInfo(const ApplicationInfo&) = delete;
    ApplicationInfo& operator=(const ApplicationInfo&) = delete;

    // Binds to an open database without owning it; true.
    bool Init(const std::string& appName, SharedSettsDB* db);
    // Opens a database of its own on the path; whether it opened.
    bool Init(const std::string& appName, const std::string& path);

    // Reads the first row with the application's name (once) and deletes the
    // other rows of that name.
    void ReadAppInfo();
    // Creates the row when there is none, else stores the version and those
    // of the four flags whose value is not 1. False when the write failed.
    bool UpdateAppInfo(const std::string& version, int editor, int servers, int proxies,
                       int templates);

    int IDApp = -1;
    std::string AppName;
    bool UsesCommonEditor = true;
    bool UsesCommonServers = true;
    bool UsesCommonProxies = true;
    bool UsesCommonTemplates = true;
    std::string AppVersion;

private:
    SharedSettsDB* m_pDB = nullptr;
    bool m_ownsDB = false;
    bool m_loaded = false;
};

class SettingsHelper {
public:
    // The version of the table structure this code expects.
    static constexpr const char* kDataBaseVersion = "1.0.10";

    SettingsHelper() = default;
    virtual ~SettingsHelper();
    SettingsHelper(const SettingsHelper&) = delete;
    SettingsHelper& operator=(const SettingsHelper&) = delete;

    // The key of encrypted global settings, handed to every database this
    // helper opens. Set it before Init.
    void SetGlobalsKey(const std::string& key) { m_globalsKey = key; }

    // Opens (creating from the seed when missing), merges a newer seed,
    // registers the application and runs its data upgrade. Paths are UTF-8;
    // a leading "~" is expanded. True at once when already initialised.
    bool Init(const std::string& appName, const std::string& appVersion, const std::string& dbPath,
              const std::string& seedPath);
    // Releases the database, the application record and every record object.
    void Done();
    const std::string& GetLastError() const { return m_lastError; }
    // The SQLite result code of the database's last failure when Init
    // failed there, else 0.
    int GetLastDbError() const { return m_lastDbError; }
    // How long a database opened from now on waits for another program's
    // lock, in milliseconds; below 0 (the default), the database's own.
    void SetBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // Whether Init has succeeded; changes nothing.
    bool Clear() const { return m_initialised; }

    // The record objects, created once, bound to the database and the
    // application and owned by this helper until Done. False, with the out
    // value untouched, before a successful Init and after Done.
    bool GetInfo(EditorCommon** info);
    bool GetInfo(EditorTypesInfo** info);
    bool GetInfo(ExtraSettings** info);
    bool GetInfo(LanguagesInfo** info);
    bool GetInfo(LanguagesKeywords** info);
    bool GetInfo(LanguagesStyles** info);
    bool GetInfo(ProxiesInfo** info);
    bool GetInfo(ServersInfo** info);
    bool GetInfo(SnippetsInfo** info);
    bool GetInfo(HelpersInfo** info);
    bool GetInfo(ConfirmationsInfo** info);
    bool GetInfo(HybridFavorites** info);
    bool GetInfo(LocalFavorites** info);
    bool GetInfo(RemoteFavorites** info);
    bool GetInfo(RecentFiles** info);
    bool GetInfo(RecentProjects** info);
    bool GetInfo(TemplatesInfo** info);
    bool GetInfo(WindowsInfo** info);
    bool GetInfo(EditorExtraSettings** info);

    // Merges the seed into the open database; the last error names the
    // failing step.
    bool UpdateTableStructure(const std::string& seedPath);
    // The same merge, leaving the last error as it was.
    bool UpgradeDB(const std::string& seedPath);
    // Drops the tables whose names end in "Model".
    bool CleanDB();

    bool GetTablesList(SharedSettsDB* db, std::vector<std::string>& tables);
    bool GetFieldsList(SharedSettsDB* db, const std::string& table,
                       std::vector<SFieldInfo>& fields);
    bool UpgradeTable(SharedSettsDB* seed, SharedSettsDB* db, const std::string& table);
    bool CopyTable(SharedSettsDB* seed, SharedSettsDB* db, const std::string& table);
    bool AddFieldToTable(SharedSettsDB* db, const std::string& table, const SFieldInfo& field);
    // The name matches in any letter case.
    bool TableExists(SharedSettsDB* db, const std::string& table);
    bool RecordExists(SharedSettsDB* db, const std::string& table, const std::string& keyColumn,
                      int id);

    // Compares dotted versions number by number, up to the shorter one: 1, 0
    // or -1 (1.0.10 against 1.0 gives 0).
    static int CompareDatabaseVersions(const std::string& first, const std::string& second);
    // Every byte through the C library's lower-casing.
    static std::string StdMakeLower(const std::string& text);

    int GetAppID() const { return m_appId; }
    SharedSettsDB* GetDataBase() const { return m_pDB.get(); }
    // DataBaseVersion and this application's AppVersion as Init found them.
    const std::string& GetPreviousDBVersion() const { return m_prevDBVersion; }
    const std::string& GetPreviousAppVersion() const { return m_prevAppVersion; }

protected:
    // The application's own data upgrade, run after a structure merge or when
    // the stored application version sorts before the running one.
    virtual bool UpdateApplicationData() = 0;
    // Runs at the end of every successful Init.
    virtual void PatchHook() {}
    // A new database object, not yet opened; used for the working database
    // and for the seed.
    virtual std::unique_ptr<SharedSettsDB> CreateDataBase();

    std::string m_prevDBVersion;
    std::string m_prevAppVersion;
    std::unique_ptr<SharedSettsDB> m_pDB;
    std::unique_ptr<ApplicationInfo> m_pAppInfo;
    bool m_initialised = false;
    std::string m_lastError;
    int m_lastDbError = 0;
    int m_busyTimeoutMs = -1;
    int m_appId = -1;
    std::map<int, std::unique_ptr<SettsBase>> m_records;
    std::unique_ptr<ISettsFileSystem> m_pFileSystem;

private:
    // Creates the record object of T on first use; the overload of each built
    // record class goes through here.
    template <class T>
    bool GetInfoImpl(T** info)
    {
        if (!m_initialised || !info)
            return false;
        auto it = m_records.find(T::GetSettingsType());
        if (it == m_records.end()) {
            auto record = std::make_unique<T>();
            record->OpenDB(m_pDB.get(), m_appId);
            it = m_records.emplace(T::GetSettingsType(), std::move(record)).first;
        }
        *info = static_cast<T*>(it->second.get());
        return true;
    }

    std::unique_ptr<SharedSettsDB> NewDataBase();
    bool MergeSeed(const std::string& seedPath, bool setErrors);
    void SetError(const char* text);
    bool InsertSeedRow(SharedSettsDB* db, const std::string& table,
                       const std::vector<std::string>& columns,
                       const std::vector<std::string>& values, bool tolerateConstraint);

    std::string m_globalsKey;
    bool m_quietErrors = false;
};
