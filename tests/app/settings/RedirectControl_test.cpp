// The Confirm Options panel over the real form settings model: the three
// options and the look of their controls, the fallbacks for empty stored
// texts, the restore-default button, and field references taken from the
// editor page's answer and put into the text being edited.

#include "RedirectControl.h"
#include "RedirectTestSupport.h"
#include "SettingsTestSupport.h"

#include <map>

namespace {

using namespace pmplatform;
using qvsettings::RedirectControl;
using qvsettings::RedirectText;

using settingstest::FakeRedirectView;

// Each test drives a real control between two ends it can inspect: the fake view and page on one
// side, the settings model on the other. The usual order is store(), load(), an action on the
// control, then a check of the view or, after apply(), of stored().
class RedirectControlTest : public settingstest::SettingsPanelTest {
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        control.setView(&view);
        control.setWebView(&page);
    }

    // Writes straight to the model, past the control, so the view shows nothing of it until load()
    // runs.
    void store(const RedirectSettings& redirect) { settings().setRedirectSettings(&redirect); }
    // Reads the model afresh on each call, so a test sees what the latest apply() wrote. The
    // pointer is dereferenced unchecked, so the form must have redirect settings.
    const RedirectSettings& stored() { return *settings().getRedirectSettings(); }
    void load() { control.loadSettings(pm.get(), &host); }

    // Which text is open for typing, as "goto/message/custom" flags.
    std::string look() const
    {
        // A text missing from the map counts as read-only. With find, asking about it adds no
        // entry to the view, as the map's index operator would.
        const auto editable = [&](RedirectText which) {
            const auto it = view.editables.find(which);
            return it != view.editables.end() && it->second;
        };
        return std::string(view.gotoPageEnabled ? "G" : "-") +
               (editable(RedirectText::ConfirmMessage) ? "M" : "-") +
               (editable(RedirectText::CustomHtml) ? "C" : "-");
    }

    // Declared before the control so that it is destroyed after it: a control going away still
    // calls its view to detach it, as the last test shows.
    FakeRedirectView view;
    RedirectControl control;
};

// The three texts are non-empty and do not depend on the type, so a test can store allTexts(2) and
// still take its expected texts from allTexts(0).
RedirectSettings allTexts(std::int32_t type)
{
    RedirectSettings redirect;
    redirect.type = type;
    redirect.gotopage = "https://shop.example.com/thanks?from=form";
    redirect.confirmpage = "<html><body><h1>Order received</h1></body></html>";
    // The escaped bytes are one non-ASCII character in UTF-8, so this text also shows that such
    // characters survive the way to the view. The space after the last escape matters, since a
    // following hex digit would be read as part of it.
    redirect.inline_message = wxString::FromUTF8("<p>Merci, [name] \xE2\x80\x94 we got it.</p>");
    return redirect;
}

// ---------------------------------------------------------------------------
// Options

TEST_F(RedirectControlTest, LoadingShowsTheStoredOptionAndItsLookButLeavesThePopUpAlone)
{
    struct Case {
        std::int32_t stored;
        std::int32_t shown;
        const char* look;
    };
    // Only 0, 1 and 2 are real options. The values 7 and -1 lie on either side of that range, and
    // both must show as option 2, the message.
    for (const Case c : {Case{0, 0, "G--"}, Case{1, 1, "--C"}, Case{2, 2, "-M-"}, Case{7, 2, "-M-"},
                         Case{-1, 2, "-M-"}}) {
        store(allTexts(c.stored));
        for (const bool popUp : {true, false}) {
            // The pop-up starts once on and once off, because a load that always set it to one
            // fixed state would pass with a single starting value.
            view.fieldsEnabled = popUp;
            load();
            EXPECT_EQ(view.chosen, c.shown) << c.stored;
            EXPECT_EQ(look(), c.look) << c.stored;
            EXPECT_EQ(view.fieldsEnabled, popUp) << c.stored;
        }
        EXPECT_EQ(view.text(RedirectText::GotoPage), allTexts(0).gotopage);
        EXPECT_EQ(view.text(RedirectText::CustomHtml), allTexts(0).confirmpage);
        EXPECT_EQ(view.text(RedirectText::ConfirmMessage), allTexts(0).inline_message);
    }
}

