// The transfer benchmark: the engine and the curl command line move the
// same files over FTP (vsftpd) and SFTP (OpenSSH's sshd), both on loopback,
// up and down, a few times each; the table gives the wall times (min,
// median, max), the engine's median over curl's, and whether every file
// arrived with the same SHA-256.
//
//   bench_transfer [--runs N] [--big-mb M] [--only ftp|sftp] [--sets big,small,tree]
//
// It needs what the integration tests need (root, the test account made by
// scripts/setup, vsftpd and sshd installed). It prints figures; it passes
// or fails on nothing but a broken setup.

#include "BenchRunners.h"
#include "BenchSets.h"
#include "Figures.h"
#include "FtpPeers.h"
#include "TestSupport.h"
#include "TraceSystem.h"
#include "ftpWorkerCmdBase.h"

#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

struct Options {
    int runs = 3;
    unsigned bigMb = 200;
    std::set<std::string> protocols = {"ftp", "sftp"};
    std::set<std::string> sets = {"big", "small", "tree"};
};

bool parse(int argc, char** argv, Options& options)
{
    const auto list = [](const std::string& text) {
        std::set<std::string> items;
        std::stringstream in(text);
        std::string item;
        while (std::getline(in, item, ','))
            if (!item.empty())
                items.insert(item);
        return items;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue)
            options.runs = std::max(1, atoi(argv[++i]));
        else if (arg == "--big-mb" && hasValue)
            options.bigMb = static_cast<unsigned>(std::max(1, atoi(argv[++i])));
        else if (arg == "--only" && hasValue)
            options.protocols = list(argv[++i]);
        else if (arg == "--sets" && hasValue)
            options.sets = list(argv[++i]);
        else
            return false;
    }
    return true;
}

struct Row {
    std::string protocol;
    std::string set;
    std::string direction;
    std::string tool;
    size_t files = 0;
    std::vector<double> seconds;
    bool available = true;
    std::string error;
    size_t differing = 0;
    size_t checked = 0;
};

// The folders an upload lands in and a download writes to start empty on
// every pass; a set's own folder is made for the file-by-file passes (the
// tree's passes make theirs).
bool prepare(peers::FtpServerBase& server, const DataSet& set, Direction direction,
             const std::string& localRoot)
{
    std::error_code ignored;
    if (direction == Direction::Upload) {
        fs::remove_all(server.home() + "/up/" + set.folder, ignored);
        return server.addFolder(set.tree ? "up" : "up/" + set.folder);
    }
    fs::remove_all(localRoot + "/" + set.folder, ignored);
    fs::create_directories(localRoot, ignored);
    if (!set.tree)
        fs::create_directories(localRoot + "/" + set.folder, ignored);
    return !ignored;
}

// The sets, as the servers' download sources, owned by the account.
bool stage(peers::FtpServerBase& server, const std::string& sourceRoot,
           const std::vector<DataSet>& sets)
{
    const peers::TestAccount* account = peers::testAccount();
    if (!account || !server.addFolder("src"))
        return false;
    for (const DataSet& set : sets)
        if (peers::runCommand(
                {"/bin/cp", "-a", sourceRoot + "/" + set.folder, server.home() + "/src/"}) != 0)
            return false;
    return peers::runCommand({"/bin/chown", "-R",
                              std::to_string(account->uid) + ":" + std::to_string(account->gid),
                              server.home() + "/src"}) == 0;
}

std::string loginBase(const std::string& base)
{
    const peers::TestAccount* account = peers::testAccount();
    const std::string password(
        ftpWorkerCmdBase::UrlEncodeCredential(wxString::FromUTF8(account->password)).utf8_str());
    const size_t scheme = base.find("://") + 3;
    return base.substr(0, scheme) + account->user + ":" + password + "@" + base.substr(scheme);
}

