// The settings store's global settings and its keys: the table of global
// settings with its own cipher, the derived database password and the
// rewrite of every encrypted column when the password changes.
#include "CppSQLite3.h"
#include "Encrypter2.h"
#include "SharedSettsDB.h"
#include "SharedSettsDBShared.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

constexpr const char* kGlobalsTable = "TGlobalSettings";
constexpr const char* kMagicNumber = "MagicNumber";

// Length of the derived password: the most key bytes the column cipher uses.
constexpr int kDerivedPasswordLength = 56;

std::string join(const std::vector<std::string>& items, const char* separator)
{
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty())
            out += separator;
        out += item;
    }
    return out;
}

// Reads a number the way a decimal stream extraction does: leading blanks,
// an optional sign and the digits up to the first other character; 0 when
// there is no number, the nearest bound when it does not fit.
int parseInt(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
        return 0;
    long long value = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

using namespace settsdb;

// ---------------------------------------------------------------------------
// Global settings

const CEncrypter2* SharedSettsDB::GlobalsCipher()
{
    if (m_globalsKey.empty())
        return nullptr;
    if (!m_pGlobalsCipher)
        m_pGlobalsCipher = std::make_unique<CEncrypter2>(m_globalsKey);
    return m_pGlobalsCipher.get();
}

bool SharedSettsDB::GlobalUnreadable(const SGlobalData& entry) const
{
    return entry.encrypted && m_globalsKey.empty();
}

bool SharedSettsDB::GetGlobalSettingsTable()
{
    if (m_globalsLoaded)
        return true;
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s", kGlobalsTable);
    try {
        const CEncrypter2* cipher = GlobalsCipher();
        CppSQLite3Query q = m_pDB->execQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            SGlobalData entry;
            entry.format = static_cast<EDataType>(q.getIntField("GlobalFormat", 0));
            entry.encrypted = q.getIntField("GlobalEncrypt", 0) == 1;
            entry.id = q.getIntField("IDGlobal", 0);
            entry.value = text(q.getStringField("GlobalValue", ""));
            // Without the key the value stays empty; readers get their default.
            if (entry.encrypted)
                entry.value = cipher ? cipher->DeEncrypt(entry.value) : std::string();
            m_globals[text(q.getStringField("GlobalName", ""))] = entry;
        }
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in GetGlobalSettingsTable\n" + message(e) + "\n", e.errorCode());
        return false;
    }
    m_globalsLoaded = true;
    return true;
}

std::string SharedSettsDB::GetGlobalSettingAsString(const std::string& name, const std::string& def)
{
    if (m_globals.empty())
        GetGlobalSettingsTable();
    const auto it = m_globals.find(name);
    if (it == m_globals.end() || GlobalUnreadable(it->second))
        return def;
    return it->second.value;
}

int SharedSettsDB::GetGlobalSettingAsInt(const std::string& name, int def)
{
    const std::string value = GetGlobalSettingAsString(name, std::string());
    if (value.empty())
        return def;
    return parseInt(value);
}

bool SharedSettsDB::SetGlobalSetting(const std::string& name, const std::string& value,
                                     bool encrypt, EDataType format)
{
    if (m_globals.empty())
        GetGlobalSettingsTable();

    std::string stored = value;
    if (encrypt) {
        const CEncrypter2* cipher = GlobalsCipher();
        if (!cipher) {
            Fail("Exception in SetGlobalSetting: " + name +
                     "\nno key for encrypted global settings\n",
                 CPPSQLITE_ERROR);
            return false;
        }
        stored = cipher->Encrypt(value);
    }

    CppSQLite3Buffer sql;
    const auto it = m_globals.find(name);
    if (it == m_globals.end()) {
        sql.format("INSERT INTO %s (%s, %s, %s, %s) VALUES ( %d, %Q, %Q, %d );", kGlobalsTable,
                   "GlobalEncrypt", "GlobalName", "GlobalValue", "GlobalFormat", encrypt ? 1 : 0,
                   name.c_str(), stored.c_str(), static_cast<int>(format));
        if (!ExecDML(sql.text()))
            return false;
        SGlobalData entry;
        entry.encrypted = encrypt;
        entry.value = value;
        entry.format = format;
        entry.id = LastRowId();
        m_globals[name] = entry;
        return true;
    }

    SGlobalData& entry = it->second;
    // A value this store could not decrypt cannot be compared.
    if (!GlobalUnreadable(entry) && entry.value == value)
        return true;
    sql.format("UPDATE %s SET %s=%Q WHERE %s= %d;", kGlobalsTable, "GlobalValue", stored.c_str(),
               "IDGlobal", entry.id);
    if (!ExecDML(sql.text()))
        return false;
    entry.value = value;
    return true;
}

bool SharedSettsDB::SetGlobalSetting(const std::string& name, int value, bool encrypt)
{
    return SetGlobalSetting(name, IntToStr(value), encrypt, EDT_INTEGER);
}

// ---------------------------------------------------------------------------
// Keys

