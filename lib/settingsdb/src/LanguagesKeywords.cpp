/*
 * Holds the keyword sets and the auto-completion data of each language in memory and keeps them in
 * step with the shared settings database. Completion data forms a tree: a key has parameters and a
 * parameter has values, linked by numeric row ids that are looked up from their texts. Getters
 * read just the maps, while changes go to the database first and reach the maps after the
 * statement succeeded. Removal works from the leaves up, because the ids needed to delete the
 * children are found through their parents. The collection class at the end loads a language on
 * first request, owns it and remembers failed loads too.
 */
#include "LanguagesKeywords.h"

#include "CppSQLite3.h"
#include "SharedSettsDB.h"

#include <algorithm>

namespace {

// The set and word tables are joined through IDKey. In the completion tables, IDAutoKey points to
// the key, and IDParam of a value row holds the IDAutoParam of its parameter.
const char* const kSets = "TEditorKeywords";
const char* const kWords = "TEditorKeywordsValues";
const char* const kKeys = "TEditorAutoKeywords";
const char* const kParams = "TEditorAutoParameters";
const char* const kValues = "TEditorAutoValues";

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // The blank goes before each item but the first, so the text has none at its end. An empty
        // list gives an empty string.
        if (i)
            text += ' ';
        text += items[i];
    }
    return text;
}

