// The name of a published form's folder, for names a person writes: accents,
// a cedilla, sharp s, spaces, apostrophes, other scripts, an emoji, and a
// name a file manager wrote decomposed. Each is published through the project
// core against the hosting service's stand-in, which (as a web server does)
// finds a folder by the exact bytes of the decoded address: the check for a
// form already there, the files uploaded, the result window's address and the
// embed code must all name one folder, and the embed code must serve the form.

#include "BlockingGet.h"
#include "PublishFixture.h"
#include "QVZentraAdapter.h"

#include <cctype>
#include <ostream>

namespace {

using publishtest::Args;
using publishtest::PublishToHosting;
namespace fsys = std::filesystem;
using peers::HostingStandIn;

// The form's own check script reads the UID from the configuration beside
// it, as the stand-in does for the application's uid.php.
const char* const kUidScript = "<?php $c = json_decode(substr(file_get_contents("
                               "'form.cfg.dat'), 15), true); echo $c['settings']['uid']; ?>";

std::string configurationWith(const wxString& uid)
{
    return "<?php exit; ?>{\"settings\":{\"uid\":\"" + uid.utf8_string() + "\"}}";
}

// The embed code the page makes names the address it is given.
const wxString kEmbedFor = "embed code for ";

class PublishFormNames : public PublishToHosting {
protected:
    void SetUp() override
    {
        PublishToHosting::SetUp();
        gui.setAnswerFor("getEmbeddedCode",
                         [](const std::vector<wxString>& args) { return kEmbedFor + args.at(0); });
    }

    // Saved as `name` in the folder `folder` below the test's folder.
    void savedIn(const std::string& folder, const std::string& name)
    {
        fsys::create_directories(tmp.file(folder));
        pm->saveProjectOK(wxString::FromUTF8(tmp.file(folder) + "/" + name),
                          wxString::FromUTF8(name), AfterSaveNothing);
        ASSERT_TRUE(pm->isSaved());
    }

    // The upload folder as an export of the project named `stem` writes it,
    // with a page whose text is `page`.
    void exportedAs(const std::string& stem, const std::string& page)
    {
        fsys::remove_all(upload);
        files = {
            {stem + ".html", page},
            {"uid.php", kUidScript},
            {"form.cfg.dat", configurationWith(pm->formSettingsAdapter()->getUID())},
            {"qvapp/index.php", "<?php /* the form application */ ?>"},
            {"qvapp/images/notes.txt", page + " notes"},
        };
        for (const auto& [rel, bytes] : files) {
            fsys::create_directories(fsys::path(upload + "/" + rel).parent_path());
            ASSERT_TRUE(qvtest::writeFile(upload + "/" + rel, bytes));
        }
    }

    // The form's account bound to the project in hand (a new project has
    // its own settings).
    void boundToTheAccount()
    {
        ZentraSettings zentra;
        zentra.idSlug = wxString::Format("%d", HostingStandIn::kAccountId);
        zentra.userName = HostingStandIn::kUser;
        zentra.urlSlug = formsAddress();
        pm->formSettingsAdapter()->setZentraSettings(&zentra);
    }

    // The paths of the published-form checks asked so far.
    std::vector<std::string> checks() const
    {
        std::vector<std::string> paths;
        for (const Json::Value& entry : standIn.log())
            if (entry["method"] == "GET" &&
                fsys::path(entry["path"].asString()).filename() == "uid.php")
                paths.push_back(entry["path"].asString());
        return paths;
    }

    // The first folder of every path the files were stored under.
    std::set<std::string> storedFolders() const
    {
        std::set<std::string> folders;
        for (const Json::Value& put : stored()) {
            const std::string path = put["stored"].asString(); // "7/<folder>/..."
            const size_t first = path.find('/');
            folders.insert(path.substr(first + 1, path.find('/', first + 1) - first - 1));
        }
        return folders;
    }

