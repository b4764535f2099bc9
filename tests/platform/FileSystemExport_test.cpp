/*
 * Runs whole project exports through publish() and compares the directory trees and file contents
 * they leave with expected lists. Most tests fill a working folder with prepared(), publish with a
 * set of options, then look at the chosen folder, at the staging folder that holds the upload set,
 * and at the working folder the export reads from. A folder alone gives a manual export,
 * forHosting alone fills only staging, and both together give an automated export that writes to
 * both places. Tests that publish repeatedly use a new folder per case or compare with a listing
 * taken just before. Later tests call the language and lightbox copy steps directly, and the last
 * ones plant files among the project's images that must not be carried along.
 */
#include "ExportFixture.h"

namespace {

TEST_F(ExportTest, ManualExportWritesTheFormFolderAndTheServerSideBesideIt)
{
    auto files = prepared();

    EXPECT_TRUE(publish(*files, {.folder = sites}));

    const std::string exported = sites + "/Contact_exported";
    // The chosen folder holds exactly one entry afterwards, so no temporary folder may remain
    // beside the export.
    EXPECT_EQ(std::vector<std::string>{"Contact_exported"}, qvfiles::listNames(sites));
    // Contact.php and the payment files sit beside the form folder, which is why kCart is listed
    // without the "Contact/" prefix that the page, runtime, theme and server files get.
    EXPECT_EQ(
        joined({{"Contact.php", "Contact/"},
                kCart,
                under("Contact/",
                      {{"Contact.html", "validation_data.js"}, kCommon, kTheme, kManualServer})}),
        exportTreeOf(exported));
    const std::string form = exported + "/Contact";
    EXPECT_EQ("<html>page</html>", readFile(form + "/Contact.html"));
    EXPECT_EQ("var rules = 1;", readFile(form + "/validation_data.js"));
    EXPECT_EQ(pictures::png("photo"), readFile(form + "/common/images/photo.png"));
    EXPECT_EQ(readFile(res + "/common/js/form.js"), readFile(form + "/common/js/form.js"));
    EXPECT_EQ(readFile(res + "/server-scripts/myform.php"), readFile(exported + "/Contact.php"));
    EXPECT_EQ(readFile(res + "/server-scripts/cartapp/inc/cart.php"),
              readFile(exported + "/cartapp_v1/inc/cart.php"));
    // The storage folder's name is looked up in the finished export, because only the upload set
    // for hosting uses a fixed name.
    const std::string storage = form + "/" + storageNameIn(form);
    // The empty part stands for the storage folder itself, so the protection file is checked there
    // and again in each of the three folders below it.
    for (const char* part : {"", "/files", "/csv", "/db"})
        EXPECT_EQ(readFile(res + "/htaccess"), readFile(storage + part + "/.htaccess")) << part;
    // A search backwards from position 0 can match only at the very start, so the result 0 means
    // the file begins with the PHP exit. Run as a script, it stops before the settings that follow
    // are sent.
    EXPECT_EQ(0u, readFile(form + "/form.cfg.php").rfind("<?php exit(0); ?> { \n\"settings\":", 0));
    // Only the export lost the pictures the page does not use.
    EXPECT_TRUE(fs::exists(workDir() + "/common/images/unused.png"));
    EXPECT_FALSE(fs::exists(staging()));
    EXPECT_FALSE(secretLogged());
}

TEST_F(ExportTest, EachKindWritesItsFolders)
{
    struct Case {
        const char* label;
        // The two switches select the kind of export: toFolder alone is manual, both are
        // automated, forHosting alone is publish. When toFolder is false an empty folder is
        // passed.
        bool toFolder;
        bool forHosting;
        std::string confirmHtml;
        std::string lightbox;
        bool payments;
        std::vector<std::string> exported; // below the chosen folder
        std::vector<std::string> staged;   // the upload folder; empty: none
    };
    const std::vector<std::string> pages = {"Contact.html", "validation_data.js"};
    const std::vector<std::string> confirmed = {"Contact.html", "confirm.html",
                                                "validation_data.js"};
    // The automated case splits its output: the server files go only to staging, the lightbox
    // files only to the chosen folder, and confirm.html to both. The hosting cases name neither
    // Contact.php nor kCart although payments are on in each of them; only the manual case with
    // payments on expects the payment files.
    const std::vector<Case> cases = {
        {"manual, payments off",
         true,
         false,
         "",
         "",
         false,
         joined({{"Contact_exported/", "Contact_exported/Contact.php", "Contact_exported/Contact/"},
                 under("Contact_exported/Contact/", {pages, kCommon, kTheme, kManualServer})}),
         {}},
        {"manual iFrame with a lightbox",
         true,
         false,
         "",
         "Default",
         true,
         joined({{"Contact_exported/", "Contact_exported/Contact.php", "Contact_exported/Contact/"},
                 under("Contact_exported/", {kCart}),
                 under("Contact_exported/Contact/",
                       {pages, kCommon, kTheme, kManualServer, kColorbox})}),
         {}},
        {"automated", true, true, "<div>confirm</div>", "Default", true,
         joined({{"Contact_exported/", "Contact_exported/Contact/"},
                 under("Contact_exported/Contact/", {confirmed, kCommon, kTheme, kColorbox})}),
         joined({confirmed, kCommon, kTheme, kHostingServer})},
        {"publish",
         false,
         true,
         "",
         "Default",
         true,
         {},
         joined({pages, kCommon, kTheme, kHostingServer, kColorbox})},
        {"publish without a lightbox",
         false,
         true,
         "",
         "",
         true,
         {},
         joined({pages, kCommon, kTheme, kHostingServer})},
    };
    // Staging has the same path in each round, so its expected list also proves that nothing stays
    // from the round before. The automated case's confirm.html is absent from the "publish" list,
    // and that case's lightbox files are absent from the last one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        // The label in the name gives each case a folder of its own, so an export from an earlier
        // case cannot appear in the comparison.
        const std::string chosen = tmp.file(std::string("chosen ") + c.label);
        fs::create_directories(chosen);

        EXPECT_TRUE(publish(*files, {.folder = c.toFolder ? chosen : std::string(),
                                     .forHosting = c.forHosting,
                                     .confirmHtml = c.confirmHtml,
                                     .lightbox = c.lightbox,
                                     .payments = c.payments}));

        // For the publish cases the folder is created but not passed on, and the empty expected
        // list shows that it stays empty.
        EXPECT_EQ(c.exported, exportTreeOf(chosen));
        // The hosting service's upload set is as it always was: no index
        // pages, the storage folder under its fixed name.
        EXPECT_EQ(c.staged, treeOf(staging()));
        // Both copies are read here, so a case with confirmation text must set toFolder and
        // forHosting; otherwise one of the two files would not be there.
        if (!c.confirmHtml.empty()) {
            EXPECT_EQ(c.confirmHtml, readFile(staging() + "/confirm.html"));
            EXPECT_EQ(c.confirmHtml, readFile(chosen + "/Contact_exported/Contact/confirm.html"));
        }
    }
}

