// The e-mail panels' template menus over the real template adapter and the
// real template folders: listing, choosing, creating from code, editing the
// code, removing, importing a template file and Talvio.

#include "EmailTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

using namespace emailtest;
using pmplatform::readFile;
using pmplatform::writeFile;
using qvsettings::EditMenuItem;
using qvsettings::SheetReturnAlternate;
using qvsettings::SheetReturnDefault;
using qvsettings::SheetReturnOther;

namespace {

namespace fs = std::filesystem;

using EmailTemplatesTest = EmailControlTest;

// Files cannot grow while it lives: every write of the template folders
// fails, root or not.
class NoFileGrowth {
public:
    // The order matters. With the limit at 0, a write that would make a file longer raises
    // SIGXFSZ, whose default action ends the process. The signal is ignored first, so that such a
    // write just fails with an error the code under test can handle.
    NoFileGrowth()
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without special rights.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    // Undoes the steps in reverse: the limit goes back before the signal handler does, so there is
    // no moment in which a growing file could end the process.
    ~NoFileGrowth()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // The limit and the handler belong to the whole process. A copy would put them back a second
    // time, possibly while another object still relies on them.
    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Reduces a menu to its titles, so that a test can compare the items and their order without
// spelling out tags, tool tips and enabled states.
std::vector<wxString> titlesOf(const std::vector<EditMenuItem>& items)
{
    std::vector<wxString> titles;
    for (const EditMenuItem& item : items)
        titles.push_back(item.title);
    return titles;
}

TEST_F(EmailTemplatesTest, TheMenusListTheInstalledTemplatesInNameOrder)
{
    // The keys come without the menu's first item, so key number n stands at menu position n + 1:
    // "classic" is key 0 and item 1. The menu shows a name and not the key, as "thank-you" and
    // "Thank You" show.
    EXPECT_EQ((std::vector<wxString>{"classic", "designer", "plain"}), control.templateKeys(true));
    EXPECT_EQ((std::vector<wxString>{"No email template selected", "Classic", "Designer", "Plain"}),
              view.notif.templates);
    EXPECT_EQ((std::vector<wxString>{"receipt", "thank-you", "welcome"}),
              control.templateKeys(false));
    EXPECT_EQ(
        (std::vector<wxString>{"No email template selected", "Receipt", "Thank You", "Welcome"}),
        view.confirm.templates);

    // A template whose key sorts first and whose name sorts last.
    writeFile(notifications() + "/aaa.html", "<p>Z</p>");
    // The .txt file beside a template holds the name the menu shows. Here the key "aaa" would come
    // first and the name "zebra" comes last, so the result tells which of the two is sorted by.
    // Keys and titles must be in the same order, since a position in one is used to find the
    // other.
    writeFile(notifications() + "/aaa.txt", "zebra");
    // The template folder is listed again on loading, which is how files written behind the
    // control's back get into the menu.
    control.loadSettings(pm.get(), &host);
    EXPECT_EQ((std::vector<wxString>{"classic", "designer", "plain", "aaa"}),
              control.templateKeys(true));
    EXPECT_EQ((std::vector<wxString>{"No email template selected", "Classic", "Designer", "Plain",
                                     "zebra"}),
              view.notif.templates);
}

TEST_F(EmailTemplatesTest, ChoosingAnItemAppliesItsTemplateAndStoresIt)
{
    control.notifTemplateSelect(tagOf("classic"));
    EXPECT_EQ(wxString("classic"), control.getTLVKeySelected(true));
    EXPECT_EQ(tagOf("classic"), view.notif.chosenTemplate);
    const wxString body = wxString::FromUTF8(readFile(notifications() + "/classic.html"));
    // Makes sure that the file really had content; otherwise two empty bodies would count as equal
    // below.
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body, control.body(true));
    EXPECT_EQ(body, view.notifPreview);
    // Choosing a template stores it straight away, without a call to apply. Only item 0 waits for
    // apply.
    EXPECT_EQ(wxString("classic"), stored().notification_message.custom.key);
    EXPECT_EQ(body, stored().notification_message.custom.body);
    EXPECT_TRUE(view.notif.editEnabled);
    // A template that comes with the application cannot be removed.
    EXPECT_FALSE(view.notif.deleteEnabled);

