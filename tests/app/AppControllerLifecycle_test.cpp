// Start-up order, the files handed over at launch, and the termination
// clean-up.

#include "AppTestSupport.h"

#include <filesystem>
#include <functional>

using namespace apptest;
namespace fs = std::filesystem;

namespace {

using LifecycleTest = ControllerTest;

// The journal is one list shared by all the fakes, and each check compares it whole, so a missing,
// extra or swapped call fails alike. Clearing it between the steps ties every call to the step
// that made it: init creates the file system, GUI and manager, awakeFromNib fills the page and
// menus, applicationDidFinishLaunching shows the window.
TEST_F(LifecycleTest, StartsInOrder)
{
    controller->init();
    EXPECT_EQ((Journal{"createFileSystem(en)", "createGui", "createManager(en)"}), journal);

    journal.clear();
    controller->awakeFromNib();
    // Still false here although the first project exists already: only
    // applicationDidFinishLaunching turns it true.
    EXPECT_FALSE(controller->isLoaded());
    // The web view is bound before anything reaches the page, the recent
    // menu is filled, then the lists, the templates and the first project.
    EXPECT_EQ(
        (Journal{"bindInterface", "clearRecentMenu", "getOptionsListValues", "getTimeZonesValues",
                 "getColorBoxThemes", "getTemplatesInfo", "newTempDir"}),
        journal);
    // The first project has set its title while the window is still hidden, so the window comes up
    // with the right one.
    EXPECT_EQ(wxString("new form - Quorvel Skiv"), view.title);
    EXPECT_FALSE(view.visible);

    journal.clear();
    controller->applicationDidFinishLaunching();
    EXPECT_EQ((Journal{"showMainWindow", "populateThemeDescriptors"}), journal);
    EXPECT_TRUE(controller->isLoaded());
}

// A settings store that did not open is said when the window comes up, with
// what it means and what to do; an open one says nothing.
TEST_F(LifecycleTest, ASettingsStoreThatDidNotOpenIsAnAlertAtStart)
{
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "store blocked" : "store opens");
        // The old controller goes before the services change under it. A plain assignment would
        // build the new controller first and destroy the old one afterwards, with both alive on
        // the same services and view for a moment.
        controller.reset();
        view.alerts.clear();
        // Has to be set before the controller is built and initialised, so that the whole start
        // runs against the blocked store.
        services.storeBlocked = blocked;
        controller = std::make_unique<qvapp::AppController>(services, view);
        controller->init();
        controller->awakeFromNib();
        EXPECT_TRUE(view.alerts.empty()) << "before the window is up";
        controller->applicationDidFinishLaunching();
        if (!blocked) {
            EXPECT_TRUE(view.alerts.empty());
            continue;
        }
        ASSERT_EQ(1u, view.alerts.size());
        const qvapp::AlertRequest& alert = view.alerts.back().texts;
        EXPECT_EQ(wxString("The settings could not be opened"), alert.message);
        // Only the fragments that carry the meaning are looked for, so the wording around them may
        // change. Find returns wxNOT_FOUND when a fragment is absent.
        for (const char* said : {"cannot be read or stored", "recent files", "can be written"})
            EXPECT_NE(wxNOT_FOUND, alert.informative.Find(said)) << said;
        EXPECT_EQ(wxString("OK"), alert.defaultButton);
    }
}

