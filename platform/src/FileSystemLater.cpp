// Operations whose real behaviour has not been written yet: export and
// publish folders and the server configuration file.
// Each one is a stub that does nothing and returns the empty or failure value
// until it is filled in.

#include "FileSystem.h"

#include "Desktop.h"

namespace {

void notYet(const char* operation)
{
    qvdesktop::systemLog(wxString::Format("FileSystem::%s is not available yet", operation));
}

} // namespace

// ---- Export and publish folders (stubs) -------------------------------------

void FileSystem::doPublish(const wxString&, const wxString&, const wxString&, const wxString&,
                           const wxString&, const wxString&, const wxString&, bool,
                           const wxString&, bool, const wxString&, const wxString&)
{
    notYet("doPublish");
}

void FileSystem::copyPublishCommonFiles(const wxString&, const wxString&, const wxString&,
                                        const wxString&, const wxString&, const wxString&)
{
    notYet("copyPublishCommonFiles");
}

void FileSystem::copyColorBoxFiles(const wxString&, const wxString&, const wxString&)
{
    notYet("copyColorBoxFiles");
}

void FileSystem::copyEditorLocalizationFiles(const wxString&)
{
    notYet("copyEditorLocalizationFiles");
}

void FileSystem::cleanUnusedImages(const wxString&, const wxString&)
{
    notYet("cleanUnusedImages");
}

wxString FileSystem::copyFileToImagesInTempDir(const wxString&)
{
    notYet("copyFileToImagesInTempDir");
    return wxString();
}

// ---- Server configuration file (stubs) --------------------------------------

void FileSystem::copyPublishServerFiles(const wxString&, const wxString&, const wxString&,
                                        const wxString&, const wxString&, bool, bool)
{
    notYet("copyPublishServerFiles");
}

void FileSystem::copyServerLocalizationFiles(const wxString&)
{
    notYet("copyServerLocalizationFiles");
}
