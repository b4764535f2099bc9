// The hosting client's accounts: the paths that name them, the addresses
// requests go to, what may be done where, and the remote-file operations.

#include "ONDMsgFactory.h"
#include "Ondo.h"

#include <wx/debug.h>
#include <wx/log.h>

#include <algorithm>
#include <array>

namespace {

// Account slugs are kept as UTF-8 bytes, so a path's text goes through here before it is compared
// with them. The explicit length keeps a NUL character inside the text from cutting the result
// short.
std::string utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// Application ids whose requests are never refused by path.
constexpr std::array<const char*, 8> kTrustedApplications = {"QV",
                                                             "ZentraLib",
                                                             "TarnwickSites",
                                                             "TarnwickShop",
                                                             "TarnwickStream",
                                                             "TarnwickAlbums",
                                                             "TarnwickStorage",
                                                             "Talvio"};

} // namespace

// A second call with the same id overwrites the stored fields in place, so a refreshed account
// list replaces old values instead of adding duplicates.
void Ondo::SlugsMapAdd(int id, const std::string& slug, const std::string& publish_url,
                       const std::string& stream_url, const std::string& site_url,
                       const std::string& shop_url, const std::string& storage_url,
                       const std::string& forms_url, const std::string& albums_url,
                       const std::string& api_url, const std::string& status)
{
    Guard guard(*this);
    SAccountData& account = m_slugsMap[id];
    account.slug = slug;
    account.publish_url = publish_url;
    account.stream_url = stream_url;
    account.site_url = site_url;
    account.shop_url = shop_url;
    account.storage_url = storage_url;
    account.forms_url = forms_url;
    account.albums_url = albums_url;
    account.api_url = api_url;
    account.id = id;
    account.status = status;
}

bool Ondo::SlugsMapGet(std::map<int, SAccountData>& out) const
{
    Guard guard(*this);
    // The range test relies on the declared order of the states: any state placed between
    // ONDS_READY and ONDS_UPLOADING also passes. On false, out keeps what it held.
    if (m_state < ONDS_READY || m_state > ONDS_UPLOADING || m_slugsMap.empty())
        return false;
    out = m_slugsMap;
    return true;
}

// An id of -1 means the account that GetSlugIdFromPath selected last. The result points into
// m_slugsMap rather than at a copy, and the guard ends with the return, so the pointer must not
// outlive its entry.
const SAccountData* Ondo::GetAccountData(int id) const
{
    Guard guard(*this);
    const auto found = m_slugsMap.find(id == -1 ? m_slugId : id);
    return found == m_slugsMap.end() ? nullptr : &found->second;
}

// Finds the account a path belongs to, cuts the slug off the caller's string and makes that
// account current by setting m_url and m_slugId. With the slug "shop", "/shop/img/a.png" becomes
// "/img/a.png", while "/shop" becomes empty and then "/". A path whose first part matches no slug
// stays whole.
int Ondo::GetSlugIdFromPath(int64_t accountId, wxString& path)
{
    Guard guard(*this);
    wxString slug = path;
    if (slug.StartsWith("/"))
        slug = slug.substr(1);
    slug = slug.BeforeFirst('/');
    const std::string slugBytes = utf8(slug);

    int pathAccount = OND_NOVALIDSLUGID;
    for (const auto& [id, account] : m_slugsMap) {
        // The paths "" and "/" yield an empty slug, which must not match an account stored without
        // one.
        if (!slugBytes.empty() && account.slug == slugBytes) {
            pathAccount = id;
            const size_t start = path.StartsWith("/") ? 1 : 0;
            // The cut uses the length of the wxString, not of slugBytes: path is indexed in
            // characters, and a slug with non-ASCII letters has more UTF-8 bytes than characters.
            path = path.substr(start + slug.length());
            break;
        }
    }
    int result = pathAccount;
    // An explicit account id decides over the slug in the path, which has been stripped by now all
    // the same. With id 7 and a path that names no account, the result is 7.
    if (accountId >= 0) {
        result = static_cast<int>(accountId);
        wxASSERT_MSG(pathAccount == result || pathAccount == OND_NOVALIDSLUGID,
                     "mySlugId == slugId || mySlugId == OND_NOVALIDSLUGID");
    }
    const auto record = m_slugsMap.find(result);
    // Leaves before m_url and m_slugId change, so the previously selected account stays current.
    if (record != m_slugsMap.end() && record->second.status == "suspended")
        return OND_SUSPENDED;
    if (path.empty())
        path = "/";
    if (result != OND_NOVALIDSLUGID) {
        const std::string api = record == m_slugsMap.end() ? std::string() : record->second.api_url;
        const wxString address = wxString::FromUTF8(api.data(), api.size());
        // Credentials go only to the service itself: an API address elsewhere
        // is not taken, and the account cannot be used.
        if (!address.empty() && !IsTrustedServiceUrl(address)) {
            wxLogWarning("The API address of account %d is not on the service's host; it is "
                         "not used.",
                         result);
            return OND_NOVALIDSLUGID;
        }
        m_url = BuildUrl(address, wxString(), true);
    }
    // Also reached when no account was found: m_slugId then becomes OND_NOVALIDSLUGID while m_url
    // keeps its former address.
    m_slugId = result;
    return result;
}

