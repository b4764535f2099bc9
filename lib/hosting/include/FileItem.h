#pragma once
// One item of a hosting synchronisation: a local file, a folder, a resource
// whose digest is given from outside, or an in-memory text, with its place
// in the remote tree, its digest and its progress through the protocol.
//
// Threading: a FileItem has no lock of its own. Items that belong to an
// ONDFileList are changed through the list's locking operations or while
// the caller holds the list's lock (ONDFileList::Lock).

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The kind of an item; the values go into logs as numbers.
enum EFileType : int32_t {
    FT_FILE = 0,     // a local file: size, time and digest come from the disk
    FT_FOLDER = 1,   // a folder: no size, no digest
    FT_RESOURCE = 2, // a file whose digest (its key) is set from outside
    FT_BUFFER = 3    // an in-memory text sent as a file
};

// How far an item has come through an upload transaction.
enum EFileItemState : int32_t {
    FIS_NEW = 0,           // created
    FIS_IN_MANIFEST = 1,   // written into a manifest request
    FIS_MANIFEST_SENT = 2, // that manifest request has been queued
    FIS_ANSWERED = 3,      // the manifest's reply has been handled
    FIS_UPLOADING = 4      // its upload job has been submitted
};

class FileItem {
public:
    // Bits of flags.
    enum : uint32_t {
        FLAG_ARCHIVE = 1, // the extension is the sync request's archive extension
        FLAG_BINARY = 2,  // a listed download asked for "mode" "binary"
        FLAG_SENT = 4     // its upload began: the service may hold it
    };

    FileItem();
    FileItem(uint64_t itemId, const wxFileName& name, EFileType kind,
             const std::string& permissions);
    virtual ~FileItem();
    FileItem(const FileItem&) = default;
    FileItem& operator=(const FileItem&) = default;

    // The item's folder in the remote tree from a folder below the base;
    // the result begins and ends with "/" ("/" when both are empty).
    void SetRelPath(const wxString& path, const wxString& base);
    // Stores a non-empty digest (a resource's key); an empty one is ignored.
    void SetHash(const std::string& digest);
    // The digest, computed on first use for files and buffers. A file whose
    // digest fails gets error -1. A folder's digest is always empty. The flag
    // asks for the UTF-8 bytes of a buffer (see CalculateMD5Buffer).
    const std::string& GetHash(bool utf8);
    // Digest of an existing FT_FILE item's file into hash; false for other
    // kinds, a missing file or a failure.
    bool CalculateMD5();
    // The 32 lower-case hex digits of a file's MD5; empty on failure (logged
    // as "md5 error: ...").
    static std::string CalculateMD5(const wxString& path);
    // Digest of a buffer item's bytes into hash; nothing for other kinds.
    void CalculateMD5Buffer(bool utf8);
    // The bytes a buffer item stands for (its text as UTF-8): what its size,
    // its digest and its upload are made of.
    std::string GetBufferBytes() const;

    // A folder's last component, else the name with its extension.
    wxString GetFullName() const;
    wxString GetExt(bool lower) const;
    // Whether the item's local file (or folder) is there; a resource counts
    // when its local file exists, so that a resource the service asks for can
    // be sent. Buffers have no local file.
    bool FileExists() const;
    // Bytes: a file's size on disk (-1 when it cannot be examined), a
    // buffer's byte count, 0 for folders and resources.
    virtual int64_t GetSize() const;
    // Seconds since the epoch: the disk's time for files and folders, now for
    // buffers, 0 for resources or an unknown time, -1 before the epoch or
    // from 2147483647 on.
    int64_t GetModificationTime() const;
    // Exactly the permission text "0666".
    bool IsWritable() const;

    // Moves to the new state (any value is taken; skipping forward is logged
    // as an error); a non-zero error is stored, 0 keeps an earlier one.
    void SetState(EFileItemState newState, int32_t newError);
    void SetError(int32_t newError);
    void SetReason(int32_t code, int32_t severity, const wxString& text);
    // The reason code; severity and text filled from the item when the code
    // is not 0, else 0 and empty.
    int32_t GetReason(int32_t& severity, wxString& text) const;

    wxFileName fileName;
    wxString relPath = "/";
    std::string uploadName; // UTF-8
    wxString buffer;
    std::string hash;
    EFileItemState state = FIS_NEW;
    size_t jobNumber = 0;
    size_t originalJobNumber = 0;
    EFileType type = FT_FILE;
    std::string perms;
    uint32_t flags = 0;
    uint64_t id = 0;
    int32_t error = 0;
    int32_t reasonCode = 0;
    int32_t reasonSeverity = 0;
    wxString reasonText;
    int64_t size = 0;
    wxDateTime modTime; // invalid until a listing gives it
    std::string serverHash;
};
