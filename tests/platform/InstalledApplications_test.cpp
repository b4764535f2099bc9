// Finding the browsers and the Talvio editions in a desktop of our own (a
// temporary XDG_DATA_HOME and XDG_DATA_DIRS), and starting a program
// through its entry file.

#include "Desktop.h"
#include "InstalledApplications.h"
#include "PlatformTestSupport.h"

#include <chrono>
#include <thread>

using namespace qvplatformtest;
using qvdesktop::ApplicationData;
using Strings = std::vector<std::string>;

namespace {

// The names, paths or versions of applications, for comparison.
Strings namesOf(const std::vector<ApplicationData>& apps)
{
    // The order of the input is kept, so a comparison with a fixed list also checks the order in
    // which the applications were found.
    Strings names;
    for (const ApplicationData& app : apps)
        names.push_back(app.displayName().utf8_string());
    return names;
}

// Gives each test an empty desktop of its own: one user folder, two system folders and a small
// program that the entries can name. None of the applications folders exists until a test writes
// an entry, so a test can also look at a desktop without any.
class InstalledApplicationsTest : public ::testing::Test {
protected:
    // The awkward spellings are deliberate input: the first system folder and the program have a
    // blank in their names, and the second system folder is listed with a trailing slash. LC_ALL
    // and LC_MESSAGES are unset so that LANG alone chooses the language, and "C" selects the
    // untranslated names.
    InstalledApplicationsTest()
        : home(tmp.file("home")), system1(tmp.file("sys one")), system2(tmp.file("sys2")),
          program(tmp.file("bin/web viewer")), envHome("XDG_DATA_HOME", home),
          envDirs("XDG_DATA_DIRS", system1 + ":" + system2 + "/"), envAll("LC_ALL", std::nullopt),
          envMessages("LC_MESSAGES", std::nullopt), envLang("LANG", std::string("C"))
    {
        // The folder has to exist before the program can be written into it.
        fs::create_directories(tmp.file("bin"));
        writeFile(program, "#!/bin/sh\nexit 0\n");
        // The execute permission matters: an entry whose program exists but cannot be executed is
        // not listed, so without this line the browsers of these tests would vanish.
        fs::permissions(program, fs::perms::owner_all);
    }

    // Writes an entry file below `root`/applications.
    void entry(const std::string& root, const std::string& relative, const std::string& body)
    {
        // `relative` may name a subfolder, as in "kde/viewer.desktop", which is why the parent of
        // the final path is created and not just the applications folder.
        const fs::path path = fs::path(root) / "applications" / relative;
        fs::create_directories(path.parent_path());
        // The group header is added here, so `body` starts with its first key. A test that needs a
        // file without the header has to write the file itself.
        writeFile(path.string(), "[Desktop Entry]\n" + body);
    }
    // The body of a browser's entry named `name`.
    std::string browser(const std::string& name, const std::string& extra = std::string()) const
    {
        // The program is quoted because its path holds a blank; unquoted, the Exec line would
        // split there. The lines of `extra` land in the same group, after the MIME types, so they
        // can add keys such as Hidden or Icon.
        return "Type=Application\nName=" + name + "\nExec=\"" + program +
               "\" %U\nMimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n" + extra;
    }

