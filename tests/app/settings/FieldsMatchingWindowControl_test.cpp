// The field-matching sheet over the real project core and form settings
// model: rows and pop-ups from the stored list and the editor page, the
// create button's title and state, the identical-conditions alert, element
// renames flowing into the matches and conditions, creating elements through
// the page, and Apply with the list's rules, down to the saved project.

#include "MailingListTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace mailingtest;
using qvsettings::SheetParent;

const wxString kValidation =
    "{\"email\":{\"required\":true,\"values\":[]},\"contact_email\":{\"required\":true}}";

class FieldsMatchingTest : public MailingListTest {
protected:
    void SetUp() override
    {
        MailingListTest::SetUp();
        pageGui.candidates["email"] = "email|work_email";
        pageGui.candidates["text"] = "first|last";
        pageGui.setAnswer("getValidationForServer", kValidation);
        MailChimpSettings s;
        s.apiKey = "stored-us6";
        MailChimpList people =
            list("a1", "People",
                 {field("EMAIL", "email", true, "email"), field("FNAME", "text", false, "gone"),
                  field("LNAME", "text"), field("PHONE", "phone")},
                 true);
        people.double_optin = false;
        s.lists = {people};
        store(s);
        open();
    }

    // As the panel opens it for a list.
    void openSheet(const wxString& id = "a1", const wxString& name = "People")
    {
        sheet().setProjectManager(pm.get(), id, name, true);
        sheet().showFieldsMatchingWindow();
        sheet().setLabelAndStatusForCreationButton();
    }
    std::vector<wxString> chosen()
    {
        std::vector<wxString> out;
        for (const qvsettings::FieldMatchRow& row : sheet().records())
            out.push_back(row.elementSelected);
        return out;
    }
    const MailChimpList& storedList() { return stored().lists[0]; }
    void offerConditions(const wxString& choices)
    {
        pageGui.setAnswer("getSubscribeElements", choices);
    }
    void storeConditions(const wxString& subscribe, const wxString& unsubscribe)
    {
        MailChimpSettings s = stored();
        s.lists[0].subscribe = subscribe;
        s.lists[0].unsubscribe = unsubscribe;
        store(s);
    }
};

TEST_F(FieldsMatchingTest, RowsOfferWhatThePageHasAndShowTheStoredMatchesItStillHas)
{
    pageGui.clear();
    openSheet();
    ASSERT_NE(nullptr, upSheet());
    const auto& rows = sheet().records();
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ(wxString("EMAIL"), rows[0].field);
    EXPECT_EQ((std::vector<wxString>{"-", "email", "work_email"}), rows[0].formElements);
    EXPECT_EQ((std::vector<wxString>{"-", "first", "last"}), rows[1].formElements);
    // No element suits a phone field: "-" alone.
    EXPECT_EQ(std::vector<wxString>{"-"}, rows[3].formElements);
    // "gone" is no longer in the form.
    EXPECT_EQ((std::vector<wxString>{"email", "-", "-", "-"}), chosen());
    EXPECT_EQ(chosen(), sheet().matchingFieldsTmp());
    EXPECT_EQ(0, sheet().optinRow());
    EXPECT_EQ(wxString("People"), sheet().listName());
    // The page is asked once per kind of field.
    EXPECT_EQ(3u, pageGui.count("getFieldsType"));
}

