// Another start of the application handing a project over while the person
// is in the middle of a command (the export panel, the question about
// exporting over an earlier export, the notice to save first, Save As), and
// a project dropped on the main window: the command acts on the project it
// was asked for, and what was handed over opens only after it.

#include "FilesByHand.h"

namespace {

// Another start handing a project over while the person answers the Export
// Files panel: the export writes the project the panel was asked for, into
// the folder chosen for it, and the project handed over opens only after.
TEST_F(FilesByHandTest, AnotherStartWaitsForTheExportPanel)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
    const std::string forms = tmp.file("forms");
    ASSERT_NO_FATAL_FAILURE(goodSavedIn(forms));
    act("qvt_add", {"text"});
    pickProject(forms + "/Contact.qv");
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+shift+s"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Contact.qv"); }))
        << frame()->GetTitle().utf8_string();
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    frame()->setPanelResponder(nullptr);

    GtkWidget* chooser = nullptr;
    gpointer up = nullptr;
    bool enterIgnored = false;
    std::string proposed;
    std::unique_ptr<qvguitest::ProgramProcess> later;
    wxString titleMeanwhile;
    StepsInLoops exportTo({
        [&]() { return nextChooser(chooser, up); },
        StepsInLoops::pause(),
        [&]() {
            proposed = chooserName(chooser);
            // From another folder, a start naming the other project.
            later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE, {"forms/Good.qv"}, tmp.path(),
                                               tmp.file("later.txt"));
            return true;
        },
        [&]() { return later->poll() && handOver.handOvers == 1; },
        StepsInLoops::pause(),
        [&]() {
            titleMeanwhile = frame()->GetTitle();
            screenshotIfAsked("export-panel-after-another-start");
            pressKey("ctrl+a");
            typeAsAPerson(forms + "/" + proposed);
            pressKey("Return");
            return true;
        },
        goneAfterEnter(up, enterIgnored),
    });
    ASSERT_NO_FATAL_FAILURE(manualExportThrough(exportTo, up));
    ASSERT_FALSE(enterIgnored);
    EXPECT_EQ(0, later->status()) << later->errors();
    EXPECT_EQ("Contact_exported", proposed);
    EXPECT_TRUE(titleMeanwhile.StartsWith("Contact.qv")) << titleMeanwhile.utf8_string();
    const std::string exported = forms + "/Contact_exported";
    ASSERT_TRUE(runUntil([&]() { return fs::is_regular_file(exported + "/Contact.php"); }));
    EXPECT_FALSE(fs::exists(exported + "/Good_exported"));
    EXPECT_FALSE(fs::exists(exported + "/Good.php"));
    // Then the project handed over opens.
    EXPECT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Good.qv"); }))
        << frame()->GetTitle().utf8_string();
    screenshotIfAsked("export-then-the-project-handed-over");
    handOver.unwire();
}

// A project file dragged from another window (as from a file manager) and
// dropped on the form's canvas at a person's pace opens it: after the save
// question when there is work pending (Cancel there keeps the project that
// is open), at once with nothing changed.
TEST_F(FilesByHandTest, AProjectDroppedOnTheWindowOpensIt)
{
    const std::string forms = tmp.file("forms");
    ASSERT_NO_FATAL_FAILURE(goodSavedIn(forms));
    fs::copy_file(forms + "/Good.qv", forms + "/Dropped.qv");
    act("qvt_add", {"text"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));

    for (const int answer : {qvapp::AlertOther, qvapp::AlertAlternate}) {
        ASSERT_NO_FATAL_FAILURE(dropOnTheCanvas(forms + "/Dropped.qv"));
        qvdesktop::AlertSheet* question = saveQuestion();
        ASSERT_NE(nullptr, question);
        screenshotIfAsked("drop-save-question");
        personsPause();
        click(question->button(answer));
        ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
        if (answer == qvapp::AlertOther) {
            liveFor(1000);
            EXPECT_TRUE(frame()->GetTitle().StartsWith("*Good.qv"))
                << frame()->GetTitle().utf8_string();
        }
    }
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Dropped.qv"); }))
        << frame()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(startEditing());
    screenshotIfAsked("drop-opened");

    // Nothing changed: the next one opens at once.
    ASSERT_NO_FATAL_FAILURE(dropOnTheCanvas(forms + "/Good.qv"));
    EXPECT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Good.qv"); }))
        << frame()->GetTitle().utf8_string();
    EXPECT_EQ(nullptr, frame()->currentAlert());
}