    // Members are initialised in the order of their declaration, so the folder comes before the
    // paths made from it. It is also destroyed last, after everything that refers to it.
    qvtest::TempDir tmp;
    std::string home;
    std::string system1;
    std::string system2;
    std::string program;
    // These follow the strings because their initialisers read `home`, `system1` and `system2`;
    // moved above them, they would use strings not yet constructed.
    ScopedEnv envHome;
    ScopedEnv envDirs;
    ScopedEnv envAll;
    ScopedEnv envMessages;
    ScopedEnv envLang;
    Recorders recorders;
};

TEST_F(InstalledApplicationsTest, TheFoldersFollowTheBaseDirectoryRules)
{
    // The user's folder comes first, then the system folders as listed. The slash at the end of
    // the second one does not become a double slash. None of the three exists at this point, so
    // the list does not depend on what is on the disk.
    EXPECT_EQ(
        (Strings{home + "/applications", system1 + "/applications", system2 + "/applications"}),
        qvdesktop::applicationFolders());

    // Relative folders are ignored; unset or empty lists take the defaults.
    ScopedEnv dirs("XDG_DATA_DIRS", std::string("relative/share::/opt/share"));
    // The list splits into "relative/share", an empty part and "/opt/share"; the first two are
    // dropped and just the absolute one gives a folder.
    EXPECT_EQ((Strings{home + "/applications", "/opt/share/applications"}),
              qvdesktop::applicationFolders());
    // An unset variable and an empty one have to give the same result, so both run through the
    // same expectations.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv unset("XDG_DATA_DIRS", value);
        // A relative XDG_DATA_HOME counts as not set, which makes the user's folder fall back to
        // .local/share below HOME.
        ScopedEnv homeData("XDG_DATA_HOME", std::string("not/absolute"));
        ScopedEnv user("HOME", tmp.file("user"));
        EXPECT_EQ((Strings{tmp.file("user") + "/.local/share/applications",
                           "/usr/local/share/applications", "/usr/share/applications"}),
                  qvdesktop::applicationFolders());
    }
}

TEST_F(InstalledApplicationsTest, EarlierFoldersWinAndTheOrderIsTheDiscoveryOrder)
{
    // Three ids occur twice. "zeta.desktop" is taken from the user's folder, "alpha.desktop" and
    // "kde-viewer.desktop" from the first system folder, and the copies in the second system
    // folder are passed over.
    entry(system2, "zeta.desktop", browser("Zeta"));
    entry(system2, "alpha.desktop", browser("Alpha from the second folder"));
    entry(system2, "kde-viewer.desktop", browser("Viewer from the second folder"));
    entry(system1, "alpha.desktop", browser("Alpha from the first folder"));
    // A subfolder's file has the id "kde-viewer.desktop".
    entry(system1, "kde/viewer.desktop", browser("Viewer in a subfolder"));
    entry(system1, "beta.desktop", browser("Beta"));
    entry(home, "mine.desktop", browser("Mine"));
    entry(home, "zeta.desktop", browser("Zeta, the user's"));
    // Not entries: another extension, a folder named like an entry.
    writeFile(home + "/applications/notes.txt", "[Desktop Entry]\n" + browser("Text file"));
    // The extension alone does not make an entry: a folder with a fitting name must be skipped
    // without disturbing the search.
    fs::create_directories(home + "/applications/folder.desktop");

    // The result goes folder by folder, and by id inside a folder: mine and zeta from the user's
    // folder, then alpha, beta and kde-viewer from the first system folder. Beta was written after
    // the viewer, so the order of writing plays no part.
    const std::vector<ApplicationData> found = qvdesktop::findBrowsers();
    EXPECT_EQ((Strings{"Mine", "Zeta, the user's", "Alpha from the first folder", "Beta",
                       "Viewer in a subfolder"}),
              namesOf(found));
    // Stops the test here if the count is wrong, since the next lines index the list.
    ASSERT_EQ(5u, found.size());
    EXPECT_EQ(wxString::FromUTF8(home + "/applications/mine.desktop"), found[0].path());
    // The path is that of the real file, with its subfolder, although the id joins the two parts
    // with a hyphen.
    EXPECT_EQ(wxString::FromUTF8(system1 + "/applications/kde/viewer.desktop"), found[4].path());

    Strings ids;
    // The full list of entries follows the same precedence and order as the browsers, which are a
    // selection from it.
    for (const qvdesktop::InstalledEntry& e : qvdesktop::installedEntries())
        ids.push_back(e.id);
    EXPECT_EQ((Strings{"mine.desktop", "zeta.desktop", "alpha.desktop", "beta.desktop",
                       "kde-viewer.desktop"}),
              ids);
}

