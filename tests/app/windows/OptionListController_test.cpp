// The option-list sheet's controller over the real project core and real
// list files in the user's "options-list" folder: the names and options it
// shows, the text Apply sends to the page, Cancel, refresh and the folder.

#include "OptionListController.h"
#include "RequestWindowsFixture.h"

#include <json/json.h>

#include <algorithm>
#include <sstream>

using namespace requestwindows;
using qvwindows::OptionListController;

namespace fs = std::filesystem;

namespace {

// The sheet as the controller drives it.
class FakeOptionListView : public qvwindows::IOptionListView {
public:
    // Every request is counted, even one that arrives while the sheet is up, but such a request
    // changes nothing else and the first controller stays. A count of 1 in a test therefore proves
    // a single request.
    void beginSheet(const std::shared_ptr<OptionListController>& c) override
    {
        ++begun;
        if (up)
            return;
        controller = c;
        up = true;
    }
    void endSheet() override
    {
        // A sheet that is already down is not ended twice, so `ended` counts real closings only.
        if (!up)
            return;
        // Cleared before the controller hears of the end, so that a controller asking isSheetUp()
        // or calling endSheet() from sheetEnded() finds the sheet closed and cannot recurse.
        up = false;
        ++ended;
        if (auto c = controller.lock())
            c->sheetEnded(this);
    }
    bool isSheetUp() const override { return up; }
    void reloadNames() override { ++namesReloads; }
    void reloadOptions() override { ++optionsReloads; }

    // Weak, because the fixture owns the controller; the view must not keep it alive. endSheet()
    // locks it and skips the callback when it is gone.
    std::weak_ptr<OptionListController> controller;
    bool up = false;
    int begun = 0;
    int ended = 0;
    int namesReloads = 0;
    int optionsReloads = 0;
};

class OptionListTest : public RealCoreTest {
protected:
    void SetUp() override
    {
        RealCoreTest::SetUp();
        // As at start-up: the core reads the lists before the sheet gets it.
        pm->initOptionsListMap();
        // Held by a shared pointer because beginSheet() takes one. It has no core until start(),
        // which lets a test replace the list files first.
        controller = std::make_shared<OptionListController>();
    }

    // Replaces the user's lists with these files (name -> bytes) and lets
    // the core read them.
    void lists(const std::vector<std::pair<std::string, std::string>>& listFiles)
    {
        // The folder is emptied and made again, so the lists seeded by the core cannot mix with
        // the test's own. With no files given, the core reads an existing but empty folder.
        fs::remove_all(listsDir());
        fs::create_directories(listsDir());
        // A failed assertion here leaves only this helper, before the core reads the lists; the
        // calling test is marked failed but runs on.
        for (const auto& [name, bytes] : listFiles)
            ASSERT_TRUE(qvtest::writeFile(listsDir() + "/" + name, bytes)) << name;
        pm->initOptionsListMap();
    }
    // Call this after lists(): the names and the first list's options are available as soon as the
    // manager is set.
    void start()
    {
        controller->setManager(pm.get(), [this](const wxString& list, const wxString& id) {
            // Each Apply is kept in order as a pair, the list text first and the element's id
            // second.
            applied.emplace_back(list, id);
        });
    }
    // Turns a name into the index selectName() takes. With Blanks, Empty, Tabs, Unix and Windows
    // loaded, "Tabs" gives 2. An unknown name gives -1, which selects nothing and leaves the
    // earlier options in place.
    int row(const wxString& name) const
    {
        const auto& names = controller->names();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }

