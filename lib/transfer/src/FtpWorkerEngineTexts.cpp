// The engine's texts: what libcurl's result codes mean to a user, and the
// protocols' names for the interface and for addresses.

#include "FtpWorkerEngine.h"
#include "TransferTrace.h"

#include <wx/intl.h>

namespace {

// Texts for libcurl's result codes 1 to 79: "" has no text, null takes the
// fallback sentence.
const char* const kErrorTexts[] = {
    /* 1 */ wxTRANSLATE("The specified protocol is not supported. Please check your server "
                        "settings and try again. If you are sure you have selected the correct "
                        "protocol, please contact the server administrator."),
    /* 2 */
    wxTRANSLATE("An internal error occurred. If this problem persists, please save any work and "
                "restart the application."),
    /* 3 */ wxTRANSLATE("The URL is not properly formatted."),
    /* 4 */ "",
    /* 5 */
    wxTRANSLATE("The program could not find the proxy host you are trying to use. Double-check "
                "your proxy settings to make sure everything is entered correctly."),
    /* 6 */
    wxTRANSLATE(
        "The program could not find the specified server. Check your server settings. If you are "
        "sure you have entered the correct information, contact the server administrator."),
    /* 7 */
    wxTRANSLATE("There was a problem connecting to your host or proxy. Please check your server "
                "settings and try again. If you are sure you have entered the correct information, "
                "please contact your network administrator or the server administrator."),
    /* 8 */
    wxTRANSLATE("The program got a strange or invalid response from the server. This is probably "
                "due to a configuration error on the remote server."),
    /* 9 */
    wxTRANSLATE("Access denied. Make sure you have entered the correct login information in your "
                "server settings and try again. If you are sure you have entered the correct "
                "information, contact the server administrator to resolve this issue."),
    /* 10 */ "",
    /* 11 */
    wxTRANSLATE("The program sent the password to your server, but received an abnormal response. "
                "If this problem persists, please contact the server administrator."),
    /* 12 */
    wxTRANSLATE("The Program sent the username to your server, but received an abnormal response. "
                "If this problem persists, contact the server administrator."),
    /* 13 */
    wxTRANSLATE("Your server did not send back a usable response back when trying to use PASV or "
                "EPSV, and therefore the program cannot continue. Something may not be configured "
                "correctly on your server."),
    /* 14 */ wxTRANSLATE("Failed to parse a server 227-line response to a PASV command."),
    /* 15 */ wxTRANSLATE("An internal failure to look up the host used for the new connection."),
    /* 16 */
    wxTRANSLATE("Your server sent a bad return code when trying to use PASV or EPSV, and therefore "
                "the program cannot continue. Something may not be configured correctly on your "
                "server. Please contact the server administrator."),
    /* 17 */
    wxTRANSLATE("Received an error when trying to set the transfer mode to binary. Please contact "
                "the server administrator to resolve this issue."),
    /* 18 */
    wxTRANSLATE("Warning, a file transfer was shorter or longer than expected. This warning is not "
                "uncommon for a transfer that you paused and resumed and need not indicate a "
                "problem. In any other situation, the warning should not be ignored, but try "
                "tranfering the file again."),
    /* 19 */
    wxTRANSLATE("Received an abnormal reply to a RETR command. This happens e.g. when the server "
                "sends fewer bytes than expected. Typical situations are listings of empty "
                "directories or downloads of hidden file (filename starting with a '.')."),
    /* 20 */
    wxTRANSLATE("After completing the file transfer, the FTP server did not respond with a proper "
                "'Transfer successful' code. Your files may have been transferred properly, but "
                "this indicates a problem on the server. You should contact your host provider if "
                "problems persist."),
    /* 21 */
    wxTRANSLATE("When sending custom QUOTE commands to the remote server, one of the commands "
                "returned a 400 or higher error code."),
    /* 22 */ wxTRANSLATE("The HTTP server returns a 400 or higher error code."),
    /* 23 */
    wxTRANSLATE("There was an error writing to a local file. It may be locked by another program, "
                "the path may not exists or you may not have sufficient permissions."),
    /* 24 */ "",
    /* 25 */
    wxTRANSLATE("The server denied the STOR operation. Please check your login information in your "
                "server settings. If you are sure you have entered the correct information, check "
                "your permissions with the server administrator."),
    /* 26 */
    wxTRANSLATE("An error occurred while trying to read a local file. Please restart the program "
                "and try again."),
    /* 27 */
    wxTRANSLATE(
        "Out of memory. A memory allocation request failed. Restart the program and try again."),
    /* 28 */ wxTRANSLATE("Sorry, the action you are trying to complete has timed out."),
    /* 29 */
    wxTRANSLATE("Failed to set ASCII transfer type (TYPE A). If this problem persists, please "
                "contact the server administrator."),
    /* 30 */
    wxTRANSLATE("The  server returned and error on the PORT command. Check the settings for this "
                "server and try again using PASSIVE FTP mode."),
    /* 31 */
    wxTRANSLATE("Your server returned an error when sending the REST command. Please contact the "
                "server administrator, as this indicates a problem with the server."),
    /* 32 */
    wxTRANSLATE("The FTP 'SIZE' command returned an error. Please contact the server administrator "
                "to make sure their FTP server supports it."),
    /* 33 */ wxTRANSLATE("The HTTP server does not support or accept range requests."),
    /* 34 */
    wxTRANSLATE("An error occurred that was probably caused by an internal mix-up. Please restart "
                "Portwell and try again."),
    /* 35 */
    wxTRANSLATE("There has been a problem negotiating an SSL or TLS connection. The program cannot "
                "continue. Please contact your hosting host provider."),
    /* 36 */ wxTRANSLATE("Attempting FTP resume beyond file size."),
    /* 37 */
    wxTRANSLATE("A file given with FILE:// could not be opened. Most probably because the file "
                "path does not identify an existing file or permission is denied."),
    /* 38 */ wxTRANSLATE("LDAP cannot bind. LDAP bind operation failed."),
    /* 39 */ wxTRANSLATE("LDAP search failed."),
    /* 40 */ wxTRANSLATE("The LDAP library was not found."),
    /* 41 */ wxTRANSLATE("A required LDAP function was not found."),
    /* 42 */ wxTRANSLATE("Aborted by callback function."),
    /* 43 */
    wxTRANSLATE("Internal error: A function was called with a bad parameter. Restart the program "
                "and try again. If the problem persists, please report this to technical support."),
    /* 44 */ "",
    /* 45 */ wxTRANSLATE("A specified outgoing interface could not be used."),
    /* 46 */ "",
    /* 47 */ wxTRANSLATE("Too many redirects."),
    /* 48 */ wxTRANSLATE("Requested option for Telnet is not recognized/known."),
    /* 49 */ wxTRANSLATE("A Telnet option string was illegally formatted."),
    /* 50 */ "",
    /* 51 */
    wxTRANSLATE("Could not certify your server's SSL certificate. Please contact the server "
                "administrator to resolve this issue."),
    /* 52 */
    wxTRANSLATE(
        "The program expected a response from your server, but your server did not respond. This "
        "could be caused by a communication problem. Reconnect to your server and try again."),
    /* 53 */ wxTRANSLATE("The specified crypto engine was not found."),
    /* 54 */ wxTRANSLATE("Failed setting the selected SSL crypto engine as default."),
    /* 55 */
    wxTRANSLATE(
        "There was a problem sending data across the network. Check your system for firewalls and "
        "antivirus programs that may be blocking the program's network access."),
    /* 56 */
    wxTRANSLATE("There was a problem receiving data across the network. Check your system for "
                "firewalls and antivirus programs that may be blocking the program's network "
                "access. You could also try to change the Passive mode setting for this server."),
    /* 57 */
    wxTRANSLATE(
        "That particular share is in use. Please reestablish a connection or try again later."),
    /* 58 */
    wxTRANSLATE("There is a problem with the local client certificate. Please check your security "
                "settings and/or contact your server administrator."),
    /* 59 */ wxTRANSLATE("Could not use specified cipher."),
    /* 60 */
    wxTRANSLATE("The certificate for this server cannot be authenticated, which may make your "
                "connection less secure. You can allow \"insecure\" certificates for this server "
                "in the My Servers window."),
    /* 61 */
    wxTRANSLATE("Unrecognized transfer encoding. Please check your connection and server settings "
                "and try again."),
    /* 62 */ wxTRANSLATE("Invalid LDAP URL."),
    /* 63 */ wxTRANSLATE("You have reached or exceeded your maximum file size or capacity."),
    /* 64 */ wxTRANSLATE("Requested FTP SSL level failed."),
    /* 65 */ wxTRANSLATE("Data rewind operation failed when doing a send operation."),
    /* 66 */ wxTRANSLATE("Initiating the SSL Engine failed."),
    /* 67 */
    wxTRANSLATE("The remote server denied login. Your username and/or password is not correct, or "
                "attempting more concurrent connections than the server allows."),
    /* 68 */ nullptr,
    /* 69 */ nullptr,
    /* 70 */ nullptr,
    /* 71 */ nullptr,
    /* 72 */ nullptr,
    /* 73 */ nullptr,
    /* 74 */ nullptr,
    /* 75 */ nullptr,
    /* 76 */ nullptr,
    /* 77 */ nullptr,
    /* 78 */ nullptr,
    /* 79 */
    wxTRANSLATE(
        "An unspecified error occurred during the SSH session. Restart the program and try again."),
};

} // namespace

