/*
 * Brings a settings database left by an earlier version up to date, and changes nothing when there
 * is no database. UpdateApplicationData drives the rest: it splits the stored database and
 * application versions into numbers with VersionParts, then runs the steps those numbers call for.
 * It ignores their results, so a failed step does not stop the next. Only the editor upgrade uses
 * a transaction, because it moves rows from one table to another.
 */
#include "QVSettingsHelper.h"

#include "CppSQLite3.h"
#include "ProductNames.h"
#include "SharedSettsDB.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

const char* const kApplications = "TApplications";
const char* const kServers = "TServers";
const char* const kOldEditorTable = "TEditorCommon";

// One row of the old editor table: its configuration id and, per setting
// column, the column's name and its value (none for NULL).
struct OldEditorRow {
    int configId = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> settings;
};

// Reads every row of the query; false when the query or a row failed.
bool readOldEditorRows(SharedSettsDB* db, const char* sql, std::vector<OldEditorRow>& rows)
{
    rows.clear();
    CppSQLite3Query query;
    if (!db->ExecAndReturnQuery(sql, query))
        return false;
    try {
        const int columns = query.numFields();
        while (!query.eof()) {
            OldEditorRow row;
            row.configId = query.getIntField(0, 0);
            // Settings start at column 2: column 0 is the id read above and column 1 is passed
            // over. This rests on the column order of the table, which SELECT * follows.
            for (int c = 2; c < columns; ++c) {
                std::optional<std::string> value;
                // Without this test a NULL would be read as "" and could not be written back as
                // NULL.
                if (!query.fieldIsNull(c))
                    value = query.getStringField(c, "");
                row.settings.emplace_back(query.fieldName(c), std::move(value));
            }
            rows.push_back(std::move(row));
            query.nextRow();
        }
        query.finalize();
    } catch (const CppSQLite3Exception& e) {
        std::fprintf(stderr, "Exception in UpgradeEditorSettingsTable: %s\n", e.errorMessage());
        return false;
    }
    return true;
}

} // namespace

QVSettingsHelper::~QVSettingsHelper()
{
    Done();
}

// Missing parts stay -1, below any real number: "1.0.8" with count 3 gives 1, 0, 8, "1.5" gives 1,
// 5, -1, and an empty version gives -1 throughout, so it counts as oldest. Parts beyond count are
// ignored.
std::vector<int> QVSettingsHelper::VersionParts(const std::string& version, size_t count)
{
    std::vector<int> parts(count, -1);
    if (version.empty())
        return parts;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t dot = version.find('.', start);
        parts[i] = std::atoi(
            version.substr(start, dot == std::string::npos ? std::string::npos : dot - start)
                .c_str());
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

bool QVSettingsHelper::UpdateApplicationData()
{
    if (!m_pDB)
        return true;

    const std::vector<int> db = VersionParts(GetPreviousDBVersion(), 3);
    // 1.0.7 takes both steps, 1.0.8 only the editor upgrade, 1.0.9 and 1.1.0 neither.
    if (db[0] < 2 && db[1] <= 0) {
        if (db[2] <= 7)
            UpdatePrevious1_0_8();
        if (db[2] < 9)
            UpgradeEditorSettingsTable();
    }

    // Each number is compared by itself: 1.5 is neither 1.1 or below nor
    // 2.1 or below.
    const std::vector<int> app = VersionParts(GetPreviousAppVersion(), 2);
    // 1.1 meets this test and the next one, 2.0 only the next.
    if (app[0] <= 1 && app[1] <= 1) {
        CppSQLite3Buffer sql;
        sql.format("UPDATE %s SET %s = 1, %s = 1, %s = 1, %s = 1 WHERE %s=%d;", kApplications,
                   "UsesCommonServers", "UsesCommonProxies", "UsesCommonTemplates",
                   "UsesCommonEditor", "IDApp", GetAppID());
        m_pDB->ExecDML(sql.text());
    }
    if (app[0] <= 2 && app[1] <= 1)
        UpdateServerSettings();
    return true;
}

bool QVSettingsHelper::UpdatePrevious1_0_8()
{
    if (!m_pDB)
        return false;
    CppSQLite3Buffer sql;
    // The doubled percent signs come out as single ones, the LIKE wildcards around the name in
    // parentheses.
    sql.format("UPDATE %s SET %s = %d WHERE (%s=7 AND %s LIKE '%%(%s)%%');", kServers, "IDApp",
               GetAppID(), "Protocol", "ServerName", QVProduct::ShortName);
    return m_pDB->ExecDML(sql.text());
}

bool QVSettingsHelper::UpgradeEditorSettingsTable()
{
    if (!m_pDB)
        return false;
    SharedSettsDB* db = m_pDB.get();
    if (!TableExists(db, kOldEditorTable))
        return true;
    if (!db->BeginTransaction())
        return false;
    // For failures after BeginTransaction: undoes the inserts made so far, leaving the old table
    // as it was.
    const auto fail = [db]() {
        db->RollbackTransaction();
        return false;
    };

    std::vector<OldEditorRow> rows;
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM TEditorCommon WHERE IDApp = %d;", GetAppID());
    if (!readOldEditorRows(db, sql.text(), rows))
        return fail();
    if (rows.empty()) {
        // The application never changed its editor settings: it took the
        // default rows.
        sql.format("SELECT * FROM TEditorCommon WHERE IDApp = %d;", -1);
        if (!readOldEditorRows(db, sql.text(), rows))
            return fail();
    }

    for (const OldEditorRow& row : rows) {
        for (const auto& [name, value] : row.settings) {
            // Each old column becomes a row of its own, under this application's id even when the
            // defaults were read. %Q quotes the value and doubles its apostrophes, and writes NULL
            // for a null pointer.
            sql.format("INSERT INTO TEditorConfig (IDEditorCommon, IDApp, ECName, ECValue, "
                       "ECFormat) VALUES ( %d, %d, "
                       "%Q, %Q, %d);",
                       row.configId, GetAppID(), name.c_str(), value ? value->c_str() : nullptr, 0);
            if (!db->ExecDML(sql.text()))
                return fail();
        }
    }
    // Dropped in the same transaction as the inserts, so a later run finds no table and copies
    // nothing twice.
    if (!db->ExecDML("DROP TABLE IF EXISTS TEditorCommon"))
        return fail();
    if (!db->CommitTransaction())
        return fail();
    return true;
}

bool QVSettingsHelper::UpdateServerSettings()
{
    if (!m_pDB)
        return false;
    CppSQLite3Buffer sql;
    // The probe fails, with a diagnostic from the store, when the column is
    // missing.
    sql.format("SELECT %s FROM %s;", "CurlSwitches", kServers);
    if (m_pDB->ExecDML(sql.text()))
        return false;
    // SQLite accepts a NOT NULL column on an existing table only with a default; existing servers
    // read 0.
    sql.format("ALTER TABLE %s ADD COLUMN %s INTEGER NOT NULL DEFAULT 0", kServers, "CurlSwitches");
    return m_pDB->ExecDML(sql.text());
}
