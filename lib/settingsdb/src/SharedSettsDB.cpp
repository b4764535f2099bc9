/*
 * Opens a SQLite settings file shared by several applications and reads and writes its rows,
 * encrypting and decrypting the columns that the database itself lists as encrypted. Open clears
 * the state of the previous database, connects, loads that list and picks the column key, so it
 * has to run before rows are touched. Reads use either the one current cursor or a cursor owned by
 * the caller, and both kinds end in ReadString or ReadInt. Inserts and updates pass their values
 * through EncryptListed and end in ExecDML. An SQLite error during these steps becomes a log
 * message, a stored error code and a false or default result.
 */
#include "SharedSettsDB.h"

#include "CppSQLite3.h"
#include "Encrypter2.h"
#include "SharedSettsDBShared.h"
#include "SqlRedaction.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kEncryptedTables = "TEncryptedTables";
constexpr const char* kEncryptedFields = "TEncryptedFields";

// Names SQLite does not take as a plain file: an in-memory database, a
// private temporary one, or a URI.
bool isSpecialPath(const std::string& path)
{
    // rfind with position 0 tests the prefix only: "file:a.db" is special, "dir/file:a.db" is an
    // ordinary path.
    return path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0;
}

// Creates a missing database file readable by its owner only, before SQLite
// would create it with the usual mode. An existing file is left as it is.
void createPrivateFile(const std::string& path)
{
    // O_EXCL makes the check and the creation one step: either this call creates the file with
    // mode 0600, or it fails with EEXIST and touches nothing. The empty file left behind is a
    // valid empty database to SQLite.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // Thrown rather than returned, so that Open reports it in the same handler as a failure of
    // SQLite itself.
    if (errno != EEXIST)
        throw CppSQLite3Exception(SQLITE_CANTOPEN, std::strerror(errno));
}

} // namespace

using namespace settsdb;

std::string IntToStr(int value)
{
    return std::to_string(value);
}

// ---------------------------------------------------------------------------
// Construction and opening

SharedSettsDB::SharedSettsDB() : m_pDB(std::make_unique<CppSQLite3DB>()) {}

// The result of Init is not passed on. A caller that has to know whether opening worked uses the
// default constructor and calls Init itself.
SharedSettsDB::SharedSettsDB(const std::string& path) : SharedSettsDB()
{
    Init(path);
}

// The cursor goes before the connection, since SQLite does not close a connection cleanly while a
// statement on it is unfinalized. Cursors filled by ExecAndReturnQuery belong to their callers,
// who must finalize them before this runs.
SharedSettsDB::~SharedSettsDB()
{
    m_pColumnCipher.reset();
    m_pGlobalsCipher.reset();
    FinalizeQuery();
    m_pDB->close();
}

bool SharedSettsDB::Init(const std::string& path)
{
    return Open(path, false);
}

bool SharedSettsDB::InitReadOnly(const std::string& path)
{
    return Open(path, true);
}

// Drops what was learned from the previous database. The globals key, its cipher and the busy
// time-out are kept, so they can be set before Init and hold across several opens.
void SharedSettsDB::ResetState()
{
    FinalizeQuery();
    m_encryptedTables.clear();
    m_encryptedFields.clear();
    m_globals.clear();
    m_globalsLoaded = false;
    m_pColumnCipher.reset();
    m_columnKey.clear();
}

// A false answer does not mean that the connection is closed. A newly created file has no tables,
// so ReadEncryptedInfo answers false for it while the database stays open and can be given its
// tables; a later Init then reads the list.
bool SharedSettsDB::Open(const std::string& path, bool readOnly)
{
    ResetState();
    m_readOnly = readOnly;
    try {
        m_pDB->setBusyTimeout(m_busyTimeoutMs);
        if (readOnly) {
            m_pDB->open(path.c_str(), SQLITE_OPEN_READONLY);
        } else if (isSpecialPath(path)) {
            m_pDB->open(path.c_str());
        } else {
            // SQLite is not allowed to create the file itself: it would do so
            // with the usual mode, readable by everyone, and the file holds
            // the secrets of several applications.
            createPrivateFile(path);
            m_pDB->open(path.c_str(), SQLITE_OPEN_READWRITE);
        }
    } catch (const CppSQLite3Exception& e) {
        Fail("Failed to open database file: " + path + "\n" + message(e) + "\n", e.errorCode());
        return false;
    }
    return ReadEncryptedInfo();
}

