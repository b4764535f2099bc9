// Theme packages: installing them, extracting what the themes browser and the
// settings need, unpacking one for the form, and the lightbox themes.
//
// Theme files are shared between users, so everything taken from them is
// vetted: an archive with entries outside its folder, or with anything but
// files and folders, is never unpacked, and the preview member and the
// display name, which the descriptor names and which become a member name
// and a folder name, must be plain names. Members are extracted into a
// fresh scratch folder and moved into place from there, so nothing already
// in the thumbnails or images folders can be overwritten or mistaken for an
// extracted file.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "QVUtils.h"
#include "ThemeSettingsAdapter.h"
#include "ZipArchive.h"

#include <wx/intl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using qvdesktop::fromNative;
using qvdesktop::systemLog;
using qvdesktop::toNative;
using qvfiles::joinPath;

namespace {

const char* const kDescriptorMember = "descriptor.json";
const char* const kPreviewFile = "main.png";
const char* const kResourcesFolder = "Resources";
// Where extractArchive puts the members inside a scratch folder.
const char* const kExtracted = "content";

// A file name of the themes folder: one component.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// What a descriptor names: the display name becomes a folder below the
// user's images, the preview member the one member extracted. Either is one
// plain component that cannot read as an option.
bool isPlainDescriptorName(const std::string& name)
{
    return isPlainName(name) && name[0] != '-';
}

// Scratch folders are this prefix and six characters mkdtemp picks.
const char kScratchPrefix[] = ".extract-";
const std::size_t kScratchRandomLength = 6;

// A new, empty folder inside `parent` for one extraction.
std::string makeScratchFolder(const std::string& parent)
{
    if (parent.empty() || !qvfiles::createFolder(parent))
        return std::string();
    std::string tmpl = joinPath(parent, kScratchPrefix + std::string(kScratchRandomLength, 'X'));
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        return std::string();
    return buf.data();
}

// Renames `source` to `destination` unless something is there already: an
// earlier extraction wins, as the themes browser may be showing it.
bool moveIfAbsent(const std::string& source, const std::string& destination)
{
    if (qvfiles::existsNoFollow(destination))
        return false;
    return std::rename(source.c_str(), destination.c_str()) == 0;
}

std::string resolvedPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

void logRefusal(const std::string& what, const std::string& reason)
{
    systemLog(wxString::Format("%s: %s", fromNative(what), wxString::FromUTF8(reason)));
}

} // namespace

bool FileSystem::decompresTheme(const wxString& themeFile)
{
    const std::string folder = nativePath(PathCompresDir);
    const std::string archive = toNative(themeFile);
    if (folder.empty())
        return false;
    ensureWorkingFolder();
    removeLocation(folder);
    const qvzip::ExtractResult result = qvzip::extractArchive(archive, folder);
    if (!result.ok()) {
        logRefusal("The theme " + archive + " was not unpacked", result.reason);
        return false;
    }
    // The caller replaces the form's style folder with this one.
    return qvfiles::isDirectory(nativePath(PathCompresTheme));
}

wxString FileSystem::loadThemeDescriptor(const wxString& path)
{
    systemLog("FileSystem-loadThemeDescriptor.Init");
    std::string bytes;
    int error = 0;
    wxString text;
    // Descriptors are UTF-8 by definition: no other encoding is guessed.
    if (qvfiles::readBytes(toNative(path), bytes, error))
        text = wxString::FromUTF8(bytes.data(), bytes.size());
    systemLog("FileSystem-loadThemeDescriptor.End. Return value:" + text);
    return text;
}

void FileSystem::extractThemeDescriptor(const std::string& themeFile, const std::string& fileName)
{
    if (!isPlainName(fileName))
        return;
    ensureWorkingFolder();
    const std::string thumbs = nativePath(PathThumbsDir);
    const std::string scratch = makeScratchFolder(thumbs);
    if (scratch.empty())
        return;
    const std::string content = joinPath(scratch, kExtracted);
    const qvzip::ExtractResult result = qvzip::extractArchive(
        themeFile, content, [](const std::string& member) { return member == kDescriptorMember; });
    if (result.ok()) {
        const std::string extracted = joinPath(content, kDescriptorMember);
        if (qvfiles::isRegularFile(extracted)) {
            const std::string folder = joinPath(thumbs, qvfiles::stemOf(fileName));
            qvfiles::createFolder(folder);
            moveIfAbsent(extracted, joinPath(folder, kDescriptorMember));
        }
    } else {
        logRefusal("No descriptor from the theme " + themeFile, result.reason);
    }
    removeLocation(scratch);
}