// A web server may list a folder that has no index page, so each folder of the form is checked for
// one. The lightbox case adds folders to the walk, and the third case makes the form's own page
// compete for the name index.html.
TEST_F(ExportTest, NoFolderOfAManualExportsFormCanBeListed)
{
    struct Case {
        const char* label;
        std::string projectFileName;
        std::string lightbox;
    };
    for (const Case& c :
         {Case{"plain", "Contact.qv", ""}, Case{"lightbox", "Contact.qv", "Default"},
          Case{"a page named index", "index.qv", ""}}) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        const std::string chosen = tmp.file(std::string("listed ") + c.label);
        fs::create_directories(chosen);
        ASSERT_TRUE(publish(
            *files,
            {.folder = chosen, .projectFileName = c.projectFileName, .lightbox = c.lightbox}));
        // The stem names both levels: "index.qv" gives index_exported/index, and the form's page
        // becomes index.html in the inner folder.
        const std::string stem = qvfiles::stemOf(c.projectFileName);
        const std::string form = chosen + "/" + stem + "_exported/" + stem;
        // Every folder has an index page: the application's own, or an empty
        // one that names nothing.
        for (const std::string& item : treeOf(form)) {
            // treeOf() marks folders with a trailing slash, and only those need an index page.
            if (item.back() != '/')
                continue;
            SCOPED_TRACE(item);
            // Exactly one of the two pages must exist: a folder that has its own index.php gets no
            // index.html next to it.
            const bool own = fs::exists(form + "/" + item + "index.php");
            EXPECT_EQ(!own, fs::exists(form + "/" + item + "index.html"));
            if (!own) {
                EXPECT_EQ("<!DOCTYPE html>\n<title></title>\n",
                          readFile(form + "/" + item + "index.html"));
            }
        }
        // The form folder's own: the form's page where it is named so.
        EXPECT_EQ(stem == "index" ? std::string("<html>page</html>")
                                  : std::string("<!DOCTYPE html>\n<title></title>\n"),
                  readFile(form + "/index.html"));
        // The outer folder gets no index page; the rule covers the form folder and what lies below
        // it.
        EXPECT_FALSE(fs::exists(chosen + "/" + stem + "_exported/index.html"));
    }
}

