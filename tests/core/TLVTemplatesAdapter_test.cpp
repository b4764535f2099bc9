/*
 * Checks the adapter that lists, applies, imports, creates, edits, renames and removes email
 * templates, by comparing the calls it makes on a fake file system and a recording window with the
 * expected ones. The notification and the auto-response have separate lists, told apart in the
 * recorded calls by a flag, "true" for the notification. Changes follow one path: the file system
 * is asked first, the list is read again, the menu is refilled, and then a template may be
 * applied. A hook plays the change on disk, so it must update the fake's list and its answer
 * during the call for the following reload to find the new state.
 */
#include "TLVTemplatesFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

} // namespace

using namespace qvtlvtest;

// Builds the adapter by hand instead of through the fixture, because the calls made by Init itself
// are what is checked here. The fake's lists must be filled before Init, which is where the
// adapter reads them.
TEST(TLVTemplatesInit, ReadsBothListsWithoutTellingTheWindow)
{
    FakeFileSystem fs;
    RecordingGui gui;
    fs.setTLVTemplates(true, notificationList());
    fs.setTLVTemplates(false, confirmationList());
    // Declared after the two fakes, so it is destroyed before them and the pointers given to Init
    // stay valid for its whole life.
    TLVTemplatesAdapter adapter;
    adapter.Init(&gui, &fs);

    EXPECT_EQ(fs.callNames(), (Names{"getTLVTemplatesInfo", "getTLVTemplatesInfo"}));
    EXPECT_EQ(fs.calls()[0].args, (Args{"true"}));
    EXPECT_EQ(fs.calls()[1].args, (Args{"false"}));
    EXPECT_TRUE(gui.calls().empty());
    EXPECT_EQ(adapter.getNotifNameForKey("Welcome"), "Welcome mail");
    EXPECT_EQ(adapter.getAutoNameForKey("Thanks"), "Thank you");
}

// The queries answer from the lists read at Init, so neither fake sees a call. The bundle flag and
// the type flag are independent: Basic is from the bundle with type false, while Welcome has type
// true.
TEST_F(TLVTemplatesTest, QueriesAnswerFromTheRightList)
{
    EXPECT_EQ(adapter.getNotifNameForKey("plain"), "plain");
    EXPECT_TRUE(adapter.getNotifTypeForKey("Welcome"));
    EXPECT_FALSE(adapter.getNotifTypeForKey("Basic"));
    EXPECT_TRUE(adapter.isNotifFromBundle("Basic"));
    EXPECT_FALSE(adapter.isNotifFromBundle("plain"));
    EXPECT_FALSE(adapter.getAutoTypeForKey("Thanks"));
    EXPECT_TRUE(adapter.isAutoFromBundle("Thanks"));

    // A key of the other message, or of none, is unknown.
    for (const wxString key : {"Thanks", "welcome", "", "Nope"}) {
        // "welcome" fails although "Welcome" is listed: keys match by exact letter case, unlike
        // the names shown, which are compared with case ignored.
        EXPECT_EQ(adapter.getNotifNameForKey(key), "") << key;
        EXPECT_FALSE(adapter.getNotifTypeForKey(key)) << key;
        EXPECT_FALSE(adapter.isNotifFromBundle(key)) << key;
    }
    EXPECT_EQ(adapter.getAutoNameForKey("Welcome"), "");
    EXPECT_FALSE(adapter.getAutoTypeForKey("Welcome"));
    EXPECT_FALSE(adapter.isAutoFromBundle("Welcome"));
    EXPECT_TRUE(fs.calls().empty());
    EXPECT_TRUE(gui.calls().empty());
}

