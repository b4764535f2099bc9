#pragma once
// The base of every record class of the settings store: binds the object to
// an open settings database and to the application whose rows it reads.

#include <string>

class SharedSettsDB;

class SettsBase {
public:
    SettsBase() = default;
    virtual ~SettsBase();

    SettsBase(const SettsBase&) = delete;
    SettsBase& operator=(const SettsBase&) = delete;

    // Opens a database of this object's own on the file (deleted with the
    // object); the application id stays as it was. False when it did not open.
    bool OpenDB(const std::string& path);
    // Binds to an open database without owning it. Every object that
    // SettingsHelper::GetInfo hands out is bound this way.
    void OpenDB(SharedSettsDB* db, int appId);

    SharedSettsDB* GetDB() const { return m_pDB; }
    int GetAppID() const { return m_appId; }

protected:
    SharedSettsDB* m_pDB = nullptr;
    bool m_ownsDB = false;
    int m_appId = -1;

private:
    void ReleaseDB();
};
