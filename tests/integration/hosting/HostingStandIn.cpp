/*
 * Runs a Python server as a child process for the tests and reads back what it recorded. Starting
 * it yields the port from its first output line; after that the class works through files in a
 * temporary folder, writing the configuration and reading the request log. The log is parsed
 * afresh on every call, and the other queries are filters stacked on that result, so what they
 * return is a snapshot in log order. The address is meaningful only after a successful start.
 */
#include "HostingStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

namespace peers {

namespace {

// Only a hang should ever reach it.
constexpr auto kHangLimit = std::chrono::seconds(60);

} // namespace

bool HostingStandIn::start(bool tls)
{
    m_tls = tls;
    const std::string python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) {
        ADD_FAILURE() << "python3 is not installed";
        return false;
    }
    const std::string d = m_dir.path();
    // With -u Python does not buffer its output, so the port line arrives at once instead of
    // staying in the buffer while start waits for it.
    std::vector<std::string> argv = {python,
                                     "-u",
                                     std::string(QUORVEL_SOURCE_DIR) +
                                         "/tests/peers/hosting_standin.py",
                                     "--log",
                                     d + "/requests.jsonl",
                                     "--store",
                                     d + "/store",
                                     "--config",
                                     d + "/config.json",
                                     "--user",
                                     kUser,
                                     "--password",
                                     kPassword};
    if (tls) {
        const TestPki& pki = testPki();
        if (pki.serverCert.empty())
            return false;
        argv.insert(argv.end(), {"--cert", pki.serverCert, "--key", pki.serverKey});
    }
    std::string line;
    // rfind with position 0 can match only at the beginning, which makes it a starts-with test.
    if (!m_process.start(argv, &line) || line.rfind("PORT ", 0) != 0) {
        ADD_FAILURE() << "the hosting stand-in did not start: " << line;
        return false;
    }
    // The prefix "PORT " has five characters, so "PORT 40123" gives 40123.
    m_port = std::stoi(line.substr(5));
    return true;
}

std::string HostingStandIn::origin() const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

void HostingStandIn::configure(const std::string& json)
{
    const std::string path = m_dir.path() + "/config.json";
    qvtest::writeFile(path + ".new", json);
    // Both names lie in one folder and so on one file system, which rename needs to replace the
    // target in one step.
    std::rename((path + ".new").c_str(), path.c_str());
}

std::string HostingStandIn::logText() const
{
    return qvtest::readFile(m_dir.path() + "/requests.jsonl");
}

std::vector<Json::Value> HostingStandIn::log() const
{
    std::vector<Json::Value> entries;
    Json::CharReaderBuilder builder;
    for (const std::string& line : qvtest::endedLines(m_dir.path() + "/requests.jsonl")) {
        Json::Value entry;
        std::string errors;
        std::istringstream one(line);
        // A line that does not parse fails the test but does not end the reading; the other
        // entries are still returned.
        if (Json::parseFromStream(builder, one, &entry, &errors))
            entries.push_back(entry);
        else
            ADD_FAILURE() << "a log line of the stand-in is no JSON: " << line;
    }
    return entries;
}

std::vector<Json::Value> HostingStandIn::requests(int messageId) const
{
    std::vector<Json::Value> found;
    for (const Json::Value& entry : log()) {
        // On a const value a missing member reads as null instead of being added. The isObject
        // test comes first because looking up a name in a text or number is an error in JsonCpp.
        const Json::Value& message = entry["message"];
        if (message.isObject() && message["message_id"].isInt() &&
            message["message_id"].asInt() == messageId)
            found.push_back(entry);
    }
    return found;
}

std::vector<Json::Value> HostingStandIn::puts() const
{
    std::vector<Json::Value> found;
    for (const Json::Value& entry : log())
        if (entry["method"].asString() == "PUT")
            found.push_back(entry);
    return found;
}

std::vector<Json::Value> HostingStandIn::storedPuts() const
{
    std::vector<Json::Value> found;
    for (const Json::Value& put : puts())
        if (put["answer"].asString() == "stored")
            found.push_back(put);
    return found;
}

std::vector<int> HostingStandIn::closeReasons() const
{
    std::vector<int> reasons;
    // 400000: the message id of the transaction close.
    for (const Json::Value& close : requests(400000))
        reasons.push_back(close["message"]["reason_code"].asInt());
    return reasons;
}

std::vector<int> HostingStandIn::closeReasonsAfterTheFirstUploadsClose() const
{
    std::vector<int> reasons = closeReasons();
    if (reasons.empty())
        return reasons;
    // A wrong first reason fails the test, yet it is still removed: 3, 0, 1 becomes 0, 1.
    EXPECT_EQ(3, reasons.front()) << "the close before the first upload";
    reasons.erase(reasons.begin());
    return reasons;
}

bool HostingStandIn::waitLog(
    const std::function<bool(const std::vector<Json::Value>&)>& condition) const
{
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    // The condition is tried before the clock is read, so one that already holds returns without
    // sleeping. A time-out is reported only through the result, which the caller has to check.
    while (!condition(log())) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string HostingStandIn::accountFolder(int account) const
{
    return m_dir.path() + "/store/" + std::to_string(account);
}

} // namespace peers