    // A template made with Talvio offers the Talvio items.
    control.notifTemplateSelect(tagOf("designer"));
    EXPECT_TRUE(control.isFromTLV(true));
    EXPECT_TRUE(stored().notification_message.custom.is_from_tlv);
    EXPECT_FALSE(view.notif.getTalvioShown);
    // The last item of the edit menu is the one that opens Talvio. It is enabled for this
    // template, and the offer to get Talvio is hidden at the same time.
    EXPECT_TRUE(view.notif.editMenu.back().enabled);

    // Item 0: no template and the default body, not stored until apply.
    control.notifTemplateSelect(0);
    EXPECT_EQ(wxString(), control.getTLVKeySelected(true));
    EXPECT_FALSE(view.notif.editEnabled);
    EXPECT_FALSE(view.notif.deleteEnabled);
    EXPECT_EQ(getDefaultMessageText(DM_NOTIFICATION_BODY), control.body(true));
    EXPECT_EQ(wxString("designer"), stored().notification_message.custom.key);

    // The confirm menu has templates of its own, so the position must be looked up with false. The
    // Talvio flag is also kept separately for each message.
    control.autoTemplateSelect(tagOf("welcome", false));
    EXPECT_EQ(wxString("welcome"), stored().auto_response_message.custom.key);
    EXPECT_TRUE(stored().auto_response_message.custom.is_from_tlv);
}

TEST_F(EmailTemplatesTest, KeysAreComparedExactly)
{
    control.setTLVKeySelected("plain", true);
    EXPECT_EQ(tagOf("plain"), view.notif.chosenTemplate);
    // "Plain" is the name shown for the key "plain". It differs from the key only in its first
    // letter and must still not match, so the menu falls back to item 0 and both buttons go off.
    control.setTLVKeySelected("Plain", true);
    EXPECT_EQ(0, view.notif.chosenTemplate);
    EXPECT_FALSE(view.notif.editEnabled);
    EXPECT_FALSE(view.notif.deleteEnabled);

    // A known key with an empty body chooses the template with no body.
    control.setEmailTemplate("plain", wxString(), false, true);
    EXPECT_EQ(wxString("plain"), control.getTLVKeySelected(true));
    EXPECT_EQ(wxString(), control.body(true));
    // An unknown key leaves no template and the default body.
    control.setEmailTemplate("nothing-here", "<p>x</p>", false, true);
    EXPECT_EQ(wxString(), control.getTLVKeySelected(true));
    // The body passed along with the unknown key is dropped as well. A key and its body are taken
    // together or not at all.
    EXPECT_EQ(getDefaultMessageText(DM_NOTIFICATION_BODY), control.body(true));
}

TEST_F(EmailTemplatesTest, ANewTemplateFromCodeBecomesTheChosenOne)
{
    control.notifNewTemplate();
    ASSERT_TRUE(sheet.up);
    // customizing() tells which message the code sheet is open for. It is 0 while the
    // notification's sheet is up and 2 once no sheet is open.
    EXPECT_EQ(0, control.customizing());
    EXPECT_TRUE(sheet.layout.asEmail);
    EXPECT_FALSE(sheet.layout.withNote);
    EXPECT_EQ(wxString("Email Code:"), sheet.layout.bodyLabel);
    EXPECT_EQ(wxString(), sheet.name);
    EXPECT_EQ(wxString(), sheet.code);

    sheet.name = "Order mail";
    sheet.code = "<p>New order from [name]</p>";
    // This is the sheet's OK. It closes the sheet, writes the template file, chooses the new
    // template and stores it, all before it returns.
    control.customizeControl().endCustomizeWin();
    EXPECT_FALSE(sheet.up);
    EXPECT_EQ(2, control.customizing());

    // The key is made by the application, so the test asks for it and then uses it to find the
    // menu item and the file.
    const wxString key = control.getTLVKeySelected(true);
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(wxString("Order mail"), view.notif.templates[static_cast<size_t>(tagOf(key))]);
    EXPECT_EQ("<p>New order from [name]</p>",
              readFile(notifications() + "/" + key.utf8_string() + ".html"));
    const EmailSettings s = stored();
    EXPECT_EQ(key, s.notification_message.custom.key);
    EXPECT_EQ(wxString("<p>New order from [name]</p>"), s.notification_message.custom.body);
    // Confirming the code sheet marks the message as customized. Choosing a template from the menu
    // leaves this flag alone.
    EXPECT_TRUE(s.notification_message.custom.is_present);
    // The user's own template can be removed.
    EXPECT_TRUE(view.notif.deleteEnabled);
}

TEST_F(EmailTemplatesTest, CancellingANewTemplateMakesNothing)
{
    const auto before = control.templateKeys(true);
    control.autoNewTemplate();
    sheet.name = "Typed";
    sheet.code = "<p>typed</p>";
    control.customizeControl().cancelCustomizeWin();
    EXPECT_FALSE(sheet.up);
    EXPECT_EQ(before, control.templateKeys(true));
    // The sheet was opened for the confirm message, so its three installed templates are what a
    // wrongly handled Cancel would have added to. The notification's list is compared as well.
    EXPECT_EQ(3u, control.templateKeys(false).size());
    EXPECT_FALSE(stored().auto_response_message.custom.is_present);
}

// Starts each test with a template that belongs to the user, "mine", shown as "My mail", already
// chosen for the notification. Its files are written before loadSettings, because loading is what
// lists the folder.
class EditCodeTest : public EmailTemplatesTest {
protected:
    void SetUp() override
    {
        EmailTemplatesTest::SetUp();
        // A template of the user's own, chosen.
        writeFile(notifications() + "/mine.html", "<p>Mine</p>");
        writeFile(notifications() + "/mine.txt", "My mail");
        control.loadSettings(pm.get(), &host);
        control.notifTemplateSelect(tagOf("mine"));
        // The tests below all edit the chosen template, so there is no point in going on when the
        // choice did not take.
        ASSERT_EQ(wxString("mine"), control.getTLVKeySelected(true));
    }

