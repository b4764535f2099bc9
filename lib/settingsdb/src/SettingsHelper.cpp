/*
 * Opens an application's settings database, creates it from a seed file when needed, and brings an
 * older one up to the seed's structure and rows. Init runs the sequence: copy the seed if there is
 * no database, merge it if its version is newer, find or register the application, then drop the
 * model tables. MergeSeed handles one table at a time, copying tables the target lacks and
 * upgrading the others, with a transaction for each. Most steps report through m_lastError, and a
 * failed Init releases what it had opened. ApplicationInfo keeps the application's row, whose id
 * ties the other records to it.
 */
#include "SettingsHelper.h"

#include "ConfirmationsInfo.h"
#include "CppSQLite3.h"
#include "EditorCommon.h"
#include "ExtraSettings.h"
#include "Favorites.h"
#include "LanguagesInfo.h"
#include "LanguagesKeywords.h"
#include "ProxiesInfo.h"
#include "RecentFiles.h"
#include "RecentProjects.h"
#include "ServersInfo.h"
#include "SnippetsInfo.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kApplications = "TApplications";
const char* const kGlobals = "TGlobalSettings";
const char* const kVersionName = "DataBaseVersion";

// The leading number of a text as atoi reads it, kept inside the int range.
int leadingInt(const char* text)
{
    // Text that does not start with a number gives 0, so "" counts as 0 and "12b" as 12. The clamp
    // matters where long is wider than int: there a huge number would otherwise be cut to
    // unrelated bits.
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Init stores the structure version itself once every table has merged; the
// seed's own row must not arrive earlier, or a merge that fails on a later
// table would leave the new version behind and never be retried.
bool isSeedVersionRow(const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<std::string>& values)
{
    // SQLite ignores case in table and column names, so both are compared in lower case. The
    // version's name is a value and must match exactly.
    if (SettingsHelper::StdMakeLower(table) != SettingsHelper::StdMakeLower(kGlobals))
        return false;
    // Stops at the shorter list, so a column without a value is not looked up.
    for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
        if (SettingsHelper::StdMakeLower(columns[i]) == "globalname")
            return values[i] == kVersionName;
    }
    return false;
}

std::string keyCondition(const std::string& key, int id)
{
    CppSQLite3Buffer buf;
    return buf.format("%s=%d", key.c_str(), id);
}