TEST_F(ExportTest, StemKeepsEveryDotButTheLast)
{
    // "a.b.qv" loses only ".qv" and gives the stem "a.b". Cutting at the first dot would give "a",
    // and two projects named a.b and a.c would share one export folder.
    auto files = prepared();
    EXPECT_TRUE(publish(*files, {.folder = sites, .projectFileName = "a.b.qv", .payments = false}));
    const std::string exported = sites + "/a.b_exported";
    EXPECT_TRUE(fs::exists(exported + "/a.b.php"));
    EXPECT_EQ("<html>page</html>", readFile(exported + "/a.b/a.b.html"));
}

// The export path is built as folder/stem_exported/stem, so a bad folder or stem could point at
// files that are not the export's own. Each such combination must be refused, with the
// neighbouring files and the working folder unchanged.
TEST_F(ExportTest, ArgumentsThatGiveNoFolderBelowTheChosenOneWriteNothing)
{
    struct Case {
        const char* label;
        std::string folder;
        std::string projectFileName;
        bool forHosting;
    };
    // The name "...qv" loses its last dot and "qv", leaving "..". The form folder would then be
    // sites/.._exported/.., which is the chosen folder itself.
    const std::vector<Case> cases = {
        {"manual export without a folder", "", "Contact.qv", false},
        {"empty project file name", sites, "", false},
        {"empty project file name, automated", sites, "", true},
        {"empty project file name, publish", "", "", true},
        {"stem \"..\"", sites, "...qv", false},
        {"project file name with a folder", sites, "x/Contact.qv", false},
        {"relative folder", "sites", "Contact.qv", false},
        {"the root folder", "/", "Contact.qv", false},
    };
    writeFile(sites + "/keep.txt", "kept");
    // The folder x exists, so the "x/Contact.qv" case cannot be refused merely because its parent
    // is missing.
    writeFile(sites + "/x/keep.txt", "kept");
    // What an empty stem would have made the export folder: a sibling.
    writeFile(sites + "_exported/keep.txt", "kept");
    // One listing, taken after the files to keep are written, serves all cases: no case may add or
    // remove anything.
    const std::vector<std::string> chosen = treeOf(sites);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        // Taken after prepared(), so that it describes the working folder this round's publish
        // starts from.
        const std::vector<std::string> working = treeOf(workDir());

        EXPECT_FALSE(publish(*files, {.folder = c.folder,
                                      .forHosting = c.forHosting,
                                      .projectFileName = c.projectFileName}));

        EXPECT_EQ(chosen, treeOf(sites));
        EXPECT_EQ(std::vector<std::string>{"keep.txt"}, treeOf(sites + "_exported"));
        EXPECT_EQ(working, treeOf(workDir()));
        // This is where the root folder case would have put its export, outside everything the
        // listings cover.
        EXPECT_FALSE(fs::exists("/Contact_exported"));
    }
    EXPECT_TRUE(recorders.logged("Invalid params for Filesystem::doPublish()"));
}

