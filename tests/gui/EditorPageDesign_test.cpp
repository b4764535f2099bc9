// Designing a form in the editor page: every element type added from the
// palette, properties typed in, an element renamed (the form settings and
// the mailing-list panel follow the name) and removed, and undo and redo
// through the project core's stacks.

#include "EditorPageFixture.h"

using namespace editorpage;

namespace {

// What a fresh element of each type shows, in the palette's order.
const std::vector<Shown>& freshElements()
{
    static const std::vector<Shown> list = {
        {"text", "text1", "Text", false, {"input:text:text1"}},
        {"textarea", "textarea1", "Message", false, {"textarea::textarea1"}},
        {"email", "email1", "Email", false, {"input:email:email1"}},
        {"number", "number1", "Number", false, {"input:number:number1"}},
        {"tel", "tel1", "Phone", false, {"input:tel:tel1"}},
        {"url", "url1", "Website", false, {"input:url:url1"}},
        {"password", "password1", "Password", false, {"input:password:password1"}},
        {"date", "date1", "Date", false, {"input:date:date1"}},
        {"dropdown",
         "dropdown1",
         "Choose one",
         false,
         {"select::dropdown1", "option:", "option:Option 1", "option:Option 2", "option:Option 3"}},
        {"radiogroup",
         "radiogroup1",
         "Choose one",
         false,
         {"input:radio:radiogroup1", "input:radio:radiogroup1", "input:radio:radiogroup1"}},
        {"checkbox",
         "checkbox1",
         "Choose any",
         false,
         {"input:checkbox:checkbox1[]", "input:checkbox:checkbox1[]",
          "input:checkbox:checkbox1[]"}},
        {"listbox",
         "listbox1",
         "Choose from the list",
         false,
         {"select::listbox1[]:multiple", "option:Option 1", "option:Option 2", "option:Option 3"}},
        {"fileupload", "fileupload1", "Attach a file", false, {"input:file:fileupload1"}},
        {"statictext", "", "Write your text here.", false, {}},
        {"image", "", "common/images/image_default.png", false, {}},
        {"submit", "", "Submit", false, {"button:submit:"}},
    };
    return list;
}

std::vector<std::string> namesOf(const std::vector<Shown>& list)
{
    std::vector<std::string> names;
    for (const Shown& s : list)
        names.push_back(s.name.empty() ? s.type : s.name);
    return names;
}

class EditorDesignTest : public EditorPageTest {
protected:
    // The notification and confirmation texts that name form fields.
    void setEmailTexts(const std::string& body)
    {
        EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
        email.notification_message.custom.body = wx(body);
        email.auto_response_message.to = wx("[email1]");
        pm->formSettingsAdapter()->setEmailSettings(&email);
    }
    std::string notificationBody()
    {
        return utf8(
            pm->formSettingsAdapter()->getEmailSettings()->notification_message.custom.body);
    }
    std::string confirmationTo()
    {
        return utf8(pm->formSettingsAdapter()->getEmailSettings()->auto_response_message.to);
    }
    std::vector<wxString> lastNewsRename()
    {
        return controller.lastCall("updateNameInNewsTmp").args;
    }
};

TEST_F(EditorDesignTest, EveryElementTypeIsAddedFromThePalette)
{
    EXPECT_EQ("true", evaluate("js_form_is_empty()"));
    EXPECT_TRUE(view->formIsEmpty());
    EXPECT_TRUE(canvas().empty());

    for (const Shown& fresh : freshElements()) {
        SCOPED_TRACE(fresh.type);
        add(fresh.type);
        // The new element is selected and its properties are shown.
        EXPECT_EQ(fresh.name.empty() ? fresh.type : fresh.name, ask("qvt_selected"));
    }

    EXPECT_EQ(freshElements(), canvas());
    // The form the page hands over for the project file has the same
    // elements, with the same controls.
    EXPECT_EQ(freshElements(), savedMarkup());
    EXPECT_EQ("false", evaluate("js_form_is_empty()"));
    EXPECT_FALSE(view->formIsEmpty());
    // Each addition is one step in the core's history.
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_TRUE(pm->isThereChanges());

    // The page's lists of names for the settings windows.
    EXPECT_EQ("[text1,textarea1,email1,number1,tel1,url1,password1,date1,dropdown1,radiogroup1,"
              "checkbox1,listbox1,fileupload1]",
              evaluate("get_elements_names('false')"));
    EXPECT_EQ("[email1]", evaluate("get_email_names()"));
}

TEST_F(EditorDesignTest, PropertiesTypedInReachTheFormAndItsMarkup)
{
    for (const char* t : {"text", "dropdown", "submit"})
        add(t);

    select("text1");
    type("label", "Full name");
    type("placeholder", "Ada Lovelace");
    act("qvt_tick", {"required", "true"});
    select("dropdown1");
    // Text that looks like markup stays text, in the canvas and the markup.
    type("label", "<b>Size</b> & \"fit\"");
    type("opt-0", "Small");
    type("opt-1", "Large");
    act("qvt_press", {"Add option"});
    select("submit");
    type("button", "Send order");
    // A predefined list: the page asks the application, whose list window
    // answers later through the view.
    add("listbox");
    controller.clear();
    act("qvt_press", {wx("Predefined list\xE2\x80\xA6")});
    ASSERT_EQ(1u, controller.count("getPredefinedList"));
    // The list window writes the options between quotes as they are.
    view->aplyOptionsList(wx("{\"list\": [\"Monday\",\"Tuesday\",\"Caf\xC3\xA9 \"Nord\"\"]}"),
                          controller.lastCall("getPredefinedList").args.at(0));

    const std::vector<Shown> expected = {
        {"text", "text1", "Full name", true, {"input:text:text1:required"}},
        {"dropdown",
         "dropdown1",
         "<b>Size</b> & \"fit\"",
         false,
         {"select::dropdown1", "option:", "option:Small", "option:Large", "option:Option 3",
          "option:Option 4"}},
        {"submit", "", "Send order", false, {"button:submit:"}},
        {"listbox",
         "listbox1",
         "Choose from the list",
         false,
         {"select::listbox1[]:multiple", "option:Monday", "option:Tuesday",
          "option:Caf\xC3\xA9 \"Nord\""}},
    };
    EXPECT_EQ(expected, canvas());
    EXPECT_EQ(expected, savedMarkup());
    EXPECT_NE(std::string::npos, utf8(gui->getHtml()).find("placeholder=\"Ada Lovelace\""));

    // The server's copy of the rules knows the required field.
    const Json::Value rules = parseJson(utf8(gui->getValidationForServer()));
    EXPECT_TRUE(rules["text1"]["required"].asBool());
    EXPECT_EQ("Full name", rules["text1"]["label"].asString());
    EXPECT_EQ(Json::Value("Large"), rules["dropdown1"]["values"][1]);
}

TEST_F(EditorDesignTest, ARenameIsHeardByTheSettingsAndARemovalToo)
{
    for (const char* t : {"text", "email", "url", "submit"})
        add(t);
    setEmailTexts("From [text1] at [email1], see [url1] ([email1_price])");
    controller.clear();

    select("email1");
    type("name", "contact_email");

    EXPECT_EQ((std::vector<std::string>{"text1", "contact_email", "url1", "submit"}),
              namesOf(canvas()));
    EXPECT_EQ(namesOf(canvas()), namesOf(savedMarkup()));
    EXPECT_EQ("From [text1] at [contact_email], see [url1] ([contact_email_price])",
              notificationBody());
    EXPECT_EQ("[contact_email]", confirmationTo());
    EXPECT_EQ((std::vector<wxString>{"email1", "contact_email"}), lastNewsRename());

    // Names that cannot be taken: the page says why and nothing is renamed.
    controller.clear();
    for (const char* refused : {"text1", "TEXT1", "2fast", "with space", ""}) {
        SCOPED_TRACE(refused);
        select("url1");
        type("name", refused);
        EXPECT_EQ("url1", ask("qvt_property", {"name"}));
        EXPECT_NE("[]", ask("qvt_messages"));
    }
    EXPECT_EQ(0u, controller.count("updateNameInNewsTmp"));
    EXPECT_EQ((std::vector<std::string>{"text1", "contact_email", "url1", "submit"}),
              namesOf(canvas()));

    // A removal: the settings drop the name, the mailing-list panel hears "-".
    select("url1");
    act("qvt_tool", {"delete"});
    EXPECT_EQ((std::vector<std::string>{"text1", "contact_email", "submit"}), namesOf(canvas()));
    EXPECT_EQ("From [text1] at [contact_email], see  ([contact_email_price])", notificationBody());
    EXPECT_EQ((std::vector<wxString>{"url1", "-"}), lastNewsRename());
    // The next element selected is the one after the removed one.
    EXPECT_EQ("submit", ask("qvt_selected"));
}

TEST_F(EditorDesignTest, UndoAndRedoThroughTheCoresStacks)
{
    add("text");
    add("email");
    setEmailTexts("Reply to [email1]");
    select("text1");
    type("label", "Full name");
    select("email1");
    type("name", "contact_email");
    act("qvt_tool", {"delete"});

    using Labels = std::vector<std::string>;
    auto labels = [&]() {
        std::vector<std::string> list;
        for (const Shown& s : canvas())
            list.push_back(s.name + "=" + s.label);
        return list;
    };
    const std::vector<Labels> states = {
        {},
        {"text1=Text"},
        {"text1=Text", "email1=Email"},
        {"text1=Full name", "email1=Email"},
        {"text1=Full name", "contact_email=Email"},
        {"text1=Full name"},
    };
    ASSERT_EQ(states.back(), labels());

    // Back through every step, the saved markup following the canvas.
    for (size_t i = states.size() - 1; i-- > 0;) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(view->canUndo());
        view->undo();
        EXPECT_EQ(states[i], labels());
    }
    EXPECT_FALSE(view->canUndo());
    EXPECT_EQ("true", evaluate("js_form_is_empty()"));