bool isConstraintFailure(int code)
{
    // SQLite's extended codes keep the primary code in the low byte: a unique-key clash is 2067,
    // or 0x813, and its low byte 0x13 is 19, SQLITE_CONSTRAINT.
    return (code & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace

// ---------------------------------------------------------------------------
// ApplicationInfo

ApplicationInfo::~ApplicationInfo()
{
    // The database is deleted only if the path form of Init created it; one passed in belongs to
    // the caller.
    if (m_ownsDB)
        delete m_pDB;
}

// Borrows db, which must stay alive as long as this object uses it. A database owned from an
// earlier path form is released first.
bool ApplicationInfo::Init(const std::string& appName, SharedSettsDB* db)
{
    if (m_ownsDB)
        delete m_pDB;
    m_pDB = db;
    m_ownsDB = false;
    AppName = appName;
    return true;
}

// Creates and owns a database. It stays owned even if opening it fails, and the destructor or the
// next Init frees it.
bool ApplicationInfo::Init(const std::string& appName, const std::string& path)
{
    if (m_ownsDB)
        delete m_pDB;
    m_pDB = new SharedSettsDB();
    m_ownsDB = true;
    AppName = appName;
    return m_pDB->Init(path);
}

// Loads the row for AppName. The first row found wins, and further rows with the same name are
// deleted. If there is none, IDApp keeps its value, and UpdateAppInfo takes -1 to mean that a row
// must be inserted.
void ApplicationInfo::ReadAppInfo()
{
    if (m_loaded || !m_pDB)
        return;
    CppSQLite3Buffer sql;
    // %Q adds the quotes and doubles those inside the text, so the name "it's" is written as
    // 'it''s'.
    sql.format("SELECT * FROM %s WHERE %s=%Q", kApplications, "AppName", AppName.c_str());
    if (!m_pDB->ExecQuery(kApplications, sql.text()))
        return;
    std::vector<int> duplicates;
    bool first = true;
    while (!m_pDB->EndOfQuery()) {
        if (first) {
            IDApp = m_pDB->GetIntFieldQuery("IDApp", 0);
            UsesCommonEditor = m_pDB->GetIntFieldQuery("UsesCommonEditor", 0) != 0;
            UsesCommonServers = m_pDB->GetIntFieldQuery("UsesCommonServers", 0) != 0;
            UsesCommonProxies = m_pDB->GetIntFieldQuery("UsesCommonProxies", 0) != 0;
            UsesCommonTemplates = m_pDB->GetIntFieldQuery("UsesCommonTemplates", 0) != 0;
            AppVersion = m_pDB->GetStringFieldQuery("AppVersion", "");
            first = false;
        } else {
            duplicates.push_back(m_pDB->GetIntFieldQuery("IDApp", 0));
        }
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    // The deletes wait until the query is finalized, so the table is not changed while its rows
    // are still being read.
    for (int id : duplicates) {
        CppSQLite3Buffer del;
        del.format("DELETE FROM %s WHERE %s=%d", kApplications, "IDApp", id);
        m_pDB->ExecDML(del.text());
    }
    m_loaded = true;
}

// Inserts the application's row, or updates the version and selected sharing flags of an existing
// one. AppVersion follows in memory only if the statement succeeded.
bool ApplicationInfo::UpdateAppInfo(const std::string& version, int editor, int servers,
                                    int proxies, int templates)
{
    if (!m_pDB)
        return false;
    if (IDApp != -1 && AppVersion == version && editor + servers + proxies + templates == 4)
        return true;
    // Looks for a stored row first; without this a known application would get a second row.
    ReadAppInfo();
    bool ok;
    if (IDApp == -1) {
        const std::vector<std::string> columns = {
            "AppName",           "UsesCommonEditor",    "UsesCommonServers",
            "UsesCommonProxies", "UsesCommonTemplates", "AppVersion"};
        const std::vector<std::string> values = {
            AppName,           IntToStr(editor),    IntToStr(servers),
            IntToStr(proxies), IntToStr(templates), version};
        ok = m_pDB->InsertIntoTable(kApplications, columns, values);
        if (ok)
            IDApp = m_pDB->LastRowId();
    } else {
        std::vector<std::string> columns = {"AppVersion"};
        std::vector<std::string> values = {version};
        const std::pair<const char*, int> flags[] = {{"UsesCommonEditor", editor},
                                                     {"UsesCommonServers", servers},
                                                     {"UsesCommonProxies", proxies},
                                                     {"UsesCommonTemplates", templates}};
        for (const auto& [column, value] : flags) {
            // On an existing row a flag of 1 means leave the stored value alone. Init passes 1
            // four times, so an upgrade changes the version and keeps the sharing choices already
            // stored.
            if (value != 1) {
                columns.push_back(column);
                values.push_back(IntToStr(value));
            }
        }
        ok = m_pDB->UpdateTable(kApplications, columns, values, keyCondition("IDApp", IDApp));
    }
    if (ok)
        AppVersion = version;
    return ok;
}

// ---------------------------------------------------------------------------
// SettingsHelper

SettingsHelper::~SettingsHelper()
{
    Done();
}

std::unique_ptr<SharedSettsDB> SettingsHelper::CreateDataBase()
{
    return std::make_unique<SharedSettsDB>();
}

// Both the settings database and the seed are created here, so the two get the same key and
// timeout, and get them before they are opened. A negative timeout or an empty key leaves the
// object's own default.
std::unique_ptr<SharedSettsDB> SettingsHelper::NewDataBase()
{
    std::unique_ptr<SharedSettsDB> db = CreateDataBase();
    if (db && !m_globalsKey.empty())
        db->SetGlobalsKey(m_globalsKey);
    if (db && m_busyTimeoutMs >= 0)
        db->SetBusyTimeout(m_busyTimeoutMs);
    return db;
}

// Does nothing during a quiet merge, so an earlier message is kept.
void SettingsHelper::SetError(const char* text)
{
    if (!m_quietErrors)
        m_lastError = text;
}

// Returns true at once when already initialised, whatever the arguments. Otherwise the order
// matters: the file must exist before it is opened, the structure must be merged before the
// application's row is read, and m_appId is known only after that row has been read or inserted.
bool SettingsHelper::Init(const std::string& appName, const std::string& appVersion,
                          const std::string& dbPath, const std::string& seedPath)
{
    if (m_initialised)
        return true;
    // Whatever an earlier failed attempt left open.
    Done();
    m_lastError.clear();
    m_lastDbError = 0;
    // The error code has to be taken before Done destroys the database. It stays 0 when the
    // failure came before a database object existed.
    const auto fail = [this]() {
        // What SQLite said is gone with the database: kept, so that a caller
        // can tell a store another program holds from a broken one.
        if (m_pDB)
            m_lastDbError = m_pDB->GetLastError();
        Done();
        return false;
    };

    m_pFileSystem = FSFactory::GetFileSystemInterface();
    if (!m_pFileSystem) {
        SetError("Failed to initialize the file system interface.");
        return fail();
    }
    std::string db = dbPath;
    std::string seed = seedPath;
    m_pFileSystem->ExpandTilde(db);
    m_pFileSystem->ExpandTilde(seed);

    // An empty file is treated like a missing one and replaced by the seed. An existing file with
    // content is kept and goes on to the version check.
    if (!m_pFileSystem->FileExists(db) || m_pFileSystem->FileSize(db) == 0) {
        const std::string folder = m_pFileSystem->DeleteLastPathComponent(db);
        if (!folder.empty() && !m_pFileSystem->FileExists(folder) &&
            !m_pFileSystem->CreateDirectory(folder)) {
            SetError("Failed to create the directory for the settings database.");
            return fail();
        }
        if (!m_pFileSystem->CopyFile(seed, db)) {
            SetError("Failed to copy the seed database to the target directory.");
            return fail();
        }
    }

    m_pDB = NewDataBase();
    if (!m_pDB || !m_pDB->Init(db))
        return fail();

    m_pAppInfo = std::make_unique<ApplicationInfo>();
    // Only borrows the pointer; m_pDB remains the owner.
    m_pAppInfo->Init(appName, m_pDB.get());

    // Kept in a member because the stored version is overwritten after the merge. With no version
    // stored the text is empty, which compares as 0.
    m_prevDBVersion = m_pDB->GetGlobalSettingAsString(kVersionName, "");
    bool structureUpgraded = false;
    if (CompareDatabaseVersions(kDataBaseVersion, m_prevDBVersion) > 0) {
        if (!UpdateTableStructure(seed))
            return fail();
        m_pDB->SetGlobalSetting(kVersionName, kDataBaseVersion, false, EDT_TEXT);
        structureUpgraded = true;
    }

    // Comes after the merge, which may have just created the application table or added columns to
    // it.
    m_pAppInfo->ReadAppInfo();
    m_prevAppVersion = m_pAppInfo->AppVersion;
    // An empty version means that the application has no row or no version yet. Storing "0.0"
    // makes sure there is a row, and so an id.
    if (m_prevAppVersion.empty())
        m_pAppInfo->UpdateAppInfo("0.0", 1, 1, 1, 1);
    // Returns at once if the first read succeeded, and a fresh row's id then comes from the
    // insert. It reads again only if that first query failed.
    m_pAppInfo->ReadAppInfo();
    m_appId = m_pAppInfo->IDApp;

    // Versions compare as byte strings: 2.9 does not sort before 2.10.
    if (structureUpgraded || m_prevAppVersion < appVersion) {
        // Runs before the new version is stored. m_prevAppVersion still holds the version read at
        // the start.
        UpdateApplicationData();
        m_pAppInfo->UpdateAppInfo(appVersion, 1, 1, 1, 1);
        if (!CleanDB())
            return fail();
    }

    // Called on every successful pass, with or without an upgrade, and before m_initialised is
    // set.
    PatchHook();
    m_initialised = true;
    return true;
}

// Can be called repeatedly and in a half-built state, as Init does before starting and after
// failing. It destroys the objects in m_records, so pointers to them must not be used afterwards.
// The error members are left alone, so they can still be read after a failed Init.
void SettingsHelper::Done()
{
    // The record objects never touch the database in their destructors.
    m_pDB.reset();
    m_pAppInfo.reset();
    m_records.clear();
    m_pFileSystem.reset();
    m_appId = -1;
    m_initialised = false;
}

// This and the overloads below differ only in the pointer type, which selects the record class for
// GetInfoImpl. A new record class needs an overload of its own here.
bool SettingsHelper::GetInfo(EditorCommon** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(EditorTypesInfo** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(ExtraSettings** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(LanguagesInfo** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(LanguagesKeywords** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(LanguagesStyles** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(ProxiesInfo** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(ServersInfo** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(SnippetsInfo** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(HelpersInfo** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(ConfirmationsInfo** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(HybridFavorites** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(LocalFavorites** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(RemoteFavorites** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(RecentFiles** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(RecentProjects** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(TemplatesInfo** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(WindowsInfo** info)
{
    return GetInfoImpl(info);
}
bool SettingsHelper::GetInfo(EditorExtraSettings** info)
{
    return GetInfoImpl(info);
}

// The merge as Init uses it, with messages recorded in m_lastError.
bool SettingsHelper::UpdateTableStructure(const std::string& seedPath)
{
    return MergeSeed(seedPath, true);
}

// The same merge without messages. It does not store a new structure version; only Init does that.
bool SettingsHelper::UpgradeDB(const std::string& seedPath)
{
    return MergeSeed(seedPath, false);
}

// Brings the seed's tables into the open database. Each table has its own transaction, so a
// failure keeps the tables merged before it and undoes only the current one. A repeated merge can
// pass over the finished tables again, because columns are matched by name and rows by key.
bool SettingsHelper::MergeSeed(const std::string& seedPath, bool setErrors)
{
    if (!m_pDB)
        return false;
    // The previous setting is saved here and put back by done, so the return paths below must go
    // through it.
    const bool wasQuiet = m_quietErrors;
    m_quietErrors = !setErrors;
    const auto done = [this, wasQuiet](bool result) {
        m_quietErrors = wasQuiet;
        return result;
    };

    // Opened read-only: the seed is never written, not even a key number.
    std::unique_ptr<SharedSettsDB> seed = NewDataBase();
    if (!seed || !seed->InitReadOnly(seedPath)) {
        SetError("Failed to open the seed database for reading.");
        return done(false);
    }
    std::vector<std::string> tables;
    if (!GetTablesList(seed.get(), tables)) {
        SetError("Failed to read the table structure from the seed database.");
        return done(false);
    }
    for (const std::string& table : tables) {
        // A table that exists is merged column by column and row by row; one that does not is
        // created with the seed's rows.
        if (TableExists(m_pDB.get(), table)) {
            if (!UpgradeTable(seed.get(), m_pDB.get(), table)) {
                SetError("Failed to alter a table in the settings database using a structure read "
                         "from the seed "
                         "database.");
                return done(false);
            }
        } else if (!CopyTable(seed.get(), m_pDB.get(), table)) {
            SetError(
                "Failed to copy a table structure from the seed database to the target database.");
            return done(false);
        }
    }
    return done(true);
}

// Lists the tables to merge. SQLite's own tables are left out, and so are those ending in "Model",
// which UpgradeTable reads as instructions and which are not merged themselves.
bool SettingsHelper::GetTablesList(SharedSettsDB* db, std::vector<std::string>& tables)
{
    tables.clear();
    if (!db ||
        !db->ExecQuery("SELECT * FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' "
                       "AND name NOT LIKE '%Model' ORDER BY name")) {
        if (db)
            db->FinalizeQuery();
        SetError("Failed to query the master table for table names.");
        return false;
    }
    // The names are gathered before the merge starts, because it runs further queries on the same
    // seed object.
    while (!db->EndOfQuery()) {
        tables.push_back(db->GetStringFieldQuery("name", ""));
        db->NextRowQuery();
    }
    db->FinalizeQuery();
    return true;
}

bool SettingsHelper::GetFieldsList(SharedSettsDB* db, const std::string& table,
                                   std::vector<SFieldInfo>& fields)
{
    fields.clear();
    CppSQLite3Buffer sql;
    sql.format("PRAGMA table_info(%s)", table.c_str());
    if (!db || !db->ExecQuery(sql.text())) {
        if (db)
            db->FinalizeQuery();
        if (!m_quietErrors)
            m_lastError = "Failed to get fields names for table: " + table;
        return false;
    }
    while (!db->EndOfQuery()) {
        SFieldInfo f;
        f.name = db->GetStringFieldQuery("name", "");
        f.type = db->GetStringFieldQuery("type", "");
        f.notnull = db->GetIntFieldQuery("notnull", 0) != 0;
        f.dflt_value = db->GetStringFieldQuery("dflt_value", "");
        f.pk = db->GetIntFieldQuery("pk", 0) != 0;
        fields.push_back(std::move(f));
        db->NextRowQuery();
    }
    db->FinalizeQuery();
    return true;
}

// Ignores case, as SQLite does for table names. The type is not checked, so an index or view of
// that name counts too.
bool SettingsHelper::TableExists(SharedSettsDB* db, const std::string& table)
{
    if (!db)
        return false;
    CppSQLite3Buffer sql;
    sql.format("SELECT COUNT(*) FROM sqlite_master WHERE name=%Q COLLATE NOCASE", table.c_str());
    return db->ExecScalar(sql.text(), 0) > 0;
}

// Works for integer keys only. Table and column go in unquoted and have to be plain identifiers.
bool SettingsHelper::RecordExists(SharedSettsDB* db, const std::string& table,
                                  const std::string& keyColumn, int id)
{
    if (!db)
        return false;
    CppSQLite3Buffer sql;
    sql.format("SELECT COUNT(*) FROM %s WHERE %s=%d", table.c_str(), keyColumn.c_str(), id);
    return db->ExecScalar(sql.text(), 0) > 0;
}

bool SettingsHelper::AddFieldToTable(SharedSettsDB* db, const std::string& table,
                                     const SFieldInfo& field)
{
    // SQLite cannot add such a column to a table that may have rows.
    if (!db || (field.notnull && field.dflt_value.empty()))
        return false;
    // The default comes from the table description and is already an SQL
    // expression (a text keeps its quotes): written as it is.
    const std::string deflt =
        field.dflt_value.empty() ? std::string() : "DEFAULT " + field.dflt_value;
    CppSQLite3Buffer sql;
    // A NOT NULL field "port" of type INTEGER with default 21 becomes "ADD COLUMN port INTEGER NOT
    // NULL DEFAULT 21". Empty parts leave only extra spaces, which SQL ignores.
    sql.format("ALTER TABLE %s ADD COLUMN %s %s %s %s", table.c_str(), field.name.c_str(),
               field.type.c_str(), field.notnull ? "NOT NULL" : "", deflt.c_str());
    return db->ExecDML(sql.text());
}

// With tolerateConstraint a clash counts as success and the row is skipped. Other errors still
// return false and make the caller roll back.
bool SettingsHelper::InsertSeedRow(SharedSettsDB* db, const std::string& table,
                                   const std::vector<std::string>& columns,
                                   const std::vector<std::string>& values, bool tolerateConstraint)
{
    if (db->InsertIntoTable(table, columns, values))
        return true;
    // A row that clashes with an existing one (a unique key another
    // application added) is left out.
    return tolerateConstraint && isConstraintFailure(db->GetLastError());
}

// Creates the table with the very statement stored in the seed, so types, defaults and constraints
// carry over, and then copies the rows. Indexes and triggers created separately have their own
// entries in sqlite_master and are not copied.
bool SettingsHelper::CopyTable(SharedSettsDB* seed, SharedSettsDB* db, const std::string& table)
{
    if (!seed || !db)
        return false;
    CppSQLite3Buffer sql;
    sql.format("SELECT sql FROM sqlite_master WHERE name=%Q", table.c_str());
    if (!seed->ExecQuery(sql.text()) || seed->EndOfQuery()) {
        seed->FinalizeQuery();
        return false;
    }
    const std::string create = seed->GetStringFieldQuery("sql", "");
    seed->FinalizeQuery();
    if (create.empty())
        return false;

    // The new table and its rows arrive together or not at all.
    if (!db->BeginTransaction())
        return false;
    // Closes the seed's query as well as rolling back, since the seed object is used again after a
    // failure may have left rows unread.
    const auto fail = [seed, db]() {
        seed->FinalizeQuery();
        db->RollbackTransaction();
        return false;
    };
    if (!db->ExecDML(create))
        return fail();

    sql.format("SELECT * FROM %s", table.c_str());
    if (!seed->ExecQuery(table, sql.text()))
        return fail();
    std::vector<std::string> columns;
    // The names come from the query result, so the values are inserted by column name.
    const int count = seed->NumFieldsQuery();
    for (int i = 0; i < count; ++i)
        columns.push_back(seed->GetFieldNameQuery(i));
    std::vector<std::string> values;
    while (!seed->EndOfQuery()) {
        values.clear();
        for (const std::string& column : columns)
            values.push_back(seed->GetStringFieldQuery(column, ""));
        if (!isSeedVersionRow(table, columns, values) &&
            !db->InsertIntoTable(table, columns, values))
            return fail();
        seed->NextRowQuery();
    }
    seed->FinalizeQuery();
    if (!db->CommitTransaction())
        return fail();
    return true;
}

// Merges one table that both databases have, in four steps: add missing columns, read which rows
// to overwrite, walk the seed's rows, and delete the rows marked for removal. Columns and rows
// that only the target has are left alone unless the model table names the row for removal.
bool SettingsHelper::UpgradeTable(SharedSettsDB* seed, SharedSettsDB* db, const std::string& table)
{
    if (!seed || !db)
        return false;
    std::vector<SFieldInfo> seedFields;
    std::vector<SFieldInfo> dbFields;
    if (!GetFieldsList(seed, table, seedFields) || !GetFieldsList(db, table, dbFields))
        return false;

    // Added columns belong to the table's merge: a failure later on rolls
    // them back too, so the next merge finds them missing again and fills them.
    if (!db->BeginTransaction())
        return false;
    const auto fail = [seed, db]() {
        seed->FinalizeQuery();
        db->RollbackTransaction();
        return false;
    };

    std::vector<std::string> allColumns;
    std::vector<size_t> addedPositions; // positions in allColumns
    std::string key;
    for (const SFieldInfo& field : seedFields) {
        allColumns.push_back(field.name);
        if (field.pk)
            key = field.name;
        const std::string lowered = StdMakeLower(field.name);
        const auto found =
            std::find_if(dbFields.begin(), dbFields.end(), [&lowered](const SFieldInfo& f) {
                return StdMakeLower(f.name) == lowered;
            });
        if (found != dbFields.end()) {
            // A matched column needs no second look, and dropping it shortens the later searches.
            dbFields.erase(found);
            continue;
        }
        if (!AddFieldToTable(db, table, field)) {
            if (!m_quietErrors)
                m_lastError = "Failed to add a field [" + field.name + "] to table: " + table;
            return fail();
        }
        // Remembers where the new column sits. With seed columns A, B and C and B missing in the
        // target, this holds 1, and values[1] later supplies B for the existing rows.
        addedPositions.push_back(allColumns.size() - 1);
    }

    // Rows are matched by the table's key; without one there is nothing to
    // match them by, and only the columns are merged.
    if (key.empty()) {
        if (!db->CommitTransaction())
            return fail();
        return true;
    }

    // A companion table in the seed, named for example "TServersModel" for "TServers", lists row
    // ids with an Overwrite and a Remove flag. Without it no existing row is overwritten in full
    // and none is removed.
    const std::string model = table + "Model";
    const bool hasModel = TableExists(seed, model);
    std::vector<int> overwrite;
    CppSQLite3Buffer sql;
    if (hasModel) {
        sql.format("SELECT * FROM %s WHERE %s <> 0", model.c_str(), "Overwrite");
        if (!seed->ExecQuery(sql.text()))
            return fail();
        while (!seed->EndOfQuery()) {
            overwrite.push_back(seed->GetIntFieldQuery(key, 0));
            seed->NextRowQuery();
        }
        // The seed's query must be closed here, since the same object runs the next one over the
        // table's rows.
        seed->FinalizeQuery();
    }

    sql.format("SELECT * FROM %s", table.c_str());
    if (!seed->ExecQuery(table, sql.text()))
        return fail();
    std::vector<std::string> addedColumns;
    for (size_t pos : addedPositions)
        addedColumns.push_back(allColumns[pos]);
    std::vector<std::string> values;
    std::vector<std::string> addedValues;
    while (!seed->EndOfQuery()) {
        const int id = seed->GetIntFieldQuery(key, 0);
        values.clear();
        for (const std::string& column : allColumns)
            values.push_back(seed->GetStringFieldQuery(column, ""));
        // The version row is passed over, so the target keeps its old version until Init stores
        // the new one.
        if (!isSeedVersionRow(table, allColumns, values)) {
            // Three cases: a row that exists and is listed is replaced in all seed columns; one
            // that exists but is not listed gets only the newly added columns, so the user's
            // values survive; a missing one is inserted. The last case also brings back a seed row
            // that was deleted from the target.
            if (RecordExists(db, table, key, id)) {
                const auto listed = std::find(overwrite.begin(), overwrite.end(), id);
                if (listed != overwrite.end()) {
                    overwrite.erase(listed);
                    if (!db->UpdateTable(table, allColumns, values, keyCondition(key, id)))
                        return fail();
                } else if (!addedColumns.empty()) {
                    addedValues.clear();
                    for (size_t pos : addedPositions)
                        addedValues.push_back(values[pos]);
                    if (!db->UpdateTable(table, addedColumns, addedValues, keyCondition(key, id)))
                        return fail();
                }
            } else if (!InsertSeedRow(db, table, allColumns, values, true)) {
                return fail();
            }
        }
        seed->NextRowQuery();
    }
    seed->FinalizeQuery();

    // Removal comes last, so a row that the seed holds and also marks for removal ends up deleted.
    if (hasModel) {
        sql.format("SELECT * FROM %s WHERE %s <> 0", model.c_str(), "Remove");
        if (!seed->ExecQuery(sql.text()))
            return fail();
        std::vector<int> removed;
        while (!seed->EndOfQuery()) {
            removed.push_back(seed->GetIntFieldQuery(key, 0));
            seed->NextRowQuery();
        }
        seed->FinalizeQuery();
        for (int id : removed) {
            CppSQLite3Buffer del;
            del.format("DELETE FROM %s WHERE %s", table.c_str(), keyCondition(key, id).c_str());
            if (!db->ExecDML(del.text()))
                return fail();
        }
    }

    if (!db->CommitTransaction())
        return fail();
    return true;
}

// Drops the model tables from the settings database. The merge does not bring them in, but a
// database created as a file copy of the seed contains them.
bool SettingsHelper::CleanDB()
{
    if (!m_pDB)
        return false;
    if (!m_pDB->ExecQuery("SELECT * FROM sqlite_master WHERE name LIKE '%Model' ORDER BY name")) {
        m_pDB->FinalizeQuery();
        SetError("Failed to query the master table for existance of model tables.");
        return false;
    }
    // The names are collected and the query closed first, because SQLite refuses to drop a table
    // while a read on the connection is still open.
    std::vector<std::string> names;
    while (!m_pDB->EndOfQuery()) {
        names.push_back(m_pDB->GetStringFieldQuery("name", ""));
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        // The name comes from the database, which other applications write:
        // quoted as an identifier so that it cannot carry a statement.
        CppSQLite3Buffer sql;
        sql.format("DROP TABLE \"%w\"", name.c_str());
        if (!m_pDB->ExecDML(sql.text())) {
            SetError("Failed to drop model tables.");
            return false;
        }
    }
    return true;
}

// Compares number by number: "2.10" against "2.9" is equal at 2, then 10 > 9 gives 1. The
// comparison ends where either text runs out of dots, so "2.1" and "2.1.5" count as equal.
int SettingsHelper::CompareDatabaseVersions(const std::string& first, const std::string& second)
{
    if (first == second)
        return 0;
    const char* a = first.c_str();
    const char* b = second.c_str();
    for (;;) {
        const int na = leadingInt(a);
        const int nb = leadingInt(b);
        if (na > nb)
            return 1;
        if (na < nb)
            return -1;
        // Moves to the next dot in both texts together; whatever follows the digits within a part
        // is skipped.
        a = std::strchr(a, '.');
        b = std::strchr(b, '.');
        if (!a || !b)
            return 0;
        ++a;
        ++b;
    }
}

std::string SettingsHelper::StdMakeLower(const std::string& text)
{
    std::string lowered = text;
    // The cast is required, because tolower is undefined for negative values other than EOF, and a
    // plain char may be negative.
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}