// Judges by the depth of the path, counted in slashes, so the account's slug must already be gone.
// For an application that is not listed, "/a.txt" may be read and written but not changed,
// "/img/a.txt" allows all three, and "a.txt" allows none. The account plays no part in the
// decision.
bool Ondo::OperationIsAllowed(OND_PERMISSION permission, int64_t /*accountId*/,
                              const wxString& path) const
{
    Guard guard(*this);
    for (const char* trusted : kTrustedApplications)
        if (m_appId == trusted)
            return true;
    const size_t slashes = static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
    if (slashes == 0)
        return false;
    if (slashes >= 2)
        return true;
    switch (permission) {
    case OND_PERM_READ:
        return true;
    case OND_PERM_CHANGE:
        return false;
    case OND_PERM_WRITE:
        // Directly under the root a write needs a name of at least two characters after the slash:
        // "/ab" passes, "/a" and "/" do not.
        return path.length() >= 3 && !path.EndsWith("/");
    }
    return false;
}

bool Ondo::UrlMapGet(std::string& out) const
{
    Guard guard(*this);
    if (m_state < ONDS_READY || m_state > ONDS_UPLOADING || m_urlMap.empty())
        return false;
    // Each entry adds its path, a tab, its id and another tab, so the text ends with a tab and a
    // reader takes the fields in pairs.
    out.clear();
    for (const auto& [id, path] : m_urlMap)
        out += path + "\t" + id + "\t";
    return true;
}

// An empty result means the id is unknown. Unlike UrlMapGet, this answers in every client state.
wxString Ondo::UrlMapGetKey(const std::string& id) const
{
    Guard guard(*this);
    const auto found = m_urlMap.find(id);
    if (found == m_urlMap.end())
        return wxString();
    return wxString::FromUTF8(found->second.data(), found->second.size());
}

// The checks every remote-file request makes first: a session, a known
// account for the path (which loses the account's part) and the permission.
// 0 when the request may go; `account` is the account's index.
OND_RESULTCODE Ondo::ResolveRemotePath(int64_t accountId, OND_PERMISSION permission, wxString& path,
                                       int& account)
{
    // No guard is taken here: m_state and m_slugsMap are read under the one that Delete and MkDir
    // already hold.
    if (m_state == ONDS_IDLE || m_state == ONDS_CONNECTING || m_state == ONDS_UPLOADING)
        return OND_NOTCONNECTED;
    if (m_slugsMap.empty() || !m_msgFactory)
        return OND_NOVALIDSLUGID;
    account = GetSlugIdFromPath(accountId, path);
    if (account < 0)
        return OND_NOVALIDSLUGID;
    // Must follow the stripping. "/shop/a.txt" has two slashes and would pass as a nested path,
    // whereas the stripped "/a.txt" has one and is refused for a change.
    if (!OperationIsAllowed(permission, account, path))
        return OND_NOTALLOWED;
    return 0;
}

OND_RESULTCODE Ondo::GetDirListing(int64_t accountId, const wxString& path, int64_t requestId)
{
    Guard guard(*this);
    if (m_state == ONDS_IDLE || m_state == ONDS_CONNECTING || m_state == ONDS_UPLOADING)
        return OND_NOTCONNECTED;
    if (m_slugsMap.empty() || !m_msgFactory)
        return OND_NOVALIDSLUGID;
    // A copy, because GetSlugIdFromPath edits the string it is given.
    wxString stripped = path;
    const int account = GetSlugIdFromPath(accountId, stripped);
    // Tested ahead of the general check so that a suspended account is reported under its own
    // code.
    if (account == OND_SUSPENDED)
        return OND_SUSPENDED;
    if (account < 0)
        return OND_NOVALIDSLUGID;
    if (!OperationIsAllowed(OND_PERM_READ, account, stripped))
        return OND_NOTALLOWED;
    return SendMsgBuffer(m_msgFactory->MakeFetchDirListingMsg(account, stripped),
                         OND_MSG_DIR_LISTING, ONDS_IDLE, requestId, wxString(), 1, 0);
}

