// The editor page in the real application as a person uses it: an element
// added from the palette with the pointer, its properties clicked into and
// typed at a person's pace, one field right after another, and the edits
// taken back and forth from the keyboard.

#include "ByHand.h"

#include <wx/menu.h>

using namespace appguitest;

namespace {

class EditorByHandTest : public ByHandTest {
protected:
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

    // A shortcut of the main window's menus, once its item is enabled: the
    // items follow the state when the application is idle, as between a
    // person's keys.
    void shortcut(int item, const std::string& keys)
    {
        ASSERT_TRUE(runUntil([&]() {
            wxTheApp->ProcessIdle();
            return frame()->GetMenuBar()->IsEnabled(item);
        })) << keys;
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

} // namespace