std::vector<std::pair<wxString, wxString>> FileSystem::populateThemeDescriptors()
{
    systemLog("FileSystem-populateThumbs.Init");
    std::vector<std::pair<wxString, wxString>> descriptors;
    const std::string themes = nativePath(PathUserThemes);
    const std::string thumbs = nativePath(PathThumbsDir);
    for (const std::string& name : qvfiles::listNames(themes)) {
        // Only "qvt" in exactly these letters is an installed theme.
        if (qvfiles::extensionOf(name) != "qvt" || fromNative(name).empty())
            continue;
        const std::string themeFile = joinPath(themes, name);
        if (!qvfiles::isRegularFile(themeFile))
            continue;
        extractThemeDescriptor(themeFile, name);
        const std::string descriptor =
            joinPath(joinPath(thumbs, qvfiles::stemOf(name)), kDescriptorMember);
        if (qvfiles::isRegularFile(descriptor))
            descriptors.emplace_back(fromNative(descriptor), fromNative(name));
    }
    systemLog("FileSystem-populateThumbs.End");
    return descriptors;
}

std::pair<wxString, wxString> FileSystem::populateThemeDescriptor(const wxString& themeFile)
{
    const std::string path = toNative(themeFile);
    const std::string name = qvfiles::lastComponent(path);
    if (!path.empty())
        extractThemeDescriptor(path, name);
    const std::string descriptor =
        joinPath(joinPath(nativePath(PathThumbsDir), qvfiles::stemOf(name)), kDescriptorMember);
    return {fromNative(descriptor), fromNative(name)};
}

void FileSystem::populateThumbsImages(const wxString& themeName, const wxString& previewImage)
{
    systemLog("FileSystem-populateThumbsImages.Init");
    const std::string name = toNative(themeName);
    const std::string member = toNative(previewImage);
    if (!isPlainName(name)) {
        logRefusal("No preview for the theme file name " + name, "not a plain file name");
    } else if (!isPlainDescriptorName(member)) {
        logRefusal("No preview for the theme " + name, "refused preview member " + member);
    } else {
        ensureWorkingFolder();
        const std::string thumbs = nativePath(PathThumbsDir);
        const std::string scratch = makeScratchFolder(thumbs);
        if (scratch.empty()) {
            logRefusal("No preview for the theme " + name, "no scratch folder");
        } else {
            const std::string content = joinPath(scratch, kExtracted);
            const qvzip::ExtractResult result = qvzip::extractArchive(
                joinPath(nativePath(PathUserThemes), name), content,
                [&member](const std::string& stored) { return stored == member; });
            const std::string extracted = joinPath(content, member);
            if (!result.ok()) {
                logRefusal("No preview for the theme " + name, result.reason);
            } else if (qvfiles::isRegularFile(extracted)) {
                const std::string folder = joinPath(thumbs, qvfiles::stemOf(name));
                qvfiles::createFolder(folder);
                moveIfAbsent(extracted, joinPath(folder, kPreviewFile));
            }
            removeLocation(scratch);
        }
    }
    systemLog("FileSystem-populateThumbsImages.End");
}

void FileSystem::populateThemeResources(const wxString& themeName, const wxString& displayName)
{
    const std::string name = toNative(themeName);
    const std::string display = toNative(displayName);
    if (!isPlainName(name) || !isPlainDescriptorName(display)) {
        logRefusal("No pictures for the theme " + name, "refused display name \"" + display + "\"");
        return;
    }
    const std::string pictures = joinPath(nativePath(PathUserImages), "Themes");
    const std::string target = joinPath(pictures, display);
    // The first extraction made the folder; the user may have changed it since.
    if (pictures.empty() || qvfiles::existsNoFollow(target))
        return;

    const std::string archive = joinPath(nativePath(PathUserThemes), name);
    const std::string scratch = makeScratchFolder(pictures);
    if (scratch.empty())
        return;
    const std::string content = joinPath(scratch, kExtracted);
    const std::string prefix = std::string(kResourcesFolder) + "/";
    const qvzip::ExtractResult result =
        qvzip::extractArchive(archive, content, [&prefix](const std::string& member) {
            return member.compare(0, prefix.size(), prefix) == 0;
        });
    // A theme without pictures extracts nothing, and that is fine.
    const std::string extracted = joinPath(content, kResourcesFolder);
    if (!result.ok())
        logRefusal("No pictures for the theme " + name, result.reason);
    else if (qvfiles::isDirectory(extracted))
        moveIfAbsent(extracted, target);
    removeLocation(scratch);
}

// ---------------------------------------------------------------------------
// Importing

namespace {

const char* const kStyleFolder = "theme/";

// The file's bytes are on the disk before it is installed, so a crash
// never leaves an empty theme file.
bool flushedToDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    const int error = errno; // for the refusal's text
    ::close(fd);
    errno = error;
    return flushed;
}

