// File primitives, the user data folders and the working folder.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "ProductNames.h"
#include "QVUtils.h"

#include <wx/strconv.h>

#include <cstring>

using qvdesktop::fromNative;
using qvdesktop::systemLog;
using qvdesktop::toNative;
using qvfiles::joinPath;

namespace {

// Editor languages whose resource sub-folders exist; the user folders keep
// only the items of the language in use.
const char* const kEditorLanguages[] = {"en", "de", "es"};

wxString decodeText(const std::string& bytes)
{
    if (bytes.empty())
        return wxString();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        wxString text = wxString::FromUTF8(bytes.data() + 3, bytes.size() - 3);
        if (!text.empty() || bytes.size() == 3)
            return text;
    } else if (bytes.size() >= 2 &&
               ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool little = b[0] == 0xFF;
        wxMBConvUTF16LE le;
        wxMBConvUTF16BE be;
        const wxMBConv& conv =
            little ? static_cast<const wxMBConv&>(le) : static_cast<const wxMBConv&>(be);
        wxString text(bytes.data() + 2, conv, bytes.size() - 2);
        if (!text.empty() || bytes.size() == 2)
            return text;
    } else {
        wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
        if (!text.empty())
            return text;
    }
    // Not decodable as any of those: every byte is a Latin-1 character.
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

wxString errnoText(int error)
{
    return wxString::FromUTF8(std::strerror(error));
}

} // namespace

FileSystem::FileSystem(const wxString& language) : m_language(language)
{
    seedUserFolders();
}

void FileSystem::seedUserFolders()
{
    const std::string language = toNative(m_language);

    clearInterruptedImports();

    for (const char* other : kEditorLanguages) {
        if (language == other)
            continue;
        removeResourcesForLangNative(other, nativePath(PathUserOptionLists),
                                     nativePath(PathResOptionLists));
        removeResourcesForLangNative(other, nativePath(PathUserTemplates),
                                     nativePath(PathResTemplates));
    }

    copyFolderNewItemsNative(nativePath(PathUserOptionLists),
                             joinPath(nativePath(PathResOptionLists), language));
    // Time zones are not the user's to change: always the current lists.
    removeLocation(nativePath(PathUserTimeZones));
    copyFolderNewItemsNative(nativePath(PathUserTimeZones),
                             joinPath(nativePath(PathResTimeZones), language));
    copyFolderNewItemsNative(nativePath(PathUserColorBox), nativePath(PathResColorBox));
    copyFolderNewItemsNative(nativePath(PathUserThemes), nativePath(PathResThemes));
    removeReplacedOlderThemes();
    copyFolderNewItemsNative(nativePath(PathUserTemplates),
                             joinPath(nativePath(PathResTemplates), language));
    copyFolderNewItemsNative(nativePath(PathUserNotifications),
                             joinPath(nativePath(PathResNotifications), language));
    copyFolderNewItemsNative(nativePath(PathUserConfirmations),
                             joinPath(nativePath(PathResConfirmations), language));
    copyFolderNewItemsNative(nativePath(PathUserImages), nativePath(PathResImages));
}

void FileSystem::removeReplacedOlderThemes()
{
    // A theme file of an older version gives way to the same theme under
    // its present name, and only once that file is installed: the
    // application does not ship every theme of the older versions, and for
    // those it does not, the person's older file is the only copy there is
    // (a project naming it applies it). Names compare without regard to
    // case, as on the file system the older versions ran on.
    const std::string userThemes = nativePath(PathUserThemes);
    const std::map<wxString, wxString> oldThemes = getOldThemesFiles();
    for (const std::string& name : qvfiles::listNames(userThemes)) {
        const auto renamed = oldThemes.find(fromNative(name).Lower());
        if (renamed != oldThemes.end() &&
            qvfiles::isRegularFile(joinPath(userThemes, toNative(renamed->second))))
            removeLocation(joinPath(userThemes, name));
    }
}

