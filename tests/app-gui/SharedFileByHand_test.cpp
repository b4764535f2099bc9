// One project file in two hands, as two people meet it: this application
// (profile A, in the test's process) and the quorvel executable started
// with a profile of its own (B: its own data, settings store, cache and
// runtime folders) on the same display, both with the shared file open, each
// adding a field with the pointer and saving with Ctrl+S. Whichever saves
// later is asked before the other's save is written over; Cancel writes
// nothing and leaves the project marked; Save As... writes elsewhere. And the
// same question on the other ways to a save: quitting, and a second start
// handing another project over, where Save Over It writes and the opening
// goes on.

#include "ByHand.h"
#include "Sheet.h"

#include <filesystem>
#include <sstream>

using namespace appguitest;
namespace fs = std::filesystem;

namespace {

const wxString kChangedQuestion = "\"Orders.qv\" was changed by another program or person since "
                                  "you opened or last saved it here.";

// The form a project file holds.
std::string formIn(const std::string& project)
{
    std::string form;
    EXPECT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "container.data"}, "", form))
        << project;
    return form;
}

// How many fields of a kind (the palette's "data-type") a form holds.
size_t fieldsOf(const std::string& form, const std::string& type)
{
    const std::string mark = "\"qv-field qv-type-" + type;
    size_t n = 0;
    for (size_t at = form.find(mark); at != std::string::npos; at = form.find(mark, at + 1))
        ++n;
    return n;
}

class SharedFileByHandTest : public ByHandTest {
protected:
    std::string shared(const std::string& name) const { return tmp.file("shared/" + name); }
    std::string orders() const { return shared("Orders.qv"); }
    // The project file's bytes: what a save wrote there, to the last byte.
    std::string ordersNow() const { return qvtest::readFile(orders()); }

    // This person's form, a text field added, saved with Ctrl+S as the
    // shared Orders.qv.
    void firstSaved()
    {
        fs::create_directories(tmp.file("shared"));
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
        ASSERT_NO_FATAL_FAILURE(add("text"));
        pickProject(orders());
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
        ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Orders.qv"); }))
            << frame()->GetTitle().utf8_string();
    }

    // The other person's application: the executable with profile B,
    // started in the shared folder with the project's name, as a file
    // manager starts it; its window once titled after the project.
    void startTheOther()
    {
        for (const char* name : {"cache", "data", "config", "run"})
            fs::create_directories(tmp.file(std::string("B/") + name));
        fs::permissions(tmp.file("B/run"), fs::perms::owner_all, fs::perm_options::replace);
        qvguitest::ProgramProcess::Options options;
        options.workingDir = tmp.file("shared");
        options.environment = {{"XDG_CACHE_HOME", tmp.file("B/cache")},
                               {"XDG_DATA_HOME", tmp.file("B/data")},
                               {"XDG_CONFIG_HOME", tmp.file("B/config")},
                               {"XDG_RUNTIME_DIR", tmp.file("B/run")}};
        options.removed = {"QUORVEL_RESOURCES", "QUORVEL_VERBOSE"};
        options.output = tmp.file("other.txt");
        other = std::make_unique<qvguitest::ProgramProcess>(
            std::vector<std::string>{QUORVEL_EXECUTABLE, "--verbose", "Orders.qv"}, options);
        ASSERT_TRUE(otherTitled("^Orders\\.qv - ")) << other->errors();
        otherWindow = found;
        liveFor(1500); // the person looks at it
    }

    // Whether a shown window of the other application has a title matching
    // `pattern` (the last found in `found`).
    bool otherTitled(const std::string& pattern)
    {
        return runUntil([&]() {
            std::string out;
            wxMilliSleep(100);
            if (qvtest::runProgram("xdotool",
                                   {"search", "--all", "--onlyvisible", "--pid",
                                    std::to_string(other->pid()), "--name", pattern},
                                   "", out) != 0)
                return false;
            found = std::stoul(out);
            return true;
        });
    }

    // The shown windows of the other application.
    size_t otherWindowsShown()
    {
        std::string out;
        qvtest::runProgram(
            "xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(other->pid())},
            "", out);
        std::istringstream lines(out);
        size_t n = 0;
        for (std::string line; std::getline(lines, line);)
            n += !line.empty();
        return n;
    }

    // The other person adds a field of the kind with the pointer; done once
    // their title marks the edit.
    void otherAdds(const std::string& type)
    {
        ASSERT_NO_FATAL_FAILURE(toTheOther());
        const wxPoint item = windowOrigin(otherWindow) +
                             offsetInMainWindow(".qe-palette-item[data-type=\"" + type + "\"]");
        xdotool({"mousemove", "--sync", std::to_string(item.x), std::to_string(item.y)});
        personsPause();
        xdotool({"click", "1"});
        ASSERT_TRUE(otherTitled("^\\*Orders\\.qv - ")) << other->errors();
        liveFor(1000);
    }

