// The General panel's controller over the real project core: every field
// from the form settings model to the controls and back, the time zone in
// the English, German and Spanish tables, a stored zone this installation
// does not list, the lightbox fields switched on and off, the delay texts,
// the help alert, and a save that carries what the panel applied.

#include "GeneralControl.h"
#include "SettingsTestSupport.h"

#include <algorithm>
#include <map>

using namespace settingstest;
using pmplatform::member;
using pmplatform::parseJson;
using pmplatform::utf8;
using pmplatform::wx;
using qvsettings::GeneralControl;
using qvsettings::GeneralField;

namespace {

// The controls as a person sees them: an emptied pop-up chooses nothing.
class FakeGeneralView : public qvsettings::IGeneralPanelView {
public:
    void setFormName(const wxString& name) override { formNameText = name; }
    wxString formName() const override { return formNameText; }

    // Filling drops the selection to -1, so a controller that fills a list and forgets to select
    // afterwards shows an empty title in the tests.
    void setRegions(const std::vector<wxString>& titles) override
    {
        regions = titles;
        region = -1;
    }
    void selectRegion(int index) override { region = index; }
    int selectedRegion() const override { return region; }
    // Counts each fill as well, so a test can tell a list that was left alone from one refilled
    // with the same cities.
    void setCities(const std::vector<wxString>& titles) override
    {
        cities = titles;
        city = -1;
        ++cityFills;
    }
    void selectCity(int index) override { city = index; }
    int selectedCity() const override { return city; }

    void setColorboxEnabled(bool on) override { colorbox = on; }
    bool colorboxEnabled() const override { return colorbox; }
    void setColorboxThemes(const std::vector<wxString>& names) override
    {
        themes = names;
        theme = -1;
    }
    void selectColorboxTheme(int index) override { theme = index; }
    int selectedColorboxTheme() const override { return theme; }
    void setAutoPopup(bool on) override { autoPopupOn = on; }
    bool autoPopup() const override { return autoPopupOn; }
    void setDelayText(const wxString& text) override { delay = text; }
    wxString delayText() const override { return delay; }

    // Keeps the last state given for each field. A field the controller never set has no entry,
    // and the tests' at() then throws instead of reading a false.
    void setFieldEnabled(GeneralField field, bool on) override { enabled[field] = on; }

    // No selection reads as an empty title. An index past the end of the list throws from at(), so
    // a wrong index from the controller fails the test instead of reading outside the vector.
    wxString regionTitle() const { return region < 0 ? wxString() : regions.at(size(region)); }
    wxString cityTitle() const { return city < 0 ? wxString() : cities.at(size(city)); }
    int regionIndex(const wxString& title) const { return indexIn(regions, title); }
    int cityIndex(const wxString& title) const { return indexIn(cities, title); }
    int themeIndex(const wxString& title) const { return indexIn(themes, title); }

    // Public so that a test can write a control's state directly, as typing or ticking would.
    // Writing here tells the controller nothing; where it has to react, the test calls its handler
    // afterwards.
    wxString formNameText;
    std::vector<wxString> regions, cities, themes;
    // -1 means nothing is chosen, the same value the index lookups below return for a title that
    // is not listed.
    int region = -1, city = -1, theme = -1;
    int cityFills = 0;
    bool colorbox = false, autoPopupOn = false;
    wxString delay;
    std::map<GeneralField, bool> enabled;

private:
    // A negative index would turn into a huge one here, which is why the title readers test for it
    // first.
    static std::size_t size(int index) { return static_cast<std::size_t>(index); }
    static int indexIn(const std::vector<wxString>& items, const wxString& item)
    {
        const auto found = std::find(items.begin(), items.end(), item);
        return found == items.end() ? -1 : static_cast<int>(found - items.begin());
    }
};

// Joins one controller to one fake view over the fixture's project core. A test puts settings into
// the project with store(), shows them with load(), changes the view, and reads the project back
// with stored() after apply(). The view is attached in SetUp but nothing is shown until load(),
// and a switch of language replaces the project manager, so it has to be followed by another
// load().
class GeneralControlTest : public SettingsPanelTest {
protected:
    void SetUp() override
    {
        // The base comes first because reading the tables needs the project manager it creates.
        SettingsPanelTest::SetUp();
        readTables();
        control.setView(&view);
    }