// The rules and settings have to be readable before the export replaces anything. Each round first
// makes a good export, then damages one input and publishes again to the same place; the second
// call must fail and leave the first result standing.
TEST_F(ExportTest, ServerValuesTheServerCannotReadStopTheExportBeforeAnythingChanges)
{
    struct Case {
        const char* label;
        wxString rules;
        std::optional<std::string> settings; // nullopt: no settings file
    };
    const wxString goodRules = wx(configData("rules.json"));
    const std::string goodSettings = configData("settings.json");
    // Standard JSON has no comments, so the "// note" line alone makes otherwise good settings
    // unreadable. The good values are paired with each bad one, so only one input is at fault per
    // case.
    const std::vector<Case> cases = {
        {"empty validation rules", "", goodSettings},
        {"broken validation rules", "{\"a\":", goodSettings},
        {"settings with a comment", goodRules, "// note\n" + goodSettings},
        {"settings missing", goodRules, std::nullopt},
    };
    for (bool forHosting : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (forHosting ? ", automated" : ", manual"));
            // The good export must succeed in each of the eight rounds, which also shows that a
            // refused export does not block the next one.
            auto files = prepared();
            // A complete earlier export and upload set stay as they were.
            ASSERT_TRUE(publish(*files, {.folder = sites, .forHosting = forHosting}));
            if (c.settings)
                writeFile(workDir() + "/settings.json", *c.settings);
            else
                fs::remove(workDir() + "/settings.json");
            // Both listings are taken after the settings file was changed or removed, so they hold
            // the damaged state. The refused export must not bring a missing settings.json back
            // either.
            const std::vector<std::string> exported = treeOf(sites);
            const std::vector<std::string> working = treeOf(workDir());

            // The empty picture list would carry unused.png too, which the earlier export left
            // out. An export that went through would therefore change the tree, and comparing
            // names is enough to notice it.
            EXPECT_FALSE(publish(
                *files,
                {.folder = sites, .forHosting = forHosting, .images = "", .rules = c.rules}));

            EXPECT_EQ(exported, treeOf(sites));
            EXPECT_EQ(working, treeOf(workDir()));
        }
    }
    EXPECT_TRUE(recorders.logged("No server configuration"));
    EXPECT_FALSE(secretLogged());
}