TEST_F(InstalledApplicationsTest, OnlyVisibleApplicationsThatShowWebPagesAreBrowsers)
{
    // The ids start with rising letters, so the order of the table is also the order of discovery
    // and the results can be compared as one list.
    struct Case {
        const char* id;
        std::string body;
        bool listed;
    };
    // Uses the code for a single address where browser() uses the one for several; both are
    // accepted.
    const std::string exec = "Exec=\"" + program + "\" %u\n";
    // A browser needs text/html together with a handler for http or https, and one of the two
    // schemes is enough. The rows vary this: the last MIME type may lack its semicolon, upper case
    // is accepted, and text/html alone or a scheme alone is not enough. The remaining rows spoil
    // the type, the name, the visibility, the program or the Exec line of an otherwise complete
    // entry.
    const Case cases[] = {
        {"a-plain.desktop", browser("Plain"), true},
        {"b-http-only.desktop",
         "Type=Application\nName=Http only\n" + exec + "MimeType=text/html;x-scheme-handler/http\n",
         true},
        {"c-upper-case.desktop",
         "Type=Application\nName=Upper case\n" + exec +
             "MimeType=Text/HTML;X-Scheme-Handler/HTTPS;\n",
         true},
        {"d-hidden.desktop", browser("Hidden", "Hidden=true\n"), false},
        {"e-nodisplay.desktop", browser("No display", "NoDisplay=true\n"), false},
        {"f-link.desktop",
         "Type=Link\nName=Link\nURL=https://example.test/\n" + exec +
             "MimeType=text/html;x-scheme-handler/https;\n",
         false},
        {"g-no-type.desktop",
         "Name=No type\n" + exec + "MimeType=text/html;x-scheme-handler/https;\n", false},
        {"h-html-editor-only.desktop",
         "Type=Application\nName=Editor\n" + exec + "MimeType=text/html;text/plain;\n", false},
        {"i-link-handler-only.desktop",
         "Type=Application\nName=Links\n" + exec + "MimeType=x-scheme-handler/https;\n", false},
        {"j-unnamed.desktop",
         "Type=Application\n" + exec + "MimeType=text/html;x-scheme-handler/https;\n", false},
        {"k-no-field-code.desktop",
         "Type=Application\nName=No file\nExec=\"" + program +
             "\"\nMimeType=text/html;x-scheme-handler/https;\n",
         false},
        {"l-missing-program.desktop",
         "Type=Application\nName=Missing\nExec=/no/such/viewer %u\n"
         "MimeType=text/html;x-scheme-handler/https;\n",
         false},
        {"m-missing-tryexec.desktop", browser("Try", "TryExec=/no/such/viewer\n"), false},
        {"n-tryexec-in-path.desktop", browser("Try in path", "TryExec=sh\n"), true},
        {"o-unbalanced.desktop",
         "Type=Application\nName=Unbalanced\nExec=\"" + program +
             "\" %u \"--unclosed\nMimeType=text/html;x-scheme-handler/https;\n",
         false},
        {"p-quoted-code.desktop",
         "Type=Application\nName=Quoted code\nExec=\"" + program +
             "\" \"%u\"\nMimeType=text/html;x-scheme-handler/https;\n",
         false},
        {"q-not-executable.desktop",
         "Type=Application\nName=Not executable\nExec=" + tmp.file("plain.txt") +
             " %f\nMimeType=text/html;x-scheme-handler/https;\n",
         false},
    };
    // This file exists but is never given the execute permission, so its row differs from the
    // missing program, where there is no file at all.
    writeFile(tmp.file("plain.txt"), "text");
    Strings expected;
    // The entries share one folder, which lets their ids alone decide the order.
    for (const Case& c : cases) {
        entry(home, c.id, c.body);
        if (c.listed)
            expected.push_back(c.id);
    }
    // The hidden entry also hides the same id in a later folder.
    entry(system1, "d-hidden.desktop", browser("Shown below"));

    Strings listed;
    // The file name is compared rather than the display name because one of the rows has no name.
    for (const ApplicationData& app : qvdesktop::findBrowsers())
        listed.push_back(fs::path(app.path().utf8_string()).filename().string());
    EXPECT_EQ(expected, listed);

    // The refused Exec lines are told, not the others.
    EXPECT_TRUE(recorders.logged(
        "Not listing the browser o-unbalanced.desktop: its Exec line has an unbalanced quote"));
    EXPECT_TRUE(recorders.logged("Not listing the browser p-quoted-code.desktop: its Exec line "
                                 "has a field code inside a quoted argument"));
    // A missing program is reported too, so that a user can find out why an otherwise fitting
    // browser is absent.
    EXPECT_TRUE(recorders.logged(
        "Not listing the browser l-missing-program.desktop: its program is not installed"));
    // The editor never qualified as a browser, so leaving it out is no event worth a log line.
    EXPECT_FALSE(recorders.logged("h-html-editor-only"));
}

