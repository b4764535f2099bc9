// The settings store benchmark: program settings and server records
// written, changed and read through the project's store (ExtraSettings and
// ServersInfo over SharedSettsDB, on a real SQLite file) against the same
// statements through the sqlite3 command line, on a copy of the same
// database, alternating run by run. The table gives the wall times (min,
// median, max), our median over the shell's, and whether both left the same
// rows (writes) or read the same rows (reads).
//
//   bench_store [--runs N] [--records N] [--only settings,servers]
//
// It prints figures; it passes or fails on nothing but a broken setup.

#include "BenchFiles.h"
#include "BenchProgram.h"
#include "BenchRuns.h"
#include "BenchTable.h"
#include "Encrypter2.h"
#include "ExtraSettings.h"
#include "QVSettingsHelper.h"
#include "ServersInfo.h"
#include "StoreWork.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace bench;

namespace {

// A full path, because runTimed hands it to posix_spawn, which does not search PATH; main tests it
// before it sets anything up.
const char* const kSqlite = "/usr/bin/sqlite3";
const char* const kAppName = "Quorvel bench";
const char* const kAppVersion = "2.10";
const std::string kSeed = QUORVEL_BUILD_RESOURCES "/SharedSettings.tws";

// The defaults hold for each option left off the command line. Arguments refuses numbers below 1,
// so the code after it can rely on at least one run and one record.
struct Options {
    int runs = 3;
    size_t records = 10000;
    std::set<std::string> only = {"settings", "servers"};
};

// Our side of one run: the store opened on its copy as the application
// opens it, and the record objects the steps share.
struct OurStore {
    // Declared first so that it is destroyed last: settings, servers and settingsRead are opened
    // on the database pointer taken from it.
    QVSettingsHelper helper;
    SharedSettsDB* db = nullptr;
    int appId = -1;
    // The application keeps one object of each for its whole run: the writes
    // go through the same one; the reads get fresh ones, which read the
    // table as a new start does.
    ExtraSettings settings;
    ServersInfo servers;
    // What the read steps read, kept for the comparison after the clock.
    std::unique_ptr<ExtraSettings> settingsRead;
    size_t settingsFound = 0;
    ServersList serversRead;
};

// The numbers of one database the scripts need.
struct Layout {
    // Read once from the base file and good for every run, because each run starts from a new copy
    // of that file. The store takes its application id from its own helper, and the two ids must
    // agree for the rows to compare equal.
    int appId = -1;
    int firstSettingId = 1;
    int firstServerId = 1;
    std::string columnKey;
};

std::string field(const std::string& text)
{
    return text + kFieldEnd;
}

// Builds the rows the store read in the shape of the shell's output. A setting with id 7 of
// application 2 becomes 7, 0x1F, 2, 0x1F, name, 0x1F, value, 0x1F, format, 0x1E; the last value
// has no separator after it.
std::string settingsRows(ExtraSettings& reader, int appId)
{
    // The map sorts the rows by id, whatever order GetProgramSettings hands them out in; whole
    // strings are compared later, so the order counts.
    std::map<int, std::string> byId;
    for (const auto& [name, data] : reader.GetProgramSettings())
        byId[data.id] = field(std::to_string(data.id)) + field(std::to_string(appId)) +
                        field(name) + field(data.value) + std::to_string(data.format);
    std::string rows;
    for (const auto& [id, row] : byId)
        rows += row + kRowEnd;
    return rows;
}

// The shell prints the encrypted column; the store hands out the plain
// password. The column cipher is deterministic, so ours is encrypted again.
std::string serverRows(const ServersList& list, const CEncrypter2& cipher)
{
    std::string rows;
    // The list is not sorted here, so the comparison also fails when the store returns the right
    // records in another order than the shell's SELECT. The fields have to follow the column order
    // of that SELECT.
    for (const ServerInfo& s : list) {
        const auto n = [](int value) { return field(std::to_string(value)); };
        rows += n(s.IDServer) + n(s.IDApp) + field(s.ServerName) + field(s.Url) +
                field(s.ServerUser) + field(cipher.Encrypt(s.ServerPass)) + n(s.Protocol) +
                field(s.localDir) + field(s.remoteDir) + n(s.port) + n(s.connections) +
                field(s.comment) + n(s.IDProxy) + n(s.PassiveMode) + n(s.ModDateSet) +
                n(s.ModDateGet) + std::to_string(s.CurlSwitches) + kRowEnd;
    }
    return rows;
}

// The shell's read of servers carries the owner's sharing value last; the
// store keeps it in no field of the record.
std::string withoutLastField(const std::string& rows)
{
    std::string out;
    size_t start = 0;
    while (start < rows.size()) {
        size_t end = rows.find(kRowEnd, start);
        if (end == std::string::npos)
            end = rows.size();
        const std::string row = rows.substr(start, end - start);
        // A row of 5, 0x1F, name, 0x1F, 1, 0x1E becomes 5, 0x1F, name, 0x1E. In a row without a
        // separator rfind gives npos, and substr then keeps the whole row.
        out += row.substr(0, row.rfind(kFieldEnd)) + kRowEnd;
        start = end + 1;
    }
    return out;
}

// What main compares after a step: Tables dumps both database files, the other two match the
// records the store kept against the shell's printed output.
enum class Check { Tables, ReadSettings, ReadServers };

// One row of the result table. Of our side only run is under the clock; script builds the text for
// the shell before either side starts.
struct Step {
    const char* group; // --only
    std::string task;
    const char* ours;
    const char* reference;
    Check check;
    std::function<void(OurStore&)> run;               // timed
    std::function<std::string(const Layout&)> script; // for the shell
};

// The rows a read step read, as the shell prints them.
std::string rowsRead(const OurStore& store, Check check, size_t expected, const CEncrypter2& cipher)
{
    if (check == Check::ReadServers)
        return serverRows(store.serversRead, cipher);
    // The rows come from what the reader holds, whether or not the lookups by name worked. A short
    // count therefore adds text after the last row end, which makes the comparison with the
    // shell's output fail.
    std::string rows = settingsRows(*store.settingsRead, store.appId);
    if (store.settingsFound != expected)
        rows += "(some settings were missing)";
    return rows;
}

// `changed` is the server list of the change step, with the ids the add
// step gives the records.
std::vector<Step> steps(const StoreWork& work, const ServersList& changed,
                        const CEncrypter2& cipher, size_t records)
{
    // The lambdas keep references to work, changed and cipher, so these must outlive the steps;
    // main holds all three until it ends. Within a group the order matters: the change step
    // updates the rows the add step made, and the read step looks for the changed values.
    const std::string n = std::to_string(records);
    return {
        {"settings", "program settings: add " + n, "ExtraSettings::SetProgramSetting",
         "sqlite3, INSERT each", Check::Tables,
         [&work](OurStore& store) {
             for (const SettingValue& s : work.settings)
                 store.settings.SetProgramSetting(s.name, s.value, s.format);
         },
         [&work](const Layout& layout) { return insertSettingsScript(work, layout.appId); }},
        {"settings", "program settings: change " + n, "ExtraSettings::SetProgramSetting",
         "sqlite3, UPDATE each", Check::Tables,
         [&work](OurStore& store) {
             for (const SettingValue& s : work.changed)
                 store.settings.SetProgramSetting(s.name, s.value, s.format);
         },
         [&work](const Layout& layout) {
             return updateSettingsScript(work, layout.appId, layout.firstSettingId);
         }},
        {"settings", "program settings: read " + n, "ExtraSettings::GetProgramSetting*",
         "sqlite3, one SELECT", Check::ReadSettings,
         [&work](OurStore& store) {
             store.settingsRead = std::make_unique<ExtraSettings>();
             ExtraSettings& reader = *store.settingsRead;
             reader.OpenDB(store.db, store.appId);
             // The fallbacks -1 and empty text mark a setting as missing, so the count reaches the
             // number of records only if the work holds neither of them as a value.
             size_t found = 0;
             for (const SettingValue& s : work.changed)
                 found += s.format == EDT_INTEGER
                              ? reader.GetProgramSettingAsInt(s.name, -1) != -1
                              : !reader.GetProgramSettingAsString(s.name, "").empty();
             store.settingsFound = found;
         },
         [](const Layout& layout) { return readSettingsScript(layout.appId); }},
        {"servers", "server records: add " + n, "ServersInfo::SetServerList",
         "sqlite3, one transaction", Check::Tables,
         [&work](OurStore& store) { store.servers.SetServerList(work.servers); },
         [&work, &cipher](const Layout& layout) {
             return insertServersScript(work.servers, layout.appId, layout.firstServerId, cipher);
         }},
        {"servers", "server records: change " + n, "ServersInfo::SetServerList",
         "sqlite3, one transaction", Check::Tables,
         [&changed](OurStore& store) { store.servers.SetServerList(changed); },
         [&changed, &cipher](const Layout& layout) {
             return updateServersScript(changed, layout.appId, cipher);
         }},
        {"servers", "server records: read " + n, "ServersInfo::GetServerList",
         "sqlite3, one SELECT", Check::ReadServers,
         [](OurStore& store) {
             ServersInfo reader;
             reader.OpenDB(store.db, store.appId);
             store.serversRead = reader.GetServerList(false);
         },
         [](const Layout& layout) { return readServersScript(layout.appId); }},
    };
}

// Both tables in id order, as the shell prints them.
std::string dumpTables(const std::string& db, const std::string& folder)
{
    // The file is read by a process of its own, for ours.tws while the store still has it open, so
    // the dump shows only what was committed.
    const std::string script = folder + "/dump.sql";
    const std::string output = folder + "/dump.txt";
    qvtest::writeFile(script, separatorsCommand() + "SELECT * FROM TExtraSettings ORDER BY 1;\n"
                                                    "SELECT * FROM TServers ORDER BY 1;\n");
    // -init /dev/null keeps a user's start-up file from changing the output, and -bail ends the
    // script at the first error with a non-zero status. The text returned then holds no kRowEnd,
    // so the row count in main rejects it even when both dumps fail alike.
    if (runTimed({kSqlite, "-batch", "-bail", "-init", "/dev/null", db, ".read " + script}, output)
            .status != 0)
        return "(the dump failed)";
    return qvtest::readFile(output);
}

int scalar(const std::string& db, const std::string& folder, const std::string& sql)
{
    const std::string output = folder + "/scalar.txt";
    runTimed({kSqlite, "-batch", "-init", "/dev/null", db, sql}, output);
    return atoi(qvtest::readFile(output).c_str());
}

} // namespace