// Where another start comes in an export the person confirmed: while the
// question about exporting over an earlier export is up (answered Export
// Over It), or while the notice that the form must be saved first is up
// (answered Save, which saves and then opens the Export Files panel).
enum class Gap { ExportOverQuestion, SaveFirstNotice };
struct ExportCase {
    const char* name;
    const char* item; // of File > Export
    const char* page; // a file the export writes, in its export folder
    Gap gap;
};
const ExportCase kExportCases[] = {
    {"IFrameOverQuestion", "iFrame Export...", "Contact/Contact.html", Gap::ExportOverQuestion},
    {"ManualOverQuestion", "Manual Server Setup...", "Contact.php", Gap::ExportOverQuestion},
    {"IFrameSaveFirst", "iFrame Export...", "Contact/Contact.html", Gap::SaveFirstNotice},
    {"ManualSaveFirst", "Manual Server Setup...", "Contact.php", Gap::SaveFirstNotice},
};

class ExportWithAnotherStartTest : public FilesByHandTest,
                                   public testing::WithParamInterface<ExportCase> {};

// Contact.qv open (Good.qv saved beside it before), another start naming
// Good.qv comes in the gap of the case, and the person answers as they meant
// to: Contact is exported where they chose, and only then does Good.qv open.
TEST_P(ExportWithAnotherStartTest, TheConfirmedExportIsOfItsProjectAndTheHandOverComesAfter)
{
    const ExportCase& c = GetParam();
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
    const std::string forms = tmp.file("forms");
    ASSERT_NO_FATAL_FAILURE(goodSavedIn(forms));
    fs::copy_file(forms + "/Good.qv", forms + "/Contact.qv");
    ASSERT_NO_FATAL_FAILURE(openProjectFromTheKeyboard(forms + "/Contact.qv", "Contact.qv"));
    frame()->setPanelResponder(nullptr);
    const std::string exported = forms + "/Contact_exported";
    if (c.gap == Gap::ExportOverQuestion) {
        // An earlier export beside the project.
        fs::create_directories(exported + "/Contact");
        qvtest::writeFile(exported + "/Contact/earlier.txt", "earlier");
    } else {
        act("qvt_add", {"url"});
        ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    }
    ASSERT_TRUE(runUntil([&]() { return c.gap == Gap::SaveFirstNotice || !titleMarked(); }));

    std::unique_ptr<qvguitest::ProgramProcess> later;
    wxString titleMeanwhile;
    // From another folder, a start naming the other project; the title
    // stays meanwhile.
    const auto anotherStart = [&]() {
        later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE, {"forms/Good.qv"}, tmp.path(),
                                           tmp.file("later.txt"));
        EXPECT_EQ(0, later->finish()) << later->errors();
        EXPECT_TRUE(runUntil([&]() { return handOver.handOvers == 1; }));
        liveFor(1000);
        titleMeanwhile = frame()->GetTitle();
    };

    GtkWidget* chooser = nullptr;
    gpointer up = nullptr;
    bool enterIgnored = false;
    StepsInLoops exportTo({
        [&]() { return nextChooser(chooser, up); },
        StepsInLoops::pause(),
        [&]() {
            screenshotIfAsked(std::string("export-") + c.name + "-panel");
            pressKey("Return");
            return true;
        },
        goneAfterEnter(up, enterIgnored),
    });
    ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Export", c.item}));
    if (c.gap == Gap::SaveFirstNotice) {
        wxButton* save = nullptr;
        ASSERT_TRUE(runUntil([&]() { return (save = shownButton("Save")) != nullptr; }))
            << "no notice that the form must be saved first";
        ASSERT_NO_FATAL_FAILURE(anotherStart());
        screenshotIfAsked(std::string("export-") + c.name + "-notice-after-another-start");
        personsPause();
        click(save);
    }
    ASSERT_TRUE(runThroughDialogs([&]() {
        if (wxButton* go = shownButton("Continue"); go && up == nullptr && !exportTo.done()) {
            personsPause();
            click(go);
        }
        return exportTo.done() && up == nullptr;
    }));
    ASSERT_FALSE(enterIgnored);
    if (c.gap == Gap::ExportOverQuestion) {
        qvdesktop::AlertSheet* question = mainWindowAlert();
        ASSERT_NE(nullptr, question);
        ASSERT_EQ(wxString("Export Over It"), question->button(qvapp::AlertDefault)->GetLabel());
        ASSERT_NO_FATAL_FAILURE(anotherStart());
        screenshotIfAsked(std::string("export-") + c.name + "-question-after-another-start");
        personsPause();
        click(question->button(qvapp::AlertDefault));
    }
    EXPECT_TRUE(titleMeanwhile.StartsWith("Contact.qv") || titleMeanwhile.StartsWith("*Contact.qv"))
        << titleMeanwhile.utf8_string();

    // Contact is exported where the person chose, and nothing of Good.
    ASSERT_TRUE(runUntil([&]() { return fs::is_regular_file(exported + "/" + c.page); }))
        << "Contact was not exported; the title reads " << frame()->GetTitle().utf8_string();
    EXPECT_FALSE(fs::exists(forms + "/Good_exported"));
    EXPECT_FALSE(fs::exists(exported + "/Good"));
    // Then the project handed over opens.
    EXPECT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Good.qv"); }))
        << frame()->GetTitle().utf8_string();
    screenshotIfAsked(std::string("export-") + c.name + "-then-the-hand-over");
    handOver.unwire();
}

