#pragma once
// What the hosting client's tests against the stand-in share: a client with
// its own engine, callbacks that keep every report, and waits that fail a
// test only when something hangs.

#include "HostingStandIn.h"
#include "Ondo.h"
#include "TestSupport.h"
#include "TraceSystem.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <wx/log.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace hostingtest {

using peers::HostingStandIn;

// A JSON text the test expects to be well formed.
inline Json::Value parse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << text;
    return value;
}

struct Report {
    char callback; // 'c'onnect, 't'ransaction, 'f'inished, 'o'utput, 's'tatus
    int kind;
    size_t job;
    std::string text;
};

using qvtest::CaptureLog;

class HostingClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_outer = wxLog::SetActiveTarget(&m_log);
        wxLog::SetLogLevel(wxLOG_Max);
        TraceSystem::GetInstance()->Init(false, nullptr, "Quorvel tests", wxString(), true, false,
                                         false, false);
        ASSERT_TRUE(standIn.start(true));
        newClient();
    }
    // A client of its own engine, as a new run of the application makes
    // it; the reports of the one before are forgotten.
    void newClient()
    {
        client.reset();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_reports.clear();
        }
        client = std::make_unique<Ondo>();
        client->SetCallbacks(&onConnect, &onTransaction, &onFinished, this, &onOutput, &onStatus);
        ONDConfig config;
        config.jsonResults = true;
        config.progressWithUserData = false;
        config.jsonSupplement = "{\"all\":{\"is_appstore\":\"0\"}}\n";
        client->Config(config);
        client->SetFtpWorker(nullptr, "QV");
    }
    void TearDown() override
    {
        client.reset();
        // Nothing the client handed out or logged, and nothing the stand-in
        // logged, holds the password.
        const std::string password = HostingStandIn::kPassword;
        for (const Report& report : reports())
            EXPECT_EQ(std::string::npos, report.text.find(password)) << report.text;
        wxLog::FlushActive();
        EXPECT_EQ(std::string::npos, m_log.all().find(password));
        EXPECT_EQ(std::string::npos, m_log.all().find("Pa%24s%3Aw%40rd"));
        EXPECT_EQ(std::string::npos, standIn.logText().find(password));
        TraceSystem::ReleaseInstance();
        wxLog::SetActiveTarget(m_outer);
    }

    // Signs in and waits for the connect callback's report of the session.
    bool signIn()
    {
        client->Connect(wxString::FromUTF8(standIn.serviceUrl()),
                        wxString::FromUTF8(HostingStandIn::kUser),
                        wxString::FromUTF8(HostingStandIn::kPassword), "basic", 0);
        return waitReport('c', 0);
    }

    std::vector<Report> reports()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_reports;
    }
    // The reports of one callback and kind.
    std::vector<Report> reports(char callback, int kind)
    {
        std::vector<Report> found;
        for (const Report& report : reports())
            if (report.callback == callback && report.kind == kind)
                found.push_back(report);
        return found;
    }
    // Waits (a generous bound) for a report of the callback and kind.
    bool waitReport(char callback, int kind)
    {
        return waitFor([&](const std::vector<Report>& all) {
            for (const Report& report : all)
                if (report.callback == callback && report.kind == kind)
                    return true;
            return false;
        });
    }
    bool waitFor(const std::function<bool(const std::vector<Report>&)>& condition)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(60),
                                  [&] { return condition(m_reports); });
    }
    // Waits (a generous bound) for a condition on the client or the disk.
    static bool waitUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Waits (a generous bound) for a report of the callback about one job,
    // of the given kind unless that is -1; the first one found is copied
    // out.
    bool waitJobReport(char callback, int kind, size_t job, Report* found = nullptr)
    {
        return waitFor([&](const std::vector<Report>& all) {
            for (const Report& report : all)
                if (report.callback == callback && report.job == job &&
                    (kind == -1 || report.kind == kind)) {
                    if (found)
                        *found = report;
                    return true;
                }
            return false;
        });
    }
    std::string dump()
    {
        std::string text;
        for (const Report& report : reports())
            text += std::string(1, report.callback) + " " + std::to_string(report.kind) + " " +
                    report.text.substr(0, 300) + "\n";
        return text;
    }

    HostingStandIn standIn;
    std::unique_ptr<Ondo> client;

private:
    void add(char callback, int kind, size_t job, const wxString& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_reports.push_back({callback, kind, job, std::string(text.utf8_str())});
        m_changed.notify_all();
    }
    static void onConnect(OND_RESULTCODE kind, size_t job, const wxString& text, void* data)
    {
        static_cast<HostingClientTest*>(data)->add('c', kind, job, text);
    }
    static void onTransaction(OND_RESULTCODE kind, size_t job, const wxString& text, void* data)
    {
        static_cast<HostingClientTest*>(data)->add('t', kind, job, text);
    }
    static void onFinished(OND_RESULTCODE kind, size_t job, const wxString& text, void* data)
    {
        static_cast<HostingClientTest*>(data)->add('f', kind, job, text);
    }
    static void onOutput(OND_RESULTCODE kind, size_t job, const wxString& text, void* data)
    {
        static_cast<HostingClientTest*>(data)->add('o', kind, job, text);
    }
    static void onStatus(int state, size_t job, const wxString& text, void* data)
    {
        static_cast<HostingClientTest*>(data)->add('s', state, job, text);
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
    CaptureLog m_log;
    wxLog* m_outer = nullptr;
};

} // namespace hostingtest