    // Opens the sheet and checks that it starts with the stored name and code. A failed ASSERT in
    // here leaves only this helper; the calling test carries on and is reported as failed.
    void openEditCode()
    {
        control.showCustomNotificationWin();
        ASSERT_TRUE(sheet.up);
        EXPECT_TRUE(sheet.layout.asEmail);
        // The note appears when an existing template is edited and is left out when a new one is
        // made.
        EXPECT_TRUE(sheet.layout.withNote);
        EXPECT_EQ(wxString("My mail"), sheet.name);
        EXPECT_EQ(wxString("<p>Mine</p>"), sheet.code);
    }
};

// With the code untouched the template keeps its key and its .html file, and only the name in the
// .txt file changes. Whatever refers to the key "mine" stays valid.
TEST_F(EditCodeTest, OkWithTheSameCodeOnlyRenames)
{
    openEditCode();
    sheet.name = "Renamed mail";
    control.customizeControl().endCustomizeWin();
    EXPECT_EQ(wxString("mine"), control.getTLVKeySelected(true));
    EXPECT_EQ(wxString("Renamed mail"), view.notif.templates[static_cast<size_t>(tagOf("mine"))]);
    EXPECT_EQ("Renamed mail", readFile(notifications() + "/mine.txt"));
    EXPECT_EQ("<p>Mine</p>", readFile(notifications() + "/mine.html"));
    EXPECT_TRUE(stored().notification_message.custom.is_present);
    EXPECT_TRUE(view.notif.deleteEnabled);
}

TEST_F(EditCodeTest, OkWithChangedCodeReplacesTheTemplate)
{
    openEditCode();
    sheet.name = "My new mail";
    sheet.code = "<p>Mine, changed</p>";
    control.customizeControl().endCustomizeWin();

    const wxString key = control.getTLVKeySelected(true);
    ASSERT_FALSE(key.empty());
    // Changed code is saved as a new template with a key of its own, and the old one is then
    // removed. Settings that held the key "mine" have to move to the new key, which the stored
    // values below confirm.
    EXPECT_NE(wxString("mine"), key);
    EXPECT_EQ(-1, tagOf("mine"));
    EXPECT_FALSE(fs::exists(notifications() + "/mine.html"));
    EXPECT_EQ("<p>Mine, changed</p>",
              readFile(notifications() + "/" + key.utf8_string() + ".html"));
    EXPECT_EQ(wxString("My new mail"), view.notif.templates[static_cast<size_t>(tagOf(key))]);
    const EmailSettings s = stored();
    EXPECT_EQ(key, s.notification_message.custom.key);
    EXPECT_EQ(wxString("<p>Mine, changed</p>"), s.notification_message.custom.body);
    EXPECT_TRUE(s.notification_message.custom.is_present);
    EXPECT_EQ(wxString("<p>Mine, changed</p>"), view.notifPreview);
}

TEST_F(EditCodeTest, CancelChangesNothing)
{
    // The settings are taken before the sheet opens, so a body stored at any time up to the Cancel
    // would show up as a difference.
    const EmailSettings before = stored();
    openEditCode();
    sheet.name = "Typed name";
    sheet.code = "<p>typed code</p>";
    control.customizeControl().cancelCustomizeWin();

    EXPECT_FALSE(sheet.up);
    EXPECT_EQ(2, control.customizing());
    EXPECT_EQ(wxString("mine"), control.getTLVKeySelected(true));
    EXPECT_EQ(wxString("My mail"), view.notif.templates[static_cast<size_t>(tagOf("mine"))]);
    EXPECT_EQ("My mail", readFile(notifications() + "/mine.txt"));
    EXPECT_EQ("<p>Mine</p>", readFile(notifications() + "/mine.html"));
    EXPECT_EQ(before.notification_message.custom.body, stored().notification_message.custom.body);
    // Still false, because choosing "mine" in SetUp did not set the flag and a cancelled sheet
    // must not set it either.
    EXPECT_FALSE(stored().notification_message.custom.is_present);
}

TEST_F(EditCodeTest, ATemplateThatCannotBeWrittenLosesNothing)
{
    const auto keysBefore = control.templateKeys(true);
    openEditCode();
    sheet.name = "My new mail";
    sheet.code = "<p>Mine, changed</p>";
    {
        // The limit holds only inside this block. It is lifted again before the checks below, so
        // it affects nothing but the write made by OK.
        NoFileGrowth full;
        control.customizeControl().endCustomizeWin();
    }
    // The user is told, and the old template is there as it was.
    EXPECT_EQ(1u, bridge.count("displayAlert"));
    // Nothing is lost because the old template may go only after the new one has been written.
    // Removing it first would leave the user with neither when the write fails.
    EXPECT_EQ(keysBefore, control.templateKeys(true));
    EXPECT_EQ(wxString("mine"), control.getTLVKeySelected(true));
    EXPECT_EQ("<p>Mine</p>", readFile(notifications() + "/mine.html"));
    EXPECT_EQ(wxString("<p>Mine</p>"), control.body(true));
    EXPECT_EQ(wxString("mine"), stored().notification_message.custom.key);
    EXPECT_EQ(wxString("<p>Mine</p>"), stored().notification_message.custom.body);
}

TEST_F(EditCodeTest, LoadingWhileTheSheetIsUpClosesItAndKeepsTheTemplate)
{
    openEditCode();
    sheet.code = "<p>typed</p>";
    // Loading replaces the templates and settings the sheet was opened on. It therefore closes the
    // sheet as a Cancel would, and the typed code is dropped instead of being written over what
    // was just loaded.
    control.loadSettings(pm.get(), &host);
    EXPECT_FALSE(sheet.up);
    EXPECT_FALSE(control.customizeControl().isSheetUp());
    EXPECT_EQ(2, control.customizing());
    EXPECT_EQ("<p>Mine</p>", readFile(notifications() + "/mine.html"));
    EXPECT_EQ(wxString("mine"), control.getTLVKeySelected(true));
}

TEST_F(EditCodeTest, RemovingAsksFirst)
{
    control.notifRemoveTemplate();
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("Are you sure you want to remove the selected template?"),
              view.alerts[0].message);
    EXPECT_EQ(wxString("Yes"), view.alerts[0].defaultButton);
    EXPECT_EQ(wxString("No"), view.alerts[0].alternateButton);
    // The alternate button is "No", and the files must still be there afterwards. The removal
    // itself happens in the answer to the alert and not when the alert is put up.
    view.answerAlert(SheetReturnAlternate);
    EXPECT_TRUE(fs::exists(notifications() + "/mine.html"));
    EXPECT_EQ(wxString("mine"), control.getTLVKeySelected(true));

