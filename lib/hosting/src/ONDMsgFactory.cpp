/*
 * Builds the JSON request texts sent to the service. Init stores the identity strings, the sync
 * settings and an optional supplement, and has to run before messages that carry them are made.
 * Each Make method then starts an ONDJsonMsg with its message code, fills in the members of its
 * value and hands it to Write, which turns it into one line of text. Building a manifest also
 * changes state: it marks the listed items as taken and records in lastManifest whether the walk
 * reached the end of the list.
 */
#include "ONDMsgFactory.h"

#include "FileItem.h"
#include "ONDFileList.h"
#include "ONDJsonMsg.h"
#include "ONDJsonParser.h"
#include "SSyncData.h"

#include <wx/log.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// The length is passed along with the bytes, so a zero character inside the text does not cut it
// short.
std::string utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

Json::Value accountValue(int64_t accountId)
{
    return Json::Value(static_cast<Json::Int64>(accountId));
}

const char* typeName(EFileType type)
{
    switch (type) {
    case FT_FOLDER:
        return "folder";
    case FT_RESOURCE:
        return "resource";
    case FT_FILE:
    case FT_BUFFER:
        break;
    }
    // Files and in-memory buffers share this name, and so does a type value outside the cases
    // above.
    return "file";
}

} // namespace

ONDMsgFactory::ONDMsgFactory() = default;

void ONDMsgFactory::Init(const wxString& applicationIdText, const wxString& applicationVersionText,
                         const wxString& platformName, Ondo* owner,
                         const wxString& platformVersionText, const wxString& languageText,
                         const SSyncData* syncRequest, const std::string& jsonSupplement)
{
    client = owner;
    clientVersion = 1;
    applicationId = utf8(applicationIdText);
    applicationVersion = utf8(applicationVersionText);
    platform = utf8(platformName);
    platformVersion = utf8(platformVersionText);
    language = utf8(languageText);
    // Only the pointer is kept. AddFileItem reads options and destPath through it later, so the
    // settings must stay alive as long as items are written, and changes made to them in between
    // take effect. Null is allowed.
    syncData = syncRequest;

    // Cleared before the early return, so that a second Init without a supplement does not go on
    // adding the members of the first.
    supplement = Json::Value();
    supplementValid = false;
    if (jsonSupplement.empty())
        return;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        supplementValid =
            reader->parse(jsonSupplement.data(), jsonSupplement.data() + jsonSupplement.size(),
                          &supplement, &errors);
    } catch (const std::exception&) {
        supplementValid = false;
    }
    // Only an object has members to add.
    if (!supplementValid || !supplement.isObject()) {
        // A failed parse can leave a partly read value behind, and an array or a plain number
        // would make the member lookups in AddJsonSupplement throw.
        supplement = Json::Value();
        supplementValid = false;
    }
}

std::string ONDMsgFactory::MakeConnectMsg()
{
    ONDJsonMsg message(OND_MSG_CONNECT, 1, this);
    AddApplicationInfo(message);
    return Write(message);
}

std::string ONDMsgFactory::MakeFetchUserInfoMsg()
{
    return Write(ONDJsonMsg(OND_MSG_USER_INFO, 1, this));
}

std::string ONDMsgFactory::MakeCreateAccountMsg()
{
    ONDJsonMsg message(OND_MSG_CREATE_ACCOUNT, 1, this);
    AddApplicationInfo(message);
    return Write(message);
}

// Announces the next batch of items still in state FIS_NEW and moves them to FIS_IN_MANIFEST, so
// that repeated calls work through the list without naming an item twice. With 5 new items and
// maxItems 2, the calls yield 2, 2 and 1 items; the third runs to the end of the list and carries
// "last" 1. A null list yields a message without files that is the last one at once.
std::string ONDMsgFactory::MakeManifestMsg(ONDFileList* list, size_t maxItems, int64_t accountId,
                                           int64_t totalBytes)
{
    ONDJsonMsg message(OND_MSG_MANIFEST, 1, this);
    message.value["zentra_account"] = accountValue(accountId);
    // Sent as decimal text, not as a JSON number.
    message.value["bytes_total"] = std::to_string(totalBytes);
    if (!list) {
        lastManifest = true;
        message.value["last"] = 1;
        return Write(message);
    }
    // Held until the method returns, so that choosing an item and changing its state are one step
    // for other users of the lock.
    ONDFileList::Locker locker(*list);
    lastManifest = true;
    Json::Value files(Json::arrayValue);
    auto it = list->items.begin();
    if (maxItems == 0)
        lastManifest = false;
    else
        for (; it != list->items.end(); ++it) {
            FileItem* item = *it;
            if (item->state != FIS_NEW)
                continue;
            Json::Value object(Json::objectValue);
            AddFileItem(item, object);
            files.append(object);
            item->SetState(FIS_IN_MANIFEST, 0);
            if (files.size() >= maxItems) {
                // Stopping on the batch's last item, before looking further,
                // is what makes a list of exactly maxItems waiting items end
                // with an empty batch that says "last".
                lastManifest = false;
                break;
            }
        }
    if (!files.empty())
        message.value["files"] = files;
    // After a full batch the iterator still stands on the item just taken, never at the end, so
    // "last" is 0. With maxItems 0 it has not moved, and "last" is 1 only for an empty list.
    message.value["last"] = (it == list->items.end() || lastManifest) ? 1 : 0;
    return Write(message);
}

