#include "MailchimpStandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace peers {

namespace {

int runOpenssl(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        static std::string name = "openssl";
        argv.push_back(name.data());
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("openssl", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

MailchimpStandIn::MailchimpStandIn() : m_saved(MailchimpAdapter::config()) {}

MailchimpStandIn::~MailchimpStandIn()
{
    m_process.stop();
    MailchimpAdapter::setConfig(m_saved);
}

bool MailchimpStandIn::start(const std::string& accountJson, const std::string& stallText)
{
    const TestPki& pki = testPki();
    if (pki.caCert.empty())
        return false;
    const std::string caDir = pki.caCert.substr(0, pki.caCert.rfind('/'));
    const std::string f = m_dir.path() + "/";
    qvtest::writeFile(f + "server.ext",
                      "basicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
                      "extendedKeyUsage = serverAuth\n"
                      "subjectAltName = DNS:us6.localhost,DNS:eu2.localhost\n"
                      "authorityKeyIdentifier = keyid\n");
    const bool certified =
        runOpenssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", f + "server.key", "-out", f + "server.csr", "-subj",
                    "/CN=us6.localhost"}) == 0 &&
        runOpenssl({"x509", "-req", "-in", f + "server.csr", "-CA", pki.caCert, "-CAkey",
                    caDir + "/ca.key", "-set_serial", std::to_string(5000 + getpid()), "-out",
                    f + "server.pem", "-days", "2", "-extfile", f + "server.ext"}) == 0;
    if (!certified) {
        ADD_FAILURE() << "the openssl command could not certify the stand-in";
        return false;
    }
    qvtest::writeFile(f + "account.json", accountJson);
    qvtest::writeFile(f + "key.txt", kApiKey);
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     "-u",
                                     std::string(QUORVEL_SOURCE_DIR) +
                                         "/tests/peers/mailchimp_standin.py",
                                     "--log",
                                     f + "requests.log",
                                     "--data",
                                     f + "account.json",
                                     "--api-key-file",
                                     f + "key.txt",
                                     "--cert",
                                     f + "server.pem",
                                     "--key",
                                     f + "server.key"};
    if (!stallText.empty())
        argv.insert(argv.end(), {"--stall", stallText});
    argv.insert(argv.end(), {"--hold", holdFile()});
    std::string line;
    if (!m_process.start(argv, &line) || line.rfind("PORT ", 0) != 0) {
        ADD_FAILURE() << "the mailing-list stand-in did not start: " << line;
        return false;
    }
    m_port = std::stoi(line.substr(5));
    MailchimpAdapter::Config config = m_saved;
    config.apiDomain = wxString::Format("localhost:%d", m_port);
    config.caBundle = wxString::FromUTF8(pki.caCert);
    MailchimpAdapter::setConfig(config);
    return true;
}

std::string MailchimpStandIn::holdFile() const
{
    return m_dir.path() + "/hold";
}

void MailchimpStandIn::hold(bool held)
{
    if (held)
        qvtest::writeFile(holdFile(), "held");
    else
        std::remove(holdFile().c_str());
}

std::string MailchimpStandIn::logText() const
{
    return qvtest::readFile(m_dir.path() + "/requests.log");
}

std::vector<std::string> MailchimpStandIn::requests() const
{
    return qvtest::endedLines(m_dir.path() + "/requests.log");
}

} // namespace peers