    control.notifRemoveTemplate();
    view.answerAlert(SheetReturnDefault);
    EXPECT_FALSE(fs::exists(notifications() + "/mine.html"));
    EXPECT_FALSE(fs::exists(notifications() + "/mine.txt"));
    EXPECT_EQ(-1, tagOf("mine"));
    EXPECT_EQ(0, view.notif.chosenTemplate);
    // After the removal the empty key and the default body are stored at once, so the settings do
    // not keep pointing to a template that is gone.
    EXPECT_EQ(wxString(), stored().notification_message.custom.key);
    EXPECT_EQ(getDefaultMessageText(DM_NOTIFICATION_BODY),
              stored().notification_message.custom.body);
}

// Edit Code on a template that came with the application, the code changed
// and kept with OK: the edit is a template of the user's under a name of
// its own, and the one that came with the application stays.
TEST_F(EmailTemplatesTest, ChangedCodeOfABundledTemplateIsKeptBesideIt)
{
    control.autoTemplateSelect(tagOf("thank-you", false));
    ASSERT_EQ(wxString("thank-you"), control.getTLVKeySelected(false));
    EXPECT_FALSE(view.confirm.deleteEnabled);
    // The shipped file is read before the edit, so it can be compared byte for byte after each of
    // the two edits.
    const std::string bundled = readFile(confirmations() + "/thank-you.html");
    control.showCustomAutoWin();
    ASSERT_TRUE(sheet.up);
    EXPECT_EQ(wxString("Thank You"), sheet.name);
    // Code is added to what the sheet shows, which makes sure that it differs from the template's;
    // unchanged code would only rename.
    sheet.code += "<p>More</p>";
    const wxString edited = sheet.code;
    control.customizeControl().endCustomizeWin();

    // The key and the name are made unique in different ways: the first copy has the key
    // "thank-you(1)" and the name "Thank You (2)", counting the original as the first.
    EXPECT_EQ(wxString("thank-you(1)"), control.getTLVKeySelected(false));
    EXPECT_EQ(bundled, readFile(confirmations() + "/thank-you.html"));
    EXPECT_EQ("Thank You", readFile(confirmations() + "/thank-you.txt"));
    EXPECT_EQ(edited.utf8_string(), readFile(confirmations() + "/thank-you(1).html"));
    EXPECT_EQ((std::vector<wxString>{"No email template selected", "Receipt", "Thank You",
                                     "Thank You (2)", "Welcome"}),
              view.confirm.templates);
    EXPECT_EQ(tagOf("thank-you(1)", false), view.confirm.chosenTemplate);
    EXPECT_TRUE(view.confirm.deleteEnabled);
    EXPECT_EQ(edited, control.body(false));
    const EmailSettings s = stored();
    EXPECT_EQ(wxString("thank-you(1)"), s.auto_response_message.custom.key);
    EXPECT_EQ(edited, s.auto_response_message.custom.body);

    // Edited again, it is the user's own: the edit replaces it.
    control.showCustomAutoWin();
    EXPECT_EQ(wxString("Thank You (2)"), sheet.name);
    sheet.code += "<p>Even more</p>";
    control.customizeControl().endCustomizeWin();
    // The second edit may produce any key, so the test only requires that it is in the menu and
    // that the old one is not. The name stays "Thank You (2)" and does not move on to a third
    // number.
    const wxString again = control.getTLVKeySelected(false);
    EXPECT_NE(-1, tagOf(again, false));
    EXPECT_EQ(-1, tagOf("thank-you(1)", false));
    EXPECT_FALSE(fs::exists(confirmations() + "/thank-you(1).html"));
    EXPECT_EQ(bundled, readFile(confirmations() + "/thank-you.html"));
    EXPECT_EQ((std::vector<wxString>{"No email template selected", "Receipt", "Thank You",
                                     "Thank You (2)", "Welcome"}),
              view.confirm.templates);
}

