#pragma once
// One timed pass of a data set in one direction, or of the form posts, by
// the transfer engine or by the curl command line, against one local server.
//
// Both sides get the same work: the files of the set, one connection.
// - curl: one process; every address with its file in one -K config file,
//   so that the connection is reused from the first file to the last. It
//   cannot list a folder, so it gets the tree's file list, and
//   --ftp-create-dirs makes the tree's folders on upload.
// - the engine: one worker (the application allows one), one job per file,
//   queued at once; the tree goes as one folder job (the folder commands
//   walk it and queue the file jobs themselves). A pass ends when every job
//   it made has ended and the engine holds no more work.
// Over HTTP the upload is a PUT per file (nginx makes the folders), and the
// posts are one POST job each; curl sends them from one config file too,
// each post its own request ("next").

#include "BenchSets.h"
#include "FtpWorkerMessages.h"

#include <string>
#include <vector>

namespace bench {

// A server as both sides reach it.
struct Target {
    std::string label; // "FTP", "SFTP", "HTTP"
    EFtpWorkerProtocols protocol = ProtocolFtp;
    std::string base;      // the home folder's address, ending with "/", no login
    std::string loginBase; // the same with the account's login, for engine jobs
    std::string netrc;     // the login for curl; empty: none
    std::vector<std::string> curlOptions;
    std::string home; // the home folder on disk
};

enum class Direction { Upload, Download };

struct Pass {
    bool available = true; // false: the engine has no command for the task yet
    bool ok = false;
    double seconds = 0;
    std::string error;
};

// Uploads go from localRoot/<set> to up/<set> on the server, downloads from
// src/<set> on the server to localRoot/<set>; the caller prepares both ends.
Pass runCurl(const Target& target, const DataSet& set, Direction direction,
             const std::string& localRoot, const std::string& workFolder);
Pass runEngine(const Target& target, const DataSet& set, Direction direction,
               const std::string& localRoot);

// Each post to `address`, one request each.
Pass runCurlPosts(const std::string& address, const std::vector<FormPost>& posts,
                  const std::string& workFolder);
Pass runEnginePosts(const std::string& address, const std::vector<FormPost>& posts);

// Whether the engine has the commands a pass needs.
bool engineCan(const DataSet& set, Direction direction);

} // namespace bench
