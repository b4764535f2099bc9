#pragma once
// The languages the maker's text editor knows (table TEditorLangs), with the
// file patterns that select them, and the 128 numbered style slots of each
// language (table TEditorStyles). IDLang is the key by which every other
// piece of editor data is filed. Lexer, fold, style-bit, type and words codes
// are stored and handed back unchanged: they belong to the editor.
//
// Main thread only; the objects read through the store's single cursor.

#include "SettsBase.h"

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

class SharedSettsDB;

struct LanguageInfo {
    int IDLang = -1;
    std::string LangName;
    int Lexer = 0;
    std::string FilePattern; // patterns separated by ";"
    int Folds = 0;
    int StyleBits = 0;
    int DisplayPos = -1; // negative: no fixed place in the list
    std::string ShortName;
};

struct SStyleInfo {
    int IDType = -1;
    int Words = -1;
    std::string Description;
};

// The style table of one language: a plain value.
class LanguageStyles {
public:
    static constexpr std::size_t kSlotCount = 128;

    LanguageStyles() = default;

    // Reads the language's rows into the slots; a row whose StyleIndex has no
    // slot is skipped. False without reading when already read, when no
    // database is set or the id is -1, and when the query fails.
    bool ReadFromDB();

    std::array<SStyleInfo, kSlotCount> Styles{};
    bool Loaded = false;
    int IDLang = -1;
    SharedSettsDB* DB = nullptr; // not owned
};

class LanguagesInfo : public SettsBase {
public:
    LanguagesInfo() = default;
    ~LanguagesInfo() override;

    static int GetSettingsType() { return 3; }

    void ReadFromDB();
    std::map<int, LanguageInfo> GetLanguagesInfoMap();
    void SetLanguagesInfoMap(const std::map<int, LanguageInfo>& languages);
    // Updates the row of every language in one transaction; languages without
    // a row are not added. False when a statement failed or nothing is bound.
    bool WriteToDB();

    bool GetLanguageInfo(int idLang, LanguageInfo& language);
    // The first language, in ascending id, of exactly that name; -1 when none.
    int GetLangId(const std::string& name);
    // The language whose patterns match the file name (compared whole, without
    // regard to letter case); failing that, the last language with a "*.*" or
    // ".*" pattern; failing that, -1.
    int GetLangIdByExtension(const std::string& fileName);
    // Names without a display position first (in id order), then the others
    // by position; of two languages sharing a position the later id is kept.
    bool GetLanguagesNames(std::vector<std::string>& names);
    // The extensions of every pattern without ".*", in language and pattern
    // order; duplicates stay.
    bool GetLanguageExtensions(std::vector<std::string>& extensions);

private:
    bool m_loaded = false;
    std::map<int, LanguageInfo> m_languages;
};

class LanguagesStyles : public SettsBase {
public:
    LanguagesStyles() = default;
    ~LanguagesStyles() override;

    static int GetSettingsType() { return 5; }

    // The language's slots (count 128), read on the first request; null and
    // count 0 when that read failed, for the rest of the object's life.
    const SStyleInfo* GetLanguageStyles(int idLang, std::size_t& count);
    bool GetLanguageStyles(int idLang, LanguageStyles& styles);
    // Reads one language and keeps the result, failed or not.
    bool ReadLanguageStyleFromDB(int idLang);

private:
    std::map<int, LanguageStyles> m_styles;
};
