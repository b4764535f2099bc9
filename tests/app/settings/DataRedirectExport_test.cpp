// What the Saving Data and Confirm Options panels apply reaches the server:
// a real save and manual export, and the configuration file the form
// application reads.

#include "DataControl.h"
#include "RedirectControl.h"
#include "SettingsTestSupport.h"

#include <map>

namespace {

using namespace pmplatform;
using qvsettings::DataPanelValues;
using qvsettings::RedirectText;

// Keeps the panel's fields in memory. The control writes through setValues and setFilename and
// reads back through values(), and both sides share `shown`, so assigning to `shown` in a test has
// the effect of typing in the panel.
class DataView : public qvsettings::IDataPanelView {
public:
    void setSavingInfo(const wxString& text) override { info = text; }
    void setValues(const DataPanelValues& values) override { shown = values; }
    DataPanelValues values() const override { return shown; }
    void setFilename(const wxString& name) override { shown.filename = name; }
    void setFilenameEnabled(bool) override {}
    void setDatabaseFieldsEnabled(bool) override {}
    void endEditing() override {}
    DataPanelValues shown;
    wxString info;
};

class RedirectView : public qvsettings::IRedirectPanelView {
public:
    void setOption(std::int32_t type) override { chosen = type; }
    std::int32_t option() const override { return chosen; }
    void setText(RedirectText which, const wxString& text) override { texts[which] = text; }
    // A const map has no operator[], so this uses at(), which throws when a text was neither set
    // by the control nor by the test.
    wxString text(RedirectText which) const override { return texts.at(which); }
    void setGotoPageEnabled(bool) override {}
    void setTextEditable(RedirectText, bool) override {}
    void setFieldsEnabled(bool) override {}
    void setFieldNames(const std::vector<wxString>&) override {}
    wxString chosenFieldName() const override { return wxString(); }
    RedirectText focusedText() const override { return RedirectText::None; }
    void replaceSelection(RedirectText, const wxString&) override {}
    void endEditing() override {}
    // Nothing but setOption writes this after construction. Because it starts at 2, the 0 expected
    // at the end of the test can only come from the control.
    std::int32_t chosen = 2;
    std::map<RedirectText, wxString> texts;
};

class DataRedirectExportTest : public settingstest::SettingsPanelTest {
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        // Exporting asks the editor page for its parts by these names, so each answer is in place
        // before a test starts an export.
        gui.setAnswer("getExampleForPublish", "<html><p>form</p></html>");
        gui.setAnswer("getValidationForClient", "window.QV_FORM_RULES = {};");
        gui.setAnswer("getValidationForServer", "{}");
        gui.setAnswer("getPaymentsRulesForServer", "{}");
        gui.setAnswer("getConditionalRulesForServer", "{}");
        gui.setAnswer("getHtmlForPublish", "<form>body</form>");
        gui.setAnswer("getHeadForPublish", "<link head>");
        fs::create_directories(sites);
        data.setView(&dataView);
        redirect.setView(&redirectView);
    }

    const std::string sites = tmp.file("sites");
    // The views are declared before the controls that point to them. Members are destroyed in
    // reverse order, so the controls go first, while their views still exist.
    DataView dataView;
    RedirectView redirectView;
    qvsettings::DataControl data;
    qvsettings::RedirectControl redirect;
};

TEST_F(DataRedirectExportTest, TheServerConfigurationCarriesWhatThePanelsApplied)
{
    setFormName("Contact form");
    data.loadSettings(pm.get(), &host);
    redirect.loadSettings(pm.get(), &host);

    dataView.shown.saveTextFile = true;
    // The dotted name is chosen to show the renaming: "results.php" is stored as
    // "results-php.csv", with the inner dot turned into a hyphen and the data file's own extension
    // added. The configuration, the saved project and the restored panel must all show that name.
    dataView.shown.filename = "results.php";
    dataView.shown.saveDatabase = true;
    dataView.shown.server = "db.example.com";
    // The panel holds the port as text, while the configuration below is read as the number 3307.
    dataView.shown.port = "3307";
    dataView.shown.username = "forms";
    // The dollar signs and the blank must come through the PHP configuration file and the saved
    // project unchanged.
    dataView.shown.password = "pa$$ word";
    dataView.shown.databaseName = "shop";
    dataView.shown.tableName = "orders";
    redirect.enableRedirectPage();
    // All three texts are filled although just the redirect page is chosen. The configuration
    // carries each of them beside the type, and the [email] and [name] references stay unreplaced
    // at this stage.
    redirectView.texts[RedirectText::GotoPage] = "https://shop.example.com/thanks?who=[email]";
    redirectView.texts[RedirectText::ConfirmMessage] = "<p>Thanks, [name]!</p>";
    redirectView.texts[RedirectText::CustomHtml] = "<body>Done</body>";
    // What the window does when the user leaves it.
    data.apply();
    redirect.apply();

    saved("Contact.qv");
    pm->manualExportOK(wx(sites));
    EXPECT_EQ(gui.count("displayAlert"), 0u);

    const std::string config = readFile(sites + "/Contact_exported/Contact/form.cfg.php");
    // The configuration is JSON behind a PHP prefix that ends the script at once, so requesting
    // the file as a page prints none of the settings. The prefix must match exactly, since its
    // length is what gets cut off before parsing.
    const std::string guard = "<?php exit(0); ?> ";
    ASSERT_EQ(config.compare(0, guard.size(), guard), 0) << config.substr(0, 80);
    const Json::Value server = parseJson(config.substr(guard.size()))["settings"];

    const Json::Value& file = server["data_settings"]["save_file"];
    EXPECT_TRUE(file["is_present"].asBool());
    EXPECT_EQ(file["filename"].asString(), "results-php.csv");
    const Json::Value& db = server["data_settings"]["save_database"];
    EXPECT_TRUE(db["is_present"].asBool());
    EXPECT_EQ(db["server"].asString(), "db.example.com");
    EXPECT_EQ(db["port"].asInt(), 3307);
    EXPECT_EQ(db["username"].asString(), "forms");
    EXPECT_EQ(db["password"].asString(), "pa$$ word");
    EXPECT_EQ(db["database"].asString(), "shop");
    EXPECT_EQ(db["tablename"].asString(), "orders");

    const Json::Value& confirm = server["redirect_settings"];
    EXPECT_EQ(confirm["type"].asString(), "gotopage");
    EXPECT_EQ(confirm["gotopage"].asString(), "https://shop.example.com/thanks?who=[email]");
    EXPECT_EQ(confirm["inline"].asString(), "<p>Thanks, [name]!</p>");
    EXPECT_EQ(confirm["confirmpage"].asString(), "<body>Done</body>");

    // The saved project holds the same, and a reopened project shows it.
    const Json::Value project = parseJson(member(form("Contact.qv"), "settings.json"));
    EXPECT_EQ(project["data_settings"]["save_file"]["filename"].asString(), "results-php.csv");
    EXPECT_EQ(project["redirect_settings"]["type"].asString(), "gotopage");
    pm->openProjectOK(wx(form("Contact.qv")), "Contact.qv", false);
    // Emptying the panel first means that the values checked below come from the reopened project
    // and not from what was typed earlier.
    dataView.shown = DataPanelValues();
    data.restore();
    redirect.restore();
    EXPECT_EQ(dataView.shown.filename, "results-php.csv");
    EXPECT_EQ(dataView.shown.password, "pa$$ word");
    EXPECT_EQ(redirectView.chosen, 0);
    EXPECT_EQ(redirectView.texts[RedirectText::GotoPage],
              "https://shop.example.com/thanks?who=[email]");
}

} // namespace
