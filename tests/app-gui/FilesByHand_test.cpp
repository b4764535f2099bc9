// The main window's files as a person makes them: the project saved through
// the toolkit's own save dialog, typed into and answered with Enter, a
// refused name corrected there; damaged projects opened through the File
// menu and the toolkit's open dialog; the export written through its folder
// chooser from the File menu; and the preview started from the Preview
// button and its notice. Checked by the dialogs on the screen and by what
// lands on the disk. With QUORVEL_SCREENSHOT_DIR set, pictures of the steps
// are written there.

#include "FilesByHand.h"

namespace {

TEST_F(FilesByHandTest, SaveAndExportGoWhereThePersonChose)
{
    const std::string forms = tmp.file("forms");
    fs::create_directories(forms);
    act("qvt_add", {"email"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));

    // Ctrl+S on a new form: the save dialog. A name a project file may not
    // have, typed with the folder and answered with Enter right after the
    // last letter, as the toolkit is still judging what was typed.
    GtkWidget* chooser = nullptr;
    gpointer up = nullptr;
    std::string againFolder;
    std::string againName;
    std::vector<std::string> texts;
    bool enterIgnored = false;
    StepsInLoops save({
        [&]() { return nextChooser(chooser, up); },
        StepsInLoops::pause(),
        [&]() {
            pressKey("ctrl+a");
            typeAsAPerson(forms + "/Acme?form");
            pressKey("Return");
            return true;
        },
        goneAfterEnter(up, enterIgnored),
        // It comes back where the person was, with what was typed, and
        // says why.
        [&]() {
            if (enterIgnored)
                return true;
            if (!nextChooser(chooser, up))
                return false;
            againFolder = chooserFolder(chooser);
            againName = chooserName(chooser);
            return true;
        },
        StepsInLoops::pause(),
        [&]() {
            shownTexts(chooser, texts);
            screenshotIfAsked("save-dialog-refused-name");
            // A dialog that forgot the folder is given up.
            if (againFolder != forms)
                pressKey("Escape");
            return true;
        },
        // Corrected, and Enter saves.
        [&]() {
            if (againFolder == forms) {
                pressKey("ctrl+a");
                typeAsAPerson("Acme form");
                pressKey("Return");
            }
            return true;
        },
        goneAfterEnter(up, enterIgnored),
    });
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runThroughDialogs([&]() { return save.done() && up == nullptr; }));
    EXPECT_FALSE(enterIgnored);
    EXPECT_EQ(forms, againFolder);
    EXPECT_EQ("Acme?form.qv", againName);
    // Said in the dialog, where the name is corrected.
    EXPECT_THAT(texts,
                testing::Contains("The following characters are not valid: & \\ / : * ? \" < > |"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Acme form.qv"); }))
        << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(fs::is_regular_file(forms + "/Acme form.qv"));
    EXPECT_FALSE(titleMarked());

    // File -> Export -> Manual Server Setup...: the chooser opens beside
    // the project's file; the proposed name accepted in the folder of the
    // person's choice: that folder is the export's.
    std::string exportFolder;
    StepsInLoops exportTo({
        [&]() { return nextChooser(chooser, up); },
        StepsInLoops::pause(),
        [&]() {
            exportFolder = chooserFolder(chooser);
            againName = chooserName(chooser);
            pressKey("ctrl+a");
            typeAsAPerson(forms + "/" + againName);
            screenshotIfAsked("export-folder-chooser");
            pressKey("Return");
            return true;
        },
        goneAfterEnter(up, enterIgnored),
    });
    ASSERT_NO_FATAL_FAILURE(manualExportThrough(exportTo, up));
    ASSERT_FALSE(enterIgnored);
    EXPECT_EQ(forms, exportFolder) << "the chooser opened elsewhere";
    EXPECT_EQ("Acme form_exported", againName);
    const std::string exported = forms + "/Acme form_exported";
    // Written once the window that tells how to use it is up.
    ASSERT_TRUE(runUntil([&]() {
        wxDialog* done = frame()->resultWindows()->resultWindow(qvwindows::ResultKind::PopUpExport);
        return done && done->IsShown();
    }));
    EXPECT_TRUE(fs::is_regular_file(exported + "/Acme form/Acme form.html"));
    EXPECT_TRUE(fs::is_regular_file(exported + "/Acme form.php"));
    EXPECT_FALSE(fs::exists(exported + "/Acme form_exported"));
    screenshotIfAsked("export-finished");
}

// A form exported, changed and exported again the same way, as a person
// does: File -> Export -> Manual Server Setup..., the proposed name
// accepted with Return in the folder the chooser opens, the question that
// names the folder answered "Export Over It". The export is rewritten where
// it was, the row and the upload its form received are there byte for
// byte, and no export lies inside the other.
TEST_F(FilesByHandTest, ExportingAgainToTheSamePlaceGoesOverTheFirstAndKeepsWhatItsFormReceived)
{
    act("qvt_add", {"email"});
    const std::string project = saveWithKeys("Contact.qv");
    frame()->setPanelResponder(nullptr);
    const std::string place = fs::path(project).parent_path().string();
    const std::string exported = place + "/Contact_exported";
    const auto resultWindow = [&]() {
        return frame()->resultWindows()->resultWindow(qvwindows::ResultKind::PopUpExport);
    };

    // The chooser as it opens, answered by `answer` (Return on the proposed
    // name, unless told otherwise).
    const auto pressReturn = [](GtkWidget*) { pressKey("Return"); };
    const auto exportByHand = [&](const std::string& picture,
                                  const std::function<void(GtkWidget*)>& answer) {
        GtkWidget* chooser = nullptr;
        gpointer up = nullptr;
        bool enterIgnored = false;
        std::string shownFolder;
        std::string shownName;
        StepsInLoops steps({
            [&]() { return nextChooser(chooser, up); },
            StepsInLoops::pause(),
            [&]() {
                shownFolder = chooserFolder(chooser);
                shownName = chooserName(chooser);
                screenshotIfAsked(picture);
                answer(chooser);
                return true;
            },
            goneAfterEnter(up, enterIgnored),
        });
        ASSERT_NO_FATAL_FAILURE(manualExportThrough(steps, up));
        EXPECT_FALSE(enterIgnored) << "Return did not accept the proposed name";
        EXPECT_EQ(place, shownFolder);
        // Once it has read the folder, the name field completes the name
        // of the earlier export's folder there with a slash, at a moment of
        // its own: Return accepts either.
        EXPECT_THAT(shownName, testing::AnyOf("Contact_exported", "Contact_exported/"));
    };

    ASSERT_NO_FATAL_FAILURE(exportByHand("export-first", pressReturn));
    ASSERT_TRUE(runUntil([&]() { return resultWindow() && resultWindow()->IsShown(); }));
    const std::string form = exported + "/Contact";
    const std::string page = qvtest::readFile(form + "/Contact.html");
    std::string storage;
    for (const auto& entry : fs::directory_iterator(form))
        if (entry.path().filename().string().rfind("storage-", 0) == 0)
            storage = entry.path().string();
    ASSERT_FALSE(storage.empty());
    const std::vector<std::string> firstNames = qvfiles::listNames(exported);
    ASSERT_NO_FATAL_FAILURE(closeByItsBox(resultWindow()));

    // Visitors used the form on the server where the folder is served.
    const std::string row = "\"Email\"\r\n\"ann@example.org\"\r\n";
    std::string upload = "\x89PNG\r\n\x1a\n";
    upload += std::string("\0\xff upload", 9);
    const std::string rows = storage + "/csv/form-results.csv";
    const std::string uploaded = storage + "/files/20261217-101500-0123456789abcdef.bin";
    qvtest::writeFile(rows, row);
    qvtest::writeFile(uploaded, upload);

    // The form changed and saved, then exported again the same way.
    act("qvt_add", {"url"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); })) << frame()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(exportByHand("export-again", pressReturn));