bool sameContent(const std::string& a, const std::string& b)
{
    std::string left;
    std::string right;
    int error = 0;
    return qvfiles::readBytes(a, left, error) && qvfiles::readBytes(b, right, error) &&
           left == right;
}

// Why a theme file must not be installed; empty when it has what the
// project core needs to register the theme and, later, to apply it: an
// archive whose every entry unpacks to its checksum, a style folder and
// the descriptor of a usable theme. The file's own descriptor is read from
// `described`, a fresh folder it is extracted into, so no extraction of
// another file can stand in for it; when the file is accepted, the
// descriptor alone stays there, ready to be put in the thumbnails folder.
std::string themeFileRefusal(FileSystem& files, const std::string& archive,
                             const std::string& described)
{
    std::string reason;
    if (!qvzip::vetArchive(archive, true, reason))
        return reason;
    const qvzip::ExtractResult result =
        qvzip::extractArchive(archive, described, [](const std::string& member) {
            return member == kDescriptorMember || member.rfind(kStyleFolder, 0) == 0;
        });
    std::string descriptor;
    int error = 0;
    if (!result.ok())
        return result.reason;
    if (!qvfiles::isDirectory(joinPath(described, kStyleFolder)))
        return "no style folder";
    if (!qvfiles::readBytes(joinPath(described, kDescriptorMember), descriptor, error))
        return "no descriptor";
    // The same judgement, in the same language, as the core's when it
    // registers the theme: a file kept here is never one it refuses.
    ThemeSettingsAdapter adapter;
    adapter.setLanguage(files.language());
    if (!adapter.describesUsableTheme(wxString::FromUTF8(descriptor.data(), descriptor.size())))
        return "the descriptor names no usable theme";
    if (!qvfiles::removeTree(joinPath(described, kStyleFolder), files.ownFolders()))
        return "its style folder could not be set aside";
    return std::string();
}

} // namespace

wxString FileSystem::importTheme(const wxString& themeFile)
{
    const std::string source = toNative(themeFile);
    const std::string given = qvfiles::lastComponent(source);
    const std::string themes = nativePath(PathUserThemes);
    // The core knows the theme by its name as text.
    if (!isPlainName(given) || fromNative(given).empty() || themes.empty())
        return wxString();
    // Installed by the name the themes folder is read for: a file named
    // "X.QVT" becomes the theme "X.qvt", found again at the next start.
    const std::string wanted = toNative(installedThemeFileName(fromNative(given)));
    const std::string real = resolvedPath(source);
    if (!qvfiles::isRegularFile(real)) {
        logRefusal("The theme " + source + " was not installed", "the file cannot be found");
        return wxString();
    }
    ensureWorkingFolder();

    // Checked as copied into a hidden folder of the themes folder, which the
    // launch scan passes over, then linked to its place: what was checked is
    // what gets installed. A refused file leaves nothing behind, so it can
    // never stand in the way of a sound file of the same name.
    //
    // An installed theme is never written over: projects know their theme
    // by its file name alone, and would open in another theme's looks. A
    // different theme under the wanted name sends the new one to the first
    // free name beside it ("X(1).qvt", "X(2).qvt", ...); the very bytes of
    // the new one found on the way are that theme, already installed, and
    // nothing changes.
    //
    // The core reads the new theme's descriptor from the thumbnails folder,
    // where extractions are kept. The checked descriptor goes there first,
    // in place of any extraction of an earlier file of the same stem, and
    // goes back if the theme file cannot follow: an installed theme always
    // has its own descriptor to be registered by.
    const std::string stage = makeScratchFolder(themes);
    const std::string thumbStage = makeScratchFolder(nativePath(PathThumbsDir));
    const std::string staged = joinPath(stage, wanted);
    const std::string described = joinPath(thumbStage, kExtracted);
    std::string reason;
    if (stage.empty() || thumbStage.empty() || !qvfiles::copyItem(real, staged))
        reason = "the copy failed";
    else
        reason = themeFileRefusal(*this, staged, described);

    std::string name = wanted;
    bool alreadyInstalled = false;
    for (int counter = 1; reason.empty() && qvfiles::existsNoFollow(joinPath(themes, name));
         ++counter) {
        const std::string taken = joinPath(themes, name);
        if (qvfiles::isRegularFile(taken) && sameContent(staged, taken)) {
            alreadyInstalled = true;
            break;
        }
        name = qvfiles::stemOf(wanted) + "(" + std::to_string(counter) + ").qvt";
    }
    const std::string installed = joinPath(themes, name);
    if (reason.empty() && !alreadyInstalled)
        reason = putInPlace(staged, described, installed);
    if (!stage.empty())
        removeLocation(stage);
    if (!thumbStage.empty())
        removeLocation(thumbStage);
    if (!reason.empty()) {
        logRefusal("The theme " + source + " was not installed", reason);
        return wxString();
    }
    if (alreadyInstalled)
        systemLog("The theme " + fromNative(source) + " is installed already as " +
                  fromNative(name));
    else if (name != wanted)
        systemLog("The theme " + fromNative(source) + " was installed as " + fromNative(name) +
                  ": a different theme is installed as " + fromNative(wanted));
    return fromNative(installed);
}