TEST_F(EmailTemplatesTest, ABundledTemplateOrNoTemplateIsNotRemoved)
{
    // At this point no template is chosen, so there is nothing to remove. The call after choosing
    // "plain" covers a template that came with the application. Neither may even ask.
    control.notifRemoveTemplate();
    control.notifTemplateSelect(tagOf("plain"));
    control.notifRemoveTemplate();
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_TRUE(fs::exists(notifications() + "/plain.html"));
}

TEST_F(EmailTemplatesTest, ImportingATemplateFileInstallsAndChoosesIt)
{
    // A template file as the design application makes it.
    const std::string parts = tmp.file("qve");
    // The parts of a template file: the finished e-mail, the design it was made from, the form
    // fields it knows and the name to show.
    writeFile(parts + "/email.html", "<html><body><p>Imported [name]</p></body></html>");
    writeFile(parts + "/email.tlv", "{\"design\":1}");
    writeFile(parts + "/elements.json", "[\"[name]\"]");
    writeFile(parts + "/name.txt", "Newsletter");
    const std::string archive = tmp.file("newsletter.qve");
    std::string out;
    // With -j the folder names are left out of the archive, so the parts lie at its top level.
    ASSERT_EQ(0,
              qvtest::runProgram("zip",
                                 {"-j", "-q", archive, parts + "/email.html", parts + "/email.tlv",
                                  parts + "/elements.json", parts + "/name.txt"},
                                 "", out));

    control.autoImportTemplate();
    ASSERT_EQ(1, view.importPanels);
    // Cancel does nothing.
    view.importEnd(false, wxString());
    EXPECT_EQ(3u, control.templateKeys(false).size());

    // The file panel has to be opened anew, as the earlier one ended with Cancel.
    control.autoImportTemplate();
    view.importEnd(true, wxString::FromUTF8(archive));
    // The key comes from the name of the archive, newsletter.qve, and the menu title from name.txt
    // inside it, "Newsletter".
    EXPECT_EQ(wxString("newsletter"), control.getTLVKeySelected(false));
    EXPECT_EQ(wxString("Newsletter"),
              view.confirm.templates[static_cast<size_t>(tagOf("newsletter", false))]);
    EXPECT_TRUE(fs::exists(confirmations() + "/newsletter.qve"));
    EXPECT_EQ(wxString("<html><body><p>Imported [name]</p></body></html>"), control.body(false));
    // The archive carries a design, so the imported template counts as made with Talvio and is
    // stored that way below.
    EXPECT_TRUE(control.isFromTLV(false));
    EXPECT_TRUE(view.confirm.deleteEnabled);
    const EmailSettings s = stored();
    EXPECT_EQ(wxString("newsletter"), s.auto_response_message.custom.key);
    EXPECT_TRUE(s.auto_response_message.custom.is_from_tlv);
    // The notification's menu is not touched.
    EXPECT_EQ(3u, control.templateKeys(true).size());

    // A file that is no template installs nothing and tells the user.
    writeFile(tmp.file("broken.qve"), "not a zip");
    control.notifImportTemplate();
    view.importEnd(true, wxString::FromUTF8(tmp.file("broken.qve")));
    // The confirm menu got the earlier import, so the notification still has its three templates.
    // The failed import must add none, and the one alert is the message about this file.
    EXPECT_EQ(3u, control.templateKeys(true).size());
    EXPECT_EQ(1u, bridge.count("displayAlert"));
}

