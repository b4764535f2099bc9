// The project archive and the project's data files.

#include "FileSystem.h"

#include "Desktop.h"
#include "FileOps.h"
#include "ZipArchive.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using qvdesktop::fromNative;
using qvdesktop::systemLog;
using qvdesktop::toNative;
using qvfiles::joinPath;

namespace {

bool syncPath(const std::string& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A folder beside `destination` for building its replacement, so that the
// final rename stays on one file system.
std::string makeScratchFolder(const std::string& destination)
{
    std::string tmpl = joinPath(qvfiles::parentPath(destination),
                                "." + qvfiles::lastComponent(destination) + ".save-XXXXXX");
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        return std::string();
    return buf.data();
}

} // namespace

void FileSystem::createCompresDir()
{
    const std::string folder = nativePath(PathCompresDir);
    if (folder.empty())
        return;
    ensureWorkingFolder();
    removeLocation(folder);
    qvfiles::createFolder(folder);
}

bool FileSystem::compresSaveData(const wxString& destination)
{
    const std::string target = toNative(destination);
    const std::string source = nativePath(PathCompresDir);
    const wxString shownName = fromNative(qvfiles::lastComponent(target));
    if (target.empty() || source.empty() || target.back() == '/') {
        qvdesktop::presentError("The form could not be saved: no valid file name.");
        return false;
    }

    const std::string scratch = makeScratchFolder(target);
    if (scratch.empty()) {
        qvdesktop::presentError(wxString::Format("The form \"%s\" could not be saved: %s",
                                                 shownName,
                                                 wxString::FromUTF8(std::strerror(errno))));
        return false;
    }
    const std::string archive = joinPath(scratch, "result.qv");

    // The old project file stays untouched until a complete archive replaces
    // it in one rename.
    std::string reason;
    bool ok = qvzip::zipFolder(source, archive, reason);
    if (ok && !syncPath(archive, O_RDONLY)) {
        ok = false;
        reason = std::string("cannot flush the archive: ") + std::strerror(errno);
    }
    if (ok && ::rename(archive.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (ok)
        syncPath(qvfiles::parentPath(target), O_RDONLY | O_DIRECTORY);

    ::unlink(archive.c_str());
    ::rmdir(scratch.c_str());

    if (!ok) {
        systemLog(wxString::Format("Saving %s failed: %s", fromNative(target),
                                   wxString::FromUTF8(reason)));
        qvdesktop::presentError(wxString::Format("The form \"%s\" could not be saved: %s",
                                                 shownName, wxString::FromUTF8(reason)));
    }
    return ok;
}

UnpackResult FileSystem::decompresDataFile(const wxString& projectFile)
{
    const std::string archive = toNative(projectFile);
    const std::string folder = nativePath(PathCompresDir);
    if (archive.empty() || folder.empty())
        return UnpackResult::Damaged;
    std::string reason;
    // A project file is never empty: one without entries would open as an
    // empty form over the user's work.
    if (!qvzip::vetArchive(archive, true, reason) ||
        !qvzip::unzipInto(archive, folder, {}, reason)) {
        systemLog(wxString::Format("The project file %s is damaged: %s", fromNative(archive),
                                   wxString::FromUTF8(reason)));
        return UnpackResult::Damaged;
    }
    return UnpackResult::Unpacked;
}

wxString FileSystem::loadData(TypePath folder, wxString& container, wxString& counters,
                              wxString& settings, wxString& validation, wxString& payments)
{
    const wxString base = pathTo(folder, false);
    auto read = [&](const char* name, wxString& text) {
        if (!base.empty())
            GetFileContents(base + "/" + name, text, false);
    };
    read("container.data", container);
    read("counters.data", counters);
    read("settings.json", settings);
    read("validation.data", validation);
    read("payments.data", payments);

    wxString themeName;
    read("theme.data", themeName);
    // Only a file name inside the themes folder, whatever the file holds.
    themeName.Trim(true).Trim(false);
    themeName = lastComponentOfPath(themeName);
    if (themeName == "/" || themeName == "." || themeName == "..")
        themeName.clear();

    const wxString themes = pathTo(PathUserThemes, false);
    if (themeName.empty() || themes.empty())
        return themes;
    return themes + "/" + themeName;
}