TEST_F(TLVTemplatesTest, ReloadRefillsTheMenuInNameOrder)
{
    // The two keys and names are crossed on purpose: key "apple" shows "Apple" and key "Zest"
    // shows "apple". Sorting by key alone or by case-sensitive name would therefore give a
    // different menu.
    install(true, "apple", TLVTemplate("/fake/U/Notifications/apple.html", "Apple", false, false));
    install(true, "Zest", TLVTemplate("/fake/U/Notifications/Zest.html", "apple", false, false));
    adapter.loadTLVNotifTemplates();

    EXPECT_EQ(fs.callNames(), (Names{"getTLVTemplatesInfo"}));
    const std::vector<RecordedCall> calls = gui.calls();
    // Three stock templates and the two installed above make five entries, plus the clear before
    // them. An ASSERT, since the lines below index up to 5.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].name, "clearTLVTemplates");
    EXPECT_EQ(calls[0].args, (Args{"true"}));
    // By the names shown, letter case aside; one name in the order of the
    // keys.
    EXPECT_EQ(calls[1].args, (Args{"Zest", "/fake/U/Notifications/Zest.html", "apple", "true"}));
    // "apple" and "Apple" tie once case is ignored, so the keys decide: "Zest" comes before
    // "apple" because an upper-case Z sorts ahead of a lower-case a.
    EXPECT_EQ(calls[2].args, (Args{"apple", "/fake/U/Notifications/apple.html", "Apple", "true"}));
    EXPECT_EQ(calls[3].args, (Args{"Basic", kBasic, "Basic", "true"}));
    EXPECT_EQ(calls[4].args, (Args{"plain", kPlain, "plain", "true"}));
    EXPECT_EQ(calls[5].args, (Args{"Welcome", kWelcome, "Welcome mail", "true"}));
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].name, "tlvTemplateToSettings");
    EXPECT_EQ(adapter.getNotifNameForKey("apple"), "Apple");

    // A template gone from the folder is gone from the list.
    fs.setTLVTemplates(true, {});
    // With an empty list the menu is still cleared and nothing is added after it, which is why the
    // clear is the last call on record.
    adapter.loadTLVNotifTemplates();
    EXPECT_EQ(adapter.getNotifNameForKey("Welcome"), "");
    EXPECT_EQ(gui.callNames().back(), "clearTLVTemplates");
}

// The same reload for the other message. The false flag has to reach the file system, the clear
// and each entry, or the notification's menu would be changed instead.
TEST_F(TLVTemplatesTest, ReloadOfTheAutoResponseList)
{
    adapter.loadTLVAutoTemplates();
    EXPECT_EQ(fs.lastCall("getTLVTemplatesInfo").args, (Args{"false"}));
    EXPECT_EQ(gui.callNames(), (Names{"clearTLVTemplates", "tlvTemplateToSettings"}));
    EXPECT_EQ(gui.lastCall("clearTLVTemplates").args, (Args{"false"}));
    EXPECT_EQ(gui.lastCall("tlvTemplateToSettings").args,
              (Args{"Thanks", kThanks, "Thank you", "false"}));
}

TEST_F(TLVTemplatesTest, ApplyMakesTheTemplateTheWorkingEmailAndShowsIt)
{
    // The template is first made the working email and the body is then read back from the working
    // file, not from the template. Reversing these steps would show the email that was in use
    // before.
    EXPECT_EQ(adapter.applyNotifTLVTemplate("Welcome"), "<p>Welcome</p>");
    EXPECT_EQ(fs.callNames(), (Names{"applyEmail", "pathTo", "GetFileContents"}));
    EXPECT_EQ(fs.calls()[0].args, (Args{kWelcome, "true"}));
    EXPECT_EQ(fs.calls()[1].args, (Args{"50", "false"}));
    EXPECT_EQ(fs.calls()[2].args[0], kNotifHtml);
    EXPECT_EQ(gui.callNames(), (Names{"setEmailTemplate"}));
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args,
              (Args{"Welcome", "<p>Welcome</p>", "true", "true"}));

    gui.clear();
    // The third argument passed to the window follows the type of the listed template: true for
    // Welcome, false for plain.
    EXPECT_EQ(adapter.applyNotifTLVTemplate("plain"), "<p>Plain</p>");
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args,
              (Args{"plain", "<p>Plain</p>", "false", "true"}));
}

TEST_F(TLVTemplatesTest, ApplyOfAnAutoResponseTemplate)
{
    EXPECT_EQ(adapter.applyAutoTLVTemplate("Thanks"), "<p>Thanks</p>");
    EXPECT_EQ(fs.lastCall("applyEmail").args, (Args{kThanks, "false"}));
    EXPECT_EQ(fs.lastCall("pathTo").args, (Args{"51", "false"}));
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args,
              (Args{"Thanks", "<p>Thanks</p>", "false", "false"}));
    // The notification's templates are not the auto-response's.
    gui.clear();
    // Welcome exists, but in the other list, so the lookup fails and the window is not told
    // anything.
    EXPECT_EQ(adapter.applyAutoTLVTemplate("Welcome"), "");
    EXPECT_TRUE(gui.calls().empty());
}

// An empty return has two meanings: the key could not be applied, or its body could not be read.
// Here the template is applied and the window gets an empty body, whereas for an unknown key the
// window gets no call.
TEST_F(TLVTemplatesTest, ApplyWithoutReadableBodyShowsAnEmptyOne)
{
    bodies.erase(kBasic);
    EXPECT_EQ(adapter.applyNotifTLVTemplate("Basic"), "");
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args, (Args{"Basic", "", "false", "true"}));
}

