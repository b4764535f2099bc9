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
//                            "database", "tablename"} or absent,
//               "email": {"notification": {"to", "cc", "bcc", "from",
//                                          "replyto", "subject", "template"},
//                         "autoresponse": {"to", "from", "subject",
//                                          "template"}} or absent,
//               "payment": {"fixedprice", "invoicelabel", "currency",
//                           "symbol", "type": "redirect" | "invoice",
//                           "paypal": {"business", "token"},
//                           "authorizenet": {"login", "key", "test"},
//                           "2co": {"vendor", "secret", "test"}} or absent,
//               "mailchimp": {"key", "lists": [{"id", "name", "subscribe",
//                             "double_optin", "fields": {tag: element}}]}
//                            or absent,
//               "extensions": the upload's file types or absent (the
//                             fixture's "pdf, txt, png"),
//               "again": export a second time into the same place,
//               "elements": [{"type", "name", "label",
//                             "properties": {key: text}}] or absent,
//               "removed": names of those elements deleted from the form
//                          before its export, or absent,
//               "changes": [{"rename": {fixture name: new name},
//                            "remove": [names of the entry's elements],
//                            "add": [elements]}, ...] or absent: the form
//                          changed as a person changes it (a rename keeps
//                          the element), and after each change exported
//                          again into the same place and into
//                          "<versions>/<project>/<n>" (n from 2; the export
//                          before the first change is copied to n = 1);
//                          the renames are taken back after the entry,
//               "versions": [elements, ...] or absent: the form changed
//                           again and again, each time with these elements
//                           in place of the ones before, and each version
//                           exported into "<versions>/<n>" (n from 2), which
//                           the runner lays over the served export as
//                           exporting again into the same place does}],
//    "versions": folder of the later versions' exports}
// The form is designed once, with payments and the notification on (the
// page offers prices and attachments only then); each entry then sets its
// own settings before its export, and adds the elements it names for its
// own export only.
// Run by the runner only; without a plan it fails.

#include "EditorPageFixture.h"

#include <cstdlib>
#include <filesystem>
#include <regex>

using namespace editorpage;

namespace {

namespace fs = std::filesystem;

// The file types the fixture form's upload takes.
const char* const kFixtureTypes = "pdf, txt, png";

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

