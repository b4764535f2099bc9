// The form designed in the editor page as a project: saved to a ".qv"
// archive, opened again in a fresh load of the page, and exported for the
// user's own server; the exported page, served by PHP's built-in server,
// checks its fields and posts them to the script its form names.

#include "EditorPageFixture.h"
#include "PageCaller.h"

#include <wx/webview.h>

#include <filesystem>
#include <map>

using namespace editorpage;
using qvguitest::runUntil;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> list;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            list.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        list.push_back(line);
    return list;
}

class EditorProjectTest : public EditorPageTest {
protected:
    void TearDown() override
    {
        server.stop();
        formPage.reset();
        if (formFrame)
            formFrame->Destroy();
        EditorPageTest::TearDown();
    }

    // Every element type, with a required name field, a renamed email
    // field and a form title.
    void designOrderForm()
    {
        for (const char* t :
             {"text", "textarea", "email", "number", "tel", "url", "password", "date", "dropdown",
              "radiogroup", "checkbox", "listbox", "fileupload", "statictext", "image", "submit"})
            add(t);
        select("text1");
        type("label", "Full name");
        act("qvt_tick", {"required", "true"});
        select("email1");
        type("name", "contact_email");
        act("qvt_tick", {"required", "true"});
        select("statictext");
        type("text", "Orders close on Friday.");
        // The web address is asked for only with the second choice; the
        // application's parser checks the rule.
        select("url1");
        act("qvt_tick", {"required", "true"});
        type("rule", "([dropdown1] is \"Option 2\")");
        act("qvt_press", {"Apply rule"});
        EXPECT_EQ("[]", ask("qvt_messages"));
        // A picture of the user's, taken in as the application does when
        // the page asks for one.
        select("image");
        controller.clear();
        act("qvt_press", {wx("Choose picture\xE2\x80\xA6")});
        ASSERT_EQ(1u, controller.count("getBackGroundImage"));
        const std::string picture = work("Shop front.png");
        fs::copy_file(QUORVEL_BUILD_RESOURCES "/common/images/image_default.png", picture);
        const wxString taken = pm->copyImageToTempDir(wx(picture));
        ASSERT_EQ("Shop front.png", taken);
        view->applyBackGroundImage(taken, controller.lastCall("getBackGroundImage").args.at(0));
        act("qvt_unselect");
        type("form-title", "Spring orders");
    }

    // Saves as <work>/<fileName>; the save must succeed.
    std::string save(const std::string& fileName)
    {
        const std::string path = work(fileName);
        pm->saveProjectOK(wx(path), wx(fileName), AfterSaveNothing);
        EXPECT_TRUE(fs::exists(path)) << path;
        return path;
    }

    // A second, plain web view showing `url`; its calls go through
    // `formPage`.
    void openFormPage(const std::string& url)
    {
        formFrame =
            new wxFrame(nullptr, wxID_ANY, "Exported form", wxDefaultPosition, wxSize(900, 900));
        wxWebView* web = wxWebView::New(formFrame, wxID_ANY);
        formFrame->Show();
        formPage = std::make_unique<qvdesktop::PageCaller>(web);
        web->LoadURL(wx(url));
        ASSERT_TRUE(formPage->waitUntilLoaded());
        wxString answer;
        ASSERT_TRUE(
            formPage->tryRun(wx(qvtest::readFile(QUORVEL_TEST_DATA "/form-driver.js")), answer));
        ASSERT_EQ("ready", answer);
    }

    std::string onForm(const wxString& function, const std::vector<wxString>& args = {})
    {
        wxString answer;
        EXPECT_TRUE(formPage->tryCall(function, args, answer)) << function;
        return utf8(answer);
    }

    std::string formEval(const wxString& expression)
    {
        wxString answer;
        EXPECT_TRUE(formPage->tryRun(expression, answer)) << expression;
        return utf8(answer);
    }

    PhpServer server;
    wxFrame* formFrame = nullptr;
    std::unique_ptr<qvdesktop::PageCaller> formPage;
};

