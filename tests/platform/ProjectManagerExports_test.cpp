// Exports and publishing from ProjectManager through the real FileSystem and
// the build's staged resources: the exact export tree of a manual export and
// its configuration file, the iFrame and automated variants, the hosting
// upload set, a second export over the first, page answers the server cannot
// read, the save that comes first for a never-saved project, and a project
// that passes scripts off as pictures.

#include "PictureFixtures.h"
#include "ProjectManagerFixture.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

using namespace pmplatform;

namespace {

using Args = std::vector<wxString>;
using Tree = std::vector<std::string>;
using qvplatformtest::exportTreeOf;
using qvplatformtest::storageNameIn;
using qvplatformtest::treeOf;

// The rule strings serve twice: SetUp() gives them as the page's answers, and expectedConfig()
// expects the same bytes in the configuration file, so their spacing counts.
const std::string kRules = R"({"name":{"name":"Name","type":"text","required":true,"values":[]}})";
const std::string kPaymentRules =
    R"({"size":{"name":"Size","type":"options","prices":{"L":"5.00"}}})";
const std::string kConditionalRules = R"({"extra":{"name":"Extra","text":"size is L"}})";
// The closing slash is needed: the automated test builds the form's address by appending
// "Contact/" directly.
const wxString kFormsAddress = "https://forms.example.com/alice/";

using qvtest::namesIn;

// The folder a result window shows for the path it is handed: the path
// without its extension, followed by "_exported".
std::string shownFolder(const wxString& path)
{
    // stem() takes off the last extension only, so a path ending in "/Order.v2.qv" becomes
    // "/Order.v2_exported", not "/Order_exported".
    const fs::path p(utf8(path));
    return (p.parent_path() / p.stem()).string() + "_exported";
}

// Drops the entries under a top-level api folder, and the entry "api/" itself. rfind(..., 0)
// matches at position 0 alone, so "inc/api/x" would stay.
Tree withoutApi(const Tree& tree)
{
    Tree out;
    for (const std::string& item : tree)
        if (item.rfind("api/", 0) != 0)
            out.push_back(item);
    return out;
}

// Runs exports with canned page answers against real files. A test calls savedContact(), or
// acceptable() and a save of its own, then an export method, and compares the folders on disk and
// the recorded window calls. The answers from SetUp() outlast gui.clear(), which drops the
// recorded calls.
class RealExportTest : public RealProjectTest {
protected:
    void SetUp() override
    {
        RealProjectTest::SetUp();
        // The two bytes C3 A9 are one accented letter in UTF-8; the manual test reads them back
        // from Contact.html, which shows that the page is written in that encoding.
        gui.setAnswer("getExampleForPublish", wx("<html><p>Caf\xC3\xA9 form</p></html>"));
        gui.setAnswer("getValidationForClient", "window.QV_FORM_RULES = {};");
        gui.setAnswer("getValidationForServer", wx(kRules));
        gui.setAnswer("getPaymentsRulesForServer", wx(kPaymentRules));
        gui.setAnswer("getConditionalRulesForServer", wx(kConditionalRules));
        gui.setAnswer("getHtmlForPublish", "<form>body</form>");
        gui.setAnswer("getHeadForPublish", "<link head>");
        gui.setAnswer("getColorboxBody", "<a>lightbox</a>");
        gui.setAnswer("getColorboxHeader", "<link lightbox>");
        gui.setAnswer("getManualIFrameCode", "<iframe/>");
        // Created empty here, because the publish test lists this folder and expects to find
        // nothing in it.
        fs::create_directories(sites);
    }

