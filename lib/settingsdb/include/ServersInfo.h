#pragma once
// Stored server connections (FTP, SFTP, FTPS, HTTP and hosting-service
// accounts) of the table TServers, shared between the maker's applications
// through the UsesCommonServers bits of TApplications: a row of another
// application is read when its owner's value has a bit of 0x44 set.

#include "SettsBase.h"

#include <string>
#include <vector>

class ServerInfo {
public:
    ServerInfo() = default;
    // A copy starts without the alternate password.
    ServerInfo(const ServerInfo& other);
    ServerInfo(ServerInfo&& other) = default;
    // Assignment carries every field, the alternate password included.
    ServerInfo& operator=(const ServerInfo& other) = default;
    ServerInfo& operator=(ServerInfo&& other) = default;

    // Sets or clears the insecure switch (bit 0 of CurlSwitches); returns the
    // new CurlSwitches.
    int SetInsecureSwitch(bool on);
    // 0 or 1.
    int GetInsecureSwitch() const;

    int IDServer = -1; // -1: not stored yet
    std::string ServerName = "Enter a nickname for this server";
    std::string Url;
    std::string ServerUser;
    std::string ServerPass;
    // Kept in memory only; stands in for an empty ServerPass wherever a
    // password is written or compared.
    std::string AlternatePass;
    int Protocol = 0; // an EFtpWorkerProtocols value
    std::string localDir;
    std::string remoteDir;
    int port = 21;
    int connections = 1;
    std::string comment = "Insert a comment about the server here";
    int IDProxy = -1;
    bool PassiveMode = false;
    bool ModDateSet = false;
    bool ModDateGet = false;
    // Set when reading a row of another application that shares its servers
    // but lets nobody else change them (no bit of 0x33 in its value).
    bool IsForeign = false;
    int IDApp = -1; // written as this application's id while -1
    int CurlSwitches = 0;
};

using ServersList = std::vector<ServerInfo>;

class ServersInfo : public SettsBase {
public:
    ServersInfo() = default;
    ~ServersInfo() override;

    static int GetSettingsType() { return 7; }

    // With reread, throws away what was not written and reads again. A copy:
    // its records start without alternate passwords.
    ServersList GetServerList(bool reread);
    // Replaces the in-memory list and writes it; see WriteToDB.
    bool SetServerList(const ServersList& servers);

    void ReadFromDB();
    // Writes the in-memory list back in one immediate transaction: rows of
    // this application and of sharing ones that are no longer listed are
    // deleted, listed ones rewritten, new records (IDServer -1) inserted with
    // one more than the largest stored id. The first failing statement rolls
    // everything back and gives false; records that got an id in this call go
    // back to -1 then.
    bool WriteToDB();

    // Case-sensitive, byte for byte.
    bool ServerExists(const std::string& name);
    bool GetServerById(int id, ServerInfo& server);
    // The found record, or a new one.
    ServerInfo GetServerById(int id);
    bool GetServerByName(const std::string& name, ServerInfo& server);
    ServerInfo GetServerByName(const std::string& name);
    // Replaces the in-memory record with the same IDServer and writes the
    // list; false, and nothing written, when there is none.
    bool UpdateServer(const ServerInfo& server);
    void RefreshServers();
    int GetServerCount();

    // The 17 column values of a record, in the column order of the writes.
    void UpdateValuesList(std::vector<std::string>& values, const ServerInfo& server) const;

private:
    bool m_loaded = false;
    ServersList m_servers;
};