    // Every file of the service's folder, by its path within it.
    std::map<std::string, std::string> onTheService(const std::string& folder) const
    {
        std::map<std::string, std::string> found;
        const std::string root = standIn.accountFolder() + "/" + folder;
        if (!fsys::is_directory(root))
            return found;
        for (const auto& entry : fsys::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                found[fsys::relative(entry.path(), root).generic_string()] =
                    qvtest::readFile(entry.path().string());
        return found;
    }

    // The address of the embed code the result window shows: the address
    // its page was given, followed by the form page's name (the project's
    // encoded name and ".html"), as the page writes it.
    wxString embedAddress() const
    {
        const wxString code = gui.lastCall("displayZentraPublishWin").args.at(0);
        EXPECT_TRUE(code.StartsWith(kEmbedFor)) << code;
        return code.Mid(kEmbedFor.length()) + pm->projectName(true) + ".html";
    }

    // What the embed code's address answers.
    BlockingGetResult embedAnswers() const
    {
        BlockingGetRequest request;
        request.url = embedAddress().utf8_string();
        return blockingGet(request);
    }

    std::map<std::string, std::string> files;
};

// ---------------------------------------------------------------------------
// One folder for every name

struct NameCase {
    const char* label;
    const char* fileName; // the project file's name, without ".qv"
    const char* folder;   // the folder the form is expected in
    const char* encoded;  // that folder in an address
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.label;
}

class FolderOfAName : public PublishFormNames, public testing::WithParamInterface<NameCase> {};

TEST_P(FolderOfAName, IsTheOneTheCheckTheUploadAndTheEmbedCodeName)
{
    const NameCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(savedIn("forms", std::string(c.fileName) + ".qv"));
    ASSERT_NO_FATAL_FAILURE(exportedAs(c.fileName, "<form>" + std::string(c.label) + "</form>"));
    formFolder = c.folder;

    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump();

    const std::string address = "/forms/acme/" + std::string(c.encoded) + "/";
    // Asked where the name puts the form (a decomposed name also where
    // earlier publishes put it, below).
    ASSERT_FALSE(checks().empty());
    EXPECT_EQ(address + "uid.php", checks().front()) << standIn.logText();
    EXPECT_EQ(std::set<std::string>{c.folder}, storedFolders()) << standIn.logText();
    for (const auto& [path, item] : announced())
        EXPECT_EQ(0u, path.rfind("/" + std::string(c.folder) + "/", 0)) << path;
    EXPECT_EQ(files, onTheService(c.folder));

    const wxString formAddress = wxString::FromUTF8(standIn.origin() + address);
    EXPECT_EQ(formAddress, gui.lastCall("displayZentraPublishWin").args.at(1));
    EXPECT_EQ(kEmbedFor + formAddress, gui.lastCall("displayZentraPublishWin").args.at(0));
    const BlockingGetResult page = embedAnswers();
    EXPECT_EQ(200, page.status);
    EXPECT_EQ(files.at(std::string(c.fileName) + ".html"), page.body);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FolderOfAName,
    testing::Values(
        NameCase{"cedilla", "Reçu", "Reçu", "Re%C3%A7u"},
        NameCase{"cedilla within", "Français", "Français", "Fran%C3%A7ais"},
        NameCase{"acute accent", "Café", "Café", "Caf%C3%A9"},
        NameCase{"sharp s", "Straße", "Straße", "Stra%C3%9Fe"},
        NameCase{"space", "My form", "My form", "My%20form"},
        NameCase{"Japanese", "注文フォーム", "注文フォーム",
                 "%E6%B3%A8%E6%96%87%E3%83%95%E3%82%A9%E3%83%BC%E3%83%A0"},
        NameCase{"emoji", "🙂 Feedback", "🙂 Feedback", "%F0%9F%99%82%20Feedback"},
        NameCase{"apostrophe", "Client's order", "Client's order", "Client%27s%20order"},
        // As a file manager may write it: "c" and a combining cedilla, "e"
        // and a combining acute.
        NameCase{"decomposed", "Rec\xCC\xA7u cafe\xCC\x81", "Reçu café", "Re%C3%A7u%20caf%C3%A9"}),
    [](const testing::TestParamInfo<NameCase>& param) {
        std::string name;
        for (const char ch : std::string(param.param.label))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// An automated export writes its pages before it uploads: the page's
// addresses, its confirmation page's and the page the result window shows
// name the folder the files go to.
class AutomatedExportOfAName : public PublishFormNames,
                               public testing::WithParamInterface<const char*> {};

TEST_P(AutomatedExportOfAName, NamesTheFolderItUploadsTo)
{
    ASSERT_NO_FATAL_FAILURE(savedIn("forms", std::string(GetParam()) + ".qv"));
    ASSERT_NO_FATAL_FAILURE(exportedAs(GetParam(), "<form>exported</form>"));
    formFolder = "Reçu";

    pm->automatedExportOK(at("sites"));
    ASSERT_TRUE(gui.waitForCall("displayAutomatedExportWin")) << dump();

    const wxString address = formsAddress() + "Re%C3%A7u/";
    EXPECT_EQ((Args{address, "automated"}), gui.lastCall("getExampleForPublish").args);
    EXPECT_EQ((Args{address, "automated"}), gui.lastCall("getHtmlForPublish").args);
    wxString confirmation;
    for (const FakeFileSystem::Call& call : fs->calls())
        if (call.name == "doPublish")
            confirmation = call.args.at(10);
    EXPECT_NE(wxNOT_FOUND, confirmation.Find("src=\"" + address + "confirm.js.php\""))
        << confirmation;
    EXPECT_NE(wxNOT_FOUND, confirmation.Find("src=\"" + address + "confirm.php\"")) << confirmation;
    EXPECT_EQ(std::vector<std::string>{"/forms/acme/Re%C3%A7u/uid.php"}, checks());
    EXPECT_EQ(std::set<std::string>{"Reçu"}, storedFolders());
}

INSTANTIATE_TEST_SUITE_P(Names, AutomatedExportOfAName, testing::Values("Reçu", "Rec\xCC\xA7u"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.index == 0 ? "composed" : "decomposed");
                         });

// ---------------------------------------------------------------------------
// Two projects of one name

TEST_F(PublishFormNames, ASecondProjectOfTheSameNameIsAskedBeforeItReplacesTheFirst)
{
    formFolder = "Reçu";
    // The first project, in a folder of its own, published.
    ASSERT_NO_FATAL_FAILURE(savedIn("other", "Reçu.qv"));
    const wxString first = pm->formSettingsAdapter()->getUID();
    ASSERT_NO_FATAL_FAILURE(exportedAs("Reçu", "<form>first</form>"));
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump();
    const auto published = onTheService("Reçu");
    ASSERT_EQ(files, published);

    // A new project saved under the same name in another folder, bound to
    // the same account.
    pm->newProject();
    ASSERT_NO_FATAL_FAILURE(savedIn("client2", "Reçu.qv"));
    boundToTheAccount();
    ASSERT_NE(first, pm->formSettingsAdapter()->getUID());
    ASSERT_NO_FATAL_FAILURE(exportedAs("Reçu", "<form>second</form>"));
    const size_t manifests = standIn.requests(200000).size();
    gui.clear();

    // It is asked; No leaves the first form as it was.
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("confirmReplaceForm")) << dump();
    EXPECT_EQ("/forms/acme/Re%C3%A7u/uid.php", checks().back());
    pm->CancelZentraTransfer(true);
    EXPECT_EQ(manifests, standIn.requests(200000).size());
    EXPECT_EQ(published, onTheService("Reçu"));
    EXPECT_EQ(0u, gui.count("displayZentraPublishWin"));

    // Asked again; Yes replaces it, and the embed code serves the new form.
    gui.clear();
    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall("confirmReplaceForm")) << dump();
    EXPECT_EQ(1, pm->ReplaceZentraForm());
    ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump();
    EXPECT_EQ(files, onTheService("Reçu"));
    EXPECT_EQ(std::set<std::string>{"Reçu"}, storedFolders());
    const BlockingGetResult page = embedAnswers();
    EXPECT_EQ(200, page.status);
    EXPECT_EQ("<form>second</form>", page.body);
    EXPECT_EQ(formsAddress() + "Re%C3%A7u/", gui.lastCall("displayZentraPublishWin").args.at(1));
}

// ---------------------------------------------------------------------------
// Forms published before the folder's name was composed

// A project whose file name is decomposed had its form uploaded under that
// name exactly: the publish finds it there and keeps it there, so the embed
// codes already given for it go on serving it.
struct EarlierCase {
    const char* label;
    bool sameProject; // the form there is this project's own
    const char* ending;
};

void PrintTo(const EarlierCase& c, std::ostream* out)
{
    *out << c.label;
}

class FormPublishedBefore : public PublishFormNames,
                            public testing::WithParamInterface<EarlierCase> {};

TEST_P(FormPublishedBefore, IsFoundAndKeptInItsFolder)
{
    const EarlierCase& c = GetParam();
    const std::string decomposed = "Cafe\xCC\x81"; // "e" and a combining acute
    ASSERT_NO_FATAL_FAILURE(savedIn("forms", decomposed + ".qv"));
    formFolder = decomposed;
    // What the service holds in the folder of the earlier publish.
    const std::string earlier = standIn.accountFolder() + "/" + decomposed;
    fsys::create_directories(earlier);
    const wxString there = c.sameProject ? pm->formSettingsAdapter()->getUID() : "another-form";
    ASSERT_TRUE(qvtest::writeFile(earlier + "/uid.php", kUidScript));
    ASSERT_TRUE(qvtest::writeFile(earlier + "/form.cfg.dat", configurationWith(there)));
    ASSERT_TRUE(qvtest::writeFile(earlier + "/" + decomposed + ".html", "<form>earlier</form>"));
    ASSERT_NO_FATAL_FAILURE(exportedAs(decomposed, "<form>now</form>"));

    pm->zentrapublishOK();
    ASSERT_TRUE(gui.waitForCall(c.ending)) << dump();
    if (!c.sameProject) {
        EXPECT_TRUE(stored().empty());
        EXPECT_EQ(1, pm->ReplaceZentraForm());
        ASSERT_TRUE(gui.waitForCall("displayZentraPublishWin")) << dump();
    }
    // Asked first where the form's name now puts it, then where it was.
    EXPECT_EQ((std::vector<std::string>{"/forms/acme/Caf%C3%A9/uid.php",
                                        "/forms/acme/Cafe%CC%81/uid.php"}),
              checks());
    EXPECT_EQ(std::set<std::string>{decomposed}, storedFolders());
    EXPECT_FALSE(fsys::exists(standIn.accountFolder() + "/Café"));
    const wxString address = formsAddress() + "Cafe%CC%81/";
    EXPECT_EQ(address, gui.lastCall("displayZentraPublishWin").args.at(1));
    const BlockingGetResult page = embedAnswers();
    EXPECT_EQ(200, page.status);
    EXPECT_EQ("<form>now</form>", page.body);
}

INSTANTIATE_TEST_SUITE_P(Earlier, FormPublishedBefore,
                         testing::Values(EarlierCase{"own", true, "displayZentraPublishWin"},
                                         EarlierCase{"another", false, "confirmReplaceForm"}),
                         [](const testing::TestParamInfo<EarlierCase>& param) {
                             return std::string(param.param.label);
                         });

} // namespace