    // And forward again.
    for (size_t i = 1; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(view->canRedo());
        view->redo();
        EXPECT_EQ(states[i], labels());
    }
    EXPECT_FALSE(view->canRedo());
    // What the project file would get is the redone form (with the submit
    // button a published form always has).
    EXPECT_EQ((std::vector<std::string>{"text1", "submit"}), namesOf(savedMarkup()));

    // Undoing a rename gives the element its old name in the settings too.
    view->undo();
    EXPECT_EQ((Labels{"text1=Full name", "contact_email=Email"}), labels());
    setEmailTexts("Reply to [contact_email]");
    controller.clear();
    view->undo();
    EXPECT_EQ((Labels{"text1=Full name", "email1=Email"}), labels());
    EXPECT_EQ("Reply to [email1]", notificationBody());
    EXPECT_EQ((std::vector<wxString>{"contact_email", "email1"}), lastNewsRename());
    view->redo();
    EXPECT_EQ("Reply to [contact_email]", notificationBody());
    EXPECT_EQ((std::vector<wxString>{"email1", "contact_email"}), lastNewsRename());

    // A new change after an undo drops what could be redone.
    add("number");
    EXPECT_FALSE(view->canRedo());
    EXPECT_EQ((Labels{"text1=Full name", "contact_email=Email", "number1=Number"}), labels());
}

