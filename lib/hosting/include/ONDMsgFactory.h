#pragma once
// Builds every request the hosting client sends, as the compact JSON text
// that goes into the "message" form field: members in ascending byte order
// of their names, no white space, characters outside ASCII as \u escapes,
// a line feed at the end. Holds the session id of the last reply and the
// client's supplement of extra members.
//
// Threading: no lock of its own; the client uses it on one thread at a time.
// MakeManifestMsg holds the file list's lock while it builds a batch.

#include "ONDMessageIds.h"

#include <json/json.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

class FileItem;
class ONDFileList;
class ONDJsonMsg;
class Ondo;
struct SSyncData;

class ONDMsgFactory {
public:
    ONDMsgFactory();
    ONDMsgFactory(const ONDMsgFactory&) = delete;
    ONDMsgFactory& operator=(const ONDMsgFactory&) = delete;

    // The texts are kept as UTF-8. The client hands over its sync request
    // (read by the file items of manifests: destination path and options)
    // and its configuration's jsonSupplement, since this library's layers
    // below the client do not reach into it; a supplement that is not a JSON
    // object adds nothing.
    void Init(const wxString& applicationId, const wxString& applicationVersion,
              const wxString& platformName, Ondo* owner, const wxString& platformVersionText,
              const wxString& languageText, const SSyncData* syncRequest = nullptr,
              const std::string& jsonSupplement = std::string());

    std::string MakeConnectMsg();
    std::string MakeFetchUserInfoMsg();
    std::string MakeCreateAccountMsg();
    // The next batch of at most maxItems items not yet in a manifest; they
    // move to FIS_IN_MANIFEST. Sets or clears the last-manifest flag.
    std::string MakeManifestMsg(ONDFileList* list, size_t maxItems, int64_t accountId,
                                int64_t totalBytes);
    // page -1 leaves "page" out.
    std::string MakeDownloadFolderMsg(int64_t accountId, const wxString& path, bool hashes,
                                      int page);
    std::string MakeRequestUploadMsg(FileItem* item, bool uploadCode, const wxString& site);
    std::string MakeCloseSessionMsg(EReasonCode reason);
    std::string MakeFetchDirListingMsg(int64_t accountId, const wxString& path);
    std::string MakeGetFileMsg(int64_t accountId, const wxString& path);
    std::string MakeDeleteMsg(int64_t accountId, const wxString& path, bool recursive);
    std::string MakeMoveMsg(int64_t accountId, const wxString& path, const wxString& newPath);
    std::string MakeCreateDirMsg(int64_t accountId, const wxString& path, bool recursive,
                                 const wxString& mode);
    // A request of any id with the members of jsonText (a JSON object, may
    // be empty), which replace members of the same name, envelope included.
    // False, with out untouched, when jsonText does not parse.
    bool MakeCommandMsg(int64_t accountId, int messageId, const std::string& jsonText,
                        std::string& out);

    // "client_version", "application_version", "platform",
    // "platform_version" and "language", also when empty.
    void AddApplicationInfo(ONDJsonMsg& message);
    // One file item object of a manifest or upload request.
    void AddFileItem(FileItem* item, Json::Value& object);
    // The application information as a query text (values not encoded).
    std::string AddApplicationInfo() const;
    // Adds the supplement members for the message's id, then those of "all",
    // without replacing a member the message already has.
    void AddJsonSupplement(ONDJsonMsg& message) const;
    // The compact text of a message.
    std::string Write(const ONDJsonMsg& message) const;

    void SetSessionId(const std::string& id) { sessionId = id; }
    const std::string& GetSessionId() const { return sessionId; }
    // Whether the last manifest built reached the end of the file list.
    bool GetLastManifest() const { return lastManifest; }
    void SetLastManifest(bool last) { lastManifest = last; }
    bool HasSupplement() const { return supplementValid; }

    Ondo* client = nullptr;
    int clientVersion = 1;
    std::string sessionId;
    std::string applicationId;
    std::string applicationVersion;
    std::string platform;
    std::string platformVersion;
    std::string language;
    bool lastManifest = false;
    Json::Value supplement;
    bool supplementValid = false;
    const SSyncData* syncData = nullptr;
};
