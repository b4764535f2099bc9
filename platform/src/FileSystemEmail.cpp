// Email template files: the user's notification and confirmation templates,
// the working folder of the email in use, and email template archives.
//
// A template is "<key>.html" or "<key>.qve" (an archive of a working folder)
// with an optional name file "<key>.txt" holding its display name. Archives
// come from other users, so an import or apply never unpacks one whose
// entries would leave the target folder or become anything but files and
// folders, and an import that yields no "email.html" installs nothing.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "ZipArchive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using qvdesktop::fromNative;
using qvdesktop::systemLog;
using qvdesktop::toNative;
using qvfiles::joinPath;

namespace {

const char* const kEmailHtml = "email.html";
const char* const kDefaultStem = "custom-code";

// The locations of one email kind.
struct EmailKind {
    TypePath userFolder;
    TypePath resourceFolder;
    TypePath workFolder;
    TypePath workElements;
    TypePath workDesign;
    TypePath scratchFolder;
    TypePath scratchName;
};

EmailKind kindOf(bool isNotification)
{
    if (isNotification)
        return {PathUserNotifications,        PathResNotifications,       PathTempNotification,
                PathTempNotificationElements, PathTempNotificationDesign, PathCompresNotification,
                PathCompresNotificationName};
    return {PathUserConfirmations,        PathResConfirmations,       PathTempAutoResponse,
            PathTempAutoResponseElements, PathTempAutoResponseDesign, PathCompresAutoResponse,
            PathCompresAutoResponseName};
}

wxString lowerExtension(const std::string& name)
{
    return fromNative(qvfiles::extensionOf(name)).Lower();
}

bool isTemplateFile(const std::string& name)
{
    const wxString extension = lowerExtension(name);
    return extension == "qve" || extension == "html";
}

// The path with the extension of its last component removed.
std::string withoutExtension(const std::string& path)
{
    const std::string name = qvfiles::lastComponent(path);
    const std::string stem = qvfiles::stemOf(name);
    return path.substr(0, path.size() - (name.size() - stem.size()));
}

// A key is taken when a template of either kind, or anything else under the
// exact file name, is there: two files of one key would hide each other.
bool isKeyTaken(const std::string& folder, const std::string& key, const std::string& fileName)
{
    if (qvfiles::existsNoFollow(joinPath(folder, fileName)))
        return true;
    for (const std::string& name : qvfiles::listNames(folder))
        if (qvfiles::stemOf(name) == key && isTemplateFile(name))
            return true;
    return false;
}

// The first free key: `stem`, then "stem(1)", "stem(2)", ...
std::string freeKey(const std::string& folder, const std::string& stem,
                    const std::string& extension)
{
    std::string key = stem;
    for (int counter = 1; isKeyTaken(folder, key, key + "." + extension); ++counter)
        key = stem + "(" + std::to_string(counter) + ")";
    return key;
}

bool writeText(const std::string& path, const wxString& text)
{
    int error = 0;
    if (qvfiles::writeAtomically(path, toNative(text), error))
        return true;
    systemLog(wxString::Format("Could not write %s: %s", fromNative(path),
                               wxString::FromUTF8(std::strerror(error))));
    return false;
}

std::string resolvedPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

} // namespace

std::map<wxString, TLVTemplate> FileSystem::getTLVTemplatesInfo(bool isNotification)
{
    const EmailKind kind = kindOf(isNotification);
    const std::string folder = nativePath(kind.userFolder);
    const std::string bundled = joinPath(nativePath(kind.resourceFolder), toNative(m_language));

    std::map<wxString, TLVTemplate> templates;
    for (const std::string& name : qvfiles::listNames(folder)) {
        const std::string path = joinPath(folder, name);
        if (fromNative(name).empty() || !isTemplateFile(name) || !qvfiles::isRegularFile(path))
            continue;
        const wxString key = fromNative(qvfiles::stemOf(name));
        wxString displayName;
        GetFileContents(fromNative(withoutExtension(path) + ".txt"), displayName, false);
        if (displayName.empty())
            displayName = key;
        const bool fromBundle = !bundled.empty() && qvfiles::exists(joinPath(bundled, name));
        // "Offer.html" and "Offer.qve" share a key: the one listed later wins.
        // The path keeps its bytes as they are, since it opens the file.
        templates[key] =
            TLVTemplate(fromNative(path), displayName, lowerExtension(name) == "qve", fromBundle);
    }
    return templates;
}