TEST_F(EditorProjectTest, ASavedProjectOpensAgainInAFreshPage)
{
    ASSERT_NO_FATAL_FAILURE(designOrderForm());
    const std::vector<Shown> designed = canvas();
    const wxString html = gui->getHtml();
    ASSERT_FALSE(html.empty());

    const std::string archive = save("Spring Orders.qv");
    EXPECT_TRUE(pm->isSaved());
    EXPECT_FALSE(pm->isThereChanges());
    EXPECT_EQ((std::vector<wxString>{"false"}), controller.lastCall("thereisChanges").args);

    std::string listing;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-Z1", archive}, "", listing));
    const std::vector<std::string> entries = lines(listing);
    for (const char* entry : {"container.data", "counters.data", "settings.json", "validation.data",
                              "payments.data", "theme.data", "common/images/image_default.png"})
        EXPECT_NE(entries.end(), std::find(entries.begin(), entries.end(), entry)) << entry;
    std::string container;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", archive, "container.data"}, "", container));
    EXPECT_EQ(utf8(html), container);
    std::string validation;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", archive, "validation.data"}, "", validation));
    EXPECT_TRUE(parseJson(validation)["contact_email"]["required"].asBool());

    // A new project loads the page afresh: nothing of the form is left.
    pm->newProject();
    ASSERT_NO_FATAL_FAILURE(waitForEditor());
    EXPECT_EQ("true", evaluate("js_form_is_empty()"));
    EXPECT_TRUE(canvas().empty());

    controller.clear();
    pm->openProjectOK(wx(archive), "Spring Orders.qv", false);
    EXPECT_EQ(designed, canvas());
    EXPECT_EQ("Spring orders", ask("qvt_property", {"form-title"}));
    EXPECT_EQ(0u, controller.count("displayAlert"));
    EXPECT_EQ(0u, controller.count("openThemeNotFound"));
    EXPECT_TRUE(pm->isSaved());
    EXPECT_FALSE(pm->isThereChanges());
    // Nothing to undo: opening is no editing step.
    EXPECT_FALSE(view->canUndo());

    // The counters came back with the form: new elements get new names.
    add("text");
    EXPECT_EQ("text2", ask("qvt_selected"));
    add("email");
    EXPECT_EQ("email2", ask("qvt_selected"));
    EXPECT_TRUE(pm->isThereChanges());
}

// Archives whose form or field counters the page cannot read, opened over
// a saved project: each is refused before the page is handed anything, the
// saved project stays open with its form, and the next save writes it, not
// the damaged file.
TEST_F(EditorProjectTest, AProjectThePageCannotReadIsRefusedAndNeverWritten)
{
    add("text");
    add("email");
    const std::string good = save("Orders.qv");

    const struct {
        const char* file;
        const char* member;
        const char* bytes;
        const char* said;
    } damages[] = {
        {"Junk form.qv", "container.data", "<form>not a saved form</form>", "its form"},
        {"Empty form.qv", "container.data", "", "its form"},
        {"Junk counters.qv", "counters.data", "[1, 2]", "the numbering of its fields"},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.file);
        const std::string path = work(damage.file);
        ASSERT_TRUE(qvtest::archiveCopyWithMember(good, path, damage.member, damage.bytes,
                                                  work("scratch")));
        const std::string bytes = qvtest::readFile(path);
        const std::vector<Shown> saved = canvas();

        controller.clear();
        pm->openProjectOK(wx(path), wx(damage.file), false);
        ASSERT_EQ(1u, controller.count("displayAlert"));
        EXPECT_EQ(wxString::Format("\"%s\" was not opened: %s could not be read. The file has "
                                   "been left as it is.",
                                   damage.file, damage.said),
                  controller.lastCall("displayAlert").args.at(0));
        EXPECT_EQ(saved, canvas());
        EXPECT_EQ("Orders", pm->projectName(false));

        add("url");
        pm->saveProject(AfterSaveNothing);
        EXPECT_FALSE(pm->isThereChanges());
        EXPECT_TRUE(bytes == qvtest::readFile(path)) << "the damaged file was written over";
    }
}