// The real file system, but no template can be put in the working folder
// (a full disk while unpacking, say).
class TemplatesNeverApply : public FileSystem {
public:
    using FileSystem::FileSystem;
    // Overrides just this step and leaves the rest real, so a template can still be installed in
    // its folder while putting it to use fails.
    bool applyEmail(const wxString&, bool) override { return false; }
};

TEST_F(EmailTemplatesTest, AnImportedTemplateThatCannotBeAppliedKeepsTheEmailInUseChosen)
{
    control.notifTemplateSelect(tagOf("classic"));
    // The working folder holds the unpacked e-mail that is in use. Its content is kept here to
    // show later that the failed import did not touch it.
    const std::string inUse = readFile(workDir() + "/notification/email.html");
    ASSERT_FALSE(inUse.empty());
    const EmailSettings before = stored();
    ASSERT_EQ(wxString("classic"), before.notification_message.custom.key);
    const std::string archive = tmp.file("Fancy.qve");
    // A shipped template under another file name gives a valid archive with the new key "Fancy",
    // so the import fails only where the test wants it to.
    fs::copy_file(resources + "/Notifications/en/designer.qve", archive);

    TemplatesNeverApply failing("en");
    pm->tlvTemplatesAdapter()->Init(&bridge, &failing);
    control.notifImportTemplate();
    view.importEnd(true, wxString::FromUTF8(archive));
    // The adapter was given a pointer to a local object. The real file system is put back before
    // that object goes out of scope, and before the rest of the test uses the adapter.
    pm->tlvTemplatesAdapter()->Init(&bridge, files.get());

    // Installed, and the user told that it is not the one in use.
    EXPECT_NE(-1, tagOf("Fancy"));
    EXPECT_EQ(1u, bridge.count("displayAlert"));
    // The email in use, the menu's choice and what is stored stay as they
    // were.
    EXPECT_EQ(inUse, readFile(workDir() + "/notification/email.html"));
    EXPECT_EQ(wxString("classic"), control.getTLVKeySelected(true));
    EXPECT_EQ(tagOf("classic"), view.notif.chosenTemplate);
    EXPECT_EQ(before.notification_message.custom.body, control.body(true));
    // A further apply shows that the control holds no half-made choice: it must store "classic"
    // again and not "Fancy".
    control.apply();
    EXPECT_EQ(wxString("classic"), stored().notification_message.custom.key);
    EXPECT_EQ(before.notification_message.custom.body, stored().notification_message.custom.body);
}