void SharedSettsDB::GenerateAutoPassword(std::string& password)
{
    int number = GetGlobalSettingAsInt(kMagicNumber, -1);
    if (number == -1) {
        number = static_cast<int>(static_cast<long long>(std::time(nullptr)));
        // A read-only database keeps no number; the password is the same for
        // this open only.
        if (!m_readOnly && !SetGlobalSetting(kMagicNumber, number, false)) {
            password.clear();
            return;
        }
    }
    // The maker's other applications derive the key with this same generator
    // from the same number; anything else would make their columns unreadable.
    std::srand(static_cast<unsigned>(number));
    password.clear();
    for (int i = 0; i < kDerivedPasswordLength; ++i)
        password += static_cast<char>(std::rand() % 93 + 33);
}

std::string SharedSettsDB::GetDbPassword() const
{
    return m_columnKey;
}

bool SharedSettsDB::RewriteEncryptedColumns(const CEncrypter2* newCipher)
{
    for (std::size_t t = 0; t < m_encryptedTables.size(); ++t) {
        const std::string& table = m_encryptedTables[t];
        const std::vector<std::string>& fields = m_encryptedFields[t];

        // The name SQLite gives the row id is the table's own key column when
        // it has one.
        CppSQLite3Buffer sql;
        sql.format("SELECT ROWID FROM %s LIMIT 1", table.c_str());
        std::string rowKey;
        {
            CppSQLite3Query q = m_pDB->execQuery(sql);
            rowKey = text(q.fieldName(0));
        }

        // Every row is read before the first is rewritten, so that no update
        // runs under an open cursor of the same table.
        std::vector<std::pair<std::string, std::vector<std::string>>> rows;
        sql.format("SELECT %s,%s FROM %s", rowKey.c_str(), join(fields, ", ").c_str(),
                   table.c_str());
        {
            CppSQLite3Query q = m_pDB->execQuery(sql);
            for (; !q.eof(); q.nextRow()) {
                std::vector<std::string> values;
                for (std::size_t f = 0; f < fields.size(); ++f)
                    values.push_back(text(q.getStringField(static_cast<int>(f + 1), "")));
                rows.emplace_back(text(q.getStringField(0, "")), std::move(values));
            }
        }

        CppSQLite3Buffer pair;
        for (const auto& [id, values] : rows) {
            std::vector<std::string> pieces;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                const std::string value =
                    newCipher ? newCipher->Encrypt(m_pColumnCipher->DeEncrypt(values[f]))
                              : std::string();
                pieces.push_back(text(pair.format("%s=%Q", fields[f].c_str(), value.c_str())));
            }
            const std::string condition = rowKey + "=" + id;
            sql.format("UPDATE %s SET %s WHERE %s", table.c_str(), join(pieces, ", ").c_str(),
                       condition.c_str());
            if (!ExecDML(sql.text()))
                return false;
        }
    }
    return true;
}

bool SharedSettsDB::SetDbPassword(const std::string& password)
{
    if (!m_pColumnCipher)
        return false;
    if (password == m_columnKey)
        return true;
    if (password.empty() && GetGlobalSettingAsInt(kUsesPassword, 0) == 0)
        return true;

    // The cache follows the rows: on a rollback it goes back to what it was.
    const auto savedGlobals = m_globals;
    const bool savedLoaded = m_globalsLoaded;
    if (!BeginTransaction())
        return false;
    const auto abandon = [&]() {
        RollbackTransaction();
        m_globals = savedGlobals;
        m_globalsLoaded = savedLoaded;
        return false;
    };

    std::string newKey;
    if (password.empty()) {
        if (!SetGlobalSetting(kUsesPassword, 0, false))
            return abandon();
        GenerateAutoPassword(newKey);
        if (newKey.empty())
            return abandon();
    } else {
        if (!SetGlobalSetting(kUsesPassword, 1, false) ||
            !SetGlobalSetting(kEncryptionKey, password, true, EDT_TEXT))
            return abandon();
        newKey = password;
    }

    auto newCipher = std::make_unique<CEncrypter2>(newKey);
    try {
        if (!RewriteEncryptedColumns(newCipher.get()))
            return abandon();
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in setDbPassword\n" + message(e) + "\n", e.errorCode());
        return abandon();
    }
    if (!CommitTransaction())
        return abandon();
    m_pColumnCipher = std::move(newCipher);
    m_columnKey = newKey;
    return true;
}

bool SharedSettsDB::ResetDbPassword()
{
    if (!m_pColumnCipher)
        return false;

    const auto savedGlobals = m_globals;
    const bool savedLoaded = m_globalsLoaded;
    if (!BeginTransaction())
        return false;
    const auto abandon = [&]() {
        RollbackTransaction();
        m_globals = savedGlobals;
        m_globalsLoaded = savedLoaded;
        return false;
    };

    if (!SetGlobalSetting(kUsesPassword, 0, false))
        return abandon();
    try {
        if (!RewriteEncryptedColumns(nullptr))
            return abandon();
    } catch (const CppSQLite3Exception& e) {
        Fail("Exception in resetDbPassword\n" + message(e) + "\n", e.errorCode());
        return abandon();
    }
    // From now on the columns are written under the derived password, the one
    // the next open chooses; the old key would make them unreadable then.
    std::string derived;
    GenerateAutoPassword(derived);
    if (derived.empty() || !CommitTransaction())
        return abandon();
    m_pColumnCipher = std::make_unique<CEncrypter2>(derived);
    m_columnKey = derived;
    return true;
}