    // As the application does at start.
    void readTables()
    {
        pm->initTimeZonesMap();
        pm->initColoboxThemes();
    }

    // A project manager of another interface language over the same user
    // folders: its time-zone tables are those of that language.
    void useLanguage(const std::string& language)
    {
        // The manager was built on a raw pointer to the file system, so it goes before the file
        // system does. The new pair is then made in the opposite order.
        pm.reset();
        files.reset();
        files = std::make_unique<FileSystem>(wx(language));
        pm = std::make_unique<ProjectManager>(files.get(), &gui, wx(language));
        pm->setSettingsUI(&settingsUI);
        pm->newProject();
        // The tables belong to a manager, so a new one has to read them again before any zone or
        // theme can be found.
        readTables();
        gui.clear();
    }

    // Writes to the project behind the panel's back: the view keeps what it showed until the panel
    // loads again.
    void store(const GeneralSettings& general) { settings().setGeneralSettings(&general); }

    // Copies the current settings and changes only the zone, so the other fields keep what the
    // project holds.
    GeneralSettings withZone(const wxString& zone)
    {
        GeneralSettings general = *settings().getGeneralSettings();
        general.timezone = zone;
        return general;
    }

    void load() { control.loadSettings(pm.get(), &host); }

    // Selecting in the fake view notifies nobody, so the controller's handler is called by hand,
    // after the selection because it reads the region from the view. A title that is not listed
    // selects -1.
    void chooseRegion(const wxString& title)
    {
        view.selectRegion(view.regionIndex(title));
        control.regionsComboChange();
    }

    const GeneralSettings& stored() { return *settings().getGeneralSettings(); }