std::string ONDMsgFactory::MakeDownloadFolderMsg(int64_t accountId, const wxString& path,
                                                 bool hashes, int page)
{
    ONDJsonMsg message(OND_MSG_FOLDER_DOWNLOAD, 1, this);
    message.value["zentra_account"] = accountValue(accountId);
    // With -1 the member is left out; the reply handler then expects page 1.
    if (page != -1)
        message.value["page"] = page;
    message.value["hash"] = hashes ? 1 : 0;
    message.value["path"] = utf8(path);
    return Write(message);
}

std::string ONDMsgFactory::MakeRequestUploadMsg(FileItem* item, bool uploadCode,
                                                const wxString& site)
{
    ONDJsonMsg message(OND_MSG_REQUEST_UPLOAD, 1, this);
    message.value["upload_code"] = uploadCode ? 1 : 0;
    if (!site.empty())
        message.value["site"] = utf8(site);
    // Without an item the message still has a "file" member, as an empty object.
    Json::Value file(Json::objectValue);
    if (item)
        AddFileItem(item, file);
    message.value["file"] = file;
    return Write(message);
}

std::string ONDMsgFactory::MakeCloseSessionMsg(EReasonCode reason)
{
    ONDJsonMsg message(OND_MSG_CLOSE_TRANSACTION, 1, this);
    message.value["reason_code"] = static_cast<int>(reason);
    return Write(message);
}

std::string ONDMsgFactory::MakeFetchDirListingMsg(int64_t accountId, const wxString& path)
{
    ONDJsonMsg message(OND_MSG_DIR_LISTING, 1, this);
    message.value["zentra_account"] = accountValue(accountId);
    message.value["path"] = utf8(path);
    return Write(message);
}

std::string ONDMsgFactory::MakeGetFileMsg(int64_t accountId, const wxString& path)
{
    ONDJsonMsg message(OND_MSG_GET_FILE, 1, this);
    message.value["zentra_account"] = accountValue(accountId);
    message.value["path"] = utf8(path);
    return Write(message);
}

std::string ONDMsgFactory::MakeDeleteMsg(int64_t accountId, const wxString& path, bool recursive)
{
    ONDJsonMsg message(OND_MSG_DELETE, 1, this);
    message.value["zentra_account"] = accountValue(accountId);
    message.value["path"] = utf8(path);
    message.value["recursive"] = recursive ? 1 : 0;
    return Write(message);
}

std::string ONDMsgFactory::MakeMoveMsg(int64_t accountId, const wxString& path,
                                       const wxString& newPath)
{
    ONDJsonMsg message(OND_MSG_MOVE, 1, this);
    message.value["zentra_account"] = accountValue(accountId);
    message.value["path"] = utf8(path);
    message.value["new_path"] = utf8(newPath);
    return Write(message);
}

// The reply handler reads path, account and mode back from the text of this request to build its
// feedback, so renaming a member here means changing it there too.
std::string ONDMsgFactory::MakeCreateDirMsg(int64_t accountId, const wxString& path, bool recursive,
                                            const wxString& mode)
{
    ONDJsonMsg message(OND_MSG_MAKE_DIR, 1, this);
    message.value["zentra_account"] = accountValue(accountId);
    message.value["path"] = utf8(path);
    message.value["recursive"] = recursive ? 1 : 0;
    message.value["mode"] = utf8(mode);
    return Write(message);
}

