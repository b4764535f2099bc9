// The editor page in the real application as a person uses it: an element
// added from the palette with the pointer, its properties clicked into and
// typed at a person's pace, one field right after another, and the edits
// taken back and forth from the keyboard and the Edit menu right after the
// typing; the form's fields clicked on the canvas right after an edit; the
// Edit menu's keys on a field selected on the canvas and in text fields;
// the window's edited mark.

#include "ByHand.h"

#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

using namespace appguitest;

namespace {

class EditorByHandTest : public ByHandTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ByHandTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    }

    // The selected element as the form holds it.
    Json::Value selectedElement()
    {
        return parsed(page().run("JSON.stringify(QV.app.editor.selected())").utf8_string());
    }

    // The property field that has the keyboard ("" for none).
    std::string focusedProperty()
    {
        return page()
            .run("(document.activeElement && document.activeElement.getAttribute('data-key')) "
                 "|| ''")
            .utf8_string();
    }

    // A shortcut of the main window's menus, once its item is enabled (the
    // step it takes may still be on its way from the page). The items
    // follow each step as it is recorded, without waiting for the
    // application to be idle.
    void shortcut(int item, const std::string& keys)
    {
        ASSERT_TRUE(runUntil([&]() { return frame()->GetMenuBar()->IsEnabled(item); })) << keys;
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), keys));
    }

    bool holds(const std::string& label, const std::string& firstOption)
    {
        const Json::Value el = selectedElement();
        return el["label"].asString() == label &&
               el["options"][0]["text"].asString() == firstOption;
    }

    // Clicks a property field and, a person's pause later, types over its
    // text at a person's speed.
    void typeIntoProperty(const std::string& key, const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props [data-key=\"" + key + "\"]"));
        liveFor(200);
        keysWhileLive({"key", "ctrl+a"});
        keysWhileLive({"type", "--delay", "80", text});
    }

    // Presses the undo or redo shortcut until the element holds `label` and
    // `firstOption`. Each field's typing is one step, but at a person's pace
    // on a busy machine a pause inside a word is rightly a step of its own,
    // so a field may take more than one press; every state on the way keeps
    // one of the two and holds the other as typed so far.
    void stepTo(int item, const std::string& keys, const std::string& label,
                const std::string& firstOption)
    {
        const auto typedSoFar = [](const std::string& text, const std::string& typed) {
            return !text.empty() && typed.compare(0, text.size(), text) == 0;
        };
        for (int press = 0; press < 8 && !holds(label, firstOption); ++press) {
            const std::string before = selectedElement().toStyledString();
            ASSERT_NO_FATAL_FAILURE(shortcut(item, keys));
            ASSERT_TRUE(runUntil([&]() { return selectedElement().toStyledString() != before; }))
                << keys << " changed nothing";
            const Json::Value el = selectedElement();
            const std::string nowLabel = el["label"].asString();
            const std::string nowOption = el["options"][0]["text"].asString();
            ASSERT_TRUE((nowLabel == label &&
                         (nowOption == firstOption || typedSoFar(nowOption, "Reading"))) ||
                        (nowOption == firstOption &&
                         (nowLabel == label || typedSoFar(nowLabel, "Hobbies"))))
                << keys << ": " << el.toStyledString();
        }
        EXPECT_TRUE(holds(label, firstOption)) << selectedElement().toStyledString();
    }

    // Adds an element with the pointer, from the palette; it is selected.
    void addFromPalette(const std::string& type)
    {
        ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-palette-item[data-type=\"" + type + "\"]"));
        ASSERT_TRUE(runUntil([&]() { return selectedElement()["type"].asString() == type; }))
            << type;
    }

    // Clicks with the pointer a thing of the form on the canvas.
    void clickInCanvas(const std::string& selector)
    {
        clickInPage(selector, "qvt_where_in_canvas");
    }

    // Clicks into a property at the end of its text and types there at a
    // person's pace.
    void appendToProperty(const std::string& key, const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props [data-key=\"" + key + "\"]"));
        liveFor(200);
        keysWhileLive({"key", "End"});
        keysWhileLive({"type", "--delay", "90", text});
    }

    // A key a person presses this long after the last one, while the
    // application goes on meanwhile.
    static void keyAfter(long milliseconds, const std::string& name)
    {
        liveFor(milliseconds);
        keysWhileLive({"key", name});
    }

    std::string property(const std::string& key)
    {
        return page().call("qvt_property", {wxString::FromUTF8(key)}).utf8_string();
    }

    std::string pageAnswer(const char* script) { return page().run(script).utf8_string(); }

    // What the page received of the keyboard since it was last asked: the
    // keys with the moments it got them, and how many times two presses
    // came as far apart as a pause that ends a step of typing. At a
    // person's pace on a busy machine the machine may hold a key back that
    // long, and the typing then rightly became a step more.
    struct KeysReceived {
        int pauses = 0;
        std::string times;
    };
    KeysReceived keysReceived()
    {
        KeysReceived seen;
        seen.times = page().call("qvt_keyTimes", {"clear"}).utf8_string();
        // Between two letters typed: a key that types nothing ends no step.
        Json::Int64 lastLetter = -1;
        for (const Json::Value& key : parsed(seen.times)) {
            if (key[1].asString().size() != 1)
                continue;
            // The page's pause is 700 ms from the change a key made.
            if (lastLetter >= 0 && key[0].asInt64() - lastLetter >= 600)
                ++seen.pauses;
            lastLetter = key[0].asInt64();
        }
        return seen;
    }

    // Presses `press` until `done`: once, and once more for each pause
    // the page saw in the typing it takes back or brings again.
    static bool takenIn(const KeysReceived& typing, const std::function<void()>& press,
                        const std::function<bool()>& done)
    {
        press();
        for (int more = 0; more < typing.pauses && !soon(done); ++more)
            press();
        return soon(done);
    }

    // Whether `done` comes true within a person's moment: a key or click is
    // handled by then, or it was lost.
    static bool soon(const std::function<bool()>& done)
    {
        wxStopWatch watch;
        runUntil([&]() { return done() || watch.Time() > 3000; });
        return done();
    }

    // After a person's pause, whether the field shows the text, waiting
    // longer while the keys are still on their way (on a busy machine the
    // engine may still be handing keys to the page when a click comes, and
    // it hands the click first).
    bool shownAfterAPause(const std::string& key, const std::string& text)
    {
        liveFor(200);
        return runUntil([&]() {
            return page().call("qvt_property", {wxString::FromUTF8(key)}).utf8_string() == text;
        });
    }
};