// Needs the change permission, so an application that is not listed cannot delete an entry
// directly under the account's root: "/shop/img" is refused, "/shop/img/old" goes through.
OND_RESULTCODE Ondo::Delete(int64_t accountId, const wxString& path, bool recursive,
                            int64_t requestId)
{
    Guard guard(*this);
    wxString stripped = path;
    int account = -1;
    if (const OND_RESULTCODE refused =
            ResolveRemotePath(accountId, OND_PERM_CHANGE, stripped, account))
        return refused;
    return SendMsgBuffer(m_msgFactory->MakeDeleteMsg(account, stripped, recursive), OND_MSG_DELETE,
                         ONDS_IDLE, requestId, wxString(), 1, 0);
}

// Creating a directory counts as a change, not a write, so the depth rule of Delete applies here
// too. The mode text is handed on without being checked.
OND_RESULTCODE Ondo::MkDir(int64_t accountId, const wxString& path, bool recursive,
                           const std::string& mode, int64_t requestId)
{
    Guard guard(*this);
    wxString stripped = path;
    int account = -1;
    if (const OND_RESULTCODE refused =
            ResolveRemotePath(accountId, OND_PERM_CHANGE, stripped, account))
        return refused;
    return SendMsgBuffer(
        m_msgFactory->MakeCreateDirMsg(account, stripped, recursive,
                                       wxString::FromUTF8(mode.data(), mode.size())),
        OND_MSG_MAKE_DIR, ONDS_IDLE, requestId, wxString(), 1, 0);
}

OND_RESULTCODE Ondo::Move(int64_t accountId, const wxString& path, const wxString& newPath,
                          int64_t requestId)
{
    Guard guard(*this);
    if (m_state == ONDS_IDLE || m_state == ONDS_CONNECTING || m_state == ONDS_UPLOADING)
        return OND_NOTCONNECTED;
    if (m_slugsMap.empty() || !m_msgFactory)
        return OND_NOVALIDSLUGID;
    wxString strippedNew = newPath;
    GetSlugIdFromPath(accountId, strippedNew);
    wxString stripped = path;
    // The source is resolved after the target because each call overwrites m_url and m_slugId: the
    // request has to go out with the source's account selected.
    const int account = GetSlugIdFromPath(accountId, stripped);
    if (account < 0)
        return OND_NOVALIDSLUGID;
    if (!OperationIsAllowed(OND_PERM_CHANGE, account, stripped))
        return OND_NOTALLOWED;
    return SendMsgBuffer(m_msgFactory->MakeMoveMsg(account, stripped, strippedNew), OND_MSG_MOVE,
                         ONDS_IDLE, requestId, wxString(), 1, 0);
}

// Wraps the caller's JSON through the message factory and hands the finished message to the
// overload below. No path is resolved, so neither the current account nor m_url changes, and no
// path permission is asked.
OND_RESULTCODE Ondo::PassthroughCommand(int64_t accountId, int messageId, const std::string& json,
                                        int64_t requestId)
{
    Guard guard(*this);
    if (m_state == ONDS_IDLE || m_state == ONDS_CONNECTING || m_state == ONDS_UPLOADING)
        return OND_NOTCONNECTED;
    if (!m_msgFactory)
        return OND_NOMSGFACTORY;
    std::string message;
    if (!m_msgFactory->MakeCommandMsg(accountId, messageId, json, message))
        return OND_EMPTYMESSAGE;
    return PassthroughCommand(messageId, message, requestId);
}

// Remembers the job number so that OnReady passes a successful reply on as raw text instead of
// parsing it and looking for a handler.
OND_RESULTCODE Ondo::PassthroughCommand(int messageId, const std::string& message,
                                        int64_t requestId)
{
    // Held across both the send and the bookkeeping. The feedback callback takes the same guard,
    // so a quick answer cannot be handled before its job number is in m_passthroughJobs.
    Guard guard(*this);
    const OND_RESULTCODE result =
        SendMsgBuffer(message, messageId, ONDS_IDLE, requestId, wxString(), 1, 0);
    // Only a positive result is recorded as a job number; error codes go straight back to the
    // caller.
    if (result > 0)
        m_passthroughJobs.push_back(static_cast<size_t>(result));
    return result;
}
