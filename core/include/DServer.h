#pragma once
// A server connection as the rest of the application exchanges it with the
// application settings: an FTP, SFTP, FTPS or HTTP server, or a hosting
// service account (protocol 7, named after the account's user name, its
// comment carrying the account list). A plain value, copied freely.
//
// Names here never carry the application's server tag; only the stored
// server name does.

#include <wx/string.h>

#include <cstdint>

struct DServer {
    wxString name;
    wxString url;
    wxString user;
    wxString password;
    std::int32_t protocol = 0; // an EFtpWorkerProtocols value; 7 the hosting service
    std::int32_t port = 0;
    wxString localFolder;
    wxString remoteFolder;
    wxString comment;
};
