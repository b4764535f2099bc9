#pragma once
// Resolves the automatic transfer mode of a file: ASCII when its name matches
// one of the text-file patterns (or, when asked, when its first bytes look
// like text), binary otherwise. One process-wide instance; without a pattern
// list every file is binary.
//
// A pattern list entry holds one or more patterns separated by ";": a full
// file name, a stem followed by ".*", "*." followed by an extension, or "*.*".
// Names and patterns are compared in lower case.

#include "FtpWorkerMessages.h"

#include <wx/string.h>

#include <mutex>
#include <vector>

class CAutoTransferModeManager {
public:
    // The instance, created on first use; safe from any thread.
    static CAutoTransferModeManager* GetInstance();
    // Destroys the instance; the next GetInstance makes a fresh one. Call
    // only when no transfer runs.
    static void ReleaseInstance();

    // Replaces the pattern list and marks it set. Returns true.
    bool Init(const std::vector<wxString>& patterns);
    // Forgets the pattern list.
    void Release();

    ETransferType GetTransferMode(const wxString& fileName, bool sniff);
    bool IsExtensionDefined(const wxString& fileName);
    // No control byte in the first bytes and at most 30 % of them neither
    // printable nor white space. An empty file is text; a missing one is not.
    bool IsTextFile(const wxString& localPath);
    // Scans up to 1,025 bytes of the file, opened by the bytes of its name
    // (ftpWorkerMsg::LocalPathToBytes). False when it cannot be opened or is
    // no regular file.
    bool GetFileInfo(const wxString& localPath, size_t& nonPrintable, size_t& examined,
                     bool& controlFound);

private:
    CAutoTransferModeManager() = default;

    std::mutex m_lock; // guards the list: workers read it while a client may set it
    std::vector<wxString> m_patterns;
    bool m_patternsSet = false;

    static CAutoTransferModeManager* m_pThis;
    static std::mutex s_instanceLock;
};
