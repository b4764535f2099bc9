/*
 * Keeps one list of snippets per language id, filled from a built-in and a user table, and carries
 * changes to user snippets back to the database. Readers get the cached list, which is loaded when
 * it is missing or empty. Single adds, edits and deletes change the list first and then the
 * matching row. A bulk write makes the stored user rows of a language match its list, so it runs
 * only for languages recorded in m_known: those read completely or handed over as a whole list.
 */
#include "SnippetsInfo.h"

#include "CppSQLite3.h"
#include "SharedSettsDB.h"

namespace {

// Rows of this table are only read here; every insert, update and delete goes to the user table.
const char* const kBuiltIn = "TSnippets";
const char* const kUser = "TUserSnippets";

// The order must match insertValues, since names and values are paired by position. IDSnippet is
// absent because the database assigns it and LastRowId fetches it afterwards.
const std::vector<std::string>& insertColumns()
{
    static const std::vector<std::string> names = {"IDLang", "Label", "Description", "Value",
                                                   "CursorPos"};
    return names;
}

// Same pairing by position, with updateValues.
const std::vector<std::string>& updateColumns()
{
    static const std::vector<std::string> names = {"IDSnippet",   "IDLang", "Label",
                                                   "Description", "Value",  "CursorPos"};
    return names;
}

std::vector<std::string> insertValues(int idLang, const SnippetInfo& s)
{
    return {IntToStr(idLang), s.Label, s.Description, s.Value, IntToStr(s.CursorPos)};
}

std::vector<std::string> updateValues(int idSnippet, int idLang, const SnippetInfo& s)
{
    return {IntToStr(idSnippet), IntToStr(idLang), s.Label,
            s.Description,       s.Value,          IntToStr(s.CursorPos)};
}

// Builds the condition for one row: id 7 gives "IDSnippet=7". The text is copied into the returned
// string before the buffer goes away.
std::string keyCondition(int id)
{
    CppSQLite3Buffer where;
    return where.format("%s=%d", "IDSnippet", id);
}

} // namespace

SnippetsInfo::~SnippetsInfo()
{
    m_snippets.clear();
}

// Rebuilds the list from both tables, built-in snippets first, each group sorted by label without
// regard to case.
void SnippetsInfo::ReadFromDB(int idLang)
{
    if (!m_pDB)
        return;
    std::vector<SnippetInfo>& list = m_snippets[idLang];
    list.clear();
    // The mark is dropped first and returns only after both tables were read. Otherwise a
    // half-filled list could reach WriteToDB, which deletes stored rows the list lacks.
    m_known.erase(idLang);

    const auto readTable = [this, idLang, &list](const char* table, bool user) {
        CppSQLite3Buffer sql;
        sql.format("SELECT * FROM %s WHERE %s=%d ORDER BY lower(%s)", table, "IDLang", idLang,
                   "Label");
        if (!m_pDB->ExecQuery(table, sql.text()))
            return false;
        while (!m_pDB->EndOfQuery()) {
            SnippetInfo s;
            s.IDSnippet = m_pDB->GetIntFieldQuery("IDSnippet", 0);
            s.IDLang = idLang;
            s.Label = m_pDB->GetStringFieldQuery("Label", "");
            s.Description = m_pDB->GetStringFieldQuery("Description", "");
            s.Value = m_pDB->GetStringFieldQuery("Value", "");
            if (user)
                s.CursorPos = m_pDB->GetIntFieldQuery("CursorPos", -1);
            s.IsUserSnippet = user;
            list.push_back(std::move(s));
            m_pDB->NextRowQuery();
        }
        m_pDB->FinalizeQuery();
        return true;
    };

    if (!readTable(kBuiltIn, false))
        return;
    if (readTable(kUser, true))
        m_known.insert(idLang);
}

// Brings the user rows of a language in line with its list. With rows 3 and 5 stored and user
// snippets 5 and -1 listed, row 3 is deleted, row 5 updated and the new snippet inserted.
bool SnippetsInfo::WriteToDB(int idLang)
{
    if (!m_pDB || m_known.count(idLang) == 0)
        return false;
    std::vector<SnippetInfo>& list = m_snippets[idLang];

    // An empty list means no user snippets remain, so one statement removes all rows of the
    // language.
    if (list.empty()) {
        CppSQLite3Buffer del;
        del.format("DELETE FROM %s WHERE %s=%d", kUser, "IDLang", idLang);
        return m_pDB->ExecDML(del.text());
    }

    // If no transaction starts, the statements still run and the commit below is skipped.
    const bool inTransaction = m_pDB->BeginTransaction();
    bool allWritten = true;

    // The ids are collected and the query finalized before any row changes, so no write runs under
    // the open cursor.
    std::vector<int> stored;
    CppSQLite3Buffer sql;
    sql.format("SELECT %s FROM %s WHERE %s=%d", "IDSnippet", kUser, "IDLang", idLang);
    if (m_pDB->ExecQuery(kUser, sql.text())) {
        while (!m_pDB->EndOfQuery()) {
            stored.push_back(m_pDB->GetIntFieldQuery("IDSnippet", 0));
            m_pDB->NextRowQuery();
        }
    } else {
        // With no ids read, nothing is updated or deleted below, but new snippets are still
        // inserted.
        allWritten = false;
    }
    m_pDB->FinalizeQuery();

    for (int id : stored) {
        const SnippetInfo* listed = nullptr;
        for (const SnippetInfo& s : list) {
            if (s.IsUserSnippet && s.IDSnippet == id) {
                listed = &s;
                break;
            }
        }
        bool ok;
        if (listed) {
            ok = m_pDB->UpdateTable(kUser, updateColumns(), updateValues(id, idLang, *listed),
                                    keyCondition(id));
        } else {
            CppSQLite3Buffer del;
            del.format("DELETE FROM %s WHERE %s", kUser, keyCondition(id).c_str());
            ok = m_pDB->ExecDML(del.text());
        }
        // One failed row does not stop the others; it only turns the final result false.
        allWritten = ok && allWritten;
    }

    // These pointers stay valid because the list is not resized before the commit.
    std::vector<SnippetInfo*> inserted;
    for (SnippetInfo& s : list) {
        // A negative id marks a user snippet that has no row yet.
        if (!s.IsUserSnippet || s.IDSnippet >= 0)
            continue;
        if (m_pDB->InsertIntoTable(kUser, insertColumns(), insertValues(idLang, s))) {
            s.IDSnippet = m_pDB->LastRowId();
            inserted.push_back(&s);
        } else {
            allWritten = false;
        }
    }

    if (inTransaction && !m_pDB->CommitTransaction()) {
        // The inserted rows are gone again: their snippets count as new.
        m_pDB->RollbackTransaction();
        for (SnippetInfo* s : inserted)
            s->IDSnippet = -1;
        return false;
    }
    return allWritten;
}