TEST_F(TLVTemplatesTest, ApplyOfAKeyNotInTheListDoesNothing)
{
    for (const wxString key : {"Missing", "", "welcome"})
        EXPECT_EQ(adapter.applyNotifTLVTemplate(key), "") << key;
    EXPECT_EQ(fs.count("applyEmail"), 0u);
    EXPECT_TRUE(gui.calls().empty());
    // Nothing was invented for the keys asked for.
    EXPECT_EQ(adapter.getNotifNameForKey("Missing"), "");
    // The menu is filled again to count the entries: Basic, plain and Welcome are the three
    // expected, with none added by the failed lookups.
    adapter.loadTLVNotifTemplates();
    EXPECT_EQ(gui.count("tlvTemplateToSettings"), 3u);
}

// Being listed is not enough to be applied. An entry with an empty path gives the file system
// nothing to copy, so the adapter has to stop before applyEmail and leave the window as it is.
TEST_F(TLVTemplatesTest, ApplyOfAListedTemplateWithoutPathDoesNothing)
{
    install(true, "broken", TLVTemplate("", "Broken", false, false));
    adapter.loadTLVNotifTemplates();
    // The reload has just refilled the menu, so its calls are dropped to let the check below see
    // what the apply adds.
    gui.clear();
    EXPECT_EQ(adapter.applyNotifTLVTemplate("broken"), "");
    EXPECT_EQ(fs.count("applyEmail"), 0u);
    EXPECT_TRUE(gui.calls().empty());
}

// A body as stored in the template and the same body as it must come out, both as the return value
// and in the window.
struct CentreCase {
    const char* html;
    const char* shown;
};

// Lets GoogleTest print the body when a case fails, instead of the raw bytes of the struct. It
// must stay in the namespace of CentreCase to be found.
std::ostream& operator<<(std::ostream& out, const CentreCase& c)
{
    return out << c.html;
}

// Joins the usual fixture with the parameter, so each case starts with a fresh adapter and fresh
// fakes.
class TLVTemplateCentre : public TLVTemplatesTest,
                          public ::testing::WithParamInterface<CentreCase> {};

// Replaces the body of plain before applying it, so the renaming is seen on the way from the file
// to the window. Both outputs are checked because callers may use either.
TEST_P(TLVTemplateCentre, OlderCentringClassIsRenamed)
{
    bodies[kPlain] = GetParam().html;
    EXPECT_EQ(adapter.applyNotifTLVTemplate("plain"), GetParam().shown);
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args[1], GetParam().shown);
}

// The renaming works on exact text: a lower-case td, one space, and the class name ending at the
// quote, or td.center in a style. So every match in a body changes, in markup and styles alike,
// but "centered", an upper-case TD and a doubled space do not. The last case shows that a body
// already renamed comes through unchanged, so applying it again adds no second "align-".
INSTANTIATE_TEST_SUITE_P(
    Bodies, TLVTemplateCentre,
    ::testing::Values(
        CentreCase{R"(<td class="center">a</td><td class="center" width="5">b</td>)",
                   R"(<td class="align-center">a</td><td class="align-center" width="5">b</td>)"},
        CentreCase{"<style>td.center{text-align:center} TD.center{}</style>",
                   "<style>td.align-center{text-align:center} TD.center{}</style>"},
        CentreCase{R"(<style>td.center{}</style><td class="center">)",
                   R"(<style>td.align-center{}</style><td class="align-center">)"},
        // Anything else named center stays.
        CentreCase{R"(<p class="center">x</p><center>y</center>)",
                   R"(<p class="center">x</p><center>y</center>)"},
        CentreCase{R"(<td class="centered"><TD class="center"><td  class="center">)",
                   R"(<td class="centered"><TD class="center"><td  class="center">)"},
        CentreCase{R"(<td class="align-center">)", R"(<td class="align-center">)"}));

// Importing takes two steps: these methods just open the window's prompt for the right message,
// and the methods ending in OK do the work once a path is known. Hence no file system call yet.
TEST_F(TLVTemplatesTest, ImportAsksTheUserForAnArchive)
{
    adapter.importEmailNotification();
    adapter.importEmailAutoResponse();
    EXPECT_EQ(gui.callNames(), (Names{"displayImportEmail", "displayImportEmail"}));
    EXPECT_EQ(gui.calls()[0].args, (Args{"true"}));
    EXPECT_EQ(gui.calls()[1].args, (Args{"false"}));
    EXPECT_TRUE(fs.calls().empty());
}