// Builds the sentence shown to a user for a libcurl result code: it looks the code up in
// kErrorTexts, translates the text and appends the number in brackets. Without a loaded
// translation, code 3 gives "The URL is not properly formatted. [3]". Codes with no sentence of
// their own, such as 70, 0 or -1, take the fallback, so 70 reads "An unexpected error occurred:
// 70. [70]".
wxString FtpWorkerEngine::ErrorMessage(int code)
{
    // The row count comes from the array itself, so a row added at the end widens the accepted
    // range without another edit. A row's position is its code, and the numbers in the table are
    // mere comments: a row inserted or dropped in the middle would shift every later text to a
    // wrong code, so codes without a sentence must still hold a place.
    const int count = static_cast<int>(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]));
    // Row 0 holds code 1, hence code - 1: code 79 reads row 78, the last one. The range test comes
    // first and guards the array access. Zero, negative codes and codes above 79 become null and
    // share the path of the null rows 68 to 78.
    const char* entry = code >= 1 && code <= count ? kErrorTexts[code - 1] : nullptr;
    // The table holds untranslated strings, since wxTRANSLATE just marks them for extraction. The
    // lookup happens below on each call and so follows the language in use at that moment.
    wxString text;
    // Null has to be ruled out before *entry is read. An entry that is an empty string matches
    // neither branch and leaves text empty, so the user then sees just the number in brackets.
    if (!entry)
        text = wxString::Format(wxGetTranslation("An unexpected error occurred: %d."), code);
    else if (*entry)
        text = wxGetTranslation(entry);
    // The number is appended in every case, so a translated message can still be matched to its
    // libcurl code. The pattern goes through the catalog too, so a translation must keep both
    // placeholders with their types.
    const wxString result = wxString::Format(wxGetTranslation("%s [%d]"), text, code);
    TW_TRACE(TS_ERROR, wxString::Format("Message to user: \"%s\".", result));
    return result;
}