    // Declared before the controller that points to it, so it is destroyed after it.
    FakeGeneralView view;
    GeneralControl control;
};

TEST_F(GeneralControlTest, EveryFieldIsShownAndAnUnchangedApplyGivesItBack)
{
    GeneralSettings general;
    general.formname = wx("Caf\xC3\xA9 orders");
    general.timezone = "Europe/Berlin";
    general.colorboxenabled = true;
    general.colorboxname = "Smooth Grey";
    general.colorboxautoenabled = true;
    general.colorboxautotime = 12;
    store(general);

    load();
    EXPECT_FALSE(control.translatedMode());
    EXPECT_EQ(wx("Caf\xC3\xA9 orders"), view.formNameText);
    EXPECT_EQ("Europe", view.regionTitle());
    EXPECT_EQ(view.region, control.lastActiveRegionIndex());
    EXPECT_EQ("Berlin", view.cityTitle());
    // A second city of the region shows that the whole region is listed, not just the stored zone.
    EXPECT_NE(-1, view.cityIndex("Lisbon"));
    // The order counts too, because the chosen theme is an index into this list.
    EXPECT_EQ((std::vector<wxString>{"Clean White", "Default", "Smooth Grey"}), view.themes);
    // With no theme chosen, the cast turns -1 into an index far past the end and at() throws, so
    // the test fails cleanly.
    EXPECT_EQ("Smooth Grey", view.themes.at(static_cast<std::size_t>(view.theme)));
    EXPECT_TRUE(view.colorbox);
    EXPECT_TRUE(view.autoPopupOn);
    EXPECT_EQ("12", view.delay);

    control.apply();
    EXPECT_EQ(general.formname, stored().formname);
    EXPECT_EQ(general.timezone, stored().timezone);
    EXPECT_EQ(general.colorboxenabled, stored().colorboxenabled);
    EXPECT_EQ(general.colorboxname, stored().colorboxname);
    EXPECT_EQ(general.colorboxautoenabled, stored().colorboxautoenabled);
    EXPECT_EQ(general.colorboxautotime, stored().colorboxautotime);
}

TEST_F(GeneralControlTest, WhatThePersonChangesIsAppliedSavedAndShownAgainAfterAnOpen)
{
    load();
    // A new form: the model's defaults.
    EXPECT_EQ("Other", view.regionTitle());
    EXPECT_EQ("UTC", view.cityTitle());
    EXPECT_EQ("Default", view.themes.at(static_cast<std::size_t>(view.theme)));
    EXPECT_FALSE(view.colorbox);
    EXPECT_EQ("3", view.delay);

    // No handler is called for the name or, further down, for the delay: apply() reads both from
    // the view itself.
    view.formNameText = "Bookings";
    chooseRegion("Asia");
    // A new region lists its cities and chooses the first, as a freshly
    // filled pop-up does.
    EXPECT_EQ("Aden", view.cityTitle());
    view.selectCity(view.cityIndex("Tokyo"));
    view.colorbox = true;
    // The box is set first because the handler takes its state from the view.
    control.enableColorBox();
    view.selectColorboxTheme(view.themeIndex("Clean White"));
    view.autoPopupOn = true;
    control.useColorboxAutoPopUp();
    view.delay = "9";
    control.apply();

    EXPECT_EQ("Bookings", stored().formname);
    EXPECT_EQ("Asia/Tokyo", stored().timezone);
    EXPECT_TRUE(stored().colorboxenabled);
    EXPECT_EQ("Clean White", stored().colorboxname);
    EXPECT_TRUE(stored().colorboxautoenabled);
    EXPECT_EQ(9, stored().colorboxautotime);

    saved("Bookings.qv");
    // Reads the saved form's own settings.json, so the values are checked in the file and not only
    // in memory.
    const Json::Value document = parseJson(member(form("Bookings.qv"), "settings.json"));
    const Json::Value& general = document["general_settings"];
    EXPECT_EQ("Bookings", general["formname"].asString());
    EXPECT_EQ("Asia/Tokyo", general["timezone"].asString());
    EXPECT_TRUE(general["colorboxenabled"].asBool());
    EXPECT_EQ("Clean White", general["colorboxname"].asString());
    EXPECT_TRUE(general["colorboxautoenabled"].asBool());
    EXPECT_EQ(9, general["colorboxautotime"].asInt());

    // Emptying the panel first proves that what it shows after the open comes from the file and is
    // not left over from the edits above.
    pm->newProject();
    control.restore();
    EXPECT_EQ("", view.formNameText);
    EXPECT_EQ("Other", view.regionTitle());
    pm->openProjectOK(wx(form("Bookings.qv")), "Bookings.qv", false);
    control.restore();
    EXPECT_EQ("Bookings", view.formNameText);
    EXPECT_EQ("Asia", view.regionTitle());
    EXPECT_EQ("Tokyo", view.cityTitle());
    EXPECT_EQ("Clean White", view.themes.at(static_cast<std::size_t>(view.theme)));
    EXPECT_TRUE(view.colorbox);
    EXPECT_TRUE(view.autoPopupOn);
    EXPECT_EQ("9", view.delay);
}

// A stored zone shows as its region and city in the interface language and
// comes back unchanged.
TEST_F(GeneralControlTest, AStoredZoneShowsInTheInterfaceLanguageAndComesBackUnchanged)
{
    // The part before the first slash is the region and all the rest is the city, with underscores
    // shown as spaces: South America/Argentina/Buenos_Aires shows as South America and
    // Argentina/Buenos Aires.
    struct Case {
        const char* language;
        const char* stored;
        const char* region; // as shown (UTF-8)
        const char* city;
    };
    // Rows of one language stand together so the project manager is rebuilt only when the language
    // changes. Some literals are split after an escape because a hex escape takes in every hex
    // digit that follows: the d of damerika or the f of frica would become part of it.
    const Case cases[] = {
        {"en", "Europe/Berlin", "Europe", "Berlin"},
        {"en", "Other/UTC", "Other", "UTC"},
        {"en", "South America/Argentina/Buenos_Aires", "South America", "Argentina/Buenos Aires"},
        {"en", "Europe/Isle_of_Man", "Europe", "Isle of Man"},
        {"en", "India/Maldives", "India", "Maldives"},
        {"de", "Europe/Lisbon", "Europa", "Lissabon"},
        {"de", "Other/UTC", "Andere", "UTC"},
        {"de", "Asia/Tokyo", "Asien", "Tokio"},
        {"de", "South America/Argentina/Buenos_Aires",
         "S\xC3\xBC"
         "damerika",
         "Argentina/Buenos Aires"},
        {"es", "Europe/Berlin", "Europa", "Berl\xC3\xADn"},
        {"es", "Other/UTC", "Otra", "UTC"},
        {"es", "Africa/Addis_Ababa",
         "\xC3\x81"
         "frica",
         "Ad\xC3\xADs Abeba"},
        {"es", "South America/Argentina/Buenos_Aires", "Sudam\xC3\xA9rica",
         "Argentina/Buenos Aires"},
    };
    // Starts at the language the fixture already runs in, so the first rows need no switch.
    std::string language = "en";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.stored);
        if (language != c.language) {
            language = c.language;
            useLanguage(language);
        }
        store(withZone(c.stored));
        load();
        EXPECT_EQ(language != "en", control.translatedMode());
        EXPECT_EQ(wx(c.region), view.regionTitle());
        EXPECT_EQ(wx(c.city), view.cityTitle());
        EXPECT_EQ(view.region, control.lastActiveRegionIndex());

