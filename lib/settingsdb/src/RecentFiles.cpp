/*
 * Keeps three per-application caches backed by the settings database: recent files, templates and
 * window positions. Each is read on first use and then answers lookups from memory. Saving and
 * deleting change the database first and the cache only after that succeeds, so a failed statement
 * leaves both as they were. Remote file addresses lose their credentials both when rows are read
 * and when they are saved.
 */
#include "RecentFiles.h"

#include "CppSQLite3.h"

namespace {

const char* const kFilesTable = "TRecentFiles";
const char* const kFilesKey = "IDRecent";
const char* const kTemplatesTable = "TTemplates";
const char* const kTemplatesKey = "IDTemplate";
const char* const kWindowsTable = "tWindows";
const char* const kWindowsKey = "IDWin";

// Table and key go into the statement unquoted, so they have to be plain identifiers such as the
// constants above.
bool deleteRow(SharedSettsDB* db, const char* table, const char* key, int id)
{
    CppSQLite3Buffer sql;
    sql.format("DELETE FROM %s WHERE %s=%d", table, key, id);
    return db->ExecDML(sql.text());
}

std::string keyCondition(const char* key, int id)
{
    CppSQLite3Buffer where;
    return where.format("%s=%d", key, id);
}

} // namespace

// ---------------------------------------------------------------------------
// RecentFile