TEST_F(InstalledApplicationsTest, NameIconAndVersionOfABrowser)
{
    // The entry has a plain name, one for German and one for Austrian German, so the choice made
    // for each locale can be told apart.
    entry(home, "viewer.desktop",
          browser("Viewer", "Name[de]=Betrachter\nName[de_AT]=Betrachter (AT)\nIcon=web-browser\n"
                            "Version=1.5\nX-AppImage-Version=126.0.1\n"));
    entry(home, "plain.desktop", browser("Plain", "Version=1.5\nIcon=/opt/plain/icon.png\n"));

    std::vector<ApplicationData> found = qvdesktop::findBrowsers();
    // Guards the indexing below. "plain.desktop" sorts before "viewer.desktop", so Plain is entry
    // 0 and Viewer is entry 1.
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(wxString("Plain"), found[0].displayName());
    // The icon is handed on as written, whether it is a path or, as for the viewer, the name of a
    // themed icon.
    EXPECT_EQ(wxString("/opt/plain/icon.png"), found[0].icon());
    // "Version" is the version of the entry format, not the application's.
    EXPECT_EQ(wxString("0.0.0"), found[0].versionNumber());
    EXPECT_EQ(wxString("Viewer"), found[1].displayName());
    EXPECT_EQ(wxString("web-browser"), found[1].icon());
    // The viewer has both keys, and X-AppImage-Version is the one that counts: 126.0.1, not 1.5.
    EXPECT_EQ(wxString("126.0.1"), found[1].versionNumber());

    // The encoding after the dot is ignored, and the exact match de_AT is preferred to the plain
    // de.
    ScopedEnv lang("LANG", std::string("de_AT.UTF-8"));
    EXPECT_EQ(wxString("Betrachter (AT)"), qvdesktop::findBrowsers()[1].displayName());
    // LANG still says de_AT, but LC_ALL outranks it. There is no name for de_DE, so the search
    // falls back to the language alone and finds the name for de.
    ScopedEnv all("LC_ALL", std::string("de_DE.UTF-8"));
    EXPECT_EQ(wxString("Betrachter"), qvdesktop::findBrowsers()[1].displayName());
}

TEST_F(InstalledApplicationsTest, NoBrowsersAtAll)
{
    // No applications folder exists yet, which must give an empty list and not an error.
    EXPECT_TRUE(qvdesktop::findBrowsers().empty());
    entry(system2, "editor.desktop",
          "Type=Application\nName=Editor\nExec=\"" + program + "\" %f\n");
    // An ordinary application without web MIME types leaves the list empty as well.
    EXPECT_TRUE(qvdesktop::findBrowsers().empty());
}

TEST_F(InstalledApplicationsTest, TalvioEditionsInTheOrderOfTheirIds)
{
    EXPECT_TRUE(qvdesktop::findTalvioApps().empty());

    // There is no MimeType line: an edition is recognised by its id and needs none of the types
    // asked of a browser.
    const std::string exec = "Exec=\"" + program + "\" %f\n";
    // The editions are spread against the order of the folders: id 3 lies in an earlier folder
    // than id 1, yet has to come after it in the result.
    entry(system1, qvdesktop::kTalvioEntryIds[3], "Type=Application\nName=Talvio Lite\n" + exec);
    entry(home, qvdesktop::kTalvioEntryIds[0],
          "Type=Application\nName=Talvio\nIcon=talvio\nX-AppImage-Version=4.2\n" + exec);
    // The same program under a second id is offered twice.
    entry(system2, qvdesktop::kTalvioEntryIds[1], "Type=Application\nName=Talvio Pro\n" + exec);
    // Not an edition's id, a hidden edition, an edition that takes no file.
    entry(home, "talvio.desktop", "Type=Application\nName=Talvio Unofficial\n" + exec);
    entry(home, qvdesktop::kTalvioEntryIds[2],
          "Type=Application\nName=Talvio Studio\nHidden=true\n" + exec);
    // Without a field code there is no place for the file in the command, so this edition could
    // not open a form.
    entry(home, qvdesktop::kTalvioEntryIds[4],
          "Type=Application\nName=Talvio Trial\nExec=\"" + program + "\"\n");

    const std::vector<ApplicationData> editions = qvdesktop::findTalvioApps();
    // Ids 0, 1 and 3 remain, in that order, whichever folder they came from; 2 is hidden and 4
    // takes no file.
    EXPECT_EQ((Strings{"Talvio", "Talvio Pro", "Talvio Lite"}), namesOf(editions));
    ASSERT_EQ(3u, editions.size());
    EXPECT_EQ(wxString("4.2"), editions[0].versionNumber());
    EXPECT_EQ(wxString("talvio"), editions[0].icon());
    // An edition without a version key reports 0.0.0, just as a browser does.
    EXPECT_EQ(wxString("0.0.0"), editions[1].versionNumber());
    EXPECT_EQ(wxString::FromUTF8(system2 + "/applications/" + qvdesktop::kTalvioEntryIds[1]),
              editions[1].path());
}

