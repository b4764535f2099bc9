// Where every location lives.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "ProductNames.h"

#include <wx/intl.h>

#include <unistd.h>

using qvfiles::joinPath;

namespace {

// Turns a TypePath value into a place on disk. The value picks a table row, the row names a root
// and a relative part, and nativePath works out the root folder and appends the part; pathTo hands
// the same result on as text. The per-process and user roots are built from smaller helpers, which
// give an empty string when a folder is unknown or cannot be made. Nothing is cached, so each
// request computes the path again, and some requests create folders on the way.
enum class Root { Resources, Temp, Compres, PerProcess, User, Maker, ResourceFile };

// An empty relative part stands for the root itself. Slashes inside it are allowed, as in
// "theme/descriptor/descriptor.json".
struct LocationRow {
    Root root;
    const char* relative; // appended as one component
};

// Indexed by TypePath value.
const LocationRow kLocations[] = {
    {Root::Resources, "editordata"},                       // 0
    {Root::Resources, "common"},                           // 1
    {Root::Resources, "theme"},                            // 2
    {Root::Resources, "Quorvel.html"},                     // 3
    {Root::Temp, ""},                                      // 4
    {Root::Compres, ""},                                   // 5
    {Root::Temp, "preview.html"},                          // 6
    {Root::Temp, "common"},                                // 7
    {Root::Temp, "theme"},                                 // 8
    {Root::Temp, "Quorvel.html"},                          // 9
    {Root::Temp, "editordata"},                            // 10
    {Root::Compres, "common"},                             // 11
    {Root::Compres, "theme"},                              // 12
    {Root::Compres, "container.data"},                     // 13
    {Root::Compres, "counters.data"},                      // 14
    {Root::Resources, "settings.json"},                    // 15
    {Root::Temp, "settings.json"},                         // 16
    {Root::Compres, "settings.json"},                      // 17
    {Root::Compres, "validation.data"},                    // 18
    {Root::Resources, "server-scripts/myform/qvapp"},      // 19
    {Root::PerProcess, "thumbs"},                          // 20
    {Root::User, "themes"},                                // 21
    {Root::Compres, "theme.data"},                         // 22
    {Root::Compres, "descriptor.json"},                    // 23
    {Root::Temp, "theme/descriptor/descriptor.json"},      // 24
    {Root::User, "themes/Quorvel_Default_Responsive.qvt"}, // 25
    {Root::Temp, "validation_data.js"},                    // 26
    {Root::ResourceFile, "SharedSettings.tws"},            // 27
    {Root::Maker, "Common/SharedSettings.tws"},            // 28
    {Root::User, "options-list"},                          // 29
    {Root::ResourceFile, "htaccess"},                      // 30
    {Root::Temp, "upload"},                                // 31
    {Root::Resources, "option-lists"},                     // 32
    {Root::Resources, "themes"},                           // 33
    {Root::User, ""},                                      // 34
    {Root::User, "Templates"},                             // 35
    {Root::Resources, "Templates"},                        // 36
    {Root::Resources, "Images"},                           // 37
    {Root::User, "Images"},                                // 38
    {Root::Compres, "payments.data"},                      // 39
    {Root::User, "timezones"},                             // 40
    {Root::Resources, "timezones"},                        // 41
    {Root::User, "colorbox"},                              // 42
    {Root::Resources, "colorbox"},                         // 43
    {Root::Resources, "resources"},                        // 44
    {Root::User, ""},                                      // 45
    {Root::Temp, "autoresponse"},                          // 46
    {Root::Temp, "notification"},                          // 47
    {Root::Compres, "autoresponse"},                       // 48
    {Root::Compres, "notification"},                       // 49
    {Root::Temp, "notification/email.html"},               // 50
    {Root::Temp, "autoresponse/email.html"},               // 51
    {Root::Compres, "notification/name.txt"},              // 52
    {Root::Compres, "autoresponse/name.txt"},              // 53
    {Root::Temp, "notification/email.tlv"},                // 54
    {Root::Temp, "autoresponse/email.tlv"},                // 55
    {Root::Temp, "notification/elements.json"},            // 56
    {Root::Temp, "autoresponse/elements.json"},            // 57
    {Root::User, "Notifications"},                         // 58
    {Root::Resources, "Notifications"},                    // 59
    {Root::User, "Confirmations"},                         // 60
    {Root::Resources, "Confirmations"},                    // 61
    {Root::Temp, "notification_imported.qve"},             // 62
    {Root::Temp, "confirmation_imported.qve"},             // 63
    {Root::Temp, "notification/name.txt"},                 // 64
    {Root::Temp, "autoresponse/name.txt"},                 // 65
};
// Counts the rows but cannot see their order: two swapped rows still compile and send both values
// to the wrong place. A new row goes where its TypePath value points, and both this number and the
// upper bound in nativePath grow with it.
static_assert(sizeof(kLocations) / sizeof(kLocations[0]) == 66, "one row per TypePath value");

} // namespace