    // The other person's window brought forward, as a click on it in the
    // desktop's task bar does: the two windows lie over each other.
    void toTheOther()
    {
        xdotool({"windowactivate", "--sync", std::to_string(otherWindow)});
        ASSERT_TRUE(runUntil([&]() { return !frame()->IsActive(); }));
        personsPause();
    }

    // A key the other person presses in their window, which has the keyboard.
    void keyInTheOther(const std::string& name)
    {
        personsPause();
        xdotool({"key", name});
    }

    // This person adds a field of the kind with the pointer.
    void add(const std::string& type)
    {
        ASSERT_NO_FATAL_FAILURE(
            clickInPage(".qe-palette-item[data-type=\"" + type + "\"]", "qvt_where"));
        ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
        personsPause();
    }

    // The question about the changed file, up on the main window.
    qvdesktop::AlertSheet* changedQuestion()
    {
        qvdesktop::AlertSheet* question = mainWindowAlert();
        if (question) {
            EXPECT_EQ(kChangedQuestion, question->messageText());
            EXPECT_NE(wxNOT_FOUND, question->informativeText().Find("Nothing has been saved yet"));
            EXPECT_EQ(wxString("Save Over It"), question->button(qvapp::AlertOther)->GetLabel());
            EXPECT_EQ(wxString("Cancel"), question->button(qvapp::AlertAlternate)->GetLabel());
            EXPECT_EQ(wxString("Save As..."), question->button(qvapp::AlertDefault)->GetLabel());
        }
        return question;
    }

    void answer(qvdesktop::AlertSheet* question, int code)
    {
        personsPause();
        click(question->button(code));
        ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() != question; }));
    }

    void TearDown() override
    {
        if (other) {
            other->kill(SIGTERM);
            other->wait();
        }
        ByHandTest::TearDown();
    }

    std::unique_ptr<qvguitest::ProgramProcess> other;
    unsigned long otherWindow = 0;
    unsigned long found = 0;
};

// The other person saves first; this one, whose copy is older, saves later.
TEST_F(SharedFileByHandTest, ThisWindowSavingLaterIsAskedCancelWritesNothingSaveAsWritesElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(firstSaved());
    ASSERT_NO_FATAL_FAILURE(startTheOther());

    // B adds a text field and saves.
    ASSERT_NO_FATAL_FAILURE(otherAdds("textarea"));
    const std::string first = ordersNow();
    keyInTheOther("ctrl+s");
    ASSERT_TRUE(otherTitled("^Orders\\.qv - ")) << other->errors();
    ASSERT_TRUE(ordersNow() != first) << "B's save wrote nothing\n" << other->errors();
    const std::string bSaved = ordersNow();
    ASSERT_EQ(1u, fieldsOf(formIn(orders()), "textarea")) << formIn(orders()) << other->errors();

    // A, whose copy is older, adds an email field and presses Ctrl+S.
    frame()->Raise();
    ASSERT_NO_FATAL_FAILURE(add("email"));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    qvdesktop::AlertSheet* question = changedQuestion();
    ASSERT_NE(nullptr, question);
    screenshotIfAsked("shared-file-question");
    EXPECT_TRUE(bSaved == ordersNow()) << "written over";

    // Cancel: nothing written, the project open and marked.
    ASSERT_NO_FATAL_FAILURE(answer(question, qvapp::AlertAlternate));
    liveFor(1000);
    EXPECT_TRUE(bSaved == ordersNow()) << "written over";
    EXPECT_TRUE(titleMarked()) << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(frame()->GetTitle().StartsWith("*Orders.qv")) << frame()->GetTitle().utf8_string();
    screenshotIfAsked("shared-file-cancelled");

    // Ctrl+S again, a while later: asked again; Save As... puts A's form in a
    // file of its own and leaves B's as B saved it.
    lookUpWhatToType();
    pickProject(shared("Orders by A.qv"));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    question = changedQuestion();
    ASSERT_NE(nullptr, question);
    ASSERT_NO_FATAL_FAILURE(answer(question, qvapp::AlertDefault));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Orders by A.qv"); }))
        << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(bSaved == ordersNow()) << "written over";
    const std::string mine = formIn(shared("Orders by A.qv"));
    EXPECT_EQ(1u, fieldsOf(mine, "email")) << mine;
    EXPECT_EQ(0u, fieldsOf(mine, "textarea")) << mine;
    EXPECT_FALSE(titleMarked());
}