        // Puts a different zone in the project after loading. Without it, an apply() that wrote
        // nothing would pass, since the project would still hold the row's zone.
        store(withZone("Pacific/Apia"));
        control.apply();
        EXPECT_EQ(wx(c.stored), stored().timezone);
    }
}

TEST_F(GeneralControlTest, ACityChosenByItsShownNameIsStoredByItsKeys)
{
    // The reverse direction: shown names go in and the stored keys come out. Indiana/Tell City
    // gets its underscore back, and Asien with Tokio becomes Asia/Tokyo.
    struct Case {
        const char* language;
        const char* region;
        const char* city;
        const char* stored;
    };
    const Case cases[] = {
        {"en", "Europe", "Isle of Man", "Europe/Isle_of_Man"},
        {"en", "North America", "Indiana/Tell City", "North America/Indiana/Tell_City"},
        {"de", "Asien", "Tokio", "Asia/Tokyo"},
        {"de", "Nordamerika", "New York", "North America/New_York"},
        {"es", "Europa", "Lisboa", "Europe/Lisbon"},
        {"es", "Otra", "UTC", "Other/UTC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.stored);
        // Every row gets a new manager and a new form, so no zone is carried over from the row
        // before.
        useLanguage(c.language);
        load();
        chooseRegion(wx(c.region));
        // Stops here if the city is missing, since selecting -1 would only choose nothing and hide
        // the real cause.
        ASSERT_NE(-1, view.cityIndex(wx(c.city)));
        view.selectCity(view.cityIndex(wx(c.city)));
        control.apply();
        EXPECT_EQ(wx(c.stored), stored().timezone);
    }
}

TEST_F(GeneralControlTest, AZoneThisInstallationDoesNotListIsKeptAsStored)
{
    // For an unlisted city the two modes differ: in English Europe/Atlantis still shows Europe,
    // while in German it shows no region. A zone without a slash, such as UTC, shows none either.
    struct Case {
        const char* language;
        const char* stored;
        const char* region; // shown, empty for none
    };
    const Case cases[] = {
        {"en", "Mars/Olympus_Mons", ""}, {"en", "Europe/Atlantis", "Europe"}, {"en", "UTC", ""},
        {"de", "Europe/Atlantis", ""},   {"de", "Mars/Olympus_Mons", ""},
    };
    std::string language = "en";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.stored);
        if (language != c.language) {
            language = c.language;
            useLanguage(language);
        }
        // Taken after any language switch, because the titles belong to the current manager, and
        // before the zone is looked up.
        const wxString titlesBefore = pm->getTimezonesTitles();
        store(withZone(c.stored));
        load();
        EXPECT_EQ(wx(c.region), view.regionTitle());
        EXPECT_EQ(-1, view.city);
        // Applied with no city chosen: the panel has to fall back on the zone it loaded rather
        // than store an empty or partial one.
        control.apply();
        EXPECT_EQ(wx(c.stored), stored().timezone);
        // Looking the zone up adds no region to the core's table.
        EXPECT_EQ(titlesBefore, pm->getTimezonesTitles());
    }
}

