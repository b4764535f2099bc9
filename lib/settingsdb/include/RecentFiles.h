#pragma once
// Per-application records of the maker's applications:
//  - RecentFiles: recently used files (TRecentFiles), in the order of their ids;
//  - TemplatesInfo: named pieces of code with a description (TTemplates);
//  - WindowsInfo: positions and sizes of windows by identifier (tWindows).
// Each object reads its table once and writes every change at once.
//
// Main thread only; the objects read through the store's single cursor.

#include "SettsBase.h"
#include "SharedSettsDB.h"

#include <map>
#include <string>
#include <vector>

class RecentFile {
public:
    // Stores the three values; the address of a remote entry (remote flag 1
    // or more) loses the credentials in front of the host: everything of its
    // authority up to the last "@" there (a password may hold "@").
    void Set(const std::string& toShow, const std::string& toOpen, int isRemote);

    // The address without credentials, as Set keeps it.
    static std::string WithoutCredentials(const std::string& toOpen, int isRemote);

    std::string ToShow;
    std::string ToOpen;
    int IsRemote = -1; // 1 or more: a file on a server
    int IDRecent = -1;
};

class RecentFiles : public SettsBase {
public:
    RecentFiles() = default;
    ~RecentFiles() override;

    static int GetSettingsType() { return 14; }

    void ReadFromDB();
    // Updates the entry with the same text shown, else inserts; the id of the
    // row written, or -1. A remote address is stored without credentials.
    int SaveRecentFile(RecentFile& file);
    bool DeleteRecentFile(int id);
    // The cached list, valid until the next change.
    const std::vector<RecentFile>& GetRecentFiles();
    RecentFile GetRecentFileById(int id);
    int GetRecentFilesCount();
    // Deletes the entry of the lowest id; false for an empty list.
    bool DeleteOldest();

private:
    bool m_loaded = false;
    std::vector<RecentFile> m_files;
};

class TemplateInfo {
public:
    void Set(const std::string& name, const std::string& description, const std::string& code,
             EDataType codeType)
    {
        TemplateName = name;
        Description = description;
        Code = code;
        CodeType = codeType;
    }

    std::string TemplateName;
    std::string Description;
    std::string Code;
    EDataType CodeType = EDT_INTEGER;
    int IDTemplate = -1;
};

class TemplatesInfo : public SettsBase {
public:
    TemplatesInfo() = default;
    ~TemplatesInfo() override;

    static int GetSettingsType() { return 16; }

    void ReadFromDB();
    // Updates the entry of the record's id, else inserts (a fresh record
    // always inserts); the id of the row written, or -1.
    int SaveTemplateInfo(TemplateInfo& info);
    bool DeleteTemplateInfo(int id);
    const std::vector<TemplateInfo>& GetTemplatesInfo();
    TemplateInfo GetTemplateInfoById(int id);

private:
    bool m_loaded = false;
    std::vector<TemplateInfo> m_templates;
};

class WindowInfo {
public:
    void Set(int id, int top, int left, int w, int h)
    {
        wxID = id;
        topPos = top;
        leftPos = left;
        width = w;
        height = h;
    }

    int wxID = -1;
    int topPos = 0;
    int leftPos = 0;
    int width = 0;
    int height = 0;
    int IDWin = -1;
};

class WindowsInfo : public SettsBase {
public:
    WindowsInfo() = default;
    ~WindowsInfo() override;

    static int GetSettingsType() { return 17; }

    void ReadFromDB();
    // Updates the row of the record's window identifier, else inserts.
    bool SaveWindowInfo(WindowInfo& info);
    // The cached entry, valid until it is deleted; null when none.
    WindowInfo* GetWindowInfoByWinId(int wxId);
    bool DeleteWindowInfo(int wxId);

private:
    bool m_loaded = false;
    std::map<int, WindowInfo> m_windows;
};
