// What a person types into a property of a large form ends in that property,
// whole, however soon they go on: a click on another field of the canvas,
// Ctrl+S, the palette or File > Save right after the last key. A form of 300 elements,
// typed into at a person's pace (90 ms a key) in the running application
// under a window manager, driven with the pointer and the keys (xdotool);
// the saved project holds the whole text. The typing is one step: Ctrl+Z
// right after the click takes it back whole, also on a slow machine and in
// forms of 400 and 1,000 elements, and a save after the click finds one
// step of it, not one per key.

#include "ByHand.h"
#include "LargeForm.h"

#include <filesystem>
#include <ostream>
#include <string>

using namespace appguitest;

namespace {

// What the person does right after the last key.
enum class Next {
    ClickAnotherField,
    CtrlS,
    Palette,
    MenuSave,
    ClickThenUndo,
    ClickThenSave,
    ClickUndoSave
};

const char* nextName(Next next)
{
    switch (next) {
    case Next::ClickAnotherField:
        return "ClickAnotherField";
    case Next::CtrlS:
        return "CtrlS";
    case Next::Palette:
        return "Palette";
    case Next::MenuSave:
        return "MenuSave";
    case Next::ClickThenUndo:
        return "ClickThenUndo";
    case Next::ClickThenSave:
        return "ClickThenSave";
    case Next::ClickUndoSave:
        return "ClickUndoSave";
    }
    return "";
}

const std::string kTyped = " abcdefghij klmnopqrst uvwxyz";

// A machine slower than the person: the page takes over three times longer
// over each key than the person between two keys, and the web engine hands
// it keys typed before a click after that click, and still holds keys when
// a menu opens: more than 5 s of them once the last key is typed.
const char* const kSlowMachine = R"(
(function () {
  var view = window.QV.app.view;
  var draw = view.onEditor;
  view.onEditor = function (kind, what) {
    if (kind === 'live') {
      var from = window.performance.now();
      while (window.performance.now() - from < 300) { from += 0; }
    }
    return draw.call(view, kind, what);
  };
  return 'slow';
})()
)";

struct Case {
    Next next;
    bool slowMachine;
    int elements = 300;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << (c.slowMachine ? "a slow machine, " : "") << nextName(c.next) << ", " << c.elements
         << " elements";
}

class TypingKeptByHandTest : public ByHandTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ByHandTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    }

    // The typed text's keys as the page received them: how often two came
    // as far apart, as they were made, as a pause that ends a step, and
    // the text typed before the last such pause.
    struct Typing {
        int pauses = 0;
        std::string beforeLastPause;
        std::string times;
    };
    Typing typingAsMade()
    {
        Typing typing;
        // Once the page has them all: on a slow machine it takes seconds.
        const auto lettersIn = [](const std::string& times) {
            size_t count = 0;
            for (const Json::Value& key : parsed(times))
                count += key.size() >= 3 && key[1].asString().size() == 1 ? 1u : 0u;
            return count;
        };
        EXPECT_TRUE(runUntil([&]() {
            typing.times = page().call("qvt_keyTimes").utf8_string();
            return lettersIn(typing.times) >= kTyped.size();
        })) << "the page received "
            << typing.times;
        std::string typed;
        Json::Int64 last = -1;
        for (const Json::Value& key : parsed(typing.times)) {
            if (key.size() < 3 || key[1].asString().size() != 1 || typed.size() >= kTyped.size())
                continue;
            const Json::Int64 made = key[2].asInt64();
            if (last >= 0 && made - last >= 700) {
                ++typing.pauses;
                typing.beforeLastPause = typed;
            }
            typed += key[1].asString();
            last = made;
        }
        return typing;
    }
};

