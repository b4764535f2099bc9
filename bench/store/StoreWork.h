#pragma once
// The work of the settings store benchmark: program settings and server
// records to write, change and read, and the statements the store runs for
// each step written out as scripts for the sqlite3 command line.
//
// The scripts repeat the store's statements text for text (values quoted
// with %Q, as the store quotes them; the password column already encrypted
// under the database's column key, which is deterministic), and in the same
// transactions: the program settings one statement at a time, each its own
// transaction, as ExtraSettings writes them; the server list in one
// immediate transaction, as ServersInfo writes it.

#include "ServersInfo.h"
#include "SharedSettsDB.h"

#include <string>
#include <vector>

class CEncrypter2;

namespace bench {

struct SettingValue {
    std::string name;
    std::string value; // as stored: integers as decimal text
    EDataType format = EDT_TEXT;
};

struct StoreWork {
    std::vector<SettingValue> settings; // first written
    std::vector<SettingValue> changed;  // the same names, other values
    ServersList servers;                // new records (IDServer -1)
};

// `records` program settings and as many server records, pseudo-random but
// the same on every run.
StoreWork makeStoreWork(size_t records);

// The servers as changed by the update step, with the ids they were stored
// under (firstId, firstId + 1, ...).
ServersList changedServers(const ServersList& servers, int firstId);

// Scripts for `sqlite3 -batch -bail`: the store's statements of each step.
// Ids are those the store's rows get on the same database: one more than
// the largest stored id, row by row.
std::string insertSettingsScript(const StoreWork& work, int appId);
std::string updateSettingsScript(const StoreWork& work, int appId, int firstId);
std::string readSettingsScript(int appId);
std::string insertServersScript(const ServersList& servers, int appId, int firstId,
                                const CEncrypter2& cipher);
std::string updateServersScript(const ServersList& servers, int appId, const CEncrypter2& cipher);
std::string readServersScript(int appId);

// The rows as the scripts' reads and the integrity dumps print them: fields
// separated by 0x1F, rows ended by 0x1E.
constexpr char kFieldEnd = '\x1f';
constexpr char kRowEnd = '\x1e';
// The dot-command that makes the shell print that way.
std::string separatorsCommand();

} // namespace bench