TEST_F(EditorDesignTest, ElementsMoveAndAreDuplicatedFromTheToolbarAndTheirOwnButtons)
{
    for (const char* t : {"text", "email", "submit"})
        add(t);
    select("email1");
    act("qvt_tool", {"up"});
    EXPECT_EQ((std::vector<std::string>{"email1", "text1", "submit"}), namesOf(canvas()));
    // At the top: up is not offered any more.
    EXPECT_EQ("tool up is disabled", ask("qvt_tool", {"up"}));
    act("qvt_press", {"Move down"});
    act("qvt_tool", {"down"});
    EXPECT_EQ((std::vector<std::string>{"text1", "submit", "email1"}), namesOf(canvas()));

    // A copy goes after the original, under the next free name, and is
    // selected; a new element after it continues the numbering.
    act("qvt_tool", {"duplicate"});
    EXPECT_EQ("email2", ask("qvt_selected"));
    add("email");
    EXPECT_EQ((std::vector<std::string>{"text1", "submit", "email1", "email2", "email3"}),
              namesOf(canvas()));
    EXPECT_EQ(namesOf(canvas()), namesOf(savedMarkup()));
}

TEST_F(EditorDesignTest, AnotherElementsPropertiesStartAtTheTop)
{
    add("text");
    add("dropdown");
    const wxString scrolled = "document.querySelector('.qe-props').scrollTop";
    evaluate("document.querySelector('.qe-props').scrollTop = 300");
    ASSERT_NE("0", evaluate(scrolled)) << "the properties do not scroll at this size";

    // Editing a property further down keeps the panel where it is.
    type("message", "Please pick a size.");
    EXPECT_NE("0", evaluate(scrolled));
    select("text1");
    EXPECT_EQ("0", evaluate(scrolled));
    EXPECT_EQ("Text", ask("qvt_property", {"label"}));
}