void SharedSettsDB::SetBusyTimeout(int milliseconds)
{
    // Stored as well as applied, because Open hands the value over again for each database.
    m_busyTimeoutMs = milliseconds;
    m_pDB->setBusyTimeout(milliseconds);
}

// The column key is not chosen again here. When the stored column key is itself encrypted, the
// globals key has to be set before Init, which is where ChooseColumnKey reads it.
void SharedSettsDB::SetGlobalsKey(const std::string& key)
{
    if (key == m_globalsKey)
        return;
    m_globalsKey = key;
    m_pGlobalsCipher.reset();
    // Encrypted entries were decrypted (or left empty) under the old key:
    // read the table again when next needed.
    for (const auto& [name, entry] : m_globals) {
        if (entry.encrypted) {
            m_globals.clear();
            m_globalsLoaded = false;
            // Leaving the loop is required: clear() has just invalidated the iterator it runs on.
            // One encrypted entry is enough to drop the whole cache, while a cache of plain
            // entries does not depend on the key and stays.
            break;
        }
    }
}

bool SharedSettsDB::ReadEncryptedInfo()
{
    try {
        if (!m_pDB->tableExists(kEncryptedFields)) {
            SendToLog(std::string("Table ") + kEncryptedFields + " not found");
            return false;
        }
    } catch (const CppSQLite3Exception& e) {
        // Not a database, or locked by another application past the time-out.
        Fail(std::string("Exception in ReadEncryptedInfo: ") + kEncryptedFields + "\n" +
                 message(e) + "\n",
             e.errorCode());
        return false;
    }

    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s JOIN %s ON %s=%s", kEncryptedTables, kEncryptedFields,
               "IDEncTable", "IDTable");
    try {
        CppSQLite3Query q = m_pDB->execQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            const std::string table = text(q.getStringField("TableName", ""));
            const std::string field = text(q.getStringField("FieldName", ""));
            // The two vectors run in parallel: m_encryptedFields[i] holds the columns of
            // m_encryptedTables[i], so both must grow together. Rows (A,x), (B,y), (A,z) give the
            // tables {A,B} and the fields {{x,z},{y}}: the third row finds A at position 0 and
            // only appends z. A repeated pair is skipped.
            const int position = IsTableEncrypted(table);
            if (position < 0) {
                m_encryptedTables.push_back(table);
                m_encryptedFields.push_back({field});
            } else if (!IsFieldEncrypted(position, field)) {
                m_encryptedFields[static_cast<std::size_t>(position)].push_back(field);
            }
        }
    } catch (const CppSQLite3Exception& e) {
        // What was read so far stays; the key is chosen all the same.
        Fail("Exception in query: " + RedactSqlLiterals(text(sql)) + "\n" + message(e) + "\n",
             e.errorCode());
    }

    return ChooseColumnKey();
}

// The key comes from the global settings when the kUsesPassword flag is set and a key can be read
// there, otherwise from GenerateAutoPassword. The cipher is built only once a key is known, so a
// null m_pColumnCipher means that there is none.
bool SharedSettsDB::ChooseColumnKey()
{
    std::string key;
    if (GetGlobalSettingAsInt(kUsesPassword, 0) != 0) {
        key = GetGlobalSettingAsString(kEncryptionKey, std::string());
        if (key.empty()) {
            // A key that another application wrote encrypted is still in use
            // even though this one cannot read it without the globals key.
            const auto it = m_globals.find(kEncryptionKey);
            const bool unreadable = it != m_globals.end() && GlobalUnreadable(it->second);
            // The flag promises a key but none is stored, so it is cleared and the next open goes
            // straight to the generated key. A read-only open leaves the flag alone.
            if (!unreadable && !m_readOnly)
                SetGlobalSetting(kUsesPassword, 0, false);
        }
    }
    if (key.empty())
        GenerateAutoPassword(key);
    if (key.empty()) {
        // Without a stored number the key of this open could never be derived
        // again: whatever it encrypted would be lost. Listed columns are then
        // neither read nor written.
        SendToLog("Exception in ChooseColumnKey: no column key\n");
        return false;
    }
    m_columnKey = key;
    m_pColumnCipher = std::make_unique<CEncrypter2>(key);
    return true;
}

// The error code is set on failure and not cleared by a later success in these methods, so it
// tells something only right after a call that failed.
void SharedSettsDB::Fail(const std::string& diagnostic, int code)
{
    SendToLog(diagnostic);
    m_lastError = code;
}

