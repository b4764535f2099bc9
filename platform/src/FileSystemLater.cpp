// Operations whose real behaviour has not been written yet: themes, export
// and publish folders, the server configuration and email template files.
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

// ---- Theme packages (stubs) -------------------------------------------------

wxString FileSystem::loadThemeDescriptor(const wxString&)
{
    notYet("loadThemeDescriptor");
    return wxString();
}

void FileSystem::decompresTheme(const wxString&)
{
    notYet("decompresTheme");
}

std::vector<std::pair<wxString, wxString>> FileSystem::populateThemeDescriptors()
{
    notYet("populateThemeDescriptors");
    return {};
}

std::pair<wxString, wxString> FileSystem::populateThemeDescriptor(const wxString&)
{
    notYet("populateThemeDescriptor");
    return {};
}

void FileSystem::populateThumbsImages(const wxString&, const wxString&)
{
    notYet("populateThumbsImages");
}

void FileSystem::populateThemeResources(const wxString&, const wxString&)
{
    notYet("populateThemeResources");
}

wxString FileSystem::importTheme(const wxString&)
{
    notYet("importTheme");
    return wxString();
}

std::vector<wxString> FileSystem::getColorBoxThemes()
{
    notYet("getColorBoxThemes");
    return {};
}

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

// ---- Email template files (stubs) -------------------------------------------

std::map<wxString, TLVTemplate> FileSystem::getTLVTemplatesInfo(bool)
{
    notYet("getTLVTemplatesInfo");
    return {};
}

wxString FileSystem::importEmail(const wxString&, bool)
{
    notYet("importEmail");
    return wxString();
}

void FileSystem::applyEmail(const wxString&, bool)
{
    notYet("applyEmail");
}

void FileSystem::doOpenInTLV(const wxString&, const wxString&, bool)
{
    notYet("doOpenInTLV");
}

void FileSystem::setTLVTemplateName(const wxString&, const wxString&)
{
    notYet("setTLVTemplateName");
}

void FileSystem::removeTLVTemplate(const wxString&)
{
    notYet("removeTLVTemplate");
}

wxString FileSystem::newEmailTemplate(const wxString&, const wxString&, const wxString&, bool)
{
    notYet("newEmailTemplate");
    return wxString();
}

void FileSystem::compressToEmailTemplate(TypePath, const wxString&)
{
    notYet("compressToEmailTemplate");
}