        emailSettings(form["email"]);
        paymentSettings(form["payment"]);
        mailingListSettings(form["mailchimp"]);
    }

    // The templates are applied as the email panel applies them: the
    // installed template's HTML becomes the message body.
    void emailSettings(const Json::Value& plan)
    {
        EmailSettings email;
        const Json::Value& n = plan["notification"];
        email.notification_message.is_present = n.isObject();
        if (n.isObject()) {
            email.notification_message.to = wx(n["to"].asString());
            email.notification_message.cc = wx(n["cc"].asString());
            email.notification_message.bcc = wx(n["bcc"].asString());
            email.notification_message.from = wx(n["from"].asString());
            email.notification_message.replyto = wx(n["replyto"].asString());
            EmailSettings::CustomMessage& custom = email.notification_message.custom;
            custom.subject = wx(n["subject"].asString());
            custom.key = wx(n["template"].asString());
            custom.body = pm->tlvTemplatesAdapter()->applyNotifTLVTemplate(custom.key);
            custom.is_present = true;
            ASSERT_FALSE(custom.body.empty()) << n["template"].asString();
        }
        const Json::Value& a = plan["autoresponse"];
        email.auto_response_message.is_present = a.isObject();
        if (a.isObject()) {
            email.auto_response_message.to = wx(a["to"].asString());
            email.auto_response_message.from = wx(a["from"].asString());
            EmailSettings::CustomMessage& custom = email.auto_response_message.custom;
            custom.subject = wx(a["subject"].asString());
            custom.key = wx(a["template"].asString());
            custom.body = pm->tlvTemplatesAdapter()->applyAutoTLVTemplate(custom.key);
            custom.is_present = true;
            ASSERT_FALSE(custom.body.empty()) << a["template"].asString();
        }
        pm->formSettingsAdapter()->setEmailSettings(&email);
    }

    void paymentSettings(const Json::Value& plan)
    {
        PaymentSettings payment;
        payment.confirmpayment =
            pm->formSettingsAdapter()->getDefaultCustomizeValue(DM_PAYMENT_CONFIRMATION);
        payment.is_present = plan.isObject();
        if (plan.isObject()) {
            payment.fixedprice = wx(plan["fixedprice"].asString());
            payment.invoicelabel = wx(plan["invoicelabel"].asString());
            payment.shopcurrency = wx(plan["currency"].asString());
            payment.currencysymbol = wx(plan["symbol"].asString());
            payment.paymenttype = wx(plan["type"].asString());
            const Json::Value& paypal = plan["paypal"];
            payment.paypalwps.enabled = paypal.isObject();
            payment.paypalwps.business = wx(paypal["business"].asString());
            payment.paypalwps.pdt_token = wx(paypal["token"].asString());
            const Json::Value& authnet = plan["authorizenet"];
            payment.authorizenetsim.enabled = authnet.isObject();
            payment.authorizenetsim.api_login = wx(authnet["login"].asString());
            payment.authorizenetsim.api_key = wx(authnet["key"].asString());
            payment.authorizenetsim.test_mode = authnet["test"].asBool();
            const Json::Value& twoco = plan["2co"];
            payment.twocheckout.enabled = twoco.isObject();
            payment.twocheckout.vendor_number = wx(twoco["vendor"].asString());
            payment.twocheckout.secret = wx(twoco["secret"].asString());
            payment.twocheckout.test_mode = twoco["test"].asBool();
        }
        pm->formSettingsAdapter()->setPaymentSettings(&payment);
    }

    // Lists as the mailing-list panels leave them after the fields were
    // matched: the rule is "Always", "Never" or "<element>=<value>".
    void mailingListSettings(const Json::Value& plan)
    {
        MailChimpSettings mailchimp;
        mailchimp.apiKey = wx(plan["key"].asString());
        for (const Json::Value& entry : plan["lists"]) {
            MailChimpList list;
            list.listid = wx(entry["id"].asString());
            list.name = wx(entry["name"].asString());
            list.subscribe = wx(entry["subscribe"].asString());
            list.unsubscribe = wx(entry["unsubscribe"].asString());
            list.double_optin = entry["double_optin"].asBool();
            list.is_present = true;
            for (const std::string& tag : entry["fields"].getMemberNames()) {
                MailChimpFields field;
                field.tag = wx(tag);
                field.name = wx(tag);
                field.field_type = tag == "EMAIL" ? "email" : "text";
                field.req = tag == "EMAIL";
                field.qv_name = wx(entry["fields"][tag].asString());
                list.merge_tags.push_back(field);
            }
            mailchimp.lists.push_back(list);
        }
        pm->formSettingsAdapter()->setMailChimpSettings(&mailchimp);
    }

    // The upload field's file types, as the owner types them in its
    // properties.
    void uploadTypes(const std::string& extensions)
    {
        select("attachment");
        type("extensions", extensions);
        act("qvt_unselect");
    }

    // The names of the form folder's storage folders.
    static std::vector<std::string> storageFolders(const std::string& folder)
    {
        static const std::regex storage("storage-[0-9a-f]{32}");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (std::regex_match(entry.path().filename().string(), storage))
                names.push_back(entry.path().filename().string());
        return names;
    }

    // Elements one entry adds to the fixture form, typed in as a person
    // does, and removed again after its export.
    void addElements(const Json::Value& list)
    {
        for (const Json::Value& element : list) {
            add(element["type"].asString());
            type("name", element["name"].asString());
            type("label", element["label"].asString());
            const Json::Value& properties = element["properties"];
            for (const std::string& key : properties.getMemberNames())
                type(key, properties[key].asString());
            ASSERT_EQ(element["name"].asString(), ask("qvt_selected"));
        }
        act("qvt_unselect");
    }

    void removeElements(const Json::Value& list)
    {
        for (const Json::Value& element : list) {
            select(element["name"].asString());
            act("qvt_tool", {"delete"});
        }
        act("qvt_unselect");
    }

    // The entry's "changes", each exported again over the export in
    // `destination` and into a folder of its own; `current` is kept the
    // list of the entry's own elements.
    void changeAndExportAgain(const Json::Value& form, const std::string& file,
                              const std::string& destination, const std::string& versions,
                              Json::Value& current)
    {
        const std::string project = form["project"].asString();
        const std::string folder = versions + "/" + project;
        if (form["changes"].empty())
            return;
        fs::create_directories(folder + "/1");
        fs::copy(destination + "/" + project + "_exported", folder + "/1/" + project + "_exported",
                 fs::copy_options::recursive);
        std::vector<std::pair<std::string, std::string>> renamed;
        int version = 1;
        for (const Json::Value& change : form["changes"]) {
            for (const std::string& from : change["rename"].getMemberNames()) {
                const std::string to = change["rename"][from].asString();
                select(from);
                type("name", to);
                ASSERT_EQ(to, ask("qvt_selected"));
                renamed.emplace_back(to, from);
            }
            act("qvt_unselect");
            Json::Value kept(Json::arrayValue);
            for (const Json::Value& element : current) {
                bool removed = false;
                for (const Json::Value& name : change["remove"])
                    removed = removed || name == element["name"];
                if (!removed)
                    kept.append(element);
            }
            ASSERT_NO_FATAL_FAILURE(removeElements(namedElements(change["remove"])));
            ASSERT_NO_FATAL_FAILURE(addElements(change["add"]));
            for (const Json::Value& element : change["add"])
                kept.append(element);
            current = kept;
            pm->saveProjectOK(wx(file), wx(project + ".qv"), AfterSaveNothing);
            const std::string into = folder + "/" + std::to_string(++version);
            fs::create_directories(into);
            for (const std::string& where : {destination, into}) {
                controller.clear();
                pm->manualExportOK(wx(where));
                EXPECT_EQ(0u, controller.count("displayAlert")) << project << " " << where;
            }
        }
        for (auto back = renamed.rbegin(); back != renamed.rend(); ++back) {
            select(back->first);
            type("name", back->second);
        }
        act("qvt_unselect");
    }

    static Json::Value namedElements(const Json::Value& names)
    {
        Json::Value list(Json::arrayValue);
        for (const Json::Value& name : names) {
            Json::Value element;
            element["name"] = name;
            list.append(element);
        }
        return list;
    }

    // What the page offers while the form is designed.
    void designSettings()
    {
        PaymentSettings payment;
        payment.is_present = true;
        pm->formSettingsAdapter()->setPaymentSettings(&payment);
        EmailSettings email;
        email.notification_message.is_present = true;
        pm->formSettingsAdapter()->setEmailSettings(&email);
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
        // Priced per option; the quantity above counts it.
        act("qvt_choose", {"pay-mode", "options"});
        type("pay-text", "Workshop");
        type("opt-price-0", "12.50");
        type("opt-price-1", "20");
        type("opt-price-2", "7.05");
        select("quantity");
        act("qvt_choose", {"pay-mode", "quantity"});
        act("qvt_choose", {"pay-of", "topic"});
        select("topic");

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
        type("min", "2020-01-01");

        add("textarea");
        type("name", "message");
        type("label", "Message");

        add("fileupload");
        type("name", "attachment");
        type("label", "Attachment");
        type("extensions", kFixtureTypes);
        type("maxSize", "1");
        act("qvt_tick", {"database", "true"});
        act("qvt_tick", {"attach", "true"});

        // What a visitor chooses to give.
        add("text");
        type("name", "donation");
        type("label", "Donation");
        act("qvt_choose", {"pay-mode", "amount"});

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
    designSettings();
    ASSERT_NO_FATAL_FAILURE(designFixtureForm());

    for (const Json::Value& form : plan["forms"]) {
        const std::string project = form["project"].asString();
        ASSERT_NO_FATAL_FAILURE(storageSettings(form));
        if (form.isMember("extensions")) {
            ASSERT_NO_FATAL_FAILURE(uploadTypes(form["extensions"].asString()));
        }
        ASSERT_NO_FATAL_FAILURE(addElements(form["elements"]));
        // Deleted from the canvas as a person does: the rules naming them
        // follow.
        Json::Value kept(Json::arrayValue);
        for (const Json::Value& element : form["elements"]) {
            bool removed = false;
            for (const Json::Value& name : form["removed"])
                removed = removed || name == element["name"];
            if (removed) {
                Json::Value gone(Json::arrayValue);
                gone.append(element);
                ASSERT_NO_FATAL_FAILURE(removeElements(gone));
            } else {
                kept.append(element);
            }
        }
        const std::string file = projects + "/" + project + ".qv";
        pm->saveProjectOK(wx(file), wx(project + ".qv"), AfterSaveNothing);
        ASSERT_TRUE(fs::exists(file)) << file;

        // The export request judges the form the page holds: one with more
        // upload fields than PHP takes files in one request is warned of.
        int uploads = 1;
        for (const Json::Value& element : form["elements"])
            uploads += element["type"].asString() == "fileupload" ? 1 : 0;
        controller.clear();
        pm->manualExport();
        long flags = 0;
        if (controller.count("showAlerErrorsAndWarnings") == 1)
            controller.lastCall("showAlerErrorsAndWarnings").args.at(1).ToLong(&flags);
        EXPECT_EQ(uploads > kPhpMaxFileUploads, (flags & FSCHECK_TOO_MANY_UPLOADS) != 0) << project;

        const std::string folder = destination + "/" + project + "_exported/" + project;
        std::vector<std::string> storage;
        for (int round = form["again"].asBool() ? 2 : 1; round > 0; --round) {
            controller.clear();
            pm->manualExportOK(wx(destination));
            EXPECT_EQ(0u, controller.count("displayAlert")) << project;
            EXPECT_TRUE(fs::is_regular_file(folder + "/form.cfg.php")) << folder;
            EXPECT_TRUE(fs::is_regular_file(folder + "/" + project + ".html")) << folder;
            // A new export into the same place keeps the storage folder.
            const std::vector<std::string> now = storageFolders(folder);
            EXPECT_EQ(1u, now.size()) << folder;
            if (!storage.empty()) {
                EXPECT_EQ(storage, now) << folder;
            }
            storage = now;
        }
        Json::Value current = kept;
        ASSERT_NO_FATAL_FAILURE(
            changeAndExportAgain(form, file, destination, plan["versions"].asString(), current));
        int version = 1;
        for (const Json::Value& elements : form["versions"]) {
            ASSERT_NO_FATAL_FAILURE(removeElements(current));
            ASSERT_NO_FATAL_FAILURE(addElements(elements));
            current = elements;
            pm->saveProjectOK(wx(file), wx(project + ".qv"), AfterSaveNothing);
            const std::string into = plan["versions"].asString() + "/" + std::to_string(++version);
            fs::create_directories(into);
            controller.clear();
            pm->manualExportOK(wx(into));
            EXPECT_EQ(0u, controller.count("displayAlert")) << project << " " << version;
            EXPECT_TRUE(fs::is_regular_file(into + "/" + project + "_exported/" + project +
                                            "/form.cfg.php"))
                << into;
        }
        ASSERT_NO_FATAL_FAILURE(removeElements(current));
        if (form.isMember("extensions")) {
            ASSERT_NO_FATAL_FAILURE(uploadTypes(kFixtureTypes));
        }
    }
}

} // namespace