TEST(ApplicationData, ARecordAndItsDefaults)
{
    // A record made by default has an empty version, unlike one read from an entry without a
    // version, which says 0.0.0.
    const ApplicationData empty;
    EXPECT_TRUE(empty.displayName().empty());
    EXPECT_TRUE(empty.icon().empty());
    EXPECT_TRUE(empty.path().empty());
    EXPECT_TRUE(empty.versionNumber().empty());
    // The four texts share a type, so the compiler would not notice if two were swapped; distinct
    // values show that each lands in its own field.
    const ApplicationData app =
        ApplicationData::applicationDataWithName("Name", "icon", "1.2", "/a/b.desktop");
    EXPECT_EQ(wxString("Name"), app.displayName());
    EXPECT_EQ(wxString("icon"), app.icon());
    EXPECT_EQ(wxString("1.2"), app.versionNumber());
    EXPECT_EQ(wxString("/a/b.desktop"), app.path());
}

// ---------------------------------------------------------------------------
// Starting a program through its entry

class LaunchTest : public InstalledApplicationsTest {
protected:
    // The base class has already written a program that does nothing; this one replaces it under
    // the same path, so browser() and the entries of the tests start the recording version.
    LaunchTest() : record(tmp.file("argv.txt"))
    {
        // A program that writes its arguments, one a line, then renames the
        // record into place so that a reader never sees half of it.
        writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                               record + ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
        fs::permissions(program, fs::perms::owner_all);
    }