TEST_F(LifecycleTest, TemplatesFillTheirMenusWithTagsIntoOnePathList)
{
    controller->init();
    // The list goes in between the two steps: init creates the file system, and awakeFromNib reads
    // the templates from it. Any later and the menus would be filled without these three.
    fs().setTemplatesInfo({{"/res/Templates/Contact Form.qv", "A contact form"},
                           {"/res/Templates/Online Payment Form.qv", "Take payments"},
                           {"/res/Templates/Survey.v2.qv", "Questions"}});
    controller->awakeFromNib();

    ASSERT_EQ(2u, view.templateItems.size());
    EXPECT_EQ(wxString("Contact Form"), view.templateItems[0].title);
    EXPECT_EQ(wxString("A contact form"), view.templateItems[0].toolTip);
    // A tag is the template's index in the whole list, not its place in its own menu. The three
    // templates get 0, 1 and 2; the payment one takes 1, so the ordinary menu holds 0 and 2.
    EXPECT_EQ(0, view.templateItems[0].tag);
    // Only the last extension is dropped from the file name: "Survey.v2.qv" becomes "Survey.v2",
    // not "Survey".
    EXPECT_EQ(wxString("Survey.v2"), view.templateItems[1].title);
    EXPECT_EQ(2, view.templateItems[1].tag);
    ASSERT_EQ(1u, view.paymentTemplateItems.size());
    EXPECT_EQ(wxString("Online Payment Form"), view.paymentTemplateItems[0].title);
    EXPECT_EQ(1, view.paymentTemplateItems[0].tag);
    EXPECT_EQ(wxString("/res/Templates/Online Payment Form.qv"), controller->templatePath(1));
    // With three templates the valid tags are 0 to 2. One past the end and a negative tag both
    // give an empty path instead of reading outside the list.
    EXPECT_EQ(wxString(), controller->templatePath(3));
    EXPECT_EQ(wxString(), controller->templatePath(-1));
}