TEST_F(RedirectControlTest, EachOptionButtonSetsTheLookOfItsRowAndThePopUp)
{
    store(allTexts(2));
    load();
    struct Case {
        void (RedirectControl::*action)();
        std::int32_t option;
        const char* look;
        bool popUp;
    };
    // Redirect comes first and again last. In the last round the pop-up has just been on for the
    // message, so the check proves that the button turns it off.
    for (const Case c : {Case{&RedirectControl::enableRedirectPage, 0, "G--", false},
                         Case{&RedirectControl::enableCustomConfirmPage, 1, "--C", true},
                         Case{&RedirectControl::enableConfirmMessage, 2, "-M-", true},
                         Case{&RedirectControl::enableRedirectPage, 0, "G--", false}}) {
        // Set again in every round, otherwise the None left by the round before would satisfy the
        // focus check below.
        view.focused = RedirectText::ConfirmMessage;
        (control.*c.action)();
        EXPECT_EQ(view.chosen, c.option);
        EXPECT_EQ(look(), c.look) << c.option;
        EXPECT_EQ(view.fieldsEnabled, c.popUp) << c.option;
        // The keyboard left the text first.
        EXPECT_EQ(view.focused, RedirectText::None);
    }
}

TEST_F(RedirectControlTest, EveryOptionAndAllThreeTextsGoBackToTheModel)
{
    store(allTexts(2));
    load();
    // The texts are typed into the view behind the control's back, so apply() has to fetch them
    // from there. Two of the three are read-only under any option and must be fetched all the
    // same.
    view.setText(RedirectText::ConfirmMessage, "<b>Thank you!</b>");
    view.setText(RedirectText::GotoPage, "https://elsewhere.example/");
    view.setText(RedirectText::CustomHtml, "<body>Done</body>");

    struct Case {
        void (RedirectControl::*action)();
        std::int32_t type;
    };
    for (const Case c : {Case{&RedirectControl::enableRedirectPage, 0},
                         Case{&RedirectControl::enableCustomConfirmPage, 1},
                         Case{&RedirectControl::enableConfirmMessage, 2}}) {
        (control.*c.action)();
        control.apply();
        const RedirectSettings& redirect = stored();
        EXPECT_EQ(redirect.type, c.type);
        // Switching options keeps every text; all three are stored.
        EXPECT_EQ(redirect.inline_message, "<b>Thank you!</b>") << c.type;
        EXPECT_EQ(redirect.gotopage, "https://elsewhere.example/") << c.type;
        EXPECT_EQ(redirect.confirmpage, "<body>Done</body>") << c.type;

        // And they come back as stored.
        view = FakeRedirectView();
        // The assignment above empties the view in place, so the control's pointer to it stays
        // valid and whatever shows now was put there by restore().
        control.restore();
        EXPECT_EQ(view.chosen, c.type);
        EXPECT_EQ(view.text(RedirectText::CustomHtml), "<body>Done</body>");
    }
}

TEST_F(RedirectControlTest, AnUnknownStoredTypeIsStoredAgainAsTheConfirmationMessage)
{
    store(allTexts(9));
    load();
    control.apply();
    // What gets stored is the option shown, not the number loaded: 9 shows as the message and is
    // written back as the message's type, so loading and applying replaces an unknown value.
    EXPECT_EQ(stored().type, RedirectSettings::INLINE_MESSAGE);
    const Json::Value json = parseJson(utf8(settings().getSettings("Form", "", "1", true)));
    EXPECT_EQ(json["redirect_settings"]["type"].asString(), "inline");
}

// ---------------------------------------------------------------------------
// Empty stored texts and the defaults