// Makes a base database once, then in every run copies it for both sides and takes them through
// the chosen steps, comparing rows after each step outside the timing. The exit status is 2 for
// bad arguments, 1 for a failed setup, and 0 for a finished benchmark even if rows differed.
int main(int argc, char** argv)
{
    Options options;
    Arguments arguments("bench_store [--runs N] [--records N] [--only settings,servers]");
    arguments.number("--runs", options.runs);
    arguments.number("--records", options.records);
    arguments.list("--only", options.only);
    if (!arguments.parse(argc, argv))
        return 2;
    if (access(kSqlite, X_OK) != 0) {
        fprintf(stderr, "bench: %s is missing\n", kSqlite);
        return 1;
    }
    const BaseLibrary library;
    if (!library.ok())
        return 1;

    qvtest::TempDir work;
    const std::string base = work.file("base.tws");
    const std::string oursDb = work.file("ours.tws");
    const std::string shellDb = work.file("shell.tws");

    // The database as the application makes it on its first start: from
    // the seed, with the application registered and the column key derived.
    Layout layout;
    {
        // The scope ends before the shell queries the base file and the runs copy it, so neither
        // happens while this helper still exists.
        QVSettingsHelper helper;
        if (!helper.Init(kAppName, kAppVersion, base, kSeed)) {
            fprintf(stderr, "bench: cannot make the settings database: %s\n",
                    helper.GetLastError().c_str());
            return 1;
        }
        layout.appId = helper.GetAppID();
        layout.columnKey = helper.GetDataBase()->GetDbPassword();
    }
    // IFNULL gives 0 for an empty table, so ids then start at 1; with a largest id of 40 the added
    // settings take 41, 42 and so on. The scripts are built on these numbers, not on ids read back
    // later.
    layout.firstSettingId =
        1 + scalar(base, work.path(), "SELECT IFNULL(MAX(IDExtraSettings), 0) FROM TExtraSettings");
    layout.firstServerId =
        1 + scalar(base, work.path(), "SELECT IFNULL(MAX(IDServer), 0) FROM TServers");
    const CEncrypter2 cipher(layout.columnKey);

    fprintf(stderr, "bench: making %zu settings and %zu server records\n", options.records,
            options.records);
    const StoreWork storeWork = makeStoreWork(options.records);
    const ServersList changed = changedServers(storeWork.servers, layout.firstServerId);
    std::vector<Step> all = steps(storeWork, changed, cipher, options.records);
    std::vector<Step> chosen;
    // Steps are picked by whole group and keep their order, so a change or read step never runs
    // without its add step before it.
    for (Step& step : all)
        if (options.only.count(step.group))
            chosen.push_back(step);
    std::vector<RowPair> rows;
    std::vector<int> same(chosen.size(), 0);
    for (const Step& step : chosen)
        rows.push_back(rowPair({step.task}, step.ours, step.reference,
                               static_cast<double>(options.records), "rows"));

    for (int run = 0; run < options.runs; ++run) {
        // New copies put both sides back on the same starting rows, which the ids fixed in the
        // scripts depend on. From the second run on the files already exist and have to be
        // overwritten; the store of the run before is destroyed by then.
        fs::copy_file(base, oursDb, fs::copy_options::overwrite_existing);
        fs::copy_file(base, shellDb, fs::copy_options::overwrite_existing);
        OurStore store;
        if (!store.helper.Init(kAppName, kAppVersion, oursDb, kSeed)) {
            fprintf(stderr, "bench: cannot open the settings database: %s\n",
                    store.helper.GetLastError().c_str());
            return 1;
        }
        store.db = store.helper.GetDataBase();
        store.appId = store.helper.GetAppID();
        store.settings.OpenDB(store.db, store.appId);
        store.servers.OpenDB(store.db, store.appId);

        for (size_t i = 0; i < chosen.size(); ++i) {
            const Step& step = chosen[i];
            RowPair& row = rows[i];
            fprintf(stderr, "bench: %s, run %d\n", step.task.c_str(), run + 1);
            const std::string script = work.file("step.sql");
            const std::string output = work.file("step.out");
            const std::string errors = work.file("step.err");
            // Written before inTurns so that making the script, which for servers includes
            // encrypting the passwords, stays out of the shell's time.
            qvtest::writeFile(script, step.script(layout));
            std::string shellRows;
            inTurns(
                run, [&] { row.ours.seconds.push_back(timed([&] { step.run(store); })); },
                [&] {
                    const ProcessRun done = runTimed({kSqlite, "-batch", "-bail", "-init",
                                                      "/dev/null", shellDb, ".read " + script},
                                                     output, errors);
                    if (done.status != 0) {
                        row.reference.error = "sqlite3 ended with " + std::to_string(done.status) +
                                              ": " + done.errors;
                        // Leaves only this lambda: the store's turn and the comparison still take
                        // place, and the shell gets no time for this run.
                        return;
                    }
                    row.reference.seconds.push_back(done.seconds);
                    shellRows = qvtest::readFile(output);
                });
            switch (step.check) {
            case Check::Tables: {
                const std::string ours = dumpTables(oursDb, work.path());
                // The row count keeps two equal but empty or failed dumps from passing: with 10000
                // records the dump must hold at least 10000 row ends, and the failure text holds
                // none.
                same[i] += ours == dumpTables(shellDb, work.path()) &&
                           static_cast<size_t>(std::count(ours.begin(), ours.end(), kRowEnd)) >=
                               options.records;
                break;
            }
            case Check::ReadSettings:
                same[i] += rowsRead(store, step.check, options.records, cipher) == shellRows;
                break;
            case Check::ReadServers:
                same[i] += rowsRead(store, step.check, options.records, cipher) ==
                           withoutLastField(shellRows);
                break;
            }
        }
    }

    for (size_t i = 0; i < chosen.size(); ++i) {
        // One run that differs is enough for a NO: with 3 runs and agreement in 2, the text ends
        // in "2 of 3 runs".
        const bool ok = same[i] == options.runs;
        const std::string what = chosen[i].check == Check::Tables ? "both tables hold the same rows"
                                                                  : "the same rows read";
        rows[i].ours.integrity = std::string(ok ? "yes: " : "NO: ") + what + " in " +
                                 std::to_string(same[i]) + " of " + std::to_string(options.runs) +
                                 " runs";
    }

    printPairs("Settings store benchmark", options.runs, rows, "integrity (same rows)",
               "the shell");
    // This text describes the steps, the scripts and the sqlite3 arguments in words, so a change
    // to any of them has to be carried over here.
    printf("Both sides work on a copy of the same database (made from the seed as on a first "
           "start), in a temporary\n"
           "folder; SQLite's defaults on both (rollback journal, full sync). The shell runs the "
           "store's statements\n"
           "text for text from a script (sqlite3 -batch -bail, one process per step, its start "
           "included), in the\n"
           "store's transactions: program settings one statement each, each its own "
           "transaction with its own\n"
           "syncs, as ExtraSettings writes them; a server list in one immediate transaction "
           "(the rows it replaces\n"
           "read first, then one id lookup and INSERT, or one UPDATE, per record), as "
           "ServersInfo writes it. The\n"
           "password column goes into the script already encrypted (the column cipher is "
           "deterministic): the\n"
           "shell does not encrypt, the store does. Reads: the store runs one SELECT and keeps "
           "the rows (decrypting\n"
           "the passwords); the settings are then looked up by name. The shell runs the same "
           "SELECT and prints\n"
           "the rows to a file. Integrity: the tables of both files after each write, and the "
           "rows read, compared\n"
           "field by field (passwords in their stored, encrypted form).\n");
    return 0;
}
