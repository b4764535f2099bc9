// The transfer benchmark: the engine and the curl command line move the
// same files over FTP (vsftpd) and SFTP (OpenSSH's sshd), both on loopback,
// up and down, and over HTTP to nginx (the large files by PUT, and a few
// hundred form posts), a few times each; the table gives the wall times
// (min, median, max), the engine's median over curl's, and whether every
// file arrived with the same SHA-256, every post with the same body.
//
//   bench_transfer [--runs N] [--big-mb M] [--posts N] [--only ftp,sftp,http]
//                  [--sets big,small,tree,post]
//
// Over HTTP the sets are big (uploaded by PUT) and post; over FTP and SFTP
// big, small and tree.
//
// It needs what the integration tests need (root, the test account made by
// scripts/setup, vsftpd, sshd and nginx installed). It prints figures; it
// passes or fails on nothing but a broken setup.

#include "BenchFiles.h"
#include "BenchProgram.h"
#include "BenchRunners.h"
#include "BenchRuns.h"
#include "BenchSets.h"
#include "BenchTable.h"
#include "FtpPeers.h"
#include "TestSupport.h"
#include "TraceSystem.h"
#include "TransferPeers.h"
#include "ftpWorkerCmdBase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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
    unsigned posts = 500;
    std::set<std::string> protocols = {"ftp", "sftp", "http"};
    std::set<std::string> sets = {"big", "small", "tree", "post"};
};

// A server the passes go to: an FTP or SFTP server (uploads and
// downloads), or nginx (uploads by PUT, and the posts).
struct Server {
    Target target;
    peers::FtpServerBase* ftp = nullptr; // null for nginx
};

