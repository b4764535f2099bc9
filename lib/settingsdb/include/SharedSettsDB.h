#pragma once
// One open settings database: the SQLite file shared by the maker's desktop
// applications, or any database with the same system tables.
//
// Nothing here throws. Every SQLite failure is caught, described on the
// standard error stream through SendToLog (naming the operation, the table and
// the columns, never the values: encrypted and plain secrets pass through
// here), kept as the last error code, and answered with false, 0, the empty
// text or the caller's default.
//
// Columns that the database lists in TEncryptedTables / TEncryptedFields are
// decrypted by the text getters and encrypted by InsertIntoTable and
// UpdateTable, so the record classes always hold plain text. Texts are UTF-8
// byte strings.
//
// One thread at a time; no locks.

#include <map>
#include <memory>
#include <string>
#include <vector>

class CppSQLite3DB;
class CppSQLite3Query;
class CEncrypter2;

// The kind of a stored value.
enum EDataType : int {
    EDT_INTEGER = 0, // an integer written as decimal text
    EDT_TEXT = 2,
};

// One cached row of TGlobalSettings.
struct SGlobalData {
    bool encrypted = false; // GlobalEncrypt was 1 (or the row was inserted encrypted)
    std::string value;      // the plain value, already decrypted
    EDataType format = EDT_TEXT;
    int id = 0; // IDGlobal
};

// Decimal text of an integer, for value lists.
std::string IntToStr(int value);

class SharedSettsDB {
public:
    SharedSettsDB();
    // Opens at once; a failed open shows in GetLastError.
    explicit SharedSettsDB(const std::string& path);
    virtual ~SharedSettsDB();

    SharedSettsDB(const SharedSettsDB&) = delete;
    SharedSettsDB& operator=(const SharedSettsDB&) = delete;

    // Opens the file (created, with mode 0600, when missing), reads the
    // encrypted-columns description and chooses the column key. False when the
    // file does not open or the description is missing (the database is then
    // usable, but nothing is encrypted or decrypted).
    bool Init(const std::string& path);
    // Opens an existing file read-only (the seed): nothing is ever written to
    // it, not even the per-installation number of the derived password.
    bool InitReadOnly(const std::string& path);

    // The key of encrypted rows of TGlobalSettings. Every application sharing
    // the database must use the same text; the application reads it from its
    // configuration and sets it before the first encrypted global is used.
    // Without it, encrypted globals read as their default and cannot be written.
    // The column key is chosen at open and may be kept encrypted there, so the
    // key belongs before Init; given later, it makes the cache read again.
    void SetGlobalsKey(const std::string& key);

    // ---- the current cursor (one per database object)
    bool ExecQuery(const std::string& sql);
    // The table decides which text columns are decrypted.
    bool ExecQuery(const std::string& table, const std::string& sql);
    void FinalizeQuery();
    bool EndOfQuery();
    void NextRowQuery();
    int NumFieldsQuery();
    std::string GetFieldNameQuery(int column);
    // The empty text when there is no cursor; the default, not decrypted, for
    // NULL and on failure.
    std::string GetStringFieldQuery(const std::string& field,
                                    const std::string& def = std::string());
    std::string GetStringFieldQueryFromTable(const std::string& table, const std::string& field,
                                             const std::string& def = std::string());
    int GetIntFieldQuery(const std::string& field, int def = 0);
    int GetIntFieldQueryFromTable(const std::string& table, const std::string& field, int def = 0);

    // ---- reading through a cursor of the caller's own (nested reads)
    bool ExecAndReturnQuery(const std::string& sql, CppSQLite3Query& query);
    std::string GetStringFieldUsingQuery(CppSQLite3Query& query, const std::string& table,
                                         const std::string& field,
                                         const std::string& def = std::string());
    int GetIntFieldUsingQuery(CppSQLite3Query& query, const std::string& field, int def = 0);

