/*
 * Keeps one application's rows of a settings table in a map keyed by ESName and writes changes
 * back row by row. The getters and SetProgramSetting call ReadFromDB first, which queries the
 * database only until one read has succeeded, so later lookups are answered from memory. A change
 * goes to the database first and reaches the map only when that write succeeded. Each entry
 * carries its row key, which a later update uses to address the row.
 */
#include "ExtraSettings.h"

#include "CppSQLite3.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const char* const kTable = "TExtraSettings";
const char* const kKey = "IDExtraSettings";

// The value lists built in InsertSettingInDb and UpdateSettingInDb must follow this order.
const std::vector<std::string>& columns()
{
    static const std::vector<std::string> names = {"IDApp", "ESName", "ESValue", "ESFormat"};
    return names;
}

// Like a decimal stream extraction: leading white space, an optional sign,
// the digits up to the first other character; 0 when there is no number, the
// nearest bound beyond the range.
int leadingInt(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // No digits were consumed, as with "abc" or an empty text.
    if (end == text.c_str())
        return 0;
    // Where long has 64 bits, "3000000000" parses in full and is cut to INT_MAX here; a plain cast
    // would change its value.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

ExtraSettings::~ExtraSettings()
{
    m_settings.clear();
}

void ExtraSettings::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d", kTable, "IDApp", m_appId);
    if (!m_pDB->ExecQuery(kTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        SProgramData data;
        data.value = m_pDB->GetStringFieldQuery("ESValue", "");
        data.format = static_cast<EDataType>(m_pDB->GetIntFieldQuery("ESFormat", 0));
        data.id = m_pDB->GetIntFieldQuery(kKey, 0);
        m_settings[m_pDB->GetStringFieldQuery("ESName", "")] = data;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    // Set only after a complete read, so a failed query is tried again by the next call.
    m_loaded = true;
}

bool ExtraSettings::ReloadDB()
{
    // Without this reset ReadFromDB would return at once; afterwards the flag tells whether the
    // new query ran.
    m_loaded = false;
    ReadFromDB();
    return m_loaded;
}

const std::map<std::string, SProgramData>& ExtraSettings::GetProgramSettings()
{
    ReadFromDB();
    return m_settings;
}

int ExtraSettings::GetProgramSettingAsInt(const std::string& name, int def)
{
    ReadFromDB();
    const auto it = m_settings.find(name);
    // A setting stored in another format counts as absent: "5" held as EDT_TEXT yields def, not 5.
    if (it == m_settings.end() || it->second.format != EDT_INTEGER)
        return def;
    return leadingInt(it->second.value);
}

std::string ExtraSettings::GetProgramSettingAsString(const std::string& name,
                                                     const std::string& def)
{
    ReadFromDB();
    const auto it = m_settings.find(name);
    if (it == m_settings.end() || it->second.format != EDT_TEXT)
        return def;
    return it->second.value;
}

bool ExtraSettings::SetProgramSetting(const std::string& name, const std::string& value,
                                      EDataType format)
{
    ReadFromDB();
    const auto it = m_settings.find(name);
    if (it == m_settings.end()) {
        const int id = InsertSettingInDb(name, value, format);
        if (id == -1)
            return false;
        // Keeping the new row key makes the next change of this name an update instead of a second
        // insert.
        m_settings[name] = SProgramData{value, format, id};
        return true;
    }
    if (it->second.value == value)
        return true;
    if (!UpdateSettingInDb(it->second.id, name, value, format))
        return false;
    it->second.value = value;
    it->second.format = format;
    return true;
}

bool ExtraSettings::SetProgramSetting(const std::string& name, int value)
{
    return SetProgramSetting(name, IntToStr(value), EDT_INTEGER);
}

int ExtraSettings::InsertSettingInDb(const std::string& name, const std::string& value,
                                     EDataType format)
{
    if (!m_pDB)
        return -1;
    const std::vector<std::string> values = {IntToStr(m_appId), name, value, IntToStr(format)};
    if (!m_pDB->InsertIntoTable(kTable, columns(), values))
        return -1;
    // Must directly follow the insert, because another insert on the same connection would change
    // the result.
    return m_pDB->LastRowId();
}

bool ExtraSettings::UpdateSettingInDb(int id, const std::string& name, const std::string& value,
                                      EDataType format)
{
    if (!m_pDB)
        return false;
    const std::vector<std::string> values = {IntToStr(m_appId), name, value, IntToStr(format)};
    CppSQLite3Buffer where;
    where.format("%s=%d", kKey, id);
    return m_pDB->UpdateTable(kTable, columns(), values, where.text());
}