// The translated name is a folder level in perProcessFolder, userDataFolder and ownFolders, so
// those paths follow the translation in force when they are asked for. Without a translation,
// wxGetTranslation gives the name back unchanged.
std::string FileSystem::productName()
{
    return qvdesktop::toNative(wxGetTranslation(QVProduct::Name));
}

// Creates the cache folder if needed, so a non-empty result is a folder that exists.
std::string FileSystem::cacheFolder()
{
    std::string folder = qvdesktop::cacheHome();
    if (folder.empty() || !qvfiles::createFolder(folder))
        return std::string();
    return folder;
}

// The process id is the last level, so two running instances never share working files: process
// 4242 gets maker, product, then "4242" below the cache folder. Only the cache folder itself is
// created here; the levels below it are just named.
std::string FileSystem::perProcessFolder()
{
    std::string caches = cacheFolder();
    std::string product = productName();
    if (caches.empty() || product.empty())
        return std::string();
    return joinPath(joinPath(joinPath(caches, QVProduct::MakerName), product),
                    std::to_string(static_cast<long>(::getpid())));
}

// Asking for this path creates the folder, so resolving a Root::User or Root::Maker location can
// write to the disk.
std::string FileSystem::makerFolder()
{
    std::string data = qvdesktop::dataHome();
    if (data.empty())
        return std::string();
    std::string maker = joinPath(data, QVProduct::MakerName);
    if (!qvfiles::createFolder(maker))
        return std::string();
    return maker;
}

// The maker level exists once this succeeds, but the product level is only named and may still
// have to be made.
std::string FileSystem::userDataFolder()
{
    std::string maker = makerFolder();
    std::string product = productName();
    if (maker.empty() || product.empty())
        return std::string();
    return joinPath(maker, product);
}

// Empty when the resource is not there, so a caller can tell a missing file from the path alone.
std::string FileSystem::resourcePath(const std::string& name)
{
    std::string path = joinPath(qvdesktop::resourcesFolder(), name);
    return qvfiles::exists(path) ? path : std::string();
}

// Starts from cacheHome and dataHome rather than cacheFolder and makerFolder, so listing the
// folders does not create them. The cache entry stops above the process id and so covers the
// folders of other instances too. The result holds no entry for an unknown home, and none at all
// without a product name.
std::vector<std::string> FileSystem::ownFolders()
{
    std::vector<std::string> folders;
    std::string caches = qvdesktop::cacheHome();
    std::string data = qvdesktop::dataHome();
    std::string product = productName();
    if (product.empty())
        return folders;
    if (!caches.empty())
        folders.push_back(joinPath(joinPath(caches, QVProduct::MakerName), product));
    if (!data.empty())
        folders.push_back(joinPath(joinPath(data, QVProduct::MakerName), product));
    return folders;
}

// For example, value 12 has the root Compres and the part "theme", which gives "compres/theme"
// below the program's folder in the per-process folder. Apart from the ResourceFile rows, a path
// that comes back says nothing about whether the item exists.
std::string FileSystem::nativePath(TypePath location)
{
    const int value = static_cast<int>(location);
    // Must come before the table is read: 65 is the index of the last row, and a value cast from a
    // stray integer would read past the end.
    if (value < 0 || value > 65)
        return std::string();
    const LocationRow& row = kLocations[value];

    std::string base;
    switch (row.root) {
    case Root::Resources:
        base = qvdesktop::resourcesFolder();
        break;
    case Root::Temp:
        base = joinPath(perProcessFolder(), QVProduct::ProgramName);
        break;
    // This root lies inside the Temp root, so removing the whole Temp folder takes it along.
    case Root::Compres:
        base = joinPath(joinPath(perProcessFolder(), QVProduct::ProgramName), "compres");
        break;
    case Root::PerProcess:
        base = perProcessFolder();
        break;
    case Root::User:
        base = userDataFolder();
        break;
    case Root::Maker:
        base = makerFolder();
        break;
    // Returns at once because resourcePath has already joined the name and checked that the file
    // exists.
    case Root::ResourceFile:
        return resourcePath(row.relative);
    }
    if (base.empty())
        return std::string();
    // Rows with an empty part, such as 4 and 34, give the root without a trailing separator.
    return row.relative[0] == '\0' ? base : joinPath(base, row.relative);
}

// An empty path stays empty even when a trailing slash is wanted; a lone "/" would name the root
// of the file system.
wxString FileSystem::pathTo(TypePath location, bool trailingSlash)
{
    std::string path = nativePath(location);
    if (path.empty())
        return wxString();
    // The text is tested again below because a path that is not UTF-8 can turn into empty text
    // here.
    wxString text = qvdesktop::fromNative(path);
    if (trailingSlash && !text.empty())
        text += "/";
    return text;
}

wxString FileSystem::getLanguagesCatalogPath()
{
    return pathTo(PathResResources, false);
}
