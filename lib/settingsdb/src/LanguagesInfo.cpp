/*
 * Caches the editor's language definitions and their style slots from the shared settings
 * database. The language list is read in full at the first lookup and then served from a map
 * ordered by language id, which also decides which language wins when several match. Changes go
 * the other way: the whole map is replaced and then written back row by row, inside a transaction
 * if one could be started. Styles are loaded per language on first request, and the result is kept
 * even when the load failed. Queries run through a cursor held by the database object, so each
 * read loop finalizes its query before returning.
 */
#include "LanguagesInfo.h"

#include "CppSQLite3.h"
#include "SettsFileSystem.h"
#include "SharedSettsDB.h"

namespace {

const char* const kLangsTable = "TEditorLangs";
const char* const kStylesTable = "TEditorStyles";

// The patterns of a FilePattern text, split at every ";". An empty pattern
// between two separators counts; nothing follows a final separator.
std::vector<std::string> splitPatterns(const std::string& text)
{
    std::vector<std::string> patterns;
    // For "*.c;;*.h;" the separators are at 3, 4 and 8, giving "*.c", "" and "*.h". start then
    // becomes 9, the length of the text, and the loop ends without adding a fourth pattern.
    size_t start = 0;
    while (start < text.size()) {
        const size_t sep = text.find(';', start);
        if (sep == std::string::npos) {
            patterns.push_back(text.substr(start));
            break;
        }
        patterns.push_back(text.substr(start, sep - start));
        start = sep + 1;
    }
    return patterns;
}

bool sameText(const std::string& a, const std::string& b)
{
    return Utf8CaseInsensitiveCompare(a, b) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// LanguageStyles

bool LanguageStyles::ReadFromDB()
{
    // False is also returned when the styles are loaded already, so callers that need to know
    // whether data is present should look at Loaded.
    if (Loaded || !DB || IDLang == -1)
        return false;
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d", kStylesTable, "IDLang", IDLang);
    if (!DB->ExecQuery(kStylesTable, sql.text()))
        return false;
    while (!DB->EndOfQuery()) {
        // A missing StyleIndex counts as slot 0. Slots that have no row keep the values they had
        // before the read.
        const int index = DB->GetIntFieldQuery("StyleIndex", 0);
        // The editor has 128 slots; a row for any other index has nowhere to go.
        if (index >= 0 && static_cast<std::size_t>(index) < kSlotCount) {
            SStyleInfo& slot = Styles[static_cast<std::size_t>(index)];
            slot.IDType = DB->GetIntFieldQuery("IDType", 0);
            slot.Words = DB->GetIntFieldQuery("Words", 0);
            slot.Description = DB->GetStringFieldQuery("Description", "");
        }
        DB->NextRowQuery();
    }
    DB->FinalizeQuery();
    // Set even if the query gave no rows: a language without styles counts as loaded, and its
    // slots stay at their initial values.
    Loaded = true;
    return true;
}

// ---------------------------------------------------------------------------
// LanguagesInfo

LanguagesInfo::~LanguagesInfo()
{
    m_languages.clear();
}

void LanguagesInfo::ReadFromDB()
{
    // The lookups below call this first, so after one successful read it costs next to nothing. If
    // the query fails, m_loaded stays false and the next lookup tries again.
    if (m_loaded || !m_pDB)
        return;
    m_languages.clear();
    const std::string sql = std::string("SELECT * FROM ") + kLangsTable;
    if (!m_pDB->ExecQuery(kLangsTable, sql))
        return;
    while (!m_pDB->EndOfQuery()) {
        LanguageInfo l;
        l.IDLang = m_pDB->GetIntFieldQuery("IDLang", 0);
        l.LangName = m_pDB->GetStringFieldQuery("LangName", "");
        l.Lexer = m_pDB->GetIntFieldQuery("Lexer", 0);
        l.FilePattern = m_pDB->GetStringFieldQuery("FilePattern", "");
        l.Folds = m_pDB->GetIntFieldQuery("Folds", 0);
        l.StyleBits = m_pDB->GetIntFieldQuery("StyleBits", 0);
        // The default of -1 means no display position. GetLanguagesNames puts such languages ahead
        // of the positioned ones.
        l.DisplayPos = m_pDB->GetIntFieldQuery("DisplayPos", -1);
        l.ShortName = m_pDB->GetStringFieldQuery("ShortName", "");
        // The id is the map key, so if two rows had the same IDLang, the later one would replace
        // the earlier.
        m_languages[l.IDLang] = l;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

std::map<int, LanguageInfo> LanguagesInfo::GetLanguagesInfoMap()
{
    ReadFromDB();
    return m_languages;
}

void LanguagesInfo::SetLanguagesInfoMap(const std::map<int, LanguageInfo>& languages)
{
    // When the argument is the member map itself there is nothing to copy, just the write to do.
    if (&languages != &m_languages)
        m_languages = languages;
    WriteToDB();
}

bool LanguagesInfo::WriteToDB()
{
    // An empty map writes nothing and reports false, so it cannot be used to remove the stored
    // languages. Rows missing from the map are not deleted either.
    if (!m_pDB || m_languages.empty())
        return false;
    static const std::vector<std::string> columns = {"IDLang",      "LangName", "Lexer",
                                                     "FilePattern", "Folds",    "StyleBits",
                                                     "DisplayPos",  "ShortName"};
    // If no transaction could be started, the updates still run, but commit and rollback are left
    // out because they would not belong to this function.
    const bool inTransaction = m_pDB->BeginTransaction();
    bool allWritten = true;
    for (const auto& [id, l] : m_languages) {
        const std::vector<std::string> values = {IntToStr(l.IDLang),     l.LangName,
                                                 IntToStr(l.Lexer),      l.FilePattern,
                                                 IntToStr(l.Folds),      IntToStr(l.StyleBits),
                                                 IntToStr(l.DisplayPos), l.ShortName};
        // The row is looked up by the map key while the IDLang column is filled from the struct,
        // so both must hold the same id. ReadFromDB builds its map that way.
        CppSQLite3Buffer where;
        where.format("%s=%d", "IDLang", id);
        // The update stands on the left of && so that it runs for the remaining languages after
        // one has failed. Such a failure shows in the result but does not cause a rollback.
        allWritten = m_pDB->UpdateTable(kLangsTable, columns, values, where.text()) && allWritten;
    }
    if (inTransaction && !m_pDB->CommitTransaction()) {
        m_pDB->RollbackTransaction();
        return false;
    }
    return allWritten;
}

bool LanguagesInfo::GetLanguageInfo(int idLang, LanguageInfo& language)
{
    ReadFromDB();
    const auto it = m_languages.find(idLang);
    if (it == m_languages.end())
        return false;
    // The output is assigned on a hit; for an unknown id the caller's struct stays as it was.
    language = it->second;
    return true;
}

int LanguagesInfo::GetLangId(const std::string& name)
{
    ReadFromDB();
    for (const auto& [id, l] : m_languages) {
        // This comparison is exact, including case, unlike the pattern matching below. If two
        // languages share a name, the lower id is returned.
        if (l.LangName == name)
            return id;
    }
    return -1;
}

int LanguagesInfo::GetLangIdByExtension(const std::string& fileName)
{
    ReadFromDB();
    // The last dot splits the name: "notes.tar.gz" has the stem "notes.tar" and the extension
    // "gz", so it matches the patterns "notes.tar.gz", "notes.tar.*" and "*.gz". A name without a
    // dot, such as "Makefile", has an empty extension and matches "Makefile", "Makefile.*" or
    // "*.".
    const size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string extension =
        dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    const std::string stemAnyExtension = stem + ".*";
    const std::string anyStemExtension = "*." + extension;

    int fallback = -1;
    for (const auto& [id, l] : m_languages) {
        for (const std::string& pattern : splitPatterns(l.FilePattern)) {
            if (sameText(pattern, "*.*") || sameText(pattern, ".*")) {
                // A catch-all pattern is merely remembered, so that a specific pattern of a
                // language with a higher id can still win. Of several catch-all languages the one
                // with the highest id remains, whereas among specific matches the lowest id is
                // returned.
                fallback = id;
                continue;
            }
            if (sameText(pattern, fileName) || sameText(pattern, stemAnyExtension) ||
                sameText(pattern, anyStemExtension))
                return id;
        }
    }
    return fallback;
}

bool LanguagesInfo::GetLanguagesNames(std::vector<std::string>& names)
{
    ReadFromDB();
    names.clear();
    // The map sorts by display position. With positions 2, -1 and 0 for ids 1, 2 and 3, the names
    // come out in the order 2, 3, 1.
    std::map<int, std::string> positioned;
    for (const auto& [id, l] : m_languages) {
        if (l.DisplayPos < 0)
            names.push_back(l.LangName);
        else
            positioned[l.DisplayPos] = l.LangName;
    }
    for (const auto& [pos, name] : positioned)
        names.push_back(name);
    return true;
}

bool LanguagesInfo::GetLanguageExtensions(std::vector<std::string>& extensions)
{
    ReadFromDB();
    extensions.clear();
    for (const auto& [id, l] : m_languages) {
        for (const std::string& pattern : splitPatterns(l.FilePattern)) {
            // Patterns with any extension, such as "*.*" or "Makefile.*", name no extension and
            // are left out.
            if (pattern.find(".*") != std::string::npos)
                continue;
            const size_t dot = pattern.rfind('.');
            // "*.cpp" gives "cpp", while a pattern without a dot, such as "Makefile", is passed on
            // whole. The same extension listed by two languages appears twice.
            extensions.push_back(dot == std::string::npos ? pattern : pattern.substr(dot + 1));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// LanguagesStyles

LanguagesStyles::~LanguagesStyles()
{
    m_styles.clear();
}

bool LanguagesStyles::ReadLanguageStyleFromDB(int idLang)
{
    LanguageStyles styles;
    styles.IDLang = idLang;
    styles.DB = m_pDB;
    const bool read = styles.ReadFromDB();
    // The entry is stored even after a failed read, with Loaded still false. GetLanguageStyles
    // then finds it and does not query again; calling this method directly starts over with a
    // fresh object and replaces the entry.
    m_styles[idLang] = styles;
    return read;
}

const SStyleInfo* LanguagesStyles::GetLanguageStyles(int idLang, std::size_t& count)
{
    if (m_styles.find(idLang) == m_styles.end())
        ReadLanguageStyleFromDB(idLang);
    const LanguageStyles& styles = m_styles[idLang];
    // Tells a failed load from an empty one: a language that loaded without rows still gives all
    // its slots.
    if (!styles.Loaded) {
        count = 0;
        return nullptr;
    }
    count = LanguageStyles::kSlotCount;
    // The pointer leads into the cached entry and stays owned by this object. It must not be kept
    // past the object's lifetime, and reading the same language again replaces what it refers to.
    return styles.Styles.data();
}

bool LanguagesStyles::GetLanguageStyles(int idLang, LanguageStyles& styles)
{
    std::size_t count = 0;
    if (!GetLanguageStyles(idLang, count))
        return false;
    // The call above has made sure that the entry exists and is loaded. The copy keeps its Loaded
    // flag, so calling ReadFromDB on it does nothing. On failure the caller's object is left
    // unchanged.
    styles = m_styles[idLang];
    return true;
}
