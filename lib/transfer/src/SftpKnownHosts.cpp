/*
 * Judges the host key an SFTP server shows against known_hosts files, and writes down the key of a
 * host met for the first time. Check builds the entry name from host and port, gathers the
 * matching entries of the own file and the user's file, and compares their decoded keys with the
 * one shown. A matching revoked entry decides first, then a matching plain one, then a differing
 * key, which means refusal. When none of these decides, a line is added to the own file alone,
 * under a process-wide lock and after a second look at that file.
 */
#include "SftpKnownHosts.h"

#include "TransferDigests.h"
#include "TransferTrace.h"

#include <wx/intl.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using transferdigests::base64Decode;
using transferdigests::base64Encode;

namespace {

// Recording holds it: two workers meeting a new host at once write one
// line, and neither loses the other's.
std::mutex& recordLock()
{
    static std::mutex lock;
    return lock;
}

// Works byte by byte for ASCII names. The cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// OpenSSH's patterns: "*" any run of characters, "?" any one.
bool wildcardMatch(const char* text, const char* pattern)
{
    for (;;) {
        if (!*pattern)
            return !*text;
        // A run of stars equals one star, and a star at the end takes whatever is left. Otherwise
        // the rest of the pattern is tried at each later position: "*.example.org" against
        // "a.example.org" fails at "a" and matches from the first dot. The end of the text needs
        // no try, as the rest starts with a character that must match something.
        if (*pattern == '*') {
            while (*pattern == '*')
                ++pattern;
            if (!*pattern)
                return true;
            for (const char* t = text; *t; ++t)
                if (wildcardMatch(t, pattern))
                    return true;
            return false;
        }
        if (!*text || (*pattern != '?' && *pattern != *text))
            return false;
        ++pattern;
        ++text;
    }
}

// Expects a pattern that starts with "|1|", which hostsMatch has checked; the search for the next
// bar therefore starts at index 3. The name cannot be read back from the hash, so the same HMAC is
// made over the wanted name and compared. A part that does not decode means no match.
bool hashedMatch(const std::string& pattern, const std::string& name)
{
    // "|1|" Base64(salt) "|" Base64(HMAC-SHA1(salt, name))
    const size_t bar = pattern.find('|', 3);
    if (bar == std::string::npos)
        return false;
    std::string salt, hash;
    if (!base64Decode(pattern.substr(3, bar - 3), salt) ||
        !base64Decode(pattern.substr(bar + 1), hash))
        return false;
    return transferdigests::hmacSha1(salt, name) == hash;
}

// Whether the host field of a line names the host: some pattern matches
// and no negated one does.
bool hostsMatch(const std::string& field, const std::string& name)
{
    // A hashed field stands for one exact name, so neither the list nor the wildcards below apply
    // to it.
    if (field.rfind("|1|", 0) == 0)
        return hashedMatch(field, name);
    const std::string wanted = lower(name);
    bool matched = false;
    std::istringstream patterns(field);
    for (std::string pattern; std::getline(patterns, pattern, ',');) {
        const bool negated = !pattern.empty() && pattern[0] == '!';
        if (negated)
            pattern.erase(0, 1);
        // Passes over what ",," or a lone "!" leaves behind.
        if (pattern.empty())
            continue;
        if (wildcardMatch(wanted.c_str(), lower(pattern).c_str())) {
            // A negated match settles the line whatever came before it:
            // "*.example.org,!old.example.org" does not name old.example.org. For the same reason
            // a plain match only sets the flag and the loop goes on.
            if (negated)
                return false;
            matched = true;
        }
    }
    return matched;
}

// One usable line of a known_hosts file. The blob holds the decoded key bytes, so keys are
// compared as bytes and not by their Base64 spelling.
struct Entry {
    bool revoked = false;
    std::string blob;
};

// The entries of a file for the host name; a file that is not there has
// none. Lines that cannot be read are passed over, as OpenSSH does.
std::vector<Entry> entriesFor(const std::string& file, const std::string& name)
{
    std::vector<Entry> found;
    if (file.empty())
        return found;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first) || first[0] == '#')
            continue;
        Entry entry;
        std::string hosts = first;
        if (first[0] == '@') {
            if (first == "@revoked")
                entry.revoked = true;
            else
                continue; // certificate authorities: no certificates are used here
            // After a marker the host field is the second word, so it is read anew; without one,
            // the first word already is the host field.
            if (!(fields >> hosts))
                continue;
        }
        std::string type, key;
        // The type is read to get past it but not compared, because the blob carries its own type
        // name. Words after the key, such as a comment, are ignored.
        if (!(fields >> type >> key) || !hostsMatch(hosts, name))
            continue;
        if (!base64Decode(key, entry.blob) || entry.blob.empty())
            continue;
        found.push_back(entry);
    }
    return found;
}

