/*
 * Keeps three kinds of favorites in memory, each list holding one application's rows of its own
 * table. FavoritesList does the shared loading, saving, deleting and searching, while the Table
 * specializations supply the names, columns and row conversions for each record type. A list is
 * loaded on first use, and changes go to the database before the list follows. The three derived
 * classes hand out copies of records. Hybrid rows refer to local and remote favorites by key, and
 * the OnDelete methods remove rows by such a reference.
 */
#include "Favorites.h"

#include "CppSQLite3.h"
#include "SharedSettsDB.h"

namespace {

// How each record meets its table: the table, its key column, the columns of
// a write (IDApp, the two value columns, NickName), reading a row, and the
// values of a write.
template <class Record>
struct Table;

// values must list its fields in the order of columns. The key column is in neither, since the
// database assigns it on insert; read and id deal with it instead.
template <>
struct Table<LocalFavorite> {
    static constexpr const char* name = "TLocalFavorites";
    static constexpr const char* key = "IDLocalFavorite";
    static std::vector<std::string> columns() { return {"IDApp", "SO", "Url", "NickName"}; }
    static std::vector<std::string> values(int appId, const LocalFavorite& f)
    {
        return {IntToStr(appId), IntToStr(f.SO), f.Url, f.NickName};
    }
    // Expects an open query standing on a row; ReadFromDB moves the query on and closes it.
    static LocalFavorite read(SharedSettsDB& db)
    {
        LocalFavorite f;
        f.IDLocalFavorite = db.GetIntFieldQuery(key, 0);
        f.SO = static_cast<EOperativeSystem>(db.GetIntFieldQuery("SO", 0));
        f.Url = db.GetStringFieldQuery("Url", "");
        f.NickName = db.GetStringFieldQuery("NickName", "");
        return f;
    }
    // Save uses this writable form to set the key without knowing the field's name, which differs
    // for each record type.
    static int& id(LocalFavorite& f) { return f.IDLocalFavorite; }
    static int id(const LocalFavorite& f) { return f.IDLocalFavorite; }
};

// OnDeleteServer names the IDServer column in its own text, so renaming it here means changing it
// there too.
template <>
struct Table<RemoteFavorite> {
    static constexpr const char* name = "TRemoteFavorites";
    static constexpr const char* key = "IDRemoteFavorite";
    static std::vector<std::string> columns()
    {
        return {"IDApp", "IDServer", "RemoteFolder", "NickName"};
    }
    static std::vector<std::string> values(int appId, const RemoteFavorite& f)
    {
        return {IntToStr(appId), IntToStr(f.IDServer), f.RemoteFolder, f.NickName};
    }
    static RemoteFavorite read(SharedSettsDB& db)
    {
        RemoteFavorite f;
        f.IDRemoteFavorite = db.GetIntFieldQuery(key, 0);
        f.IDServer = db.GetIntFieldQuery("IDServer", 0);
        f.RemoteFolder = db.GetStringFieldQuery("RemoteFolder", "");
        f.NickName = db.GetStringFieldQuery("NickName", "");
        return f;
    }
    static int& id(RemoteFavorite& f) { return f.IDRemoteFavorite; }
    static int id(const RemoteFavorite& f) { return f.IDRemoteFavorite; }
};

// Holds the keys of a local and a remote favorite rather than their paths, so editing either side
// under the same key needs no change here.
template <>
struct Table<HybridFavorite> {
    static constexpr const char* name = "THybridFavorites";
    static constexpr const char* key = "IDHybridFavorite";
    static std::vector<std::string> columns()
    {
        return {"IDApp", "IDLocalFavorite", "IDRemoteFavorite", "NickName"};
    }
    static std::vector<std::string> values(int appId, const HybridFavorite& f)
    {
        return {IntToStr(appId), IntToStr(f.IDLocalFavorite), IntToStr(f.IDRemoteFavorite),
                f.NickName};
    }
    static HybridFavorite read(SharedSettsDB& db)
    {
        HybridFavorite f;
        f.IDHybridFavorite = db.GetIntFieldQuery(key, 0);
        f.IDLocalFavorite = db.GetIntFieldQuery("IDLocalFavorite", 0);
        f.IDRemoteFavorite = db.GetIntFieldQuery("IDRemoteFavorite", 0);
        f.NickName = db.GetStringFieldQuery("NickName", "");
        return f;
    }
    static int& id(HybridFavorite& f) { return f.IDHybridFavorite; }
    static int id(const HybridFavorite& f) { return f.IDHybridFavorite; }
};

// Copies the first match in list order, or returns a default record when nothing matches.
template <class Record, class Match>
Record firstOr(const std::vector<Record>& list, Match match)
{
    for (const Record& r : list) {
        if (match(r))
            return r;
    }
    return Record();
}

} // namespace

