// The fixture of the tests of exports written by the file layer: a work
// folder, the application's resources and the export of each kind.

#pragma once

#include "FileSystem.h"
#include "PictureFixtures.h"
#include "PlatformTestSupport.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvplatformtest;
using qvtest::Immutable;

namespace {

using qvtest::wx;

// Tree entries under a prefix ("Contact/" + "common/", ...), sorted as treeOf
// sorts them.
std::vector<std::string> under(const std::string& prefix,
                               std::initializer_list<std::vector<std::string>> groups)
{
    std::vector<std::string> items;
    for (const auto& group : groups)
        for (const std::string& item : group)
            items.push_back(prefix + item);
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> groups)
{
    return under("", groups);
}

// The fixture's form runtime with only the picture in use.
const std::vector<std::string> kCommon = {"common/",
                                          "common/css/",
                                          "common/css/form.css",
                                          "common/images/",
                                          "common/images/photo.png",
                                          "common/js/",
                                          "common/js/form.js",
                                          "common/libs_js/",
                                          "common/libs_js/lib.js"};
const std::vector<std::string> kTheme = {"theme/", "theme/theme.css"};
const std::vector<std::string> kLang = {"common/js/lang/", "common/js/lang/lang_de.js"};
const std::vector<std::string> kColorbox = {"colorbox/", "colorbox/colorbox.css"};
// A manual export's storage folder has a random name: "storage-*" as
// exportTreeOf shows it.
const std::vector<std::string> kManualServer = {"confirm.php",      "form.cfg.php",
                                                "qvapp/",           "qvapp/index.php",
                                                "qvapp/inc/",       "qvapp/inc/language.dat.php",
                                                "storage-*/",       "storage-*/.htaccess",
                                                "storage-*/csv/",   "storage-*/csv/.htaccess",
                                                "storage-*/db/",    "storage-*/db/.htaccess",
                                                "storage-*/files/", "storage-*/files/.htaccess",
                                                "uid.php",          "user.cfg.php"};
const std::vector<std::string> kHostingServer = {
    "confirm.js.php",  "confirm.php",  "form.cfg.dat",
    "qvapp/",          "qvapp/api/",   "qvapp/api/index.php",
    "qvapp/index.php", "qvapp/inc/",   "qvapp/inc/language.dat.php",
    "storage/",        "storage/csv/", "storage/db/",
    "storage/files/",  "uid.php"};
const std::vector<std::string> kCart = {"cartapp_v1/", "cartapp_v1/inc/", "cartapp_v1/inc/cart.php",
                                        "cartapp_v1/index.php"};

class ExportTest : public PlatformTest {
protected:
    ExportTest()
    {
        // The server scripts, two more lightbox themes and the German server
        // texts, laid over the fixture resources.
        fs::copy(std::string(QUORVEL_TEST_DATA) + "/export-resources", res,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(sites);
    }

    static std::string configData(const std::string& name)
    {
        return readFile(std::string(QUORVEL_TEST_DATA) + "/server-config/" + name);
    }

    // A FileSystem with a fresh working folder holding the server copy of
    // the settings and two pictures, as the project core leaves it before an
    // export.
    std::unique_ptr<FileSystem> prepared(const char* language = "en")
    {
        auto files = std::make_unique<FileSystem>(language);
        files->newTempDir();
        writeFile(workDir() + "/settings.json", configData("settings.json"));
        writeFile(workDir() + "/common/images/photo.png", pictures::png("photo"));
        writeFile(workDir() + "/common/images/unused.png", pictures::png("unused"));
        return files;
    }

    struct Publish {
        std::string folder{};
        bool forHosting = false;
        std::string projectFileName = "Contact.qv";
        std::string confirmHtml{};
        std::string lightbox{};
        bool payments = true;
        std::string images = "photo.png";
        wxString rules = wx(configData("rules.json"));
    };

    bool publish(FileSystem& files, const Publish& p)
    {
        return files.doPublish(wx(p.folder), "<html>page</html>", wx(p.projectFileName),
                               "var rules = 1;", p.rules, wx(configData("payment_rules.json")),
                               wx(configData("conditional_rules.json")), p.payments, wx(p.images),
                               p.forHosting, wx(p.confirmHtml), wx(p.lightbox));
    }

    std::string staging() const { return workDir() + "/upload"; }
    bool secretLogged() const { return recorders.logged("db-secret-7Q"); }

    std::string sites = tmp.file("sites");
};

} // namespace