// Makes each missing folder above the file, from the top down. For "/a/b/known_hosts" the slashes
// at 2 and 4 give "/a" and then "/a/b"; the search starts at 1 so that the leading slash does not
// give an empty name. New folders are open to the owner alone.
bool makeFolders(const std::string& file)
{
    const size_t last = file.rfind('/');
    if (last == std::string::npos || last == 0)
        return true;
    for (size_t slash = file.find('/', 1); slash != std::string::npos && slash <= last;
         slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        struct stat info {};
        if (stat(folder.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return false;
        } else if (mkdir(folder.c_str(), 0700) != 0) {
            return false;
        }
    }
    return true;
}

// Our file with the line added: a temporary file beside it, renamed over
// it, so that a failure leaves the old file as it was.
bool appendLine(const std::string& file, const std::string& line)
{
    if (!makeFolders(file))
        return false;
    std::string content;
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        content = all.str();
    }
    // Without this, a last line lacking its newline would run together with the new entry and
    // spoil both.
    if (!content.empty() && content.back() != '\n')
        content += '\n';
    content += line + "\n";
    std::string temp = file + ".XXXXXX";
    // mkstemp writes the chosen name over the X characters, so temp afterwards holds the real name
    // that rename and unlink need.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0;
    size_t written = 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    while (ok && written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        ok = n > 0;
        if (ok)
            written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    ok = ok && fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when an earlier
    // step failed.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), file.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

wxString text(const std::string& bytes)
{
    return wxString::FromUTF8(bytes.c_str());
}

} // namespace

SftpKnownHosts::SftpKnownHosts(const std::string& ownFile, const std::string& userFile)
    : m_ownFile(ownFile), m_userFile(userFile)
{
}

// XDG_CONFIG_HOME counts only as an absolute path; otherwise the folder is .config below HOME. A
// path that cannot be formed stays empty, which entriesFor takes as a file without entries and
// Check as nowhere to record.
SftpKnownHosts SftpKnownHosts::FromEnvironment()
{
    const char* home = getenv("HOME");
    const std::string homeFolder = home && *home ? home : "";
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string configFolder;
    if (config && *config == '/')
        configFolder = config;
    else if (!homeFolder.empty())
        configFolder = homeFolder + "/.config";
    return SftpKnownHosts(configFolder.empty() ? "" : configFolder + "/Quorvel/known_hosts",
                          homeFolder.empty() ? "" : homeFolder + "/.ssh/known_hosts");
}

std::string SftpKnownHosts::HostEntryName(const std::string& host, int port)
{
    const std::string name = lower(host);
    // The default port gives the bare name, any other the bracketed form: "Example.org" with 2222
    // becomes "[example.org]:2222". Lookup and recording both use this name, so a key on one port
    // says nothing about another.
    if (port == 22 || port <= 0)
        return name;
    return "[" + name + "]:" + std::to_string(port);
}

std::string SftpKnownHosts::Fingerprint(const std::string& keyBlob)
{
    // The Base64 goes without padding, the form in which OpenSSH shows fingerprints.
    return "SHA256:" + base64Encode(transferdigests::sha256(keyBlob), false);
}

// The blob starts with a four-byte big-endian length and the type name: 0, 0, 0, 11 is followed by
// the 11 characters of "ssh-ed25519". An empty result means that the blob does not have this form.
std::string SftpKnownHosts::KeyType(const std::string& keyBlob)
{
    if (keyBlob.size() < 4)
        return std::string();
    uint32_t length = 0;
    for (size_t i = 0; i < 4; ++i)
        length = (length << 8) | static_cast<unsigned char>(keyBlob[i]);
    if (length == 0 || length > 64 || keyBlob.size() < 4 + static_cast<size_t>(length))
        return std::string();
    const std::string type = keyBlob.substr(4, length);
    // The type becomes a word of a recorded line, where a space or line break would shift the
    // fields or start another entry.
    for (const char c : type)
        if (!isgraph(static_cast<unsigned char>(c)))
            return std::string();
    return type;
}

SftpKnownHosts::Outcome SftpKnownHosts::Check(const std::string& host, int port,
                                              const std::string& keyBlob, wxString* message) const
{
    const std::string name = HostEntryName(host, port);
    const std::string shown = Fingerprint(keyBlob);
    // Returns true when the entries settle the matter, with outcome and message filled in; false
    // leaves the host as unknown.
    auto judge = [&](const std::vector<Entry>& entries, Outcome* outcome) {
        if (entries.empty())
            return false;
        std::vector<std::string> others;
        // Revocation is looked for through all entries before any match is accepted, so a plain
        // line for the same key cannot outweigh it, in whichever file either stands.
        for (const Entry& entry : entries) {
            if (entry.blob != keyBlob) {
                if (!entry.revoked)
                    others.push_back(Fingerprint(entry.blob));
                continue;
            }
            if (entry.revoked) {
                *outcome = Outcome::Refused;
                if (message)
                    *message = wxString::Format(
                        _("The host key of %s (%s) is marked as revoked. The connection was "
                          "refused before any login data was sent."),
                        text(name), text(shown));
                return true;
            }
        }
        // One equal key is enough, even beside differing ones, so a host may have several keys on
        // record.
        for (const Entry& entry : entries) {
            if (entry.blob == keyBlob && !entry.revoked) {
                *outcome = Outcome::Known;
                if (message)
                    *message =
                        wxString::Format("Host key of %s is known: %s", text(name), text(shown));
                return true;
            }
        }
        if (others.empty())
            return false; // only revoked keys of other servers: nothing known
        std::string recorded;
        for (const std::string& fingerprint : others)
            recorded += (recorded.empty() ? "" : ", ") + fingerprint;
        *outcome = Outcome::Refused;
        if (message)
            *message = wxString::Format(
                _("The host key of %s has changed: the key on record has the fingerprint %s, "
                  "the server now shows %s. The connection was refused before any login data "
                  "was sent. If the server's key was replaced on purpose, remove its entry from "
                  "%s."),
                text(name), text(recorded), text(shown), text(m_ownFile));
        return true;
    };

    Outcome outcome = Outcome::Refused;
    std::vector<Entry> entries = entriesFor(m_ownFile, name);
    const std::vector<Entry> user = entriesFor(m_userFile, name);
    entries.insert(entries.end(), user.begin(), user.end());
    if (judge(entries, &outcome))
        return outcome;

    // The key is unknown at this point and would be written down, which needs a type name for the
    // line.
    const std::string type = KeyType(keyBlob);
    if (type.empty()) {
        if (message)
            *message = wxString::Format(_("The host key of %s cannot be read. The connection "
                                          "was refused before any login data was sent."),
                                        text(name));
        return Outcome::Refused;
    }
    // Held until the function returns, so the second look and the write form one step for the
    // threads of this process.
    std::lock_guard<std::mutex> guard(recordLock());
    // Another worker may have met the host meanwhile.
    if (judge(entriesFor(m_ownFile, name), &outcome))
        return outcome;
    const std::string line = name + " " + type + " " + base64Encode(keyBlob);
    if (!m_ownFile.empty() && appendLine(m_ownFile, line)) {
        if (message)
            *message = wxString::Format("First connection to %s: its host key %s (%s) is "
                                        "recorded in %s.",
                                        text(name), text(shown), text(type), text(m_ownFile));
    } else if (message) {
        *message = wxString::Format("First connection to %s: its host key %s (%s) could not be "
                                    "recorded in %s.",
                                    text(name), text(shown), text(type), text(m_ownFile));
    }
    return Outcome::Recorded;
}