    qvdesktop::AlertSheet* question = mainWindowAlert();
    ASSERT_NE(nullptr, question);
    wxString said = question->messageText();
    said.Replace("\n", " ");
    EXPECT_THAT(said.utf8_string(), testing::HasSubstr("\"Contact_exported\""));
    EXPECT_THAT(said.utf8_string(), testing::HasSubstr(place));
    screenshotIfAsked("export-over-question");
    wxButton* over = question->button(qvapp::AlertDefault);
    ASSERT_NE(nullptr, over);
    EXPECT_EQ(wxString("Export Over It"), over->GetLabel());
    personsPause();
    ASSERT_NO_FATAL_FAILURE(
        clickUntil(over, [&]() { return resultWindow() && resultWindow()->IsShown(); }));
    screenshotIfAsked("export-over-finished");

    EXPECT_NE(page, qvtest::readFile(form + "/Contact.html")) << "the export was not rewritten";
    EXPECT_TRUE(row == qvtest::readFile(rows));
    EXPECT_TRUE(upload == qvtest::readFile(uploaded));
    EXPECT_FALSE(fs::exists(exported + "/Contact_exported"));
    EXPECT_FALSE(fs::exists(form + "/Contact_exported"));
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(place))
        if (entry.path().filename().string().rfind("Contact_exported", 0) == 0)
            beside.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"Contact_exported"}, beside);

    // The chooser led into the earlier export (as a double click on it
    // does), the name field emptied there and Return: that folder is
    // chosen, and the export goes over it once more, not into it.
    ASSERT_NO_FATAL_FAILURE(closeByItsBox(resultWindow()));
    act("qvt_add", {"tel"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); })) << frame()->GetTitle().utf8_string();
    const std::string secondPage = qvtest::readFile(form + "/Contact.html");
    bool ledIn = false;
    ASSERT_NO_FATAL_FAILURE(exportByHand("export-from-inside", [&](GtkWidget* chooser) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), exported.c_str());
        ledIn = runUntil([&]() { return chooserFolder(chooser) == exported; });
        personsPause();
        pressKey("ctrl+a");
        pressKey("BackSpace");
        personsPause();
        pressKey("Return");
    }));
    EXPECT_TRUE(ledIn);
    question = mainWindowAlert();
    ASSERT_NE(nullptr, question);
    personsPause();
    ASSERT_NO_FATAL_FAILURE(clickUntil(question->button(qvapp::AlertDefault), [&]() {
        return resultWindow() && resultWindow()->IsShown();
    }));
    EXPECT_NE(secondPage, qvtest::readFile(form + "/Contact.html"));
    EXPECT_TRUE(upload == qvtest::readFile(uploaded));
    EXPECT_EQ(firstNames, qvfiles::listNames(exported));

    // A file in the earlier export's own folders that cannot be deleted
    // (the web server's): once more the same way, the person is told in a
    // window what is left and where, and no window says the export was
    // successful.
    ASSERT_NO_FATAL_FAILURE(closeByItsBox(resultWindow()));
    qvtest::writeFile(form + "/qvapp/inc/session.dat", "the web server's");
    std::optional<qvtest::Immutable> stuck;
    stuck.emplace(form + "/qvapp/inc/session.dat");
    ASSERT_TRUE(stuck->set());
    act("qvt_add", {"number"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); })) << frame()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(exportByHand("export-leftover", pressReturn));
    question = mainWindowAlert();
    ASSERT_NE(nullptr, question);
    personsPause();
    ASSERT_NO_FATAL_FAILURE(clickUntil(question->button(qvapp::AlertDefault), [&]() {
        qvdesktop::AlertSheet* alert = frame()->currentAlert();
        return alert != nullptr && alert != question;
    }));
    qvdesktop::AlertSheet* told = mainWindowAlert();
    ASSERT_NE(nullptr, told);
    said = told->messageText() + " " + told->informativeText();
    said.Replace("\n", " ");
    screenshotIfAsked("export-leftover-told");
    EXPECT_THAT(said.utf8_string(), testing::HasSubstr("could not all be deleted"));
    EXPECT_THAT(said.utf8_string(), testing::HasSubstr("\"" + exported + "."));
    EXPECT_FALSE(resultWindow()->IsShown());
    personsPause();
    ASSERT_NO_FATAL_FAILURE(clickUntil(told->button(qvapp::AlertDefault),
                                       [&]() { return frame()->currentAlert() == nullptr; }));
    EXPECT_FALSE(resultWindow()->IsShown());
    stuck.reset();
}