INSTANTIATE_TEST_SUITE_P(ByHand, ExportWithAnotherStartTest, testing::ValuesIn(kExportCases),
                         [](const testing::TestParamInfo<ExportCase>& param) {
                             return std::string(param.param.name);
                         });

// Another start while the person answers the Save As panel: the project is
// saved under the name chosen, and the project handed over opens after,
// without a question about the project just saved.
TEST_F(FilesByHandTest, AnotherStartWaitsForSaveAs)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
    const std::string forms = tmp.file("forms");
    ASSERT_NO_FATAL_FAILURE(goodSavedIn(forms));
    act("qvt_add", {"text"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    frame()->setPanelResponder(nullptr);

    GtkWidget* chooser = nullptr;
    gpointer up = nullptr;
    bool enterIgnored = false;
    std::unique_ptr<qvguitest::ProgramProcess> later;
    StepsInLoops saveAs({
        [&]() { return nextChooser(chooser, up); },
        StepsInLoops::pause(),
        [&]() {
            later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE, {"forms/Good.qv"}, tmp.path(),
                                               tmp.file("later.txt"));
            return true;
        },
        [&]() { return later->poll() && handOver.handOvers == 1; },
        StepsInLoops::pause(),
        [&]() {
            pressKey("ctrl+a");
            typeAsAPerson(forms + "/Copy.qv");
            pressKey("Return");
            return true;
        },
        goneAfterEnter(up, enterIgnored),
    });
    ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Save As..."}));
    ASSERT_TRUE(runThroughDialogs([&]() { return saveAs.done() && up == nullptr; }));
    ASSERT_FALSE(enterIgnored);
    bool asked = false;
    EXPECT_TRUE(runUntil([&]() {
        asked = asked || frame()->currentAlert() != nullptr;
        return frame()->GetTitle().StartsWith("Good.qv");
    })) << frame()->GetTitle().utf8_string();
    EXPECT_FALSE(asked) << "a question came about the project just saved";
    EXPECT_TRUE(fs::is_regular_file(forms + "/Copy.qv"));
    screenshotIfAsked("save-as-then-the-hand-over");
    handOver.unwire();
}

// A second start naming several files: each is taken in turn, the next
// once the person has answered what the one before asked; of two projects
// the first opens, and then the person is told the other did not.
TEST_F(FilesByHandTest, AnotherStartNamingSeveralFilesTakesEachInTurn)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
    const std::string forms = tmp.file("forms");
    ASSERT_NO_FATAL_FAILURE(goodSavedIn(forms));
    fs::copy_file(forms + "/Good.qv", forms + "/Other.qv");
    std::ofstream(tmp.file("Broken.qvt")) << "not a theme package";
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+n"));
    ASSERT_TRUE(runUntil([&]() { return !frame()->GetTitle().StartsWith("Good.qv"); }));
    ASSERT_NO_FATAL_FAILURE(startEditing());
    const wxString untitled = frame()->GetTitle();
    personsPause();

    const auto later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE,
                                                  {"Broken.qvt", "forms/Good.qv", "forms/Other.qv"},
                                                  tmp.path(), tmp.file("later.txt"));
    ASSERT_EQ(0, later->finish()) << later->errors();
    ASSERT_TRUE(runUntil([&]() { return handOver.handOvers == 1; }));

    // Read and answered one after the other: the theme's, and once Good.qv
    // has opened, what became of the projects.
    const std::vector<std::string> told = {"The theme is corrupted",
                                           "One project is open at a time: \"Good.qv\" is opened",
                                           "Other.qv"};
    for (const std::vector<std::string>& said :
         {std::vector<std::string>{told[0]}, std::vector<std::string>{told[1], told[2]}}) {
        ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() != nullptr; })) << said.front();
        qvdesktop::AlertSheet* alert = frame()->currentAlert();
        ASSERT_TRUE(waitUntilOnScreen(alert));
        wxString text = alert->messageText();
        text.Replace("\n", " ");
        for (const std::string& part : said)
            EXPECT_THAT(text.utf8_string(), testing::HasSubstr(part));
        // Nothing is told of a project before it has opened.
        EXPECT_EQ(said.front() == told[0], frame()->GetTitle() == untitled)
            << frame()->GetTitle().utf8_string();
        screenshotIfAsked("several-files-" + said.front().substr(0, 10));
        // The next alert may take the place the answered one had.
        const wxString answered = alert->messageText();
        personsPause();
        click(alert->button(qvapp::AlertDefault));
        ASSERT_TRUE(runUntil([&]() {
            return frame()->currentAlert() == nullptr ||
                   frame()->currentAlert()->messageText() != answered;
        }));
    }
    EXPECT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Good.qv"); }))
        << frame()->GetTitle().utf8_string();
    personsPause();
    EXPECT_EQ(nullptr, frame()->currentAlert());
    handOver.unwire();
}

} // namespace
