// Export and publish folders: the upload set for the hosting service in the
// working folder and the export folder in a place the user chose. Their
// pictures are chosen in FileSystemImages.cpp.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "QVUtils.h"

#include <wx/intl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using qvdesktop::fromNative;
using qvdesktop::systemLog;
using qvdesktop::toNative;
using qvfiles::joinPath;

namespace {

bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A real folder, not a link to one.
bool isRealFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether an item of an export folder (depth 0) or of its form folder
// (depth 1) is the export's own: written by every export that has it, and
// replaced or dropped by the next one, whatever it holds. Everything else
// there, and everything deeper, is the form's storage or the person's and
// stays where it is.
bool isExportsOwn(const std::string& name, const std::string& stem, int depth)
{
    if (depth == 0)
        return name == stem + ".php" || name == "cartapp_v1";
    if (depth != 1)
        return false;
    static const char* const kFormFolderOwn[] = {
        "confirm.html", "common",      "validation_data.js", "theme",        "colorbox",    "qvapp",
        "uid.php",      "confirm.php", "confirm.js.php",     "form.cfg.php", "form.cfg.dat"};
    if (name == stem + ".html")
        return true;
    for (const char* own : kFormFolderOwn)
        if (name == own)
            return true;
    return false;
}

// Puts a new export, made whole in a folder beside the earlier one, in
// place of the earlier export's own items, one rename each, and notes every
// rename so that a failure can put all back. The earlier export's own items
// end in the folder built (which is thrown away afterwards); the storage,
// the person's server settings and files never move.
class ExportMerge {
public:
    ExportMerge(std::string stem, std::string exportFolder)
        : m_stem(std::move(stem)), m_root(std::move(exportFolder))
    {
    }

    // Merges the folder `built` into the folder `earlier` at `depth`.
    bool run(const std::string& earlier, const std::string& built, int depth)
    {
        const std::vector<std::string> earlierNames = qvfiles::listNames(earlier);
        const auto inEarlier = [&earlierNames](const std::string& name) {
            return std::binary_search(earlierNames.begin(), earlierNames.end(), name);
        };
        std::vector<std::string> builtNames;
        if (!listAll(built, builtNames))
            return false;
        for (const std::string& name : builtNames) {
            const std::string from = joinPath(built, name);
            const std::string to = joinPath(earlier, name);
            if (isExportsOwn(name, m_stem, depth)) {
                if (!move(from, to, inEarlier(name)))
                    return false;
            } else if (!inEarlier(name)) {
                // Missing in the earlier one (a storage folder's protection,
                // the template of the server settings): added.
                if (!move(from, to, false))
                    return false;
            } else {
                noteKept(to, name, depth);
                if (isRealFolder(from) && isRealFolder(to) && !run(to, from, depth + 1))
                    return false;
            }
        }
        // What the earlier export had of its own and the new one has not
        // (the manual server side under an automated export, a lightbox
        // theme no longer chosen) goes with the rest of it.
        for (const std::string& name : earlierNames) {
            if (std::binary_search(builtNames.begin(), builtNames.end(), name))
                continue;
            if (isExportsOwn(name, m_stem, depth)) {
                if (!move(joinPath(earlier, name), joinPath(built, name), false))
                    return false;
            } else {
                noteKept(joinPath(earlier, name), name, depth);
            }
        }
        return true;
    }

    // Puts back every rename made, the last first; false when one of them
    // could not be.
    bool undo()
    {
        bool ok = true;
        for (auto step = m_done.rbegin(); step != m_done.rend(); ++step) {
            const unsigned flags = step->exchanged ? RENAME_EXCHANGE : RENAME_NOREPLACE;
            if (::renameat2(AT_FDCWD, step->to.c_str(), AT_FDCWD, step->from.c_str(), flags) != 0) {
                systemLog("Could not put \"" + fromNative(step->to) + "\" back to \"" +
                          fromNative(step->from) +
                          "\": " + wxString::FromUTF8(std::strerror(errno)));
                ok = false;
            }
        }
        m_done.clear();
        return ok;
    }

    int error() const { return m_error; }
    const std::string& failedItem() const { return m_failedItem; }
    // The items of the earlier export and of its form folder that stay as
    // they were, relative to the export folder.
    std::vector<std::string> kept() const { return m_kept; }

private:
    struct Step {
        std::string from;
        std::string to;
        bool exchanged;
    };

    bool listAll(const std::string& folder, std::vector<std::string>& names)
    {
        names = qvfiles::listNames(folder);
        if (names.empty() && ::access(folder.c_str(), R_OK | X_OK) != 0)
            return failed(folder, errno);
        return true;
    }

    bool move(const std::string& from, const std::string& to, bool exchange)
    {
        const unsigned flags = exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0)
            return failed(exchange ? to : from, errno);
        m_done.push_back({from, to, exchange});
        return true;
    }

    bool failed(const std::string& item, int error)
    {
        m_failedItem = item;
        m_error = error != 0 ? error : EIO;
        systemLog("Export over an earlier one: \"" + fromNative(item) +
                  "\" could not be moved: " + wxString::FromUTF8(std::strerror(m_error)));
        return false;
    }

    // What the person hears of: the export folder's and the form folder's
    // items that stay, but the form folder itself and the empty index page.
    void noteKept(const std::string& path, const std::string& name, int depth)
    {
        if (depth > 1 || (depth == 0 && name == m_stem) || (depth == 1 && name == "index.html"))
            return;
        m_kept.push_back(path.substr(m_root.size() + 1));
    }

