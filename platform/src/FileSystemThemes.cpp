// Theme packages: installing them, extracting what the themes browser and the
// settings need, unpacking one for the form, and the lightbox themes.
//
// Theme files are shared between users, so everything taken from them is
// vetted: an archive with entries outside its folder or with symbolic links
// is never unpacked, and the preview member and the display name, which the
// descriptor names and which become an unzip argument and a folder name,
// must be plain names. Members are extracted into a fresh scratch folder and
// moved into place from there, so nothing already in the thumbnails or
// images folders can be overwritten or mistaken for an extracted file.

#include "FileSystem.h"

#include "Desktop.h"
#include "FileOps.h"
#include "ZipArchive.h"

#include <wx/intl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using qvdesktop::fromNative;
using qvdesktop::systemLog;
using qvdesktop::toNative;
using qvfiles::joinPath;

namespace {

const char* const kDescriptorMember = "descriptor.json";
const char* const kPreviewFile = "main.png";
const char* const kResourcesFolder = "Resources";
const char* const kResourcesPattern = "Resources/*.*";

// A file name of the themes folder: one component.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// What a descriptor names: the display name becomes a folder below the
// user's images, the preview member an unzip argument. Either is one plain
// component that cannot read as an option.
bool isPlainDescriptorName(const std::string& name)
{
    return isPlainName(name) && name[0] != '-';
}

// unzip reads member arguments as wildcard patterns; a bracket expression
// makes each wildcard character stand for itself.
std::string literalPattern(const std::string& member)
{
    std::string pattern;
    for (char c : member) {
        if (c == '*' || c == '?' || c == '[') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// A new, empty folder inside `parent` for one extraction.
std::string makeScratchFolder(const std::string& parent)
{
    if (parent.empty() || !qvfiles::createFolder(parent))
        return std::string();
    std::string tmpl = joinPath(parent, ".extract-XXXXXX");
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

void FileSystem::decompresTheme(const wxString& themeFile)
{
    const std::string folder = nativePath(PathCompresDir);
    const std::string archive = toNative(themeFile);
    if (folder.empty())
        return;
    ensureWorkingFolder();
    removeLocation(folder);
    std::string reason;
    if (!qvzip::unzipInto(archive, folder, {}, reason))
        logRefusal("The theme " + archive + " was not unpacked", reason);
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
    std::string reason;
    if (qvzip::unzipInto(themeFile, scratch, {kDescriptorMember}, reason)) {
        const std::string extracted = joinPath(scratch, kDescriptorMember);
        if (qvfiles::isRegularFile(extracted)) {
            const std::string folder = joinPath(thumbs, qvfiles::stemOf(fileName));
            qvfiles::createFolder(folder);
            moveIfAbsent(extracted, joinPath(folder, kDescriptorMember));
        }
    } else {
        logRefusal("No descriptor from the theme " + themeFile, reason);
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
    const std::string descriptor = joinPath(
        joinPath(nativePath(PathThumbsDir), qvfiles::stemOf(name)), kDescriptorMember);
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
        std::string reason;
        if (scratch.empty()) {
            logRefusal("No preview for the theme " + name, "no scratch folder");
        } else if (qvzip::unzipInto(joinPath(nativePath(PathUserThemes), name), scratch,
                                    {literalPattern(member)}, reason)) {
            const std::string extracted = joinPath(scratch, member);
            if (qvfiles::isRegularFile(extracted)) {
                const std::string folder = joinPath(thumbs, qvfiles::stemOf(name));
                qvfiles::createFolder(folder);
                moveIfAbsent(extracted, joinPath(folder, kPreviewFile));
            }
        } else {
            logRefusal("No preview for the theme " + name, reason);
        }
        if (!scratch.empty())
            removeLocation(scratch);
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
    std::string reason;
    if (!qvzip::vetArchive(archive, false, reason)) {
        logRefusal("No pictures for the theme " + name, reason);
        return;
    }
    const std::string scratch = makeScratchFolder(pictures);
    if (scratch.empty())
        return;
    // -n: a member stored twice never overwrites, so unzip never asks.
    qvdesktop::ProcessResult result = qvdesktop::runProcess(
        {"/usr/bin/unzip", "-nq", archive, kResourcesPattern, "-d", scratch});
    // Status 11: the theme has no pictures.
    if (!result.started || result.termSignal != 0 ||
        (result.exitStatus != 0 && result.exitStatus != 1 && result.exitStatus != 11))
        logRefusal("No pictures for the theme " + name, "unzip failed (" + result.describe() + ")");
    const std::string extracted = joinPath(scratch, kResourcesFolder);
    if (qvfiles::isDirectory(extracted))
        moveIfAbsent(extracted, target);
    removeLocation(scratch);
}

wxString FileSystem::importTheme(const wxString& themeFile)
{
    const std::string source = toNative(themeFile);
    const std::string name = qvfiles::lastComponent(source);
    const std::string themes = nativePath(PathUserThemes);
    if (!isPlainName(name) || themes.empty())
        return wxString();
    const std::string installed = joinPath(themes, name);
    // An installed theme of that name is kept and used.
    if (qvfiles::existsNoFollow(installed))
        return fromNative(installed);

    const std::string real = resolvedPath(source);
    std::string reason;
    if (real.empty()) {
        logRefusal("The theme " + source + " was not installed", "the file cannot be found");
    } else if (!qvzip::vetArchive(real, true, reason)) {
        // Not installed: a refused archive would only sit in the folder,
        // unlisted, at every start.
        logRefusal("The theme " + source + " was not installed", reason);
    } else {
        qvfiles::createFolder(themes);
        if (!qvfiles::copyItem(real, installed))
            logRefusal("The theme " + source + " was not installed", "the copy failed");
    }
    return fromNative(installed);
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