bool FileSystem::removeLocation(const std::string& path)
{
    if (path.empty())
        return false;
    return qvfiles::removeTree(path, ownFolders());
}

void FileSystem::ensureWorkingFolder()
{
    const std::string perProcess = perProcessFolder();
    if (perProcess.empty())
        return;
    // The working folder holds the server copy of the settings: private.
    qvfiles::createPrivateFolder(perProcess, 0700);
    qvfiles::createPrivateFolder(joinPath(perProcess, QVProduct::ProgramName), 0700);
}

void FileSystem::restoreEditorPage()
{
    // The loaded page needs none of these files; a reload of it, or the
    // next page loaded, needs all of them. A cache cleaner may have taken
    // them while the application ran.
    if (!qvfiles::exists(nativePath(PathTempEditorPage)))
        copyResources(PathResEditorPage, PathTempEditorPage);
    if (qvfiles::exists(nativePath(PathTempEditorData)))
        return;
    copyResources(PathResEditorData, PathTempEditorData);
    // The editor page styles its canvas with this copy of the form runtime:
    // W/common is replaced by every project opened, with files made by
    // anyone, and nothing a project holds is ever copied into editordata.
    copyResources(PathResCommon, fromNative(joinPath(nativePath(PathTempEditorData), "runtime")));
}

bool FileSystem::existsFile(const wxString& path)
{
    return qvfiles::exists(toNative(path));
}

wxString FileSystem::lastComponentOfPath(const wxString& path)
{
    if (path.empty())
        return wxString();
    return fromNative(qvfiles::lastComponent(toNative(path)));
}

bool FileSystem::GetFileContents(const wxString& path, wxString& text, bool /*unused*/)
{
    std::string bytes;
    int error = 0;
    if (!qvfiles::readBytes(toNative(path), bytes, error))
        return false;
    text = decodeText(bytes);
    return true;
}

bool FileSystem::saveFile(const wxString& text, TypePath location)
{
    const std::string path = nativePath(location);
    systemLog("path: " + fromNative(path));
    if (path.empty()) {
        qvdesktop::presentError("The file could not be saved: it has no location.");
        return false;
    }
    // Every character, U+0000 included (UTF-8 gives it one 0 byte): the
    // page's text is written whole or not at all.
    const std::string bytes = WxStrToStr(text);
    if (bytes.empty() && !text.empty()) {
        systemLog("Failed WxToNs conversion");
        qvdesktop::presentError(wxString::Format(
            "The file \"%s\" could not be saved: its text cannot be written as UTF-8.",
            fromNative(qvfiles::lastComponent(path))));
        return false;
    }
    // The locations written here are the working folder's (the page, the
    // settings, the project's parts before they are packed): scratch files.
    // The project file that packs them is flushed as a whole.
    const qvfiles::Flush flush = qvfiles::isStrictlyInside(path, nativePath(PathTempDir))
                                     ? qvfiles::Flush::NotNeeded
                                     : qvfiles::Flush::ToDisk;
    int error = 0;
    if (!qvfiles::writeAtomically(path, bytes, error, flush)) {
        qvdesktop::presentError(
            wxString::Format("The file \"%s\" could not be saved in the folder \"%s\": %s",
                             fromNative(qvfiles::lastComponent(path)),
                             fromNative(qvfiles::parentPath(path)), errnoText(error)));
        return false;
    }
    return true;
}

namespace {

// Runs the replacements and tells the user what stopped them.
bool replaceAndReport(const std::vector<qvfiles::CopyPair>& pairs,
                      const std::vector<std::string>& allowedRoots)
{
    qvfiles::CopyFailure failure;
    if (qvfiles::replaceByCopies(pairs, allowedRoots, failure))
        return true;
    systemLog(wxString::Format("Copying %s to %s failed: %s", fromNative(failure.item),
                               fromNative(failure.destination), errnoText(failure.error)));
    qvdesktop::presentError(wxString::Format(
        "\"%s\" could not be copied into the folder \"%s\": %s",
        fromNative(qvfiles::lastComponent(failure.item)),
        fromNative(qvfiles::parentPath(failure.destination)), errnoText(failure.error)));
    return false;
}

} // namespace

