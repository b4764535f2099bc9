#pragma once
// The hostile FTP server of tests/peers (hostile_ftp.py), for what real
// servers never do: downloads of unknown size that send more than their
// listing said, a "530" reply that repeats the password, listing lines
// megabytes long, replies lost after a command was carried out, uploads
// cut short. Its configuration is a JSON text the test replaces whole; the
// server reads it again for every command. The files it stores are real
// files in a folder of the test (store()), where a test puts files and
// reads back what stands under each name.

#include "TransferPeers.h"

#include <string>
#include <vector>

namespace peers {

class HostileFtp {
public:
    // Starts the server with the configuration; false (a test failure
    // recorded) when it does not run.
    bool start(const std::string& configJson);
    void configure(const std::string& configJson);
    int port() const { return m_port; }
    // "ftp://user:password@127.0.0.1:port/" followed by folder.
    std::string url(const std::string& user, const std::string& password,
                    const std::string& folder = std::string()) const;
    // Commands as they arrived ("PASS ***"), in order.
    std::vector<std::string> commands() const;
    // Event lines (without their "! ").
    std::vector<std::string> events() const;
    std::string log() const;
    // The folder of the stored files: a path below the login folder is the
    // same path below it.
    std::string store() const { return m_dir.path() + "/store"; }
    // A stored file (parents made as needed); false on failure.
    bool addStored(const std::string& path, const std::string& content) const;
    // The content of a stored file, "missing" when there is none.
    std::string stored(const std::string& path) const;
    // The names in a folder of the store, sorted.
    std::vector<std::string> storedNames(const std::string& folder) const;

private:
    qvtest::TempDir m_dir;
    PeerProcess m_process;
    int m_port = 0;
};

} // namespace peers
