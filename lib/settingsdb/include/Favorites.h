#pragma once
// Favourite places of each application under a nickname: local favourites (a
// path on this computer, TLocalFavorites), remote favourites (a folder on a
// stored server, TRemoteFavorites) and hybrid favourites (a pair of one local
// and one remote favourite, THybridFavorites).
//
// Each list holds this application's rows in the order the database returns
// them; saved new rows are appended. Names, paths and folders are compared
// whole, byte for byte; the first match wins. Deleting a local or remote
// favourite leaves the hybrid ones alone: the caller runs the clean-up hook.
//
// Main thread only; the objects read through the store's single cursor.

#include "SettsBase.h"

#include <string>
#include <vector>

class SharedSettsDB;

// The operating system a local path belongs to, as stored in the SO column.
// Other applications may store values not named here; they are kept as they are.
enum EOperativeSystem : int {
    EOS_Unknown = 0,
    EOS_Windows = 1,
    EOS_MacOS = 2,
    EOS_Linux = 3,
};

struct LocalFavorite {
    void Set(const std::string& nickName, const std::string& path, EOperativeSystem os)
    {
        NickName = nickName;
        Url = path;
        SO = os;
    }

    std::string NickName;
    std::string Url; // the local path
    EOperativeSystem SO = EOS_Unknown;
    int IDLocalFavorite = -1; // -1: not stored
};

struct RemoteFavorite {
    void Set(const std::string& nickName, const std::string& remoteFolder, int idServer)
    {
        NickName = nickName;
        RemoteFolder = remoteFolder;
        IDServer = idServer;
    }

    std::string NickName;
    std::string RemoteFolder;
    int IDServer = -1; // IDServer of TServers
    int IDRemoteFavorite = -1;
};

struct HybridFavorite {
    void Set(const std::string& nickName, int idLocalFavorite, int idRemoteFavorite)
    {
        NickName = nickName;
        IDLocalFavorite = idLocalFavorite;
        IDRemoteFavorite = idRemoteFavorite;
    }

    std::string NickName;
    int IDLocalFavorite = -1;
    int IDRemoteFavorite = -1;
    int IDHybridFavorite = -1;
};

// What the three lists share. Record describes its table (see Favorites.cpp).
template <class Record>
class FavoritesList : public SettsBase {
public:
    ~FavoritesList() override;

    void ReadFromDB();

protected:
    FavoritesList() = default;

    // The id of the row written, or -1 (nothing changes). An entry of that
    // name is updated (a save under the old name renames), else a row is
    // inserted and the favourite takes its id.
    int Save(const std::string& name, Record& favorite);
    bool Delete(const std::string& name);
    const Record* FindByName(const std::string& name);
    const Record* FindById(int id);
    // Deletes this application's rows whose column holds the id, then reads
    // the list again.
    bool DeleteRowsWith(const char* column, int id);

    bool m_loaded = false;
    std::vector<Record> m_list;
};

class LocalFavorites : public FavoritesList<LocalFavorite> {
public:
    static int GetSettingsType() { return 12; }

    int SaveLocalFavorite(const std::string& name, LocalFavorite& favorite)
    {
        return Save(name, favorite);
    }
    bool DeleteLocalFavorite(const std::string& name) { return Delete(name); }
    std::vector<LocalFavorite> GetLocalFavorites();
    LocalFavorite GetLocalFavoriteByName(const std::string& name);
    LocalFavorite GetLocalFavoriteById(int id);
    LocalFavorite GetLocalFavoriteByPath(const std::string& path);
    int GetLocalFavoritesCount();
    bool ExistsLocalFavorite(const std::string& name);
};

class RemoteFavorites : public FavoritesList<RemoteFavorite> {
public:
    static int GetSettingsType() { return 13; }

    int SaveRemoteFavorite(const std::string& name, RemoteFavorite& favorite)
    {
        return Save(name, favorite);
    }
    bool DeleteRemoteFavorite(const std::string& name) { return Delete(name); }
    std::vector<RemoteFavorite> GetRemoteFavorites();
    RemoteFavorite GetRemoteFavoriteByName(const std::string& name);
    RemoteFavorite GetRemoteFavoriteById(int id);
    // Both the server and the folder must match.
    RemoteFavorite GetRemoteFavoriteByServerPath(int idServer, const std::string& folder);
    int GetRemoteFavoritesCount();
    bool ExistsRemoteFavorite(const std::string& name);

    // Deletes this application's favourites on the server and reads again.
    bool OnDeleteServer(int idServer);
};

class HybridFavorites : public FavoritesList<HybridFavorite> {
public:
    static int GetSettingsType() { return 11; }

    int SaveHybridFavorite(const std::string& name, HybridFavorite& favorite)
    {
        return Save(name, favorite);
    }
    bool DeleteHybridFavorite(const std::string& name) { return Delete(name); }
    std::vector<HybridFavorite> GetHybridFavorites();
    HybridFavorite GetHybridFavoriteByName(const std::string& name);
    HybridFavorite GetHybridFavoriteById(int id);
    int GetHybridFavoritesCount();
    bool ExistsHybridFavorite(const std::string& name);

    // Delete this application's hybrid favourites that use the local (or
    // remote) favourite, then read again.
    bool OnDeleteLocalFav(int idLocalFavorite);
    bool OnDeleteRemoteFav(int idRemoteFavorite);
};