TEST_F(TLVTemplatesTest, ImportReloadsAndAppliesTheNewTemplate)
{
    const wxString copy = "/fake/U/Notifications/News.qve";
    bodies[copy] = "<p>News</p>";
    // Installs the copy and sets the answer inside the call, as a real import would leave them:
    // the key is returned and the template is in the folder before the adapter reads the list
    // again.
    fs.setHook("importEmail", [&](const FakeFileSystem::Call&) {
        install(true, "News", TLVTemplate(copy, "Monthly news", true, false));
        fs.setAnswer("importEmail", "News");
    });

    EXPECT_EQ(adapter.importEmailNotificationOK("/home/u/Downloads/News.qve"), "News");

    EXPECT_EQ(fs.calls()[0].name, "importEmail");
    EXPECT_EQ(fs.calls()[0].args, (Args{"/home/u/Downloads/News.qve", "true"}));
    // The reload has to come between the import and the apply, because the path to apply is looked
    // up by key in the list, and the new key is not there until it is read again.
    EXPECT_EQ(fs.calls()[1].name, "getTLVTemplatesInfo");
    EXPECT_EQ(fs.lastCall("applyEmail").args, (Args{copy, "true"}));
    // One clear, then the three stock templates and News, and last the email. The menu thus
    // already holds the new key when the window is told to show it.
    EXPECT_EQ(gui.callNames(),
              (Names{"clearTLVTemplates", "tlvTemplateToSettings", "tlvTemplateToSettings",
                     "tlvTemplateToSettings", "tlvTemplateToSettings", "setEmailTemplate"}));
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args, (Args{"News", "<p>News</p>", "true", "true"}));
    EXPECT_EQ(adapter.getNotifNameForKey("News"), "Monthly news");
}

// A template for no form (one handed over with a project that did not
// open) is installed and listed, and the email in use stays as it is.
TEST_F(TLVTemplatesTest, AddingToTheListOnlyAppliesNothing)
{
    // Runs the same steps for both messages. The trace tells which pass failed.
    for (const bool isNotification : {true, false}) {
        SCOPED_TRACE(isNotification);
        const wxString copy =
            isNotification ? "/fake/U/Notifications/News.qve" : "/fake/U/Confirmations/News.qve";
        // Set anew in each pass, since the lambda refers to the flag and the path of the current
        // pass.
        fs.setHook("importEmail", [&](const FakeFileSystem::Call&) {
            install(isNotification, "News", TLVTemplate(copy, "Monthly news", true, false));
            fs.setAnswer("importEmail", "News");
        });
        // Calls of the previous pass would spoil the counts below and the use of the first call on
        // record.
        fs.clearCalls();
        gui.clear();
        const wxString key = isNotification ? adapter.addNotifTemplateFile("/home/u/News.qve")
                                            : adapter.addAutoTemplateFile("/home/u/News.qve");
        EXPECT_EQ(key, "News");
        EXPECT_EQ(fs.calls()[0].args,
                  (Args{"/home/u/News.qve", isNotification ? "true" : "false"}));
        EXPECT_EQ(fs.count("applyEmail"), 0u);
        EXPECT_EQ(gui.count("setEmailTemplate"), 0u);
        EXPECT_EQ(gui.count("clearTLVTemplates"), 1u);
        EXPECT_EQ(isNotification ? adapter.getNotifNameForKey("News")
                                 : adapter.getAutoNameForKey("News"),
                  "Monthly news");
    }
}

