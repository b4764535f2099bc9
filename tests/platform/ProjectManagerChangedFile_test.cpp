// A project file in two hands, over real files and real zip: a save never
// writes over a version of the file this window did not read or write
// without asking, whatever the other hand did to it (saved it, saved it
// while this one was writing, moved it away, deleted it, only touched it),
// and each answer to the question does what it says. Then the rule itself
// over generated orders of two writers' opens, edits and saves.

#include "ProjectManagerFixture.h"

#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include <sys/stat.h>
#include <utime.h>

using namespace pmplatform;

namespace {

using Args = std::vector<wxString>;

// What the form in a project file says: its container.data.
std::string formIn(const std::string& archive)
{
    return member(archive, "container.data");
}

// Another program or person saves the project: the same archive with
// another form in it, put in place as an editor does, through a rename.
void savedByAnotherHand(const std::string& archive, const std::string& form)
{
    const std::string unpacked = archive + ".other";
    fs::remove_all(unpacked);
    fs::create_directories(unpacked);
    std::string out;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-q", archive, "-d", unpacked}, "", out));
    writeFile(unpacked + "/container.data", form);
    const std::string made = archive + ".new";
    ASSERT_EQ(0,
              qvtest::runProgram(
                  "sh", {"-c", "cd \"$1\" && zip -q -r \"$2\" .", "zip", unpacked, made}, "", out));
    fs::rename(made, archive);
    fs::remove_all(unpacked);
}

// The file's times set back to what they were: a change a look at the times
// alone would miss.
void keepTimes(const std::string& path, const struct stat& before)
{
    struct utimbuf times;
    times.actime = before.st_atime;
    times.modtime = before.st_mtime;
    ASSERT_EQ(0, ::utime(path.c_str(), &times));
}

class ChangedFileTest : public RealProjectTest {
protected:
    // The project saved as forms/Orders.qv, then edited here.
    void SetUp() override
    {
        RealProjectTest::SetUp();
        saved("Orders.qv");
        gui.setAnswer("getHtml", mine);
        pm->pushUndo(mine);
        gui.clear();
    }