TEST_F(EmailTemplatesTest, TheEditMenuFollowsTheInstalledTalvioEditions)
{
    using qvdesktop::ApplicationData;
    control.updateTLVApps();
    EXPECT_EQ((std::vector<wxString>{"Dummy", "Edit Code", "Edit in Talvio"}),
              titlesOf(view.notif.editMenu));

    // The third argument is the version, which the menu uses as tool tip, and the last is the path
    // handed over when the design is opened.
    host.tlvApps = {ApplicationData::applicationDataWithName("Talvio", "", "1.0", "/a.desktop")};
    control.updateTLVApps();
    EXPECT_EQ((std::vector<wxString>{"Dummy", "Edit Code", "Edit in Talvio"}),
              titlesOf(view.confirm.editMenu));

    host.tlvApps = {
        ApplicationData::applicationDataWithName("Talvio", "", "1.0", "/a.desktop"),
        ApplicationData::applicationDataWithName("Talvio Pro", "", "2.1", "/b.desktop"),
        ApplicationData::applicationDataWithName("Talvio Lite", "", "0.9", "/c.desktop")};
    control.updateTLVApps();
    const std::vector<EditMenuItem>& items = view.notif.editMenu;
    EXPECT_EQ((std::vector<wxString>{"Dummy", "Edit Code", "Edit in Talvio Lite",
                                     "Edit in Talvio Pro", "Edit in Talvio"}),
              titlesOf(items));
    // The checks below index into the menu, so its length is made certain first.
    ASSERT_EQ(5u, items.size());
    // A tag is the edition's index in the host's list and not its place in the menu. "Edit in
    // Talvio Lite" comes first of the three in the menu but has tag 2, because Talvio Lite is the
    // third entry of the list. Opening relies on the tag to find the right edition.
    EXPECT_EQ(2, items[2].tag);
    EXPECT_EQ(1, items[3].tag);
    EXPECT_EQ(0, items[4].tag);
    EXPECT_EQ(wxString("0.9"), items[2].toolTip);
    // Enabled only for a template made with Talvio.
    control.setNotifFromTLV(false);
    // Item 3 is "Edit in Talvio Pro". The Talvio items and the offer to get Talvio are opposites:
    // one is on exactly when the other is off. "Edit Code" stays enabled after the flag is set.
    EXPECT_FALSE(view.notif.editMenu[3].enabled);
    EXPECT_TRUE(view.notif.getTalvioShown);
    control.setNotifFromTLV(true);
    EXPECT_TRUE(view.notif.editMenu[3].enabled);
    EXPECT_TRUE(view.notif.editMenu[1].enabled);
    EXPECT_FALSE(view.notif.getTalvioShown);
}