TEST_F(TLVTemplatesTest, ImportingTheSameArchiveTwiceKeepsBothUnderNamesOfTheirOwn)
{
    // The file system stores each copy under a free key, with the name its
    // archive brings.
    std::vector<std::pair<wxString, wxString>> copies = {{"Welcome(1)", "Welcome mail"},
                                                         {"Welcome(2)", "WELCOME MAIL"}};
    // Each import takes the next entry of copies, so the two imports of one archive get different
    // keys, as two files in one folder must.
    fs.setHook("importEmail", [&](const FakeFileSystem::Call&) {
        // The pair is copied, not referred to: the erase on the next line destroys the entry it
        // came from.
        const auto [key, name] = copies.front();
        copies.erase(copies.begin());
        const wxString path = "/fake/U/Notifications/" + key + ".qve";
        bodies[path] = "<p>" + key + "</p>";
        install(true, key, TLVTemplate(path, name, true, false));
        fs.setAnswer("importEmail", key);
    });
    // Writes the new name into the fake's list so that the next reload shows it. The key comes
    // from the path: ".../Welcome(1).qve" gives "Welcome(1).qve" after the last slash and
    // "Welcome(1)" before the last dot.
    fs.setHook("setTLVTemplateName", [&](const FakeFileSystem::Call& call) {
        const wxString key = call.args[0].AfterLast('/').BeforeLast('.');
        install(true, key, TLVTemplate(call.args[0], call.args[1], true, false));
    });

    // The archive's name is known only after the import, so a clash is settled by writing a new
    // name to the copy. "Welcome mail" is taken by the built-in, so the first copy becomes
    // "Welcome mail (2)". The second brings "WELCOME MAIL", which clashes with case ignored; 2 is
    // taken as well, so it gets 3 and keeps its own capitals.
    EXPECT_EQ(adapter.importEmailNotificationOK("/tmp/Welcome.qve"), "Welcome(1)");
    EXPECT_EQ(fs.lastCall("setTLVTemplateName").args,
              (Args{"/fake/U/Notifications/Welcome(1).qve", "Welcome mail (2)"}));
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args[0], "Welcome(1)");
    EXPECT_EQ(adapter.importEmailNotificationOK("/tmp/Welcome.qve"), "Welcome(2)");
    EXPECT_EQ(adapter.getNotifNameForKey("Welcome"), "Welcome mail");
    EXPECT_EQ(adapter.getNotifNameForKey("Welcome(1)"), "Welcome mail (2)");
    EXPECT_EQ(adapter.getNotifNameForKey("Welcome(2)"), "WELCOME MAIL (3)");
    // The menu shows them apart, one after the other.
    std::vector<wxString> shown;
    // The record holds several refills of the menu. Starting over at each clear leaves what the
    // last one shows.
    for (const RecordedCall& call : gui.calls())
        if (call.name == "clearTLVTemplates")
            shown.clear();
        else if (call.name == "tlvTemplateToSettings")
            shown.push_back(call.args[2]);
    EXPECT_EQ(shown, (std::vector<wxString>{"Basic", "plain", "Welcome mail", "Welcome mail (2)",
                                            "WELCOME MAIL (3)"}));

    // An archive whose name no other template has keeps it.
    fs.clearCalls();
    // The hook refers to this vector, so refilling it is enough to feed the next import.
    copies = {{"Offers", "Offers"}};
    EXPECT_EQ(adapter.importEmailNotificationOK("/tmp/Offers.qve"), "Offers");
    EXPECT_EQ(fs.count("setTLVTemplateName"), 0u);
}

// An empty key from the file system means the archive was refused. The adapter then stops: no
// reload and no apply, just the alert, so the list and the email in use stay as they were.
TEST_F(TLVTemplatesTest, RefusedImportChangesNothingAndSaysSo)
{
    fs.setAnswer("importEmail", "");
    EXPECT_EQ(adapter.importEmailAutoResponseOK("/tmp/not-a-template.qve"), "");
    EXPECT_EQ(fs.callNames(), (Names{"importEmail"}));
    EXPECT_EQ(fs.lastCall("importEmail").args, (Args{"/tmp/not-a-template.qve", "false"}));
    EXPECT_EQ(gui.callNames(), (Names{"displayAlert"}));
}

// Creating follows the same rule as importing: an empty key is a failure, reported by an alert and
// followed by neither reload nor apply.
TEST_F(TLVTemplatesTest, ATemplateThatCouldNotBeWrittenIsNotAppliedAndTheUserHears)
{
    fs.setAnswer("newEmailTemplate", "");
    EXPECT_EQ(adapter.newNotifTemplate("My email", "<p>Mine</p>", ""), "");
    EXPECT_EQ(fs.callNames(), (Names{"newEmailTemplate"}));
    EXPECT_EQ(gui.callNames(), (Names{"displayAlert"}));
}

TEST_F(TLVTemplatesTest, CreateWritesReloadsAndApplies)
{
    const wxString path = "/fake/U/Notifications/custom-code.html";
    // Arguments arrive as name, body, stem and message flag. The hook stores the body and lists
    // the template under the key it answers with, which lets the reload and the apply that follow
    // find it.
    fs.setHook("newEmailTemplate", [&](const FakeFileSystem::Call& call) {
        bodies[path] = call.args[1];
        install(true, "custom-code", TLVTemplate(path, call.args[0], false, false));
        fs.setAnswer("newEmailTemplate", "custom-code");
    });

    EXPECT_EQ(adapter.newNotifTemplate("My email", "<p>Mine</p>", ""), "custom-code");
    EXPECT_EQ(fs.calls()[0].name, "newEmailTemplate");
    EXPECT_EQ(fs.calls()[0].args, (Args{"My email", "<p>Mine</p>", "", "true"}));
    // The menu is refilled before the email is shown, as with an import.
    EXPECT_EQ(gui.calls().front().name, "clearTLVTemplates");
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args,
              (Args{"custom-code", "<p>Mine</p>", "false", "true"}));
    EXPECT_EQ(adapter.getNotifNameForKey("custom-code"), "My email");
}

