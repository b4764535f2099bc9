/*
 * Serves proxy records from a cached list that is filled from the settings database on first use.
 * Lookups go through ReadFromDB, which returns at once when m_loaded is set, and then scan
 * m_proxies in order. The rows are TProxies joined with TApplications, so another application's
 * proxies appear too when its sharing flags permit it. SetProxyList replaces the cache and hands
 * it to WriteSharedList together with the rules for telling new records apart and for writing one
 * row.
 */
#include "ProxiesInfo.h"

#include "CppSQLite3.h"
#include "SharedListWrite.h"
#include "SharedSettsDB.h"

namespace {

const char* const kTable = "TProxies";
const char* const kApplications = "TApplications";
const char* const kShares = "UsesCommonProxies";

// The order must stay in step with valuesOf, because names and values go to the database calls as
// two parallel lists.
const std::vector<std::string>& columns()
{
    static const std::vector<std::string> names = {
        "IDApp", "IDProxy", "ProxyName", "ProxyUrl", "ProxyUser", "ProxyPass", "ProxyPort"};
    return names;
}

std::vector<std::string> valuesOf(int appId, int id, const ProxyInfo& p)
{
    return {IntToStr(appId), IntToStr(id), p.ProxyName,          p.ProxyUrl,
            p.ProxyUser,     p.ProxyPass,  IntToStr(p.ProxyPort)};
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
    for (const char byte : text) {
        // The cast keeps bytes above 0x7F from becoming negative, which would make the index into
        // hex negative as well.
        const auto c = static_cast<unsigned char>(byte);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += byte;
        } else {
            // The high four bits come first: "@" is 0x40 and becomes "%40", and the byte 0xC3
            // becomes "%C3".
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

// Builds host:port/ and, on request, puts the encoded credentials in front. User "a:b" with
// password "p@s" on "host" and port 8080 gives "a%3Ab:p%40s@host:8080/". An empty user name yields
// the bare address even if a password is set.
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
    // USING merges the two IDApp columns into one, so the condition can name it without a table.
    // The mask 68 is 64 + 4: a row of another application is listed when either bit is set in its
    // flags.
    sql.format("SELECT %s.* FROM %s JOIN %s USING( %s ) WHERE %s = %d OR (%s & 68);", kTable,
               kTable, kApplications, "IDApp", "IDApp", m_appId, kShares);
    if (!m_pDB->ExecQuery(kTable, sql.text()))
        return;
    while (!m_pDB->EndOfQuery()) {
        ProxyInfo p;
        p.SetProxy(
            m_pDB->GetStringFieldQuery("ProxyName", ""), m_pDB->GetStringFieldQuery("ProxyUrl", ""),
            m_pDB->GetStringFieldQuery("ProxyUser", ""),
            m_pDB->GetStringFieldQuery("ProxyPass", ""), m_pDB->GetIntFieldQuery("ProxyPort", 0));
        p.IDProxy = m_pDB->GetIntFieldQuery("IDProxy", 0);
        m_proxies.push_back(std::move(p));
        m_pDB->NextRowQuery();
    }
    m_pDB->FinalizeQuery();
    // Set only after a full read, so a failed query is tried again on the next lookup.
    m_loaded = true;
}

ProxiesList ProxiesInfo::GetProxies()
{
    ReadFromDB();
    return m_proxies;
}

// Leaves proxy untouched when the id is unknown.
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

// If several records share the name, the first in list order wins; -1 means no match.
int ProxiesInfo::GetProxyId(const std::string& name)
{
    ReadFromDB();
    for (const ProxyInfo& p : m_proxies) {
        if (p.ProxyName == name)
            return p.IDProxy;
    }
    return -1;
}

// The text includes the credentials when a user name is set, and is empty for an unknown id.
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
    // A negative id marks a record that has no row yet. The callback therefore writes the id it is
    // given and not p.IDProxy.
    return WriteSharedList(
        *m_pDB, m_appId, {kTable, "IDProxy", kShares}, m_proxies, &ProxyInfo::IDProxy,
        [](const ProxyInfo& p) { return p.IDProxy < 0; },
        [this](const ProxyInfo& p, int id, bool insert) {
            return insert ? m_pDB->InsertIntoTable(kTable, columns(), valuesOf(m_appId, id, p))
                          : m_pDB->UpdateTable(kTable, columns(), valuesOf(m_appId, id, p),
                                               condition(id));
        });
}