TEST_F(RedirectControlTest, EmptyStoredTextsShowTheirFallbacks)
{
    // Type 1 makes the custom page both the chosen option and an empty text, so the fallback is
    // checked on an editable text as well as on the read-only address.
    RedirectSettings redirect = allTexts(1);
    redirect.gotopage = "";
    redirect.confirmpage = "";
    store(redirect);
    load();
    // The custom page is the chosen option and shows the empty page; the
    // message keeps its stored text, read-only.
    EXPECT_EQ(view.text(RedirectText::CustomHtml), "<body></body>");
    EXPECT_EQ(view.text(RedirectText::GotoPage), "http://");
    EXPECT_EQ(view.text(RedirectText::ConfirmMessage), allTexts(1).inline_message);
    EXPECT_EQ(look(), "--C");

    // The other two texts are still empty in this local copy, so from here on the model holds
    // three empty texts.
    redirect.inline_message = "";
    store(redirect);
    load();
    EXPECT_EQ(view.text(RedirectText::ConfirmMessage), "<center><h2>Thanks!</h2></center>");

    // What shows is what a later apply stores.
    control.apply();
    // Applying after a load therefore turns an empty stored text into its fallback, even when
    // nothing was typed.
    EXPECT_EQ(stored().confirmpage, "<body></body>");
    EXPECT_EQ(stored().inline_message, "<center><h2>Thanks!</h2></center>");
}

TEST_F(RedirectControlTest, RestoreDefaultPutsBackTheDefaultOfTheChosenOptionOnly)
{
    struct Case {
        void (RedirectControl::*action)();
        RedirectText restored;
        EDefaultMessages message;
    };
    for (const Case c :
         {Case{&RedirectControl::enableConfirmMessage, RedirectText::ConfirmMessage,
               DM_INLINE_MESSAGE},
          Case{&RedirectControl::enableRedirectPage, RedirectText::GotoPage, DM_REDIRECT_ADDRESS},
          Case{&RedirectControl::enableCustomConfirmPage, RedirectText::CustomHtml,
               DM_CONFIRMATION_PAGE}}) {
        // Every round starts again from texts that differ from the defaults. Without this, a
        // default restored in an earlier round would still show and break the inequality checks.
        store(allTexts(2));
        load();
        (control.*c.action)();
        // Takes no argument: the text to reset follows from the option chosen at that moment, here
        // by the button action just before.
        control.restoreDefaultValue();
        for (const RedirectText which :
             {RedirectText::ConfirmMessage, RedirectText::GotoPage, RedirectText::CustomHtml}) {
            if (which == c.restored)
                EXPECT_EQ(view.text(which), settings().getDefaultCustomizeValue(c.message));
            else
                EXPECT_NE(view.text(which), settings().getDefaultCustomizeValue(c.message));
        }
    }
    // The address default is not translated.
    EXPECT_EQ(settings().getDefaultCustomizeValue(DM_REDIRECT_ADDRESS), "http://");
    // Here the option comes from loading and no button is pressed, so restoring must also follow a
    // loaded choice.
    store(allTexts(0));
    load();
    control.restoreDefaultValue();
    EXPECT_EQ(view.text(RedirectText::GotoPage), "http://");
    EXPECT_EQ(view.text(RedirectText::ConfirmMessage), allTexts(0).inline_message);
}

// ---------------------------------------------------------------------------
// Field names from the page

TEST_F(RedirectControlTest, ThePopUpListsThePageFieldsFilteredByTheBracketRule)
{
    // The plus sign is dropped, turning "e+mail" into "email", while the underscore and the colon
    // stay.
    page.elements = "[name,e+mail,phone_1,total:sum]";
    // Shares only "name" with the other list, so the result tells which of the two answers was
    // used.
    page.elementsWithPayments = "[name,size,size_price,size_invoicetext]";
    load();
    control.updateData();
    EXPECT_EQ(view.fieldNames, (std::vector<wxString>{"name", "email", "phone_1", "total:sum"}));

    // The payments panel decides which names the page gives.
    host.paymentActive = true;
    control.updateData();
    EXPECT_EQ(view.fieldNames,
              (std::vector<wxString>{"name", "size", "size_price", "size_invoicetext"}));

    // An empty form, or an empty piece, names no field.
    for (const char* answer : {"", "[]", "[,]"}) {
        // Payments are still active from the step above, so the control reads this answer and not
        // page.elements.
        page.elementsWithPayments = answer;
        control.updateData();
        EXPECT_TRUE(view.fieldNames.empty()) << answer;
    }
    page.elementsWithPayments = "[a,,b]";
    control.updateData();
    EXPECT_EQ(view.fieldNames, (std::vector<wxString>{"a", "b"}));
}