// Here the name is known beforehand, so it is made unique before the file is written, with no
// later renaming as for an import. "welcome MAIL" clashes with "Welcome mail" whatever the case
// and is passed on as "welcome MAIL (2)".
TEST_F(TLVTemplatesTest, ANewTemplateNamedAsAnotherGetsANumber)
{
    fs.setAnswer("newEmailTemplate", "custom-code");
    adapter.newNotifTemplate("welcome MAIL", "<p>Mine</p>", "");
    EXPECT_EQ(fs.lastCall("newEmailTemplate").args[0], "welcome MAIL (2)");
    // Each message has names of its own.
    adapter.newAutoTemplate("Welcome mail", "<p>Mine</p>", "");
    EXPECT_EQ(fs.lastCall("newEmailTemplate").args[0], "Welcome mail");
    // A name left empty shows the key, which is the template's own.
    adapter.newNotifTemplate("", "<p>Mine</p>", "");
    EXPECT_EQ(fs.lastCall("newEmailTemplate").args[0], "");
}

// Edit Code kept with OK on a template, with its name kept and then with a
// new one: the key made, what is removed and the names written.
struct EditCase {
    const char* name;
    // The template being edited; it is also the stem from which the key of the new file is made.
    const char* key;
    const char* nameGiven;
    const char* madeKey;
    // The name after any number was added, which can differ from the name given.
    const char* nameWritten;
    // The template's file removed, or none.
    const char* removed;
};

// Shows the case's description in a failure message instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const EditCase& c)
{
    return out << c.name;
}

class TLVTemplateEdit : public TLVTemplatesTest, public ::testing::WithParamInterface<EditCase> {};

// An edit is saved as a new template, and the old one is then removed unless it came with the
// bundle. Writing first means that the old text is still there if the write fails.
TEST_P(TLVTemplateEdit, KeepsTheEditAndNeverRemovesABuiltIn)
{
    const EditCase& c = GetParam();
    // Makes the key from the stem, so editing "plain" gives "plain(1)". The old file and the new
    // one exist side by side until the removal.
    fs.setHook("newEmailTemplate", [&](const FakeFileSystem::Call& call) {
        const wxString key = call.args[2] + "(1)";
        const wxString path = "/fake/U/Notifications/" + key + ".html";
        bodies[path] = call.args[1];
        install(true, key, TLVTemplate(path, call.args[0], false, false));
        fs.setAnswer("newEmailTemplate", key);
    });
    // The call carries a path, not a key, so the entry is searched for by path. The loop must end
    // right after the erase, which invalidates its iterator.
    fs.setHook("removeTLVTemplate", [&](const FakeFileSystem::Call& call) {
        auto list = notifications;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->second.path == call.args[0]) {
                list.erase(it);
                break;
            }
        notifications = list;
        fs.setTLVTemplates(true, list);
    });

    EXPECT_EQ(adapter.saveEditedNotifTemplate(c.key, c.nameGiven, "<p>Edited</p>"), c.madeKey);

    EXPECT_EQ(fs.lastCall("newEmailTemplate").args,
              (Args{c.nameWritten, "<p>Edited</p>", c.key, "true"}));
    // Null marks a built-in: it must remain listed under its original name, taken here from a
    // fresh copy of the stock list.
    if (c.removed == nullptr) {
        EXPECT_EQ(fs.count("removeTLVTemplate"), 0u);
        EXPECT_EQ(adapter.getNotifNameForKey(c.key), notificationList()[c.key].name);
    } else {
        EXPECT_EQ(fs.lastCall("removeTLVTemplate").args, Args{c.removed});
        EXPECT_EQ(adapter.getNotifNameForKey(c.key), "");
    }
    // The edit is the email in use.
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args,
              (Args{c.madeKey, "<p>Edited</p>", "false", "true"}));
    EXPECT_EQ(adapter.getNotifNameForKey(c.madeKey), c.nameWritten);
    EXPECT_FALSE(adapter.isNotifFromBundle(c.madeKey));
}

// Whether a name counts as taken depends on whether the old template stays. Basic stays, so its
// copy becomes "Basic (2)". The user's plain is about to go, so its own name is free and is kept
// without a number. "basic" still clashes with the built-in Basic, case ignored, and becomes
// "basic (2)".
INSTANTIATE_TEST_SUITE_P(
    Templates, TLVTemplateEdit,
    ::testing::Values(
        EditCase{"built-in, name kept", "Basic", "Basic", "Basic(1)", "Basic (2)", nullptr},
        EditCase{"built-in, renamed", "Welcome", "Hello", "Welcome(1)", "Hello", nullptr},
        EditCase{"the user's, name kept", "plain", "plain", "plain(1)", "plain",
                 "/fake/U/Notifications/plain.html"},
        EditCase{"the user's, named as a built-in", "plain", "basic", "plain(1)", "basic (2)",
                 "/fake/U/Notifications/plain.html"}));

