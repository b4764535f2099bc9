// Finding the browsers and the Talvio editions among the desktop's
// application entries, and starting the program of an entry.

#include "InstalledApplications.h"

#include "Desktop.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace qvdesktop {

namespace {

// Entry files are a few kilobytes; a bigger file is not one.
constexpr std::uintmax_t kMaxEntryBytes = 1024 * 1024;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 have where char is signed.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The length test comes first because the subtraction is unsigned and would wrap around for a
    // text shorter than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The size is asked for before anything is read, so an oversized file costs no memory. A missing
// path sets ec instead of throwing and gives false.
bool readEntryFile(const fs::path& path, std::string& text)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxEntryBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The entry files below one folder, as paths relative to it, sorted so that
// the order does not depend on the file system's.
std::vector<std::string> entryFilesBelow(const std::string& folder)
{
    // A folder that does not exist gives an empty list rather than an error, since not every
    // listed data folder has to be there.
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return files;
    // Folder links are not followed: a loop of them would never end.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // An error while walking ends the loop, and the files found up to then are still returned.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        if (!endsWith(path.filename().string(), ".desktop"))
            continue;
        // The type check has its own error code. With the shared ec, one dangling link would end
        // the whole walk. Links to regular files do count, as is_regular_file follows them.
        std::error_code typeError;
        if (!fs::is_regular_file(path, typeError))
            continue;
        files.push_back(path.lexically_relative(folder).string());
    }
    // The order also settles clashes within one folder: kde-a.desktop and kde/a.desktop both get
    // the id kde-a.desktop in installedEntries(), and the first wins because '-' sorts before '/'.
    std::sort(files.begin(), files.end());
    return files;
}

// A program of an Exec or TryExec line that can be run: an executable file
// at an absolute path, or one found in $PATH.
bool programInstalled(const std::string& program)
{
    if (program.empty())
        return false;
    auto executable = [](const std::string& path) {
        std::error_code ec;
        return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
    };
    // A name with a slash is never looked up in $PATH, and a relative one such as bin/app is
    // refused, as its meaning would depend on the current folder.
    if (program.find('/') != std::string::npos)
        return program[0] == '/' && executable(program);
    const char* pathVariable = std::getenv("PATH");
    const std::string searchPath = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // Walks the parts between colons. For "/usr/bin:/bin", 13 characters long, end is 8 and then
    // 13, and start becomes 9 and then 14, which ends the loop. Empty parts are skipped, so the
    // current folder is not searched by accident.
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        const std::string folder = searchPath.substr(start, end - start);
        if (!folder.empty() && executable(folder + "/" + program))
            return true;
        start = end + 1;
    }
    return false;
}

ExecFields fieldsFor(const InstalledEntry& installed, const std::string& target)
{
    ExecFields fields;
    fields.target = target;
    fields.icon = installed.entry.localeString("Icon", messagesLocale());
    fields.name = installed.entry.localeString("Name", messagesLocale());
    fields.location = installed.path;
    return fields;
}

// Why an application entry cannot open a file; empty when it can.
std::string cannotOpenFiles(const InstalledEntry& installed)
{
    const DesktopEntry& entry = installed.entry;
    // A stand-in target: what matters is whether the line takes one.
    const ExecCommand command = expandExec(entry.string("Exec"), fieldsFor(installed, "/x.html"));
    if (!command.ok)
        return "its Exec line has " + command.error;
    if (!command.takesTarget)
        return "its Exec line takes no file";
    if (!programInstalled(command.argv.front()))
        return "its program is not installed";
    if (entry.has("TryExec") && !programInstalled(entry.string("TryExec")))
        return "its TryExec program is not installed";
    return std::string();
}

// NoDisplay is left out on purpose of this shared test: findBrowsers() rejects such entries
// itself, while findTalvioApps() and launchDesktopEntry() accept them.
bool isApplication(const DesktopEntry& entry)
{
    return entry.valid() && entry.string("Type") == "Application" && !entry.boolean("Hidden");
}

// The path stored is that of the entry file, not of the program, so it has the form that
// isDesktopEntryFile() recognises and launchDesktopEntry() reads.
ApplicationData applicationOf(const InstalledEntry& installed)
{
    const DesktopEntry& entry = installed.entry;
    std::string version = entry.string(kApplicationVersionKey);
    if (version.empty())
        version = kUnknownVersion;
    return ApplicationData::applicationDataWithName(
        fromNative(entry.localeString("Name", messagesLocale())),
        fromNative(entry.localeString("Icon", messagesLocale())), fromNative(version),
        fromNative(installed.path));
}

// Both kinds of type are needed. An editor that lists only text/html is not taken for a browser,
// while text/html together with either the http or the https scheme is enough.
bool handlesWebPages(const DesktopEntry& entry)
{
    bool html = false;
    bool webScheme = false;
    for (const std::string& type : entry.list("MimeType")) {
        // Media types are compared without regard to case.
        const std::string t = lower(type);
        html = html || t == "text/html";
        webScheme = webScheme || t == "x-scheme-handler/https" || t == "x-scheme-handler/http";
    }
    return html && webScheme;
}

// Makes a relative file name independent of the folder the program runs in: with /home/u as
// current folder, docs/../a.html becomes /home/u/a.html. Empty targets, absolute paths and
// anything with "://" pass unchanged, as does the target when the current folder cannot be found.
std::string absoluteTarget(const std::string& target)
{
    if (target.empty() || target[0] == '/' || target.find("://") != std::string::npos)
        return target;
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? target : (current / target).lexically_normal().string();
}

} // namespace