TEST_F(GeneralControlTest, ATranslatedCityItsRegionDoesNotListStoresDefault)
{
    useLanguage("de");
    store(withZone("Europe/Berlin"));
    load();
    ASSERT_EQ("Berlin", view.cityTitle());
    // The region pop-up moved without its cities being listed again.
    view.selectRegion(view.regionIndex("Asien"));
    // The view now pairs Asien with Berlin, still chosen from the cities of Europa. No such pair
    // is in the table, so neither the old zone nor a made-up Asia/Berlin is stored.
    control.apply();
    EXPECT_EQ("default", stored().timezone);
}

TEST_F(GeneralControlTest, ChoosingTheSameRegionAgainLeavesTheCities)
{
    store(withZone("Europe/Berlin"));
    load();
    // Remembered after loading, which fills the list itself, so only later fills are compared.
    const int fills = view.cityFills;
    chooseRegion("Europe");
    EXPECT_EQ(fills, view.cityFills);
    EXPECT_EQ("Berlin", view.cityTitle());

    chooseRegion("Arctic");
    // Exactly one more fill: the region did change, and its cities are listed once, not twice.
    EXPECT_EQ(fills + 1, view.cityFills);
    EXPECT_EQ((std::vector<wxString>{"Longyearbyen"}), view.cities);
    EXPECT_EQ(view.regionIndex("Arctic"), control.lastActiveRegionIndex());
}

TEST_F(GeneralControlTest, TheLightboxFieldsFollowTheTwoBoxes)
{
    // The first two are the stored boxes, the last three the expected enabled states. Style and
    // the automatic box follow the lightbox alone; the delay needs both boxes, so lightbox off
    // with automatic on still leaves it disabled.
    struct Case {
        bool lightbox;
        bool automatic;
        bool style;
        bool autoBox;
        bool delay;
    };
    const Case cases[] = {
        {false, false, false, false, false},
        {false, true, false, false, false},
        {true, false, true, true, false},
        {true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lightbox << c.automatic);
        GeneralSettings general = *settings().getGeneralSettings();
        general.colorboxenabled = c.lightbox;
        general.colorboxautoenabled = c.automatic;
        store(general);
        // On loading.
        view.enabled.clear();
        load();
        // The recorded states were cleared before loading, so at() also proves that loading set
        // each field itself.
        EXPECT_EQ(c.style, view.enabled.at(GeneralField::ColorboxStyle));
        EXPECT_EQ(c.autoBox, view.enabled.at(GeneralField::AutoPopup));
        EXPECT_EQ(c.delay, view.enabled.at(GeneralField::Delay));

        // And as the person ticks the boxes, starting from the other state.
        view.colorbox = !c.lightbox;
        // Going through the opposite state first makes the second call a real change, whichever
        // state the row asks for.
        control.enableColorBox();
        view.colorbox = c.lightbox;
        control.enableColorBox();
        view.autoPopupOn = c.automatic;
        // In the row with the lightbox off and automatic on, this handler runs last and must still
        // not enable the delay.
        control.useColorboxAutoPopUp();
        EXPECT_EQ(c.style, view.enabled.at(GeneralField::ColorboxStyle));
        EXPECT_EQ(c.autoBox, view.enabled.at(GeneralField::AutoPopup));
        EXPECT_EQ(c.delay, view.enabled.at(GeneralField::Delay));
    }
}