// ---------------------------------------------------------------------------
// FavoritesList

template <class Record>
FavoritesList<Record>::~FavoritesList()
{
    m_list.clear();
}

template <class Record>
void FavoritesList<Record>::ReadFromDB()
{
    using T = Table<Record>;
    if (m_loaded || !m_pDB)
        return;
    // A reload starts from an empty list; otherwise rows already held would appear twice. If the
    // query then fails, m_loaded stays false and the next call tries again.
    m_list.clear();
    CppSQLite3Buffer sql;
    sql.format("SELECT * FROM %s WHERE %s=%d", T::name, "IDApp", m_appId);
    if (!m_pDB->ExecQuery(T::name, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        m_list.push_back(T::read(*m_pDB));
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

// Overwrites the first entry whose NickName equals name, or inserts a new row when there is none.
// The stored nickname comes from the record: saving under "old" a record named "new" renames the
// entry. Returns the row key, or -1 on failure, which leaves the list as it was.
template <class Record>
int FavoritesList<Record>::Save(const std::string& name, Record& favorite)
{
    using T = Table<Record>;
    ReadFromDB();
    if (!m_pDB)
        return -1;
    const std::vector<std::string> values = T::values(m_appId, favorite);
    for (Record& entry : m_list) {
        if (entry.NickName != name)
            continue;
        CppSQLite3Buffer where;
        where.format("%s=%d", T::key, T::id(entry));
        if (!m_pDB->UpdateTable(T::name, T::columns(), values, where.text()))
            return -1;
        // The caller's record may carry a different key, so the row's own key is put back after
        // the assignment.
        const int id = T::id(entry);
        entry = favorite;
        T::id(entry) = id;
        return id;
    }
    if (!m_pDB->InsertIntoTable(T::name, T::columns(), values))
        return -1;
    // Set before the record is copied into the list, so both the caller's record and the list
    // entry know their row.
    T::id(favorite) = m_pDB->LastRowId();
    m_list.push_back(favorite);
    return T::id(favorite);
}

// Removes the first entry of that name, and returns false when there is none or the database
// refuses.
template <class Record>
bool FavoritesList<Record>::Delete(const std::string& name)
{
    using T = Table<Record>;
    ReadFromDB();
    if (!m_pDB)
        return false;
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if (it->NickName != name)
            continue;
        CppSQLite3Buffer sql;
        sql.format("DELETE FROM %s WHERE %s=%d", T::name, T::key, T::id(*it));
        if (!m_pDB->ExecDML(sql.text()))
            return false;
        // erase invalidates the iterator, so the loop must not continue after it.
        m_list.erase(it);
        return true;
    }
    return false;
}

// The pointer leads into m_list and lasts only until the list changes through Save, Delete or a
// reload. The callers below copy the record or test for null at once.
template <class Record>
const Record* FavoritesList<Record>::FindByName(const std::string& name)
{
    ReadFromDB();
    for (const Record& r : m_list) {
        if (r.NickName == name)
            return &r;
    }
    return nullptr;
}

template <class Record>
const Record* FavoritesList<Record>::FindById(int id)
{
    ReadFromDB();
    for (const Record& r : m_list) {
        if (Table<Record>::id(r) == id)
            return &r;
    }
    return nullptr;
}

// Deletes this application's rows whose column holds id. The column name goes into the SQL text as
// it is, so pass a literal column name, as the callers do.
template <class Record>
bool FavoritesList<Record>::DeleteRowsWith(const char* column, int id)
{
    if (!m_pDB)
        return false;
    CppSQLite3Buffer sql;
    sql.format("DELETE FROM %s WHERE %s=%d AND %s=%d", Table<Record>::name, "IDApp", m_appId,
               column, id);
    if (!m_pDB->ExecDML(sql.text()))
        return false;
    // The deleted rows are not picked out of the list one by one; reading the table again brings
    // the list into line.
    m_loaded = false;
    ReadFromDB();
    return true;
}

// The member templates are defined in this source file, so other files can link only to the types
// instantiated here. A new record type needs its own line and a Table specialization.
template class FavoritesList<LocalFavorite>;
template class FavoritesList<RemoteFavorite>;
template class FavoritesList<HybridFavorite>;

// ---------------------------------------------------------------------------
// LocalFavorites

std::vector<LocalFavorite> LocalFavorites::GetLocalFavorites()
{
    ReadFromDB();
    return m_list;
}

// A miss returns a default record; ExistsLocalFavorite tells the two cases apart.
LocalFavorite LocalFavorites::GetLocalFavoriteByName(const std::string& name)
{
    const LocalFavorite* f = FindByName(name);
    return f ? *f : LocalFavorite();
}

LocalFavorite LocalFavorites::GetLocalFavoriteById(int id)
{
    const LocalFavorite* f = FindById(id);
    return f ? *f : LocalFavorite();
}

// The comparison is exact, so "/a" and "/a/" are different paths. If several entries share a path,
// the first one wins.
LocalFavorite LocalFavorites::GetLocalFavoriteByPath(const std::string& path)
{
    ReadFromDB();
    return firstOr(m_list, [&path](const LocalFavorite& f) { return f.Url == path; });
}

int LocalFavorites::GetLocalFavoritesCount()
{
    ReadFromDB();
    return static_cast<int>(m_list.size());
}

bool LocalFavorites::ExistsLocalFavorite(const std::string& name)
{
    return FindByName(name) != nullptr;
}

// ---------------------------------------------------------------------------
// RemoteFavorites

std::vector<RemoteFavorite> RemoteFavorites::GetRemoteFavorites()
{
    ReadFromDB();
    return m_list;
}

RemoteFavorite RemoteFavorites::GetRemoteFavoriteByName(const std::string& name)
{
    const RemoteFavorite* f = FindByName(name);
    return f ? *f : RemoteFavorite();
}

RemoteFavorite RemoteFavorites::GetRemoteFavoriteById(int id)
{
    const RemoteFavorite* f = FindById(id);
    return f ? *f : RemoteFavorite();
}

// Both parts must match, since the same folder name can occur on several servers.
RemoteFavorite RemoteFavorites::GetRemoteFavoriteByServerPath(int idServer,
                                                              const std::string& folder)
{
    ReadFromDB();
    return firstOr(m_list, [idServer, &folder](const RemoteFavorite& f) {
        return f.IDServer == idServer && f.RemoteFolder == folder;
    });
}

int RemoteFavorites::GetRemoteFavoritesCount()
{
    ReadFromDB();
    return static_cast<int>(m_list.size());
}

bool RemoteFavorites::ExistsRemoteFavorite(const std::string& name)
{
    return FindByName(name) != nullptr;
}

// Touches the remote table only. Hybrid rows that point at the removed favorites go through
// OnDeleteRemoteFav, which needs their keys, so collect those before calling this.
bool RemoteFavorites::OnDeleteServer(int idServer)
{
    return DeleteRowsWith("IDServer", idServer);
}

// ---------------------------------------------------------------------------
// HybridFavorites

std::vector<HybridFavorite> HybridFavorites::GetHybridFavorites()
{
    ReadFromDB();
    return m_list;
}

HybridFavorite HybridFavorites::GetHybridFavoriteByName(const std::string& name)
{
    const HybridFavorite* f = FindByName(name);
    return f ? *f : HybridFavorite();
}

HybridFavorite HybridFavorites::GetHybridFavoriteById(int id)
{
    const HybridFavorite* f = FindById(id);
    return f ? *f : HybridFavorite();
}

// Loading first matters, because a fresh object would otherwise report 0.
int HybridFavorites::GetHybridFavoritesCount()
{
    ReadFromDB();
    return static_cast<int>(m_list.size());
}

bool HybridFavorites::ExistsHybridFavorite(const std::string& name)
{
    return FindByName(name) != nullptr;
}

// Takes the key, not the nickname: 7 removes this application's hybrid rows with IDLocalFavorite
// 7, whatever their remote side is.
bool HybridFavorites::OnDeleteLocalFav(int idLocalFavorite)
{
    return DeleteRowsWith("IDLocalFavorite", idLocalFavorite);
}

bool HybridFavorites::OnDeleteRemoteFav(int idRemoteFavorite)
{
    return DeleteRowsWith("IDRemoteFavorite", idRemoteFavorite);
}
