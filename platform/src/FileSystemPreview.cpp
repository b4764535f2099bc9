// The preview of the form in a browser.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"

using qvdesktop::toNative;
using qvfiles::joinPath;

void FileSystem::doPreview(const wxString& html, const wxString& validation,
                           const wxString& browser)
{
    // A failed write is shown to the user by saveFile; the preview still
    // opens, possibly on an older page.
    saveFile(validation, PathTempValidationScript);
    saveFile(html, PathTempPreview);

    const std::string tempCommon = nativePath(PathTempCommon);
    const std::string resCommon = nativePath(PathResCommon);
    if (!tempCommon.empty()) {
        // The form runtime follows the application's; the project's images
        // stay as they are.
        for (const char* sub : {"js", "libs_js", "css"}) {
            const std::string target = joinPath(tempCommon, sub);
            if (removeLocation(target))
                qvfiles::copyItem(joinPath(resCommon, sub), target);
        }
        const std::string language = toNative(m_language);
        if (!language.empty() && language != "en") {
            const std::string target = joinPath(tempCommon, "js/lang");
            if (removeLocation(target))
                qvfiles::copyItem(
                    joinPath(joinPath(nativePath(PathResEditorData), "localization"), language),
                    target);
        }
    }

    qvdesktop::openFile(nativePath(PathTempPreview), toNative(browser));
}