    // Settings every kind of export accepts; payments as asked.
    void acceptable(bool withPayments, bool lightbox = false)
    {
        setFormName("Contact form");
        // The email, payment and general settings are copied, changed and set again, so the fields
        // not named here keep their values. The Zentra settings start from a new object instead.
        EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
        email.notification_message.is_present = true;
        pm->formSettingsAdapter()->setEmailSettings(&email);
        ZentraSettings zentra;
        // The account number that the hosting tests look for in the log as "account 4711".
        zentra.idSlug = "4711";
        zentra.userName = "alice@example.com";
        zentra.urlSlug = kFormsAddress;
        pm->formSettingsAdapter()->setZentraSettings(&zentra);
        PaymentSettings payment = *pm->formSettingsAdapter()->getPaymentSettings();
        // This flag alone separates the two kinds of form. The gateway below is filled in either
        // way, so a missing cartapp_v1 folder in the tests without payments comes from the flag
        // and not from an incomplete gateway.
        payment.is_present = withPayments;
        // A payment form with a gateway that can take the payment.
        payment.paymenttype = "redirect";
        payment.paypalwps.enabled = true;
        payment.paypalwps.business = "shop@example.com";
        payment.paypalwps.pdt_token = "PDT-77";
        pm->formSettingsAdapter()->setPaymentSettings(&payment);
        GeneralSettings general = *pm->formSettingsAdapter()->getGeneralSettings();
        general.colorboxenabled = lightbox;
        // Set even with the lightbox off. It is also the name of the theme folder under
        // userDir()/colorbox from which the iFrame test expects the stylesheet.
        general.colorboxname = "Smooth Grey";
        pm->formSettingsAdapter()->setGeneralSettings(&general);
    }

    // A saved, unchanged project Contact.qv with a picture the page no
    // longer uses in the working folder.
    void savedContact(bool withPayments, bool lightbox = false)
    {
        acceptable(withPayments, lightbox);
        writeFile(workDir() + "/common/images/unused.png", "unused");
        saved("Contact.qv");
        // A failed ASSERT in a helper ends the helper and not the test that called it; the test is
        // marked as failed but runs on.
        ASSERT_FALSE(pm->isThereChanges());
        // Forgets the calls made while saving, so that the counts in a test start at zero with the
        // export.
        gui.clear();
    }

    // The configuration file the server reads, from the settings copy the
    // export left in the working folder.
    std::string expectedConfig(bool hosting) const
    {
        // Call this after the export, since it reads the settings.json found at that moment. The
        // result is compared byte for byte, line breaks and commas included. The PHP exit in front
        // ends the script at once when a web server runs the file, so the settings are not sent
        // out. For hosting, resource_version stands between the conditional rules and
        // application_version.
        return "<?php exit(0); ?> { \n\"settings\":" + readFile(workDir() + "/settings.json") +
               ",\n\"rules\":" + kRules + ",\n\"payment_rules\":" + kPaymentRules +
               ",\n\"conditional_rules\":" + kConditionalRules +
               (hosting ? ",\n\"resource_version\":5447" : "") +
               ",\n\"application_version\":\"Quorvel Skiv (OSX), build " +
               utf8(qvdesktop::bundleVersion()) + "\"\n}";
    }

    std::string serverScripts() const { return resources + "/server-scripts"; }
    std::string upload() const { return workDir() + "/upload"; }