TEST_F(EditorByHandTest, AClickRightAfterTypingLandsInTheClickedField)
{
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-palette-item[data-type=\"checkbox\"]"));
    ASSERT_TRUE(runUntil([&]() { return selectedElement()["type"].asString() == "checkbox"; }));
    const std::string firstLabel = selectedElement()["label"].asString();

    // The label typed, and the first option's field clicked a person's
    // pause after the last key, well before typing counts as paused.
    ASSERT_NO_FATAL_FAILURE(typeIntoProperty("label", "Hobbies"));
    EXPECT_TRUE(shownAfterAPause("label", "Hobbies"));
    ASSERT_NO_FATAL_FAILURE(typeIntoProperty("opt-0", "Reading"));
    EXPECT_TRUE(shownAfterAPause("opt-0", "Reading"))
        << page().call("qvt_property", {"opt-0"}).utf8_string();
    screenshotIfAsked("editor-option-typed");
    ASSERT_TRUE(runUntil([&]() { return holds("Hobbies", "Reading"); }))
        << selectedElement().toStyledString();

    // Leaving the field ends the edit; the fields' typing is taken back and
    // forth from the keyboard. The diagnostic log notes undo and redo with
    // the size of the state, not the form.
    qvguitest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props-title"));
    ASSERT_TRUE(runUntil([&]() { return focusedProperty().empty(); }));
    ASSERT_NO_FATAL_FAILURE(stepTo(wxID_UNDO, "ctrl+z", "Hobbies", "Option 1"));
    ASSERT_NO_FATAL_FAILURE(stepTo(wxID_UNDO, "ctrl+z", firstLabel, "Option 1"));
    ASSERT_NO_FATAL_FAILURE(stepTo(wxID_REDO, "ctrl+shift+z", "Hobbies", "Option 1"));
    screenshotIfAsked("editor-after-undo-redo");
    EXPECT_TRUE(log.contains("undo: editor state of ")) << log.lines().size();
    for (const std::string& line : log.lines())
        EXPECT_EQ(std::string::npos, line.find("Hobbies")) << line;
}