TEST_F(EditorDesignTest, ArrowsAndForwardDeleteDoNothingOutsideATextEntry)
{
    add("text");
    add("email");
    // Whether the page let the key have its usual effect.
    const auto keyPrevented = [&](const char* key, const char* target) {
        return evaluate(wxString::Format(
            "(function () { var t = %s; if (document.activeElement) { "
            "document.activeElement.blur(); }"
            " if (t.focus) { t.focus(); }"
            " var e = new KeyboardEvent('keydown', {key: '%s', bubbles: true, cancelable: true});"
            " t.dispatchEvent(e); return String(e.defaultPrevented); })()",
            target, key));
    };
    for (const char* key : {"ArrowUp", "ArrowDown", "Delete"}) {
        EXPECT_EQ("true", keyPrevented(key, "document.body")) << key;
        EXPECT_EQ("false",
                  keyPrevented(key, "document.querySelector('.qe-props input[type=text]')"))
            << key;
    }
    // Nothing was removed or moved.
    EXPECT_EQ((std::vector<std::string>{"text1", "email1"}), namesOf(canvas()));
    EXPECT_EQ("false", keyPrevented("ArrowLeft", "document.body"));
}

TEST_F(EditorDesignTest, AnotherThemeRestylesTheFormAndUndoBringsTheFirstBack)
{
    add("text");
    add("submit");
    // The submit button's colour tells the default theme from Seaside.
    const wxString buttonColour =
        "getComputedStyle(document.querySelector('.qe-canvas-host').shadowRoot"
        ".querySelector('.qv-submit')).backgroundColor";
    const std::string defaultColour = evaluate(buttonColour);
    EXPECT_EQ("rgb(47, 111, 223)", defaultColour);

    pm->initThemes();
    pm->openThemeOK(pm->getOpenThemePath("Quorvel_Seaside.qvt"), true);
    EXPECT_EQ(0u, controller.count("displayAlert"));
    ASSERT_TRUE(qvguitest::runUntil([&]() {
        return evaluate(buttonColour) == "rgb(240, 127, 90)";
    })) << evaluate(buttonColour);
    // The form is the same.
    EXPECT_EQ((std::vector<std::string>{"text1", "submit"}), namesOf(canvas()));

    // A theme step is undone by the core itself.
    view->undo();
    ASSERT_TRUE(qvguitest::runUntil([&]() { return evaluate(buttonColour) == defaultColour; }))
        << evaluate(buttonColour);
    EXPECT_EQ((std::vector<std::string>{"text1", "submit"}), namesOf(canvas()));
}

} // namespace
