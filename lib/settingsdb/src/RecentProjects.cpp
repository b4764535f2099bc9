/*
 * Keeps an application's recent projects in a list read from the database on first use and ordered
 * by id. A project is recognised by its path: saving a known path updates its row, and a new path
 * is appended. The database is changed before the list, so a failed statement leaves the cache as
 * it was.
 */
#include "RecentProjects.h"

#include "CppSQLite3.h"
#include "SharedSettsDB.h"

namespace {

const char* const kTable = "TRecentProjects";
const char* const kKey = "IDProject";

// The order must match the values built in SaveRecentProject.
const std::vector<std::string>& columns()
{
    static const std::vector<std::string> names = {"IDApp", "ProjectName", "ProjectPath"};
    return names;
}

} // namespace

RecentProjects::~RecentProjects()
{
    m_projects.clear();
}

void RecentProjects::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    m_projects.clear();
    CppSQLite3Buffer sql;
    // The sort puts the lowest id in front, where DeleteOldest takes it.
    sql.format("SELECT * FROM %s WHERE %s=%d ORDER BY %s", kTable, "IDApp", m_appId, kKey);
    if (!m_pDB->ExecQuery(kTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        RecentProject p;
        p.IDProject = m_pDB->GetIntFieldQuery(kKey, 0);
        p.ProjectName = m_pDB->GetStringFieldQuery("ProjectName", "");
        p.ProjectPath = m_pDB->GetStringFieldQuery("ProjectPath", "");
        m_projects.push_back(std::move(p));
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

// Hands out the cache itself for writing. Edits made through the reference stay in memory until
// the project is saved.
std::vector<RecentProject>& RecentProjects::GetRecentProjects()
{
    ReadFromDB();
    return m_projects;
}

int RecentProjects::GetRecentProjectsCount()
{
    ReadFromDB();
    return static_cast<int>(m_projects.size());
}

RecentProject RecentProjects::GetRecentProjectById(int id)
{
    ReadFromDB();
    for (const RecentProject& p : m_projects) {
        if (p.IDProject == id)
            return p;
    }
    return RecentProject();
}

// Returns the row's id and stores it in project on both paths; on failure it returns -1 and leaves
// project alone. Paths are compared as exact text, so "/a/b" and "/a/b/" become two rows.
int RecentProjects::SaveRecentProject(RecentProject& project)
{
    ReadFromDB();
    if (!m_pDB)
        return -1;
    const std::vector<std::string> values = {IntToStr(m_appId), project.ProjectName,
                                             project.ProjectPath};
    for (RecentProject& entry : m_projects) {
        if (entry.ProjectPath != project.ProjectPath)
            continue;
        CppSQLite3Buffer where;
        where.format("%s=%d", kKey, entry.IDProject);
        if (!m_pDB->UpdateTable(kTable, columns(), values, where.text()))
            return -1;
        entry.ProjectName = project.ProjectName;
        entry.ProjectPath = project.ProjectPath;
        project.IDProject = entry.IDProject;
        return entry.IDProject;
    }
    if (!m_pDB->InsertIntoTable(kTable, columns(), values))
        return -1;
    project.IDProject = m_pDB->LastRowId();
    m_projects.push_back(project);
    return project.IDProject;
}

// Returns false for an id that is not in the list, without touching the database.
bool RecentProjects::DeleteRecentProject(int id)
{
    ReadFromDB();
    if (!m_pDB)
        return false;
    for (auto it = m_projects.begin(); it != m_projects.end(); ++it) {
        if (it->IDProject != id)
            continue;
        CppSQLite3Buffer sql;
        sql.format("DELETE FROM %s WHERE %s=%d", kTable, kKey, id);
        if (!m_pDB->ExecDML(sql.text()))
            return false;
        m_projects.erase(it);
        return true;
    }
    return false;
}

// A project saved again keeps its id, so the one dropped is the one first saved longest ago, not
// the one least recently used.
bool RecentProjects::DeleteOldest()
{
    ReadFromDB();
    if (m_projects.empty())
        return false;
    return DeleteRecentProject(m_projects.front().IDProject);
}