TEST_F(EditorByHandTest, UndoRightAfterTypingTakesBackTheTypingAlone)
{
    // A field added from the palette marks the project as changed with the
    // step itself, not once the application is next idle (which, while the
    // pointer rests where it clicked, may be long after).
    ASSERT_FALSE(frame()->GetTitle().StartsWith("*")) << frame()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-palette-item[data-type=\"text\"]"));
    ASSERT_TRUE(runUntil([&]() { return pm().isThereChanges(); }));
    EXPECT_TRUE(frame()->GetTitle().StartsWith("*")) << frame()->GetTitle().utf8_string();
    ASSERT_TRUE(runUntil([&]() { return selectedElement()["type"].asString() == "text"; }));
    screenshotIfAsked("editor-added-marked");

    // Its label typed into, Ctrl+Z 150 ms after the last key: the typing
    // goes, the field stays; Redo brings the typing back.
    const auto label = [&]() { return selectedElement()["label"].asString(); };
    const auto labelIs = [&](const std::string& text) {
        return [&, text]() { return label() == text && property("label") == text; };
    };
    const auto keyAfterAMoment = [](const std::string& keys) {
        return [keys]() { ASSERT_NO_FATAL_FAILURE(keyAfter(150, keys)); };
    };
    keysReceived();
    ASSERT_NO_FATAL_FAILURE(appendToProperty("label", "abc"));
    KeysReceived typing = keysReceived();
    EXPECT_TRUE(takenIn(typing, keyAfterAMoment("ctrl+z"), labelIs("Text")))
        << selectedElement().toStyledString() << property("label") << "\n"
        << typing.times;
    screenshotIfAsked("editor-typing-undone");
    EXPECT_TRUE(takenIn(typing, keyAfterAMoment("ctrl+shift+z"), labelIs("Textabc")))
        << selectedElement().toStyledString() << property("label") << "\n"
        << typing.times;

    // The same through the Edit menu, typed on in the field.
    ASSERT_NO_FATAL_FAILURE(keyAfter(150, "End"));
    keysReceived();
    keysWhileLive({"type", "--delay", "90", "de"});
    typing = keysReceived();
    EXPECT_TRUE(takenIn(
        typing, [&]() { ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Edit", "Undo")); },
        labelIs("Textabc")))
        << selectedElement().toStyledString() << property("label") << "\n"
        << typing.times;

    // An option of a list: the field typed into shows the text undone, and
    // leaving it makes no step of the old text, so Redo still has the
    // typing.
    ASSERT_NO_FATAL_FAILURE(addFromPalette("checkbox"));
    const auto option = [&]() { return selectedElement()["options"][0]["text"].asString(); };
    keysReceived();
    ASSERT_NO_FATAL_FAILURE(appendToProperty("opt-0", "abc"));
    typing = keysReceived();
    EXPECT_TRUE(
        takenIn(typing, keyAfterAMoment("ctrl+z"),
                [&]() { return option() == "Option 1" && property("opt-0") == "Option 1"; }))
        << selectedElement().toStyledString() << property("opt-0") << "\n"
        << typing.times;
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props-title"));
    ASSERT_TRUE(runUntil([&]() { return focusedProperty().empty(); }));
    EXPECT_TRUE(takenIn(typing, keyAfterAMoment("ctrl+shift+z"),
                        [&]() { return option() == "Option 1abc"; }))
        << selectedElement().toStyledString() << "\n"
        << typing.times;
}

