#include "ZentraUploadList.h"

#include "FolderWalkGuard.h"
#include "ONDFileList.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <dirent.h>

namespace {

// The application id the service files resources under, in lower case.
const char* const kKeyPrefix = "/qv";
// The service serves every form's scripts from one place; its own name for
// that place stands where the project's name is.
const char* const kSharedFormFolder = "myform";
const char* const kLanguageFile = "language.dat.php";

bool isWritableFolderName(const wxString& name)
{
    // Exact names: the service's server scripts write into these folders, and
    // only into them.
    return name == "storage" || name == "csv" || name == "db" || name == "files";
}

bool isResource(const wxString& name, const ZentraUploadNames& names)
{
    if (wxFileName(name).GetExt().Lower() == "php")
        return true;
    return std::find(names.sharedFiles.begin(), names.sharedFiles.end(), name) !=
           names.sharedFiles.end();
}

wxString withoutTrailingSeparator(const wxString& path)
{
    wxString result = path;
    while (result.length() > 1 && result.EndsWith("/"))
        result.RemoveLast();
    return result;
}

wxString resourceKey(const FileItem& item, const wxString& fileName, const ZentraUploadNames& names)
{
    wxString remote = item.relPath;
    if (!names.projectName.empty())
        remote.Replace(names.projectName, kSharedFormFolder, false);
    // The language file is per language on the service, whatever folder of
    // the export it lies in.
    if (fileName == kLanguageFile)
        remote = wxString("/") + kSharedFormFolder + "/" + names.applicationLanguage + "/";
    return wxString::Format("/%d", names.resourcesVersion) + kKeyPrefix + remote + fileName;
}

// Directory reading of the operating system, so that the entries come in
// the order it returns them and hidden names are seen too.
std::vector<wxString> readEntries(const wxString& folder)
{
    std::vector<wxString> entries;
    const wxCharBuffer path = folder.fn_str();
    DIR* dir = opendir(path.data());
    if (dir == nullptr) {
        std::printf("Error(%d) opening %s\n", errno, folder.utf8_string().c_str());
        return entries;
    }
    while (const dirent* entry = readdir(dir)) {
        const wxString name(entry->d_name, *wxConvFileName);
        if (name == "." || name == "..")
            continue;
        entries.push_back(name);
    }
    closedir(dir);
    return entries;
}

} // namespace

std::vector<wxString> ZentraSharedFileNames()
{
    return {"additional-methods.js",
            "jquery-1.4.4.min.js",
            "jquery-ui-1.8.9.custom.min.js",
            "jquery.metadata.js",
            "jquery.placeholder.min.js",
            "jquery.ui.core.js",
            "jquery.ui.datepicker.js",
            "json2.js",
            "easyXDM.min.js",
            "easyXDM.swf",
            "jquery.signaturepad.min.js",
            "flashcanvas.js",
            "flashcanvas.swf",
            "ui-bg_flat_0_aaaaaa_40x100.png",
            "ui-bg_flat_75_ffffff_40x100.png",
            "ui-bg_glass_55_fbf9ee_1x400.png",
            "ui-bg_glass_65_ffffff_1x400.png",
            "ui-bg_glass_75_dadada_1x400.png",
            "ui-bg_glass_75_e6e6e6_1x400.png",
            "ui-bg_glass_95_fef1ec_1x400.png",
            "ui-bg_highlight-soft_75_cccccc_1x100.png",
            "ui-icons_222222_256x240.png",
            "ui-icons_2e83ff_256x240.png",
            "ui-icons_454545_256x240.png",
            "ui-icons_888888_256x240.png",
            "ui-icons_cd0a0a_256x240.png",
            "jquery-ui-1.8.5.custom.css",
            "normalize.css",
            "journal.eot",
            "journal.ttf",
            "journal.svg",
            "journal.woff",
            "pen.cur",
            "jquery.signaturepad.css"};
}

namespace {

bool fillFolder(ONDFileList* list, const wxString& folder, const wxString& root,
                const ZentraUploadNames& names, FolderWalkGuard& walked)
{
    // No folder at all (a replace answered before any transfer set one) is
    // no folder to walk; the base library would assert on it.
    if (list == nullptr || folder.empty())
        return false;
    wxDir opened;
    {
        // A folder that cannot be opened is reported through the result, not
        // through the base library's log.
        wxLogNull quiet;
        if (!opened.Open(folder))
            return false;
    }

    const wxString here = withoutTrailingSeparator(folder);
    const wxString relative = here.length() > root.length() ? here.Mid(root.length()) : wxString();

    for (const wxString& name : readEntries(folder)) {
        const wxString path = here + "/" + name;
        if (wxDirExists(path)) {
            auto* item = new FileItem(ONDFileList::UniqueId(), wxFileName::DirName(path), FT_FOLDER,
                                      std::string());
            item->SetRelPath(relative, names.projectName);
            if (isWritableFolderName(name))
                item->perms = "0666";
            list->AddFileItem(item);
            // A link back up the tree is listed as a folder but walked once.
            if (walked.Enter(path))
                fillFolder(list, path, root, names, walked);
            continue;
        }

        const bool resource = isResource(name, names);
        auto* item = new FileItem(ONDFileList::UniqueId(), wxFileName(path),
                                  resource ? FT_RESOURCE : FT_FILE, std::string());
        item->SetRelPath(relative, names.projectName);
        if (resource) {
            const wxString key = resourceKey(*item, name, names);
            wxLogMessage("LOG_RESOURCES_VERSION_FILES: %s", key);
            item->SetHash(key.utf8_string());
            list->AddFileItem(item);
        } else {
            list->AddFileItem(item);
            list->totalSize += item->GetSize();
        }
    }
    return true;
}

} // namespace

bool ZentraFillUploadList(ONDFileList* list, const wxString& folder, const wxString& root,
                          const ZentraUploadNames& names)
{
    FolderWalkGuard walked;
    if (!folder.empty())
        walked.Enter(folder);
    return fillFolder(list, folder, root, names, walked);
}