TEST_F(GeneralControlTest, TheDelayTextIsStoredAsAWholeNumberOfSecondsNeverNegative)
{
    // What is typed, what the field shows once editing ends, and what apply() stores. Leading
    // digits count, so 12abc gives 12; text without a number and negatives give 0; a number too
    // large stops at 2147483647, the largest 32-bit signed value.
    struct Case {
        const char* typed;
        const char* shownAfterEditing;
        std::int32_t stored;
    };
    const Case cases[] = {
        {"", "0", 0},
        {"-5", "-5", 0},
        {"abc", "abc", 0},
        {"7", "7", 7},
        {"12abc", "12abc", 12},
        {" 8", " 8", 8},
        {"+4", "+4", 4},
        {"2147483647", "2147483647", 2147483647},
        {"99999999999999999999", "99999999999999999999", 2147483647},
        {"  ", "  ", 0},
    };
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        view.delay = c.typed;
        // Ending the edit rewrites only an empty field, to 0. Other text stays as typed even where
        // the stored number differs: -5 is still shown while 0 is stored.
        control.controlTextDidEndEditing();
        EXPECT_EQ(wx(c.shownAfterEditing), view.delay);
        control.apply();
        EXPECT_EQ(c.stored, stored().colorboxautotime);
    }

    // The window's check before closing does the same for an empty field.
    view.delay = "";
    control.verifyApplyAfterValue();
    EXPECT_EQ("0", view.delay);

    // What reaches the saved document.
    view.delay = "-5";
    control.apply();
    saved("Delay.qv");
    EXPECT_EQ(0, parseJson(member(form("Delay.qv"),
                                  "settings.json"))["general_settings"]["colorboxautotime"]
                     .asInt());
}

TEST_F(GeneralControlTest, TheHelpButtonShowsTheGeneralHelpThroughTheHost)
{
    load();
    control.launchGeneralTabHelp();
    // An assertion that stops the test, because the lines below read the first alert.
    ASSERT_EQ(1u, host.alerts.size());
    EXPECT_EQ(pm->getLocalizedString(LS_HELP_GENERAL_SETTINGS), host.alerts[0]);
    // Checks the wording as well, since comparing two lookups of the same code would also pass if
    // both came back empty.
    EXPECT_TRUE(host.alerts[0].StartsWith("The form name is used as a label for data collected"));
}

TEST_F(GeneralControlTest, WithoutItsViewThePanelGivesBackWhatItLoaded)
{
    // A controller of its own, since the fixture's already has a view.
    GeneralControl alone;
    GeneralSettings general = withZone("Europe/Atlantis");
    general.formname = "Kept";
    general.colorboxname = "A theme since removed";
    store(general);
    alone.loadSettings(pm.get(), &host);
    // Replaces every loaded value's zone in the project, so the old one can only return from what
    // the panel kept.
    store(withZone("Asia/Tokyo"));
    alone.apply();
    EXPECT_EQ("Kept", stored().formname);
    EXPECT_EQ("Europe/Atlantis", stored().timezone);
    EXPECT_EQ("A theme since removed", stored().colorboxname);

    // A view that comes later shows the panel at once; a theme no longer
    // installed stays the form's choice.
    FakeGeneralView late;
    alone.setView(&late);
    EXPECT_EQ("Kept", late.formNameText);
    // The region is listed, so it is shown although the city Atlantis is not.
    EXPECT_EQ("Europe", late.regionTitle());
    EXPECT_EQ(-1, late.theme);
    // With no theme selected in the view, the stored name has to come from the panel's loaded
    // settings, not from the pop-up.
    alone.apply();
    EXPECT_EQ("A theme since removed", stored().colorboxname);
    // The view was declared after the controller and is destroyed before it, so it is detached
    // first and the controller is not left pointing to a dead object.
    alone.setView(nullptr);
}

} // namespace
