#pragma once
// The SSH host keys the SFTP connections trust, kept in OpenSSH's
// known-hosts format.
//
// Our own file ($XDG_CONFIG_HOME/Quorvel/known_hosts, ~/.config when the
// variable is not set) is read and written; the user's ~/.ssh/known_hosts
// is honoured but never written. A server's key is accepted when one of
// the entries for its host (plain or hashed names, wildcards, "!"
// negations, "[host]:port" for ports other than 22) holds exactly that key.
// A host seen for the first time gets its key recorded in our file, and its
// SHA-256 fingerprint is logged. A host that has entries, none of them with
// the key the server shows (whatever the key type, so that a server cannot
// dodge a recorded key by offering another type), or a key marked
// "@revoked", is refused: the caller ends the connection before any login
// data is sent.
//
// Threads: Check may run on several workers at once; recording a key holds
// a process-wide lock while our file is read again and replaced (a
// temporary file beside it, renamed over it).

#include <wx/string.h>

#include <string>

class SftpKnownHosts {
public:
    enum class Outcome {
        Known,    // an entry holds the key
        Recorded, // first sight: the key is in our file now (or could not be written, see text)
        Refused   // the host has other keys, or this key is revoked
    };

    // The two files; an empty path is left out.
    SftpKnownHosts(const std::string& ownFile, const std::string& userFile);
    // The files of the present environment (XDG_CONFIG_HOME, HOME).
    static SftpKnownHosts FromEnvironment();

    // Checks the key blob (SSH wire format, as the server sent it) of
    // host:port. message receives a text for the user when refused, and
    // what happened otherwise (for the log).
    Outcome Check(const std::string& host, int port, const std::string& keyBlob,
                  wxString* message) const;

    // "host" for port 22, else "[host]:port": the name the files use.
    static std::string HostEntryName(const std::string& host, int port);
    // "SHA256:" and the unpadded Base64 of the blob's SHA-256, as OpenSSH
    // shows a fingerprint.
    static std::string Fingerprint(const std::string& keyBlob);
    // The key type a blob names ("ssh-ed25519"); empty when malformed.
    static std::string KeyType(const std::string& keyBlob);

    const std::string& ownFile() const { return m_ownFile; }
    const std::string& userFile() const { return m_userFile; }

private:
    std::string m_ownFile;
    std::string m_userFile;
};