// Wraps the caller's JSON object in a message with the given id. An empty jsonText gives a message
// with just the account added, while "{}" is refused, because the parser treats a value without
// members as a failure. On false, out keeps its former content.
bool ONDMsgFactory::MakeCommandMsg(int64_t accountId, int messageId, const std::string& jsonText,
                                   std::string& out)
{
    ONDJsonMsg message(messageId, 1, this);
    message.value["zentra_account"] = accountValue(accountId);
    if (!jsonText.empty()) {
        ONDJsonParser parser;
        if (!parser.Parse(jsonText))
            return false;
        const Json::Value members = parser.GetRoot();
        if (!members.isObject()) {
            wxLogWarning("Failed to parse message: %s", "the command is not a JSON object");
            return false;
        }
        // Copied after the account, so the caller's members win: a "zentra_account" in jsonText
        // replaces the one from accountId. The supplement works the other way round and never
        // replaces a member.
        for (const std::string& name : members.getMemberNames())
            message.value[name] = members[name];
    }
    out = Write(message);
    return true;
}

void ONDMsgFactory::AddApplicationInfo(ONDJsonMsg& message)
{
    message.value["client_version"] = clientVersion;
    message.value["application_version"] = applicationVersion;
    message.value["platform"] = platform;
    message.value["platform_version"] = platformVersion;
    message.value["language"] = language;
}

// Describes one item for the manifest and for an upload request. Without sync settings the options
// count as 0 and the destination as empty, so "path" is the item's relPath alone.
void ONDMsgFactory::AddFileItem(FileItem* item, Json::Value& object)
{
    const int options = syncData ? syncData->options : 0;
    // The value is 1 for an item that has an upload name and 2 for one that has none.
    if (options & SYNC_OPT_COPY_WHEN_EXISTS)
        object["copy_when_exists"] = item->uploadName.empty() ? 2 : 1;
    object["id"] = static_cast<Json::UInt64>(item->id);
    object["hash"] = item->GetHash((options & SYNC_OPT_HASH_UTF8) != 0);
    object["name"] = utf8(item->GetFullName());
    // One trailing slash is dropped because relPath is appended without a separator: "/docs/" and
    // "/a" give "/docs/a". A slash between the two has to come from relPath.
    wxString destination = syncData ? syncData->destPath : wxString();
    if (destination.EndsWith("/"))
        destination.RemoveLast();
    object["path"] = utf8(destination + item->relPath);
    object["archive"] = static_cast<Json::UInt>((item->flags & FileItem::FLAG_ARCHIVE) ? 1 : 0);
    // A file that can no longer be examined is announced as empty, not as
    // the all-ones invalid size cut to 32 bits.
    const int64_t bytes = std::max<int64_t>(0, item->GetSize());
    // Only the low 32 bits are sent: a file of 5368709120 bytes is announced with 1073741824.
    object["size"] = static_cast<Json::UInt>(static_cast<uint64_t>(bytes) & 0xffffffffu);
    object["writable"] = item->IsWritable() ? 1 : 0;
    // Cut the same way; a time of -1 goes out as 4294967295.
    object["modified"] =
        static_cast<Json::UInt>(static_cast<uint64_t>(item->GetModificationTime()) & 0xffffffffu);
    object["type"] = typeName(item->type);
}

// The same identity as a URL query. The two versions are present even when the application version
// is empty; the other parts are left out when they have no text.
std::string ONDMsgFactory::AddApplicationInfo() const
{
    std::string query = "client_version=" + std::to_string(clientVersion) +
                        "&application_version=" + applicationVersion;
    if (!platform.empty())
        query += "&platform=" + platform;
    if (!platformVersion.empty())
        query += "&platform_version=" + platformVersion;
    if (!language.empty())
        query += "&language=" + language;
    return query;
}

// Adds the supplement's members for this message: first those filed under its message_id written
// as a decimal number, then those under "all". As a member already present is kept, the message's
// own values come before the specific ones, and these before the general ones. For id 12,
// {"12":{"a":1},"all":{"a":2,"b":3}} adds a as 1 and b as 3.
void ONDMsgFactory::AddJsonSupplement(ONDJsonMsg& message) const
{
    if (!supplementValid)
        return;
    const Json::Value& id = message.value["message_id"];
    // An id that is no int gives an empty key, which the loop skips, leaving "all".
    const std::string keys[] = {id.isInt() ? std::to_string(id.asInt()) : std::string(), "all"};
    for (const std::string& key : keys) {
        if (key.empty() || !supplement.isMember(key) || !supplement[key].isObject())
            continue;
        const Json::Value& members = supplement[key];
        for (const std::string& name : members.getMemberNames())
            if (!message.value.isMember(name))
                message.value[name] = members[name];
    }
}

std::string ONDMsgFactory::Write(const ONDJsonMsg& message) const
{
    // The compact form: no white space, members in name order, characters
    // outside ASCII as \u escapes, and a line feed after the object.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = false;
    return Json::writeString(builder, message.value) + "\n";
}