TEST_F(EmailTemplatesTest, OpeningInTalvioHandsTheDesignAndTheFormsFields)
{
    // Records each request to open something as a pair, the file or address first and the
    // application second, so nothing is really launched.
    OpenerRecorder opener;
    page.elements = "[first_name,email]";
    // The page's fields are read before opening, as they are what gets written to elements.json
    // for Talvio to offer.
    control.updateData();
    control.notifTemplateSelect(tagOf("designer"));

    // None installed: the alert offers to get it.
    control.notifOpenInTLV();
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("Get Talvio"), view.alerts[0].otherButton);
    EXPECT_EQ(wxString("OK"), view.alerts[0].defaultButton);
    // The default button only closes the alert. The web page opens with the third button, which is
    // why the two answers are tried one after the other.
    view.answerAlert(SheetReturnDefault);
    EXPECT_TRUE(opener.opened.empty());
    control.notifOpenInTLV();
    view.answerAlert(SheetReturnOther);
    ASSERT_EQ(1u, opener.opened.size());
    EXPECT_EQ("https://www.quorvel.com/Talvio#buy_tlv", opener.opened[0].first);

    using qvdesktop::ApplicationData;
    host.tlvApps = {
        ApplicationData::applicationDataWithName("Talvio", "", "1.0", "/a.desktop"),
        ApplicationData::applicationDataWithName("Talvio Pro", "", "2.1", "/b.desktop")};
    control.updateTLVApps();
    opener.opened.clear();
    // The argument is an index into the host's list, so 1 means Talvio Pro and its path
    // "/b.desktop".
    control.notifOpenInTLVWith(1);
    ASSERT_EQ(1u, opener.opened.size());
    EXPECT_EQ("/b.desktop", opener.opened[0].second);
    EXPECT_EQ("email.tlv", fs::path(opener.opened[0].first).filename().string());
    // The field names are written beside the design, in brackets and in the form's order, so
    // Talvio finds them in the folder of the file it opens.
    EXPECT_EQ("[\"[first_name]\",\"[email]\"]",
              readFile((fs::path(opener.opened[0].first).parent_path() / "elements.json")));
    // An index no longer valid does nothing.
    control.notifOpenInTLVWith(2);
    EXPECT_EQ(1u, opener.opened.size());
    // Without an index the first edition of the list is used, here "/a.desktop". The confirm
    // message has a design to open even though the test chose no template for it.
    control.autoOpenInTLV();
    ASSERT_EQ(2u, opener.opened.size());
    EXPECT_EQ("/a.desktop", opener.opened[1].second);
}

} // namespace