void SharedSettsDB::SendToLog(const std::string& diagnostic)
{
    // Written by length and not as a format string, because the text can contain SQL with percent
    // signs.
    std::fwrite(diagnostic.data(), 1, diagnostic.size(), stderr);
    std::fflush(stderr);
}

// ---------------------------------------------------------------------------
// The current cursor

bool SharedSettsDB::ExecQuery(const std::string& sql)
{
    // Without a table name GetStringFieldQuery has no table under which to look for encrypted
    // columns. Use the overload that takes one, or name the table for each field with
    // GetStringFieldQueryFromTable.
    return StartQuery(std::string(), sql);
}

bool SharedSettsDB::ExecQuery(const std::string& table, const std::string& sql)
{
    return StartQuery(table, sql);
}

bool SharedSettsDB::StartQuery(const std::string& table, const std::string& sql)
{
    // The previous statement goes before the next is compiled, so that it
    // holds no lock and no schema the new one could need.
    FinalizeQuery();
    // If the statement fails to compile, this cursor stays without a statement. EndOfQuery answers
    // true for it, so a loop over the rows ends at once even when the caller ignored the false
    // result.
    m_pQuery = std::make_unique<CppSQLite3Query>();
    m_queryTable = table;
    try {
        *m_pQuery = m_pDB->execQuery(sql.c_str());
        return true;
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in query: " + RedactSqlLiterals(sql) + "\n" + message(e) + "\n",
             e.errorCode());
        return false;
    }
}

void SharedSettsDB::FinalizeQuery()
{
    if (m_pQuery) {
        try {
            m_pQuery->finalize();
        } catch (const CppSQLite3Exception&) {
            // The code repeats the failure of the last step, which was
            // reported when it happened.
        }
        m_pQuery.reset();
    }
    m_queryTable.clear();
}

// True means "no more rows to read", which covers a missing cursor and an error as well as the
// real end. Only the log and the last error tell them apart.
bool SharedSettsDB::EndOfQuery()
{
    if (!m_pQuery)
        return true;
    try {
        return m_pQuery->eof();
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in EndOfQuery\n" + message(e) + "\n", e.errorCode());
        return true;
    }
}

void SharedSettsDB::NextRowQuery()
{
    if (!m_pQuery)
        return;
    try {
        m_pQuery->nextRow();
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in NextRowQuery\n" + message(e) + "\n", e.errorCode());
    }
}

int SharedSettsDB::NumFieldsQuery()
{
    if (!m_pQuery)
        return 0;
    try {
        return m_pQuery->numFields();
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in NumFieldsQuery\n" + message(e) + "\n", e.errorCode());
        return 0;
    }
}

std::string SharedSettsDB::GetFieldNameQuery(int column)
{
    if (!m_pQuery)
        return std::string();
    try {
        return text(m_pQuery->fieldName(column));
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in GetFieldNameQuery: " + IntToStr(column) + "\n" + message(e) + "\n",
             e.errorCode());
        return std::string();
    }
}

std::string SharedSettsDB::GetStringFieldQuery(const std::string& field, const std::string& def)
{
    // With no cursor the answer is an empty string, not `def`; the default stands for a NULL or a
    // failed read. GetIntFieldQuery answers `def` in both situations.
    if (!m_pQuery)
        return std::string();
    return ReadString(*m_pQuery, m_queryTable, field, def);
}

// For joins: the cursor remembers a single table, while the columns of a join can come from
// several, each with its own encrypted fields.
std::string SharedSettsDB::GetStringFieldQueryFromTable(const std::string& table,
                                                        const std::string& field,
                                                        const std::string& def)
{
    if (!m_pQuery)
        return std::string();
    return ReadString(*m_pQuery, table, field, def);
}

int SharedSettsDB::GetIntFieldQuery(const std::string& field, int def)
{
    if (!m_pQuery)
        return def;
    return ReadInt(*m_pQuery, field, def);
}

// The table does not matter here, since ReadInt does no decryption.
int SharedSettsDB::GetIntFieldQueryFromTable(const std::string& /*table*/, const std::string& field,
                                             int def)
{
    return GetIntFieldQuery(field, def);
}