// One resource is removed per case, and a manual export and a publish are then judged separately.
// The chosen folder must end up complete or empty, while staging still receives the files that
// could be copied.
TEST_F(ExportTest, AResourceThatCannotBeCopiedFailsTheExportButTheRestIsWritten)
{
    struct Case {
        const char* label;
        std::string missing; // below R, or "U/" + below the user data folder
        bool manualResult;
        bool publishResult;
    };
    // The two results differ where only one kind needs the resource: the confirmation script
    // matters only to the publish; the storage protection, front file and payment application only
    // to the manual export.
    const std::vector<Case> cases = {
        {"form check script", "server-scripts/myform/uid.php", false, false},
        {"form application", "server-scripts/myform/qvapp", false, false},
        {"confirmation script", "server-scripts/myform/confirm.js.php", true, false},
        {"storage protection", "htaccess", false, true},
        {"front file", "server-scripts/myform.php", false, true},
        {"payment application", "server-scripts/cartapp", false, true},
        {"lightbox theme", "U/colorbox/Default", false, false},
        {"form runtime", "common", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        // For "U/colorbox/Default", substr(1) drops the "U" but keeps the slash, so the path
        // becomes the user data folder plus "/colorbox/Default".
        fs::remove_all(c.missing.rfind("U/", 0) == 0 ? userDir() + c.missing.substr(1)
                                                     : res + "/" + c.missing);
        const std::string chosen = tmp.file(std::string("chosen ") + c.label);
        fs::create_directories(chosen);

        EXPECT_EQ(c.manualResult, publish(*files, {.folder = chosen, .lightbox = "Default"}));
        EXPECT_EQ(c.publishResult, publish(*files, {.forHosting = true, .lightbox = "Default"}));

        // The export folder is swapped in whole or not at all: a failed
        // export leaves no half of one in the chosen folder.
        if (c.manualResult)
            EXPECT_EQ("<html>page</html>",
                      readFile(chosen + "/Contact_exported/Contact/Contact.html"));
        else
            EXPECT_TRUE(fs::is_empty(chosen));
        // The page is in staging even when the publish returned false: a failed copy does not stop
        // the steps for the other files.
        EXPECT_EQ("<html>page</html>", readFile(staging() + "/Contact.html"));
        // Puts the removed resources back for the next case, from both test data folders. With
        // skip_existing only the gaps are filled; without it fs::copy would report an error at the
        // first file still present.
        fs::copy(std::string(QUORVEL_TEST_DATA) + "/resources", res,
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        fs::copy(std::string(QUORVEL_TEST_DATA) + "/export-resources", res,
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
}

TEST_F(ExportTest, ALanguageOtherThanEnglishAddsTheLanguageFiles)
{
    auto files = prepared("de");
    const std::string german = readFile(res + "/resources/de/language.dat.php");
    const std::string manual = tmp.file("manual");
    const std::string automated = tmp.file("automated");
    fs::create_directories(manual);
    fs::create_directories(automated);

    ASSERT_TRUE(publish(*files, {.folder = manual, .payments = false}));
    const std::string form = manual + "/Contact_exported/Contact";
    // Compared with an export in English, only kLang is added. The German server texts add no
    // name, because they replace the language.dat.php that is already among the server files.
    EXPECT_EQ(
        joined(
            {{"Contact.php", "Contact/"},
             under(
                 "Contact/",
                 {{"Contact.html", "validation_data.js"}, kCommon, kTheme, kLang, kManualServer})}),
        exportTreeOf(manual + "/Contact_exported"));
    EXPECT_EQ(german, readFile(form + "/qvapp/inc/language.dat.php"));
    EXPECT_EQ(readFile(res + "/editordata/localization/de/lang_de.js"),
              readFile(form + "/common/js/lang/lang_de.js"));

    // The automated export leaves the page's language scripts out of the
    // upload set; the server's texts come with the server files.
    ASSERT_TRUE(publish(*files, {.folder = automated, .forHosting = true}));
    EXPECT_EQ(german, readFile(staging() + "/qvapp/inc/language.dat.php"));
    EXPECT_FALSE(fs::exists(staging() + "/common/js/lang"));
    EXPECT_TRUE(fs::exists(automated + "/Contact_exported/Contact/common/js/lang/lang_de.js"));
    EXPECT_FALSE(fs::exists(automated + "/Contact_exported/Contact/qvapp"));

    // Without a chosen folder the upload set is the only output, so here it carries the page's
    // language scripts itself.
    ASSERT_TRUE(publish(*files, {.forHosting = true}));
    EXPECT_EQ(german, readFile(staging() + "/qvapp/inc/language.dat.php"));
    EXPECT_TRUE(fs::exists(staging() + "/common/js/lang/lang_de.js"));
}

TEST_F(ExportTest, LanguageStepsOnTheirOwn)
{
    const std::string form = tmp.file("form");
    fs::create_directories(form + "/qvapp/inc");
    // Marker text that is no real language file: it shows whether the server step replaced the
    // file or left it alone.
    writeFile(form + "/qvapp/inc/language.dat.php", "english");

    // For English both steps succeed without doing anything: the marker stays and no common folder
    // is made.
    FileSystem english("en");
    EXPECT_TRUE(english.copyEditorLocalizationFiles(wx(form)));
    EXPECT_TRUE(english.copyServerLocalizationFiles(wx(form)));
    EXPECT_EQ("english", readFile(form + "/qvapp/inc/language.dat.php"));
    EXPECT_FALSE(fs::exists(form + "/common"));

    // The form has no common folder yet, so the editor step has to create the whole path down to
    // js/lang.
    FileSystem german("de");
    EXPECT_TRUE(german.copyEditorLocalizationFiles(wx(form)));
    EXPECT_TRUE(german.copyServerLocalizationFiles(wx(form)));
    EXPECT_EQ(readFile(res + "/resources/de/language.dat.php"),
              readFile(form + "/qvapp/inc/language.dat.php"));
    EXPECT_EQ((std::vector<std::string>{"js/", "js/lang/", "js/lang/lang_de.js"}),
              treeOf(form + "/common"));

    // A language the application has no files for.
    FileSystem spanish("es");
    EXPECT_FALSE(spanish.copyServerLocalizationFiles(wx(form)));
    EXPECT_TRUE(spanish.copyEditorLocalizationFiles(wx(form)));
    // The steps look for different files and fail independently: "es" fails the server step but
    // passes the editor step, while "fr" fails the editor step.
    FileSystem french("fr");
    EXPECT_FALSE(french.copyEditorLocalizationFiles(wx(form)));
}

TEST_F(ExportTest, TheLightboxThemeIsChosenByItsName)
{
    FileSystem files("en");
    // A name must match exactly, including case. An unknown name, or "smooth grey" in small
    // letters, falls back to "Default" and still counts as success.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Smooth Grey", "Smooth Grey"}, {"Clean White", "Clean White"}, {"Default", "Default"},
        {"Installed Later", "Default"}, {"smooth grey", "Default"},
    };
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name);
        const std::string form = tmp.file("lightbox " + name);
        // A file already in the target folder shows that the theme is copied into it and does not
        // replace the folder.
        writeFile(form + "/colorbox/own.css", "kept");

        EXPECT_TRUE(files.copyColorBoxFiles(wx(form), "ignored.qv", wx(name)));

        EXPECT_EQ(readFile(userDir() + "/colorbox/" + folder + "/colorbox.css"),
                  readFile(form + "/colorbox/colorbox.css"));
        EXPECT_EQ("kept", readFile(form + "/colorbox/own.css"));
    }
}

// ---- a project that passes other files off as pictures ----------------------------

class HostileExportTest : public ExportTest {
protected:
    // Stands for the user's files outside the project. Its recorded state is compared with a new
    // snapshot after an export to show that nothing there was changed.
    pictures::Decoy decoy{tmp.file("Documents")};
};

TEST_F(HostileExportTest, AnExportCarriesOnlyRealPicturesThePageNames)
{
    struct Case {
        const char* label;
        bool toFolder;
        bool forHosting;
    };
    const std::vector<Case> cases = {
        {"manual", true, false},
        {"automated", true, true},
        {"publish", false, true},
    };
    // Names are separated by "|". The list mixes a real picture with other file types, a link, a
    // folder, and two entries that contain a path; only photo.png and image_default.png may appear
    // in the export.
    const std::string hostileList =
        "photo.png|shell.php|logo.svg|.htaccess|disguised.png|image_default.png|"
        "linked.png|pictures|../settings.json|pictures/inner.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto files = prepared();
        const std::string working = workDir() + "/common/images";
        pictures::hostileFiles(working);
        fs::create_symlink(decoy.root + "/images/keep.png", working + "/linked.png");
        // This file has real picture content, so only its place in a subfolder can keep it out of
        // the export.
        writeFile(working + "/pictures/inner.png", pictures::png("inner"));
        const std::string chosen = tmp.file(std::string("chosen ") + c.label);
        fs::create_directories(chosen);
        // The recorder collects errors across all cases, so the count before the export is needed
        // to tell that exactly one was added.
        const size_t notes = recorders.errors().size();

        EXPECT_TRUE(publish(*files, {.folder = c.toFolder ? chosen : std::string(),
                                     .forHosting = c.forHosting,
                                     .images = hostileList}));

        const std::vector<std::string> exported = {"image_default.png", "photo.png"};
        std::vector<std::string> folders;
        // An automated export has two picture folders to check, the other kinds one; both copies
        // must follow the same rules.
        if (c.forHosting)
            folders.push_back(staging() + "/common/images");
        if (c.toFolder)
            folders.push_back(chosen + "/Contact_exported/Contact/common/images");
        for (const std::string& images : folders) {
            SCOPED_TRACE(images);
            EXPECT_EQ(exported, exportTreeOf(images));
            EXPECT_EQ(pictures::png("photo"), readFile(images + "/photo.png"));
            // The working copy of the default picture is no picture in this
            // fixture: the runtime's own stands in for it.
            EXPECT_EQ(readFile(res + "/common/images/image_default.png"),
                      readFile(images + "/image_default.png"));
        }
        // The user hears once of the files the page names that were left out.
        ASSERT_EQ(notes + 1, recorders.errors().size());
        const wxString note = recorders.errors().back();
        for (const char* name :
             {"shell.php", "logo.svg", ".htaccess", "disguised.png", "linked.png", "pictures"})
            EXPECT_TRUE(note.Contains(name)) << name << ": " << note;
        // The entry that leads out of the picture folder is dropped without being mentioned to the
        // user.
        EXPECT_FALSE(note.Contains("settings.json")) << note;
        EXPECT_TRUE(recorders.logged("Left out of the export: \"shell.php\""));
        // The working folder keeps what it had: only the export was chosen from.
        EXPECT_TRUE(fs::exists(working + "/shell.php"));
        EXPECT_TRUE(fs::exists(working + "/unused.png"));
        EXPECT_EQ(decoy.before, pictures::snapshot(decoy.root));
    }
}

