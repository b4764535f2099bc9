// The project archive and the project's data files.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "ZipArchive.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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
// final rename stays on one file system. Its name is short: the project's
// own name may already be as long as a name can be.
std::string makeScratchFolder(const std::string& destination)
{
    std::string tmpl = joinPath(qvfiles::parentPath(destination), ".qvsave-XXXXXX");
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
    // Every open and save passes here: the working folder the editor page
    // is loaded from is made whole again if it was taken meanwhile.
    restoreEditorPage();
    removeLocation(folder);
    qvfiles::createFolder(folder);
}

bool FileSystem::compresSaveData(const wxString& destination)
{
    FileVersion written;
    return compresSaveDataOver(destination, nullptr, written) == ArchiveWrite::Written;
}

FileVersion FileSystem::fileVersion(const wxString& path)
{
    FileVersion version;
    const std::string native = toNative(path);
    // Non-blocking open: a pipe named like the project must not hang the
    // save; only a regular file is a version of the project.
    const int fd = native.empty() || native.find('\0') != std::string::npos
                       ? -1
                       : ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        version.state = errno == ENOENT || errno == ENOTDIR || native.empty()
                            ? FileVersion::State::Missing
                            : FileVersion::State::Unknown;
        return version;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        version.state = FileVersion::State::Unknown;
        return version;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Two checksums and the length of the bytes: any change a person or a
    // program makes shows in them (a projects' worth of bytes is read at
    // several gigabytes a second, where a cryptographic digest would cost a
    // save a noticeable moment). Who can write the file can do anything to
    // it anyway: this tells versions apart, it proves nothing.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    uLong adler = ::adler32(0L, Z_NULL, 0);
    unsigned long long length = 0;
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            version.state = FileVersion::State::Unknown;
            return version;
        }
        if (got == 0)
            break;
        crc = ::crc32(crc, buffer.data(), static_cast<uInt>(got));
        adler = ::adler32(adler, buffer.data(), static_cast<uInt>(got));
        length += static_cast<unsigned long long>(got);
    }
    ::close(fd);
    char digest[64];
    std::snprintf(digest, sizeof digest, "%llu-%08lx-%08lx", length, crc, adler);
    version.state = FileVersion::State::Present;
    version.digest = digest;
    return version;
}