// Projects whose form, settings or field numbering cannot be read, opened
// through the File menu and the toolkit's chooser while a project is open:
// each is refused with the reason, the open project stays, and the save
// made next goes to the open project, never over the damaged file.
TEST_F(FilesByHandTest, ADamagedProjectIsRefusedAndNeverWrittenOver)
{
    act("qvt_add", {"email"});
    const std::string good = saveWithKeys("Good.qv");
    ASSERT_TRUE(fs::is_regular_file(good));
    // The toolkit's own chooser from here on.
    frame()->setPanelResponder(nullptr);

    const struct {
        const char* file;
        const char* member;
        const char* bytes;
        const char* said;
    } damages[] = {
        {"Junk form.qv", "container.data", "\x89PNG\r\n<<not a form>>",
         "its form could not be read"},
        {"No form.qv", "container.data", nullptr, "its form could not be read"},
        {"Junk settings.qv", "settings.json", "{\"general_settings\": {",
         "its settings could not be read"},
        {"Junk counters.qv", "counters.data", "#!junk",
         "the numbering of its fields could not be read"},
    };
    std::map<std::string, std::string> before;
    for (const auto& damage : damages) {
        const std::string path = tmp.file(damage.file);
        ASSERT_TRUE(qvtest::archiveCopyWithMember(good, path, damage.member, damage.bytes,
                                                  tmp.file("scratch")));
        before[path] = qvtest::readFile(path);

        ASSERT_NO_FATAL_FAILURE(openWithChooser(path));
        ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() != nullptr; })) << damage.file;
        qvdesktop::AlertSheet* alert = frame()->currentAlert();
        // As read, whatever the lines the alert breaks it into.
        wxString said = alert->messageText();
        said.Replace("\n", " ");
        EXPECT_THAT(said.utf8_string(), testing::HasSubstr(damage.said));
        EXPECT_THAT(said.utf8_string(), testing::HasSubstr(damage.file));
        wxString picture = wxString::FromUTF8(damage.file).BeforeLast('.').Lower();
        picture.Replace(" ", "-");
        screenshotIfAsked("open-refused-" + picture.utf8_string());
        wxButton* ok = alert->button(qvapp::AlertDefault);
        ASSERT_NE(nullptr, ok);
        personsPause();
        click(ok);
        ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
        EXPECT_TRUE(frame()->GetTitle().StartsWith("Good.qv")) << frame()->GetTitle().utf8_string();
        ASSERT_NO_FATAL_FAILURE(startEditing());
    }

    // An edit and Ctrl+S: the open project is saved, no damaged file is.
    act("qvt_add", {"url"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); })) << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(frame()->GetTitle().StartsWith("Good.qv")) << frame()->GetTitle().utf8_string();
    for (const auto& [path, bytes] : before)
        EXPECT_TRUE(bytes == qvtest::readFile(path)) << path << " was written over";
    screenshotIfAsked("open-refused-then-saved");
}