// The folders an upload lands in and a download writes to start empty on
// every pass; a set's own folder is made for the file-by-file passes (the
// tree's passes make theirs, and nginx makes the folders of a PUT).
bool prepare(const Server& server, const DataSet& set, Direction direction,
             const std::string& localRoot)
{
    std::error_code ignored;
    if (direction == Direction::Upload) {
        fs::remove_all(server.target.home + "/up/" + set.folder, ignored);
        return !server.ftp || server.ftp->addFolder(set.tree ? "up" : "up/" + set.folder);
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

// An FTP or SFTP server as both tools reach it at `base`.
Server fileServer(peers::FtpServerBase& ftp, EFtpWorkerProtocols protocol, const std::string& base)
{
    Server server;
    server.ftp = &ftp;
    server.target.label = protocol == ProtocolSftp ? "SFTP" : "FTP";
    server.target.protocol = protocol;
    server.target.base = base;
    server.target.loginBase = loginBase(server.target.base);
    server.target.netrc = ftp.netrc();
    server.target.home = ftp.home();
    return server;
}

// The engine's row and curl's row of one task.
RowPair enginePair(const std::vector<std::string>& keys, size_t items, const std::string& unit)
{
    return rowPair(keys, "engine", "curl", static_cast<double>(items), unit);
}

void progress(const Row& row, int run)
{
    fprintf(stderr, "bench: %s %s %s %s, run %d\n", row.keys[0].c_str(), row.keys[1].c_str(),
            row.keys[2].c_str(), row.tool.c_str(), run + 1);
}

// Both tools do the task in turns, `runs` times each: `pass` with the tool
// of the row, then `check` counts what arrived.
void measure(RowPair& pair, int runs, const std::function<Pass(const Row&)>& pass,
             const std::function<void(Row&)>& check)
{
    for (int run = 0; run < runs; ++run) {
        const auto side = [&](Row& row) {
            if (!row.available)
                return;
            progress(row, run);
            const Pass done = pass(row);
            if (!done.ok) {
                row.error = done.error;
                return;
            }
            row.seconds.push_back(done.seconds);
            check(row);
        };
        inTurns(
            run, [&] { side(pair.ours); }, [&] { side(pair.reference); });
    }
}

// Both tools move the set in one direction.
void measureSet(const Server& server, const DataSet& set, Direction direction,
                const std::map<std::string, std::string>& reference, const std::string& sourceRoot,
                const std::string& downloadRoot, const std::string& workFolder, int runs,
                std::vector<Row>& rows)
{
    const bool upload = direction == Direction::Upload;
    const std::string label = !server.ftp ? "PUT" : upload ? "upload" : "download";
    RowPair pair = enginePair({server.target.label, set.name, label}, set.files.size(), "file");
    pair.ours.available = engineCan(set, direction);
    pair.ours.unavailable = "the engine has no command for this task yet";
    // Upload lands in up/<set> on the server; download in the local
    // download folder.
    const std::string arrived =
        upload ? server.target.home + "/up/" + set.folder : downloadRoot + "/" + set.folder;
    const std::string localRoot = upload ? sourceRoot : downloadRoot;
    measure(
        pair, runs,
        [&](const Row& row) {
            if (!prepare(server, set, direction, downloadRoot)) {
                Pass failed;
                failed.error = "cannot prepare the folders";
                return failed;
            }
            return row.reference ? runCurl(server.target, set, direction, localRoot, workFolder)
                                 : runEngine(server.target, set, direction, localRoot);
        },
        [&](Row& row) {
            row.differing += differing(set.files, reference, arrived);
            row.checked += set.files.size();
        });
    pair.addTo(rows);
}

// The posts that did not arrive as sent, once each, among the lines nginx
// logged from `from` on; a post that arrived twice counts too.
size_t missingPosts(const peers::Nginx& nginx, size_t from, const std::vector<FormPost>& posts)
{
    // nginx logs a request once its answer is out: the last lines may be a
    // moment behind the client.
    std::vector<std::string> logged = nginx.posted();
    for (int wait = 0; wait < 200 && logged.size() < from + posts.size(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        logged = nginx.posted();
    }
    std::multiset<std::string> arrived(logged.begin() + static_cast<std::ptrdiff_t>(from),
                                       logged.end());
    size_t count = 0;
    for (const FormPost& post : posts) {
        const auto found = arrived.find("POST " + post.body);
        if (found == arrived.end())
            ++count;
        else
            arrived.erase(found);
    }
    return count + arrived.size();
}

void measurePosts(const peers::Nginx& nginx, const std::vector<FormPost>& posts,
                  const std::string& workFolder, int runs, std::vector<Row>& rows)
{
    const std::string address =
        "http://127.0.0.1:" + std::to_string(nginx.httpPort()) + "/posted/order";
    RowPair pair = enginePair({"HTTP", std::to_string(posts.size()) + " form posts", "POST"},
                              posts.size(), "post");
    size_t from = 0;
    measure(
        pair, runs,
        [&](const Row& row) {
            from = nginx.posted().size();
            return row.reference ? runCurlPosts(address, posts, workFolder)
                                 : runEnginePosts(address, posts);
        },
        [&](Row& row) {
            row.differing += missingPosts(nginx, from, posts);
            row.checked += posts.size();
        });
    pair.addTo(rows);
}

void printTransferTable(const std::vector<Row>& rows, const Options& options)
{
    printTitle("Transfer benchmark", options.runs, "loopback servers");
    printTable({"proto", "set", "direction"}, rows,
               "integrity (SHA-256 equal, posts logged as sent)");
    printf("\nratio: engine median / curl median (above 1: the engine is slower).\n"
           "curl: one process per set and direction, every address in one -K config file "
           "(one connection reused);\n"
           "      it is given the tree's file list and makes the tree's folders with "
           "--ftp-create-dirs;\n"
           "      the posts are one request each (\"next\" between them).\n"
           "engine: one worker thread, one job per file or post (the tree: one folder job that "
           "walks it and queues\n"
           "      the file jobs); an upload job first asks the server whether its target "
           "exists\n"
           "      (FTP: TYPE I and SIZE, two round trips per file), and the folder job looks for "
           "each\n"
           "      remote folder on a connection of its own (one more login per folder);\n"
           "      every POST opens a connection of its own, so that a POST is never sent again "
           "on a kept one.\n"
           "The worker pauses 100 ms after every job. That caps the engine at about 10 files a "
           "second:\n"
           "      500 small files or posts take at least 50 s, the tree's 400 files at least "
           "40 s, whatever the network.\n");
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    Arguments arguments("bench_transfer [--runs N] [--big-mb M] [--posts N] "
                        "[--only ftp,sftp,http] [--sets big,small,tree,post]");
    arguments.number("--runs", options.runs);
    arguments.number("--big-mb", options.bigMb);
    arguments.number("--posts", options.posts);
    arguments.list("--only", options.protocols);
    arguments.list("--sets", options.sets);
    if (!arguments.parse(argc, argv))
        return 2;
    const BaseLibrary base;
    if (!base.ok())
        return 1;
    // The engine's trace as the application has it with logging off: no
    // file.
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
        reference.push_back(digests(set.files, sourceRoot + "/" + set.folder));

    peers::Vsftpd vsftpd;
    peers::Sshd sshd;
    peers::Nginx nginx;
    std::vector<Server> servers;
    if (options.protocols.count("ftp")) {
        if (!vsftpd.start()) {
            fprintf(stderr, "bench: vsftpd: %s\n", vsftpd.error().c_str());
            return 1;
        }
        servers.push_back(fileServer(vsftpd, ProtocolFtp, vsftpd.url()));
    }
    if (options.protocols.count("sftp")) {
        if (!sshd.start()) {
            fprintf(stderr, "bench: sshd: %s\n", sshd.error().c_str());
            return 1;
        }
        servers.push_back(fileServer(sshd, ProtocolSftp, sshd.url()));
        servers.back().target.curlOptions = {"--hostpubsha256", sshd.hostKeySha256()};
    }
    if (options.protocols.count("http")) {
        if (!nginx.start()) {
            fprintf(stderr, "bench: nginx: %s\n", nginx.error().c_str());
            return 1;
        }
        Server server;
        server.target.label = "HTTP";
        server.target.protocol = ProtocolHttp;
        server.target.base = "http://127.0.0.1:" + std::to_string(nginx.httpPort()) + "/";
        server.target.loginBase = server.target.base;
        // A refused PUT fails the pass, not only the check of the files.
        server.target.curlOptions = {"--fail"};
        server.target.home = nginx.root();
        servers.push_back(server);
    }

    std::vector<Row> rows;
    for (const Server& server : servers) {
        if (server.ftp && !stage(*server.ftp, sourceRoot, sets)) {
            fprintf(stderr, "bench: cannot put the files on the %s server\n",
                    server.target.label.c_str());
            return 1;
        }
        for (size_t s = 0; s < sets.size(); ++s) {
            // Over HTTP the large files go up by PUT; the engine downloads
            // no file over HTTP (an error page would become the file).
            if (!server.ftp && sets[s].folder != "big")
                continue;
            for (const Direction direction : {Direction::Upload, Direction::Download})
                if (server.ftp || direction == Direction::Upload)
                    measureSet(server, sets[s], direction, reference[s], sourceRoot, downloadRoot,
                               work.path(), options.runs, rows);
        }
        if (!server.ftp && options.sets.count("post"))
            measurePosts(nginx, makePosts(options.posts), work.path(), options.runs, rows);
    }
    printTransferTable(rows, options);
    TraceSystem::ReleaseInstance();
    return 0;
}