ArchiveWrite FileSystem::compresSaveDataOver(const wxString& destination,
                                             const FileVersion* expected, FileVersion& written)
{
    written = FileVersion();
    const std::string given = toNative(destination);
    const std::string source = nativePath(PathCompresDir);
    const wxString shownName = fromNative(qvfiles::lastComponent(given));
    // A NUL would end the path early for the system: another file than named.
    if (given.empty() || source.empty() || given.back() == '/' ||
        given.find('\0') != std::string::npos) {
        qvdesktop::presentError("The form could not be saved: no valid file name.");
        return ArchiveWrite::Failed;
    }
    auto refuse = [&](const wxString& reason) {
        systemLog(wxString::Format("Saving %s failed: %s", fromNative(given), reason));
        qvdesktop::presentError(
            wxString::Format("The form \"%s\" could not be saved: %s", shownName, reason));
        return ArchiveWrite::Failed;
    };

    // A project reached through a symbolic link (kept in a synced folder,
    // say) is replaced where it really is; the link stays a link.
    std::string target;
    int error = 0;
    if (!qvfiles::resolveSaveTarget(given, target, error))
        return refuse(wxString::FromUTF8(std::strerror(error)));
    switch (qvfiles::writeBlock(target)) {
    case qvfiles::WriteBlock::File:
        return refuse(
            wxString::Format("\"%s\" is read-only.", fromNative(qvfiles::lastComponent(target))));
    case qvfiles::WriteBlock::Folder:
        return refuse(wxString::Format("the folder \"%s\" is read-only.",
                                       fromNative(qvfiles::parentPath(target))));
    case qvfiles::WriteBlock::None:
        break;
    }
    // The replacement gets the mode of the file it replaces: a project the
    // user keeps private stays private.
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    const std::string scratch = makeScratchFolder(target);
    if (scratch.empty())
        return refuse(wxString::FromUTF8(std::strerror(errno)));
    const std::string archive = joinPath(scratch, "result.qv");

    // The old project file stays untouched until a complete archive replaces
    // it in one rename.
    std::string reason;
    bool ok = qvzip::zipFolder(source, archive, reason);
    if (ok && !syncPath(archive, O_RDONLY)) {
        ok = false;
        reason = std::string("cannot flush the archive: ") + std::strerror(errno);
    }
    // After the flush, which must open the file: the mode may not allow it.
    if (ok && replacing && ::chmod(archive.c_str(), old.st_mode & 07777) != 0) {
        ok = false;
        reason = std::string("cannot keep the file's permissions: ") + std::strerror(errno);
    }
    // Looked at once more at the last moment: another program or person
    // may have saved the project while the archive was made, and the
    // caller asks before writing over that.
    bool changed = false;
    if (ok && expected != nullptr && !fileVersion(fromNative(target)).sameAs(*expected))
        changed = true;
    if (ok && !changed)
        written = fileVersion(fromNative(archive));
    if (ok && !changed && ::rename(archive.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (ok && !changed)
        syncPath(qvfiles::parentPath(target), O_RDONLY | O_DIRECTORY);

    ::unlink(archive.c_str());
    ::rmdir(scratch.c_str());

    if (!ok) {
        written = FileVersion();
        return refuse(wxString::FromUTF8(reason));
    }
    if (changed) {
        written = FileVersion();
        systemLog(
            wxString::Format("Not saved over %s: it was changed meanwhile", fromNative(given)));
        return ArchiveWrite::Changed;
    }
    return ArchiveWrite::Written;
}

UnpackResult FileSystem::decompresDataFile(const wxString& projectFile)
{
    const std::string archive = toNative(projectFile);
    const std::string folder = nativePath(PathCompresDir);
    if (archive.empty() || folder.empty())
        return UnpackResult::Damaged;
    // The folder is the empty one createCompresDir left: the extraction
    // replaces it whole, or leaves it as it was.
    const qvzip::ExtractResult result = qvzip::extractArchive(archive, folder);
    if (result.status == qvzip::ExtractStatus::WriteFailed) {
        systemLog(wxString::Format("The project file %s could not be unpacked: %s",
                                   fromNative(archive), wxString::FromUTF8(result.reason)));
        qvdesktop::presentError(wxString::Format(
            "The form \"%s\" could not be opened: its content could not be stored on this "
            "computer (%s).",
            fromNative(qvfiles::lastComponent(archive)),
            wxString::FromUTF8(std::strerror(result.error))));
        return UnpackResult::NotWritten;
    }
    if (result.ok() && !qvfiles::listNames(folder).empty()) {
        // A project names its pictures, but anything can sit in their folder
        // (a script, a server configuration file): only real pictures go on
        // into the working folder and from there onto a web server.
        const std::vector<std::string> dropped =
            dropUnacceptedImages(joinPath(joinPath(folder, "common"), "images"));
        if (!dropped.empty())
            qvdesktop::presentError(droppedImagesNote(dropped));
        return UnpackResult::Unpacked;
    }
    // A project file is never empty: one without entries would open as an
    // empty form over the user's work.
    const std::string reason = result.ok() ? std::string("an empty archive") : result.reason;
    systemLog(wxString::Format("The project file %s is damaged: %s", fromNative(archive),
                               wxString::FromUTF8(reason)));
    return UnpackResult::Damaged;
}

wxString FileSystem::loadData(TypePath folder, wxString& counters, wxString& settings,
                              wxString& validation, wxString& payments)
{
    const wxString base = pathTo(folder, false);
    auto read = [&](const char* name, wxString& text) {
        if (!base.empty())
            GetFileContents(base + "/" + name, text, false);
    };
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
