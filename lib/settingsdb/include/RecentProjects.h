#pragma once
// The recently used projects of this application (table TRecentProjects), in
// the order of their ids: the first entry is the oldest one saved.

#include "SettsBase.h"

#include <string>
#include <vector>

class RecentProject {
public:
    void Set(const std::string& name, const std::string& path)
    {
        ProjectName = name;
        ProjectPath = path;
    }

    std::string ProjectName;
    std::string ProjectPath;
    int IDProject = -1;
};

class RecentProjects : public SettsBase {
public:
    RecentProjects() = default;
    ~RecentProjects() override;

    static int GetSettingsType() { return 15; }

    // The object's own list, not a copy.
    std::vector<RecentProject>& GetRecentProjects();
    int GetRecentProjectsCount();
    // A copy of the entry, or a new record (id -1) when there is none.
    RecentProject GetRecentProjectById(int id);
    // Updates the entry with the same path (byte for byte) or appends a new
    // one; the project takes the entry's id, which is returned. -1 when the
    // write failed (then nothing changes).
    int SaveRecentProject(RecentProject& project);
    bool DeleteRecentProject(int id);
    // Deletes the entry with the smallest id; false for an empty list.
    bool DeleteOldest();

    void ReadFromDB();

private:
    bool m_loaded = false;
    std::vector<RecentProject> m_projects;
};