wxString FileSystem::importEmail(const wxString& archivePath, bool isNotification)
{
    const EmailKind kind = kindOf(isNotification);
    const std::string source = toNative(archivePath);
    const std::string fileName = qvfiles::lastComponent(source);
    const std::string folder = nativePath(kind.userFolder);
    const std::string scratch = nativePath(kind.scratchFolder);
    if (folder.empty() || scratch.empty() || fileName.empty() || fileName == "/")
        return wxString();

    ensureWorkingFolder();
    removeLocation(scratch);
    qvfiles::createFolder(qvfiles::parentPath(scratch));

    const std::string real = resolvedPath(source);
    std::string reason;
    if (real.empty()) {
        reason = "the file cannot be found";
    } else {
        const qvzip::ExtractResult result = qvzip::extractArchive(real, scratch);
        if (!result.ok())
            reason = result.reason;
        else if (!qvfiles::isRegularFile(joinPath(scratch, kEmailHtml)))
            reason = "it holds no email.html";
    }
    if (!reason.empty()) {
        systemLog(wxString::Format("The email template %s was not imported: %s", fromNative(source),
                                   wxString::FromUTF8(reason)));
        return wxString();
    }

    // The copy is stored as an archive whatever the source was called, so
    // that the listing finds it under the key handed back.
    const bool isArchiveName = lowerExtension(fileName) == "qve";
    const std::string stem = isArchiveName ? qvfiles::stemOf(fileName) : fileName;
    std::string key = stem;
    std::string target = isArchiveName ? fileName : stem + ".qve";
    if (isKeyTaken(folder, key, target)) {
        key = freeKey(folder, stem, "qve");
        target = key + ".qve";
    }

    qvfiles::createFolder(folder);
    if (!qvfiles::copyItem(real, joinPath(folder, target))) {
        systemLog(wxString::Format("The email template %s could not be copied to %s",
                                   fromNative(source), fromNative(folder)));
        return wxString();
    }
    // A template without its name would be listed under its key: both
    // files are there, or neither.
    wxString displayName;
    GetFileContents(pathTo(kind.scratchName, false), displayName, false);
    if (!writeText(joinPath(folder, key + ".txt"), displayName)) {
        ::unlink(joinPath(folder, target).c_str());
        return wxString();
    }
    return fromNative(key);
}

bool FileSystem::applyEmail(const wxString& templatePath, bool isNotification)
{
    const EmailKind kind = kindOf(isNotification);
    const std::string work = nativePath(kind.workFolder);
    const std::string source = toNative(templatePath);
    if (work.empty())
        return false;
    ensureWorkingFolder();

    // The email in use is what the project saves: it stays until the new
    // one is whole beside it, and one rename puts the new one in its place.
    std::string building = work + ".XXXXXX";
    if (::mkdtemp(building.data()) == nullptr) {
        systemLog(wxString::Format("The email template %s was not applied: %s", fromNative(source),
                                   wxString::FromUTF8(std::strerror(errno))));
        return false;
    }
    std::string reason;
    // The listing takes "QVE" for an archive too, so applying does the same.
    if (lowerExtension(qvfiles::lastComponent(source)) == "qve") {
        const qvzip::ExtractResult result = qvzip::extractArchive(source, building);
        if (!result.ok())
            reason = result.reason;
    } else {
        const std::string real = resolvedPath(source);
        if (real.empty() || !qvfiles::copyItem(real, joinPath(building, kEmailHtml)))
            reason = "it could not be copied";
    }
    // mkdtemp makes the folder private; the working email folder was not.
    bool exchanged = false;
    if (reason.empty() &&
        (::chmod(building.c_str(), 0755) != 0 || !qvfiles::swapInFolder(building, work, exchanged)))
        reason = std::strerror(errno);
    if (!reason.empty() || exchanged)
        removeLocation(building);
    if (!reason.empty()) {
        systemLog(wxString::Format("The email template %s was not applied: %s", fromNative(source),
                                   wxString::FromUTF8(reason)));
        return false;
    }
    return true;
}