std::string RecentFile::WithoutCredentials(const std::string& toOpen, int isRemote)
{
    // A flag below 1 marks a local path, which is returned unchanged: an "@" or "//" in it belongs
    // to the file name.
    if (isRemote < 1)
        return toOpen;
    // The authority runs from after the scheme's "//" (or from the start when
    // there is none) to the first "/" of the path. Only an "@" there ends
    // credentials; one in the path is part of a file name.
    const size_t slashes = toOpen.find("//");
    const size_t authorityStart = slashes == std::string::npos ? 0 : slashes + 2;
    size_t authorityEnd = toOpen.find('/', authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = toOpen.size();
    const std::string authority = toOpen.substr(authorityStart, authorityEnd - authorityStart);
    // The last "@" counts, since a password may hold one itself. In "user:p@ss@host/a@b" the
    // authority is the first 14 characters and its last "@" is at 9, so the result starts at 10:
    // "host/a@b".
    const size_t at = authority.rfind('@');
    if (at == std::string::npos)
        return toOpen;
    return toOpen.substr(0, authorityStart) + toOpen.substr(authorityStart + at + 1);
}

// Stores the address already stripped, so records filled through here hold no credentials.
// IDRecent is not touched; callers assign it themselves.
void RecentFile::Set(const std::string& toShow, const std::string& toOpen, int isRemote)
{
    ToShow = toShow;
    ToOpen = WithoutCredentials(toOpen, isRemote);
    IsRemote = isRemote;
}

// ---------------------------------------------------------------------------
// RecentFiles

RecentFiles::~RecentFiles()
{
    m_files.clear();
}

// Fills the cache once. Without a database, or after a failed query, m_loaded stays false and the
// next call tries again.
void RecentFiles::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    m_files.clear();
    CppSQLite3Buffer sql;
    // The ascending key order puts the lowest id at the front, which DeleteOldest relies on.
    // SaveRecentFile keeps to it by appending new rows at the back.
    sql.format("SELECT * FROM %s WHERE %s=%d ORDER BY %s", kFilesTable, "IDApp", m_appId,
               kFilesKey);
    if (!m_pDB->ExecQuery(kFilesTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        RecentFile f;
        const int id = m_pDB->GetIntFieldQuery(kFilesKey, 0);
        const int remote = m_pDB->GetIntFieldQuery("IsRemote", 0);
        f.Set(m_pDB->GetStringFieldQuery("ToShow", ""), m_pDB->GetStringFieldQuery("ToOpen", ""),
              remote);
        f.IDRecent = id;
        m_files.push_back(std::move(f));
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

// Updates the entry with the same ToShow, or inserts a new one, and returns the row's id, or -1 on
// failure. An updated entry keeps its id and place: with ids 3 and 7 in the list, saving the name
// of 3 again returns 3 and leaves it in front.
int RecentFiles::SaveRecentFile(RecentFile& file)
{
    ReadFromDB();
    if (!m_pDB)
        return -1;
    static const std::vector<std::string> columns = {"IDApp", "IsRemote", "ToShow", "ToOpen"};
    // A record filled field by field may still carry credentials: they never
    // reach the file.
    RecentFile clean;
    clean.Set(file.ToShow, file.ToOpen, file.IsRemote);
    const std::vector<std::string> values = {IntToStr(m_appId), IntToStr(clean.IsRemote),
                                             clean.ToShow, clean.ToOpen};
    for (RecentFile& entry : m_files) {
        if (entry.ToShow != file.ToShow)
            continue;
        if (!m_pDB->UpdateTable(kFilesTable, columns, values,
                                keyCondition(kFilesKey, entry.IDRecent)))
            return -1;
        // Reached only once the row is updated, so the cache cannot run ahead of the database.
        entry.Set(clean.ToShow, clean.ToOpen, clean.IsRemote);
        return entry.IDRecent;
    }
    if (!m_pDB->InsertIntoTable(kFilesTable, columns, values))
        return -1;
    // Has to be read before another insert on this connection replaces the value.
    file.IDRecent = m_pDB->LastRowId();
    clean.IDRecent = file.IDRecent;
    m_files.push_back(clean);
    return file.IDRecent;
}

// Only ids in the cache are deleted, which confines this to the rows of the current application.
// An unknown id returns false without running a statement.
bool RecentFiles::DeleteRecentFile(int id)
{
    ReadFromDB();
    if (!m_pDB)
        return false;
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it->IDRecent != id)
            continue;
        if (!deleteRow(m_pDB, kFilesTable, kFilesKey, id))
            return false;
        // Erasing invalidates the iterator, so the loop must end here.
        m_files.erase(it);
        return true;
    }
    return false;
}

// The reference is to the cache itself: a later save or delete changes the list and can invalidate
// iterators into it.
const std::vector<RecentFile>& RecentFiles::GetRecentFiles()
{
    ReadFromDB();
    return m_files;
}

// An unknown id gives a default-constructed record.
RecentFile RecentFiles::GetRecentFileById(int id)
{
    ReadFromDB();
    for (const RecentFile& f : m_files) {
        if (f.IDRecent == id)
            return f;
    }
    return RecentFile();
}

int RecentFiles::GetRecentFilesCount()
{
    ReadFromDB();
    return static_cast<int>(m_files.size());
}

// Oldest means the lowest id. Because saving a known file again keeps its id, age counts from the
// first save and not from the last use.
bool RecentFiles::DeleteOldest()
{
    ReadFromDB();
    if (m_files.empty())
        return false;
    return DeleteRecentFile(m_files.front().IDRecent);
}

// ---------------------------------------------------------------------------
// TemplatesInfo

TemplatesInfo::~TemplatesInfo()
{
    m_templates.clear();
}

// Same load-once scheme as for recent files, but without a sort order, so the sequence of
// templates is whatever SQLite returns.
void TemplatesInfo::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    m_templates.clear();
    CppSQLite3Buffer sql;
    // The application column is spelled IDAPP here; SQLite matches column
    // names without regard to case.
    sql.format("SELECT * FROM %s WHERE %s=%d", kTemplatesTable, "IDAPP", m_appId);
    if (!m_pDB->ExecQuery(kTemplatesTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        TemplateInfo t;
        t.IDTemplate = m_pDB->GetIntFieldQuery(kTemplatesKey, 0);
        t.CodeType = static_cast<EDataType>(m_pDB->GetIntFieldQuery("CodeType", 0));
        t.Description = m_pDB->GetStringFieldQuery("Description", "");
        t.TemplateName = m_pDB->GetStringFieldQuery("TemplateName", "");
        t.Code = m_pDB->GetStringFieldQuery("Code", "");
        m_templates.push_back(std::move(t));
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

// An id of -1 asks for a new row. An id that is not in the cache also falls through to the insert,
// and info then receives the new id in place of the old one.
int TemplatesInfo::SaveTemplateInfo(TemplateInfo& info)
{
    ReadFromDB();
    if (!m_pDB)
        return -1;
    // The key is not among the columns, so the database assigns it on insert and an update cannot
    // change it.
    static const std::vector<std::string> columns = {"IDAPP", "TemplateName", "Description", "Code",
                                                     "CodeType"};
    const std::vector<std::string> values = {IntToStr(m_appId), info.TemplateName, info.Description,
                                             info.Code, IntToStr(info.CodeType)};
    if (info.IDTemplate != -1) {
        for (TemplateInfo& entry : m_templates) {
            if (entry.IDTemplate != info.IDTemplate)
                continue;
            if (!m_pDB->UpdateTable(kTemplatesTable, columns, values,
                                    keyCondition(kTemplatesKey, entry.IDTemplate)))
                return -1;
            entry.Set(info.TemplateName, info.Description, info.Code, info.CodeType);
            return entry.IDTemplate;
        }
    }
    if (!m_pDB->InsertIntoTable(kTemplatesTable, columns, values))
        return -1;
    info.IDTemplate = m_pDB->LastRowId();
    m_templates.push_back(info);
    return info.IDTemplate;
}

// Works like DeleteRecentFile: the id must be cached, and the entry goes only after its row is
// gone.
bool TemplatesInfo::DeleteTemplateInfo(int id)
{
    ReadFromDB();
    if (!m_pDB)
        return false;
    for (auto it = m_templates.begin(); it != m_templates.end(); ++it) {
        if (it->IDTemplate != id)
            continue;
        if (!deleteRow(m_pDB, kTemplatesTable, kTemplatesKey, id))
            return false;
        m_templates.erase(it);
        return true;
    }
    return false;
}

const std::vector<TemplateInfo>& TemplatesInfo::GetTemplatesInfo()
{
    ReadFromDB();
    return m_templates;
}

// Returns a copy, so edits to it take effect only through SaveTemplateInfo. An unknown id gives a
// default record.
TemplateInfo TemplatesInfo::GetTemplateInfoById(int id)
{
    ReadFromDB();
    for (const TemplateInfo& t : m_templates) {
        if (t.IDTemplate == id)
            return t;
    }
    return TemplateInfo();
}

// ---------------------------------------------------------------------------
// WindowsInfo

WindowsInfo::~WindowsInfo()
{
    m_windows.clear();
}

// Loads the positions into a map keyed by wxID, the number the callers use, while IDWin remains
// the key of the database row.
void WindowsInfo::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    m_windows.clear();
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d", kWindowsTable, "IDApp", m_appId);
    if (!m_pDB->ExecQuery(kWindowsTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        WindowInfo w;
        w.IDWin = m_pDB->GetIntFieldQuery(kWindowsKey, 0);
        w.Set(m_pDB->GetIntFieldQuery("wxID", 0), m_pDB->GetIntFieldQuery("topPos", 0),
              m_pDB->GetIntFieldQuery("leftPos", 0), m_pDB->GetIntFieldQuery("width", 0),
              m_pDB->GetIntFieldQuery("height", 0));
        // If two rows carry the same wxID, the one read later replaces the earlier one in the
        // cache.
        m_windows[w.wxID] = w;
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

// Finds the entry by info.wxID and takes the row key from the cache, so an update ignores
// info.IDWin. Only an insert fills it in.
bool WindowsInfo::SaveWindowInfo(WindowInfo& info)
{
    ReadFromDB();
    if (!m_pDB)
        return false;
    static const std::vector<std::string> columns = {"IDApp",   "wxID",  "topPos",
                                                     "leftPos", "width", "height"};
    const std::vector<std::string> values = {IntToStr(m_appId),     IntToStr(info.wxID),
                                             IntToStr(info.topPos), IntToStr(info.leftPos),
                                             IntToStr(info.width),  IntToStr(info.height)};
    const auto it = m_windows.find(info.wxID);
    if (it != m_windows.end()) {
        if (!m_pDB->UpdateTable(kWindowsTable, columns, values,
                                keyCondition(kWindowsKey, it->second.IDWin)))
            return false;
        it->second.Set(info.wxID, info.topPos, info.leftPos, info.width, info.height);
        return true;
    }
    if (!m_pDB->InsertIntoTable(kWindowsTable, columns, values))
        return false;
    info.IDWin = m_pDB->LastRowId();
    m_windows[info.wxID] = info;
    return true;
}

// Points into the cache, or is null for an unknown window. Changes made through it reach the
// database only by SaveWindowInfo, and deleting the window ends the pointer's validity.
WindowInfo* WindowsInfo::GetWindowInfoByWinId(int wxId)
{
    ReadFromDB();
    const auto it = m_windows.find(wxId);
    return it == m_windows.end() ? nullptr : &it->second;
}

// Takes the wxID, as the lookup does; the row itself is deleted by the cached IDWin.
bool WindowsInfo::DeleteWindowInfo(int wxId)
{
    ReadFromDB();
    if (!m_pDB)
        return false;
    const auto it = m_windows.find(wxId);
    if (it == m_windows.end())
        return false;
    if (!deleteRow(m_pDB, kWindowsTable, kWindowsKey, it->second.IDWin))
        return false;
    m_windows.erase(it);
    return true;
}
