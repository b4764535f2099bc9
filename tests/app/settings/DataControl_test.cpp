// The Saving Data panel over the real form settings model: every field in
// and out, the data file name the server gets, the enabled states per box,
// the editor page told when database saving goes off, the port text and the
// two links.

#include "DataControl.h"
#include "Desktop.h"
#include "SettingsTestSupport.h"

#include <clocale>
#include <limits>
#include <string>

namespace {

using namespace pmplatform;
using qvsettings::DataControl;
using qvsettings::DataPanelValues;

// The controls as a person leaves them. `editing` stands for a text field
// holding the keyboard: ending the editing tells the controller, as leaving
// the field does in the real panel.
class FakeDataView : public qvsettings::IDataPanelView {
public:
    void setSavingInfo(const wxString& text) override { info = text; }
    void setValues(const DataPanelValues& values) override { shown = values; }
    DataPanelValues values() const override { return shown; }
    void setFilename(const wxString& name) override { shown.filename = name; }
    void setFilenameEnabled(bool enabled) override { filenameEnabled = enabled; }
    void setDatabaseFieldsEnabled(bool enabled) override { databaseEnabled = enabled; }
    void endEditing() override
    {
        ++endEditings;
        if (editing && control) {
            editing = false;
            control->controlTextDidEndEditing();
        }
    }

    void detach() override { detached = true; }