TEST_F(LifecycleTest, FilesHandedOverAtLaunchAreRouted)
{
    // Both flags are independent: a launch can import a theme and remember a project, or do
    // neither, as the email template does.
    struct Case {
        const char* name;
        std::vector<wxString> files;
        bool themeImport;  // importTheme was asked
        bool projectLater; // remembered for the page's first load
    };
    const Case cases[] = {
        {"a theme", {"/home/u/Blue.qvt"}, true, false},
        {"a project", {"/home/u/Orders.qv"}, false, true},
        // The file manager hands over names as they are on the disk.
        {"QVT in capitals", {"/home/u/Blue.QVT"}, true, false},
        {"any other file", {"/home/u/notes.txt"}, false, true},
        // An email template asks which email it is for; it is no project.
        {"an email template", {"/home/u/Offer.qve"}, false, false},
        // Each file named counts.
        {"two files", {"/home/u/Orders.qv", "/home/u/Blue.qvt"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a launch of its own, so it gets a new controller; the view is kept from
        // case to case.
        controller = std::make_unique<qvapp::AppController>(services, view);
        controller->init();
        controller->awakeFromNib();
        // Called before applicationDidFinishLaunching, which is what makes this a hand-over at
        // launch and not one to a running application.
        controller->openFiles(c.files);
        controller->applicationDidFinishLaunching();
        // The count is compared with 1 first and the outcome with the flag, so a theme imported
        // twice fails the case as well.
        EXPECT_EQ(c.themeImport, fs().count("importTheme") == 1);
        // The page's load opens a remembered project file, without a sheet.
        fs().clearCalls();
        // Stands in for the page's first load. The calls were cleared just before, so an unpacking
        // counted below comes from this step alone.
        pm().processFileFromFileManager();
        EXPECT_EQ(c.projectLater, fs().count("decompresDataFile") == 1);
        if (c.projectLater) {
            // Takes the first file as the project, which holds for the "two files" case because
            // Orders.qv is listed before the theme. A new case with a project has to keep that
            // order.
            EXPECT_EQ(c.files.front(), fs().lastCall("decompresDataFile").args.at(0));
        }
        view.alerts.clear();
    }
}

TEST_F(LifecycleTest, AThemeFromOutsideSaysHowItsImportWent)
{
    // With the application already launched, the import runs within openFiles and its outcome is
    // an alert straight away.
    launch();
    fs().setAnswer("importTheme", "");
    controller->openFiles({"/home/u/Broken.qvt"});
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_TRUE(view.lastAlert().message.StartsWith("The theme is corrupted"))
        << utf8(view.lastAlert().message);
    // The text carries a help address: the alert offers Help.
    EXPECT_EQ(wxString("Help"), view.lastAlert().otherButton);
}

// Form > Import Theme... and a theme handed over alike name the theme they
// installed, as the themes browser shows it.
TEST_F(LifecycleTest, AnImportedThemeIsNamedWhereverItCameFrom)
{
    launch();
    const wxString installed = "/u/themes/Blue.qvt";
    fs().setAnswer("importTheme", installed);
    fs().setExists(installed);
    // These fakes lead from the installed theme to its shown name: the theme's path gives the
    // descriptor's path, and the JSON there gives display_name. Both notices must therefore say
    // "Blue Sky" and not just the file name.
    fs().setThemeDescriptor(installed, {"/thumbs/Blue/descriptor.json", "Blue.qvt"});
    fs().setFile("/thumbs/Blue/descriptor.json",
                 R"({"tarnwick_theme_manifest":{"description":{"display_name":"Blue Sky",)"
                 R"("theme_css":"blue.css"},"preview":{"main":"blue.png"}}})");
    // Both rows run on the same controller without a new launch, so the second hands over a theme
    // after the first has imported it. The rows are not independent, and their order matters.
    const struct {
        const char* label;
        std::function<void()> import;
        const char* notice;
    } ways[] = {
        {"the menu",
         [&] {
             controller->importTheme();
             // A failing ASSERT inside the lambda leaves only the lambda, not the test; the alert
             // count checked after the call then reports the missing notice.
             ASSERT_EQ(1u, view.panels.size());
             view.answerPanel(true, "/home/u/Blue.qvt");
         },
         "The theme \"Blue Sky\" has been imported. It is in the Theme Browser."},
        {"handed over", [&] { controller->openFiles({"/home/u/Blue.qvt"}); },
         "This theme is installed already, as \"Blue Sky\" (\"Blue.qvt\"). Nothing has been "
         "changed."},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.label);
        view.alerts.clear();
        way.import();
        ASSERT_EQ(1u, view.alerts.size());
        EXPECT_EQ(wxString::FromUTF8(way.notice), view.lastAlert().message);
        EXPECT_EQ(wxString("OK"), view.lastAlert().defaultButton);
    }
}

TEST_F(LifecycleTest, AProjectFromOutsideAfterLaunchOpensAtOnceOrAsksFirst)
{
    launch();
    projectOnDisk();
    controller->openFiles({"/home/u/Orders.qv"});
    EXPECT_EQ(1u, fs().count("decompresDataFile"));
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_EQ(wxString("/home/u/Orders.qv"), controller->pathFromDrag());

    idle();
    // Gives the open project unsaved changes, which is the difference between the first file,
    // opened at once, and the second, which has to ask.
    edit();
    fs().clearCalls();
    controller->openFiles({"/home/u/Other.qv"});
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("Do you want to save the current project?"), view.lastAlert().message);
    // Nothing is unpacked while the question is up; the file waits for the answer and is opened
    // only by Don't Save below.
    EXPECT_EQ(0u, fs().count("decompresDataFile"));
    view.answerAlert(qvapp::AlertAlternate); // Don't Save
    EXPECT_EQ(1u, fs().count("decompresDataFile"));
    EXPECT_EQ(wxString("/home/u/Other.qv"), fs().lastCall("decompresDataFile").args.at(0));
}

TEST_F(LifecycleTest, TerminationRemovesThePerProcessFolderThenDeletesInOrder)
{
    launch();
    // 4242 is the process id the test services report, so this is the folder of the running
    // process. The file nested inside it makes the removal a recursive one.
    const fs::path folder = services.cacheFolder() + "/4242";
    fs::create_directories(folder / "quorvel" / "compres");
    qvtest::writeFile((folder / "quorvel" / "Quorvel.html").string(), "page");

    controller->applicationWillTerminate();
    EXPECT_FALSE(fs::exists(folder));
    // Only the process's own folder goes; the cache folder above it is shared with other runs and
    // stays.
    EXPECT_TRUE(fs::exists(services.cacheFolder()));
    EXPECT_EQ(1, services.shutdowns);
    EXPECT_EQ(nullptr, controller->manager());
    EXPECT_EQ(nullptr, controller->gui());
    EXPECT_EQ(nullptr, controller->fileSystem());

    // Once only.
    controller->applicationWillTerminate();
    // The second call finds manager, GUI and file system gone already and must not shut the
    // services down again.
    EXPECT_EQ(1, services.shutdowns);
}