void printTable(const std::vector<Row>& rows, const Options& options)
{
    printf("\nTransfer benchmark: %d run(s) per row, loopback servers, %d core(s) available to "
           "the process (of %u)\n\n",
           options.runs, coresAvailable(), std::thread::hardware_concurrency());
    printf("%-5s %-23s %-9s %-7s %9s %9s %9s %9s %7s  %s\n", "proto", "set", "direction", "tool",
           "min s", "median s", "max s", "files/s", "ratio", "integrity (SHA-256 equal)");
    for (const Row& row : rows) {
        printf("%-5s %-23s %-9s %-7s ", row.protocol.c_str(), row.set.c_str(),
               row.direction.c_str(), row.tool.c_str());
        if (!row.available) {
            printf("%9s %9s %9s %9s %7s  %s\n", "-", "-", "-", "-", "-",
                   "not available: the engine has no command for this task yet");
            continue;
        }
        if (row.seconds.empty()) {
            printf("%9s %9s %9s %9s %7s  failed: %s\n", "-", "-", "-", "-", "-", row.error.c_str());
            continue;
        }
        const double low = *std::min_element(row.seconds.begin(), row.seconds.end());
        const double high = *std::max_element(row.seconds.begin(), row.seconds.end());
        const double mid = median(row.seconds);
        printf("%9.2f %9.2f %9.2f %9.1f ", low, mid, high,
               mid > 0 ? static_cast<double>(row.files) / mid : 0.0);
        // The engine's median over curl's, on the row above it.
        const Row* curl = nullptr;
        for (const Row& other : rows)
            if (other.tool == "curl" && other.protocol == row.protocol && other.set == row.set &&
                other.direction == row.direction)
                curl = &other;
        if (row.tool == "engine" && curl && !curl->seconds.empty())
            printf("%7.2f  ", mid / median(curl->seconds));
        else
            printf("%7s  ", "");
        if (row.differing == 0)
            printf("yes (%zu files x %zu runs)", row.files, row.seconds.size());
        else
            printf("NO: %zu of %zu file copies differ", row.differing, row.checked);
        if (!row.error.empty())
            printf("; a run failed: %s", row.error.c_str());
        printf("\n");
    }
    printf("\nratio: engine median / curl median (above 1: the engine is slower).\n"
           "curl: one process per set and direction, every address in one -K config file "
           "(one connection reused);\n"
           "      it is given the tree's file list and makes the tree's folders with "
           "--ftp-create-dirs.\n"
           "engine: one worker thread, one job per file (the tree: one folder job that walks "
           "it and queues the\n"
           "      file jobs); an upload job first asks the server whether its target exists\n"
           "      (FTP: TYPE I and SIZE, two round trips per file), and the folder job looks for "
           "each\n"
           "      remote folder on a connection of its own (one more login per folder).\n"
           "The worker pauses 100 ms after every job. That caps the engine at about 10 files a "
           "second:\n"
           "      500 small files take at least 50 s, the tree's 400 at least 40 s, whatever "
           "the network.\n");
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        fprintf(stderr, "usage: bench_transfer [--runs N] [--big-mb M] [--only ftp,sftp] "
                        "[--sets big,small,tree]\n");
        return 2;
    }
    wxInitializer init;
    if (!init.IsOk()) {
        fprintf(stderr, "could not initialise wxWidgets\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // The engine's trace as the application has it with logging off: no
    // file. Its diagnostics (one per SFTP request about the certificate
    // bundle, which SFTP does not use) would bury the progress lines; a
    // failed pass says why in the table.
    wxLog::SetLogLevel(wxLOG_FatalError);
    TraceSystem::GetInstance()->Init(false, nullptr, "Quorvel bench", wxString(), true, false,
                                     false, false);

    qvtest::TempDir work;
    // The engine records the SSH host key it first sees in a known-hosts
    // file of its own: one in the temporary folder.
    qvtest::ScopedEnv config("XDG_CONFIG_HOME", work.path());
    qvtest::ScopedEnv home("HOME", work.path());
    if (!peers::testAccount()) {
        fprintf(stderr, "bench: the test servers' account is missing (run scripts/setup as "
                        "root)\n");
        return 1;
    }

    const std::string sourceRoot = work.path() + "/source";
    const std::string downloadRoot = work.path() + "/download";
    std::vector<DataSet> all;
    std::vector<DataSet> sets;
    std::string error;
    fprintf(stderr, "bench: making the files\n");
    if (!makeSets(sourceRoot, options.bigMb, all, error)) {
        fprintf(stderr, "bench: %s\n", error.c_str());
        return 1;
    }
    for (const DataSet& set : all)
        if (options.sets.count(set.folder))
            sets.push_back(set);
    std::vector<std::map<std::string, std::string>> reference;
    for (const DataSet& set : sets)
        reference.push_back(digests(set, sourceRoot + "/" + set.folder));

    peers::Vsftpd vsftpd;
    peers::Sshd sshd;
    struct Server {
        peers::FtpServerBase* server;
        Target target;
    };
    std::vector<Server> servers;
    if (options.protocols.count("ftp")) {
        if (!vsftpd.start()) {
            fprintf(stderr, "bench: vsftpd: %s\n", vsftpd.error().c_str());
            return 1;
        }
        Target target;
        target.label = "FTP";
        target.protocol = ProtocolFtp;
        target.base = vsftpd.url();
        target.loginBase = loginBase(target.base);
        target.netrc = vsftpd.netrc();
        target.home = vsftpd.home();
        servers.push_back({&vsftpd, target});
    }
    if (options.protocols.count("sftp")) {
        if (!sshd.start()) {
            fprintf(stderr, "bench: sshd: %s\n", sshd.error().c_str());
            return 1;
        }
        Target target;
        target.label = "SFTP";
        target.protocol = ProtocolSftp;
        target.base = sshd.url();
        target.loginBase = loginBase(target.base);
        target.netrc = sshd.netrc();
        target.curlOptions = {"--hostpubsha256", sshd.hostKeySha256()};
        target.home = sshd.home();
        servers.push_back({&sshd, target});
    }

    std::vector<Row> rows;
    for (Server& entry : servers) {
        if (!stage(*entry.server, sourceRoot, sets)) {
            fprintf(stderr, "bench: cannot put the files on the %s server\n",
                    entry.target.label.c_str());
            return 1;
        }
        for (size_t s = 0; s < sets.size(); ++s) {
            const DataSet& set = sets[s];
            for (const Direction direction : {Direction::Upload, Direction::Download}) {
                Row curlRow, engineRow;
                for (Row* row : {&curlRow, &engineRow}) {
                    row->protocol = entry.target.label;
                    row->set = set.name;
                    row->direction = direction == Direction::Upload ? "upload" : "download";
                    row->files = set.files.size();
                }
                curlRow.tool = "curl";
                engineRow.tool = "engine";
                engineRow.available = engineCan(set, direction);
                // Upload lands in up/<set> on the server; download in the
                // local download folder.
                const std::string arrived = direction == Direction::Upload
                                                ? entry.server->home() + "/up/" + set.folder
                                                : downloadRoot + "/" + set.folder;
                const std::string localRoot =
                    direction == Direction::Upload ? sourceRoot : downloadRoot;
                for (int run = 0; run < options.runs; ++run) {
                    for (Row* row : {&curlRow, &engineRow}) {
                        if (!row->available)
                            continue;
                        fprintf(stderr, "bench: %s %s %s %s, run %d\n", row->protocol.c_str(),
                                row->set.c_str(), row->direction.c_str(), row->tool.c_str(),
                                run + 1);
                        if (!prepare(*entry.server, set, direction, downloadRoot)) {
                            row->error = "cannot prepare the folders";
                            continue;
                        }
                        const Pass pass =
                            row == &curlRow
                                ? runCurl(entry.target, set, direction, localRoot, work.path())
                                : runEngine(entry.target, set, direction, localRoot);
                        if (!pass.ok) {
                            row->error = pass.error;
                            continue;
                        }
                        row->seconds.push_back(pass.seconds);
                        row->differing += differing(set, reference[s], arrived);
                        row->checked += set.files.size();
                    }
                }
                rows.push_back(curlRow);
                rows.push_back(engineRow);
            }
        }
    }
    printTable(rows, options);
    TraceSystem::ReleaseInstance();
    return 0;
}