    std::shared_ptr<OptionListController> controller;
    FakeOptionListView view;
    std::vector<std::pair<wxString, wxString>> applied;
};

std::vector<wxString> texts(std::initializer_list<const char*> utf8s)
{
    std::vector<wxString> out;
    for (const char* s : utf8s)
        out.push_back(wx(s));
    return out;
}

// The page reads the text with JSON.parse first: it must be valid JSON and
// give back the options exactly.
std::vector<wxString> parsedList(const wxString& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(utf8(text));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors << utf8(text);
    std::vector<wxString> out;
    // A text without "list" gives a null value with nothing to iterate, so the result is empty and
    // the caller's comparison shows the difference.
    for (const Json::Value& item : value["list"])
        out.push_back(wx(item.asString()));
    return out;
}

TEST(OptionListApplyText, OptionsAreJsonStringsInTheExactFrame)
{
    struct Case {
        std::vector<wxString> options;
        const char* text;
    };
    const Case cases[] = {
        {{}, "{\"list\": []}"},
        {texts({"Monday"}), "{\"list\": [\"Monday\"]}"},
        {texts({"Red", "Green", "Blue"}), "{\"list\": [\"Red\",\"Green\",\"Blue\"]}"},
        {texts({"a b", " lead", "trail "}), "{\"list\": [\"a b\",\" lead\",\"trail \"]}"},
        {texts({"6\" nails"}), "{\"list\": [\"6\\\" nails\"]}"},
        {texts({"C:\\Temp\\"}), "{\"list\": [\"C:\\\\Temp\\\\\"]}"},
        {texts({"\\\""}), "{\"list\": [\"\\\\\\\"\"]}"},
        {texts({"bell\x07", "esc\x1b", "x\x01y", "\x1f"}),
         "{\"list\": [\"bell\\u0007\",\"esc\\u001b\",\"x\\u0001y\",\"\\u001f\"]}"},
        {texts({"a\bb\fc\nd\re\tf"}), "{\"list\": [\"a\\bb\\fc\\nd\\re\\tf\"]}"},
        {texts({"\xC3\x85land Islands", "C\xC3\xB4te d'Ivoire", "\xE6\x97\xA5\xE6\x9C\xAC",
                "\xF0\x9F\x98\x80"}),
         "{\"list\": [\"\xC3\x85land Islands\",\"C\xC3\xB4te "
         "d'Ivoire\",\"\xE6\x97\xA5\xE6\x9C\xAC\","
         "\"\xF0\x9F\x98\x80\"]}"},
        {texts({"", "x"}), "{\"list\": [\"\",\"x\"]}"},
        {texts({"</script>", "del\x7f"}), "{\"list\": [\"</script>\",\"del\x7f\"]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const wxString text = OptionListController::applyText(c.options);
        EXPECT_EQ(wx(c.text), text);
        // Reading the text back with a separate parser checks the meaning as well as the spelling,
        // so an escape that is wrong in both the table and the controller would still fail.
        EXPECT_EQ(c.options, parsedList(text));
    }
}

TEST_F(OptionListTest, TheNamesAreTheUsersListsInTheCoresOrderWithTheFirstSelected)
{
    start();
    // The lists seeded from the resources.
    const std::vector<wxString> expected = texts({"Canadian Provinces", "Continents", "Countries",
                                                  "Days of the Week", "Months", "US States"});
    EXPECT_EQ(expected, controller->names());
    EXPECT_EQ(0, controller->selectedName());
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(controller->options().empty());
    EXPECT_EQ(wxString("Alberta"), controller->options().front());

    controller->selectName(row("Months"));
    EXPECT_EQ(texts({"January", "February", "March", "April", "May", "June", "July", "August",
                     "September", "October", "November", "December"}),
              controller->options());
    controller->selectName(row("Countries"));
    // The second country begins with a non-ASCII letter, so this also shows that the file's UTF-8
    // bytes survive the reading.
    EXPECT_EQ(wx("\xC3\x85land Islands"), controller->options().at(1));
}

TEST_F(OptionListTest, OptionsLoseCarriageReturnsTabsAndBlankLines)
{
    // The extension counts in either case, other extensions are ignored, and an empty file still
    // gives a name. In Blanks, tabs and carriage returns are dropped before lines are judged
    // empty: "\t\t" and "\r" vanish, while " " stays. In Tabs, "a\tb" becomes "ab" and "\tc\t"
    // becomes "c".
    lists({{"Unix.txt", "one\ntwo\nthree\n"},
           {"Windows.TXT", "one\r\ntwo\r\nthree\r\n"},
           {"Blanks.txt", "\n\none\n\t\t\n \ntwo\n\r\n\t\nthree"},
           {"Tabs.txt", "a\tb\n\tc\t\nd"},
           {"Empty.txt", ""},
           {"Ignored.csv", "not a list"}});
    start();
    EXPECT_EQ(texts({"Blanks", "Empty", "Tabs", "Unix", "Windows"}), controller->names());

    controller->selectName(row("Unix"));
    // Copied, since the next selectName() replaces the options this is compared with.
    const std::vector<wxString> lineFeeds = controller->options();
    EXPECT_EQ(texts({"one", "two", "three"}), lineFeeds);
    controller->selectName(row("Windows"));
    EXPECT_EQ(lineFeeds, controller->options());
    // A blank stays an option: only empty lines go.
    controller->selectName(row("Blanks"));
    EXPECT_EQ(texts({"one", " ", "two", "three"}), controller->options());
    controller->selectName(row("Tabs"));
    EXPECT_EQ(texts({"ab", "c", "d"}), controller->options());
    controller->selectName(row("Empty"));
    EXPECT_TRUE(controller->options().empty());
}

TEST_F(OptionListTest, ApplySendsTheSelectedListForTheElementAndCloses)
{
    lists({{"Sizes.txt", "Small\nMedium \"M\"\nLarge\\XL\n"}});
    start();
    // Nothing is selected by hand: the first list is already selected after start(). The non-ASCII
    // id must come back unchanged.
    controller->showOptionsWindow(&view, wx("el-7 \xC3\xA9"));
    EXPECT_TRUE(view.up);
    EXPECT_EQ(1, view.begun);

    controller->applyOptionsToEditor();
    ASSERT_EQ(1u, applied.size());
    EXPECT_EQ(wxString("{\"list\": [\"Small\",\"Medium \\\"M\\\"\",\"Large\\\\XL\"]}"),
              applied[0].first);
    EXPECT_EQ(wx("el-7 \xC3\xA9"), applied[0].second);
    EXPECT_FALSE(view.up);
    EXPECT_EQ(1, view.ended);
}

TEST_F(OptionListTest, CancelSendsNothingAndCloses)
{
    start();
    controller->showOptionsWindow(&view, "el1");
    // A selection is made first, so there is a full list that Cancel could wrongly send.
    controller->selectName(row("Months"));
    controller->closeNoApplyOptionsToEditor();
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(view.up);
    EXPECT_EQ(1, view.ended);

    // Closed by other means (Escape): the view is let go, and nothing is
    // sent later either.
    controller->showOptionsWindow(&view, "el2");
    view.endSheet();
    controller->closeNoApplyOptionsToEditor();
    EXPECT_TRUE(applied.empty());
    // One closing from Cancel and one from the direct endSheet(). The last Cancel finds the sheet
    // down and adds none.
    EXPECT_EQ(2, view.ended);
}

TEST_F(OptionListTest, WithoutListsNothingIsShownAndApplySendsAnEmptyList)
{
    lists({});
    start();
    EXPECT_TRUE(controller->names().empty());
    EXPECT_EQ(-1, controller->selectedName());
    EXPECT_TRUE(controller->options().empty());
    controller->showOptionsWindow(&view, "el1");
    // Apply with no selection still sends a complete frame with an empty list, not nothing and not
    // an empty text.
    controller->applyOptionsToEditor();
    ASSERT_EQ(1u, applied.size());
    EXPECT_EQ(wxString("{\"list\": []}"), applied[0].first);
    // The core was not asked for a list that does not exist.
    EXPECT_EQ(wxString(), pm->getOptionListsTitles());
}

TEST_F(OptionListTest, OpeningKeepsWhatWasLoadedAndTheSelectionRefreshReadsTheFolder)
{
    lists({{"Alpha.txt", "a1\na2"}, {"Beta.txt", "b1"}});
    start();
    controller->showOptionsWindow(&view, "el1");
    controller->selectName(row("Beta"));
    controller->closeNoApplyOptionsToEditor();

    // A list added on disk is not seen on opening; the last selection is.
    ASSERT_TRUE(qvtest::writeFile(listsDir() + "/Aardvark.txt", "x1\nx2\n"));
    controller->showOptionsWindow(&view, "el2");
    EXPECT_EQ(texts({"Alpha", "Beta"}), controller->names());
    EXPECT_EQ(1, controller->selectedName());
    EXPECT_EQ(texts({"b1"}), controller->options());

    // Refresh shows it, with the first row selected again and its options.
    const int namesReloads = view.namesReloads;
    controller->refreshLists();
    EXPECT_EQ(texts({"Aardvark", "Alpha", "Beta"}), controller->names());
    EXPECT_EQ(0, controller->selectedName());
    EXPECT_EQ(texts({"x1", "x2"}), controller->options());
    EXPECT_GT(view.namesReloads, namesReloads);
    EXPECT_GT(view.optionsReloads, 0);

    // Lists all gone: no names, and no options left over for Apply.
    fs::remove_all(listsDir());
    fs::create_directories(listsDir());
    controller->refreshLists();
    EXPECT_TRUE(controller->names().empty());
    EXPECT_TRUE(controller->options().empty());
    controller->applyOptionsToEditor();
    ASSERT_EQ(1u, applied.size());
    EXPECT_EQ(wxString("{\"list\": []}"), applied[0].first);
    // The id comes from the latest opening, not from the "el1" one that was cancelled.
    EXPECT_EQ(wxString("el2"), applied[0].second);
}

TEST_F(OptionListTest, ASelectionOutsideTheNamesSelectsNothingAndKeepsTheOptions)
{
    lists({{"Alpha.txt", "a1\na2"}});
    start();
    // With one name only row 0 is valid: -1 is what row() gives for an unknown name, 1 is just
    // past the end, and 99 is far outside. The options stay those loaded at start.
    for (int bad : {-1, 1, 99}) {
        controller->selectName(bad);
        EXPECT_EQ(-1, controller->selectedName()) << bad;
        EXPECT_EQ(texts({"a1", "a2"}), controller->options()) << bad;
    }
}

TEST_F(OptionListTest, TheFolderButtonOpensTheUsersListsFolder)
{
    start();
    controller->browseLists();
    ASSERT_EQ(1u, opened.size());
    // Compared as paths, so a repeated separator in one of them makes no difference.
    EXPECT_EQ(fs::path(listsDir()), fs::path(opened[0]));
    EXPECT_TRUE(fs::is_directory(opened[0]));
    EXPECT_EQ(std::string(), openedWith[0]);
}

TEST_F(OptionListTest, WithoutACoreThereIsNothingToShowOrSend)
{
    // Both the core and the callback are empty here, so each call below has to return before using
    // either. The sheet must not even open.
    controller->setManager(nullptr, OptionListController::ApplyList());
    EXPECT_TRUE(controller->names().empty());
    controller->showOptionsWindow(&view, "el1");
    controller->applyOptionsToEditor();
    controller->refreshLists();
    controller->browseLists();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(view.up);
}

} // namespace