ApplicationData ApplicationData::applicationDataWithName(const wxString& name, const wxString& icon,
                                                         const wxString& version,
                                                         const wxString& path)
{
    ApplicationData data;
    data.m_pDisplayName = name;
    data.m_pIcon = icon;
    data.m_pVersionNumber = version;
    data.m_pPath = path;
    return data;
}

// The order is the precedence: installedEntries() keeps the first entry of each id, so the user's
// own folder has to come before those of the system.
std::vector<std::string> applicationFolders()
{
    std::vector<std::string> folders;
    const std::string home = dataHome();
    if (!home.empty())
        folders.push_back(home + "/applications");

    // A variable that is set but empty counts as unset and gives the default list.
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        // Moved on before the checks below, since their continue would otherwise repeat the same
        // part forever.
        start = end + 1;
        // Relative folders are not valid here and are ignored.
        if (folder.empty() || folder[0] != '/')
            continue;
        // Without trailing slashes, /usr/share and /usr/share/ give the same string, which lets
        // installedEntries() notice the repeat. A lone "/" is kept here and turned into an empty
        // prefix below, giving /applications.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        folders.push_back((folder == "/" ? std::string() : folder) + "/applications");
    }
    return folders;
}

std::vector<InstalledEntry> installedEntries()
{
    std::vector<InstalledEntry> entries;
    std::set<std::string> seen;
    std::set<std::string> searched;
    for (const std::string& folder : applicationFolders()) {
        // A folder named twice gives nothing new the second time.
        if (!searched.insert(folder).second)
            continue;
        for (const std::string& relative : entryFilesBelow(folder)) {
            std::string id = relative;
            // The id comes from the path below the folder, with slashes turned into dashes:
            // kde/viewer.desktop becomes kde-viewer.desktop.
            std::replace(id.begin(), id.end(), '/', '-');
            if (seen.count(id))
                continue;
            const std::string path = folder + "/" + relative;
            std::string text;
            if (!readEntryFile(path, text))
                continue;
            // The id is taken only after a successful read, so an unreadable file does not mask a
            // readable one in a later folder. It is taken whatever the entry says, so a user's
            // copy marked Hidden still masks the system's entry.
            seen.insert(id);
            entries.push_back(InstalledEntry{id, path, DesktopEntry::parse(text)});
        }
    }
    return entries;
}

std::vector<ApplicationData> findBrowsers()
{
    std::vector<ApplicationData> browsers;
    for (const InstalledEntry& installed : installedEntries()) {
        const DesktopEntry& entry = installed.entry;
        if (!isApplication(entry) || entry.boolean("NoDisplay") || !handlesWebPages(entry))
            continue;
        if (entry.localeString("Name", messagesLocale()).empty())
            continue;
        const std::string problem = cannotOpenFiles(installed);
        if (!problem.empty()) {
            systemLog(wxString::Format("Not listing the browser %s: %s", fromNative(installed.id),
                                       fromNative(problem)));
            continue;
        }
        browsers.push_back(applicationOf(installed));
    }
    return browsers;
}

std::vector<ApplicationData> findTalvioApps()
{
    const std::vector<InstalledEntry> entries = installedEntries();
    std::vector<ApplicationData> editions;
    // The result follows the order of kTalvioEntryIds, not that of the folders. An id that is not
    // installed is passed over without a log line.
    for (const char* id : kTalvioEntryIds) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [id](const InstalledEntry& e) { return e.id == id; });
        if (it == entries.end() || !isApplication(it->entry) ||
            it->entry.localeString("Name", messagesLocale()).empty())
            continue;
        const std::string problem = cannotOpenFiles(*it);
        if (!problem.empty()) {
            systemLog(
                wxString::Format("Not offering %s: %s", fromNative(it->id), fromNative(problem)));
            continue;
        }
        editions.push_back(applicationOf(*it));
    }
    return editions;
}

// Judges the text alone: the file need not exist, and the ending has to be in lower case.
bool isDesktopEntryFile(const std::string& application)
{
    return !application.empty() && application[0] == '/' && endsWith(application, ".desktop");
}

bool launchDesktopEntry(const std::string& entryPath, const std::string& target)
{
    std::string text;
    if (!readEntryFile(entryPath, text)) {
        systemLog("Could not read the application entry " + fromNative(entryPath));
        return false;
    }
    InstalledEntry installed{fs::path(entryPath).filename().string(), entryPath,
                             DesktopEntry::parse(text)};
    if (!isApplication(installed.entry)) {
        systemLog("Not an application: " + fromNative(entryPath));
        return false;
    }
    const ExecCommand command =
        expandExec(installed.entry.string("Exec"), fieldsFor(installed, absoluteTarget(target)));
    // An empty target means starting the program without a file, so an Exec line that takes none
    // is then fine. With a target it is refused, because the program would start and silently
    // ignore the file.
    if (!command.ok || (!target.empty() && !command.takesTarget)) {
        systemLog(wxString::Format("Not starting %s: its Exec line has %s", fromNative(entryPath),
                                   command.ok ? wxString("no field code for the file")
                                              : fromNative(command.error)));
        return false;
    }
    return startDetached(command.argv);
}

} // namespace qvdesktop
