#pragma once
// The hosting service's stand-in (tests/peers/hosting_standin.py), started on
// a free loopback port with its own store, log and configuration in a
// temporary folder; over HTTPS with the test CA unless told otherwise. What
// it answers is pinned in tests/peers/README.md.
//
// A stand-in that does not start fails the test.

#include "TestSupport.h"
#include "TransferPeers.h"

#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

namespace peers {

class HostingStandIn {
public:
    // The credentials the stand-in takes. The password has characters that
    // need encoding in an address, and tests look for it where it must
    // never be.
    static constexpr const char* kUser = "tester@example.com";
    static constexpr const char* kPassword = "Pa$s:w@rd 19%";
    static constexpr int kAccountId = 7;

    bool start(bool tls = true);
    int port() const { return m_port; }
    // "<scheme>://127.0.0.1:<port>"
    std::string origin() const;
    // The service address a client connects to.
    std::string serviceUrl() const { return origin() + "/api/zentra/"; }

    // Replaces the configuration (JSON text) the stand-in reads for every
    // request; written beside and renamed over, so no request sees half.
    void configure(const std::string& json);

    // The log entries so far, one JSON object each.
    std::vector<Json::Value> log() const;
    std::string logText() const;
    // Entries whose request carried this message id.
    std::vector<Json::Value> requests(int messageId) const;
    // Entries of upload PUTs.
    std::vector<Json::Value> puts() const;
    // The PUTs the stand-in stored, in order.
    std::vector<Json::Value> storedPuts() const;
    // The reasons of the transaction close requests, in order.
    std::vector<int> closeReasons() const;
    // The same after the one a new client sends before its first upload:
    // whatever an earlier run of the application may have left open on the
    // service is closed first, as stopped by a problem (a test fails if the
    // first close is another).
    std::vector<int> closeReasonsAfterTheFirstUploadsClose() const;
    // Waits (a generous bound) until the condition holds for the log.
    bool waitLog(const std::function<bool(const std::vector<Json::Value>&)>& condition) const;

    // Where the stand-in keeps an account's files.
    std::string accountFolder(int account = kAccountId) const;

private:
    qvtest::TempDir m_dir;
    PeerProcess m_process;
    int m_port = 0;
    bool m_tls = true;
};

} // namespace peers