// "Don't Save" for the form on screen, then a project that cannot be opened:
// the form stays, with its fields, its edited mark and its undo history, for
// an untitled form and for a saved one edited since.
TEST_F(FilesByHandTest, ARefusedOpenAfterDontSaveLeavesTheFormAsItWas)
{
    const std::string junk = tmp.file("Junk form.qv");
    ASSERT_TRUE(qvtest::archiveCopyWithMember(
        QUORVEL_BUILD_RESOURCES "/Templates/en/Contact Form.qv", junk, "container.data",
        "\x89PNG<<not a form>>", tmp.file("scratch")));
    const std::string junkBytes = qvtest::readFile(junk);
    frame()->setPanelResponder(nullptr);

    for (const char* type : {"text", "email", "url"})
        act("qvt_add", {type});
    ASSERT_TRUE(runUntil([&]() { return fieldCount() == "3"; }));
    // A label typed by hand into the last field's properties.
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props [data-key=\"label\"]"));
    personsPause();
    pressKey("End");
    typeAsAPerson(" of the shop");
    ASSERT_TRUE(runUntil([&]() {
        return page().call("qvt_property", {"label"}) == "Website of the shop" && titleMarked();
    }));

    struct Case {
        const char* what;
        const char* title;
        std::string count;
    };
    for (const Case& c :
         {Case{"untitled", "*new form", "3"}, Case{"saved and edited", "*Good.qv", "4"}}) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "saved and edited") {
            const std::string good = saveWithKeys("Good.qv");
            frame()->setPanelResponder(nullptr);
            ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
            act("qvt_add", {"tel"});
            ASSERT_TRUE(runUntil([&]() { return fieldCount() == "4" && titleMarked(); }));
        }
        const std::string label = page().call("qvt_property", {"label"}).utf8_string();
        ASSERT_NO_FATAL_FAILURE(openWithoutSaving(junk));
        ASSERT_NO_FATAL_FAILURE(refusalAnswered("Junk form.qv"));
        personsPause();

        EXPECT_EQ(c.count, fieldCount());
        EXPECT_TRUE(frame()->GetTitle().StartsWith(c.title)) << frame()->GetTitle().utf8_string();
        EXPECT_EQ(label, page().call("qvt_property", {"label"}).utf8_string());
        EXPECT_TRUE(frame()->GetMenuBar()->IsEnabled(wxID_UNDO));
        screenshotIfAsked(std::string("open-refused-form-kept-") +
                          (c.count == "3" ? "untitled" : "saved"));
        EXPECT_EQ(junkBytes, qvtest::readFile(junk));
    }

    // The undo history is the one the person made: the last field goes.
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+z"));
    EXPECT_TRUE(runUntil([&]() { return fieldCount() == "3"; })) << fieldCount();
}

