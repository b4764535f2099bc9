/*
 * Holds a settings database either opened here and deleted with the object, or borrowed from a
 * caller who must keep it alive meanwhile.
 */
#include "SettsBase.h"

#include "SharedSettsDB.h"

SettsBase::~SettsBase()
{
    ReleaseDB();
}

void SettsBase::ReleaseDB()
{
    if (m_ownsDB)
        delete m_pDB;
    m_pDB = nullptr;
    m_ownsDB = false;
}

bool SettsBase::OpenDB(const std::string& path)
{
    ReleaseDB();
    m_pDB = new SharedSettsDB();
    m_ownsDB = true;
    return m_pDB->Init(path);
}

void SettsBase::OpenDB(SharedSettsDB* db, int appId)
{
    ReleaseDB();
    m_pDB = db;
    m_appId = appId;
}
