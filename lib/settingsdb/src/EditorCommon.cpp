/*
 * Keeps the editor's switches, type styles and extra settings in maps in memory, each backed by a
 * table of the settings database. Reading is lazy: the getters call ReadFromDB, which does nothing
 * once a load has succeeded, and then answer from the map. Setters change the map first and then
 * write it out, in one transaction where a whole map is written. The switches are described by a
 * single table of keys and defaults, which drives both the individual accessors and the bulk
 * calls.
 */
#include "EditorCommon.h"

#include "CppSQLite3.h"
#include "SharedSettsDB.h"

#include <iterator>

namespace {

const char* const kConfigTable = "TEditorConfig";
const char* const kTypesTable = "TEditorTypes";
const char* const kExtraTable = "TEditorExtraSetts";

// The switches: key, value when the key has no row, member of SEditorCommonInfo.
struct Switch {
    // The text stored in the ECName column; renaming it would orphan the rows already saved under
    // the old key.
    const char* key;
    bool def;
    // The pointer to member lets GetAllCommon and SetAllCommon copy the whole structure in a loop.
    bool SEditorCommonInfo::*member;
};

// The rows must stand in the order of SwitchIndex, because the accessors pick their row by
// position.
const Switch kSwitches[] = {
    {"syntaxEnable", true, &SEditorCommonInfo::syntaxEnable},
    {"foldEnable", true, &SEditorCommonInfo::foldEnable},
    {"indentEnable", true, &SEditorCommonInfo::indentEnable},
    {"overTypeInitial", false, &SEditorCommonInfo::overTypeInitial},
    {"readOnlyInitial", false, &SEditorCommonInfo::readOnlyInitial},
    {"wrapModeInitial", false, &SEditorCommonInfo::wrapModeInitial},
    {"displayEOLEnable", false, &SEditorCommonInfo::displayEOLEnable},
    {"indentGuideEnable", false, &SEditorCommonInfo::indentGuideEnable},
    {"lineNumberEnable", true, &SEditorCommonInfo::lineNumberEnable},
    {"longLineOnEnable", false, &SEditorCommonInfo::longLineOnEnable},
    {"whiteSpaceEnable", false, &SEditorCommonInfo::whiteSpaceEnable},
    {"dndEnable", false, &SEditorCommonInfo::dndEnable},
    {"autoCompQuotes", true, &SEditorCommonInfo::autoCompQuotes},
    {"autoCompCloseTags", true, &SEditorCommonInfo::autoCompCloseTags},
    {"autoCompEnable", true, &SEditorCommonInfo::autoCompEnable},
    {"multipleAutoCompEnable", true, &SEditorCommonInfo::multipleAutoCompEnable},
    {"wrapSelectionWithQuotes", true, &SEditorCommonInfo::wrapSelectionWithQuotes},
    {"editOpeningAndClosingTag", true, &SEditorCommonInfo::editOpeningAndClosingTag},
};

// One name for each row of kSwitches. kSwitchCount must stay last, since its value is the number
// of names before it.
enum SwitchIndex {
    kSyntax,
    kFold,
    kIndent,
    kOverType,
    kReadOnly,
    kWrapMode,
    kDisplayEOL,
    kIndentGuide,
    kLineNumber,
    kLongLine,
    kWhiteSpace,
    kDnd,
    kAutoCompQuotes,
    kAutoCompCloseTags,
    kAutoComp,
    kMultipleAutoComp,
    kWrapInQuotes,
    kEditOpenAndEnd,
    kSwitchCount
};
// Catches a row or a name added on one side only. Two swapped rows still compile, and the
// accessors would then use each other's keys.
static_assert(kSwitchCount == std::size(kSwitches));

} // namespace

// ---------------------------------------------------------------------------
// EditorCommon

EditorCommon::EditorCommon(int idEditorCommon) : m_idEditorCommon(idEditorCommon) {}

// Carries over the id and the entries, while the base part is built anew and not copied. The
// stored marks travel with the entries, so a copy updates rows that the source already has in the
// table.
EditorCommon::EditorCommon(const EditorCommon& other)
    : SettsBase(), m_idEditorCommon(other.m_idEditorCommon), m_settings(other.m_settings)
{
}

EditorCommon::~EditorCommon()
{
    m_settings.clear();
}

