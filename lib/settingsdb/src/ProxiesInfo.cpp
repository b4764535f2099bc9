#include "ProxiesInfo.h"

#include "CppSQLite3.h"
#include "SharedSettsDB.h"

#include <climits>

namespace {

const char* const kTable = "TProxies";
const char* const kApplications = "TApplications";
const char* const kShares = "UsesCommonProxies";

// A row of another application is seen (and managed by the write-back) when
// its owner's value has one of these bits; 0x66, which lets others rewrite
// the rows, covers every such value.
constexpr int kSharedMask = 0x44;
constexpr int kWritableMask = 0x66;

const std::vector<std::string>& columns()
{
    static const std::vector<std::string> names = {"IDApp",     "IDProxy",   "ProxyName", "ProxyUrl",
                                                   "ProxyUser", "ProxyPass", "ProxyPort"};
    return names;
}

std::vector<std::string> valuesOf(int appId, int id, const ProxyInfo& p)
{
    return {IntToStr(appId), IntToStr(id), p.ProxyName, p.ProxyUrl, p.ProxyUser, p.ProxyPass, IntToStr(p.ProxyPort)};
}

std::string condition(int id)
{
    CppSQLite3Buffer buf;
    return buf.format("%s=%d", "IDProxy", id);
}

// Userinfo of an address: everything but the unreserved characters is
// percent-encoded, so that ":", "@" and "/" in a name or password cannot be
// taken for the address's own separators.
std::string percentEncoded(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                                || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// ProxyInfo

void ProxyInfo::SetProxy(const std::string& name, const std::string& url, const std::string& user,
                         const std::string& pass, int port)
{
    ProxyName = name;
    ProxyUrl = url;
    ProxyUser = user;
    ProxyPass = pass;
    ProxyPort = port;
}

void ProxyInfo::GetProxy(std::string& name, std::string& url, std::string& user, std::string& pass,
                         int& port) const
{
    name = ProxyName;
    url = ProxyUrl;
    user = ProxyUser;
    pass = ProxyPass;
    port = ProxyPort;
}

std::string ProxyInfo::GetProxyURL(bool withCredentials) const
{
    const std::string address = ProxyUrl + ":" + IntToStr(ProxyPort) + "/";
    if (!withCredentials || ProxyUser.empty())
        return address;
    return percentEncoded(ProxyUser) + ":" + percentEncoded(ProxyPass) + "@" + address;
}

// ---------------------------------------------------------------------------
// ProxiesInfo

ProxiesInfo::~ProxiesInfo()
{
    m_proxies.clear();
}

void ProxiesInfo::ReadFromDB()
{
    if (m_loaded || !m_pDB)
        return;
    m_proxies.clear();
    CppSQLite3Buffer sql;
    sql.format("SELECT %s.* FROM %s JOIN %s USING( %s ) WHERE %s = %d OR (%s & 68);", kTable, kTable,
               kApplications, "IDApp", "IDApp", m_appId, kShares);
    if (!m_pDB->ExecQuery(kTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        ProxyInfo p;
        p.SetProxy(m_pDB->GetStringFieldQuery("ProxyName", ""), m_pDB->GetStringFieldQuery("ProxyUrl", ""),
                   m_pDB->GetStringFieldQuery("ProxyUser", ""), m_pDB->GetStringFieldQuery("ProxyPass", ""),
                   m_pDB->GetIntFieldQuery("ProxyPort", 0));
        p.IDProxy = m_pDB->GetIntFieldQuery("IDProxy", 0);
        m_proxies.push_back(std::move(p));
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    m_loaded = true;
}

ProxiesList ProxiesInfo::GetProxies()
{
    ReadFromDB();
    return m_proxies;
}

bool ProxiesInfo::GetProxyById(int id, ProxyInfo& proxy)
{
    ReadFromDB();
    for (const ProxyInfo& p : m_proxies) {
        if (p.IDProxy == id) {
            proxy = p;
            return true;
        }
    }
    return false;
}

int ProxiesInfo::GetProxyId(const std::string& name)
{
    ReadFromDB();
    for (const ProxyInfo& p : m_proxies) {
        if (p.ProxyName == name)
            return p.IDProxy;
    }
    return -1;
}

std::string ProxiesInfo::GetProxyURL(int id)
{
    ProxyInfo proxy;
    if (!GetProxyById(id, proxy))
        return std::string();
    return proxy.GetProxyURL(true);
}

bool ProxiesInfo::SetProxyList(const ProxiesList& proxies)
{
    if (&proxies != &m_proxies)
        m_proxies = proxies;
    return WriteToDB();
}

bool ProxiesInfo::WriteToDB()
{
    if (!m_pDB)
        return false;
    if (!m_pDB->BeginImmediateTransaction())
        return false;

    std::vector<size_t> numbered;  // entries that got an id in this call
    const auto fail = [this, &numbered]() {
        m_pDB->FinalizeQuery();
        m_pDB->RollbackTransaction();
        for (size_t i : numbered)
            m_proxies[i].IDProxy = -1;
        return false;
    };

    struct Stored {
        int id;
        int app;
        int shares;
    };
    std::vector<Stored> stored;
    CppSQLite3Buffer sql;
    sql.format("SELECT %s, %s, %s FROM %s JOIN %s USING( %s )", "IDProxy", "IDApp", kShares, kTable, kApplications,
               "IDApp");
    if (!m_pDB->ExecQuery(kTable, sql.text()))
        return fail();
    while (!m_pDB->EndOfQuery()) {
        stored.push_back({m_pDB->GetIntFieldQuery("IDProxy", 0), m_pDB->GetIntFieldQuery("IDApp", 0),
                          m_pDB->GetIntFieldQuery(kShares, 0)});
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();

    for (const Stored& row : stored) {
        const bool visible = row.app == m_appId || (row.shares & kSharedMask) != 0;
        const bool writable = row.app == m_appId || (row.shares & kWritableMask) != 0;
        if (!visible || !writable)
            continue;
        const ProxyInfo* entry = nullptr;
        for (const ProxyInfo& p : m_proxies) {
            if (p.IDProxy == row.id) {
                entry = &p;
                break;
            }
        }
        bool ok;
        if (entry) {
            ok = m_pDB->UpdateTable(kTable, columns(), valuesOf(m_appId, row.id, *entry), condition(row.id));
        } else {
            CppSQLite3Buffer del;
            del.format("DELETE FROM %s WHERE %s", kTable, condition(row.id).c_str());
            ok = m_pDB->ExecDML(del.text());
        }
        if (!ok)
            return fail();
    }

    for (size_t i = 0; i < m_proxies.size(); ++i) {
        if (m_proxies[i].IDProxy >= 0)
            continue;
        // MAX gives a row even for an empty table, so the sentinel can only
        // mean that the query failed.
        CppSQLite3Buffer top;
        top.format("SELECT IFNULL(MAX(%s), 0) FROM %s", "IDProxy", kTable);
        const int largest = m_pDB->ExecScalar(top.text(), INT_MIN);
        if (largest == INT_MIN || largest == INT_MAX)
            return fail();
        const int id = largest + 1;
        if (!m_pDB->InsertIntoTable(kTable, columns(), valuesOf(m_appId, id, m_proxies[i])))
            return fail();
        m_proxies[i].IDProxy = id;
        numbered.push_back(i);
    }

    if (!m_pDB->CommitTransaction())
        return fail();
    return true;
}