std::string FileSystem::putInPlace(const std::string& staged, const std::string& described,
                                   const std::string& installed)
{
    const std::string name = qvfiles::lastComponent(installed);
    const std::string thumbPlace = joinPath(nativePath(PathThumbsDir), qvfiles::stemOf(name));
    bool exchanged = false;
    if (!qvfiles::swapInFolder(described, thumbPlace, exchanged))
        return std::string("its descriptor could not be put in place: ") + std::strerror(errno);
    // A link, not a rename: it fails rather than replace a file that came
    // to the name meanwhile.
    if (flushedToDisk(staged) && ::link(staged.c_str(), installed.c_str()) == 0)
        return std::string();
    const std::string reason = std::string("it could not be put in place: ") + std::strerror(errno);
    bool again = false;
    if (exchanged ? !qvfiles::swapInFolder(described, thumbPlace, again)
                  : !removeLocation(thumbPlace))
        systemLog("The descriptor of the theme " + fromNative(name) +
                  " not installed stays in the thumbnails folder");
    return reason;
}

std::string FileSystem::themeGivenNameFile(const wxString& themeName)
{
    const std::string name = toNative(themeName);
    const std::string themes = nativePath(PathUserThemes);
    if (!isPlainName(name) || qvfiles::extensionOf(name) != "qvt" || themes.empty())
        return std::string();
    // Beside the theme, with an extension the launch scan passes over.
    return joinPath(themes, qvfiles::stemOf(name) + ".name");
}

wxString FileSystem::getThemeGivenName(const wxString& themeName)
{
    const std::string file = themeGivenNameFile(themeName);
    std::string bytes;
    int error = 0;
    if (file.empty() || !qvfiles::isRegularFile(file) || !qvfiles::readBytes(file, bytes, error))
        return wxString();
    const wxString name = wxString::FromUTF8(bytes.data(), bytes.size());
    // It becomes a folder name below the user's images, as a descriptor's
    // display name does, and is held to the same rule.
    if (name == "." || !ThemeSettingsAdapter::isPlainFileName(name)) {
        logRefusal("The name given to the theme " + toNative(themeName) + " is not used",
                   "not a plain name");
        return wxString();
    }
    return name;
}

bool FileSystem::setThemeGivenName(const wxString& themeName, const wxString& displayName)
{
    const std::string file = themeGivenNameFile(themeName);
    if (file.empty() || displayName == "." || !ThemeSettingsAdapter::isPlainFileName(displayName))
        return false;
    if (displayName.empty())
        return !qvfiles::existsNoFollow(file) || ::unlink(file.c_str()) == 0;
    int error = 0;
    if (qvfiles::writeAtomically(file, std::string(displayName.utf8_str()), error))
        return true;
    logRefusal("The name " + std::string(displayName.utf8_str()) + " was not given to the theme " +
                   toNative(themeName),
               std::strerror(error));
    return false;
}

void FileSystem::clearInterruptedImports()
{
    // An import that never finished (the application ended in the middle)
    // leaves its staging folder behind. Only what importTheme makes is
    // taken: a real folder (a link there is not ours, and is left alone)
    // named as mkdtemp names it.
    const std::string themes = nativePath(PathUserThemes);
    const std::string prefix = kScratchPrefix;
    for (const std::string& name : qvfiles::listNames(themes)) {
        if (name.size() != prefix.size() + kScratchRandomLength ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
                                   prefix.size()) != std::string::npos)
            continue;
        const std::string leftover = joinPath(themes, name);
        struct stat info;
        if (::lstat(leftover.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            removeLocation(leftover))
            systemLog("Removed what an interrupted theme import left: " + fromNative(leftover));
    }
}

std::vector<wxString> FileSystem::getColorBoxThemes()
{
    std::vector<wxString> names;
    for (const std::string& entry : qvfiles::listNames(nativePath(PathUserColorBox))) {
        // Hidden entries are the file manager's, not lightbox themes.
        const wxString name = fromNative(qvfiles::stemOf(entry));
        if (entry[0] == '.' || name.empty())
            continue;
        names.push_back(wxGetTranslation(name));
    }
    return names;
}
