/*
 * Caches two tables of the settings database: the confirmations stored under this application's
 * id, and the helpers of each language. Confirmations are read once, on first use, and a save or
 * delete goes to the database first and reaches the list only when the statement succeeded.
 * Helpers are only read, into one map per language, filled on demand. The confirmations walk a
 * cursor of their own, while the helpers go through the store's single shared cursor.
 */
#include "ConfirmationsInfo.h"

#include "CppSQLite3.h"
#include "SharedSettsDB.h"

namespace {

const char* const kConfirmTable = "TConfirmations";
const char* const kConfirmKey = "IDConfirmation";
const char* const kHelpersTable = "THelpers";

} // namespace

// ---------------------------------------------------------------------------
// ConfirmationsInfo

ConfirmationsInfo::~ConfirmationsInfo()
{
    m_confirmations.clear();
}

void ConfirmationsInfo::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    // Drops the rows left by a read that broke off halfway, which would otherwise be listed twice.
    m_confirmations.clear();
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d", kConfirmTable, "IDApp", m_appId);
    CppSQLite3Query query;
    if (!m_pDB->ExecAndReturnQuery(sql.text(), query))
        return;
    try {
        while (!query.eof()) {
            ConfirmationInfo c;
            c.Target = m_pDB->GetStringFieldUsingQuery(query, kConfirmTable, "Target", "");
            c.IDConfirmation = m_pDB->GetIntFieldUsingQuery(query, kConfirmKey, 0);
            c.Type = static_cast<ConfirmType>(m_pDB->GetIntFieldUsingQuery(query, "Type", 0));
            m_confirmations.push_back(std::move(c));
            query.nextRow();
        }
        query.finalize();
    } catch (const CppSQLite3Exception&) {
        // The store has no say over this cursor; the next operation reads again.
        return;
    }
    // Reached only after the last row, so a failed read is tried again by the next call, while an
    // empty table counts as read.
    m_loaded = true;
}

int ConfirmationsInfo::SaveConfirmation(ConfirmationInfo& info)
{
    // The first entry with the same id or the same target is the one updated. With entries 5 "a"
    // and 7 "b", saving id 7 with target "a" updates row 5 and returns 5, and the argument keeps
    // id 7.
    ReadFromDB();
    if (!m_pDB)
        return -1;
    static const std::vector<std::string> columns = {"IDApp", "Target", "Type"};
    const std::vector<std::string> values = {IntToStr(m_appId), info.Target, IntToStr(info.Type)};
    for (ConfirmationInfo& entry : m_confirmations) {
        if (entry.IDConfirmation != info.IDConfirmation && entry.Target != info.Target)
            continue;
        CppSQLite3Buffer where;
        where.format("%s=%d", kConfirmKey, entry.IDConfirmation);
        if (!m_pDB->UpdateTable(kConfirmTable, columns, values, where.text()))
            return -1;
        entry.Set(info.Target, info.Type);
        return entry.IDConfirmation;
    }
    if (!m_pDB->InsertIntoTable(kConfirmTable, columns, values))
        return -1;
    // Must directly follow the insert: another insert on this connection would change the value.
    info.IDConfirmation = m_pDB->LastRowId();
    m_confirmations.push_back(info);
    return info.IDConfirmation;
}

bool ConfirmationsInfo::DeleteConfirmation(int id)
{
    ReadFromDB();
    if (!m_pDB)
        return false;
    for (auto it = m_confirmations.begin(); it != m_confirmations.end(); ++it) {
        if (it->IDConfirmation != id)
            continue;
        CppSQLite3Buffer sql;
        sql.format("DELETE FROM %s WHERE %s=%d", kConfirmTable, kConfirmKey, id);
        if (!m_pDB->ExecDML(sql.text()))
            return false;
        m_confirmations.erase(it);
        return true;
    }
    return false;
}

const std::vector<ConfirmationInfo>& ConfirmationsInfo::GetConfirmations()
{
    // The reference is to the cached list itself, so later saves and deletes show through it and
    // may invalidate iterators into it.
    ReadFromDB();
    return m_confirmations;
}

ConfirmationInfo ConfirmationsInfo::GetConfirmationByTarget(const std::string& target)
{
    ReadFromDB();
    for (const ConfirmationInfo& c : m_confirmations) {
        if (c.Target == target)
            return c;
    }
    return ConfirmationInfo();
}

// ---------------------------------------------------------------------------
// HelpersInfo

HelpersInfo::~HelpersInfo()
{
    m_helpers.clear();
}

void HelpersInfo::ReadFromDB(int idLang)
{
    if (!m_pDB)
        return;
    // Creating the entry before the query marks the language as read, so GetHelpers does not query
    // again for a language without rows.
    HelpersMap& helpers = m_helpers[idLang];
    helpers.clear();
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d", kHelpersTable, "IDLang", idLang);
    if (!m_pDB->ExecQuery(kHelpersTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        HelperInfo h;
        h.IDHelper = m_pDB->GetIntFieldQuery("IDHelper", 0);
        h.IDLang = idLang;
        h.Identifier = m_pDB->GetIntFieldQuery("Identifier", 0);
        h.Label = m_pDB->GetStringFieldQuery("Label", "");
        h.Description = m_pDB->GetStringFieldQuery("Description", "");
        // Rows sharing an identifier collapse to the one read last.
        helpers[h.Identifier] = h;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
}

bool HelpersInfo::GetHelpers(int idLang, HelpersMap& helpers)
{
    if (m_helpers.find(idLang) == m_helpers.end()) {
        ReadFromDB(idLang);
        if (!m_pDB)
            m_helpers[idLang];
    }
    const HelpersMap& cached = m_helpers[idLang];
    if (&helpers != &cached)
        helpers = cached;
    return !helpers.empty();
}

bool HelpersInfo::HasHelpers(int idLang)
{
    const auto it = m_helpers.find(idLang);
    // An empty cached map is not taken as an answer; the rows are counted instead, without filling
    // the cache.
    if (it != m_helpers.end() && !it->second.empty())
        return true;
    if (!m_pDB)
        return false;
    CppSQLite3Buffer sql;
    sql.format("SELECT COUNT(*) FROM %s WHERE %s=%d", kHelpersTable, "IDLang", idLang);
    return m_pDB->ExecScalar(sql.text(), 0) > 0;
}