// Loads the switches of this application and editor id once. Without a database, or if the query
// fails, m_loaded stays false and the next access tries again. Entries already in the map stay,
// unless a row with the same key overwrites them.
void EditorCommon::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d AND %s=%d", kConfigTable, "IDApp", m_appId,
               "IDEditorCommon", m_idEditorCommon);
    if (!m_pDB->ExecQuery(kConfigTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        const std::string value = m_pDB->GetStringFieldQuery("ECValue", "");
        const int format = m_pDB->GetIntFieldQuery("ECFormat", 0);
        SEditorSetting& entry = m_settings[m_pDB->GetStringFieldQuery("ECName", "")];
        entry.value = value;
        entry.format = format;
        // Marks that the key has a row, which makes WriteToDB choose UPDATE over INSERT.
        entry.stored = true;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

// Writes every entry, changed or not, and returns true only if all statements and the commit
// succeeded. One failed statement neither stops the pass nor undoes it: the others are still
// written and committed.
bool EditorCommon::WriteToDB()
{
    if (!m_pDB)
        return false;
    // Without a transaction (the file was busy) each statement stands alone.
    const bool inTransaction = m_pDB->BeginTransaction();
    bool allWritten = true;
    // Remembers the entries marked as stored during this pass, so that the marks can be taken
    // back. The pointers stay valid because the loop adds and removes no entries.
    std::vector<SEditorSetting*> inserted;
    for (auto& [key, entry] : m_settings) {
        CppSQLite3Buffer sql;
        if (entry.stored) {
            // %Q is SQLite's own format: it puts the text in single quotes and doubles those
            // inside, so it's becomes 'it''s'. Plain %s would let such a value break the
            // statement.
            sql.format("UPDATE %s SET %s=%Q, %s=%d WHERE %s=%Q AND %s=%d AND %s=%d;", kConfigTable,
                       "ECValue", entry.value.c_str(), "ECFormat", entry.format, "ECName",
                       key.c_str(), "IDApp", m_appId, "IDEditorCommon", m_idEditorCommon);
            // The call stands left of && so that it runs even after an earlier failure.
            allWritten = m_pDB->ExecDML(sql.text()) && allWritten;
        } else {
            sql.format("INSERT INTO %s (%s, %s, %s, %s, %s) VALUES ( %d, %d, %Q, %Q, %d );",
                       kConfigTable, "IDEditorCommon", "IDApp", "ECName", "ECValue", "ECFormat",
                       m_idEditorCommon, m_appId, key.c_str(), entry.value.c_str(), entry.format);
            // A row that was not inserted must be inserted next time, not
            // updated: an update would find no row and the value would be lost.
            if (m_pDB->ExecDML(sql.text())) {
                entry.stored = true;
                inserted.push_back(&entry);
            } else {
                allWritten = false;
            }
        }
    }
    if (inTransaction && !m_pDB->CommitTransaction()) {
        // Nothing of this pass reached the file.
        m_pDB->RollbackTransaction();
        // Only the entries inserted in this pass are taken back; those stored earlier still have
        // their rows and must go on being updated.
        for (SEditorSetting* entry : inserted)
            entry->stored = false;
        return false;
    }
    return allWritten;
}

// Changes the map only and returns whether there is something to write. It loads first, as
// otherwise a key that already has a row would look new and be inserted a second time.
bool EditorCommon::SetBoolValueByKey(const std::string& key, bool value)
{
    ReadFromDB();
    auto it = m_settings.find(key);
    if (it == m_settings.end()) {
        // A key without an entry counts as changed even if the value equals the default: setting
        // dndEnable to false for the first time stores "0" and returns true. From then on the
        // stored value applies, whatever the default.
        m_settings[key].value = value ? "1" : "0";
        return true;
    }
    // The texts are compared, not their meaning: an old value of "true" set to true becomes "1"
    // and counts as a change.
    const std::string old = it->second.value;
    it->second.value = value ? "1" : "0";
    return it->second.value != old;
}

// Only the exact text "1" is true, so "true" or an empty value reads as false. The default applies
// only to a key that has no entry.
bool EditorCommon::GetBoolValue(const std::string& key, bool def)
{
    ReadFromDB();
    const auto it = m_settings.find(key);
    if (it == m_settings.end())
        return def;
    return it->second.value == "1";
}

// Skips the database when the value stays the same, since WriteToDB goes through the whole map and
// not just this key.
void EditorCommon::SetValue(const std::string& key, bool value)
{
    if (SetBoolValueByKey(key, value))
        WriteToDB();
}

// Builds a getter and a setter from the same row of kSwitches, so the two cannot differ in key,
// and the default is written down in one place.
#define QV_EDITOR_SWITCH(Getter, Setter, index)                                                    \
    bool EditorCommon::Getter()                                                                    \
    {                                                                                              \
        return GetBoolValue(kSwitches[index].key, kSwitches[index].def);                           \
    }                                                                                              \
    void EditorCommon::Setter(bool on)                                                             \
    {                                                                                              \
        SetValue(kSwitches[index].key, on);                                                        \
    }

// A new switch needs a line here, a row in kSwitches and a name at the same position in
// SwitchIndex. Accessor names need not match the keys: GetWrapInQuotes reads
// "wrapSelectionWithQuotes".
QV_EDITOR_SWITCH(GetSyntaxEnable, SetSyntaxEnable, kSyntax)
QV_EDITOR_SWITCH(GetFoldEnable, SetFoldEnable, kFold)
QV_EDITOR_SWITCH(GetIndentEnable, SetIndentEnable, kIndent)
QV_EDITOR_SWITCH(GetOverTypeInitial, SetOverTypeInitial, kOverType)
QV_EDITOR_SWITCH(GetReadOnlyInitial, SetReadOnlyInitial, kReadOnly)
QV_EDITOR_SWITCH(GetWrapModeInitial, SetWrapModeInitial, kWrapMode)
QV_EDITOR_SWITCH(GetDisplayEOLEnable, SetDisplayEOLEnable, kDisplayEOL)
QV_EDITOR_SWITCH(GetIndentGuideEnable, SetIndentGuideEnable, kIndentGuide)
QV_EDITOR_SWITCH(GetLineNumberEnable, SetLineNumberEnable, kLineNumber)
QV_EDITOR_SWITCH(GetLongLineNumberOnEnable, SetLongLineNumberOnEnable, kLongLine)
QV_EDITOR_SWITCH(GetWhiteSpaceEnable, SetWhiteSpaceEnable, kWhiteSpace)
QV_EDITOR_SWITCH(GetDndEnable, SetDndEnable, kDnd)
QV_EDITOR_SWITCH(GetAutoCompQuotes, SetAutoCompQuotes, kAutoCompQuotes)
QV_EDITOR_SWITCH(GetAutoCompCloseTags, SetAutoCompCloseTags, kAutoCompCloseTags)
QV_EDITOR_SWITCH(GetAutoCompEnable, SetAutoCompEnable, kAutoComp)
QV_EDITOR_SWITCH(GetMultipleAutoCompEnable, SetMultipleAutoCompEnable, kMultipleAutoComp)
QV_EDITOR_SWITCH(GetWrapInQuotes, SetWrapInQuotes, kWrapInQuotes)
QV_EDITOR_SWITCH(GetEditOpenAndEnd, SetEditOpenAndEnd, kEditOpenAndEnd)

#undef QV_EDITOR_SWITCH

SEditorCommonInfo EditorCommon::GetAllCommon()
{
    SEditorCommonInfo info;
    // s.member is evaluated before .*, so each pass sets the structure member that belongs to the
    // row. Switches without an entry get their default.
    for (const Switch& s : kSwitches)
        info.*s.member = GetBoolValue(s.key, s.def);
    return info;
}

// Gathers all the changes in memory and then writes once, so saving the whole structure takes one
// pass over the table and not one for each switch.
void EditorCommon::SetAllCommon(const SEditorCommonInfo& info)
{
    ReadFromDB();
    bool changed = false;
    // The call must stand left of ||: the other way round, the first change would keep the
    // remaining switches from being set.
    for (const Switch& s : kSwitches)
        changed = SetBoolValueByKey(s.key, info.*s.member) || changed;
    if (changed)
        WriteToDB();
}

// ---------------------------------------------------------------------------
// EditorTypesInfo

EditorTypesInfo::~EditorTypesInfo()
{
    m_types.clear();
}

// Loads the whole table, without a filter on the application. The map is emptied before the query,
// so a failed query leaves it empty and m_loaded false, and the next access tries again.
void EditorTypesInfo::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    m_types.clear();
    const std::string sql = std::string("SELECT * FROM ") + kTypesTable;
    if (!m_pDB->ExecQuery(kTypesTable, sql))
        return;
    while (!m_pDB->EndOfQuery()) {
        EditorTypeInfo t;
        t.TypeIndex = m_pDB->GetIntFieldQuery("TypeIndex", 0);
        t.TypeName = m_pDB->GetStringFieldQuery("TypeName", "");
        t.Foreground = m_pDB->GetIntFieldQuery("Foreground", 0);
        t.Background = m_pDB->GetIntFieldQuery("Background", 0);
        t.Fontname = m_pDB->GetStringFieldQuery("Fontname", "");
        t.Fontsize = m_pDB->GetIntFieldQuery("Fontsize", 0);
        t.FontStyle = m_pDB->GetIntFieldQuery("FontStyle", 0);
        t.LetterCase = m_pDB->GetIntFieldQuery("LetterCase", 0);
        t.IDLang = m_pDB->GetIntFieldQuery("IDLang", 0);
        // The map holds one type per TypeIndex; if two rows share an index, the one read later
        // replaces the earlier.
        m_types[t.TypeIndex] = t;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

// Clearing the flag is what makes ReadFromDB query again. Without a database the types in memory
// stay as they are and the result is false.
bool EditorTypesInfo::ReloadDB()
{
    m_loaded = false;
    ReadFromDB();
    return m_loaded;
}

// Returns a copy: changes to it take effect only when passed back through SetEditorTypesInfoMap.
std::map<int, EditorTypeInfo> EditorTypesInfo::GetEditorTypesInfoMap()
{
    ReadFromDB();
    return m_types;
}

// Replaces the whole map, so types missing from the argument vanish from memory. Their rows are
// not deleted, because WriteToDB visits only the types in the map, and a reload brings them back.
void EditorTypesInfo::SetEditorTypesInfoMap(const std::map<int, EditorTypeInfo>& types)
{
    if (&types != &m_types)
        m_types = types;
    WriteToDB();
}

bool EditorTypesInfo::WriteTypeInfoToDB(EditorTypeInfo& type)
{
    if (!m_pDB)
        return false;
    static const std::vector<std::string> columns = {
        "IDApp",    "TypeIndex", "TypeName",  "Foreground", "Background",
        "Fontname", "Fontsize",  "FontStyle", "LetterCase", "IDLang"};
    // Values match the columns by position, so both lists must change together. IDApp is written
    // as -1 for every type, whatever application id this object has.
    const std::vector<std::string> values = {"-1",
                                             IntToStr(type.TypeIndex),
                                             type.TypeName,
                                             IntToStr(type.Foreground),
                                             IntToStr(type.Background),
                                             type.Fontname,
                                             IntToStr(type.Fontsize),
                                             IntToStr(type.FontStyle),
                                             IntToStr(type.LetterCase),
                                             IntToStr(type.IDLang)};
    // The row is chosen by the TypeIndex inside the structure, for example TypeIndex=5, and not by
    // the map key; the two must agree in any map passed in.
    CppSQLite3Buffer where;
    where.format("%s=%d", "TypeIndex", type.TypeIndex);
    return m_pDB->UpdateTable(kTypesTable, columns, values, where.text());
}

// An empty map gives false before a transaction is begun, so false does not always mean that a
// statement failed. A type that fails does not hold back the others.
bool EditorTypesInfo::WriteToDB()
{
    if (!m_pDB || m_types.empty())
        return false;
    const bool inTransaction = m_pDB->BeginTransaction();
    bool allWritten = true;
    for (auto& [index, type] : m_types)
        allWritten = WriteTypeInfoToDB(type) && allWritten;
    // Commits only a transaction that was begun here; if none could be begun, the updates were
    // made one by one and there is nothing to roll back.
    if (inTransaction && !m_pDB->CommitTransaction()) {
        m_pDB->RollbackTransaction();
        return false;
    }
    return allWritten;
}

// When the index is unknown, the caller's structure is left untouched.
bool EditorTypesInfo::GetEditorTypeInfo(int typeIndex, EditorTypeInfo& type)
{
    ReadFromDB();
    const auto it = m_types.find(typeIndex);
    if (it == m_types.end())
        return false;
    type = it->second;
    return true;
}

// The map is keyed by TypeIndex, so finding a language takes a pass over all types; the matches
// come out in ascending TypeIndex. Earlier contents of the list are dropped even if nothing
// matches.
bool EditorTypesInfo::GetEditorTypeInfoByLang(int idLang, std::vector<EditorTypeInfo>& types)
{
    ReadFromDB();
    types.clear();
    for (const auto& [index, type] : m_types) {
        if (type.IDLang == idLang)
            types.push_back(type);
    }
    return !types.empty();
}

// Merges the list into the map and keeps the types it does not mention. Each type is written on
// its own, without a transaction around the list, so those written before a failure remain.
void EditorTypesInfo::SetEditorTypeInfoList(std::vector<EditorTypeInfo>& types)
{
    for (EditorTypeInfo& type : types) {
        m_types[type.TypeIndex] = type;
        WriteTypeInfoToDB(type);
    }
}

// ---------------------------------------------------------------------------
// EditorExtraSettings

EditorExtraSettings::~EditorExtraSettings()
{
    m_settings.clear();
}

// Follows the same rules as the type styles: one successful load, the map emptied before the
// query, and another try at the next access after a failure.
void EditorExtraSettings::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    m_settings.clear();
    const std::string sql = std::string("SELECT * FROM ") + kExtraTable;
    if (!m_pDB->ExecQuery(kExtraTable, sql))
        return;
    while (!m_pDB->EndOfQuery()) {
        EdExtraSett s;
        s.IDLang = m_pDB->GetIntFieldQuery("IDLang", 0);
        s.SettName = m_pDB->GetStringFieldQuery("SettName", "");
        s.DisplayName = m_pDB->GetStringFieldQuery("DisplayName", "");
        s.Foreground = m_pDB->GetIntFieldQuery("Foreground", 0);
        s.Background = m_pDB->GetIntFieldQuery("Background", 0);
        s.Fontname = m_pDB->GetStringFieldQuery("Fontname", "");
        s.Fontsize = m_pDB->GetIntFieldQuery("Fontsize", 0);
        s.Fontstyle = m_pDB->GetIntFieldQuery("Fontstyle", 0);
        // The key is the language and then the setting name. The first row of a language creates
        // its inner map, and a later row with the same pair replaces the earlier one.
        m_settings[s.IDLang][s.SettName] = s;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

bool EditorExtraSettings::ReloadDB()
{
    m_loaded = false;
    ReadFromDB();
    return m_loaded;
}

std::map<int, EditorExtraSettings::LangSettings> EditorExtraSettings::GetEdExtraMap()
{
    ReadFromDB();
    return m_settings;
}

// Settings left out of the new map disappear from memory, but no statement is issued to delete
// their rows.
void EditorExtraSettings::SetEdExtraMap(const std::map<int, LangSettings>& settings)
{
    if (&settings != &m_settings)
        m_settings = settings;
    WriteToDB();
}

bool EditorExtraSettings::WriteToDB()
{
    if (!m_pDB || m_settings.empty())
        return false;
    // The order here must match the values built in the loop; each setting fills these eight
    // columns.
    static const std::vector<std::string> columns = {"IDLang",     "SettName",   "DisplayName",
                                                     "Foreground", "Background", "Fontname",
                                                     "Fontsize",   "Fontstyle"};
    const bool inTransaction = m_pDB->BeginTransaction();
    bool allWritten = true;
    for (const auto& [lang, settings] : m_settings) {
        for (const auto& [name, s] : settings) {
            const std::vector<std::string> values = {
                IntToStr(s.IDLang),     s.SettName, s.DisplayName,        IntToStr(s.Foreground),
                IntToStr(s.Background), s.Fontname, IntToStr(s.Fontsize), IntToStr(s.Fontstyle)};
            // Language and name together select the row, for example IDLang=3 AND SettName='tag'.
            // Both come from the structure and not from the map keys, so keys and fields must
            // agree.
            CppSQLite3Buffer where;
            where.format("%s=%d AND %s=%Q", "IDLang", s.IDLang, "SettName", s.SettName.c_str());
            allWritten =
                m_pDB->UpdateTable(kExtraTable, columns, values, where.text()) && allWritten;
        }
    }
    // A failed commit undoes the whole pass in the database, while the map keeps the new settings,
    // so a later WriteToDB can send them again.
    if (inTransaction && !m_pDB->CommitTransaction()) {
        m_pDB->RollbackTransaction();
        return false;
    }
    return allWritten;
}

// Uses find at both levels, because operator[] would add an empty entry for an unknown language or
// name. On false, sett is unchanged.
bool EditorExtraSettings::GetEdExtraSett(int idLang, const std::string& settName, EdExtraSett& sett)
{
    ReadFromDB();
    const auto lang = m_settings.find(idLang);
    if (lang == m_settings.end())
        return false;
    const auto it = lang->second.find(settName);
    if (it == lang->second.end())
        return false;
    sett = it->second;
    return true;
}
