// Export and publish folders: the upload set for the hosting service in the
// working folder and the export folder in a place the user chose. Their
// pictures are chosen in FileSystemImages.cpp.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "QVUtils.h"

#include <wx/intl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <stdlib.h>
#include <sys/stat.h>

using qvdesktop::fromNative;
using qvdesktop::systemLog;
using qvdesktop::toNative;
using qvfiles::joinPath;

namespace {

// The folders of a form folder that a new export makes anew rather than
// writing over the earlier export's: what they held came from the
// application, and merging into a carried link would write elsewhere.
const char* const kRemadeFolders[] = {"qvapp", "colorbox"};

bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

// ---- helpers ---------------------------------------------------------------

bool FileSystem::exportStem(const wxString& projectFileName, std::string& stem)
{
    const std::string name = toNative(projectFileName);
    const std::string candidate = qvfiles::stemOf(name);
    if (!isPlainName(name) || !isPlainName(candidate)) {
        systemLog("No export: the project file name \"" + projectFileName +
                  "\" gives no folder name");
        return false;
    }
    stem = candidate;
    return true;
}

bool FileSystem::replaceByCopy(const std::string& source, const std::string& destination)
{
    if (destination.empty() || !qvfiles::removeTree(destination, {}) ||
        !qvfiles::copyItem(source, destination)) {
        systemLog("Could not copy \"" + fromNative(source) + "\" to \"" + fromNative(destination) +
                  "\"");
        return false;
    }
    return true;
}

bool FileSystem::mergeInto(const std::string& source, const std::string& destination)
{
    if (destination.empty() || !qvfiles::createFolder(destination) ||
        !qvfiles::isDirectory(source)) {
        systemLog("Could not copy the folder \"" + fromNative(source) + "\" into \"" +
                  fromNative(destination) + "\"");
        return false;
    }
    bool ok = true;
    for (const std::string& name : qvfiles::listNames(source))
        ok = replaceByCopy(joinPath(source, name), joinPath(destination, name)) && ok;
    return ok;
}

bool FileSystem::writeExportText(const std::string& path, const wxString& text)
{
    const std::string bytes = WxStrToStr(text);
    if (bytes.empty() && !text.empty() && text[0] != wxUniChar(0)) {
        systemLog("Failed WxToNs conversion");
        systemLog("Could not write \"" + fromNative(path) + "\": its text is not UTF-8");
        return false;
    }
    return writeExportBytes(path, bytes);
}

bool FileSystem::writeExportBytes(const std::string& path, const std::string& bytes)
{
    int error = 0;
    if (path.empty() || !qvfiles::writeAtomically(path, bytes, error)) {
        systemLog("Could not write \"" + fromNative(path) +
                  "\": " + wxString::FromUTF8(std::strerror(error)));
        return false;
    }
    return true;
}

// ---- export and publish ------------------------------------------------------

bool FileSystem::doPublish(const wxString& folder, const wxString& example,
                           const wxString& projectFileName, const wxString& validationForClient,
                           const wxString& validationForServer,
                           const wxString& paymentsRulesForServer,
                           const wxString& conditionalRulesForServer, bool canEnablePayments,
                           const wxString& imagesApplied, bool forHosting,
                           const wxString& confirmHtml, const wxString& lightboxThemeName)
{
    m_publishRefusal.clear();
    if (!forHosting && folder.empty()) {
        systemLog("Invalid params for Filesystem::doPublish()");
        return false;
    }
    std::string stem;
    if (!exportStem(projectFileName, stem))
        return false;

    // Everything that can refuse the export does so before anything is
    // deleted or written: the server must be able to read its configuration,
    // and the folder that is deleted and made anew must lie below the chosen
    // one.
    std::string configuration;
    if (!serverConfiguration(validationForServer, paymentsRulesForServer, conditionalRulesForServer,
                             forHosting, configuration))
        return false;

    const std::string destination = toNative(folder);
    std::string exportFolder;
    if (!folder.empty()) {
        exportFolder = joinPath(destination, stem) + toNative(wxGetTranslation("_exported"));
        if (!qvfiles::isStrictlyInside(exportFolder, destination)) {
            systemLog("No export: \"" + fromNative(exportFolder) +
                      "\" does not lie below the chosen folder");
            return false;
        }
    }

    bool ok = true;
    // The upload set and the export folder leave out the same files: the
    // user hears of them once.
    std::vector<std::string> leftOut;
    const auto noted = [&leftOut](bool result) {
        if (!leftOut.empty())
            qvdesktop::presentError(leftOutImagesNote(leftOut));
        return result;
    };
    if (forHosting) {
        const std::string staging = nativePath(PathTempUpload);
        if (staging.empty() || !removeLocation(staging) || !qvfiles::createFolder(staging)) {
            systemLog("Could not make the upload folder \"" + fromNative(staging) + "\"");
            return false;
        }
        const wxString stagingText = fromNative(staging);
        ok = copyCommonFiles(stagingText, example, projectFileName, validationForClient,
                             imagesApplied, confirmHtml, leftOut) &&
             ok;
        ok = copyPublishServerFiles(stagingText, projectFileName, validationForServer,
                                    paymentsRulesForServer, conditionalRulesForServer,
                                    canEnablePayments, true) &&
             ok;
        if (folder.empty()) {
            if (!lightboxThemeName.empty())
                ok = copyColorBoxFiles(stagingText, projectFileName, lightboxThemeName) && ok;
            ok = copyEditorLocalizationFiles(stagingText) && ok;
            return noted(ok);
        }
    }

    // A second export to the same place must not cost what the first one's
    // form has received since: its storage may be served where it lies. The
    // new export starts as a copy of the earlier one and writes its own
    // files over that, in a folder of its own beside it; the earlier export
    // is what the user has until the new one is whole, swapped in by one
    // rename.
    std::string real;
    if (!qvfiles::mayRemove(exportFolder, {destination}, real)) {
        systemLog("Could not make the export folder \"" + fromNative(exportFolder) + "\"");
        return noted(false);
    }
    const bool earlier = qvfiles::existsNoFollow(exportFolder);
    struct stat earlierInfo {};
    if (earlier &&
        (::stat(exportFolder.c_str(), &earlierInfo) != 0 || !S_ISDIR(earlierInfo.st_mode))) {
        m_publishRefusal =
            wxString::Format(_("\"%s\" is there already and is not a folder: nothing was changed."),
                             fromNative(exportFolder));
        systemLog("No export: \"" + fromNative(exportFolder) + "\" is not a folder");
        return noted(false);
    }
    std::string building = exportFolder + ".XXXXXX";
    if (!qvfiles::createFolder(destination) || ::mkdtemp(building.data()) == nullptr) {
        systemLog("Could not make a folder beside \"" + fromNative(exportFolder) +
                  "\": " + wxString::FromUTF8(std::strerror(errno)));
        return noted(false);
    }
    const auto abandon = [&]() {
        qvfiles::removeTree(building, {destination});
        systemLog("Could not write the export folder \"" + fromNative(exportFolder) +
                  "\": the earlier one is kept");
        return noted(false);
    };
    if (earlier) {
        qvfiles::CopyFailure failure;
        if (!qvfiles::copyContents(exportFolder, building, failure)) {
            m_publishRefusal = wxString::Format(
                _("What the earlier export in \"%s\" holds could not be carried into the new "
                  "one: \"%s\" could not be copied (%s). Nothing was changed."),
                fromNative(exportFolder), fromNative(failure.item),
                wxString::FromUTF8(std::strerror(failure.error)));
            systemLog("No export over \"" + fromNative(exportFolder) + "\": \"" +
                      fromNative(failure.item) + "\" could not be copied: " +
                      wxString::FromUTF8(std::strerror(failure.error)));
            return abandon();
        }
    }
    const std::string formFolder = joinPath(building, stem);
    if (earlier) {
        // The export writes into its form folder and merges into the
        // folders below: carried as a link, any of them would lead the new
        // files elsewhere. Those folders are the export's own, made anew.
        struct stat formInfo {};
        if (::lstat(formFolder.c_str(), &formInfo) == 0 && !S_ISDIR(formInfo.st_mode)) {
            m_publishRefusal = wxString::Format(
                _("\"%s\" in the earlier export \"%s\" is not a folder: nothing was changed."),
                fromNative(stem), fromNative(exportFolder));
            return abandon();
        }
        for (const char* own : kRemadeFolders)
            if (!qvfiles::removeTree(joinPath(formFolder, own), {building}))
                return abandon();
    }
    if (!qvfiles::createFolder(formFolder))
        return abandon();
    const wxString formText = fromNative(formFolder);
    ok = copyCommonFiles(formText, example, projectFileName, validationForClient, imagesApplied,
                         confirmHtml, leftOut) &&
         ok;
    if (!forHosting) {
        // The storage carried over keeps its name and content, and the
        // person's server settings stay: the server files leave both.
        ok = copyPublishServerFiles(formText, projectFileName, validationForServer,
                                    paymentsRulesForServer, conditionalRulesForServer,
                                    canEnablePayments, false) &&
             ok;
    }
    if (!lightboxThemeName.empty())
        ok = copyColorBoxFiles(formText, projectFileName, lightboxThemeName) && ok;
    ok = copyEditorLocalizationFiles(formText) && ok;
    // No folder of a form on the user's own server may be listed: a listing
    // of the form folder would name the storage folder.
    if (!forHosting)
        ok = writeIndexPages(formFolder) && ok;
    if (!ok)
        return abandon();
    // mkdtemp makes the folder private; the export goes to a web server.
    ::chmod(building.c_str(), earlier ? earlierInfo.st_mode & 07777 : 0755);
    bool exchanged = false;
    if (!qvfiles::swapInFolder(building, exportFolder, exchanged))
        return abandon();
    if (!exchanged)
        return noted(true);
    // The earlier export is now in the folder that was built: it goes.
    if (!qvfiles::removeTree(building, {destination}))
        systemLog("Could not delete the earlier export in \"" + fromNative(building) + "\"");
    return noted(true);
}

bool FileSystem::copyPublishCommonFiles(const wxString& folder, const wxString& html,
                                        const wxString& projectFileName,
                                        const wxString& validationForClient,
                                        const wxString& imagesApplied, const wxString& confirmHtml)
{
    std::vector<std::string> leftOut;
    const bool ok = copyCommonFiles(folder, html, projectFileName, validationForClient,
                                    imagesApplied, confirmHtml, leftOut);
    if (!leftOut.empty())
        qvdesktop::presentError(leftOutImagesNote(leftOut));
    return ok;
}

bool FileSystem::copyCommonFiles(const wxString& folder, const wxString& html,
                                 const wxString& projectFileName,
                                 const wxString& validationForClient, const wxString& imagesApplied,
                                 const wxString& confirmHtml, std::vector<std::string>& leftOut)
{
    const std::string target = toNative(folder);
    std::string stem;
    if (target.empty()) {
        systemLog("No folder for the form's files");
        return false;
    }
    if (!exportStem(projectFileName, stem))
        return false;

    bool ok = writeExportText(joinPath(target, stem + ".html"), html);
    if (!confirmHtml.empty())
        ok = writeExportText(joinPath(target, "confirm.html"), confirmHtml) && ok;

    const std::string common = joinPath(target, "common");
    ok = replaceByCopy(nativePath(PathResCommon), common) && ok;
    systemLog(fromNative(common));
    // Only real pictures the page names reach the web server: a project may
    // hold anything under the name of a picture.
    ok = copyExportImages(target, imagesApplied, leftOut) && ok;

    ok = writeExportText(joinPath(target, "validation_data.js"), validationForClient) && ok;
    ok = replaceByCopy(nativePath(PathTempTheme), joinPath(target, "theme")) && ok;
    return ok;
}

bool FileSystem::copyColorBoxFiles(const wxString& folder, const wxString& /*projectFileName*/,
                                   const wxString& lightboxThemeName)
{
    const std::string target = toNative(folder);
    if (target.empty()) {
        systemLog("No folder for the lightbox theme");
        return false;
    }
    // The settings hold the translated name; the installed folders keep the
    // English ones. Themes installed later have no folder of their own here.
    const char* chosen = "Default";
    for (const char* known : {"Smooth Grey", "Clean White", "Default"}) {
        if (lightboxThemeName == wxGetTranslation(known)) {
            chosen = known;
            break;
        }
    }
    return mergeInto(joinPath(nativePath(PathUserColorBox), chosen), joinPath(target, "colorbox"));
}

bool FileSystem::copyEditorLocalizationFiles(const wxString& folder)
{
    const std::string language = toNative(m_language);
    if (language.empty() || language == "en")
        return true;
    const std::string target = toNative(folder);
    if (target.empty()) {
        systemLog("No folder for the language scripts");
        return false;
    }
    const std::string source =
        joinPath(joinPath(nativePath(PathResEditorData), "localization"), language);
    return mergeInto(source, joinPath(target, "common/js/lang"));
}