TEST_F(EditorProjectTest, TheExportedFormChecksItsFieldsAndPostsThemToPhp)
{
    ASSERT_NO_FATAL_FAILURE(designOrderForm());
    const std::vector<Shown> designed = canvas();
    save("Spring Orders.qv");

    // The export as the application runs it: the request warns that the
    // form's results go nowhere yet (no email, no database), the user goes
    // on, and picks a folder in the panel that asks for one.
    controller.clear();
    pm->manualExport();
    ASSERT_EQ(1u, controller.count("showAlerErrorsAndWarnings"));
    EXPECT_EQ((std::vector<wxString>{"window", "64", "7"}),
              controller.lastCall("showAlerErrorsAndWarnings").args);
    pm->exportChooseDir(AfterSaveManualExport);
    ASSERT_EQ(1u, controller.count("showDirExport"));
    EXPECT_EQ((std::vector<wxString>{"7"}), controller.lastCall("showDirExport").args);
    const std::string destination = work("site");
    fs::create_directories(destination);
    pm->manualExportOK(wx(destination));
    EXPECT_EQ(0u, controller.count("displayAlert"));
    ASSERT_EQ(1u, controller.count("showColorboxExportWin"));

    const std::string root = destination + "/Spring Orders_exported";
    const std::string form = root + "/Spring Orders";
    for (const std::string& file :
         {form + "/Spring Orders.html", form + "/validation_data.js", form + "/common/js/qvform.js",
          form + "/common/css/qvform.css", form + "/theme/theme.css", root + "/Spring Orders.php"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    // The exported page has the designed form.
    const std::string exported = qvtest::readFile(form + "/Spring Orders.html");
    const std::vector<Shown> published = shownElements(ask("qvt_markup", {wx(exported)}));
    EXPECT_EQ(designed, published);

    // The form posts to the front file beside its folder: a recording
    // script takes its place.
    fs::copy_file(QUORVEL_TEST_DATA "/record-post.php", root + "/Spring Orders.php",
                  fs::copy_options::overwrite_existing);
    const std::string record = work("posted.jsonl");
    const std::string serverLog = work("php.log");
    std::string error;
    ASSERT_TRUE(server.start(root, record, serverLog, error)) << error;

    const std::string pageUrl = server.address("Spring%20Orders/Spring%20Orders.html");
    ASSERT_NO_FATAL_FAILURE(openFormPage(pageUrl));
    EXPECT_EQ("../Spring%20Orders.php",
              formEval("document.querySelector('form.qv-form').getAttribute('action')"));
    // The runtime, the rules and every style sheet came from the server.
    EXPECT_EQ("object object", formEval("typeof QVForm + ' ' + typeof QV_FORM_RULES"));
    EXPECT_EQ(
        "0",
        formEval("Array.prototype.filter.call(document.querySelectorAll('link[rel=stylesheet]'),"
                 " function (l) { return !l.sheet; }).length"));
    ASSERT_TRUE(runUntil([&]() {
        return formEval("document.querySelector('.qv-type-image img').complete") == "true";
    }));
    EXPECT_NE("0", formEval("document.querySelector('.qv-type-image img').naturalWidth"));
    // The web address waits for its condition.
    EXPECT_EQ("true", formEval("document.getElementById('qv-field-url1').hidden"));

    const std::map<std::string, std::string> visitor = {
        {"contact_email", "\"zoe@example\""},
        {"textarea1", "\"Two\\nlines\""},
        {"number1", "\"42\""},
        {"tel1", "\"+44 20 7946 0000\""},
        {"url1", "\"https://example.com/shop\""},
        {"password1", "\"correct horse\""},
        {"date1", "\"2025-03-14\""},
        {"dropdown1", "\"Option 2\""},
        {"radiogroup1", "\"Option 3\""},
        {"checkbox1", "[\"Option 1\",\"Option 3\"]"},
        {"listbox1", "[\"Option 2\"]"},
    };
    std::string values = "{";
    for (const auto& [name, value] : visitor)
        values += (values.size() > 1 ? "," : "") + ("\"" + name + "\":" + value);
    values += "}";

    // Sent empty: the two required fields in view say so; the required web
    // address is out of view until its condition holds, and not checked.
    ASSERT_EQ("ok", onForm("qvf_submit"));
    EXPECT_EQ(parseJson("{\"text1\":\"This field is required.\","
                        "\"contact_email\":\"This field is required.\"}"),
              parseJson(onForm("qvf_errors")));

    // The required name is still empty and the address is no address: the
    // form says so beside both fields and sends nothing.
    ASSERT_EQ("ok", onForm("qvf_fill", {wx(values)}));
    EXPECT_EQ("false", formEval("document.getElementById('qv-field-url1').hidden"));
    ASSERT_EQ("ok", onForm("qvf_submit"));
    const Json::Value errors = parseJson(onForm("qvf_errors"));
    EXPECT_EQ(2u, errors.size()) << errors.toStyledString();
    EXPECT_EQ("This field is required.", errors["text1"].asString());
    EXPECT_EQ("Please enter a valid email address.", errors["contact_email"].asString());
    EXPECT_EQ(pageUrl, formEval("location.href"));

    // Corrected, it goes.
    ASSERT_EQ("ok", onForm("qvf_fill", {wx("{\"text1\":\"Zo\xC3\xAB \xC3\x96"
                                           "berg\","
                                           "\"contact_email\":\"zoe@example.com\"}")}));
    EXPECT_EQ("{}", onForm("qvf_errors"));
    ASSERT_EQ("ok", onForm("qvf_submit"));
    ASSERT_TRUE(runUntil([&]() { return fs::exists(record); })) << qvtest::readFile(serverLog);
    ASSERT_TRUE(runUntil([&]() {
        wxString answer;
        return formPage->tryRun("document.getElementById('received') ? 'yes' : ''", answer) &&
               answer == "yes";
    }));

    // Everything the page asked the server for was there.
    const std::string served = qvtest::readFile(serverLog);
    EXPECT_EQ(std::string::npos, served.find("[404]")) << served;
    EXPECT_NE(std::string::npos, served.find("GET /Spring%20Orders/common/images/Shop%20front.png"))
        << served;

    // One request: the refused attempt never reached the server.
    const std::vector<std::string> requests = lines(qvtest::readFile(record));
    ASSERT_EQ(1u, requests.size());
    const Json::Value posted = parseJson(requests[0]);
    EXPECT_EQ("POST", posted["method"].asString());
    Json::Value fields = posted["fields"];
    // The traps for bots went along: the field people never see still
    // empty, and the time the page was open, in milliseconds.
    EXPECT_EQ("", fields["_qv_website"].asString());
    const std::string elapsed = fields["_qv_elapsed"].asString();
    EXPECT_FALSE(elapsed.empty());
    EXPECT_EQ(std::string::npos, elapsed.find_first_not_of("0123456789")) << elapsed;
    // The date format the page shows goes along, for the server's
    // messages about dates.
    const std::string dateFormat = fields["_qv_date_format"].asString();
    EXPECT_EQ(10u, dateFormat.size()) << dateFormat;
    for (const char* part : {"YYYY", "MM", "DD"})
        EXPECT_NE(std::string::npos, dateFormat.find(part)) << dateFormat;
    // Which element each name is, for a server whose form changed since
    // the page was opened.
    const std::string listed = fields["_qv_fields"].asString();
    EXPECT_NE(std::string::npos, listed.find("text1:e")) << listed;
    EXPECT_NE(std::string::npos, listed.find("textarea1:e")) << listed;
    fields.removeMember("_qv_website");
    fields.removeMember("_qv_elapsed");
    fields.removeMember("_qv_date_format");
    fields.removeMember("_qv_fields");
    Json::Value expected(Json::objectValue);
    expected["text1"] = "Zo\xC3\xAB \xC3\x96"
                        "berg";
    expected["contact_email"] = "zoe@example.com";
    // A browser sends line ends in a text area as CR LF.
    expected["textarea1"] = "Two\r\nlines";
    for (const char* name :
         {"number1", "tel1", "url1", "password1", "date1", "dropdown1", "radiogroup1"})
        expected[name] = parseJson(visitor.at(name));
    expected["checkbox1"] = parseJson(visitor.at("checkbox1"));
    expected["listbox1"] = parseJson(visitor.at("listbox1"));
    EXPECT_EQ(expected, fields) << fields.toStyledString();
    // The upload field was sent, without a file.
    EXPECT_TRUE(posted["files"].isMember("fileupload1"));
    EXPECT_EQ("", posted["files"]["fileupload1"].asString());
}

} // namespace