// The removal depends on a successful write. With an empty key returned, removeTLVTemplate is not
// called, and the user's template is still listed.
TEST_F(TLVTemplatesTest, AnEditThatCannotBeWrittenLeavesTheTemplate)
{
    fs.setAnswer("newEmailTemplate", "");
    EXPECT_EQ(adapter.saveEditedNotifTemplate("plain", "plain", "<p>Edited</p>"), "");
    EXPECT_EQ(fs.callNames(), (Names{"newEmailTemplate"}));
    EXPECT_EQ(gui.callNames(), (Names{"displayAlert"}));
    EXPECT_EQ(adapter.getNotifNameForKey("plain"), "plain");
}

TEST_F(TLVTemplatesTest, CreateForTheAutoResponseWithAStem)
{
    // Answers with a key without listing it, so the apply has nothing to find. The key is returned
    // to the caller all the same.
    fs.setAnswer("newEmailTemplate", "Thanks(1)");
    EXPECT_EQ(adapter.newAutoTemplate("Thanks again", "<p>2</p>", "Thanks"), "Thanks(1)");
    EXPECT_EQ(fs.lastCall("newEmailTemplate").args,
              (Args{"Thanks again", "<p>2</p>", "Thanks", "false"}));
    EXPECT_EQ(fs.lastCall("getTLVTemplatesInfo").args, (Args{"false"}));
}

// The parameter is a stem that must not be accepted.
class TLVTemplateUnsafeStem : public TLVTemplatesTest,
                              public ::testing::WithParamInterface<const char*> {};

// The stem becomes part of a file name, so it is checked before the file system is asked for
// anything. The refusal is silent: an empty key and no alert, unlike a failed write.
TEST_P(TLVTemplateUnsafeStem, CreateRefusesIt)
{
    EXPECT_EQ(adapter.newNotifTemplate("Name", "<p>x</p>", GetParam()), "");
    EXPECT_TRUE(fs.calls().empty());
    EXPECT_TRUE(gui.calls().empty());
}

// Covers both kinds of slash, an absolute path, the parent folder by itself and a leading dash.
INSTANTIATE_TEST_SUITE_P(Names, TLVTemplateUnsafeStem,
                         ::testing::Values("../../.bashrc", "a/b", "/etc/x", "..", "-x", "a\\b"));

// The name is kept in two places, beside the template and in the working copy, and both must
// agree. The template's is written first, then the path of the working one is looked up and
// written, and the reload brings the new name into the menu.
TEST_F(TLVTemplatesTest, RenameWritesBothNameFilesAndReloads)
{
    adapter.renameNotifTemplate("Welcome", "Hello there");
    EXPECT_EQ(fs.callNames(),
              (Names{"setTLVTemplateName", "pathTo", "setTLVTemplateName", "getTLVTemplatesInfo"}));
    EXPECT_EQ(fs.calls()[0].args, (Args{kWelcome, "Hello there"}));
    EXPECT_EQ(fs.calls()[1].args, (Args{"64", "false"}));
    EXPECT_EQ(fs.calls()[2].args, (Args{"/fake/W/notification/name.txt", "Hello there"}));
    EXPECT_EQ(gui.callNames().front(), "clearTLVTemplates");

    // Starts the record again so that the indexes below count from this rename.
    fs.clearCalls();
    adapter.renameAutoTemplate("Thanks", "Merci");
    EXPECT_EQ(fs.calls()[0].args, (Args{kThanks, "Merci"}));
    EXPECT_EQ(fs.calls()[2].args, (Args{"/fake/W/autoresponse/name.txt", "Merci"}));
}

TEST_F(TLVTemplatesTest, ARenameWhoseSecondNameFailsTakesTheFirstBack)
{
    // The working copy's name file cannot be written.
    fs.setHook("setTLVTemplateName", [&](const FakeFileSystem::Call& call) {
        // Decides the result call by call from the path: writing beside the template succeeds, and
        // writing the working copy's name.txt fails.
        fs.setResult("setTLVTemplateName", !call.args[0].EndsWith("name.txt"));
    });
    EXPECT_FALSE(adapter.renameNotifTemplate("Welcome", "Hello there"));
    EXPECT_EQ(fs.callNames(), (Names{"setTLVTemplateName", "pathTo", "setTLVTemplateName",
                                     "setTLVTemplateName", "getTLVTemplatesInfo"}));
    // The fourth call puts the old name back on the template, so that the two names do not differ
    // after a failure. The list is read again even so, and the alert comes after the menu is
    // refilled.
    EXPECT_EQ(fs.calls()[3].args, (Args{kWelcome, "Welcome mail"}));
    EXPECT_EQ(gui.callNames().back(), "displayAlert");

    // The template's own name file cannot be written: nothing else is.
    fs.clearCalls();
    gui.clear();
    // The hook has to go first, or it would set the result again during each call and override the
    // fixed failure below.
    fs.setHook("setTLVTemplateName", nullptr);
    fs.setResult("setTLVTemplateName", false);
    EXPECT_FALSE(adapter.renameNotifTemplate("Welcome", "Hello there"));
    // When the first write fails there is nothing to take back, so the working copy's path is not
    // even asked for.
    EXPECT_EQ(fs.callNames(), (Names{"setTLVTemplateName", "getTLVTemplatesInfo"}));
    EXPECT_EQ(gui.callNames().back(), "displayAlert");
}