TEST_F(HostileExportTest, WithoutNamesFromThePageAnExportCarriesEveryRealPictureAndNothingElse)
{
    auto files = prepared();
    pictures::hostileFiles(workDir() + "/common/images");

    // An empty list means that no choice was made, not that no pictures are wanted: unused.png is
    // exported here, although an export with names leaves it out. The check that a file really is
    // a picture still applies.
    EXPECT_TRUE(publish(*files, {.folder = sites, .images = ""}));

    EXPECT_EQ((std::vector<std::string>{"image_default.png", "photo.png", "unused.png"}),
              exportTreeOf(sites + "/Contact_exported/Contact/common/images"));
    EXPECT_EQ(readFile(res + "/common/images/image_default.png"),
              readFile(sites + "/Contact_exported/Contact/common/images/image_default.png"));
    EXPECT_TRUE(recorders.logged("Left out of the export: \"shell.php\""));
    // Nothing was named, so nothing named was left out.
    EXPECT_TRUE(recorders.errors().empty());
}

TEST_F(HostileExportTest, AnExportTakesNoPicturesThroughALinkedWorkingFolder)
{
    auto files = prepared();
    const std::string working = workDir() + "/common/images";
    // The real folder has to go first, because a link cannot be created over an existing path.
    fs::remove_all(working);
    fs::create_symlink(decoy.root + "/images", working);

    // The export succeeds even though the picture folder is a link. The named picture lies behind
    // it but is not taken, and the exported picture folder stays empty.
    EXPECT_TRUE(publish(*files, {.folder = sites, .images = "keep.png|sub"}));

    EXPECT_TRUE(exportTreeOf(sites + "/Contact_exported/Contact/common/images").empty());
    EXPECT_EQ(decoy.before, pictures::snapshot(decoy.root));
    EXPECT_TRUE(recorders.logged("are not exported"));
}

} // namespace