    std::string m_stem;
    std::string m_root;
    std::vector<Step> m_done;
    std::vector<std::string> m_kept;
    std::string m_failedItem;
    int m_error = 0;
};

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
    m_publishNotice.clear();
    m_publishKept.clear();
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
    // form has received since, nor what the person put there: its storage
    // may be served where it lies and be written by the web server at any
    // moment. The new export is made whole in a folder of its own beside
    // the earlier one; then its items are exchanged for the earlier
    // export's own, one rename each, while the storage and the person's
    // files stay where they are, the same files. Nothing is copied out of
    // the earlier export, so its size costs nothing.
    std::string real;
    if (!qvfiles::mayRemove(exportFolder, {destination}, real)) {
        systemLog("Could not make the export folder \"" + fromNative(exportFolder) + "\"");
        return noted(false);
    }
    const bool earlier = qvfiles::existsNoFollow(exportFolder);
    const std::string earlierForm = joinPath(exportFolder, stem);
    struct stat earlierInfo {};
    if (earlier &&
        (::lstat(exportFolder.c_str(), &earlierInfo) != 0 || !S_ISDIR(earlierInfo.st_mode))) {
        m_publishRefusal =
            wxString::Format(_("\"%s\" is there already and is not a folder: nothing was changed."),
                             fromNative(exportFolder));
        systemLog("No export: \"" + fromNative(exportFolder) + "\" is not a folder");
        return noted(false);
    }
    struct stat formInfo {};
    if (earlier && ::lstat(earlierForm.c_str(), &formInfo) == 0 && !S_ISDIR(formInfo.st_mode)) {
        // The export writes into its form folder: a link there would lead
        // the new files elsewhere.
        m_publishRefusal = wxString::Format(
            _("\"%s\" in the earlier export \"%s\" is not a folder: nothing was changed."),
            fromNative(stem), fromNative(exportFolder));
        systemLog("No export: \"" + fromNative(earlierForm) + "\" is not a folder");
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
    const std::string formFolder = joinPath(building, stem);
    if (!qvfiles::createFolder(formFolder))
        return abandon();
    // The storage keeps its name: the server files then protect the one
    // that is there, not a new one.
    const std::string keptStorage = earlier ? existingStorageName(earlierForm) : std::string();
    if (!forHosting && !keptStorage.empty() &&
        !qvfiles::createFolder(joinPath(formFolder, keptStorage)))
        return abandon();
    const wxString formText = fromNative(formFolder);
    ok = copyCommonFiles(formText, example, projectFileName, validationForClient, imagesApplied,
                         confirmHtml, leftOut) &&
         ok;
    if (!forHosting) {
        ok = copyPublishServerFiles(formText, projectFileName, validationForServer,
                                    paymentsRulesForServer, conditionalRulesForServer,
                                    canEnablePayments, false) &&
             ok;
    }
    if (!lightboxThemeName.empty())
        ok = copyColorBoxFiles(formText, projectFileName, lightboxThemeName) && ok;
    ok = copyEditorLocalizationFiles(formText) && ok;
    // No folder of a form on the user's own server may be listed: a listing
    // of the form folder would name the storage folder. The folders the
    // earlier export keeps (its storage, the person's) are the same.
    if (!forHosting) {
        ok = writeIndexPages(formFolder) && ok;
        if (earlier)
            for (const std::string& name : qvfiles::listNames(earlierForm))
                if (!isExportsOwn(name, stem, 1) && isRealFolder(joinPath(earlierForm, name)))
                    ok = writeIndexPages(joinPath(earlierForm, name)) && ok;
    }
    if (!ok)
        return abandon();
    if (!earlier) {
        // mkdtemp makes the folder private; the export goes to a web server.
        ::chmod(building.c_str(), 0755);
        bool exchanged = false;
        if (!qvfiles::swapInFolder(building, exportFolder, exchanged))
            return abandon();
        if (!exchanged)
            return noted(true);
        // Made meanwhile by someone else: that stays as it was.
        qvfiles::swapInFolder(building, exportFolder, exchanged);
        return abandon();
    } else {
        ExportMerge merge(stem, exportFolder);
        if (!merge.run(exportFolder, building, 0)) {
            const int error = merge.error();
            if (!merge.undo()) {
                m_publishRefusal = wxString::Format(
                    _("The new export could not be put in place in \"%s\" (%s), and what had "
                      "been moved could not all be put back: the earlier export's own files "
                      "that are missing from it are in \"%s\"."),
                    fromNative(exportFolder), wxString::FromUTF8(std::strerror(error)),
                    fromNative(building));
                systemLog("Export over \"" + fromNative(exportFolder) +
                          "\" stopped half-way; the rest is in \"" + fromNative(building) + "\"");
                return noted(false);
            }
            m_publishRefusal = wxString::Format(
                _("The new export could not be put in place in \"%s\": \"%s\" could not be "
                  "moved (%s). Nothing was changed."),
                fromNative(exportFolder), fromNative(merge.failedItem()),
                wxString::FromUTF8(std::strerror(error)));
            return abandon();
        }
        m_publishKept = merge.kept();
    }
    // The folder built now holds what the earlier export had of its own: it
    // goes. Until it has gone it is closed to the web server.
    ::chmod(building.c_str(), 0700);
    if (!qvfiles::removeTree(building, {destination})) {
        m_publishNotice = wxString::Format(
            _("Your form was exported to \"%s\", but the earlier export's own files could not "
              "all be deleted: what is left of them is in \"%s\". Nothing of what the form "
              "received and none of your files are there; delete that folder when you can."),
            fromNative(exportFolder), fromNative(building));
        systemLog("Could not delete the earlier export in \"" + fromNative(building) + "\"");
    }
    return noted(true);
}

std::vector<wxString> FileSystem::publishKept() const
{
    std::vector<wxString> kept;
    for (const std::string& item : m_publishKept)
        kept.push_back(fromNative(item));
    return kept;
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