template <class Map>
std::vector<std::string> keysOf(const Map& map)
{
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

bool LanguageKeywords::ReadFromDB()
{
    // As with the styles, false also covers the case that the data is loaded already. A language
    // must have been bound to a database and a valid id before this call.
    if (m_loaded || !m_pDB || m_idLang == -1)
        return false;
    // The first failing step ends the load. Maps filled up to then keep their contents, but
    // m_loaded stays false, and a new attempt clears each map before filling it.
    if (!ReadKeywordSets() || !ReadAutoKeys() || !ReadAutoParams()) {
        m_loaded = false;
        return false;
    }
    m_loaded = ReadAutoValues();
    return m_loaded;
}

bool LanguageKeywords::ReadKeywordSets()
{
    m_keywords.clear();
    CppSQLite3Buffer sql;
    // DISTINCT folds a word stored twice in a set into one entry, and the ordering delivers the
    // words of a set sorted. Words added later are appended, so they move to their sorted place at
    // the next load.
    sql.format(
        "SELECT DISTINCT %s, %s FROM %s JOIN %s on %s.%s = %s.%s WHERE %s=%d ORDER BY %s,%s ASC",
        "KeyIndex", "Value", kSets, kWords, kSets, "IDKey", kWords, "IDKey", "IDLang", m_idLang,
        "KeyIndex", "Value");
    if (!m_pDB->ExecQuery(sql.text()))
        return false;
    while (!m_pDB->EndOfQuery()) {
        const int index = m_pDB->GetIntFieldQueryFromTable(kSets, "KeyIndex", 0);
        // The subscript creates the set at its first word; later rows with the same index add to
        // it.
        SKeywords& set = m_keywords[index];
        set.KeyIndex = index;
        set.Words.push_back(m_pDB->GetStringFieldQueryFromTable(kWords, "Value", ""));
        m_pDB->NextRowQuery();
    }
    // The first query must be finished here, since both the cursor and the sql buffer are used
    // again below.
    m_pDB->FinalizeQuery();

    // The join leaves out the sets that have no word (all removed, or none
    // yet); without them no word could ever be added to such a set.
    sql.format("SELECT DISTINCT %s FROM %s WHERE %s=%d", "KeyIndex", kSets, "IDLang", m_idLang);
    if (!m_pDB->ExecQuery(sql.text()))
        return false;
    while (!m_pDB->EndOfQuery()) {
        const int index = m_pDB->GetIntFieldQuery("KeyIndex", 0);
        // For a set that already has words this changes nothing; for one without words it creates
        // an empty entry, which AddKeyWord needs.
        m_keywords[index].KeyIndex = index;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    return true;
}

bool LanguageKeywords::ReadAutoKeys()
{
    m_autoKeys.clear();
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d", kKeys, "IDLang", m_idLang);
    if (!m_pDB->ExecQuery(kKeys, sql.text()))
        return false;
    while (!m_pDB->EndOfQuery()) {
        SAutoKeyword key;
        key.IDAutoKey = m_pDB->GetIntFieldQuery("IDAutoKey", 0);
        key.SelfClosed = m_pDB->GetIntFieldQuery("SelfClosed", 0) != 0;
        // Keys are found by their text. The id kept in the struct is what leads on to the
        // parameters and values.
        m_autoKeys[m_pDB->GetStringFieldQuery("AutoKeyValue", "")] = key;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    return true;
}

bool LanguageKeywords::ReadAutoParams()
{
    m_params.clear();
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d", kParams, "IDLang", m_idLang);
    if (!m_pDB->ExecQuery(kParams, sql.text()))
        return false;
    while (!m_pDB->EndOfQuery()) {
        const int paramId = m_pDB->GetIntFieldQuery("IDAutoParam", 0);
        const int keyId = m_pDB->GetIntFieldQuery("IDAutoKey", 0);
        // Two levels: key id, then parameter text, giving the parameter id. The same parameter
        // text can therefore occur under several keys with different ids.
        m_params[keyId][m_pDB->GetStringFieldQuery("Value", "")] = paramId;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    return true;
}

bool LanguageKeywords::ReadAutoValues()
{
    m_values.clear();
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d ORDER BY %s, %s, %s ASC", kValues, "IDLang", m_idLang,
               "IDAutoKey", "IDParam", "Value");
    if (!m_pDB->ExecQuery(kValues, sql.text()))
        return false;
    while (!m_pDB->EndOfQuery()) {
        const int keyId = m_pDB->GetIntFieldQuery("IDAutoKey", 0);
        const int paramId = m_pDB->GetIntFieldQuery("IDParam", 0);
        // Two levels again, but by key id and parameter id, ending in a list that the query
        // delivers sorted by Value.
        m_values[keyId][paramId].push_back(m_pDB->GetStringFieldQuery("Value", ""));
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    return true;
}

// ---------------------------------------------------------------------------
// Keyword sets

bool LanguageKeywords::GetKeyWords(int keyIndex, std::string& words) const
{
    words.clear();
    const auto it = m_keywords.find(keyIndex);
    // False means that the set does not exist. A set that exists but has no words gives true and
    // an empty result, here and in GetKeyWordsList.
    if (it == m_keywords.end())
        return false;
    words = joined(it->second.Words);
    return true;
}

bool LanguageKeywords::GetKeyWordsList(int keyIndex, std::vector<std::string>& words) const
{
    words.clear();
    const auto it = m_keywords.find(keyIndex);
    if (it == m_keywords.end())
        return false;
    words = it->second.Words;
    return true;
}

int LanguageKeywords::KeySetId(int keyIndex)
{
    if (!m_pDB)
        return -1;
    // The loaded sets do not store their IDKey, so it is fetched from the database whenever a word
    // is added or removed. -1 stands for no such set.
    CppSQLite3Buffer sql;
    sql.format("SELECT %s FROM %s WHERE %s=%d AND %s=%d", "IDKey", kSets, "IDLang", m_idLang,
               "KeyIndex", keyIndex);
    return m_pDB->ExecScalar(sql.text(), -1);
}

bool LanguageKeywords::AddKeyWord(int keyIndex, const std::string& word)
{
    const auto it = m_keywords.find(keyIndex);
    if (it == m_keywords.end())
        return false;
    // A word that is present already counts as success and causes no second row.
    if (contains(it->second.Words, word))
        return true;
    const int setId = KeySetId(keyIndex);
    if (setId == -1)
        return false;
    if (!m_pDB->InsertIntoTable(kWords, {"IDKey", "Value"}, {IntToStr(setId), word}))
        return false;
    // The list is extended after the insert succeeded, so a failed insert leaves memory and
    // database as they were.
    it->second.Words.push_back(word);
    return true;
}

bool LanguageKeywords::RemoveKeyWord(int keyIndex, const std::string& word)
{
    const auto it = m_keywords.find(keyIndex);
    // Removing a word that is not there is a success: the wanted state is already reached. The
    // other remove methods follow the same rule.
    if (it == m_keywords.end() || !contains(it->second.Words, word))
        return true;
    const int setId = KeySetId(keyIndex);
    if (setId == -1)
        return true;
    CppSQLite3Buffer sql;
    // %Q puts the text in single quotes and doubles any quote inside it, so the word don't becomes
    // 'don''t'. With a plain %s such a word would break the statement.
    sql.format("DELETE FROM %s WHERE %s=%d AND %s=%Q", kWords, "IDKey", setId, "Value",
               word.c_str());
    if (!m_pDB->ExecDML(sql.text()))
        return false;
    std::vector<std::string>& words = it->second.Words;
    // The find cannot miss, because the word was seen in this list at the top of the method. One
    // erase is enough, since loading and AddKeyWord both keep the list free of duplicates.
    words.erase(std::find(words.begin(), words.end(), word));
    return true;
}

// ---------------------------------------------------------------------------
// Keys

bool LanguageKeywords::GetAutoCompKeys(std::string& keys) const
{
    // A language without completion keys offers the words of keyword set 0 instead, and the result
    // is then false if that set does not exist. GetAutoCompKeysList does the same.
    if (m_autoKeys.empty())
        return GetKeyWords(0, keys);
    keys = joined(keysOf(m_autoKeys));
    return true;
}

bool LanguageKeywords::GetAutoCompKeysList(std::vector<std::string>& keys) const
{
    if (m_autoKeys.empty())
        return GetKeyWordsList(0, keys);
    keys = keysOf(m_autoKeys);
    return true;
}

bool LanguageKeywords::AddAutoCompKey(const std::string& key, bool selfClosed)
{
    // An existing key is left as it is, even if its stored SelfClosed flag differs from the one
    // passed in.
    if (m_autoKeys.count(key))
        return true;
    if (!m_pDB)
        return false;
    if (!m_pDB->InsertIntoTable(kKeys, {"IDLang", "AutoKeyValue", "SelfClosed"},
                                {IntToStr(m_idLang), key, selfClosed ? "1" : "0"}))
        return false;
    // The new row id is taken as the key's IDAutoKey. It must be read right after the insert,
    // before another insert on the same connection changes it; parameters added later are stored
    // under it.
    m_autoKeys[key] = SAutoKeyword{m_pDB->LastRowId(), selfClosed};
    return true;
}

int LanguageKeywords::GetAutoKeyId(const std::string& key) const
{
    const auto it = m_autoKeys.find(key);
    return it == m_autoKeys.end() ? -1 : it->second.IDAutoKey;
}

bool LanguageKeywords::IsTagSelfClosed(const std::string& key, bool& selfClosed) const
{
    const auto it = m_autoKeys.find(key);
    if (it == m_autoKeys.end())
        return false;
    // selfClosed is written just for a known key, so a caller must check the result before using
    // it.
    selfClosed = it->second.SelfClosed;
    return true;
}

bool LanguageKeywords::DeleteOfKey(const char* table, int keyId)
{
    if (!m_pDB)
        return false;
    CppSQLite3Buffer sql;
    // The table name is inserted with %s and not quoted, so callers pass one of the table
    // constants above. The condition works for the key, parameter and value tables because each
    // has IDLang and IDAutoKey.
    sql.format("DELETE FROM %s WHERE %s=%d AND %s=%d", table, "IDLang", m_idLang, "IDAutoKey",
               keyId);
    return m_pDB->ExecDML(sql.text());
}

bool LanguageKeywords::RemoveAutoCompKey(const std::string& key)
{
    if (!m_autoKeys.count(key))
        return true;
    // The id is taken and the children are removed while the key is still in m_autoKeys, since the
    // methods called for them look the key up there. Values go first, then parameters, then the
    // key itself.
    const int keyId = GetAutoKeyId(key);
    RemoveAutoCompParamsOfKey(key);
    if (!DeleteOfKey(kKeys, keyId))
        return false;
    m_autoKeys.erase(key);
    return true;
}

// ---------------------------------------------------------------------------
// Parameters

bool LanguageKeywords::GetAutoCompParams(const std::string& key, std::string& params) const
{
    std::vector<std::string> list;
    const bool found = GetAutoCompParamsList(key, list);
    // list is empty when the lookup failed, so params is cleared in that case as well.
    params = joined(list);
    return found;
}

bool LanguageKeywords::GetAutoCompParamsList(const std::string& key,
                                             std::vector<std::string>& params) const
{
    params.clear();
    const auto k = m_autoKeys.find(key);
    if (k == m_autoKeys.end())
        return false;
    const auto p = m_params.find(k->second.IDAutoKey);
    // A key that never had a parameter has no entry here and gives false. If its parameters were
    // removed one at a time, the empty inner map remains and the result is true with an empty
    // list.
    if (p == m_params.end())
        return false;
    params = keysOf(p->second);
    return true;
}

bool LanguageKeywords::AddAutoCompParam(const std::string& key, const std::string& param)
{
    const auto k = m_autoKeys.find(key);
    // The key must have been added before; a parameter is not stored for an unknown one.
    if (k == m_autoKeys.end())
        return false;
    const int keyId = k->second.IDAutoKey;
    if (GetAutoParamId(keyId, param) != -1)
        return true;
    if (!m_pDB)
        return false;
    if (!m_pDB->InsertIntoTable(kParams, {"IDLang", "IDAutoKey", "Value"},
                                {IntToStr(m_idLang), IntToStr(keyId), param}))
        return false;
    // As with keys, the row id is read directly after the insert and becomes the id under which
    // the parameter's values are stored.
    m_params[keyId][param] = m_pDB->LastRowId();
    return true;
}

int LanguageKeywords::GetAutoParamId(int keyId, const std::string& param) const
{
    const auto p = m_params.find(keyId);
    // A plain subscript would insert an empty entry, which a const method cannot do, so both
    // levels are searched with find. -1 means that the key or the parameter is unknown.
    if (p == m_params.end())
        return -1;
    const auto it = p->second.find(param);
    return it == p->second.end() ? -1 : it->second;
}

bool LanguageKeywords::RemoveAutoCompParam(const std::string& key, const std::string& param)
{
    const auto k = m_autoKeys.find(key);
    if (k == m_autoKeys.end())
        return true;
    const int keyId = k->second.IDAutoKey;
    const int paramId = GetAutoParamId(keyId, param);
    if (paramId == -1)
        return true;
    // The values must go while the parameter is still in m_params: RemoveAutoCompValuesOfParam
    // finds its id there and would otherwise return true without deleting anything.
    RemoveAutoCompValuesOfParam(key, param);
    CppSQLite3Buffer sql;
    sql.format("DELETE FROM %s WHERE %s=%d AND %s=%d AND %s=%d", kParams, "IDLang", m_idLang,
               "IDAutoKey", keyId, "IDAutoParam", paramId);
    if (!m_pDB || !m_pDB->ExecDML(sql.text()))
        return false;
    m_params[keyId].erase(param);
    return true;
}

bool LanguageKeywords::RemoveAutoCompParamsOfKey(const std::string& key)
{
    const auto k = m_autoKeys.find(key);
    if (k == m_autoKeys.end())
        return true;
    const int keyId = k->second.IDAutoKey;
    // Values hang on the key's id as well as the parameter's, so one statement removes them for
    // the whole key, without a loop over the parameters.
    RemoveAutoCompValuesOfKey(key);
    if (!DeleteOfKey(kParams, keyId))
        return false;
    m_params.erase(keyId);
    return true;
}

// ---------------------------------------------------------------------------
// Values

bool LanguageKeywords::GetAutoCompValues(const std::string& key, const std::string& param,
                                         std::string& values) const
{
    std::vector<std::string> list;
    const bool found = GetAutoCompValuesList(key, param, list);
    values = joined(list);
    return found;
}

bool LanguageKeywords::GetAutoCompValuesList(const std::string& key, const std::string& param,
                                             std::vector<std::string>& values) const
{
    values.clear();
    const auto k = m_autoKeys.find(key);
    if (k == m_autoKeys.end())
        return false;
    const int keyId = k->second.IDAutoKey;
    const auto v = m_values.find(keyId);
    if (v == m_values.end())
        return false;
    // The parameter text has to be turned into its id first, as the value lists are stored by id.
    // Any missing link on the way gives false and an empty list.
    const int paramId = GetAutoParamId(keyId, param);
    if (paramId == -1)
        return false;
    const auto list = v->second.find(paramId);
    if (list == v->second.end())
        return false;
    values = list->second;
    return true;
}

std::vector<std::string>& LanguageKeywords::ValueList(int keyId, int paramId)
{
    // Creates an empty list if there is none yet. After that, GetAutoCompValuesList finds an entry
    // and returns true with no values, so read-only lookups use find instead.
    return m_values[keyId][paramId];
}

bool LanguageKeywords::AddAutoCompValue(const std::string& key, const std::string& param,
                                        const std::string& value)
{
    const int keyId = GetAutoKeyId(key);
    if (!m_autoKeys.count(key))
        return false;
    const int paramId = GetAutoParamId(keyId, param);
    if (paramId == -1)
        return false;
    // Example: for key id 7 and parameter id 12, the list is m_values[7][12], and a new value is
    // stored as a row with IDAutoKey 7 and IDParam 12.
    std::vector<std::string>& list = ValueList(keyId, paramId);
    if (contains(list, value))
        return true;
    if (!m_pDB)
        return false;
    if (!m_pDB->InsertIntoTable(kValues, {"IDLang", "IDAutoKey", "IDParam", "Value"},
                                {IntToStr(m_idLang), IntToStr(keyId), IntToStr(paramId), value}))
        return false;
    // list still refers to the map's entry, because nothing in between changes m_values, so this
    // updates the cached data directly.
    list.push_back(value);
    return true;
}

bool LanguageKeywords::RemoveAutoCompValue(const std::string& key, const std::string& param,
                                           const std::string& value)
{
    if (!m_autoKeys.count(key))
        return true;
    const int keyId = GetAutoKeyId(key);
    const int paramId = GetAutoParamId(keyId, param);
    if (paramId == -1)
        return true;
    std::vector<std::string>& list = ValueList(keyId, paramId);
    const auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end())
        return true;
    if (!m_pDB)
        return false;
    CppSQLite3Buffer sql;
    // The row is matched by language, key, parameter and text together, so the same value under
    // another parameter of the key stays.
    sql.format("DELETE FROM %s WHERE %s=%d AND %s=%d AND %s=%d AND %s=%Q", kValues, "IDLang",
               m_idLang, "IDAutoKey", keyId, "IDParam", paramId, "Value", value.c_str());
    if (!m_pDB->ExecDML(sql.text()))
        return false;
    // The iterator from the search above is still valid, as the list has not changed since. Keep
    // it that way if steps are added in between.
    list.erase(it);
    return true;
}

bool LanguageKeywords::RemoveAutoCompValuesOfParam(const std::string& key, const std::string& param)
{
    if (!m_autoKeys.count(key))
        return true;
    const int keyId = GetAutoKeyId(key);
    const int paramId = GetAutoParamId(keyId, param);
    if (paramId == -1)
        return true;
    // With no value in memory there is nothing to delete, and the statement is saved.
    if (ValueList(keyId, paramId).empty())
        return true;
    if (!m_pDB)
        return false;
    CppSQLite3Buffer sql;
    sql.format("DELETE FROM %s WHERE %s=%d AND %s=%d AND %s=%d", kValues, "IDLang", m_idLang,
               "IDAutoKey", keyId, "IDParam", paramId);
    if (!m_pDB->ExecDML(sql.text()))
        return false;
    // Drops the whole entry, not just its contents, so that GetAutoCompValuesList reports false
    // for this parameter afterwards.
    m_values[keyId].erase(paramId);
    return true;
}

bool LanguageKeywords::RemoveAutoCompValuesOfKey(const std::string& key)
{
    if (!m_autoKeys.count(key))
        return true;
    const int keyId = GetAutoKeyId(key);
    // Unlike the method for one parameter, this runs the statement without first checking whether
    // values are loaded for the key.
    if (!DeleteOfKey(kValues, keyId))
        return false;
    m_values.erase(keyId);
    return true;
}

// ---------------------------------------------------------------------------
// LanguagesKeywords

LanguagesKeywords::~LanguagesKeywords()
{
    ClearLanguageKeywordsMap();
}

void LanguagesKeywords::ClearLanguageKeywordsMap()
{
    m_languages.clear();
}

bool LanguagesKeywords::ReadLanguageKeywordsFromDB(int idLang)
{
    auto language = std::make_unique<LanguageKeywords>();
    // Bind has to come before the read, which refuses to work without a database or with the id
    // -1.
    language->Bind(idLang, m_pDB);
    const bool read = language->ReadFromDB();
    if (!read)
        language.reset();
    // A failed load is stored as a null pointer, so later requests return null without querying
    // again until the map is cleared or this method is called again. Replacing an entry destroys
    // the old object, and pointers to it handed out earlier become invalid.
    m_languages[idLang] = std::move(language);
    return read;
}

LanguageKeywords* LanguagesKeywords::GetEditableLanguageKeywords(int idLang)
{
    const auto it = m_languages.find(idLang);
    // The entry may be the null left by a failed load, so callers must test the result. The object
    // stays owned by the map and must not be deleted by the caller.
    if (it != m_languages.end())
        return it->second.get();
    if (!ReadLanguageKeywordsFromDB(idLang))
        return nullptr;
    return m_languages[idLang].get();
}

const LanguageKeywords* LanguagesKeywords::GetLanguageKeywords(int idLang)
{
    // Gives the same cached object as the editable variant, loading it if needed, so later edits
    // are visible through this pointer too.
    return GetEditableLanguageKeywords(idLang);
}

bool LanguagesKeywords::HasKeywords(int idLang) const
{
    const auto it = m_languages.find(idLang);
    if (it == m_languages.end()) {
        if (!m_pDB)
            return false;
        CppSQLite3Buffer sql;
        // A language that has not been requested yet is checked with a count instead of being
        // loaded. The join leaves out sets without words, so those do not count.
        sql.format("SELECT COUNT(DISTINCT %s) FROM %s JOIN %s on %s.%s = %s.%s WHERE %s=%d",
                   "KeyIndex", kSets, kWords, kSets, "IDKey", kWords, "IDKey", "IDLang", idLang);
        return m_pDB->ExecScalar(sql.text(), 0) > 0;
    }
    // A null entry marks a language whose load failed, and it is reported as having no keywords.
    if (!it->second)
        return false;
    std::vector<std::string> words;
    return it->second->GetKeyWordsList(0, words) && !words.empty();
}
