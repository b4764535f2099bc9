/*
 * Makes repeatable settings and server records and turns them into SQL text for the SQLite shell:
 * scripts that insert them, update them and read them back. Fixed seeds drive the random values,
 * so the same record count gives the same records on each run. Column names and values are paired
 * by position, so their lists must keep the same order. Updates find their rows by id, counted up
 * from a first id the caller passes, which holds only if the rows were numbered in list order. No
 * database is opened here; the scripts are returned as strings.
 */
#include "StoreWork.h"

#include "BenchFiles.h"
#include "CppSQLite3.h"
#include "Encrypter2.h"

namespace bench {

namespace {

// Printable text with quotes (which %Q doubles), a few bytes of UTF-8 and
// none of the two separators of the shell's output.
const std::string kTextAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;-_/'\"()[]|";

// About one text in eight gets five more bytes, so a result can be longer than `high`. Each call
// also advances the shared generator, so an added or moved call changes the values made after it.
std::string mixedText(PseudoRandom& random, size_t low, size_t high)
{
    std::string text = random.text(random.between(low, high), kTextAlphabet);
    if (random.next() % 8 == 0)
        text += "\xc3\xa9t\xc3\xa9"; // "été"
    return text;
}

std::string number(int value)
{
    return std::to_string(value);
}

std::string settingValue(PseudoRandom& random, EDataType format)
{
    return format == EDT_INTEGER ? number(static_cast<int>(random.next() % 100000))
                                 : mixedText(random, 4, 60);
}

// The server columns in the order the store writes them.
const char* const kServerColumns[] = {
    "IDServer", "IDApp",       "ServerName", "Url",        "ServerUser",  "ServerPass",
    "Protocol", "localDir",    "remoteDir",  "port",       "connections", "comment",
    "IDProxy",  "PassiveMode", "ModDateSet", "ModDateGet", "CurlSwitches"};

// The values must stay in the order of kServerColumns, since the statements match the two by
// index. An IDApp of -1 is replaced by `appId`. The password is encrypted while the script is
// built, so running the script includes no encryption.
std::vector<std::string> serverValues(const ServerInfo& s, int appId, const CEncrypter2& cipher)
{
    return {number(s.IDServer),
            number(s.IDApp == -1 ? appId : s.IDApp),
            s.ServerName,
            s.Url,
            s.ServerUser,
            cipher.Encrypt(s.ServerPass),
            number(s.Protocol),
            s.localDir,
            s.remoteDir,
            number(s.port),
            number(s.connections),
            s.comment,
            number(s.IDProxy),
            number(s.PassiveMode ? 1 : 0),
            number(s.ModDateSet ? 1 : 0),
            number(s.ModDateGet ? 1 : 0),
            number(s.CurlSwitches)};
}

std::string quoted(const std::string& value)
{
    // %Q adds the surrounding single quotes and doubles those inside: it's becomes 'it''s'. The
    // returned string is copied out before the buffer that holds the formatted text goes away.
    CppSQLite3Buffer buffer;
    return buffer.format("%Q", value.c_str());
}

// "INSERT INTO t (a,b) VALUES ('1','x')", as SharedSettsDB::InsertIntoTable.
std::string insertStatement(const char* table, const std::vector<std::string>& columns,
                            const std::vector<std::string>& values)
{
    std::string columnPart = "(";
    std::string valuePart = "(";
    // The last column closes both brackets, so the list must not be empty, and `values` needs at
    // least as many entries as `columns`.
    for (size_t i = 0; i < columns.size(); ++i) {
        const char* separator = i + 1 < columns.size() ? "," : ")";
        columnPart += columns[i] + separator;
        valuePart += quoted(values[i]) + separator;
    }
    return std::string("INSERT INTO ") + table + " " + columnPart + " VALUES " + valuePart + ";\n";
}

// "UPDATE t SET a='1',b='x' WHERE c", as SharedSettsDB::UpdateTable.
std::string updateStatement(const char* table, const std::vector<std::string>& columns,
                            const std::vector<std::string>& values, const std::string& condition)
{
    // Values are quoted, but `condition` goes in as it stands, so it must already be valid SQL.
    std::string setPart;
    for (size_t i = 0; i < columns.size(); ++i)
        setPart += (i > 0 ? "," : "") + columns[i] + "=" + quoted(values[i]);
    return std::string("UPDATE ") + table + " SET " + setPart + " WHERE " + condition + ";\n";
}

const std::vector<std::string> kSettingColumns = {"IDApp", "ESName", "ESValue", "ESFormat"};

std::vector<std::string> serverColumns()
{
    return std::vector<std::string>(std::begin(kServerColumns), std::end(kServerColumns));
}

// The first statements of every server list write: the transaction and the
// rows the list replaces.
const char* const kServerListStart =
    "BEGIN IMMEDIATE TRANSACTION;\n"
    "SELECT IDServer, IDApp, UsesCommonServers FROM TServers JOIN TApplications USING( IDApp "
    ");\n";

} // namespace

std::string separatorsCommand()
{
    // The shell receives \037 and \036 and reads them as octal for the bytes 31 (between columns)
    // and 30 (between rows). Its default column separator, |, can occur in the generated texts and
    // would split a value in two.
    return ".separator \"\\037\" \"\\036\"\n";
}

StoreWork makeStoreWork(size_t records)
{
    StoreWork work;
    PseudoRandom random(2510);
    for (size_t i = 0; i < records; ++i) {
        SettingValue setting;
        setting.name = "bench.setting." + number(static_cast<int>(i));
        // A quarter of them numbers, as the preferences' switches are.
        setting.format = i % 4 == 0 ? EDT_INTEGER : EDT_TEXT;
        setting.value = settingValue(random, setting.format);
        // The copy keeps name and format, so entry i of `changed` is the new value for entry i of
        // `settings`.
        SettingValue changed = setting;
        changed.value = settingValue(random, setting.format);
        // Every update must really alter its row: if 42 is drawn twice, the second becomes 421.
        if (changed.value == setting.value)
            changed.value += "1";
        work.settings.push_back(setting);
        work.changed.push_back(changed);
    }
    for (size_t i = 0; i < records; ++i) {
        const std::string n = number(static_cast<int>(i));
        ServerInfo s;
        s.ServerName = "server " + n + " " + mixedText(random, 2, 20);
        s.Protocol = static_cast<int>(i % 8);
        s.Url = "ftp://host" + n + ".example.com";
        s.ServerUser = random.text(random.between(4, 16), kTextAlphabet);
        s.ServerPass = random.text(random.between(8, 24), kTextAlphabet);
        s.localDir = "/home/user/sites/site " + n;
        s.remoteDir = "/www/site" + n;
        // The ports repeat in threes: records 0, 1 and 2 get 21, 22 and 990, and record 3 gets 21
        // again.
        s.port = i % 3 == 0 ? 21 : i % 3 == 1 ? 22 : 990;
        s.connections = static_cast<int>(1 + i % 4);
        s.comment = mixedText(random, 10, 80);
        s.PassiveMode = i % 2 == 0;
        s.ModDateSet = i % 3 == 0;
        s.ModDateGet = i % 5 == 0;
        s.CurlSwitches = static_cast<int>(i % 2);
        work.servers.push_back(s);
    }
    return work;
}

ServersList changedServers(const ServersList& servers, int firstId)
{
    ServersList changed = servers;
    PseudoRandom random(2511);
    for (size_t i = 0; i < changed.size(); ++i) {
        ServerInfo& s = changed[i];
        // Ids run on from `firstId` in list order: with 5, the third server gets 7. They must be
        // those the rows were inserted with, as updateServersScript selects by them.
        s.IDServer = firstId + static_cast<int>(i);
        s.ServerPass = random.text(random.between(8, 24), kTextAlphabet);
        s.comment = mixedText(random, 10, 80);
        s.port += 1000;
    }
    return changed;
}

// The row id is left to the database. The script opens no transaction, so unless the caller wraps
// it, SQLite commits each insert separately.
std::string insertSettingsScript(const StoreWork& work, int appId)
{
    std::string script;
    for (const SettingValue& s : work.settings)
        script += insertStatement("TExtraSettings", kSettingColumns,
                                  {number(appId), s.name, s.value, number(s.format)});
    return script;
}

// Entry i goes to row firstId + i, so with a first id of 101 the third setting updates row 103.
// This needs the inserted rows to have consecutive ids in the order of the settings.
std::string updateSettingsScript(const StoreWork& work, int appId, int firstId)
{
    std::string script;
    for (size_t i = 0; i < work.changed.size(); ++i) {
        const SettingValue& s = work.changed[i];
        script += updateStatement("TExtraSettings", kSettingColumns,
                                  {number(appId), s.name, s.value, number(s.format)},
                                  "IDExtraSettings=" + number(firstId + static_cast<int>(i)));
    }
    return script;
}

std::string readSettingsScript(int appId)
{
    return separatorsCommand() + "SELECT * FROM TExtraSettings WHERE IDApp=" + number(appId) +
           ";\n";
}

std::string insertServersScript(const ServersList& servers, int appId, int firstId,
                                const CEncrypter2& cipher)
{
    std::string script = kServerListStart;
    for (size_t i = 0; i < servers.size(); ++i) {
        // A copy takes the id, which leaves the caller's list as it was. The id comes from
        // `firstId` and the position; the result of the MAX query is not used for it.
        ServerInfo s = servers[i];
        s.IDServer = firstId + static_cast<int>(i);
        script += "SELECT IFNULL(MAX(IDServer), 0) FROM TServers;\n";
        script += insertStatement("TServers", serverColumns(), serverValues(s, appId, cipher));
    }
    return script + "COMMIT TRANSACTION;\n";
}

// Each server must already carry the id of its row, as changedServers sets it. An empty list still
// gives a complete transaction, with the opening query and the commit.
std::string updateServersScript(const ServersList& servers, int appId, const CEncrypter2& cipher)
{
    std::string script = kServerListStart;
    for (const ServerInfo& s : servers)
        script += updateStatement("TServers", serverColumns(), serverValues(s, appId, cipher),
                                  "IDServer=" + number(s.IDServer));
    return script + "COMMIT TRANSACTION;\n";
}

std::string readServersScript(int appId)
{
    // Servers of other applications are returned too where UsesCommonServers shares a bit with 68.
    // The separators have to be set before the query, as they apply only to output that follows.
    return separatorsCommand() +
           "SELECT TServers.*, UsesCommonServers FROM TServers JOIN TApplications USING( IDApp "
           ") WHERE IDApp = " +
           number(appId) + " OR (UsesCommonServers & 68);\n";
}

} // namespace bench
