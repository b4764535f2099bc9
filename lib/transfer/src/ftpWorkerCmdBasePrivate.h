#pragma once
// What the sources of the command base share and nobody else uses.

#include "FtpWorkerMessages.h"
#include "TransferText.h"

#include <curl/curl.h>
#include <wx/strconv.h>
#include <wx/string.h>

#include <string>

namespace cmdbase {

inline std::string toUtf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// Bytes from libcurl (error texts, reply lines): UTF-8 when they are, else
// one character per byte.
inline wxString fromCurlText(const char* data, size_t length)
{
    return transfertext::FromReplyBytes(data, length);
}

inline bool isHttpScheme(const wxString& address)
{
    return address.Left(4).Lower() == "http";
}

// The text with its %XX escapes decoded, as libcurl and servers decode
// them; everything else as it is.
std::string percentDecoded(const std::string& text);

// FTP, FTPS and SFTP: the protocols the file-transfer commands speak.
inline bool isFileTransferProtocol(EFtpWorkerProtocols protocol)
{
    switch (protocol) {
    case ProtocolFtp:
    case ProtocolSftp:
    case ProtocolFtpsImplicit:
    case ProtocolFtpsSsl:
    case ProtocolFtpsTls:
        return true;
    default:
        return false;
    }
}

// How long a worker sleeps between two looks at a job that is paused where
// libcurl cannot hold it (between two requests).
constexpr unsigned long kPausePollMs = 20;

// Moves a running job on to a new state unless the engine has paused or
// cancelled it meanwhile (or it is already finished): a worker must never
// undo what the engine decided.
void advanceState(ftpWorkerMsg* job, StateType next);

// The marker record of one home-folder lookup.
struct PwdMarker {
    const char* marker = "";
    bool found = false;
    std::string captured;
};

} // namespace cmdbase