std::string SharedSettsDB::ReadString(CppSQLite3Query& query, const std::string& table,
                                      const std::string& field, const std::string& def)
{
    try {
        // An unknown column name throws here and ends in the handler, so the caller gets the
        // default and the failure is logged.
        const int index = query.fieldIndex(field.c_str());
        // A NULL stands for "no value": the caller's default is a plain text
        // and would turn into garbage if it were decrypted.
        if (query.fieldIsNull(index))
            return def;
        const std::string value = text(query.getStringField(index, ""));
        if (m_pColumnCipher && IsFieldEncrypted(table, field))
            return m_pColumnCipher->DeEncrypt(value);
        return value;
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in GetStringFieldQuery: " + field + "\n" + message(e) + "\n",
             e.errorCode());
        return def;
    }
}

// A NULL and a failed read both give `def`. A caller that must notice them passes a value the
// column cannot hold.
int SharedSettsDB::ReadInt(CppSQLite3Query& query, const std::string& field, int def)
{
    try {
        return query.getIntField(field.c_str(), def);
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in GetIntFieldQuery: " + field + "\n" + message(e) + "\n", e.errorCode());
        return def;
    }
}

// ---------------------------------------------------------------------------
// Cursors of the caller's own

bool SharedSettsDB::ExecAndReturnQuery(const std::string& sql, CppSQLite3Query& query)
{
    // The caller's cursor is separate from m_pQuery, so such a query can run inside a loop over
    // the current one. Any statement it still holds is finalized first.
    try {
        query.finalize();
    } catch (const CppSQLite3Exception&) {
        // Reported when its statement failed.
    }
    try {
        query = m_pDB->execQuery(sql.c_str());
        return true;
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in query: " + RedactSqlLiterals(sql) + "\n" + message(e) + "\n",
             e.errorCode());
        return false;
    }
}

std::string SharedSettsDB::GetStringFieldUsingQuery(CppSQLite3Query& query,
                                                    const std::string& table,
                                                    const std::string& field,
                                                    const std::string& def)
{
    return ReadString(query, table, field, def);
}

int SharedSettsDB::GetIntFieldUsingQuery(CppSQLite3Query& query, const std::string& field, int def)
{
    return ReadInt(query, field, def);
}

// ---------------------------------------------------------------------------
// Statements

bool SharedSettsDB::ExecDML(const char* sql)
{
    // A null pointer becomes an empty statement, because the text is also used to build the log
    // message. The SQL runs as given: values for encrypted columns are encrypted by
    // InsertIntoTable and UpdateTable, not here.
    const char* statement = sql ? sql : "";
    try {
        m_pDB->execDML(statement);
        return true;
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in ExecDML: " + RedactSqlLiterals(statement) + "\n" + message(e) + "\n",
             e.errorCode());
        return false;
    }
}

bool SharedSettsDB::ExecDML(const std::string& sql)
{
    return ExecDML(sql.c_str());
}

// A query that yields no row counts as a failure too and gives `def`. WriteSharedList passes
// INT_MIN to recognise this, as its own query cannot normally return that value.
int SharedSettsDB::ExecScalar(const std::string& sql, int def)
{
    try {
        return m_pDB->execScalar(sql.c_str());
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in execScalar: " + RedactSqlLiterals(sql) + "\n" + message(e) + "\n",
             e.errorCode());
        return def;
    }
}

int SharedSettsDB::LastRowId()
{
    return static_cast<int>(m_pDB->lastRowId());
}

// Removes the rows of all applications, not just those of the caller's. The outcome shows only in
// the log and the last error.
void SharedSettsDB::EmptyTable(const std::string& table)
{
    CppSQLite3Buffer sql;
    sql.format("DELETE FROM %s", table.c_str());
    ExecDML(sql.text());
}

bool SharedSettsDB::InsertIntoTable(const std::string& table,
                                    const std::vector<std::string>& columns,
                                    const std::vector<std::string>& values)
{
    if (values.size() < columns.size()) {
        // Set as a failure of its own, so that a caller looking at the last
        // error does not take this for an earlier constraint failure.
        Fail("Exception in InsertIntoTable: " + table + "\nfewer values than columns\n",
             CPPSQLITE_ERROR);
        return false;
    }
    // Looked up once for the statement and reused for each column; -1 means that no column of this
    // table is encrypted.
    const int position = IsTableEncrypted(table);
    CppSQLite3Buffer quoted;
    std::string columnPart = "(";
    std::string valuePart = "(";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const char* separator = i + 1 < columns.size() ? "," : ")";
        std::string value = values[i];
        if (!EncryptListed(position, columns[i], value, "InsertIntoTable", table))
            return false;
        columnPart += columns[i];
        columnPart += separator;
        // Encryption comes before quoting, so the encrypted text is escaped like any other.
        // Columns {a,b} with values {1,it's} give "(a,b)" and "('1','it''s')": the separator is a
        // comma until the last column, which closes the bracket. Table and column names go in
        // unquoted.
        valuePart += text(quoted.format("%Q", value.c_str()));
        valuePart += separator;
    }
    CppSQLite3Buffer sql;
    sql.format("INSERT INTO %s %s VALUES %s", table.c_str(), columnPart.c_str(), valuePart.c_str());
    return ExecDML(sql.text());
}