    // ---- statements
    bool ExecDML(const char* sql);
    bool ExecDML(const std::string& sql);
    int ExecScalar(const std::string& sql, int def);
    int LastRowId();
    void EmptyTable(const std::string& table);
    // False, and nothing runs, when there are fewer values than columns.
    bool InsertIntoTable(const std::string& table, const std::vector<std::string>& columns,
                         const std::vector<std::string>& values);
    bool UpdateTable(const std::string& table, const std::vector<std::string>& columns,
                     const std::vector<std::string>& values, const std::string& condition);
    bool BeginTransaction();
    // Takes the write lock at once, so that ids computed inside the
    // transaction cannot be taken by another application meanwhile.
    bool BeginImmediateTransaction();
    bool CommitTransaction();
    bool RollbackTransaction();

    // ---- the encrypted-columns description
    // Position of the table among the encrypted tables, or -1.
    int IsTableEncrypted(const std::string& table) const;
    bool IsFieldEncrypted(int tablePosition, const std::string& field) const;
    bool IsFieldEncrypted(const std::string& table, const std::string& field) const;

    // Code of the most recent failure (an SQLite result code or 1000); 0 when
    // nothing has failed yet. A success does not reset it.
    int GetLastError() const { return m_lastError; }

    // ---- global settings (TGlobalSettings)
    bool GetGlobalSettingsTable();
    // The plain value, or the default when the name has no row or the table
    // cannot be read.
    std::string GetGlobalSettingAsString(const std::string& name, const std::string& def);
    int GetGlobalSettingAsInt(const std::string& name, int def);
    // Inserts or updates the row; false when the statement failed or an
    // encrypted value was asked for without a globals key.
    bool SetGlobalSetting(const std::string& name, const std::string& value, bool encrypt,
                          EDataType format);
    bool SetGlobalSetting(const std::string& name, int value, bool encrypt);

    // The password derived from the per-installation number (stored as
    // "MagicNumber" on the first open that lacks it). Empty when the number
    // was missing and could not be stored.
    void GenerateAutoPassword(std::string& password);
    // Changes or drops the user's password, rewriting every encrypted column in
    // one transaction (rolled back on failure).
    bool SetDbPassword(const std::string& password);
    bool ResetDbPassword();
    // A copy of the column key.
    std::string GetDbPassword() const;

    // How long a statement waits for a lock held by another connection before
    // it fails with code 5: 60000 ms unless changed. Applies to the open
    // connection and to every later open.
    void SetBusyTimeout(int milliseconds);

protected:
    // Writes a diagnostic text, unchanged, to the standard error stream.
    virtual void SendToLog(const std::string& text);

private:
    bool Open(const std::string& path, bool readOnly);
    bool ReadEncryptedInfo();
    bool ChooseColumnKey();
    // Encrypts the value when the column is listed; false (and nothing to
    // write) when it is listed but there is no column key.
    bool EncryptListed(int position, const std::string& column, std::string& value,
                       const char* operation, const std::string& table);
    void Fail(const std::string& diagnostic, int code);
    void ResetState();
    bool StartQuery(const std::string& table, const std::string& sql);
    std::string ReadString(CppSQLite3Query& query, const std::string& table,
                           const std::string& field, const std::string& def);
    int ReadInt(CppSQLite3Query& query, const std::string& field, int def);
    const CEncrypter2* GlobalsCipher();
    bool GlobalUnreadable(const SGlobalData& entry) const;
    bool RewriteEncryptedColumns(const CEncrypter2* newCipher);

    std::vector<std::string> m_encryptedTables;
    std::vector<std::vector<std::string>> m_encryptedFields; // one list per encrypted table
    bool m_globalsLoaded = false;
    std::map<std::string, SGlobalData> m_globals;
    std::unique_ptr<CppSQLite3DB> m_pDB;
    std::unique_ptr<CppSQLite3Query> m_pQuery; // the current cursor
    std::string m_queryTable;                  // decides decryption for the current cursor
    int m_lastError = 0;
    std::unique_ptr<CEncrypter2> m_pColumnCipher;
    std::unique_ptr<CEncrypter2> m_pGlobalsCipher;
    std::string m_globalsKey;
    std::string m_columnKey;
    bool m_readOnly = false;
    int m_busyTimeoutMs = 60000;
};