bool FileSystem::getTLVTemplateHtml(const wxString& templatePath, wxString& html)
{
    const std::string source = toNative(templatePath);
    if (source.empty())
        return false;
    if (lowerExtension(qvfiles::lastComponent(source)) != "qve")
        return GetFileContents(templatePath, html, false);

    // The archive's email comes out into a private folder of its own, never
    // into the working email: that is the project's until it is applied.
    ensureWorkingFolder();
    const std::string work = nativePath(PathTempDir);
    if (work.empty())
        return false;
    std::string scratch = joinPath(work, "email-read.XXXXXX");
    if (::mkdtemp(scratch.data()) == nullptr) {
        systemLog(wxString::Format("The email of %s was not read: %s", fromNative(source),
                                   wxString::FromUTF8(std::strerror(errno))));
        return false;
    }
    const qvzip::ExtractResult result =
        qvzip::extractArchive(source, scratch, [](const std::string& name) {
            return name == kEmailHtml || name == std::string("./") + kEmailHtml;
        });
    const std::string email = joinPath(scratch, kEmailHtml);
    const bool read = result.ok() && qvfiles::isRegularFile(email) &&
                      GetFileContents(fromNative(email), html, false);
    if (!result.ok())
        systemLog(wxString::Format("The email of %s was not read: %s", fromNative(source),
                                   wxString::FromUTF8(result.reason)));
    removeLocation(scratch);
    return read;
}

void FileSystem::doOpenInTLV(const wxString& applicationPath, const wxString& elementsJson,
                             bool isNotification)
{
    const EmailKind kind = kindOf(isNotification);
    ensureWorkingFolder();
    qvfiles::createFolder(nativePath(kind.workFolder));
    // A failed write is shown to the user by saveFile.
    saveFile(elementsJson, kind.workElements);
    qvdesktop::openFile(nativePath(kind.workDesign), toNative(applicationPath));
}

bool FileSystem::setTLVTemplateName(const wxString& path, const wxString& name)
{
    const std::string templateFile = toNative(path);
    if (templateFile.empty())
        return false;
    // No working copy is in use when its folder is missing.
    if (!qvfiles::isDirectory(qvfiles::parentPath(templateFile)))
        return true;
    return writeText(withoutExtension(templateFile) + ".txt", name);
}

void FileSystem::removeTLVTemplate(const wxString& path)
{
    const std::string templateFile = toNative(path);
    if (templateFile.empty())
        return;
    const std::string stem = withoutExtension(templateFile);
    // The file itself too: "Offer.QVE" is a template as much as "Offer.qve".
    for (const std::string& file : {templateFile, stem + ".txt", stem + ".html", stem + ".qve"}) {
        if (qvfiles::existsNoFollow(file) && !qvfiles::isDirectory(file))
            ::unlink(file.c_str());
    }
}

wxString FileSystem::newEmailTemplate(const wxString& displayName, const wxString& html,
                                      const wxString& stem, bool isNotification)
{
    const EmailKind kind = kindOf(isNotification);
    const std::string folder = nativePath(kind.userFolder);
    if (folder.empty())
        return wxString();
    std::string base = toNative(stem);
    // The stem names a file of the template folder, nothing elsewhere.
    if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos)
        base = kDefaultStem;
    const std::string key = freeKey(folder, base, "html");

    qvfiles::createFolder(folder);
    const std::string file = joinPath(folder, key + ".html");
    if (!writeText(file, html))
        return wxString();
    if (!writeText(joinPath(folder, key + ".txt"), displayName)) {
        ::unlink(file.c_str());
        return wxString();
    }
    return fromNative(key);
}

void FileSystem::compressToEmailTemplate(TypePath folder, const wxString& archivePath)
{
    const std::string source = nativePath(folder);
    const std::string archive = toNative(archivePath);
    if (source.empty() || archive.empty())
        return;
    // The archive is named after a key a project file brings along: it is
    // made in the working folder and nowhere else.
    if (qvfiles::parentPath(archive) != nativePath(PathTempDir)) {
        systemLog("Refused to pack an email template outside the working folder: " +
                  fromNative(archive));
        return;
    }
    // zip would add to an old archive, keeping members the folder no longer has.
    if (qvfiles::existsNoFollow(archive)) {
        if (qvfiles::isDirectory(archive) || ::unlink(archive.c_str()) != 0) {
            systemLog("Could not replace the archive " + fromNative(archive));
            return;
        }
    }
    std::string reason;
    if (!qvzip::zipFolder(source, archive, reason))
        systemLog(wxString::Format("Could not pack %s: %s", fromNative(source),
                                   wxString::FromUTF8(reason)));
}