bool SnippetsInfo::GetSnippets(int idLang, std::vector<SnippetInfo>& snippets)
{
    auto it = m_snippets.find(idLang);
    if (it == m_snippets.end() || it->second.empty()) {
        ReadFromDB(idLang);
        // The lookup is repeated because reading creates the entry, except when there is no
        // database.
        it = m_snippets.find(idLang);
    }
    if (it == m_snippets.end()) {
        snippets.clear();
        return false;
    }
    // The caller may pass the cached list itself, which then needs no copy.
    if (&snippets != &it->second)
        snippets = it->second;
    return !snippets.empty();
}

// Answers from a filled list if there is one, otherwise counts rows without loading them.
bool SnippetsInfo::HasSnippets(int idLang)
{
    const auto it = m_snippets.find(idLang);
    if (it != m_snippets.end() && !it->second.empty())
        return true;
    if (!m_pDB)
        return false;
    for (const char* table : {kBuiltIn, kUser}) {
        CppSQLite3Buffer sql;
        sql.format("SELECT COUNT(*) FROM %s WHERE %s=%d", table, "IDLang", idLang);
        if (m_pDB->ExecScalar(sql.text(), 0) > 0)
            return true;
    }
    return false;
}

bool SnippetsInfo::SetSnippetsArray(int idLang, const std::vector<SnippetInfo>& snippets)
{
    std::vector<SnippetInfo>& list = m_snippets[idLang];
    if (&snippets != &list)
        list = snippets;
    // The given list replaces everything stored, so writing it needs no earlier read.
    m_known.insert(idLang);
    return WriteToDB(idLang);
}

// Returns the new snippet's index in the list, or -1 for one that is not a user snippet.
int SnippetsInfo::AddSnippet(int idLang, SnippetInfo& snippet)
{
    if (!snippet.IsUserSnippet)
        return -1;
    std::vector<SnippetInfo>& list = m_snippets[idLang];
    list.push_back(snippet);
    // Passing the list's own element puts the new row id into the cached copy; the caller's
    // snippet keeps its old id.
    AddSnippetToDB(idLang, list.back());
    return static_cast<int>(list.size()) - 1;
}

void SnippetsInfo::AddSnippetToDB(int idLang, SnippetInfo& snippet)
{
    if (!m_pDB || !snippet.IsUserSnippet)
        return;
    if (m_pDB->InsertIntoTable(kUser, insertColumns(), insertValues(idLang, snippet)))
        snippet.IDSnippet = m_pDB->LastRowId();
}

// Returns the index of the replaced snippet, or -1 when the cached list has no user snippet with
// that id.
int SnippetsInfo::EditSnippet(int idLang, SnippetInfo& snippet)
{
    const auto it = m_snippets.find(idLang);
    if (it == m_snippets.end())
        return -1;
    std::vector<SnippetInfo>& list = it->second;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].IsUserSnippet && list[i].IDSnippet == snippet.IDSnippet) {
            list[i] = snippet;
            UpdateSnippetInDB(snippet);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SnippetsInfo::UpdateSnippetInDB(SnippetInfo& snippet)
{
    if (!m_pDB || !snippet.IsUserSnippet)
        return;
    m_pDB->UpdateTable(kUser, updateColumns(),
                       updateValues(snippet.IDSnippet, snippet.IDLang, snippet),
                       keyCondition(snippet.IDSnippet));
}

void SnippetsInfo::DeleteSnippet(int idLang, int idSnippet)
{
    const auto it = m_snippets.find(idLang);
    if (it == m_snippets.end())
        return;
    std::vector<SnippetInfo>& list = it->second;
    for (auto s = list.begin(); s != list.end(); ++s) {
        // The id alone is not enough, as a built-in snippet from the other table can carry the
        // same number.
        if (s->IsUserSnippet && s->IDSnippet == idSnippet) {
            list.erase(s);
            DeleteSnippetFromDB(idSnippet);
            // Erasing invalidates the iterator, so the loop must end here.
            return;
        }
    }
}

void SnippetsInfo::DeleteSnippetFromDB(int idSnippet)
{
    if (!m_pDB)
        return;
    CppSQLite3Buffer del;
    del.format("DELETE FROM %s WHERE %s=%d", kUser, "IDSnippet", idSnippet);
    m_pDB->ExecDML(del.text());
}
