#pragma once
// Word lists of the maker's text editor, per editor language: numbered
// keyword sets (TEditorKeywords, TEditorKeywordsValues) and the
// auto-completion data: keys such as tag names (TEditorAutoKeywords), the
// parameters a key takes (TEditorAutoParameters) and the values offered for a
// parameter (TEditorAutoValues).
//
// LanguageKeywords holds one language, read in one go; each change is one
// statement, written at once, and memory follows only a statement that
// succeeded. Removing a key removes its values, then its parameters, then the
// key. All look-ups of texts are exact byte comparisons.
//
// Main thread only; reading uses the store's single cursor.

#include "SettsBase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class SharedSettsDB;

struct SKeywords {
    int KeyIndex = 0;
    std::vector<std::string> Words;
};

struct SAutoKeyword {
    int IDAutoKey = -1;
    bool SelfClosed = false;
};

class LanguageKeywords {
public:
    LanguageKeywords() = default;
    LanguageKeywords(const LanguageKeywords&) = delete;
    LanguageKeywords& operator=(const LanguageKeywords&) = delete;

    void Bind(int idLang, SharedSettsDB* db)
    {
        m_idLang = idLang;
        m_pDB = db;
    }
    int GetIDLang() const { return m_idLang; }

    // Reads the keyword sets, keys, parameters and values of the language.
    // False without reading when already read, unbound or the id is -1, and
    // when a query fails. Keyword sets that have no word yet are read too, so
    // that words can be added to them.
    bool ReadFromDB();

    // ---- keyword sets
    // The set's words joined with single blanks; false when there is no set.
    bool GetKeyWords(int keyIndex, std::string& words) const;
    bool GetKeyWordsList(int keyIndex, std::vector<std::string>& words) const;
    // Adds to an existing set only; a word already there is not written again.
    bool AddKeyWord(int keyIndex, const std::string& word);
    bool RemoveKeyWord(int keyIndex, const std::string& word);

    // ---- auto-completion keys (without any, keyword set 0 answers)
    bool GetAutoCompKeys(std::string& keys) const;
    bool GetAutoCompKeysList(std::vector<std::string>& keys) const;
    // A known key keeps its self-closing flag.
    bool AddAutoCompKey(const std::string& key, bool selfClosed);
    int GetAutoKeyId(const std::string& key) const;
    bool IsTagSelfClosed(const std::string& key, bool& selfClosed) const;
    bool RemoveAutoCompKey(const std::string& key);

    // ---- parameters of a key
    bool GetAutoCompParams(const std::string& key, std::string& params) const;
    bool GetAutoCompParamsList(const std::string& key, std::vector<std::string>& params) const;
    bool AddAutoCompParam(const std::string& key, const std::string& param);
    int GetAutoParamId(int keyId, const std::string& param) const;
    bool RemoveAutoCompParam(const std::string& key, const std::string& param);
    bool RemoveAutoCompParamsOfKey(const std::string& key);

    // ---- values of a parameter
    bool GetAutoCompValues(const std::string& key, const std::string& param,
                           std::string& values) const;
    bool GetAutoCompValuesList(const std::string& key, const std::string& param,
                               std::vector<std::string>& values) const;
    bool AddAutoCompValue(const std::string& key, const std::string& param,
                          const std::string& value);
    bool RemoveAutoCompValue(const std::string& key, const std::string& param,
                             const std::string& value);
    bool RemoveAutoCompValuesOfParam(const std::string& key, const std::string& param);
    bool RemoveAutoCompValuesOfKey(const std::string& key);

private:
    bool ReadKeywordSets();
    bool ReadAutoKeys();
    bool ReadAutoParams();
    bool ReadAutoValues();
    // IDKey of the language's set, or -1.
    int KeySetId(int keyIndex);
    // The value list of a key and parameter, created empty when absent.
    std::vector<std::string>& ValueList(int keyId, int paramId);
    bool DeleteOfKey(const char* table, int keyId);

    int m_idLang = -1;
    SharedSettsDB* m_pDB = nullptr; // not owned
    bool m_loaded = false;
    std::map<int, SKeywords> m_keywords;                // by KeyIndex
    std::map<std::string, SAutoKeyword> m_autoKeys;     // by key text
    std::map<int, std::map<std::string, int>> m_params; // IDAutoKey -> name -> IDAutoParam
    std::map<int, std::map<int, std::vector<std::string>>>
        m_values; // IDAutoKey -> IDAutoParam -> values
};

class LanguagesKeywords : public SettsBase {
public:
    LanguagesKeywords() = default;
    ~LanguagesKeywords() override;

    static int GetSettingsType() { return 4; }

    // The language, read on the first request; null when that read failed
    // (a language is read at most once). Valid until ClearLanguageKeywordsMap
    // or the object's end.
    const LanguageKeywords* GetLanguageKeywords(int idLang);
    LanguageKeywords* GetEditableLanguageKeywords(int idLang);
    bool ReadLanguageKeywordsFromDB(int idLang);
    // Before the language is requested: whether any of its sets has a word.
    // Afterwards: whether set 0 has a word.
    bool HasKeywords(int idLang) const;
    void ClearLanguageKeywordsMap();

private:
    std::map<int, std::unique_ptr<LanguageKeywords>> m_languages; // null: reading failed
};