    // These members are initialized in the order they are declared, each from the one before:
    // sites, exported, formFolder. Moving one above its source would read a string that is not
    // constructed yet.
    const std::string sites = tmp.file("sites");
    const std::string exported = sites + "/Contact_exported";
    const std::string formFolder = exported + "/Contact";
};

// ---------------------------------------------------------------------------
// Manual exports

TEST_F(RealExportTest, ManualExportWritesTheExactTreeAndNamesItInTheResultWindow)
{
    savedContact(true);
    // With a saved and unchanged project the question for the folder comes at once.
    // manualExportOK() below plays the user's answer to it.
    pm->manualExport();
    ASSERT_EQ(gui.lastCall("displayDirForExport").args, Args{"7"});

    pm->manualExportOK(wx(sites));

    EXPECT_EQ(gui.count("displayAlert"), 0u);
    // Whole listings are compared here and below, so an extra file fails the test just as a
    // missing one does.
    EXPECT_EQ(namesIn(sites), Tree{"Contact_exported"});
    EXPECT_EQ(namesIn(exported), (Tree{"Contact", "Contact.php", "cartapp_v1"}));
    // The storage folder's name is looked up instead of written out, and then put into the
    // expected list. That list is compared in order, so the name has to sort between "qvapp" and
    // "theme".
    const std::string storage = storageNameIn(formFolder);
    ASSERT_FALSE(storage.empty());
    EXPECT_EQ(namesIn(formFolder),
              (Tree{"Contact.html", "common", "confirm.php", "form.cfg.php", "index.html", "qvapp",
                    storage, "theme", "uid.php", "user.cfg.php", "validation_data.js"}));
    // A closing slash marks a folder in these trees. The storage folder and its three subfolders
    // each need their own .htaccess and index.html.
    EXPECT_EQ(
        treeOf(formFolder + "/" + storage),
        (Tree{".htaccess", "csv/", "csv/.htaccess", "csv/index.html", "db/", "db/.htaccess",
              "db/index.html", "files/", "files/.htaccess", "files/index.html", "index.html"}));
    // A manual export leaves out the api part of the staged scripts; the hosting upload set,
    // checked further down, has it.
    EXPECT_EQ(exportTreeOf(formFolder + "/qvapp"),
              withoutApi(treeOf(serverScripts() + "/myform/qvapp")));
    EXPECT_EQ(treeOf(exported + "/cartapp_v1"), treeOf(serverScripts() + "/cartapp"));
    EXPECT_EQ(exportTreeOf(formFolder + "/theme"), treeOf(workDir() + "/theme"));
    EXPECT_EQ(exportTreeOf(formFolder + "/common/images"), Tree{"image_default.png"});
    // The unused picture is left out of the export but must not be deleted from the user's working
    // folder.
    EXPECT_TRUE(fs::exists(workDir() + "/common/images/unused.png"));

    EXPECT_EQ(readFile(formFolder + "/Contact.html"), "<html><p>Caf\xC3\xA9 form</p></html>");
    EXPECT_EQ(readFile(formFolder + "/validation_data.js"), "window.QV_FORM_RULES = {};");
    EXPECT_EQ(readFile(exported + "/Contact.php"), readFile(serverScripts() + "/myform.php"));
    for (const char* script : {"uid.php", "confirm.php", "user.cfg.php"})
        EXPECT_EQ(readFile(formFolder + "/" + script),
                  readFile(serverScripts() + "/myform/" + script))
            << script;
    // The staged file is called "htaccess", without the dot, and gets its real name only in the
    // export.
    EXPECT_EQ(readFile(formFolder + "/" + storage + "/db/.htaccess"),
              readFile(resources + "/htaccess"));

    // The server reads the settings the export wrote for it.
    EXPECT_EQ(readFile(formFolder + "/form.cfg.php"), expectedConfig(false));
    // expectedConfig() takes its settings from this same file and would agree with wrong ones too,
    // so the form name is checked on its own.
    const Json::Value settings = parseJson(readFile(workDir() + "/settings.json"));
    EXPECT_EQ(settings["general_settings"]["formname"].asString(), "Contact form");

    // The first argument is the base address for the page: empty for a manual export, the full
    // form address for an automated one and "./" for publishing.
    EXPECT_EQ(gui.lastCall("getExampleForPublish").args, (Args{"", "manual"}));
    EXPECT_EQ(gui.lastCall("getHtmlForPublish").args, (Args{"Contact.php", "manual"}));
    const RecordedCall window = gui.lastCall("displayColorboxExportWin");
    ASSERT_EQ(window.args.size(), 4u);
    // The form itself goes into the page: no lightbox.
    EXPECT_EQ(window.args.at(3), "6");
    // The window names the folder just written.
    EXPECT_EQ(shownFolder(window.args.at(2)), exported);
}

TEST_F(RealExportTest, ANameWithMoreDotsKeepsThemInTheFoldersAndTheResultWindows)
{
    // The lightbox is on because the iFrame export opens displayColorboxExportWin only then; both
    // passes of the loop read that window. Without payments the export folder holds just the two
    // names expected below.
    acceptable(false, true);
    saved("Order.v2.qv");
    const std::string dotted = sites + "/Order.v2_exported";
    using Confirm = void (ProjectManager::*)(const wxString&);
    // The second pass exports over the folder of the first, so the exact listing also shows that
    // nothing is left behind between the two kinds.
    for (Confirm confirm : {Confirm(&ProjectManager::manualExportOK),
                            Confirm(&ProjectManager::manualIFrameExportOK)}) {
        // Without this, lastCall() in the second pass could return the window of the first.
        gui.clear();
        (pm.get()->*confirm)(wx(sites));

        EXPECT_EQ(namesIn(dotted), (Tree{"Order.v2", "Order.v2.php"}));
        EXPECT_TRUE(fs::exists(dotted + "/Order.v2/Order.v2.html"));
        EXPECT_EQ(shownFolder(gui.lastCall("displayColorboxExportWin").args.at(2)), dotted);
    }
}

TEST_F(RealExportTest, WithoutPaymentsThereIsNoPaymentApplication)
{
    savedContact(false);
    pm->manualExportOK(wx(sites));
    EXPECT_EQ(namesIn(exported), (Tree{"Contact", "Contact.php"}));
    EXPECT_TRUE(fs::exists(formFolder + "/form.cfg.php"));
}

TEST_F(RealExportTest, ASecondExportRewritesTheFirstAndKeepsWhatItHeld)
{
    savedContact(true);
    pm->manualExportOK(wx(sites));
    ASSERT_TRUE(fs::is_directory(formFolder));
    // Between the exports the test plants files of two sorts: ones the export does not write (the
    // notes, the results, the file beside the folder), which must stay, and a changed page, which
    // must be replaced.
    writeFile(exported + "/notes.txt", "added by the user");
    // Read before the second export, so that a storage folder made anew under another name would
    // be noticed.
    const std::string storage = storageNameIn(formFolder);
    ASSERT_FALSE(storage.empty());
    writeFile(formFolder + "/" + storage + "/csv/results.csv", "a,b");
    writeFile(formFolder + "/Contact.html", "an old page");
    writeFile(sites + "/beside.txt", "kept");

    pm->manualExportOK(wx(sites));

    EXPECT_EQ(readFile(exported + "/notes.txt"), "added by the user");
    // The storage folder stays with its name and what the form received,
    // for the form already on a server.
    EXPECT_EQ(storage, storageNameIn(formFolder));
    EXPECT_EQ(readFile(formFolder + "/" + storage + "/csv/results.csv"), "a,b");
    EXPECT_NE(readFile(formFolder + "/Contact.html"), "an old page");
    EXPECT_EQ(readFile(sites + "/beside.txt"), "kept");
    EXPECT_EQ(namesIn(exported), (Tree{"Contact", "Contact.php", "cartapp_v1", "notes.txt"}));
    // The exact listing also shows that no folder named "Contact_exported." plus a suffix stays
    // beside the export after a success; the next test deals with such a leftover.
    EXPECT_EQ(namesIn(sites), (Tree{"Contact_exported", "beside.txt"}));
    // The calls were not cleared between the exports, so both windows are counted.
    EXPECT_EQ(gui.count("displayColorboxExportWin"), 2u);
}

// What of the earlier export's own files cannot be deleted (a file the web
// server made in its application folder) is told in a window with where it
// is, and no export goes on over it to a window that says it was successful,
// nor to an upload that ends in one.
TEST_F(RealExportTest, ALeftoverOfTheEarlierExportIsToldInAWindowAndNoSuccessOverIt)
{
    // Each case names the export to run and the call that it makes on success, which must not be
    // made here.
    struct Case {
        const char* name;
        void (ProjectManager::*exportTo)(const wxString&);
        const char* success;
    };
    const Case cases[] = {
        {"manual", &ProjectManager::manualExportOK, "displayColorboxExportWin"},
        {"iFrame", &ProjectManager::manualIFrameExportOK, "displayManualIFrameExportWin"},
        {"automated", &ProjectManager::automatedExportOK, "startTransfer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(exported);
        savedContact(true);
        // The earlier export is a manual one in all three cases, since it is the one that writes
        // qvapp, where the stuck file goes. Only the export over it differs.
        pm->manualExportOK(wx(sites));
        writeFile(formFolder + "/qvapp/inc/session.dat", "made by the server");
        // Held in an optional so that the mark can be moved or taken off in the middle of a case:
        // emplace() destroys the object held before and then makes the new one, reset() only
        // destroys.
        std::optional<qvtest::Immutable> stuck;
        stuck.emplace(formFolder + "/qvapp/inc/session.dat");
        // If the mark cannot be set, the file could be deleted as usual and the case would prove
        // nothing, so the test stops here.
        ASSERT_TRUE(stuck->set());
        gui.clear();

        (pm.get()->*c.exportTo)(wx(sites));

        EXPECT_EQ(gui.count(c.success), 0u);
        ASSERT_EQ(gui.count("displayAlert"), 1u);
        const std::string said = gui.lastCall("displayAlert").args.at(0).utf8_string();
        EXPECT_NE(said.find("could not all be deleted"), std::string::npos) << said;
        // The dot after the path matters: the window must name a folder beside the export, called
        // "Contact_exported." and a suffix, and not the export folder itself.
        EXPECT_NE(said.find("\"" + exported + "."), std::string::npos) << said;
        EXPECT_NE(said.find("export again"), std::string::npos) << said;
        // The file kept its mark where the export left it: taken off there
        // (marked again and let go), the leftover can go before the next case.
        for (const auto& entry : fs::directory_iterator(sites)) {
            // The dot in the prefix keeps "Contact_exported" itself out of this clean-up.
            if (entry.path().filename().string().rfind("Contact_exported.", 0) != 0)
                continue;
            stuck.emplace(entry.path().string() + "/Contact/qvapp/inc/session.dat");
            stuck.reset();
            fs::remove_all(entry.path());
        }
        // Does nothing if the loop has already let the mark go. It counts when no leftover folder
        // was found.
        stuck.reset();
    }
}

TEST_F(RealExportTest, IFrameExportAddsTheLightboxThemeWhenTheFormOpensInOne)
{
    savedContact(false, true);
    // The folder comes with a closing slash here and without one in the second half; both must
    // lead to the same export folder.
    pm->manualIFrameExportOK(wx(sites + "/"));

    EXPECT_EQ(gui.lastCall("getExampleForPublish").args, (Args{"", "manual_iframe"}));
    EXPECT_EQ(exportTreeOf(formFolder + "/colorbox"), Tree{"colorbox.css"});
    EXPECT_EQ(readFile(formFolder + "/colorbox/colorbox.css"),
              readFile(userDir() + "/colorbox/Smooth Grey/colorbox.css"));
    EXPECT_TRUE(fs::exists(formFolder + "/form.cfg.php"));
    const RecordedCall window = gui.lastCall("displayColorboxExportWin");
    ASSERT_EQ(window.args.size(), 4u);
    EXPECT_EQ(window.args.at(0), "<a>lightbox</a>");
    EXPECT_EQ(window.args.at(3), "1");
    EXPECT_EQ(shownFolder(window.args.at(2)), exported);

    // Without the lightbox: no theme, and the iFrame window.
    acceptable(false, false);
    saved("Contact.qv");
    gui.clear();
    pm->manualIFrameExportOK(wx(sites));
    // This export went over the one above, so the theme folder written there has to be gone as
    // well.
    EXPECT_FALSE(fs::exists(formFolder + "/colorbox"));
    EXPECT_EQ(gui.lastCall("displayManualIFrameExportWin").args,
              (Args{"<iframe/>", wx(sites), "Contact.qv"}));
    EXPECT_EQ(gui.count("displayColorboxExportWin"), 0u);
}

// ---------------------------------------------------------------------------
// Hosting

TEST_F(RealExportTest, AutomatedExportWritesTheUploadSetAndAnExportWithoutServerFiles)
{
    savedContact(true, true);
    const wxString base = kFormsAddress + "Contact/";

    pm->automatedExportOK(wx(sites));

    EXPECT_EQ(gui.count("displayAlert"), 0u);
    EXPECT_EQ(gui.lastCall("getExampleForPublish").args, (Args{base, "automated"}));
    // Worked out once with the same base address and then compared with both copies, the local one
    // and the one for upload.
    const std::string confirm = utf8(pm->getConfirmHtml(base));

    // No Contact.php and no cartapp_v1, although payments are on: the local folder gets only what
    // a page needs without server scripts.
    EXPECT_EQ(namesIn(exported), Tree{"Contact"});
    EXPECT_EQ(namesIn(formFolder), (Tree{"Contact.html", "colorbox", "common", "confirm.html",
                                         "theme", "validation_data.js"}));
    EXPECT_EQ(readFile(formFolder + "/confirm.html"), confirm);

    // The lightbox theme is in the local folder but not in this set. Publishing, tested next, is
    // the other way round: it uploads colorbox and has no confirm.html.
    EXPECT_EQ(namesIn(upload()),
              (Tree{"Contact.html", "common", "confirm.html", "confirm.js.php", "confirm.php",
                    "form.cfg.dat", "qvapp", "storage", "theme", "uid.php", "validation_data.js"}));
    // For hosting the storage folder has a fixed name and bare subfolders, without the .htaccess
    // and index.html files of a manual export.
    EXPECT_EQ(treeOf(upload() + "/storage"), (Tree{"csv/", "db/", "files/"}));
    EXPECT_EQ(treeOf(upload() + "/qvapp"), treeOf(serverScripts() + "/myform/qvapp"));
    EXPECT_EQ(readFile(upload() + "/confirm.html"), confirm);
    // The configuration is called form.cfg.dat here, not form.cfg.php, and carries the
    // resource_version line.
    EXPECT_EQ(readFile(upload() + "/form.cfg.dat"), expectedConfig(true));

    // The hosting adapter runs the upload from here.
    EXPECT_EQ(gui.count("startTransfer"), 1u);
    EXPECT_TRUE(log.contains("kind 3, automated yes, account 4711"));
}

TEST_F(RealExportTest, PublishWritesOnlyTheUploadSet)
{
    savedContact(true, true);
    pm->zentrapublish();

    EXPECT_EQ(gui.count("displayDirForExport"), 0u);
    EXPECT_EQ(gui.lastCall("getExampleForPublish").args, (Args{"./", "publish"}));
    // Publishing asks for no folder and must write nothing where the other exports go.
    EXPECT_EQ(namesIn(sites), Tree{});
    EXPECT_EQ(namesIn(upload()),
              (Tree{"Contact.html", "colorbox", "common", "confirm.js.php", "confirm.php",
                    "form.cfg.dat", "qvapp", "storage", "theme", "uid.php", "validation_data.js"}));
    EXPECT_EQ(readFile(upload() + "/form.cfg.dat"), expectedConfig(true));
    EXPECT_EQ(gui.count("startTransfer"), 1u);
    EXPECT_TRUE(log.contains("kind 5, automated no, account 4711"));
    EXPECT_TRUE(log.contains("local folder \"Contact\""));
}

// ---------------------------------------------------------------------------
// Failures and the save that comes first

TEST_F(RealExportTest, PageAnswersTheServerCannotReadStopTheExportWithAnAlert)
{
    savedContact(true);
    // A good export comes first, so that each refused one has something it could damage.
    pm->manualExportOK(wx(sites));
    const Tree before = treeOf(exported);
    ASSERT_FALSE(before.empty());

    struct Case {
        const char* label;
        const char* answer;
        wxString value;
    };
    // One answer is cut off, two are empty, and the last is a complete object with text after it.
    // A reader that stops at the closing brace would accept "{} x", so that case needs the whole
    // answer to be checked.
    const std::vector<Case> cases = {
        {"validation rules broken", "getValidationForServer", "{\"name\":"},
        {"validation rules empty", "getValidationForServer", ""},
        {"payment rules empty", "getPaymentsRulesForServer", ""},
        {"conditional rules with text after them", "getConditionalRulesForServer", "{} x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All three answers are made good again before one is spoiled, or the bad answer of the
        // case before would still be there and could cause the alert.
        gui.setAnswer("getValidationForServer", wx(kRules));
        gui.setAnswer("getPaymentsRulesForServer", wx(kPaymentRules));
        gui.setAnswer("getConditionalRulesForServer", wx(kConditionalRules));
        gui.setAnswer(c.answer, c.value);
        // Removed so that a form.cfg.dat found at the end could only have been written in this
        // case.
        fs::remove_all(upload());

        gui.clear();
        pm->manualExportOK(wx(sites));
        EXPECT_EQ(gui.count("displayAlert"), 1u);
        EXPECT_TRUE(gui.lastCall("displayAlert").args.at(0).Contains("could not be exported"));
        EXPECT_EQ(gui.count("displayColorboxExportWin"), 0u);
        // Refused before anything was deleted: the last export is intact.
        EXPECT_EQ(treeOf(exported), before);

        // The manual export has already shown its alert; clearing lets the count below stand for
        // the publishing alone.
        gui.clear();
        pm->zentrapublishOK();
        EXPECT_EQ(gui.count("displayAlert"), 1u);
        EXPECT_EQ(gui.count("startTransfer"), 0u);
        EXPECT_FALSE(fs::exists(upload() + "/form.cfg.dat"));
    }
}

TEST_F(RealExportTest, ANeverSavedProjectIsSavedThenCheckedThenAsksForTheFolder)
{
    // saved() is left out on purpose: the settings are acceptable, but the project has no file
    // yet.
    acceptable(false);
    pm->manualExport();
    EXPECT_EQ(gui.lastCall("displaySaveBeforeManualExport").args, Args{"false"});
    EXPECT_EQ(gui.count("displayDirForExport"), 0u);

    // The save panel's answer, with the action the question passed on.
    gui.clear();
    // The action handed over makes the save go on to the export by itself, so the question for the
    // folder follows without a second manualExport().
    pm->saveProjectOK(wx(form("Contact.qv")), "Contact.qv", AfterSaveManualExport);

    EXPECT_TRUE(fs::exists(form("Contact.qv")));
    EXPECT_FALSE(pm->isThereChanges());
    EXPECT_EQ(gui.lastCall("displayDirForExport").args, Args{"7"});
    // Counted since the clear above: the question about saving must not come again once the
    // project has a file.
    EXPECT_EQ(gui.count("displaySaveBeforeManualExport"), 0u);

    pm->manualExportOK(wx(sites));
    EXPECT_EQ(namesIn(exported), (Tree{"Contact", "Contact.php"}));
    // The export carries what the project file holds.
    EXPECT_EQ(parseJson(member(form("Contact.qv"), "settings.json"))["general_settings"]["formname"]
                  .asString(),
              "Contact form");
}

// ---------------------------------------------------------------------------
// A project that passes other files off as pictures

// Every file below `root` whose bytes are one of `contents`.
Tree filesHolding(const std::string& root, const std::vector<std::string>& contents)
{
    Tree found;
    for (const std::string& item : treeOf(root)) {
        const std::string path = root + "/" + item;
        // symlink_status() looks at the link and not at its target, so links are passed over like
        // folders. Whole contents are compared, which finds a copy under another name but not one
        // with changed bytes.
        if (fs::is_regular_file(fs::symlink_status(path)) &&
            std::find(contents.begin(), contents.end(), readFile(path)) != contents.end())
            found.push_back(item);
    }
    return found;
}

TEST_F(RealExportTest, ScriptsCalledPicturesReachNeitherTheExportNorTheUploadSet)
{
    const std::string images = workDir() + "/common/images";
    // Written before savedContact(), so the files lie among the pictures of the working folder
    // when the project is saved.
    writeFile(images + "/shell.php", pictures::kPhp);
    writeFile(images + "/logo.svg", pictures::kSvgWithScript);
    writeFile(images + "/.htaccess", pictures::kHtaccess);
    savedContact(true);
    // However the page came to it, it names them.
    gui.setAnswer("getImagesApplied", "shell.php|logo.svg|.htaccess|image_default.png");
    const std::vector<std::string> hostile = {pictures::kPhp, pictures::kSvgWithScript,
                                              pictures::kHtaccess};

    pm->manualExportOK(wx(sites));

    // Leaving a file out is no failure: the export goes on to its usual window without an alert,
    // and the user learns of it through the notes checked at the end.
    EXPECT_EQ(gui.count("displayAlert"), 0u);
    EXPECT_EQ(gui.count("displayColorboxExportWin"), 1u);
    EXPECT_EQ(exportTreeOf(formFolder + "/common/images"), Tree{"image_default.png"});
    EXPECT_EQ(readFile(formFolder + "/common/images/image_default.png"),
              readFile(resources + "/common/images/image_default.png"));
    // The listing above covers the picture folder; this searches the whole export by content, in
    // case a file got in elsewhere or under another name.
    EXPECT_EQ(filesHolding(exported, hostile), Tree{});

    pm->zentrapublish();

    EXPECT_EQ(gui.count("startTransfer"), 1u);
    EXPECT_EQ(treeOf(upload() + "/common/images"), Tree{"image_default.png"});
    EXPECT_EQ(filesHolding(upload(), hostile), Tree{});

    // Each export told the user what it left out.
    const std::vector<wxString> notes = recorders.errors();
    // One note for the manual export and one for the publishing. Both list the files in the order
    // in which the page named them.
    ASSERT_EQ(notes.size(), 2u);
    for (const wxString& note : notes)
        EXPECT_TRUE(note.EndsWith("left out of the export: shell.php, logo.svg, .htaccess"))
            << note;
}

} // namespace