TEST_P(TypingKeptByHandTest, TheWholeTypedTextIsSaved)
{
    const Next next = GetParam().next;
    const std::string size = std::to_string(GetParam().elements);
    ASSERT_EQ(size, page().run(wxString::FromUTF8(largeForm(GetParam().elements))));
    if (GetParam().slowMachine) {
        ASSERT_EQ("slow", page().run(kSlowMachine));
    }
    const std::string project = saveWithKeys("Large.qv");
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(startEditing());
    const auto saved = std::filesystem::last_write_time(project);

    // The second field selected on the canvas, its Label box clicked, the
    // caret at the end, and the text typed.
    ASSERT_NO_FATAL_FAILURE(clickInPage("[data-qv-id=\"e2\"]", "qvt_where_in_canvas"));
    ASSERT_TRUE(runUntil([&]() { return page().call("qvt_property", {"label"}) == "Question 2"; }));
    personsPause();
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props [data-key=\"label\"]"));
    personsPause();
    keysWhileLive({"key", "End"});
    // The steps the typing makes, from its first key.
    page().call("qvt_keyTimes", {"clear"});
    UndoEntries entries;
    keysWhileLive({"type", "--delay", "90", kTyped});

    switch (next) {
    case Next::ClickAnotherField:
        liveFor(150);
        ASSERT_NO_FATAL_FAILURE(clickInPage("[data-qv-id=\"e4\"]", "qvt_where_in_canvas"));
        break;
    case Next::CtrlS:
        keysWhileLive({"key", "ctrl+s"});
        break;
    case Next::Palette:
        liveFor(150);
        ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-palette-item[data-type=\"email\"]"));
        break;
    case Next::MenuSave: {
        // The menu opened right after the keys offers Save for them: the
        // typing is a step once the menu is up, before its pause is over.
        MenuChooser chooser({"Save"}, "Save");
        ASSERT_TRUE(chooseFromMenuBar(frame(), {"File"}));
        ASSERT_TRUE(runUntil([&]() { return chooser.done(); }));
        EXPECT_TRUE(chooser.enabled["Save"]) << "Save greyed right after typing";
        break;
    }
    case Next::ClickThenUndo:
    case Next::ClickThenSave:
        liveFor(150);
        ASSERT_NO_FATAL_FAILURE(clickInPage("[data-qv-id=\"e4\"]", "qvt_where_in_canvas"));
        liveFor(150);
        keysWhileLive({"key", next == Next::ClickThenUndo ? "ctrl+z" : "ctrl+s"});
        break;
    case Next::ClickUndoSave:
        // Save right after the undo: the undo, whose key comes to the page
        // behind the typing, is over before the save, which finds nothing
        // new to write (the project was saved before the typing).
        liveFor(150);
        ASSERT_NO_FATAL_FAILURE(clickInPage("[data-qv-id=\"e4\"]", "qvt_where_in_canvas"));
        liveFor(150);
        keysWhileLive({"key", "ctrl+z"});
        liveFor(150);
        keysWhileLive({"key", "ctrl+s"});
        break;
    }
    screenshotIfAsked(std::string("typed-then-") + nextName(next));
    // A second later the form is saved (again, for Ctrl+S and the menu: the
    // save right after the keys is looked at first).
    if (next == Next::CtrlS || next == Next::MenuSave) {
        ASSERT_TRUE(runUntil([&]() { return std::filesystem::last_write_time(project) != saved; }))
            << nextName(next) << " saved nothing";
        const std::string first = savedForm(project);
        EXPECT_NE(std::string::npos, first.find("Question 2" + kTyped))
            << "the save right after the last key: " << savedLabel(first);
    }
    // The person waits until the page has caught up with the keys (on a slow
    // machine it takes seconds), then saves. One Ctrl+Z took back all that
    // was typed.
    liveFor(1000);
    // A pause as long as the one that ends a step between two keys as they
    // were made (xdotool held up on a loaded machine) rightly splits the
    // typing: one Ctrl+Z then takes back the part after the last such pause.
    const Typing typing = typingAsMade();
    const bool undone = next == Next::ClickThenUndo || next == Next::ClickUndoSave;
    const std::string expected = "Question 2" + (undone ? typing.beforeLastPause : kTyped);
    const wxString label("QV.app.editor.model.find('e2').label");
    ASSERT_TRUE(runUntil([&]() { return page().run(label) == expected; }))
        << "the property holds " << page().run(label).utf8_string();
    if (next == Next::ClickThenSave) {
        ASSERT_TRUE(runUntil([&]() { return std::filesystem::last_write_time(project) != saved; }))
            << "Ctrl+S after the click saved nothing";
    } else if (next == Next::ClickUndoSave) {
        liveFor(1000);
        EXPECT_EQ(nullptr, frame()->currentAlert())
            << "asked about undoing past the save: the save came before the undo";
    } else {
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    }
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    const std::string form = savedForm(project);
    EXPECT_EQ(expected, savedLabel(form));
    if (next == Next::ClickThenUndo || next == Next::ClickThenSave || next == Next::ClickUndoSave) {
        // The save waited for one step of the typing, made once its keys
        // were in, not for a step (a whole form) per key.
        EXPECT_EQ(1 + typing.pauses, entries.count) << "undo entries the typing made; keys as the "
                                                    << "page received them: " << typing.times;
    }
    if (next == Next::Palette) {
        // The palette's click added its field too (the next id).
        EXPECT_NE(std::string::npos, form.find("\"id\":\"e301\"")) << "no field added";
    }
}

INSTANTIATE_TEST_SUITE_P(
    RightAfterTheLastKey, TypingKeptByHandTest,
    testing::Values(Case{Next::ClickAnotherField, false}, Case{Next::CtrlS, false},
                    Case{Next::Palette, false}, Case{Next::MenuSave, false},
                    Case{Next::ClickAnotherField, true}, Case{Next::CtrlS, true},
                    Case{Next::Palette, true}, Case{Next::MenuSave, true},
                    Case{Next::ClickThenUndo, true, 400}, Case{Next::ClickThenUndo, true, 1000},
                    Case{Next::ClickThenSave, true, 400}, Case{Next::ClickThenSave, true, 1000},
                    Case{Next::ClickUndoSave, true, 1000}),
    [](const testing::TestParamInfo<Case>& param) {
        const Case& c = param.param;
        return std::string(c.slowMachine ? "SlowMachine_" : "") + nextName(c.next) +
               (c.elements == 300 ? "" : "_" + std::to_string(c.elements));
    });

} // namespace
