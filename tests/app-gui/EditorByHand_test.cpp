// The editor page in the real application as a person uses it: an element
// added from the palette with the pointer, its properties clicked into and
// typed at a person's pace, one field right after another, and the edits
// taken back and forth from the keyboard.

#include "ByHand.h"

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

    bool holds(const std::string& label, const std::string& firstOption)
    {
        const Json::Value el = selectedElement();
        return el["label"].asString() == label && el["options"][0]["text"].asString() == firstOption;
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
};

TEST_F(EditorByHandTest, AClickRightAfterTypingLandsInTheClickedField)
{
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-palette-item[data-type=\"checkbox\"]"));
    ASSERT_TRUE(runUntil([&]() { return selectedElement()["type"].asString() == "checkbox"; }));
    const std::string firstLabel = selectedElement()["label"].asString();

    // The label typed, and the first option's field clicked a person's
    // pause after the last key, well before typing counts as paused.
    ASSERT_NO_FATAL_FAILURE(typeIntoProperty("label", "Hobbies"));
    liveFor(200);
    ASSERT_NO_FATAL_FAILURE(typeIntoProperty("opt-0", "Reading"));
    screenshotIfAsked("editor-option-typed");
    ASSERT_TRUE(runUntil([&]() { return holds("Hobbies", "Reading"); }))
        << selectedElement().toStyledString();
    EXPECT_EQ("Reading", page().call("qvt_property", {"opt-0"}).utf8_string());
    EXPECT_EQ("Hobbies", page().call("qvt_property", {"label"}).utf8_string());

    // Leaving the field ends the edit; each field's typing is one step back
    // and forth.
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props-title"));
    ASSERT_TRUE(runUntil([&]() { return focusedProperty().empty(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+z"));
    EXPECT_TRUE(runUntil([&]() { return holds("Hobbies", "Option 1"); }))
        << selectedElement().toStyledString();
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+z"));
    EXPECT_TRUE(runUntil([&]() { return holds(firstLabel, "Option 1"); }))
        << selectedElement().toStyledString();
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+shift+z"));
    EXPECT_TRUE(runUntil([&]() { return holds("Hobbies", "Option 1"); }))
        << selectedElement().toStyledString();
    screenshotIfAsked("editor-after-undo-redo");
}

} // namespace
