#pragma once
// Proxy servers the maker's applications connect through (table TProxies),
// shared between them through the UsesCommonProxies bits of TApplications:
// a row of another application is seen, and managed by this application's
// write-back, when its owner's value has a bit of 0x44 set. ProxyPass is an
// encrypted column: the store decrypts and encrypts it, the records hold
// plain text.
//
// Main thread only; the object reads through the store's single cursor.

#include "SettsBase.h"

#include <string>
#include <vector>

class ProxyInfo {
public:
    void SetProxy(const std::string& name, const std::string& url, const std::string& user,
                  const std::string& pass, int port);
    void GetProxy(std::string& name, std::string& url, std::string& user, std::string& pass,
                  int& port) const;
    // "host:port/", or with credentials and a user name
    // "user:password@host:port/" with user and password percent-encoded.
    std::string GetProxyURL(bool withCredentials) const;

    std::string ProxyName;
    std::string ProxyUrl; // host, without port
    std::string ProxyUser;
    std::string ProxyPass;
    int ProxyPort = 0;
    int IDProxy = -1; // -1: not stored
};

using ProxiesList = std::vector<ProxyInfo>;

class ProxiesInfo : public SettsBase {
public:
    ProxiesInfo() = default;
    ~ProxiesInfo() override;

    static int GetSettingsType() { return 6; }

    void ReadFromDB();
    ProxiesList GetProxies();
    bool GetProxyById(int id, ProxyInfo& proxy);
    // The id of the first proxy of exactly that name; -1 when none.
    int GetProxyId(const std::string& name);
    // The address with credentials of that proxy; empty when none.
    std::string GetProxyURL(int id);
    // Replaces the cached list and writes it.
    bool SetProxyList(const ProxiesList& proxies);
    // Writes the cached list back in one immediate transaction: managed rows
    // that are listed are rewritten (and become this application's), the
    // others deleted; new entries (negative id) are inserted with one more
    // than the largest stored id. The first failing statement rolls
    // everything back and gives false; entries that got an id in this call go
    // back to -1 then. Rows this application does not see are never touched.
    bool WriteToDB();

private:
    bool m_loaded = false;
    ProxiesList m_proxies;
};