TEST_F(TLVTemplatesTest, RemoveDeletesReloadsAndClearsTheBody)
{
    // The fake does not change its list by itself. Without this hook the reload would still find
    // Basic.
    fs.setHook("removeTLVTemplate", [&](const FakeFileSystem::Call&) {
        auto list = notificationList();
        list.erase("Basic");
        fs.setTLVTemplates(true, list);
    });
    adapter.removeNotifTemplate("Basic");
    EXPECT_EQ(fs.callNames(), (Names{"removeTLVTemplate", "getTLVTemplatesInfo"}));
    EXPECT_EQ(fs.calls()[0].args, (Args{kBasic}));
    EXPECT_EQ(gui.callNames(), (Names{"clearTLVTemplates", "tlvTemplateToSettings",
                                      "tlvTemplateToSettings", "setEmailTemplate"}));
    // An empty key and body empty the editor, and the last flag says for which message. This comes
    // after the menu has lost the entry.
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args, (Args{"", "", "false", "true"}));
    EXPECT_EQ(adapter.getNotifNameForKey("Basic"), "");

    gui.clear();
    adapter.removeAutoTemplate("Thanks");
    EXPECT_EQ(fs.lastCall("removeTLVTemplate").args, (Args{kThanks}));
    EXPECT_EQ(gui.lastCall("setEmailTemplate").args, (Args{"", "", "false", "false"}));
}

// A key that belongs to the other message counts as unknown too. Such calls end before any file
// system call, reload or alert.
TEST_F(TLVTemplatesTest, RenameAndRemoveOfUnknownKeysDoNothing)
{
    adapter.renameNotifTemplate("Thanks", "x"); // an auto-response key
    adapter.renameAutoTemplate("Nope", "x");
    adapter.removeNotifTemplate("Nope");
    adapter.removeAutoTemplate("Welcome");
    EXPECT_TRUE(fs.calls().empty());
    EXPECT_TRUE(gui.calls().empty());
}

// The program path, the form's JSON and the flag must arrive unchanged and in this order.
TEST_F(TLVTemplatesTest, OpenInTalvioPassesEverythingOn)
{
    adapter.openInTlvOK("/opt/Talvio/talvio", R"({"fields":[]})", false);
    EXPECT_EQ(fs.callNames(), (Names{"doOpenInTLV"}));
    EXPECT_EQ(fs.calls()[0].args, (Args{"/opt/Talvio/talvio", R"({"fields":[]})", "false"}));
}

// After Release the adapter has no file system or window to call, so each method below must return
// early, with an empty result where it returns a key or a body.
TEST(TLVTemplatesRelease, ForgetsTheInterfaces)
{
    FakeFileSystem fs;
    RecordingGui gui;
    fs.setTLVTemplates(true, notificationList());
    TLVTemplatesAdapter adapter;
    adapter.Init(&gui, &fs);
    EXPECT_EQ(adapter.Release(), 0);
    // Drops the reads made by Init, so that the final check sees just what happens after Release.
    fs.clearCalls();

    EXPECT_EQ(adapter.applyNotifTLVTemplate("Welcome"), "");
    adapter.loadTLVNotifTemplates();
    adapter.importEmailNotification();
    EXPECT_EQ(adapter.importEmailNotificationOK("/tmp/x.qve"), "");
    EXPECT_EQ(adapter.newNotifTemplate("a", "b", ""), "");
    adapter.renameNotifTemplate("Welcome", "x");
    adapter.removeNotifTemplate("Welcome");
    adapter.openInTlvOK("/app", "{}", true);
    adapter.loadNotifTemplateProject("Welcome", "<p>x</p>", "Order");
    EXPECT_TRUE(fs.calls().empty());
    EXPECT_TRUE(gui.calls().empty());
    // The lists read before stay.
    EXPECT_EQ(adapter.getNotifNameForKey("Welcome"), "Welcome mail");
}