// The save dialog of a new form opens in the documents folder with the
// form's name, never in the folder the application was started from; after
// a save, where that save went.
TEST_F(FilesByHandTest, TheSaveDialogOfANewFormProposesItsNameInTheDocumentsFolder)
{
    const std::string documents = tmp.file("My Documents");
    fs::create_directories(documents);
    // The desktop's user folders name it, as xdg-user-dirs writes them.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(nullptr, config);
    qvtest::writeFile(std::string(config) + "/user-dirs.dirs",
                      "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n");
    ASSERT_EQ(documents, qvdesktop::documentsFolder());
    frame()->setPanelResponder(nullptr);

    act("qvt_add", {"email"});
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("formName"), "Orders"));
    ASSERT_NO_FATAL_FAILURE(closeSettings());

    // Ctrl+S: what the dialog shows, then the name typed with a folder.
    const std::string forms = tmp.file("forms");
    fs::create_directories(forms);
    // The toolkit's name field, once it has read a folder, completes the
    // name of the only file in it, at a moment of its own: with Orders.qv
    // alone in the folder it wrote that name into the nameless form's
    // dialog, before the test read it or between the keys typed. A second
    // file leaves it nothing to complete.
    qvtest::writeFile(forms + "/Archive.qv", "kept\n");
    const auto saveDialog = [&](std::string& folder, std::string& name, const std::string& typed) {
        GtkWidget* chooser = nullptr;
        gpointer up = nullptr;
        bool enterIgnored = false;
        StepsInLoops save({
            [&]() { return nextChooser(chooser, up); },
            StepsInLoops::pause(),
            [&]() {
                folder = chooserFolder(chooser);
                name = chooserName(chooser);
                screenshotIfAsked("save-dialog-new-form-" + std::to_string(name.size()));
                pressKey("ctrl+a");
                typeAsAPerson(typed);
                pressKey("Return");
                return true;
            },
            goneAfterEnter(up, enterIgnored),
        });
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
        ASSERT_TRUE(runThroughDialogs([&]() { return save.done() && up == nullptr; }));
        ASSERT_FALSE(enterIgnored);
    };
    std::string folder;
    std::string name;
    ASSERT_NO_FATAL_FAILURE(saveDialog(folder, name, forms + "/Orders.qv"));
    EXPECT_EQ(documents, folder);
    EXPECT_EQ("Orders.qv", name);
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Orders.qv"); }));

    // A new form, nameless: the dialog opens where the last save went.
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+n"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("new form"); }));
    ASSERT_NO_FATAL_FAILURE(startEditing());
    act("qvt_add", {"text"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    // Already in the folder it opens in, a person types the name alone.
    ASSERT_NO_FATAL_FAILURE(saveDialog(folder, name, "Second.qv"));
    EXPECT_EQ(forms, folder);
    EXPECT_EQ("", name);
    EXPECT_TRUE(fs::is_regular_file(forms + "/Second.qv"));
}

TEST_F(FilesByHandTest, PreviewPressedTwiceOnTheNoticeStartsOnePreview)
{
    // The desktop's opener of the default browser notes each start.
    const std::string bin = tmp.file("bin");
    const std::string starts = tmp.file("starts.txt");
    fs::create_directories(bin);
    {
        std::ofstream opener(bin + "/xdg-open");
        opener << "#!/bin/sh\necho \"$1\" >> \"" << starts << "\"\n";
    }
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    qvtest::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));

    // A form big enough that the page takes a while to write its preview;
    // the page counts how often it is asked.
    act("qvt_add", {"email"});
    ASSERT_EQ("slow",
              page().run("(function () { var write = window.js_get_preview_html;"
                         " window.previewsAsked = 0;"
                         " window.js_get_preview_html = function () {"
                         " window.previewsAsked += 1; var end = Date.now() + 1500;"
                         " while (Date.now() < end) {} return write.apply(this, arguments); };"
                         " return 'slow'; })()"));

    // Preview -> Default Browser, with the pointer: the notice.
    qvwindows::PreferencesControl* prefs = controller().preferences();
    ASSERT_NE(nullptr, prefs);
    ASSERT_TRUE(chooseFromMenuBar(frame(), {"Preview", "Default Browser"}));
    ASSERT_TRUE(runUntil([&]() { return prefs->previewNoticeUp(); }));
    wxButton* preview = nullptr;
    ASSERT_TRUE(runUntil([&]() { return (preview = shownButton("Preview")) != nullptr; }));
    ASSERT_TRUE(waitUntilOnScreen(preview));
    screenshotIfAsked("preview-notice");

    // Its Preview pressed, and pressed again as nothing seems to happen.
    const wxRect rect = preview->GetScreenRect();
    xdotool({"mousemove", "--sync", std::to_string(rect.x + rect.width / 2),
             std::to_string(rect.y + rect.height / 2)});
    ASSERT_TRUE(runUntil([&]() {
        return (gtk_widget_get_state_flags(preview->GetHandle()) & GTK_STATE_FLAG_PRELIGHT) != 0;
    }));
    personsPause();
    xdotool({"click", "--repeat", "2", "--delay", "450", "1"});
    ASSERT_TRUE(runUntil([&]() { return !prefs->previewNoticeUp() && fs::exists(starts); }));
    // Long enough for a second preview to have been written and opened.
    for (int i = 0; i < 10; ++i)
        personsPause();
    EXPECT_EQ("1", page().run("String(window.previewsAsked)").utf8_string());
    std::ifstream in(starts);
    int opened = 0;
    for (std::string line; std::getline(in, line);)
        ++opened;
    EXPECT_EQ(1, opened);
}

} // namespace