TEST_F(EditorByHandTest, AClickRightAfterTypingInAPropertyIsNeverLost)
{
    for (const char* type : {"text", "checkbox"})
        ASSERT_NO_FATAL_FAILURE(addFromPalette(type));
    const auto selectedType = [&]() { return selectedElement()["type"].asString(); };
    // The other field of the canvas clicked at a person's pauses after the
    // last key; the next typing goes into the field clicked.
    for (const long pauseMs : {200L, 600L, 1200L, 3000L}) {
        const std::string other = selectedType() == "text" ? "checkbox" : "text";
        ASSERT_NO_FATAL_FAILURE(typeIntoProperty("label", "Typed"));
        liveFor(pauseMs);
        ASSERT_NO_FATAL_FAILURE(clickInCanvas(".qv-type-" + other + " .qv-label"));
        EXPECT_TRUE(soon([&]() { return selectedType() == other; }))
            << "clicked " << pauseMs << " ms after typing";
    }
    screenshotIfAsked("editor-canvas-clicked");
    const auto order = [&]() {
        return pageAnswer("QV.app.editor.model.elements.map(function (e) { return e.type; })"
                          ".join()");
    };
    ASSERT_EQ("text,checkbox", order());

    // The selected field's own tool, right after typing.
    ASSERT_NO_FATAL_FAILURE(clickInCanvas(".qv-type-text .qv-label"));
    ASSERT_TRUE(soon([&]() { return selectedType() == "text"; }));
    ASSERT_NO_FATAL_FAILURE(typeIntoProperty("label", "First"));
    liveFor(200);
    ASSERT_NO_FATAL_FAILURE(clickInCanvas(".qe-selected .qe-el-tools button[title=\"Move down\"]"));
    EXPECT_TRUE(soon([&]() { return order() == "checkbox,text"; })) << order();

    // The palette, right after typing.
    ASSERT_NO_FATAL_FAILURE(typeIntoProperty("label", "Second"));
    liveFor(200);
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-palette-item[data-type=\"email\"]"));
    EXPECT_TRUE(soon([&]() { return order() == "checkbox,text,email"; })) << order();
}

TEST_F(EditorByHandTest, CopyPasteAndDeleteKeysActOnTheFieldSelectedOnTheCanvas)
{
    ASSERT_NO_FATAL_FAILURE(addFromPalette("text"));
    const auto count = [&]() { return pageAnswer("String(QV.app.editor.model.elements.length)"); };

    // The field chosen on the canvas, then the keys, at a person's pace.
    ASSERT_NO_FATAL_FAILURE(clickInCanvas(".qv-type-text .qv-label"));
    keysReceived();
    ASSERT_NO_FATAL_FAILURE(keyAfter(200, "ctrl+c"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(150, "ctrl+v"));
    // Everything after builds on the pasted field.
    ASSERT_TRUE(soon([&]() { return count() == "2"; }))
        << count() << " fields; the page received " << keysReceived().times
        << "; the keyboard in the page: "
        << pageAnswer("(function (e) { return e ? e.tagName + ' ' + e.className : ''; })"
                      "(document.activeElement)");
    screenshotIfAsked("editor-field-pasted");
    const int before = std::stoi(count());
    ASSERT_NO_FATAL_FAILURE(keyAfter(150, "Delete"));
    EXPECT_TRUE(soon([&]() { return count() == std::to_string(before - 1); })) << count();

    // In a text field of the properties the keys act on its text.
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props [data-key=\"label\"]"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(200, "ctrl+a"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(100, "ctrl+c"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(100, "End"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(100, "ctrl+v"));
    EXPECT_TRUE(soon([&]() { return property("label") == "TextText"; })) << property("label");
    ASSERT_NO_FATAL_FAILURE(keyAfter(100, "Home"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(100, "Delete"));
    EXPECT_TRUE(soon([&]() { return property("label") == "extText"; })) << property("label");
    liveFor(200);
    EXPECT_EQ("1", count());

    // So do they in a text control of another window, while a field stays
    // selected on the canvas behind it.
    ASSERT_NO_FATAL_FAILURE(clickInCanvas(".qv-type-text .qv-label"));
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("formName"), "Orders"));
    auto* formName = named<wxTextCtrl>("formName");
    for (const char* key : {"ctrl+a", "ctrl+c", "End", "ctrl+v", "Home", "Delete"})
        ASSERT_NO_FATAL_FAILURE(keyAfter(100, key));
    EXPECT_TRUE(soon([&]() { return formName->GetValue() == "rdersOrders"; }))
        << formName->GetValue().utf8_string();
    screenshotIfAsked("editor-settings-text-keys");
    EXPECT_EQ("1", count());
    ASSERT_NO_FATAL_FAILURE(closeSettings());
}

} // namespace