    std::string orders() const { return form("Orders.qv"); }
    const wxString mine = "<form id=\"f\"><p>Description by A</p></form>";
    const std::string theirs = "<form id=\"f\"><p>Title by B</p></form>";
};

// What another hand did to the file after this window saved it, and whether
// a save then asks.
struct OtherHand {
    const char* name;
    std::function<void(const std::string& file, const std::string& forms)> act;
    bool asks;
    bool gone; // the question says the file is no longer there
};

std::ostream& operator<<(std::ostream& out, const OtherHand& hand)
{
    return out << hand.name;
}

const std::string kTheirs = "<form id=\"f\"><p>Title by B</p></form>";

const OtherHand kOtherHands[] = {
    {"SavedItAgain",
     [](const std::string& file, const std::string&) { savedByAnotherHand(file, kTheirs); }, true,
     false},
    {"WroteItInPlaceAndGaveItsTimesBack",
     [](const std::string& file, const std::string&) {
         struct stat before;
         ASSERT_EQ(0, ::stat(file.c_str(), &before));
         std::string bytes = readFile(file);
         // The same length, another byte: only the content tells.
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
         std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << bytes;
         keepTimes(file, before);
     },
     true, false},
    {"MovedItAway",
     [](const std::string& file, const std::string& forms) {
         fs::create_directories(forms + "/archive");
         fs::rename(file, forms + "/archive/Orders.qv");
     },
     true, true},
    {"DeletedIt", [](const std::string& file, const std::string&) { fs::remove(file); }, true,
     true},
    {"OnlyTouchedIt",
     [](const std::string& file, const std::string&) {
         ASSERT_EQ(0, ::utime(file.c_str(), nullptr));
     },
     false, false},
    {"CopiedItBackAsItWas",
     [](const std::string& file, const std::string&) {
         fs::copy_file(file, file + ".copy");
         fs::rename(file + ".copy", file);
     },
     false, false},
};

class OtherHandTest : public ChangedFileTest, public ::testing::WithParamInterface<OtherHand> {};

TEST_P(OtherHandTest, ASaveAsksBeforeWritingOverWhatItDidNotReadAndWritesNothingMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(GetParam().act(orders(), tmp.file("forms")));
    const bool there = fs::exists(orders());
    const std::string before = there ? readFile(orders()) : std::string();

    pm->saveProject(AfterSaveNewProject);

    if (!GetParam().asks) {
        EXPECT_EQ(gui.count("displayProjectChanged"), 0u);
        EXPECT_EQ(formIn(orders()), utf8(mine));
        // The action went on: a new project.
        EXPECT_FALSE(pm->isSaved());
        return;
    }
    ASSERT_EQ(gui.count("displayProjectChanged"), 1u);
    EXPECT_EQ(gui.lastCall("displayProjectChanged").args,
              (Args{wx(orders()), "Orders.qv", "1", GetParam().gone ? "true" : "false"}));
    // Nothing written, nothing else done: the project is open and changed.
    EXPECT_EQ(fs::exists(orders()), there);
    if (there) {
        EXPECT_EQ(readFile(orders()), before);
    }
    EXPECT_TRUE(pm->isSaved());
    EXPECT_EQ(pm->projectPath(), wx(orders()));
    EXPECT_TRUE(pm->isThereChanges());
    EXPECT_EQ(gui.count("thereisChanges"), 0u);
    EXPECT_EQ(gui.count("setUrlToTempDir"), 0u);
    // Not even the scratch folder of an archive beside it.
    for (const std::string& name : qvtest::namesIn(tmp.file("forms")))
        EXPECT_EQ(name.rfind(".qvsave-", 0), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Hands, OtherHandTest, ::testing::ValuesIn(kOtherHands),
                         [](const ::testing::TestParamInfo<OtherHand>& hand) {
                             return std::string(hand.param.name);
                         });

TEST_F(ChangedFileTest, EachAnswerDoesWhatItSays)
{
    savedByAnotherHand(orders(), theirs);

    // Cancel: the person is asked again at the next save, and nothing was
    // written meanwhile.
    pm->saveProject(AfterSaveOpenProject);
    ASSERT_EQ(gui.count("displayProjectChanged"), 1u);
    EXPECT_EQ(formIn(orders()), theirs);
    gui.clear();
    pm->saveProject(AfterSaveNothing);
    ASSERT_EQ(gui.count("displayProjectChanged"), 1u);
    EXPECT_EQ(formIn(orders()), theirs);

    // Save As...: the save panel, with the action that waited; the form
    // goes elsewhere and theirs stays.
    gui.clear();
    pm->saveProjectAs(AfterSaveOpenProject);
    ASSERT_EQ(gui.lastCall("displaySaveProject").args, (Args{"Orders.qv", "2"}));
    pm->saveProjectOK(wx(form("Orders by A.qv")), "Orders by A.qv", AfterSaveOpenProject);
    EXPECT_EQ(formIn(form("Orders by A.qv")), utf8(mine));
    EXPECT_EQ(formIn(orders()), theirs);
    EXPECT_EQ(gui.count("displayOpenProject"), 1u);
    EXPECT_EQ(pm->projectPath(), wx(form("Orders by A.qv")));
    EXPECT_FALSE(pm->isThereChanges());
}

TEST_F(ChangedFileTest, SaveOverItWritesOverWhatThePersonWasToldOfAndTheActionGoesOn)
{
    savedByAnotherHand(orders(), theirs);
    pm->saveProject(AfterSaveNewProject);
    ASSERT_EQ(gui.count("displayProjectChanged"), 1u);

    pm->saveProjectOverOK(wx(orders()), "Orders.qv", AfterSaveNewProject);
    EXPECT_EQ(formIn(orders()), utf8(mine));
    // The action that waited for the save: a new project.
    EXPECT_FALSE(pm->isSaved());
    EXPECT_EQ(gui.count("displayProjectChanged"), 1u);

    // What was written is this window's: opened again and saved, no question.
    pm->openProjectOK(wx(orders()), "Orders.qv", false);
    pm->pushUndo(mine);
    gui.clear();
    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(gui.count("displayProjectChanged"), 0u);
    EXPECT_FALSE(pm->isThereChanges());
}

TEST_F(ChangedFileTest, SaveOverItAsksAgainWhenTheFileChangedOnceMoreMeanwhile)
{
    savedByAnotherHand(orders(), theirs);
    pm->saveProject(AfterSaveNothing);
    ASSERT_EQ(gui.count("displayProjectChanged"), 1u);
    // While the question is up, the other hand saves once more.
    const std::string again = "<form id=\"f\"><p>Title by B, again</p></form>";
    savedByAnotherHand(orders(), again);

    pm->saveProjectOverOK(wx(orders()), "Orders.qv", AfterSaveNothing);
    EXPECT_EQ(gui.count("displayProjectChanged"), 2u);
    EXPECT_EQ(formIn(orders()), again);
    // Told of the second version, the person writes over it.
    pm->saveProjectOverOK(wx(orders()), "Orders.qv", AfterSaveNothing);
    EXPECT_EQ(formIn(orders()), utf8(mine));
}

TEST_F(ChangedFileTest, AGoneFileIsPutBackOnlyWhenThePersonSaysSo)
{
    fs::create_directories(tmp.file("forms/archive"));
    fs::rename(orders(), tmp.file("forms/archive/Orders.qv"));
    pm->saveProject(AfterSaveNothing);
    ASSERT_EQ(gui.lastCall("displayProjectChanged").args,
              (Args{wx(orders()), "Orders.qv", "0", "true"}));
    EXPECT_FALSE(fs::exists(orders()));

    pm->saveProjectOverOK(wx(orders()), "Orders.qv", AfterSaveNothing);
    EXPECT_EQ(formIn(orders()), utf8(mine));
    // The moved file is as it was.
    EXPECT_EQ(formIn(tmp.file("forms/archive/Orders.qv")), utf8(html));
}

// The version opening read is the one a save may write over: another save
// between the open and this one is asked about; Revert reads the file anew.
TEST_F(ChangedFileTest, OpeningAndRevertingNoteWhatWasRead)
{
    pm->newProject();
    pm->openProjectOK(wx(orders()), "Orders.qv", false);
    savedByAnotherHand(orders(), theirs);
    pm->pushUndo(mine);
    gui.clear();
    pm->saveProject(AfterSaveNothing);
    ASSERT_EQ(gui.count("displayProjectChanged"), 1u);
    EXPECT_EQ(formIn(orders()), theirs);

    pm->revertToSave();
    EXPECT_EQ(gui.lastCall("setHtml").args, Args{wx(theirs)});
    pm->pushUndo(mine);
    gui.clear();
    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(gui.count("displayProjectChanged"), 0u);
    EXPECT_EQ(formIn(orders()), utf8(mine));
}

// A project file reached through a link is the same file under another
// name: saving through the link is a save over it.
TEST_F(ChangedFileTest, TheSameFileThroughALinkIsAskedAboutToo)
{
    fs::create_symlink(orders(), form("Link.qv"));
    savedByAnotherHand(orders(), theirs);
    pm->saveProjectOK(wx(form("Link.qv")), "Link.qv", AfterSaveNothing);
    EXPECT_EQ(gui.count("displayProjectChanged"), 1u);
    EXPECT_EQ(formIn(orders()), theirs);
}

// Another hand saves while this one is making the archive: the file is looked
// at once more right before the archive takes its place.
class MeddledFileSystem : public FileSystem {
public:
    using FileSystem::FileSystem;
    std::function<void()> meanwhile;
    ArchiveWrite compresSaveDataOver(const wxString& destination, const FileVersion* expected,
                                     FileVersion& written) override
    {
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        return FileSystem::compresSaveDataOver(destination, expected, written);
    }
};

TEST_F(ChangedFileTest, ASaveOfAnotherHandWhileTheArchiveIsMadeIsAskedAbout)
{
    pm.reset();
    auto meddled = std::make_unique<MeddledFileSystem>("en");
    MeddledFileSystem* files2 = meddled.get();
    files = std::move(meddled);
    pm = std::make_unique<ProjectManager>(files.get(), &gui, "en");
    pm->newProject();
    pm->openProjectOK(wx(orders()), "Orders.qv", false);
    pm->pushUndo(mine);
    gui.clear();
    files2->meanwhile = [this]() { savedByAnotherHand(orders(), theirs); };

    pm->saveProject(AfterSaveNewProject);

    EXPECT_EQ(gui.count("displayProjectChanged"), 1u);
    EXPECT_EQ(formIn(orders()), theirs);
    // Not a failure: nothing said the save went wrong.
    EXPECT_EQ(gui.count("displayAlert"), 0u);
    EXPECT_TRUE(recorders.errors().empty());
    EXPECT_TRUE(pm->isSaved());
    EXPECT_TRUE(pm->isThereChanges());
    for (const std::string& name : qvtest::namesIn(tmp.file("forms")))
        EXPECT_EQ(name.rfind(".qvsave-", 0), std::string::npos) << name;
}

// ---------------------------------------------------------------------------
// The rule over generated orders: two writers, each with its own profile
// (settings store and working folder), open, edit and save one shared file
// in an order drawn with a fixed seed, while a third hand now and then
// touches the file, copies it back as it was, or moves it away and back.

class Writer {
public:
    Writer(const std::string& name, const std::string& root, const wxString& build)
        : m_name(name), m_data(root + "/data-" + name), m_cache(root + "/cache-" + name)
    {
        fs::create_directories(m_data);
        fs::create_directories(m_cache);
        gui.setAnswer("getBuildVersion", build);
        gui.setAnswer("getCounters", "{\"text\":2}");
        gui.setAnswer("getValidation", "{}");
        gui.setAnswer("getPaymentsRules", "{}");
        gui.setAnswer("getImagesApplied", "image_default.png");
        edit();
        act([&]() {
            files = std::make_unique<FileSystem>("en");
            pm = std::make_unique<ProjectManager>(files.get(), &gui, "en");
            pm->newProject();
        });
    }
    ~Writer()
    {
        act([&]() {
            pm.reset();
            files.reset();
        });
    }

    // Runs `work` as this writer's process would: its own data and cache
    // folders.
    void act(const std::function<void()>& work)
    {
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", m_cache.c_str(), 1);
        work();
    }

    // A new form on this writer's page: what its next save writes.
    void edit()
    {
        ++m_edits;
        form = "<form id=\"f\"><p>" + m_name + " edit " + std::to_string(m_edits) + "</p></form>";
        gui.setAnswer("getHtml", wx(form));
        if (pm)
            pm->pushUndo(wx(form));
    }

    const std::string& name() const { return m_name; }

    RecordingGui gui;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<ProjectManager> pm;
    std::string form;
    // The bytes of the shared file this writer read or wrote last; empty
    // while it has the shared file open from nowhere.
    std::string known;

private:
    std::string m_name;
    std::string m_data;
    std::string m_cache;
    int m_edits = 0;
};

class TwoWritersTest : public RealProjectTest {};

TEST_F(TwoWritersTest, NoSaveWritesOverAVersionItsWriterDidNotReadWithoutTheQuestion)
{
    pm.reset();
    files.reset();
    const std::string shared = form("Orders.qv");
    Writer a("A", tmp.path(), "4500");
    Writer b("B", tmp.path(), "4500");
    Writer* writers[] = {&a, &b};

    std::mt19937 random(20261218);
    auto draw = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::ostringstream steps;
    auto step = [&steps](const std::string& line) { steps << line << "\n"; };
    auto onShared = [&](Writer& w) { return w.pm->projectPath() == wx(shared); };
    auto bytes = [&]() { return fs::exists(shared) ? readFile(shared) : std::string(); };
    int questions = 0, overs = 0, cancels = 0, elsewhere = 0, quiet = 0;

    // A makes the file.
    a.act([&]() { a.pm->saveProjectOK(wx(shared), "Orders.qv", AfterSaveNothing); });
    a.known = bytes();
    step("A saves the file first");

    for (int n = 0; n < 90 && !HasFailure(); ++n) {
        Writer& w = *writers[draw(2)];
        const int what = draw(12);
        if (what < 3) {
            if (!fs::exists(shared))
                continue;
            step(w.name() + " opens the file");
            w.act([&]() { w.pm->openProjectOK(wx(shared), "Orders.qv", false); });
            ASSERT_TRUE(onShared(w)) << steps.str();
            w.known = bytes();
        } else if (what < 6) {
            step(w.name() + " edits");
            w.act([&]() { w.edit(); });
        } else if (what < 11) {
            if (!onShared(w))
                continue;
            const std::string before = bytes();
            const bool readIt = before == w.known && fs::exists(shared);
            step(w.name() + " saves, " + (readIt ? "over what it read" : "over another's"));
            const bool changes = w.pm->isThereChanges();
            w.gui.clear();
            w.act([&]() { w.pm->saveProject(AfterSaveNothing); });
            const bool asked = w.gui.count("displayProjectChanged") == 1;
            if (readIt) {
                // Its own version: written at once.
                ASSERT_FALSE(asked) << steps.str();
                ASSERT_EQ(formIn(shared), w.form) << steps.str();
                w.known = bytes();
                ++quiet;
                continue;
            }
            // Another's version, or no file: the question, and nothing
            // written before the answer.
            ASSERT_TRUE(asked) << steps.str();
            ++questions;
            ASSERT_EQ(bytes(), before) << steps.str();
            ASSERT_EQ(fs::exists(shared), !before.empty()) << steps.str();
            ASSERT_EQ(w.pm->isThereChanges(), changes) << steps.str();
            switch (draw(3)) {
            case 0:
                step("  and cancels");
                ++cancels;
                break;
            case 1:
                step("  and saves over it");
                w.act(
                    [&]() { w.pm->saveProjectOverOK(wx(shared), "Orders.qv", AfterSaveNothing); });
                ASSERT_EQ(formIn(shared), w.form) << steps.str();
                ASSERT_FALSE(w.pm->isThereChanges()) << steps.str();
                w.known = bytes();
                ++overs;
                break;
            default: {
                const std::string other = form(w.name() + "-" + std::to_string(n) + ".qv");
                step("  and saves as " + other);
                w.act([&]() {
                    w.pm->saveProjectAs(AfterSaveNothing);
                    ASSERT_EQ(w.gui.lastCall("displaySaveProject").args[1], "0");
                    w.pm->saveProjectOK(wx(other), wx(fs::path(other).filename().string()),
                                        AfterSaveNothing);
                });
                ASSERT_EQ(formIn(other), w.form) << steps.str();
                ASSERT_EQ(bytes(), before) << steps.str();
                ASSERT_FALSE(onShared(w)) << steps.str();
                ++elsewhere;
                break;
            }
            }
        } else {
            // The third hand: what it does changes no version, except a
            // file moved away while a writer saves.
            switch (draw(3)) {
            case 0:
                step("someone touches the file");
                if (fs::exists(shared)) {
                    ASSERT_EQ(0, ::utime(shared.c_str(), nullptr));
                }
                break;
            case 1:
                step("someone copies the file back as it was");
                if (fs::exists(shared)) {
                    fs::copy_file(shared, shared + ".copy");
                    fs::rename(shared + ".copy", shared);
                }
                break;
            default:
                if (fs::exists(shared)) {
                    step("someone moves the file away");
                    fs::rename(shared, shared + ".away");
                } else if (fs::exists(shared + ".away")) {
                    step("someone moves the file back");
                    fs::rename(shared + ".away", shared);
                }
                break;
            }
        }
    }
    // The orders drawn met every case.
    EXPECT_GT(quiet, 0) << steps.str();
    EXPECT_GT(cancels, 0) << steps.str();
    EXPECT_GT(overs, 0) << steps.str();
    EXPECT_GT(elsewhere, 0) << steps.str();
    EXPECT_GT(questions, cancels) << steps.str();
}

} // namespace