    DataPanelValues shown;
    wxString info;
    bool detached = false;
    bool filenameEnabled = true;
    bool databaseEnabled = true;
    bool editing = false;
    int endEditings = 0;
    DataControl* control = nullptr;
};

// Pins the character classes the file-name rule reads, for the test's
// length.
class ScopedCtype {
public:
    explicit ScopedCtype(const char* name) : m_previous(std::setlocale(LC_CTYPE, nullptr))
    {
        m_ok = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCtype() { std::setlocale(LC_CTYPE, m_previous.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_previous;
    bool m_ok = false;
};

class DataControlTest : public settingstest::SettingsPanelTest {
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        view.control = &control;
        control.setView(&view);
    }

    void store(const DataSettings& data) { settings().setDataSettings(&data); }
    const DataSettings& stored() { return *settings().getDataSettings(); }

    void load() { control.loadSettings(pm.get(), &host); }

    // The name stored for what the user typed into the field.
    wxString storedNameFor(const wxString& typed)
    {
        view.shown.filename = typed;
        control.apply();
        return stored().save_file.filename;
    }

    FakeDataView view;
    DataControl control;
};

DataSettings everyDataField()
{
    DataSettings data;
    data.save_file.is_present = true;
    data.save_file.filename = "orders-2024.csv";
    data.save_database.is_present = true;
    data.save_database.server = "db.example.com";
    data.save_database.port = 3307;
    data.save_database.username = "forms";
    data.save_database.password = wxString::FromUTF8("s3cr\xC3\xA9t \"pw\"");
    data.save_database.database = "shop";
    data.save_database.tablename = "orders";
    return data;
}

TEST_F(DataControlTest, LoadShowsEveryStoredFieldAndApplyStoresWhatTheControlsHold)
{
    store(everyDataField());
    load();

    EXPECT_TRUE(view.shown.saveTextFile);
    EXPECT_EQ(view.shown.filename, "orders-2024.csv");
    EXPECT_TRUE(view.shown.saveDatabase);
    EXPECT_EQ(view.shown.server, "db.example.com");
    EXPECT_EQ(view.shown.port, "3307");
    EXPECT_EQ(view.shown.username, "forms");
    EXPECT_EQ(view.shown.password, wxString::FromUTF8("s3cr\xC3\xA9t \"pw\""));
    EXPECT_EQ(view.shown.databaseName, "shop");
    EXPECT_EQ(view.shown.tableName, "orders");
    EXPECT_EQ(view.info, "Quorvel Skiv can save the form data to a CSV file on your server.");

    // Every field changed by the user reaches the model.
    view.shown.saveTextFile = false;
    view.shown.filename = "leads.csv";
    view.shown.saveDatabase = false;
    view.shown.server = "127.0.0.1";
    view.shown.port = "3310";
    view.shown.username = "writer";
    view.shown.password = "other secret";
    view.shown.databaseName = "crm";
    view.shown.tableName = "leads";
    control.apply();

    const DataSettings& data = stored();
    EXPECT_FALSE(data.save_file.is_present);
    EXPECT_EQ(data.save_file.filename, "leads.csv");
    EXPECT_FALSE(data.save_database.is_present);
    EXPECT_EQ(data.save_database.server, "127.0.0.1");
    EXPECT_EQ(data.save_database.port, 3310);
    EXPECT_EQ(data.save_database.username, "writer");
    EXPECT_EQ(data.save_database.password, "other secret");
    EXPECT_EQ(data.save_database.database, "crm");
    EXPECT_EQ(data.save_database.tablename, "leads");

    // What apply stored shows again after a reload, and the settings the
    // project writes carry it.
    view.shown = DataPanelValues();
    control.restore();
    EXPECT_EQ(view.shown.tableName, "leads");
    EXPECT_EQ(view.shown.port, "3310");
    const Json::Value json = parseJson(utf8(settings().getSettings("Form", "", "1", true)));
    EXPECT_EQ(json["data_settings"]["save_database"]["password"].asString(), "other secret");
    EXPECT_EQ(json["data_settings"]["save_database"]["port"].asInt(), 3310);
}

TEST_F(DataControlTest, RestoreDropsWhatWasTypedSinceTheLastApply)
{
    store(everyDataField());
    load();
    view.shown.server = "typed.example.com";
    view.shown.saveDatabase = false;
    control.restore();
    EXPECT_EQ(view.shown.server, "db.example.com");
    EXPECT_TRUE(view.shown.saveDatabase);
    EXPECT_TRUE(view.databaseEnabled);
}

TEST_F(DataControlTest, DataFromInterfaceHandsOverANewRecordAndChangesNothing)
{
    store(everyDataField());
    load();
    view.shown.tableName = "elsewhere";
    std::unique_ptr<DataSettings> data = control.dataFromInterface();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->save_database.tablename, "elsewhere");
    EXPECT_EQ(stored().save_database.tablename, "orders");
}

// ---------------------------------------------------------------------------
// The data file name

struct NameCase {
    const char* typed;
    const char* stored;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c)
{
    return out << '"' << c.typed << '"';
}

class DataFileName : public DataControlTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DataFileName, TheServerGetsACleanCsvName)
{
    // The rule's letters follow the character classes of the C library;
    // pinned here so the table means the same on every machine.
    ScopedCtype ctype("C");
    ASSERT_TRUE(ctype.ok());
    store(everyDataField());
    load();
    EXPECT_EQ(storedNameFor(wxString::FromUTF8(GetParam().typed)),
              wxString::FromUTF8(GetParam().stored));
    // The field shows what was stored.
    EXPECT_EQ(view.shown.filename, wxString::FromUTF8(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DataFileName,
    ::testing::Values(
        NameCase{"", "form-results.csv"}, NameCase{"   ", "form-results.csv"},
        NameCase{"results", "results.csv"}, NameCase{"results.csv", "results.csv"},
        NameCase{"Results.CSV", "Results.csv"},
        // Never a script, not even one with a second extension.
        NameCase{"results.php", "results-php.csv"}, NameCase{"results.php.csv", "results-php.csv"},
        NameCase{"results.csv.php", "results-csv-php.csv"},
        // Never another folder, never a hidden file.
        NameCase{"a/b.csv", "ab.csv"}, NameCase{"../../etc/passwd", "----etcpasswd.csv"},
        NameCase{".htaccess", "-htaccess.csv"}, NameCase{".csv", "form-results.csv"},
        NameCase{"my results (2).csv", "my-results-2.csv"},
        NameCase{" padded name ", "padded-name.csv"}, NameCase{"____", "form-results.csv"},
        NameCase{"Caf\xC3\xA9 r\xC3\xA9sultats", "Caf-rsultats.csv"},
        NameCase{"\xE6\x97\xA5\xE6\x9C\xAC", "form-results.csv"}));

TEST_F(DataControlTest, LettersOfOtherScriptsStayWhereTheLocaleKnowsThem)
{
    ScopedCtype ctype("C.UTF-8");
    ASSERT_TRUE(ctype.ok()) << "Debian always has C.UTF-8";
    store(everyDataField());
    load();
    EXPECT_EQ(storedNameFor(wxString::FromUTF8("Caf\xC3\xA9 r\xC3\xA9sultats")),
              wxString::FromUTF8("Caf\xC3\xA9-r\xC3\xA9sultats.csv"));
}

TEST_F(DataControlTest, AnEmptyStoredNameStaysEmptyUntilEditingEndsOrTheWindowCloses)
{
    DataSettings data = everyDataField();
    data.save_file.filename = "";
    store(data);
    load();
    EXPECT_EQ(view.shown.filename, "");

    // The window's check before closing.
    control.verifyCsvName();
    EXPECT_EQ(view.shown.filename, "form-results.csv");

    // Any field of the panel ending its editing does the same.
    view.shown.filename = "";
    control.controlTextDidEndEditing();
    EXPECT_EQ(view.shown.filename, "form-results.csv");

    // A name is left as typed by both: only taking the values cleans it.
    view.shown.filename = "results.php";
    control.verifyCsvName();
    control.controlTextDidEndEditing();
    EXPECT_EQ(view.shown.filename, "results.php");
}

TEST_F(DataControlTest, WhileTheNameIsTypedTheFieldKeepsItAndTheModelGetsTheCleanName)
{
    store(everyDataField());
    load();
    // A pause in typing hands the values over; the field is left to the
    // person, the model gets the name the server will use.
    view.shown.filename = "my results";
    view.shown.saveDatabase = false;
    control.applyWhileEditing();
    EXPECT_EQ(view.shown.filename, "my results");
    EXPECT_EQ(stored().save_file.filename, "my-results.csv");
    EXPECT_FALSE(stored().save_database.is_present);

    // Leaving the window cleans the field as before.
    control.apply();
    EXPECT_EQ(view.shown.filename, "my-results.csv");
}

TEST_F(DataControlTest, CommittingTheNameCleansItInTheField)
{
    load();
    view.shown.filename = "my results (2).csv";
    control.filenameEntered();
    EXPECT_EQ(view.shown.filename, "my-results-2.csv");

    // Nothing left: the field is empty until editing ends.
    view.shown.filename = "____";
    control.filenameEntered();
    EXPECT_EQ(view.shown.filename, "");
    view.editing = true;
    control.enableSaveFile(); // ends the editing, as any box does
    EXPECT_EQ(view.shown.filename, "form-results.csv");
}

// ---------------------------------------------------------------------------
// Enabled states and the editor page

TEST_F(DataControlTest, EachBoxEnablesItsFieldsAndOnlySwitchingTheDatabaseOffTellsThePage)
{
    struct Case {
        bool file;
        bool database;
    };
    for (const Case c :
         {Case{true, false}, Case{false, true}, Case{false, false}, Case{true, true}}) {
        DataSettings data = everyDataField();
        data.save_file.is_present = c.file;
        data.save_database.is_present = c.database;
        store(data);
        gui.clear();
        view.filenameEnabled = !c.file;
        view.databaseEnabled = !c.database;
        load();
        EXPECT_EQ(view.filenameEnabled, c.file) << c.file << c.database;
        EXPECT_EQ(view.databaseEnabled, c.database) << c.file << c.database;
        // Loading never tells the page.
        EXPECT_EQ(gui.count("disabledDatabase"), 0u);
    }

    view.shown.saveDatabase = false;
    control.enableDatabase();
    EXPECT_FALSE(view.databaseEnabled);
    EXPECT_EQ(gui.count("disabledDatabase"), 1u);

    view.shown.saveDatabase = true;
    control.enableDatabase();
    EXPECT_TRUE(view.databaseEnabled);
    EXPECT_EQ(gui.count("disabledDatabase"), 1u);

    view.shown.saveTextFile = false;
    control.enableSaveFile();
    EXPECT_FALSE(view.filenameEnabled);
    view.shown.saveTextFile = true;
    control.enableSaveFile();
    EXPECT_TRUE(view.filenameEnabled);
    // Each box ends the editing first.
    EXPECT_GE(view.endEditings, 4);
}

// ---------------------------------------------------------------------------
// The port

struct PortCase {
    const char* text;
    std::int32_t port;
};

class DataPort : public DataControlTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(DataPort, IsTheNumberOfTheLeadingDigits)
{
    load();
    view.shown.port = GetParam().text;
    control.apply();
    EXPECT_EQ(stored().save_database.port, GetParam().port) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DataPort,
    ::testing::Values(PortCase{"3306", 3306}, PortCase{"3310abc", 3310}, PortCase{"abc", 0},
                      PortCase{"", 0}, PortCase{" 42", 42}, PortCase{"-5", 0},
                      PortCase{"99999999999999", std::numeric_limits<std::int32_t>::max()}));

// ---------------------------------------------------------------------------
// Links

TEST_F(DataControlTest, TheLinksOpenTheDashboardAndTheHelpArticle)
{
    std::vector<std::string> opened;
    qvdesktop::Opener previous =
        qvdesktop::setOpener([&](const std::string& target, const std::string& application) {
            EXPECT_EQ(application, "");
            opened.push_back(target);
            return true;
        });
    control.launchZentraDashboard();
    control.showdDataHelp();
    qvdesktop::setOpener(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.quorvel.com/zentra/dashboard/forms/",
                                                "https://www.quorvel.com/help/articles/1046/"}));
}

TEST_F(DataControlTest, WithoutAViewThePanelChangesNothing)
{
    store(everyDataField());
    control.setView(nullptr);
    load();
    control.apply();
    control.verifyCsvName();
    control.enableDatabase();
    EXPECT_EQ(stored().save_database.tablename, "orders");
    EXPECT_EQ(gui.count("disabledDatabase"), 0u);
}

TEST_F(DataControlTest, AControllerGoingAwayDetachesItsView)
{
    FakeDataView other;
    {
        DataControl gone;
        gone.setView(&other);
    }
    EXPECT_TRUE(other.detached);
    EXPECT_FALSE(view.detached);
}

} // namespace
