// The server side of a form folder: the storage folders, the server
// configuration file the form application reads, and the server scripts
// copied from the application's resources.
//
// The configuration file is a PHP statement that ends any request for it,
// followed by one JSON object:
//
//   <?php exit(0); ?> { \n"settings":S,\n"rules":R,\n"payment_rules":P,
//   \n"conditional_rules":C[,\n"resource_version":5447],\n
//   "application_version":"Quorvel Skiv (OSX), build <version>"\n}
//
// (each \n one line feed, no line feed at the end). S is the server copy of
// the form settings in the working folder, R, P and C the rule texts of the
// editor page, all inserted as they are. The server scripts read exactly
// these bytes; "(OSX)" is part of the version text on every platform. The
// resource version names the set of scripts the hosting service keeps for
// its forms.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "ProductNames.h"
#include "QVUtils.h"
#include "RandomHex.h"
#include "ZentraResources.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

using qvdesktop::fromNative;
using qvdesktop::systemLog;
using qvdesktop::toNative;
using qvfiles::joinPath;

namespace {

// The storage folder and the folders inside it, the folder itself first.
const char* const kStorageParts[] = {"", "files", "csv", "db"};
// The hosting service protects the storage of its forms by its fixed name.
const char* const kHostingStorage = "storage";
// A manual export's storage folder: this prefix and 16 random bytes in
// hexadecimal, made once per form folder. Servers that ignore the deny
// rules (Apache without AllowOverride, nginx without the README's lines,
// PHP's built-in server) serve a file there only to whoever knows its name,
// and nothing the form or its server answers ever names it.
const std::string kStoragePrefix = "storage-";
constexpr std::size_t kStorageRandomBytes = 16;
// What a server that lists folders shows of a folder holding this page.
const char* const kEmptyIndex = "<!DOCTYPE html>\n<title></title>\n";
const char* const kIndexNames[] = {"index.html", "index.htm", "index.php"};

bool isStorageName(const std::string& name)
{
    if (name.size() != kStoragePrefix.size() + 2 * kStorageRandomBytes ||
        name.compare(0, kStoragePrefix.size(), kStoragePrefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kStoragePrefix.size()),
                       name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A real folder, not a link to one.
bool isOwnFolder(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One JSON object or array and nothing else, as a strict reader takes it: no
// comments, no trailing commas, no text after it. Duplicate keys are left to
// the server (the last one counts there).
bool isStrictJson(const std::string& bytes)
{
    if (bytes.empty() || bytes.find('\0') != std::string::npos)
        return false;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["rejectDupKeys"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        return reader->parse(bytes.data(), bytes.data() + bytes.size(), &value, &errors);
    } catch (const Json::Exception&) {
        return false;
    }
}

// The UTF-8 bytes of a rule text, when they are a JSON value the server can
// read.
bool ruleBytes(const wxString& text, const char* what, std::string& bytes)
{
    bytes = WxStrToStr(text);
    if (text.Find(wxUniChar(0)) != wxNOT_FOUND || !isStrictJson(bytes)) {
        systemLog(wxString::Format("No server configuration: the %s are not valid JSON", what));
        return false;
    }
    return true;
}

} // namespace

bool FileSystem::serverConfiguration(const wxString& validationForServer,
                                     const wxString& paymentsRulesForServer,
                                     const wxString& conditionalRulesForServer, bool forHosting,
                                     std::string& configuration)
{
    // The settings copy holds the database password and the gateway
    // secrets: no line tells anything of its content.
    std::string settings;
    int error = 0;
    const std::string settingsPath = nativePath(PathTempSettings);
    if (!qvfiles::readBytes(settingsPath, settings, error)) {
        systemLog("No server configuration: the form settings \"" + fromNative(settingsPath) +
                  "\" cannot be read");
        return false;
    }
    if (settings.find('\0') != std::string::npos || StrToWxStr(settings).empty() ||
        !isStrictJson(settings)) {
        systemLog("No server configuration: the form settings \"" + fromNative(settingsPath) +
                  "\" are not valid JSON in UTF-8");
        return false;
    }
    std::string rules, paymentRules, conditionalRules;
    if (!ruleBytes(validationForServer, "validation rules", rules) ||
        !ruleBytes(paymentsRulesForServer, "payment rules", paymentRules) ||
        !ruleBytes(conditionalRulesForServer, "conditional rules", conditionalRules))
        return false;

    std::string out = "<?php exit(0); ?> { \n\"settings\":";
    out += settings;
    out += ",\n\"rules\":";
    out += rules;
    out += ",\n\"payment_rules\":";
    out += paymentRules;
    out += ",\n\"conditional_rules\":";
    out += conditionalRules;
    if (forHosting)
        out += ",\n\"resource_version\":" + std::to_string(QVZentra::ResourcesVersion);
    out += ",\n\"application_version\":";
    out += "\"";
    out += QVProduct::Name; // never translated here
    out += " (OSX), build ";
    out += toNative(qvdesktop::bundleVersion());
    out += "\"";
    out += "\n}";
    configuration = std::move(out);
    return true;
}

std::string FileSystem::existingStorageName(const std::string& formFolder)
{
    for (const std::string& name : qvfiles::listNames(formFolder))
        if (isStorageName(name) && isOwnFolder(joinPath(formFolder, name)))
            return name;
    return std::string();
}

bool FileSystem::writeIndexPages(const std::string& folder)
{
    bool ok = true;
    const std::vector<std::string> names = qvfiles::listNames(folder);
    const bool hasIndex =
        std::any_of(std::begin(kIndexNames), std::end(kIndexNames), [&names](const char* index) {
            return std::find(names.begin(), names.end(), index) != names.end();
        });
    if (!hasIndex)
        ok = writeExportBytes(joinPath(folder, "index.html"), kEmptyIndex);
    for (const std::string& name : names) {
        const std::string item = joinPath(folder, name);
        if (isOwnFolder(item))
            ok = writeIndexPages(item) && ok;
    }
    return ok;
}

bool FileSystem::copyPublishServerFiles(const wxString& folder, const wxString& projectFileName,
                                        const wxString& validationForServer,
                                        const wxString& paymentsRulesForServer,
                                        const wxString& conditionalRulesForServer,
                                        bool canEnablePayments, bool forHosting)
{
    const std::string target = toNative(folder);
    if (target.empty()) {
        systemLog("No folder for the server files");
        return false;
    }
    // Only the front file of a manual export is named after the project.
    std::string stem;
    if (!forHosting && !exportStem(projectFileName, stem))
        return false;
    std::string configuration;
    if (!serverConfiguration(validationForServer, paymentsRulesForServer, conditionalRulesForServer,
                             forHosting, configuration))
        return false;

    // A form folder keeps its storage folder: submissions on the server
    // stay where the form application finds them after a new upload.
    std::string storage = kHostingStorage;
    if (!forHosting) {
        storage = existingStorageName(target);
        if (storage.empty()) {
            const std::string random = newRandomHex(kStorageRandomBytes);
            if (random.empty()) {
                systemLog("No storage folder: the system's random generator failed");
                return false;
            }
            storage = kStoragePrefix + random;
        }
    }
    std::vector<std::string> storageFolders;
    for (const char* part : kStorageParts)
        storageFolders.push_back(*part ? joinPath(joinPath(target, storage), part)
                                       : joinPath(target, storage));

    bool ok = true;
    for (const std::string& folderPath : storageFolders) {
        if (!qvfiles::createFolder(folderPath)) {
            systemLog("Could not make the folder \"" + fromNative(folderPath) + "\"");
            ok = false;
        }
    }
    ok = writeExportBytes(joinPath(target, forHosting ? "form.cfg.dat" : "form.cfg.php"),
                          configuration) &&
         ok;

    // R is the form application; the single scripts lie beside it, the
    // front file and the payment application one level higher.
    const std::string application = nativePath(PathResServerApp);
    const std::string scripts = qvfiles::parentPath(application);
    const std::string serverScripts = qvfiles::parentPath(scripts);
    ok = mergeInto(application, joinPath(target, "qvapp")) && ok;
    for (const char* script : {"uid.php", "confirm.php"})
        ok = replaceByCopy(joinPath(scripts, script), joinPath(target, script)) && ok;
    ok = copyServerLocalizationFiles(folder) && ok;

    if (forHosting) {
        // The hosting service brings its own storage protection, user
        // configuration and payment application.
        return replaceByCopy(joinPath(scripts, "confirm.js.php"),
                             joinPath(target, "confirm.js.php")) &&
               ok;
    }

    // Submissions, their uploads and the local database must never be
    // served: every storage folder carries the deny rules, and an empty
    // index page for the servers that read no rules but list folders. What
    // the user put there already stays.
    const std::string htaccess = nativePath(PathResHtaccess);
    for (const std::string& folderPath : storageFolders) {
        const std::string rules = joinPath(folderPath, ".htaccess");
        if (!qvfiles::existsNoFollow(rules) && !qvfiles::copyItem(htaccess, rules)) {
            systemLog("Could not write \"" + fromNative(rules) + "\"");
            ok = false;
        }
        const std::string index = joinPath(folderPath, "index.html");
        if (!qvfiles::existsNoFollow(index))
            ok = writeExportBytes(index, kEmptyIndex) && ok;
    }
    // The service interface answers only on the hosting service.
    ok = qvfiles::removeTree(joinPath(target, "qvapp/api"), {}) && ok;
    // The user's own server settings (mail transport, storage folder)
    // outlive a new export: only a folder without them gets the template.
    const std::string userSettings = joinPath(target, "user.cfg.php");
    if (!qvfiles::existsNoFollow(userSettings))
        ok = replaceByCopy(joinPath(scripts, "user.cfg.php"), userSettings) && ok;

    const std::string parent = qvfiles::parentPath(target);
    ok =
        replaceByCopy(joinPath(serverScripts, "myform.php"), joinPath(parent, stem + ".php")) && ok;
    if (canEnablePayments) {
        const std::string cartapp = toNative(wxString::Format("%s_v%s", "cartapp", "1"));
        ok = replaceByCopy(joinPath(serverScripts, "cartapp"), joinPath(parent, cartapp)) && ok;
    }
    return ok;
}

bool FileSystem::copyServerLocalizationFiles(const wxString& folder)
{
    const std::string language = toNative(m_language);
    if (language.empty() || language == "en")
        return true;
    const std::string target = toNative(folder);
    if (target.empty()) {
        systemLog("No folder for the server's language file");
        return false;
    }
    const std::string source =
        joinPath(joinPath(nativePath(PathResResources), language), "language.dat.php");
    const std::string inc = joinPath(target, "qvapp/inc");
    qvfiles::createFolder(inc);
    return replaceByCopy(source, joinPath(inc, "language.dat.php"));
}