// Each pop-up lists its default first, then what the page offers, each as
// it reads ("any answer of news" for an element alone), and then the stored
// rule as it is when the page does not offer it: the sheet never shows a
// rule as another, and the working copy holds the rules themselves.
TEST_F(FieldsMatchingTest, ConditionPopUpsListTheirDefaultFirstThenTheOfferedAndTheStoredAsTheyAre)
{
    using Items = std::vector<wxString>;
    struct Case {
        const char* name;
        wxString choices;
        wxString subscribe;
        wxString unsubscribe;
        wxString shownSubscribe;
        wxString shownUnsubscribe;
        Items moreSubscribeItems;   // after "Always", "Never"
        Items moreUnsubscribeItems; // after "Never", "Always"
        Items conditions;           // the working copy
    };
    const Case cases[] = {
        {"never without choices", "", "Never", "", "Never", "Never", {}, {}, {"Never", "Never"}},
        {"both always",
         "news",
         "Always",
         "Always",
         "Always",
         "Always",
         {"any answer of news"},
         {"any answer of news"},
         {"Always", "Always"}},
        {"offered choices",
         "news|news=no",
         "news",
         "news=no",
         "any answer of news",
         "news=no",
         {"any answer of news", "news=no"},
         {"any answer of news", "news=no"},
         {"news", "news=no"}},
        // A field alone reads back from the saved settings with its "=".
        {"a field alone as read back",
         "news|news=yes",
         "news=",
         "news=yes",
         "any answer of news",
         "news=yes",
         {"any answer of news", "news=yes"},
         {"any answer of news", "news=yes"},
         {"news=", "news=yes"}},
        {"stored rules the page does not offer",
         "news",
         "other=1",
         "bogus",
         "other=1 (not in the form)",
         "any answer of bogus (not in the form)",
         {"any answer of news", "other=1 (not in the form)"},
         {"any answer of news", "any answer of bogus (not in the form)"},
         {"other=1", "bogus"}},
        {"rules of a removed element",
         "news|news=Yes please",
         "=Yes please",
         "=",
         "(removed element) = Yes please",
         "any answer of (removed element)",
         {"any answer of news", "news=Yes please", "(removed element) = Yes please"},
         {"any answer of news", "news=Yes please", "any answer of (removed element)"},
         {"=Yes please", "="}},
        {"no rule is the default",
         "news",
         "",
         "",
         "Always",
         "Never",
         {"any answer of news"},
         {"any answer of news"},
         {"Always", "Never"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offerConditions(c.choices);
        storeConditions(c.subscribe, c.unsubscribe);
        openSheet();
        EXPECT_EQ(c.shownSubscribe, sheet().subscribeTitle());
        EXPECT_EQ(c.shownUnsubscribe, sheet().unsubscribeTitle());
        EXPECT_EQ(c.conditions, sheet().matchingSubsCribeAndUnSubscribeTmp());
        Items subscribeItems = {"Always", "Never"};
        Items unsubscribeItems = {"Never", "Always"};
        subscribeItems.insert(subscribeItems.end(), c.moreSubscribeItems.begin(),
                              c.moreSubscribeItems.end());
        unsubscribeItems.insert(unsubscribeItems.end(), c.moreUnsubscribeItems.begin(),
                                c.moreUnsubscribeItems.end());
        EXPECT_EQ(subscribeItems, sheet().subscribeItems());
        EXPECT_EQ(unsubscribeItems, sheet().unsubscribeItems());
        sheet().closeNoApplyFieldsChanges();
    }
}

// Apply writes back what the pop-ups show: a stored rule the page does not
// offer stays as stored, never the default, until the person picks another;
// the one picked then is stored, and the stored one stays on offer until
// the sheet closes.
TEST_F(FieldsMatchingTest, ApplyWritesBackTheRulesAsShownAlsoThoseThePageDoesNotOffer)
{
    offerConditions("news|news=Yes please");
    for (const char* stored : {"=Yes please", "=", "gone=Yes please", "gone="}) {
        SCOPED_TRACE(stored);
        storeConditions(stored, stored);
        openSheet();
        sheet().applyChangesToCurrentList();
        ASSERT_FALSE(sheet().isSheetUp());
        EXPECT_EQ(wxString(stored), storedList().subscribe);
        EXPECT_EQ(wxString(stored), storedList().unsubscribe);
    }

    storeConditions("=Yes please", "Never");
    openSheet();
    const wxString removed = "(removed element) = Yes please";
    sheet().chooseSubscribe("Always");
    EXPECT_EQ(wxString("Always"), sheet().subscribeCondition());
    // Still on offer: the person may take it back.
    EXPECT_EQ(removed, sheet().subscribeItems().back());
    sheet().windowDidResignKey();
    sheet().windowDidBecomeKey();
    EXPECT_EQ(wxString("Always"), sheet().subscribeTitle());
    sheet().chooseSubscribe(removed);
    sheet().chooseSubscribe("news=Yes please");
    sheet().applyChangesToCurrentList();
    EXPECT_EQ(wxString("news=Yes please"), storedList().subscribe);
    EXPECT_EQ(wxString("Never"), storedList().unsubscribe);
}

TEST_F(FieldsMatchingTest, TheCreateButtonCountsTheSelectedRowsOrAllOfThem)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> selected;
        std::vector<wxString> matches; // what the user chose per row
        LocalizationStringsCodes title;
        bool enabled;
    };
    const Case cases[] = {
        {"none selected, some unmatched",
         {},
         {"email", "-", "-", "-"},
         LS_CREATE_ALL_ELEMENTS,
         true},
        {"one matched selected", {0}, {"email", "-", "-", "-"}, LS_CREATE_SELECTED_ELEMENTS, false},
        {"matched and unmatched selected",
         {0, 1},
         {"email", "-", "-", "-"},
         LS_CREATE_SELECTED_ELEMENTS,
         true},
        {"none selected, all matched",
         {},
         {"email", "first", "last", "-"},
         LS_CREATE_ALL_ELEMENTS,
         true},
        {"rows beyond the table are not rows",
         {9},
         {"email", "first", "last", "-"},
         LS_CREATE_ALL_ELEMENTS,
         true},
        {"selected and all matched",
         {1, 2},
         {"email", "first", "last", "-"},
         LS_CREATE_SELECTED_ELEMENTS,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openSheet();
        for (std::size_t i = 0; i < c.matches.size(); ++i)
            sheet().setElementSelected(i, c.matches[i]);
        sheet().tableSelectionDidChange(c.selected);
        EXPECT_EQ(text(c.title), sheet().creationButtonTitle().utf8_string());
        EXPECT_EQ(c.enabled, sheet().creationButtonEnabled());
        sheet().closeNoApplyFieldsChanges();
    }
    // A list whose every field is matched (the phone field too).
    pageGui.candidates["phone"] = "tel";
    openSheet();
    const std::vector<wxString> all = {"email", "first", "last", "tel"};
    for (std::size_t i = 0; i < all.size(); ++i)
        sheet().setElementSelected(i, all[i]);
    sheet().tableSelectionDidChange({});
    EXPECT_EQ(text(LS_CREATE_ALL_ELEMENTS), sheet().creationButtonTitle().utf8_string());
    EXPECT_FALSE(sheet().creationButtonEnabled());
}

TEST_F(FieldsMatchingTest, IdenticalConditionsAreAnAlertOnTheSheetAndStillApply)
{
    openSheet();
    sheet().chooseUnsubscribe("Always");
    ASSERT_EQ(1u, window->alerts.size());
    EXPECT_EQ(text(LS_IDENTICAL_CONDITIONS), window->alerts[0].texts.message.utf8_string());
    EXPECT_EQ(wxString("OK"), window->alerts[0].texts.defaultButton);
    EXPECT_EQ(wxString("alert_64.png"), window->alerts[0].texts.icon);
    EXPECT_EQ(SheetParent::FieldMatchingSheet, window->alerts[0].parent);
    EXPECT_EQ(wxString("Always"), sheet().subscribeTitle());
    EXPECT_EQ(wxString("Always"), sheet().unsubscribeTitle());
    // Different again: no alert.
    sheet().chooseSubscribe("Never");
    EXPECT_EQ(1u, window->alerts.size());
    sheet().chooseSubscribe("Always");
    EXPECT_EQ(2u, window->alerts.size());
    // A title the pop-up does not have changes nothing.
    sheet().chooseSubscribe("Sometimes");
    EXPECT_EQ(wxString("Always"), sheet().subscribeTitle());

    sheet().chooseOptin(1);
    sheet().applyChangesToCurrentList();
    EXPECT_FALSE(sheet().isSheetUp());
    EXPECT_EQ(wxString("Always"), storedList().subscribe);
    EXPECT_EQ(wxString("Always"), storedList().unsubscribe);
    EXPECT_TRUE(storedList().double_optin);
    EXPECT_EQ(wxString("email"), storedList().merge_tags[0].qv_name);
    EXPECT_EQ(wxString(), storedList().merge_tags[1].qv_name);
}

TEST_F(FieldsMatchingTest, RenamedElementsFlowIntoTheMatchesAndTheConditions)
{
    offerConditions("email|email=no|emails=1");
    storeConditions("email", "email=no");
    openSheet();
    ASSERT_EQ((std::vector<wxString>{"email", "email=no"}),
              sheet().matchingSubsCribeAndUnSubscribeTmp());

    // The user goes to the editor and renames the element there.
    sheet().windowDidResignKey();
    controller->updateNewsLetterTmpElement("email", "contact_email");
    EXPECT_EQ((std::vector<wxString>{"contact_email", "-", "-", "-"}), sheet().matchingFieldsTmp());
    EXPECT_EQ((std::vector<wxString>{"contact_email", "contact_email=no"}),
              sheet().matchingSubsCribeAndUnSubscribeTmp());

    // Back on the sheet, the page offers the new name.
    pageGui.candidates["email"] = "contact_email|work_email";
    offerConditions("contact_email|contact_email=no|emails=1");
    sheet().windowDidBecomeKey();
    EXPECT_EQ((std::vector<wxString>{"contact_email", "-", "-", "-"}), chosen());
    EXPECT_EQ(wxString("any answer of contact_email"), sheet().subscribeTitle());
    EXPECT_EQ(wxString("contact_email=no"), sheet().unsubscribeTitle());

    sheet().applyChangesToCurrentList();
    EXPECT_FALSE(sheet().isSheetUp());
    EXPECT_EQ(wxString("contact_email"), storedList().merge_tags[0].qv_name);
    EXPECT_EQ(wxString("contact_email"), storedList().subscribe);
    EXPECT_EQ(wxString("contact_email=no"), storedList().unsubscribe);
}

// Picking from a pop-up takes the keyboard from the sheet while its list is
// open and gives it back after: the rebuild then shows what was picked.
TEST_F(FieldsMatchingTest, APickFromAConditionPopUpOutlastsTheSheetLosingAndRegainingTheKeyboard)
{
    offerConditions("news|news=Subscribe me|news=Unsubscribe me");
    openSheet();
    for (const char* pick : {"news=Subscribe me", "Never", "any answer of news"}) {
        sheet().windowDidResignKey();
        sheet().chooseSubscribe(pick);
        sheet().windowDidBecomeKey();
        EXPECT_EQ(wxString(pick), sheet().subscribeTitle());
    }
    sheet().windowDidResignKey();
    sheet().chooseUnsubscribe("news=Unsubscribe me");
    sheet().windowDidBecomeKey();
    EXPECT_EQ(wxString("news=Unsubscribe me"), sheet().unsubscribeTitle());
    EXPECT_EQ(wxString("any answer of news"), sheet().subscribeTitle());

    sheet().applyChangesToCurrentList();
    ASSERT_FALSE(sheet().isSheetUp());
    // Kept as the saved settings read back.
    EXPECT_EQ(wxString("news="), storedList().subscribe);
    EXPECT_EQ(wxString("news=Unsubscribe me"), storedList().unsubscribe);
    // Opened again, the sheet shows both as they were picked.
    openSheet();
    EXPECT_EQ(wxString("any answer of news"), sheet().subscribeTitle());
    EXPECT_EQ(wxString("news=Unsubscribe me"), sheet().unsubscribeTitle());
}

TEST_F(FieldsMatchingTest, ARenameTouchesOnlyTheElementItNames)
{
    offerConditions("emails=1|news");
    storeConditions("emails=1", "news");
    openSheet();
    sheet().updateNewsLetterTmpElement("email", "contact_email");
    EXPECT_EQ((std::vector<wxString>{"emails=1", "news"}),
              sheet().matchingSubsCribeAndUnSubscribeTmp());
    EXPECT_EQ((std::vector<wxString>{"contact_email", "-", "-", "-"}), sheet().matchingFieldsTmp());
    // A removed element (its new name "-") is no longer chosen.
    sheet().updateNewsLetterTmpElement("contact_email", "-");
    sheet().updateNewsLetterTmpElement("", "x");
    EXPECT_EQ((std::vector<wxString>{"-", "-", "-", "-"}), sheet().matchingFieldsTmp());
    // Only the name part of a condition is the element's; once the element
    // is gone the condition holds for nobody.
    sheet().updateNewsLetterTmpElement("emails", "news");
    EXPECT_EQ((std::vector<wxString>{"news=1", "news"}),
              sheet().matchingSubsCribeAndUnSubscribeTmp());
    sheet().updateNewsLetterTmpElement("news", "-");
    EXPECT_EQ((std::vector<wxString>{"Never", "Never"}),
              sheet().matchingSubsCribeAndUnSubscribeTmp());
    sheet().windowDidBecomeKey();
    EXPECT_EQ((std::vector<wxString>{"-", "-", "-", "-"}), chosen());
}

// The form changes while the sheet is up: a rule the person left as stored
// follows what the change made of the stored rule (its element removed,
// then the removal undone); one the person picked stays theirs.
TEST_F(FieldsMatchingTest, ConditionsLeftAsStoredFollowTheStoredRulesThroughRemovalAndUndo)
{
    offerConditions("news|news=Yes please");
    storeConditions("news=Yes please", "news");
    // As the application wires it.
    pm->formSettingsAdapter()->setFollower(controller.get());
    openSheet();
    sheet().windowDidResignKey();
    pm->updateNameInSettings("[news]", "");
    pm->pushUndo("{\"form\":\"removed\"}");
    EXPECT_EQ(wxString("Never"), storedList().subscribe);
    EXPECT_EQ(wxString("Never"), sheet().subscribeCondition());
    EXPECT_EQ(wxString("Never"), sheet().subscribeTitle());
    EXPECT_EQ(wxString("Never"), sheet().unsubscribeCondition());

    pm->undo();
    EXPECT_EQ(wxString("news=Yes please"), storedList().subscribe);
    EXPECT_EQ(wxString("news=Yes please"), sheet().subscribeCondition());
    EXPECT_EQ(wxString("news"), sheet().unsubscribeCondition());

    // Picked on the sheet: the person's, whatever the form does.
    sheet().chooseSubscribe("Always");
    pm->redo();
    EXPECT_EQ(wxString("Never"), storedList().subscribe);
    EXPECT_EQ(wxString("Always"), sheet().subscribeCondition());
    EXPECT_EQ(wxString("Never"), sheet().unsubscribeCondition());
    sheet().windowDidBecomeKey();
    sheet().applyChangesToCurrentList();
    EXPECT_EQ(wxString("Always"), storedList().subscribe);
    EXPECT_EQ(wxString("Never"), storedList().unsubscribe);
    pm->formSettingsAdapter()->setFollower(nullptr);
}

TEST_F(FieldsMatchingTest, CreatingElementsAsksThePageForTheCountedUnmatchedFieldsOnly)
{
    openSheet();
    sheet().tableSelectionDidChange({0, 2});
    // The page makes the element and offers it from then on.
    pageGui.setAnswer("createMailchimpFields", "[{\"tag\":\"LNAME\",\"field_match\":\"lname\"}]");
    pageGui.candidates["text"] = "first|last|lname";
    pageGui.clear();
    sheet().createFieldsForSelectedFields();

    ASSERT_EQ(1u, pageGui.count("createMailchimpFields"));
    const Json::Value request =
        pmplatform::parseJson(pageGui.lastCall("createMailchimpFields").args[0].utf8_string());
    ASSERT_EQ(1u, request.size());
    EXPECT_EQ("LNAME", request[0]["tag"].asString());
    EXPECT_EQ("text", request[0]["field_type"].asString());
    EXPECT_EQ((std::vector<wxString>{"email", "-", "lname", "-"}), chosen());
    EXPECT_EQ(text(LS_CREATE_SELECTED_ELEMENTS), sheet().creationButtonTitle().utf8_string());
    EXPECT_FALSE(sheet().creationButtonEnabled());

    // Nothing left to create among the selected rows: the page is not asked
    // (no tags would mean every field).
    sheet().createFieldsForSelectedFields();
    EXPECT_EQ(1u, pageGui.count("createMailchimpFields"));

    // An answer the page cannot give changes nothing.
    sheet().tableSelectionDidChange({});
    pageGui.setAnswer("createMailchimpFields", "not json");
    sheet().createFieldsForSelectedFields();
    EXPECT_EQ((std::vector<wxString>{"email", "-", "lname", "-"}), chosen());

    // Cancelled: the elements stay in the form, nothing is stored.
    sheet().closeNoApplyFieldsChanges();
    EXPECT_EQ(wxString(), storedList().merge_tags[2].qv_name);
    EXPECT_EQ(wxString("gone"), storedList().merge_tags[1].qv_name);
}

TEST_F(FieldsMatchingTest, AFailedCheckKeepsTheSheetUpAndStoresNothing)
{
    openSheet();
    sheet().setElementSelected(0, "-");
    pageGui.clear();
    sheet().applyChangesToCurrentList();
    EXPECT_TRUE(sheet().isSheetUp());
    ASSERT_NE(nullptr, upSheet());
    ASSERT_EQ(1u, pageGui.count("displayNewsLetterMessage"));
    const RecordedCall message = pageGui.lastCall("displayNewsLetterMessage");
    EXPECT_TRUE(message.args[1].Contains("EMAIL"));
    EXPECT_EQ(wxString("true"), message.args[2]);
    EXPECT_EQ(wxString("email"), storedList().merge_tags[0].qv_name);
    EXPECT_EQ(wxString("gone"), storedList().merge_tags[1].qv_name);
    // The user's choice is still there to fix.
    EXPECT_EQ(wxString("-"), chosen()[0]);
}

TEST_F(FieldsMatchingTest, AListNoLongerStoredHasNoRowsAndTheDefaultConditions)
{
    openSheet("zz", "Gone");
    EXPECT_TRUE(sheet().records().empty());
    EXPECT_EQ(wxString("Always"), sheet().subscribeTitle());
    EXPECT_EQ(wxString("Never"), sheet().unsubscribeTitle());
    EXPECT_FALSE(sheet().creationButtonEnabled());
}

TEST_F(FieldsMatchingTest, AppliedMatchesAreInTheSavedProject)
{
    offerConditions("news");
    openSheet();
    sheet().setElementSelected(1, "first");
    sheet().chooseSubscribe("any answer of news");
    sheet().chooseOptin(0);
    sheet().applyChangesToCurrentList();
    ASSERT_FALSE(sheet().isSheetUp());
    ASSERT_NO_FATAL_FAILURE(saved("Matched.qv"));

    const Json::Value root =
        pmplatform::parseJson(pmplatform::member(form("Matched.qv"), "settings.json"));
    const Json::Value& saved = root["mailchimp"]["lists"][0];
    EXPECT_EQ("a1", saved["listid"].asString());
    const Json::Value& tags = saved["merge_tags"];
    ASSERT_EQ(4u, tags.size());
    EXPECT_EQ("email", tags[0]["qv_name"].asString());
    EXPECT_EQ("first", tags[1]["qv_name"].asString());
    EXPECT_EQ("", tags[2]["qv_name"].asString());
    EXPECT_EQ("fields", saved["action"]["subscribe"]["condition"].asString());
    EXPECT_EQ("news", saved["action"]["subscribe"]["qv_name"].asString());
    EXPECT_EQ("never", saved["action"]["unsubscribe"]["condition"].asString());
    EXPECT_FALSE(saved["subscribe"]["double_optin"].asBool());
}

} // namespace
