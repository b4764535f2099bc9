/*
 * Chooses between ASCII and binary transfer for a file, first by its name and then, if the caller
 * asks, by its content. One shared instance holds the pattern list. Init must have set a list
 * before a file can come out as ASCII; until then, and after Release, the answer is binary. One
 * lock guards the instance pointer and another the patterns, and file reading happens under
 * neither.
 */
#include "AutoTransferModeManager.h"

#include "TransferLocalFiles.h"
#include "TransferTrace.h"

#include <wx/filename.h>
#include <wx/thread.h>

#include <cctype>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

CAutoTransferModeManager* CAutoTransferModeManager::m_pThis = nullptr;
std::mutex CAutoTransferModeManager::s_instanceLock;

CAutoTransferModeManager* CAutoTransferModeManager::GetInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceLock);
    if (!m_pThis)
        m_pThis = new CAutoTransferModeManager;
    return m_pThis;
}

// Pointers handed out by GetInstance dangle after this; a later GetInstance creates a new object.
void CAutoTransferModeManager::ReleaseInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceLock);
    delete m_pThis;
    m_pThis = nullptr;
}

bool CAutoTransferModeManager::Init(const std::vector<wxString>& patterns)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_patterns = patterns;
    // Kept apart from the list's size: an empty list still counts as set, so sniffing can still
    // choose ASCII.
    m_patternsSet = true;
    return true;
}

void CAutoTransferModeManager::Release()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_patternsSet) {
        m_patterns.clear();
        m_patternsSet = false;
    }
}

ETransferType CAutoTransferModeManager::GetTransferMode(const wxString& fileName, bool sniff)
{
    bool set;
    {
        // The lock is dropped before IsExtensionDefined, which takes the same non-recursive mutex
        // and would otherwise deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        set = m_patternsSet;
    }
    const wxString ascii =
        wxString::Format("File: %s. Will be transferred using the mode ASCII", fileName);
    if (set && (IsExtensionDefined(fileName) || (sniff && IsTextFile(fileName)))) {
        TW_TRACE(TS_VERBOSE, ascii);
        return TransferAscii;
    }
    TW_TRACE(TS_VERBOSE,
             wxString::Format("File: %s. Will be transferred using the mode Binary", fileName));
    return TransferBinary;
}

bool CAutoTransferModeManager::IsExtensionDefined(const wxString& fileName)
{
    // Only four comparisons are made, with no general wildcard matching. "Notes.v2.TXT" matches
    // "notes.v2.txt", "notes.v2.*", "*.txt" or "*.*". Without a dot the whole name counts as the
    // extension, so "Makefile" matches "*.makefile".
    const wxString fullName = wxFileName(fileName).GetFullName().Lower();
    const size_t dot = fullName.rfind('.');
    const wxString stem = dot == wxString::npos ? wxString() : fullName.Left(dot);
    const wxString extension = dot == wxString::npos ? fullName : fullName.Mid(dot + 1);
    const wxString stemPattern = stem + ".*";
    const wxString extensionPattern = "*." + extension;

    std::lock_guard<std::mutex> guard(m_lock);
    for (const wxString& entry : m_patterns) {
        wxString rest = entry.Lower();
        while (!rest.empty()) {
            const wxString pattern = rest.BeforeFirst(';');
            if (pattern == fullName || pattern == stemPattern || pattern == extensionPattern ||
                pattern == "*.*")
                return true;
            rest = rest.AfterFirst(';');
        }
    }
    return false;
}

bool CAutoTransferModeManager::IsTextFile(const wxString& localPath)
{
    size_t nonPrintable = 0;
    size_t examined = 0;
    bool controlFound = false;
    if (!GetFileInfo(localPath, nonPrintable, examined, controlFound) || controlFound)
        return false;
    // An empty file counts as text, which also avoids dividing by zero below.
    if (examined == 0)
        return true;
    // Up to 30% unprintable bytes still pass as text: 300 of 1000 do, 301 do not.
    return static_cast<double>(nonPrintable) / static_cast<double>(examined) <= 0.3;
}

bool CAutoTransferModeManager::GetFileInfo(const wxString& localPath, size_t& nonPrintable,
                                           size_t& examined, bool& controlFound)
{
    // Opened by its bytes (file names on Linux are not normalised, nor need
    // they be UTF-8), and only a regular file: a FIFO would block the reader.
    transferfiles::Problem problem;
    const int fd = transferfiles::OpenRegular(ftpWorkerMsg::LocalPathToBytes(localPath), O_RDONLY,
                                              &problem, nullptr);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only when fdopen
    // fails must it be closed here.
    if (!file) {
        if (fd >= 0)
            close(fd);
        return false;
    }

    controlFound = false;
    nonPrintable = 0;
    size_t handled = 0;
    int c = std::fgetc(file);
    for (;;) {
        examined = handled;
        // At most 1025 bytes are counted, since the test runs before the next one is added.
        if (examined > 1024 || c == EOF)
            break;
        ++handled;
        if (c < 32) {
            // Any other control byte, even a form feed, ends the scan and rules out text whatever
            // the ratio.
            if (c != '\t' && c != '\n' && c != '\v' && c != '\r') {
                controlFound = true;
                break;
            }
        } else if (!std::isprint(c) && !std::isspace(c)) {
            ++nonPrintable;
        }
        c = std::fgetc(file);
    }
    std::fclose(file);
    return true;
}
