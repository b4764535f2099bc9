/*
 * Checks how copyPublishServerFiles fills a form folder with scripts, a configuration file and
 * storage folders, once for a manual export and once for hosting. The three rule texts go in as
 * arguments, while the settings are read from settings.json in the working folder, so a test
 * changes them by rewriting that file. Results are compared as lists of paths and as bytes,
 * against golden files, the test resources or, in the last test, the scripts of the source tree. A
 * refused call must leave the form folder empty.
 */
#include "FileSystem.h"
#include "PlatformTestSupport.h"

#include <json/json.h>

#include <memory>

using namespace qvplatformtest;

namespace {

using qvtest::wx;

std::string configData(const std::string& name)
{
    return readFile(std::string(QUORVEL_TEST_DATA) + "/server-config/" + name);
}

// The golden configuration files carry a mark where the running build's
// version goes.
std::string golden(const std::string& name)
{
    std::string text = configData(name);
    const std::string mark = "@BUNDLE_VERSION@";
    const std::string::size_type at = text.find(mark);
    EXPECT_NE(std::string::npos, at) << name;
    // A function that returns a value cannot use ASSERT, so the test goes on after a missing mark.
    // Without this check, replace would throw on the npos position.
    if (at != std::string::npos)
        text.replace(at, mark.size(), qvdesktop::bundleVersion().utf8_string());
    return text;
}

Json::Value parseStrict(const std::string& text)
{
    // Strict mode refuses comments, text after the value, repeated keys and a top level that is
    // neither an object nor an array, so a lenient reading cannot hide a malformed configuration.
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// Lets the expected lists be written in any order. In byte order Contact.php comes before
// Contact/, because the dot sorts before the slash.
std::vector<std::string> sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

class ServerConfigTest : public PlatformTest {
protected:
    ServerConfigTest()
    {
        // Files of the same name that the base fixture put into res are overwritten; the others
        // stay.
        fs::copy(std::string(QUORVEL_TEST_DATA) + "/export-resources", res,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The order matters: the constructor copies seeds out of res, which must be complete by
        // then, and newTempDir makes the folder that settings.json goes into.
        files = std::make_unique<FileSystem>("en");
        files->newTempDir();
        writeFile(workDir() + "/settings.json", configData("settings.json"));
    }

    // A new, empty form folder in a parent folder of its own.
    std::string formFolder(const std::string& parent)
    {
        // A manual export also writes beside the form folder (Contact.php and cartapp_v1), so two
        // forms under one parent would mix their files.
        const std::string folder = tmp.file(parent) + "/Contact";
        fs::create_directories(folder);
        return folder;
    }

    // The payments flag brings cartapp_v1 in a manual export only; with both flags set, the
    // hosting variant still writes none.
    bool copyServerFiles(const std::string& folder, bool payments, bool forHosting)
    {
        return files->copyPublishServerFiles(wx(folder), "Contact.qv", wx(rules), wx(paymentRules),
                                             wx(conditionalRules), payments, forHosting);
    }

    // Held by pointer because it has to be made in the constructor's body, after the resources are
    // copied; a plain member would be constructed before that.
    std::unique_ptr<FileSystem> files;
    std::string rules = configData("rules.json");
    std::string paymentRules = configData("payment_rules.json");
    std::string conditionalRules = configData("conditional_rules.json");
};

TEST_F(ServerConfigTest, ConfigurationFilesAreWrittenByteForByte)
{
    struct Case {
        bool forHosting;
        const char* name;
        const char* other;
    };
    // The name serves three times: as the golden file, as the file expected in the form folder and
    // as the parent folder, which keeps the two variants apart. The other name belongs to the
    // opposite variant and must not appear.
    for (const Case& c : {Case{false, "form.cfg.php", "form.cfg.dat"},
                          Case{true, "form.cfg.dat", "form.cfg.php"}}) {
        SCOPED_TRACE(c.name);
        const std::string form = formFolder(c.name);

        ASSERT_TRUE(copyServerFiles(form, false, c.forHosting));

        const std::string written = readFile(form + "/" + c.name);
        EXPECT_EQ(golden(c.name), written);
        EXPECT_FALSE(fs::exists(form + "/" + c.other));

        // After the PHP statement the server reads one JSON object holding
        // the four values unchanged.
        const std::string::size_type end = written.find("?>");
        // Has to stop the test here: npos + 2 wraps round to 1, and the parser would then be given
        // nearly the whole file.
        ASSERT_NE(std::string::npos, end);
        const Json::Value configuration = parseStrict(written.substr(end + 2));
        // These comparisons are between parsed values, so they hold whatever the spacing or key
        // order; the golden file above pins the exact bytes.
        EXPECT_EQ(parseStrict(configData("settings.json")), configuration["settings"]);
        EXPECT_EQ(parseStrict(rules), configuration["rules"]);
        EXPECT_EQ(parseStrict(paymentRules), configuration["payment_rules"]);
        EXPECT_EQ(parseStrict(conditionalRules), configuration["conditional_rules"]);
        EXPECT_EQ("Quorvel Skiv (OSX), build " + qvdesktop::bundleVersion().utf8_string(),
                  configuration["application_version"].asString());
        // Only the hosting configuration has this member. Reading it from the manual one would
        // yield a null value, which converts to 0, so the number is checked for hosting alone.
        EXPECT_EQ(c.forHosting, configuration.isMember("resource_version"));
        if (c.forHosting) {
            EXPECT_EQ(5447, configuration["resource_version"].asInt());
        }
    }
    EXPECT_FALSE(recorders.logged("db-secret-7Q"));
}

TEST_F(ServerConfigTest, ManualAndHostingVariantsDifferInTheirFilesOnly)
{
    const std::string manual = formFolder("manual");
    const std::string hosting = formFolder("hosting");

    // Payments are on in both calls, so the absence of cartapp_v1 from the hosting tree comes from
    // the variant and not from the flag.
    EXPECT_TRUE(copyServerFiles(manual, true, false));
    EXPECT_TRUE(copyServerFiles(hosting, true, true));

    // The storage folder's random name appears as storage-* here, which makes a fixed list
    // possible. The index pages of the storage folders are not in this list; their content is
    // checked further down.
    EXPECT_EQ(sorted({"Contact.php",
                      "Contact/",
                      "Contact/confirm.php",
                      "Contact/form.cfg.php",
                      "Contact/qvapp/",
                      "Contact/qvapp/inc/",
                      "Contact/qvapp/inc/language.dat.php",
                      "Contact/qvapp/index.php",
                      "Contact/storage-*/",
                      "Contact/storage-*/.htaccess",
                      "Contact/storage-*/csv/",
                      "Contact/storage-*/csv/.htaccess",
                      "Contact/storage-*/db/",
                      "Contact/storage-*/db/.htaccess",
                      "Contact/storage-*/files/",
                      "Contact/storage-*/files/.htaccess",
                      "Contact/uid.php",
                      "Contact/user.cfg.php",
                      "cartapp_v1/",
                      "cartapp_v1/inc/",
                      "cartapp_v1/inc/cart.php",
                      "cartapp_v1/index.php"}),
              exportTreeOf(tmp.file("manual")));
    // The storage name is fixed here, so the plain tree will do. Compared with the manual export,
    // the api folder and confirm.js.php are added, while user.cfg.php, the front file and the deny
    // rules are absent.
    EXPECT_EQ(
        sorted({"Contact/", "Contact/confirm.js.php", "Contact/confirm.php", "Contact/form.cfg.dat",
                "Contact/qvapp/", "Contact/qvapp/api/", "Contact/qvapp/api/index.php",
                "Contact/qvapp/inc/", "Contact/qvapp/inc/language.dat.php",
                "Contact/qvapp/index.php", "Contact/storage/", "Contact/storage/csv/",
                "Contact/storage/db/", "Contact/storage/files/", "Contact/uid.php"}),
        treeOf(tmp.file("hosting")));

    const std::string scripts = res + "/server-scripts";
    for (const std::string& form : {manual, hosting}) {
        EXPECT_EQ(readFile(scripts + "/myform/uid.php"), readFile(form + "/uid.php"));
        EXPECT_EQ(readFile(scripts + "/myform/confirm.php"), readFile(form + "/confirm.php"));
        EXPECT_EQ(readFile(scripts + "/myform/qvapp/index.php"),
                  readFile(form + "/qvapp/index.php"));
    }
    // From here on come the files that only one variant gets. The front file also changes its
    // name, from myform.php to Contact.php.
    EXPECT_EQ(readFile(scripts + "/myform/user.cfg.php"), readFile(manual + "/user.cfg.php"));
    EXPECT_EQ(readFile(scripts + "/myform.php"), readFile(tmp.file("manual") + "/Contact.php"));
    EXPECT_EQ(readFile(scripts + "/myform/confirm.js.php"), readFile(hosting + "/confirm.js.php"));
    // The manual storage folder: a name of 16 random bytes, the deny rules
    // and an empty index page in each of its folders. The hosting service
    // keeps its fixed name.
    const std::string storage = manual + "/" + storageNameIn(manual);
    // With an empty name the path would be the form folder itself, and the loop below would look
    // for the rules in the wrong place.
    ASSERT_NE(manual + "/", storage);
    for (const char* part : {"", "/files", "/csv", "/db"}) {
        EXPECT_EQ(readFile(res + "/htaccess"), readFile(storage + part + "/.htaccess")) << part;
        EXPECT_EQ("<!DOCTYPE html>\n<title></title>\n", readFile(storage + part + "/index.html"))
            << part;
    }
    // Two draws of 16 random bytes do not coincide in practice, so equal names would mean that the
    // name is not drawn anew for each export.
    const std::string other = formFolder("another");
    EXPECT_TRUE(copyServerFiles(other, false, false));
    EXPECT_NE(storageNameIn(manual), storageNameIn(other));
}

TEST_F(ServerConfigTest, WhatTheFolderHoldsAlreadyIsKeptOrReplacedByItsKind)
{
    const std::string parent = tmp.file("site");
    const std::string form = formFolder("site");
    // A name the export recognises as its own: storage- and 32 lowercase hex digits, two for each
    // of the 16 bytes. The same digits in capitals, below, do not count.
    const std::string storage = form + "/storage-0123456789abcdef0123456789abcdef";
    writeFile(storage + "/csv/form-results.csv", "a,b");
    writeFile(storage + "/.htaccess", "the user's rules");
    // Not a storage folder's name: left alone, never used.
    writeFile(form + "/storage-0123456789ABCDEF0123456789ABCDEF/x", "x");
    writeFile(form + "/storage/csv/old.csv", "old");
    // One file the scripts do not have and one they do: the first must survive, the second must be
    // replaced.
    writeFile(form + "/qvapp/extra.php", "extra");
    writeFile(form + "/qvapp/index.php", "old");
    writeFile(form + "/uid.php", "old");
    writeFile(form + "/user.cfg.php", "<?php return array('storage_folder' => '/srv/forms');");
    writeFile(parent + "/Contact.php", "old");
    writeFile(parent + "/cartapp_v1/stale.php", "stale");

    // Payments off: the payment application of an earlier export stays.
    EXPECT_TRUE(copyServerFiles(form, false, false));
    // The storage folder that is there is the form's: kept with what it
    // holds.
    EXPECT_EQ("storage-0123456789abcdef0123456789abcdef", storageNameIn(form));
    EXPECT_EQ("a,b", readFile(storage + "/csv/form-results.csv"));
    EXPECT_EQ("the user's rules", readFile(storage + "/.htaccess"));
    // The kept folder is still completed: its own edited rules stay, but the csv folder had none
    // and receives them.
    EXPECT_EQ(readFile(res + "/htaccess"), readFile(storage + "/csv/.htaccess"));
    EXPECT_EQ((std::vector<std::string>{"x"}),
              treeOf(form + "/storage-0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ((std::vector<std::string>{"csv/", "csv/old.csv"}), treeOf(form + "/storage"));
    // The form application is merged into what is there, unlike cartapp_v1, which is replaced as a
    // whole once payments are on.
    EXPECT_EQ("extra", readFile(form + "/qvapp/extra.php"));
    EXPECT_EQ(readFile(res + "/server-scripts/myform/qvapp/index.php"),
              readFile(form + "/qvapp/index.php"));
    EXPECT_EQ(readFile(res + "/server-scripts/myform/uid.php"), readFile(form + "/uid.php"));
    // The user's own server settings outlive every export.
    EXPECT_EQ("<?php return array('storage_folder' => '/srv/forms');",
              readFile(form + "/user.cfg.php"));
    EXPECT_EQ(readFile(res + "/server-scripts/myform.php"), readFile(parent + "/Contact.php"));
    EXPECT_EQ(std::vector<std::string>{"stale.php"}, treeOf(parent + "/cartapp_v1"));

    // Payments on: it is replaced as a whole.
    EXPECT_TRUE(copyServerFiles(form, true, false));
    // Equal trees also prove that stale.php is gone.
    EXPECT_EQ(treeOf(res + "/server-scripts/cartapp"), treeOf(parent + "/cartapp_v1"));
}

TEST_F(ServerConfigTest, ValuesTheServerCannotReadWriteNothing)
{
    // Names the one input a case spoils. The other three stay good, so a refusal can only come
    // from that one.
    enum Part { Settings, Rules, Payments, Conditions };
    struct Case {
        const char* label;
        Part part;
        std::string text;
    };
    // The NUL is appended as a character, because a string literal passed as a plain pointer would
    // end at it.
    wxString withNul = "{\"a\":\"x";
    withNul += wxUniChar(0);
    withNul += "\"}";
    // The bare number is valid JSON and is refused all the same. The last text gives its length, 9
    // bytes, because it would otherwise be cut at the NUL after 6.
    const std::vector<Case> cases = {
        {"empty validation rules", Rules, ""},
        {"empty payment rules", Payments, ""},
        {"empty conditional rules", Conditions, ""},
        {"blank conditional rules", Conditions, " \n"},
        {"cut-off rules", Rules, "{\"a\":{\"name\":\"A\""},
        {"trailing comma", Payments, "{\"a\":1,}"},
        {"text after the value", Rules, "{} {}"},
        {"comment", Conditions, "/* note */ {}"},
        {"single quotes", Rules, "{'a':1}"},
        {"a bare number", Payments, "5"},
        {"empty settings", Settings, ""},
        {"settings with a comment", Settings, "// note\n" + configData("settings.json")},
        {"settings that are no UTF-8", Settings, "{\"formname\":\"caf\xE9\"}"},
        {"settings with a NUL byte", Settings, std::string("{\"a\":\"\0\"}", 9)},
    };
    // Tries both variants on one form folder, with payments on, so that scripts copied before the
    // values were checked would show up. The listing starts at the parent and therefore also
    // catches a front file or cartapp_v1 beside the form. The label names that parent, so it must
    // differ from case to case.
    const auto check = [&](const char* label, const wxString& rulesText, const wxString& payments,
                           const wxString& conditions) {
        SCOPED_TRACE(label);
        const std::string form = formFolder(label);
        for (bool forHosting : {false, true})
            EXPECT_FALSE(files->copyPublishServerFiles(wx(form), "Contact.qv", rulesText, payments,
                                                       conditions, true, forHosting));
        EXPECT_EQ(std::vector<std::string>{"Contact/"}, treeOf(tmp.file(label)));
    };
    for (const Case& c : cases) {
        // Written anew in every round, so that spoiled settings do not carry over into the next
        // case.
        writeFile(workDir() + "/settings.json",
                  c.part == Settings ? c.text : configData("settings.json"));
        // Only asked for the three rule texts. A settings case matches none of them and gets good
        // rules, its own text having gone into the file as raw bytes.
        const auto value = [&](Part part, const std::string& good) {
            return c.part == part ? wxString(c.text.data(), wxConvUTF8, c.text.size()) : wx(good);
        };
        check(c.label, value(Rules, rules), value(Payments, paymentRules),
              value(Conditions, conditionalRules));
    }
    // The last case of the table left spoiled settings behind; without good ones the next refusal
    // would prove nothing about the rules.
    writeFile(workDir() + "/settings.json", configData("settings.json"));
    check("rules with U+0000", withNul, wx(paymentRules), wx(conditionalRules));
    // Comes last because the file is not put back.
    fs::remove(workDir() + "/settings.json");
    check("no settings", wx(rules), wx(paymentRules), wx(conditionalRules));

    // The refusal must be logged, but without quoting the settings, which one of the cases holds
    // in full behind a comment.
    EXPECT_TRUE(recorders.logged("No server configuration"));
    EXPECT_FALSE(recorders.logged("db-secret-7Q"));
}

TEST_F(ServerConfigTest, AFolderOrStemThatCannotBeUsedWritesNothing)
{
    const std::string form = formFolder("site");
    // Everything but the emptied argument is usable in both calls, so the empty folder and then
    // the empty project name must each be enough for a refusal.
    EXPECT_FALSE(files->copyPublishServerFiles("", "Contact.qv", wx(rules), wx(paymentRules),
                                               wx(conditionalRules), true, false));
    EXPECT_FALSE(files->copyPublishServerFiles(wx(form), "", wx(rules), wx(paymentRules),
                                               wx(conditionalRules), true, false));
    EXPECT_EQ(std::vector<std::string>{"Contact/"}, treeOf(tmp.file("site")));
}

// The tree the application ships: every name the copying needs is there, the
// page's posting targets exist in the folders it writes, and the storage
// folders of a manual export deny every request.
TEST_F(ServerConfigTest, TheShippedServerScriptsFillBothVariants)
{
    const std::string shipped = std::string(QUORVEL_SOURCE_DIR) + "/resources";
    // The test scripts are removed first so that they cannot stand in for a file the shipped tree
    // lacks. The FileSystem already exists at this point, so the test relies on the export reading
    // res at the time of the call.
    fs::remove_all(res + "/server-scripts");
    fs::copy(shipped + "/server-scripts", res + "/server-scripts", fs::copy_options::recursive);
    fs::copy_file(shipped + "/htaccess", res + "/htaccess", fs::copy_options::overwrite_existing);
    const std::string manual = formFolder("manual");
    const std::string hosting = formFolder("hosting");

    EXPECT_TRUE(copyServerFiles(manual, true, false));
    EXPECT_TRUE(copyServerFiles(hosting, true, true));

    const std::string app = shipped + "/server-scripts/myform/qvapp";
    EXPECT_EQ(treeOf(app), treeOf(hosting + "/qvapp"));
    // A manual export leaves out the api folder. The prefix test at position 0 drops the entry
    // api/ and everything below it, but would keep a folder of that name deeper in the tree.
    std::vector<std::string> withoutApi;
    for (const std::string& item : treeOf(app))
        if (item.rfind("api/", 0) != 0)
            withoutApi.push_back(item);
    EXPECT_EQ(withoutApi, treeOf(manual + "/qvapp"));
    EXPECT_EQ(treeOf(shipped + "/server-scripts/cartapp"),
              treeOf(tmp.file("manual") + "/cartapp_v1"));
    for (const char* script : {"uid.php", "confirm.php", "user.cfg.php"})
        EXPECT_EQ(readFile(shipped + "/server-scripts/myform/" + script),
                  readFile(manual + "/" + script))
            << script;
    EXPECT_EQ(readFile(shipped + "/server-scripts/myform/confirm.js.php"),
              readFile(hosting + "/confirm.js.php"));

    // Hosted kinds post to the form application in the form folder, manual
    // kinds to the front file beside it.
    const std::string codegen = readFile(shipped + "/editordata/js/qv-codegen.js");
    const std::string marker = "var SERVER_ENTRY = '";
    const std::string::size_type at = codegen.find(marker);
    ASSERT_NE(std::string::npos, at);
    // Takes the text between the marker's opening quote and the next quote. With the marker at 100
    // and 20 characters long, the value starts at 120; a closing quote at 135 gives 135 - 100 - 20
    // = 15 characters, the length of qvapp/index.php.
    const std::string entry = codegen.substr(
        at + marker.size(), codegen.find('\'', at + marker.size()) - at - marker.size());
    EXPECT_EQ("qvapp/index.php", entry);
    EXPECT_TRUE(fs::is_regular_file(hosting + "/" + entry));
    EXPECT_TRUE(fs::is_regular_file(manual + "/" + entry));
    EXPECT_TRUE(fs::is_regular_file(manual + "/../Contact.php"));

    const std::string storage = manual + "/" + storageNameIn(manual);
    // The earlier test only compares the rules with the resource file; this one looks for the
    // Apache directive that refuses every request, in the storage folder itself and in its three
    // subfolders.
    for (const char* part : {"", "/files", "/csv", "/db"})
        EXPECT_NE(std::string::npos,
                  readFile(storage + part + "/.htaccess").find("Require all denied"))
            << part;
    // These rules come with the script tree, so the copying must not pass over names that begin
    // with a dot.
    EXPECT_NE(std::string::npos,
              readFile(manual + "/qvapp/inc/.htaccess").find("Require all denied"));
}

} // namespace
