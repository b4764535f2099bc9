// Makes the exports the form application's tests serve: the fixture form is
// designed in the real editor page (through its own interface, as a person
// does), bound to the real project core over the real FileSystem, and
// exported for the user's own server once per entry of the plan the test
// runner writes (run_formapp_tests.py), each entry with its own project
// name, storage and confirmation settings. Nothing of the exports is written
// by hand.
//
// The plan is the JSON file QV_FORMAPP_PLAN names:
//   {"destination": folder of the exports,
//    "work": folder for the projects,
//    "forms": [{"project": name, "redirect": "inline" | "confirmpage" | "gotopage",
//               "address": page address, "csv": file name or "",
//               "database": {"server", "port", "username", "password",
//                            "database", "tablename"} or absent}]}
// Run by the runner only; without a plan it fails.

#include "EditorPageFixture.h"

#include <cstdlib>
#include <filesystem>

using namespace editorpage;

namespace {

namespace fs = std::filesystem;

class FormAppExport : public EditorPageTest {
protected:
    // Database saving on before the form is designed: the page offers to
    // keep an upload in the database only then.
    void storageSettings(const Json::Value& form)
    {
        DataSettings data = *pm->formSettingsAdapter()->getDataSettings();
        data.save_file.is_present = !form["csv"].asString().empty();
        data.save_file.filename = wx(form["csv"].asString());
        const Json::Value& db = form["database"];
        data.save_database.is_present = db.isObject();
        if (db.isObject()) {
            data.save_database.server = wx(db["server"].asString());
            data.save_database.port = db["port"].asInt();
            data.save_database.username = wx(db["username"].asString());
            data.save_database.password = wx(db["password"].asString());
            data.save_database.database = wx(db["database"].asString());
            data.save_database.tablename = wx(db["tablename"].asString());
        }
        pm->formSettingsAdapter()->setDataSettings(&data);

        RedirectSettings redirect = *pm->formSettingsAdapter()->getRedirectSettings();
        const std::string kind = form["redirect"].asString();
        redirect.type = kind == "gotopage"      ? RedirectSettings::GOTO_PAGE
                        : kind == "confirmpage" ? RedirectSettings::CONFIRM_PAGE
                                                : RedirectSettings::INLINE_MESSAGE;
        redirect.gotopage = wx(form["address"].asString());
        pm->formSettingsAdapter()->setRedirectSettings(&redirect);
    }

    // The fixture form: every kind of check the server makes, a field shown
    // only for one topic, and an upload kept on disk and in the database.
    void designFixtureForm()
    {
        add("text");
        type("name", "fullname");
        type("label", "Full name");
        act("qvt_tick", {"required", "true"});
        type("minLength", "2");

        add("email");
        type("name", "email");
        type("label", "Email address");
        act("qvt_tick", {"required", "true"});

        add("number");
        type("name", "quantity");
        type("label", "Quantity");
        type("min", "1");
        type("max", "10");

        add("dropdown");
        type("name", "topic");
        type("label", "Topic");
        act("qvt_tick", {"required", "true"});

        // Asked for only when the topic is the second option.
        add("text");
        type("name", "company");
        type("label", "Company");
        act("qvt_tick", {"required", "true"});
        type("rule", "([topic] is \"Option 2\")");
        act("qvt_press", {"Apply rule"});
        ASSERT_EQ("[]", ask("qvt_messages"));

        add("checkbox");
        type("name", "extras");
        type("label", "Extras");

        add("date");
        type("name", "visit");
        type("label", "Visit");

        add("textarea");
        type("name", "message");
        type("label", "Message");

        add("fileupload");
        type("name", "attachment");
        type("label", "Attachment");
        type("extensions", "pdf, txt, png");
        type("maxSize", "1");
        act("qvt_tick", {"database", "true"});

        add("submit");
        act("qvt_unselect");
        type("form-title", "Workshop sign-up");
    }
};

TEST_F(FormAppExport, ExportsTheFixtureFormForEveryEntryOfThePlan)
{
    const char* planPath = std::getenv("QV_FORMAPP_PLAN");
    ASSERT_NE(nullptr, planPath) << "run by tests/integration/formapp/run_formapp_tests.py";
    const Json::Value plan = parseJson(qvtest::readFile(planPath));
    const std::string destination = plan["destination"].asString();
    const std::string projects = plan["work"].asString();
    ASSERT_FALSE(destination.empty());
    fs::create_directories(destination);
    fs::create_directories(projects);
    ASSERT_TRUE(plan["forms"].isArray() && !plan["forms"].empty());

    ASSERT_NO_FATAL_FAILURE(storageSettings(plan["forms"][0]));
    ASSERT_NO_FATAL_FAILURE(designFixtureForm());

    for (const Json::Value& form : plan["forms"]) {
        const std::string project = form["project"].asString();
        ASSERT_NO_FATAL_FAILURE(storageSettings(form));
        const std::string file = projects + "/" + project + ".qv";
        pm->saveProjectOK(wx(file), wx(project + ".qv"), AfterSaveNothing);
        ASSERT_TRUE(fs::exists(file)) << file;
        controller.clear();
        pm->manualExportOK(wx(destination));
        EXPECT_EQ(0u, controller.count("displayAlert")) << project;
        const std::string folder = destination + "/" + project + "_exported/" + project;
        EXPECT_TRUE(fs::is_regular_file(folder + "/form.cfg.php")) << folder;
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + project + ".html")) << folder;
    }
}

} // namespace