TEST_F(RedirectControlTest, WithoutThePageThePopUpIsEmpty)
{
    control.setWebView(nullptr);
    // A leftover name makes the check meaningful: the list must be cleared, not merely left
    // unfilled.
    view.fieldNames = {"stale"};
    load();
    control.updateData();
    EXPECT_TRUE(view.fieldNames.empty());
}

TEST_F(RedirectControlTest, InsertingPutsTheBracketedNameAtTheCursorOfTheTextBeingEdited)
{
    page.elements = "[name,email]";
    store(allTexts(0));
    load();
    control.updateData();

    // Redirect loaded: the pop-up is still on, and the address takes a
    // reference at its cursor.
    const wxString address = "https://shop.example.com/thanks?who=&x=1";
    view.setText(RedirectText::GotoPage, address);
    // The cursor lands at 36, right behind "who=". Equal start and end below mean a bare cursor,
    // so the reference goes in and nothing is replaced.
    const size_t cursor = address.find("&x");
    view.typingIn(RedirectText::GotoPage, cursor, cursor);
    view.chosenName = "email";
    control.insertFieldsFromCombo();
    EXPECT_EQ(view.text(RedirectText::GotoPage), "https://shop.example.com/thanks?who=[email]&x=1");

    // A selection is replaced.
    control.enableConfirmMessage();
    view.setText(RedirectText::ConfirmMessage, "<p>Thanks, you!</p>");
    // The range is half-open: "you" takes positions 11 to 13, and the "!" at 14 stays.
    view.typingIn(RedirectText::ConfirmMessage, 11, 14);
    view.chosenName = "name";
    control.insertFieldsFromCombo();
    EXPECT_EQ(view.text(RedirectText::ConfirmMessage), "<p>Thanks, [name]!</p>");

    // Nothing goes into a read-only text, nor anywhere when no text has the
    // keyboard or no name is chosen.
    const wxString custom = view.text(RedirectText::CustomHtml);
    // The message is still the chosen option, so the custom page has the keyboard but is
    // read-only. Having the keyboard is not enough to receive a name.
    view.typingIn(RedirectText::CustomHtml, 0, 0);
    control.insertFieldsFromCombo();
    EXPECT_EQ(view.text(RedirectText::CustomHtml), custom);
    view.focused = RedirectText::None;
    control.insertFieldsFromCombo();
    view.typingIn(RedirectText::ConfirmMessage, 0, 0);
    // The message is editable and has the keyboard here, so the empty name alone must stop the
    // insertion; no bare "[]" may appear.
    view.chosenName = "";
    control.insertFieldsFromCombo();
    EXPECT_EQ(view.text(RedirectText::ConfirmMessage), "<p>Thanks, [name]!</p>");

    // What was inserted is what apply stores.
    control.apply();
    EXPECT_EQ(stored().inline_message, "<p>Thanks, [name]!</p>");
    // The address was edited while redirect was chosen and is stored although the message is the
    // option now.
    EXPECT_EQ(stored().gotopage, "https://shop.example.com/thanks?who=[email]&x=1");
}

TEST_F(RedirectControlTest, WithoutAViewThePanelChangesNothing)
{
    store(allTexts(1));
    // Replaces the view attached in SetUp. The calls below must cope with having none, and apply()
    // must keep the stored record instead of writing blank texts or another type over it.
    control.setView(nullptr);
    load();
    control.apply();
    control.updateData();
    control.restoreDefaultValue();
    control.insertFieldsFromCombo();
    EXPECT_EQ(stored().confirmpage, allTexts(1).confirmpage);
    EXPECT_EQ(stored().type, 1);
}

TEST_F(RedirectControlTest, AControllerGoingAwayDetachesItsView)
{
    // Lives outside the inner block, so it can still be examined after its control is destroyed.
    FakeRedirectView other;
    {
        RedirectControl gone;
        gone.setView(&other);
    }
    EXPECT_TRUE(other.detached);
    // The fixture's own control is still alive, so its view must stay attached: a control detaches
    // its own view and no other.
    EXPECT_FALSE(view.detached);
}

} // namespace