// Maps a protocol to its label for the interface, translated on each call. The wording changes
// with the language, so a label must not be compared, stored or used as a key;
// GetProtocolStrForURL has the fixed words for addresses.
wxString FtpWorkerEngine::GetProtocolDescription(EFtpWorkerProtocols protocol)
{
    // There is no default label: a value without a case leaves the switch and gets the empty
    // string at the end.
    switch (protocol) {
    case ProtocolFtp:
        return _("FTP");
    // The port is part of the label's text, as in the HTTP and HTTPS labels below; nothing here
    // reads or sets a port.
    case ProtocolSftp:
        return _("SFTP over SSH, standard port is 22");
    case ProtocolFtpsImplicit:
        return _("FTPS over TSL/SSL (implicit encryption)");
    // The two explicit variants have separate labels, although both get the scheme of plain FTP in
    // GetProtocolStrForURL.
    case ProtocolFtpsSsl:
        return _("FTPS over SSL (explicit encryption)");
    case ProtocolFtpsTls:
        return _("FTPS over TLS (explicit encryption)");
    case ProtocolHttp:
        return _("HTTP, standard port is 80");
    case ProtocolHttps:
        return _("HTTPS, standard port is 443");
    case ProtocolZentra:
        return _("Tarnwick Zentra");
    }
    return wxString();
}

// Gives the scheme word that starts an address of this protocol, without "://". The words are not
// translated, because they belong to the address syntax and must read the same in every language.
wxString FtpWorkerEngine::GetProtocolStrForURL(EFtpWorkerProtocols protocol)
{
    switch (protocol) {
    // Three protocols share one scheme, so the mapping cannot be turned round: "ftp" alone does
    // not tell whether encryption is to be requested. That choice has to travel beside the
    // address.
    case ProtocolFtp:
    case ProtocolFtpsSsl:
    case ProtocolFtpsTls:
        // Explicit encryption is negotiated on the plain control connection.
        return "ftp";
    case ProtocolSftp:
        return "sftp";
    // With "ftps" libcurl starts TLS as soon as the connection stands, before any FTP reply. An
    // explicit variant given this scheme would fail against a server that first greets in plain
    // text.
    case ProtocolFtpsImplicit:
        return "ftps";
    // For HTTP the scheme alone decides on encryption, so here, unlike for FTP, each variant needs
    // a word of its own.
    case ProtocolHttp:
        return "http";
    case ProtocolHttps:
        return "https";
    // This protocol has no scheme: the break leads to the empty string below, the same answer as
    // for a value without a case. A caller that joins the result with "://" has to test for empty
    // first.
    case ProtocolZentra:
        break;
    }
    return wxString();
}

// Eight is the number of cases in each of the two switches above. The figure is written by hand,
// so a new protocol needs three edits: its label, its scheme and this count.
int FtpWorkerEngine::GetProtocolsCount()
{
    return 8;
}