TEST_F(LifecycleTest, TerminationLeavesFoldersThatAreNotThisProcesssOwn)
{
    struct Case {
        const char* name;
        std::string working; // the working folder the file system names
    };
    const std::string cache = tmp.file("cache/Tarnwick Software/Quorvel Skiv");
    // The folder to be removed is the parent of the working folder, and each case breaks the rule
    // that it must be this process's folder inside the cache. "/999/quorvel" has the wrong id,
    // "elsewhere/4242" the wrong place, and for "/quorvel" the parent is the cache folder itself,
    // so removing it would take every run's files.
    const Case cases[] = {
        {"another process id", cache + "/999/quorvel"},
        {"outside the cache folder", tmp.file("elsewhere/4242/quorvel")},
        {"the cache folder itself", cache + "/quorvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller = std::make_unique<qvapp::AppController>(services, view);
        launch();
        // Changed after the launch, so the start runs normally and only the termination sees the
        // odd folder.
        fs().setPath(PathTempDir, wxString::FromUTF8(c.working));
        const fs::path parent = fs::path(c.working).parent_path();
        fs::create_directories(c.working);
        controller->applicationWillTerminate();
        EXPECT_TRUE(fs::exists(c.working));
        EXPECT_TRUE(fs::exists(parent));
    }
}

TEST_F(LifecycleTest, TheStartRemovesTheFoldersOfRunsThatAreGoneAndNoOtherOne)
{
    // A run killed during a publish: its staging holds the server settings.
    const std::string cache = services.cacheFolder();
    const fs::path killed = fs::path(cache) / "31337";
    fs::create_directories(killed / "quorvel" / "upload");
    qvtest::writeFile((killed / "quorvel" / "upload" / "form.cfg.dat").string(), "password");
    const fs::path running = fs::path(cache) / "2718";
    fs::create_directories(running / "quorvel");
    // Process 2718 counts as alive, 31337 does not. That alone decides between two folders that
    // are both named by a number.
    services.running.insert(2718);
    const fs::path own = fs::path(cache) / "4242";
    fs::create_directories(own / "quorvel");
    // Not a run's folder, and a link to a folder elsewhere, named as one.
    const fs::path other = fs::path(cache) / "notes";
    fs::create_directories(other);
    const fs::path elsewhere = tmp.file("elsewhere");
    fs::create_directories(elsewhere / "kept");
    // The name 1234 looks like a dead run's, but the entry is a link. The clean-up must not follow
    // it and empty the folder it points to.
    fs::create_directory_symlink(elsewhere, fs::path(cache) / "1234");

    // The folders have to be in place before this, because the clean-up is part of the start.
    launch();
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running / "quorvel"));
    EXPECT_TRUE(fs::exists(own / "quorvel"));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(elsewhere / "kept"));
}

TEST_F(LifecycleTest, ReturningFromTheSettingsWindowRefreshesTheEditorOnce)
{
    launch();
    controller->windowDidBecomeKey();
    EXPECT_EQ(0, view.refreshes);
    // The flag is used up by the next windowDidBecomeKey: the first call after it refreshes, the
    // one after that does not.
    controller->setFocusFromSettings(true);
    controller->windowDidBecomeKey();
    EXPECT_EQ(1, view.refreshes);
    controller->windowDidBecomeKey();
    EXPECT_EQ(1, view.refreshes);
}

TEST_F(LifecycleTest, NothingIsShownOnceTheViewHasGone)
{
    launch();
    controller->detachView();
    controller->displayAlert("Gone");
    controller->setWinTitle("late", "");
    EXPECT_TRUE(view.alerts.empty());
    // The title is still the one set at launch, so the late call never reached the view.
    EXPECT_EQ(wxString("new form - Quorvel Skiv"), view.title);
}

} // namespace