    // What the program received; empty when it never ran.
    std::string arguments()
    {
        // It runs on its own: wait for its record, boundedly.
        for (int i = 0; i < 500 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The wait ends after at most 500 rounds of 20 milliseconds, about ten seconds, so a
        // program that never starts cannot hang the test.
        const std::string text = readFile(record);
        // Removing the record makes the next call wait for the next launch instead of reading this
        // one again.
        fs::remove(record);
        return text;
    }

    std::string record;
};

TEST_F(LaunchTest, TheFileArrivesAsOneArgumentWhateverItsName)
{
    // The name holds characters a shell would act on: quotes, a variable, backquotes, a backslash
    // and a semicolon. They arrive unchanged only if the command is never handed to a shell as
    // text. No file is created under this name.
    const std::string odd = tmp.file("my \"odd\" $HOME `x` \\ 'form' ;.html");
    // The Exec line as a file holds it: the quoted program, a backslash of
    // the quoting written twice for the string escape.
    entry(home, "viewer.desktop",
          "Type=Application\nName=Viewer\nIcon=web-browser\nExec=\"" + program +
              "\" --new-window --title=\"100%% \\\\\\\\ \\\\$x\" %i %f\n");
    const std::string path = home + "/applications/viewer.desktop";
    // In the file the title reads 100%%, four backslashes, then two backslashes and $x. The string
    // escape halves the backslashes to two and one, the quoting turns these into one backslash and
    // a plain dollar sign, and %% becomes a single percent sign. The icon code expands to two
    // arguments, --icon and the icon's name.
    const std::string expected =
        "--new-window\n--title=100% \\ $x\n--icon\nweb-browser\n" + odd + "\n";

    ASSERT_TRUE(qvdesktop::launchDesktopEntry(path, odd));
    EXPECT_EQ(expected, arguments());

    // openFile with the entry as the application goes the same way.
    ASSERT_TRUE(qvdesktop::openFile(odd, path));
    // The first record was removed when it was read, so this one stems from openFile.
    EXPECT_EQ(expected, arguments());
}

TEST_F(LaunchTest, AUrlLineGetsAFileUrlOrTheAddress)
{
    const std::string path = home + "/applications/url viewer.desktop";
    writeFile(path,
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + program + "\" %U\n");

    ASSERT_TRUE(qvdesktop::launchDesktopEntry(path, tmp.file("a b.html")));
    // A line that asks for addresses gets the local file as a file URL, in the form fileUrl()
    // gives it, not as a bare path.
    EXPECT_EQ(qvdesktop::fileUrl(tmp.file("a b.html")) + "\n", arguments());
    ASSERT_TRUE(qvdesktop::openAddress("https://example.test/a b?c=d", wxString::FromUTF8(path)));
    // An address is passed on as received: the blank is not escaped, and it does not split the
    // argument in two.
    EXPECT_EQ("https://example.test/a b?c=d\n", arguments());
}

TEST_F(LaunchTest, RefusedEntriesStartNothing)
{
    // `text` is the whole file including its group header, because one of the rows has to leave
    // the header out.
    struct Case {
        const char* file;
        std::string text;
        const char* logged;
    };
    const std::string quoted = "\"" + program + "\"";
    const Case cases[] = {
        {"quoted.desktop",
         "[Desktop Entry]\nType=Application\nName=V\nExec=" + quoted + " \"%f\"\n",
         "its Exec line has a field code inside a quoted argument"},
        {"unbalanced.desktop",
         "[Desktop Entry]\nType=Application\nName=V\nExec=" + quoted + " %f \"--unclosed\n",
         "its Exec line has an unbalanced quote"},
        {"no-code.desktop", "[Desktop Entry]\nType=Application\nName=V\nExec=" + quoted + "\n",
         "its Exec line has no field code for the file"},
        {"link.desktop", "[Desktop Entry]\nType=Link\nName=V\nExec=" + quoted + " %f\n",
         "Not an application"},
        {"no-group.desktop", "Type=Application\nName=V\nExec=" + quoted + " %f\n",
         "Not an application"},
    };
    for (const Case& c : cases) {
        // Names the entry in a failure message, since the rows share the same expectations.
        SCOPED_TRACE(c.file);
        const std::string path = tmp.file(c.file);
        writeFile(path, c.text);
        // The form is not created; these launches are refused because of the entry itself.
        EXPECT_FALSE(qvdesktop::launchDesktopEntry(path, tmp.file("form.html")));
        EXPECT_TRUE(recorders.logged(c.logged));
    }
    // An entry that cannot be read is a failure with its own message, distinct from a file that
    // was read and is not an application.
    EXPECT_FALSE(qvdesktop::launchDesktopEntry(tmp.file("missing.desktop"), tmp.file("f.html")));
    EXPECT_TRUE(recorders.logged("Could not read the application entry"));
    // None of them got as far as starting the program.
    EXPECT_FALSE(fs::exists(record));
}

TEST(DesktopEntryFile, WhatCountsAsAnEntryFile)
{
    // The path alone is judged: it has to be absolute and end in ".desktop". The test creates no
    // files for these names.
    EXPECT_TRUE(qvdesktop::isDesktopEntryFile("/usr/share/applications/viewer.desktop"));
    EXPECT_FALSE(qvdesktop::isDesktopEntryFile("viewer.desktop"));
    EXPECT_FALSE(qvdesktop::isDesktopEntryFile("/usr/bin/viewer"));
    // The ending has to be the last one, so a backup copy does not count as an entry.
    EXPECT_FALSE(qvdesktop::isDesktopEntryFile("/usr/share/applications/viewer.desktop.bak"));
    EXPECT_FALSE(qvdesktop::isDesktopEntryFile(""));
}

} // namespace