// This one saves first; the other person, whose copy is older, saves later
// and is asked in their window.
TEST_F(SharedFileByHandTest,
       TheOtherWindowSavingLaterIsAskedCancelWritesNothingSaveAsWritesElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(firstSaved());
    ASSERT_NO_FATAL_FAILURE(startTheOther());

    // A adds an email field and saves: its own version, so no question.
    frame()->Raise();
    ASSERT_NO_FATAL_FAILURE(add("email"));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    EXPECT_EQ(nullptr, frame()->currentAlert());
    const std::string aSaved = ordersNow();
    ASSERT_EQ(1u, fieldsOf(formIn(orders()), "email"));

    // B, whose copy is older, adds a text field and presses Ctrl+S.
    const size_t shownBefore = otherWindowsShown();
    ASSERT_NO_FATAL_FAILURE(otherAdds("textarea"));
    keyInTheOther("ctrl+s");
    // The question comes up over B's window; nothing is written.
    ASSERT_TRUE(runUntil([&]() { return otherWindowsShown() > shownBefore; })) << other->errors();
    liveFor(1000);
    screenshotIfAsked("shared-file-question-in-the-other-window");
    EXPECT_TRUE(aSaved == ordersNow()) << "written over";
    EXPECT_TRUE(otherTitled("^\\*Orders\\.qv - "));

    // Escape is Cancel: nothing written, B's project still marked.
    keyInTheOther("Escape");
    ASSERT_TRUE(runUntil([&]() { return otherWindowsShown() == shownBefore; }));
    liveFor(1000);
    EXPECT_TRUE(aSaved == ordersNow()) << "written over";
    EXPECT_TRUE(otherTitled("^\\*Orders\\.qv - "));

    // Ctrl+S again: asked again; Enter is Save As..., whose dialog takes a
    // name of B's own.
    lookUpWhatToType();
    keyInTheOther("ctrl+s");
    ASSERT_TRUE(runUntil([&]() { return otherWindowsShown() > shownBefore; }));
    keyInTheOther("Return");
    ASSERT_TRUE(otherTitled("^Save$")) << other->errors();
    liveFor(1000);
    screenshotIfAsked("shared-file-save-as-in-the-other-window");
    keyInTheOther("ctrl+a");
    keysWhileLive({"type", "--delay", "90", "Orders by B.qv"});
    keyInTheOther("Return");
    ASSERT_TRUE(otherTitled("^Orders by B\\.qv - ")) << other->errors();
    EXPECT_TRUE(aSaved == ordersNow()) << "written over";
    const std::string theirs = formIn(shared("Orders by B.qv"));
    EXPECT_EQ(1u, fieldsOf(theirs, "textarea")) << theirs;
    EXPECT_EQ(0u, fieldsOf(theirs, "email")) << theirs;
}

// The other person saves the project under this window; the save asked by
// quitting, and the one asked by a second start handing another project
// over, meet the same question: Cancel keeps the application running with
// nothing written, Save Over It writes and the other project then opens.
TEST_F(SharedFileByHandTest, QuittingAndASecondStartMeetTheSameQuestion)
{
    HandOverWiring handOver;
    ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
    ASSERT_NO_FATAL_FAILURE(firstSaved());
    fs::copy_file(orders(), shared("Other.qv"));
    ASSERT_NO_FATAL_FAILURE(startTheOther());
    ASSERT_NO_FATAL_FAILURE(otherAdds("textarea"));
    keyInTheOther("ctrl+s");
    ASSERT_TRUE(otherTitled("^Orders\\.qv - ")) << other->errors();
    const std::string bSaved = ordersNow();

    frame()->Raise();
    ASSERT_NO_FATAL_FAILURE(add("email"));

    // Ctrl+Q: the save question, Save..., then the question about the file.
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+q"));
    qvdesktop::AlertSheet* saving = saveQuestion();
    ASSERT_NE(nullptr, saving);
    ASSERT_NO_FATAL_FAILURE(answer(saving, qvapp::AlertDefault));
    qvdesktop::AlertSheet* question = changedQuestion();
    ASSERT_NE(nullptr, question);
    screenshotIfAsked("shared-file-question-at-quit");
    ASSERT_NO_FATAL_FAILURE(answer(question, qvapp::AlertAlternate)); // Cancel
    liveFor(1000);
    EXPECT_EQ(0, terminations);
    EXPECT_FALSE(controller().isTerminationPending());
    EXPECT_TRUE(bSaved == ordersNow()) << "written over";
    EXPECT_TRUE(titleMarked());

    // A second start names the other project: the save question, Save...,
    // the question about the file, Save Over It; the form is written over
    // B's, and the other project opens.
    lookUpWhatToType();
    auto later = HandOverWiring::laterStart(QUORVEL_EXECUTABLE, {"Other.qv"}, tmp.file("shared"),
                                            tmp.file("later.txt"));
    ASSERT_EQ(0, later->finish()) << later->errors();
    ASSERT_TRUE(runUntil([&]() { return handOver.handOvers == 1; }));
    saving = saveQuestion();
    ASSERT_NE(nullptr, saving);
    ASSERT_NO_FATAL_FAILURE(answer(saving, qvapp::AlertDefault));
    question = changedQuestion();
    ASSERT_NE(nullptr, question);
    EXPECT_TRUE(bSaved == ordersNow()) << "written over";
    ASSERT_NO_FATAL_FAILURE(answer(question, qvapp::AlertOther)); // Save Over It
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Other.qv"); }))
        << frame()->GetTitle().utf8_string();
    const std::string mine = formIn(orders());
    EXPECT_EQ(1u, fieldsOf(mine, "email")) << mine;
    EXPECT_EQ(0u, fieldsOf(mine, "textarea")) << mine;
    EXPECT_EQ(0, terminations);
    handOver.unwire();
}

} // namespace
