#pragma once
// The mailing-list service's stand-in (tests/peers/mailchimp_standin.py),
// started on a free loopback port over HTTPS with a certificate of the test
// CA made for the data-centre hosts "<dc>.localhost" the tests use; what it
// answers is pinned in tests/peers/README.md. While it runs, the reader is
// pointed at it ("localhost:<port>") and trusts the test CA; the reader's
// configuration is put back when the stand-in goes.
//
// A stand-in that does not start fails the test.

#include "MailchimpAdapter.h"
#include "TestSupport.h"
#include "TransferPeers.h"

#include <string>
#include <vector>

namespace peers {

class MailchimpStandIn {
public:
    // The key the stand-in takes, for the data centre us6.
    static constexpr const char* kApiKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0-us6";

    MailchimpStandIn();
    ~MailchimpStandIn();
    MailchimpStandIn(const MailchimpStandIn&) = delete;
    MailchimpStandIn& operator=(const MailchimpStandIn&) = delete;

    // Serves the account (JSON text, see the stand-in); requests whose path
    // contains stallText (when not empty) are never answered.
    bool start(const std::string& accountJson, const std::string& stallText = {});
    void stop() { m_process.stop(); }
    // While held, requests are logged at once and answered when released
    // (at most a minute later).
    void hold(bool held);
    int port() const { return m_port; }
    // The log lines so far ("GET <path> host=... user=... auth=...").
    std::vector<std::string> requests() const;
    // The whole log as written.
    std::string logText() const;

private:
    std::string holdFile() const;

    qvtest::TempDir m_dir;
    PeerProcess m_process;
    int m_port = 0;
    MailchimpAdapter::Config m_saved;
};

} // namespace peers
