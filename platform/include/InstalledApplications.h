#pragma once
// Other applications installed on the desktop that the application offers
// to the user: the web browsers a form is previewed in, and the editions of
// the maker's email-design application Talvio.
//
// They are found through the desktop's application entries: the ".desktop"
// files in $XDG_DATA_HOME/applications and in the "applications" folder of
// every $XDG_DATA_DIRS folder (defaults ~/.local/share and
// /usr/local/share:/usr/share). A desktop-file id (the path below the
// "applications" folder, "/" written as "-") found in an earlier folder
// hides the same id in later ones, a hidden entry included: that is how a
// user removes a system entry.
//
// An application's path is its entry file; opening a file with it
// (qvdesktop::openFile with that path as the application) starts the
// program of the entry's Exec line with the file as a separate argument.
//
// Main thread, or any one thread at a time: the searches read the
// environment and the file system and keep nothing.

#include "DesktopEntry.h"

#include <wx/string.h>

#include <string>
#include <vector>

namespace qvdesktop {

// An installed application offered to the user. The icon is an icon name of
// the desktop's theme or an image file's path; the window that shows the
// application loads it.
class ApplicationData {
public:
    // Display name, path and version empty, no icon.
    ApplicationData() = default;

    static ApplicationData applicationDataWithName(const wxString& name, const wxString& icon,
                                                   const wxString& version, const wxString& path);

    const wxString& displayName() const { return m_pDisplayName; }
    const wxString& icon() const { return m_pIcon; }
    const wxString& path() const { return m_pPath; }
    const wxString& versionNumber() const { return m_pVersionNumber; }
    void setDisplayName(const wxString& name) { m_pDisplayName = name; }
    void setIcon(const wxString& icon) { m_pIcon = icon; }
    void setPath(const wxString& path) { m_pPath = path; }
    void setVersionNumber(const wxString& version) { m_pVersionNumber = version; }

private:
    wxString m_pDisplayName;
    wxString m_pIcon;
    wxString m_pPath;
    wxString m_pVersionNumber;
};

// The version shown for an application whose entry names none.
inline constexpr char kUnknownVersion[] = "0.0.0";
// The entry key that carries an application's own version. The format's
// "Version" key is the version of the format the file follows, not of the
// application; the desktop integration of self-contained application images
// writes this one.
inline constexpr char kApplicationVersionKey[] = "X-AppImage-Version";

// The desktop-file ids of the Talvio editions, in the order they are
// offered.
inline constexpr const char* kTalvioEntryIds[] = {
    "com.tarnwick.Talvio.desktop",       "com.tarnwick.TalvioPro.desktop",
    "com.tarnwick.TalvioStudio.desktop", "com.tarnwick.TalvioLite.desktop",
    "com.tarnwick.TalvioTrial.desktop",
};

// The "applications" folders searched, earliest (winning) first.
std::vector<std::string> applicationFolders();

// One entry file that won its desktop-file id.
struct InstalledEntry {
    std::string id;   // "org.example.Browser.desktop"
    std::string path; // the file
    DesktopEntry entry;
};

// Every entry file of the folders, one per desktop-file id, in discovery
// order: folder by folder, within a folder by path. Files that cannot be
// read, or that are too big for an entry, are passed over.
std::vector<InstalledEntry> installedEntries();

// The web browsers, in discovery order: entries of type Application, neither
// Hidden nor NoDisplay, whose MimeType lists "text/html" and
// "x-scheme-handler/https" or "x-scheme-handler/http", whose Exec line
// takes a file or address and whose program (and TryExec) is installed.
// An entry refused for its Exec line is written to the system log.
//
// NoDisplay entries are left out: they are the desktop's hidden helpers
// (a browser's second entry for one of its modes, a handler a package adds
// for its own links), and the user picks from the same browsers the
// desktop's own menus show. The default-browser preview reaches any handler.
std::vector<ApplicationData> findBrowsers();

// The installed Talvio editions, in the order of kTalvioEntryIds; an
// edition needs an Exec line that takes a file and an installed program.
std::vector<ApplicationData> findTalvioApps();

// Whether `application` names an entry file (an absolute path ending in
// ".desktop") rather than a program.
bool isDesktopEntryFile(const std::string& application);

// Starts the program of the entry file at `entryPath` on `target` (a file
// path or an address), without a shell and without waiting for it. False,
// with a line in the system log, when the entry cannot be read, is not an
// application, has an Exec line that is refused or takes no file, or when
// the program does not start.
bool launchDesktopEntry(const std::string& entryPath, const std::string& target);

} // namespace qvdesktop