// Replaces `value` by its encrypted form if the column is listed and leaves it unchanged
// otherwise. The callers pass a copy, so their input vectors keep the plain text.
bool SharedSettsDB::EncryptListed(int position, const std::string& column, std::string& value,
                                  const char* operation, const std::string& table)
{
    if (position < 0 || !IsFieldEncrypted(position, column))
        return true;
    if (!m_pColumnCipher) {
        // Never store a listed column in the clear.
        Fail(std::string("Exception in ") + operation + ": " + table + "\nno column key for " +
                 column + "\n",
             CPPSQLITE_ERROR);
        return false;
    }
    value = m_pColumnCipher->Encrypt(value);
    return true;
}

bool SharedSettsDB::UpdateTable(const std::string& table, const std::vector<std::string>& columns,
                                const std::vector<std::string>& values,
                                const std::string& condition)
{
    if (values.size() < columns.size()) {
        Fail("Exception in UpdateTable: " + table + "\nfewer values than columns\n",
             CPPSQLITE_ERROR);
        return false;
    }
    const int position = IsTableEncrypted(table);
    CppSQLite3Buffer pair;
    std::string setPart;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string value = values[i];
        if (!EncryptListed(position, columns[i], value, "UpdateTable", table))
            return false;
        if (i > 0)
            setPart += ",";
        setPart += text(pair.format("%s=%Q", columns[i].c_str(), value.c_str()));
    }
    CppSQLite3Buffer sql;
    // The condition is inserted as it stands: it must not be empty, and a plain value compared
    // with an encrypted column is not encrypted for the comparison. An update that matches no row
    // still answers true.
    sql.format("UPDATE %s SET %s WHERE %s", table.c_str(), setPart.c_str(), condition.c_str());
    return ExecDML(sql.text());
}

bool SharedSettsDB::BeginTransaction()
{
    return ExecDML("BEGIN TRANSACTION");
}

// Takes the write lock at the start instead of at the first write. WriteSharedList relies on this:
// no other connection can insert between its MAX query and the insert under the next id.
bool SharedSettsDB::BeginImmediateTransaction()
{
    return ExecDML("BEGIN IMMEDIATE TRANSACTION");
}

// If another connection's lock makes the commit fail, the transaction stays open, and the caller
// has to retry or roll back.
bool SharedSettsDB::CommitTransaction()
{
    return ExecDML("COMMIT TRANSACTION");
}

// A failing rollback overwrites the last error, so read the code of the original failure first.
bool SharedSettsDB::RollbackTransaction()
{
    return ExecDML("ROLLBACK TRANSACTION");
}

// ---------------------------------------------------------------------------
// The encrypted-columns description

int SharedSettsDB::IsTableEncrypted(const std::string& table) const
{
    for (std::size_t i = 0; i < m_encryptedTables.size(); ++i) {
        // The comparison is case-sensitive although SQLite's own table names are not, so callers
        // must spell a name exactly as the list does. The same holds for fields.
        if (m_encryptedTables[i] == table)
            return static_cast<int>(i);
    }
    return -1;
}

bool SharedSettsDB::IsFieldEncrypted(int tablePosition, const std::string& field) const
{
    // Accepts the -1 of IsTableEncrypted directly; the sign is tested before the cast, which would
    // turn it into a huge index.
    if (tablePosition < 0 || static_cast<std::size_t>(tablePosition) >= m_encryptedFields.size())
        return false;
    for (const std::string& name : m_encryptedFields[static_cast<std::size_t>(tablePosition)]) {
        if (name == field)
            return true;
    }
    return false;
}

bool SharedSettsDB::IsFieldEncrypted(const std::string& table, const std::string& field) const
{
    const int position = IsTableEncrypted(table);
    return position >= 0 && IsFieldEncrypted(position, field);
}
