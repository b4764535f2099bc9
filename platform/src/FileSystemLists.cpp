// Option lists, time zones and project templates of the user data folder.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"

using qvdesktop::fromNative;
using qvfiles::joinPath;

namespace {

// Names that are not UTF-8 cannot be shown or handed to the core: skipped.
bool hasExtension(const std::string& name, const wxString& lowerExtension)
{
    return !fromNative(name).empty() &&
           fromNative(qvfiles::extensionOf(name)).Lower() == lowerExtension;
}

} // namespace

std::map<wxString, wxString> FileSystem::readTextFiles(TypePath location)
{
    std::map<wxString, wxString> lists;
    const std::string folder = nativePath(location);
    for (const std::string& name : qvfiles::listNames(folder)) {
        if (!hasExtension(name, "txt"))
            continue;
        wxString text;
        GetFileContents(fromNative(joinPath(folder, name)), text, false);
        // "a.txt" and "a.TXT" share a title: the one listed later wins.
        lists[fromNative(qvfiles::stemOf(name))] = text;
    }
    return lists;
}

std::map<wxString, wxString> FileSystem::getOptionsListValues()
{
    return readTextFiles(PathUserOptionLists);
}

std::map<wxString, wxString> FileSystem::getTimeZonesValues()
{
    return readTextFiles(PathUserTimeZones);
}

std::vector<std::pair<wxString, wxString>> FileSystem::getTemplatesInfo()
{
    std::vector<std::pair<wxString, wxString>> templates;
    const std::string folder = nativePath(PathUserTemplates);
    for (const std::string& name : qvfiles::listNames(folder)) {
        if (!hasExtension(name, "qv"))
            continue;
        const std::string path = joinPath(folder, name);
        // The name file: "Contact.qv" is described by "Contact.txt".
        const std::string nameFile = path.substr(0, path.size() - 3) + ".txt";
        wxString displayName;
        GetFileContents(fromNative(nameFile), displayName, false);
        // The path opens the template, so it keeps its bytes as they are.
        templates.emplace_back(fromNative(path), displayName);
    }
    return templates;
}