bool FileSystem::copyResources(TypePath from, const wxString& destination)
{
    // The destination comes from the caller (an export folder, say): only
    // paths a delete can make sense of are replaced.
    return replaceAndReport({{nativePath(from), toNative(destination)}}, {});
}

bool FileSystem::copyResources(TypePath from, TypePath to)
{
    return replaceAndReport({{nativePath(from), nativePath(to)}}, ownFolders());
}

bool FileSystem::copyResources(const std::vector<std::pair<TypePath, TypePath>>& parts)
{
    std::vector<qvfiles::CopyPair> pairs;
    for (const auto& [from, to] : parts)
        pairs.push_back({nativePath(from), nativePath(to)});
    return replaceAndReport(pairs, ownFolders());
}

void FileSystem::copyDirResources(const wxString& source, const wxString& destination)
{
    const std::string src = toNative(source);
    const std::string dst = toNative(destination);
    if (dst.empty())
        return;
    qvfiles::createFolder(dst);
    for (const std::string& name : qvfiles::listNames(src)) {
        const std::string target = joinPath(dst, name);
        if (qvfiles::removeTree(target, {}))
            qvfiles::copyItem(joinPath(src, name), target);
    }
}

void FileSystem::copyFolderNewItems(const wxString& destination, const wxString& source)
{
    copyFolderNewItemsNative(toNative(destination), toNative(source));
}

void FileSystem::copyFolderNewItemsNative(const std::string& destination, const std::string& source)
{
    if (destination.empty() || !qvfiles::isDirectory(source))
        return;
    qvfiles::createFolder(qvfiles::parentPath(destination));

    if (!qvfiles::existsNoFollow(destination)) {
        // First run: the whole folder at once.
        qvfiles::copyItem(source, destination);
        return;
    }
    for (const std::string& name : qvfiles::listNames(source)) {
        const std::string src = joinPath(source, name);
        const std::string dst = joinPath(destination, name);
        if (qvfiles::existsNoFollow(dst)) {
            timespec srcTime{}, dstTime{};
            // Only a newer resource replaces the user's copy; a copy the user
            // changed later stays.
            if (qvfiles::modificationTime(src, srcTime) &&
                qvfiles::modificationTime(dst, dstTime) && qvfiles::isLater(srcTime, dstTime))
                removeLocation(dst);
        }
        qvfiles::copyItem(src, dst); // does nothing while dst exists
    }
}

void FileSystem::removeResourcesForLang(const wxString& language, const wxString& userFolder,
                                        const wxString& resourceFolder)
{
    removeResourcesForLangNative(toNative(language), toNative(userFolder),
                                 toNative(resourceFolder));
}

void FileSystem::removeResourcesForLangNative(const std::string& language,
                                              const std::string& userFolder,
                                              const std::string& resourceFolder)
{
    if (language.empty() || userFolder.empty() || resourceFolder.empty())
        return;
    for (const std::string& name : qvfiles::listNames(joinPath(resourceFolder, language))) {
        const std::string item = joinPath(userFolder, name);
        if (qvfiles::existsNoFollow(item))
            removeLocation(item);
    }
}

void FileSystem::newTempDir()
{
    const std::string working = nativePath(PathTempDir);
    if (working.empty()) {
        systemLog("No working folder: the cache folder is unknown");
        return;
    }
    removeLocation(working);
    ensureWorkingFolder();

    restoreEditorPage();
    copyResources(PathResSettings, PathTempSettings);
    copyResources(PathResCommon, PathTempCommon);
    copyResources(PathResTheme, PathTempTheme);

    const std::string thumbs = nativePath(PathThumbsDir);
    if (!qvfiles::exists(thumbs))
        qvfiles::createFolder(thumbs);

    systemLog("Temp dir: " + fromNative(working));
}
