// The Form Publishing panel inside the real settings window controller (with
// the real panels) over the real project core: which view it opens in for
// the stored binding and hosting accounts, the account list's selection
// rules, the binding handed to the form settings and kept by the project,
// the sign-in button's states and the sign-in reaching the hosting adapter,
// the change-account and double-click actions, the checkbox and the link.

#include "DServer.h"
#include "FormPublishingControl.h"
#include "SettingsAdapter.h"
#include "SettingsControllerFixture.h"

#include <optional>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace pmplatform;
using qvsettings::FormPublishingControl;
using settingstest::FakeSettingsWindow;
using settingstest::Journal;
using settingstest::RecordingApplication;
using Rows = std::vector<wxString>;

// The controls as a person sees them and leaves them.
class FakePublishingView : public qvsettings::IFormPublishingPanelView {
public:
    wxString userName() const override { return user; }
    void setUserName(const wxString& text) override { user = text; }
    wxString password() const override { return pass; }
    void setPassword(const wxString& text) override { pass = text; }
    void setLoadLastCredentials(bool on) override { loadLast = on; }
    void setSignInEnabled(bool enabled) override { signInEnabled = enabled; }
    void setLoggedUser(const wxString& text) override { loggedUser = text; }
    void setAddresses(const std::vector<wxString>& addresses) override
    {
        rows = addresses;
        selected.reset();
    }
    void selectRow(std::optional<std::size_t> row) override { selected = row; }
    void detach() override { detached = true; }

    wxString user;
    wxString pass;
    bool loadLast = false;
    bool signInEnabled = false;
    wxString loggedUser;
    Rows rows;
    std::optional<std::size_t> selected;
    bool detached = false;
};

// A loopback port nothing listens on: a sign-in sent there fails at once,
// without leaving the machine.
int closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

class FormPublishingTest : public settingstest::SettingsPanelTest {
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        m_previousOpener =
            qvdesktop::setOpener([this](const std::string& target, const std::string&) {
                opened.push_back(target);
                return true;
            });
        // The real panels, the window a recording one.
        controller = std::make_unique<qvsettings::SettingsController>(
            *pm, &page, app, [this](qvsettings::SettingsController&) {
                window = std::make_unique<FakeSettingsWindow>(journal);
                return window.get();
            });
        control().setView(&view);
    }
    void TearDown() override
    {
        controller.reset();
        qvdesktop::setOpener(m_previousOpener);
        SettingsPanelTest::TearDown();
    }

    FormPublishingControl& control() { return controller->panelSet()->formPublishing(); }
    SettingsAdapter& store() { return *pm->settingsAdapter(); }

    // A hosting account as the hosting adapter stores it at a sign-in.
    void storeAccount(const wxString& user, const wxString& password, const wxString& list,
                      std::int32_t protocol = 7)
    {
        DServer server;
        server.name = user;
        server.user = user;
        server.password = password;
        server.protocol = protocol;
        server.comment = list;
        store().addServer(&server);
    }
    void bind(const wxString& user, const wxString& id, const wxString& address = wxString())
    {
        ZentraSettings zentra;
        zentra.userName = user;
        zentra.idSlug = id;
        zentra.urlSlug = address;
        settings().setZentraSettings(&zentra);
    }
    const ZentraSettings& binding() { return *settings().getZentraSettings(); }

    // The window opened (every panel loaded), then the Form Publishing item.
    void open()
    {
        controller->showWindow();
        controller->formPublishingSettings();
    }
    bool loggedIn() const
    {
        return controller->lastFormPublishingView() == qvsettings::PanelId::FormPublishingLoggedIn;
    }

    FakePublishingView view;
    Journal journal;
    RecordingApplication app;
    std::unique_ptr<FakeSettingsWindow> window;
    std::unique_ptr<qvsettings::SettingsController> controller;
    std::vector<std::string> opened;

private:
    qvdesktop::Opener m_previousOpener;
};

const wxString kList = "https://forms.example/acme/\t7\nhttps://forms.example/shop/\t12\n";

TEST_F(FormPublishingTest, TheViewItOpensInFollowsTheBindingAndTheStoredAccounts)
{
    // Accounts stored by earlier sign-ins; a server of another protocol that
    // happens to have a user's name is no hosting account.
    storeAccount("ann@example.com", "ann-secret", kList);
    storeAccount("bob@example.com", "bob-secret", wxString());
    storeAccount("ftp@example.com", "ftp-secret", kList, 1);

    struct Case {
        const char* name;
        const char* formUser;
        const char* formId;
        bool loadLast;
        const char* lastUser;
        bool loggedIn;
        const char* user;
        const char* password;
        Rows rows;
    };
    const Rows both = {"https://forms.example/acme/", "https://forms.example/shop/"};
    const Case cases[] = {
        {"complete binding", "ann@example.com", "12", true, "", true, "ann@example.com",
         "ann-secret", both},
        {"complete binding, box off", "ann@example.com", "12", false, "", true, "ann@example.com",
         "ann-secret", both},
        {"no account id",
         "ann@example.com",
         "",
         true,
         "",
         false,
         "ann@example.com",
         "ann-secret",
         {}},
        {"account without a list",
         "bob@example.com",
         "7",
         true,
         "",
         false,
         "bob@example.com",
         "bob-secret",
         {}},
        {"no stored account", "carl@example.com", "7", true, "", false, "carl@example.com", "", {}},
        {"not a hosting account",
         "ftp@example.com",
         "7",
         true,
         "",
         false,
         "ftp@example.com",
         "",
         {}},
        {"last user loaded", "", "", true, "ann@example.com", true, "ann@example.com", "ann-secret",
         both},
        {"last user without a list",
         "",
         "",
         true,
         "bob@example.com",
         false,
         "bob@example.com",
         "bob-secret",
         {}},
        {"last user, box off", "", "", false, "ann@example.com", false, "", "", {}},
        {"no last user", "", "", true, "", false, "", "", {}},
    };
    controller->showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bind(c.formUser, c.formId);
        ASSERT_TRUE(store().setLoadLastZentraCredentials(c.loadLast));
        ASSERT_TRUE(store().setLastZentraValidUser(c.lastUser));
        view = FakePublishingView();
        controller->refresh();
        controller->formPublishingSettings();

        EXPECT_EQ(c.loggedIn, loggedIn());
        EXPECT_EQ(wxString(c.loggedIn ? "Form Publishing: Signed In" : "Form Publishing"),
                  window->windowTitle);
        EXPECT_EQ(c.loadLast, view.loadLast);
        EXPECT_EQ(wxString(c.user), view.user);
        EXPECT_EQ(wxString(c.password), view.pass);
        EXPECT_EQ(!view.user.empty() && !view.pass.empty(), view.signInEnabled);
        EXPECT_EQ(c.rows, view.rows);
        EXPECT_EQ(c.rows, control().publishArray());
        if (c.loggedIn) {
            EXPECT_EQ(wxString(c.user), view.loggedUser);
        }
    }
}

TEST_F(FormPublishingTest, TheAccountListSelectsTheSavedAccountOrTheOnlyOne)
{
    struct Case {
        const char* name;
        const char* savedId;
        const char* list;
        Rows rows;
        std::vector<wxString> ids;
        std::optional<std::size_t> selected;
        const char* chosenId;
    };
    const Case cases[] = {
        {"one address, no saved id",
         "",
         "https://a.example/\t7\n",
         {"https://a.example/"},
         {"7"},
         0,
         "7"},
        {"two addresses, no saved id",
         "",
         "https://a.example/\t7\nhttps://b.example/\t12\n",
         {"https://a.example/", "https://b.example/"},
         {"7", "12"},
         std::nullopt,
         ""},
        {"saved id",
         "12",
         "https://a.example/\t7\nhttps://b.example/\t12\n",
         {"https://a.example/", "https://b.example/"},
         {"7", "12"},
         1,
         "12"},
        {"saved id gone",
         "9",
         "https://a.example/\t7\nhttps://b.example/\t12\n",
         {"https://a.example/", "https://b.example/"},
         {"7", "12"},
         std::nullopt,
         ""},
        {"saved id gone, one address",
         "9",
         "https://a.example/\t7",
         {"https://a.example/"},
         {"7"},
         0,
         "7"},
        {"empty list", "7", "", {}, {}, std::nullopt, ""},
        // A line without a tab is no account: skipped, and the rows after it
        // keep their own ids.
        {"lines without a tab",
         "12",
         "https://a.example/\t7\n12\nhttps://b.example/\t12\n",
         {"https://a.example/", "https://b.example/"},
         {"7", "12"},
         1,
         "12"},
        {"only lines without a tab", "12", "12\nhttps://a.example/\n", {}, {}, std::nullopt, ""},
        {"blank lines and extra parts",
         "12",
         "\n\nhttps://a.example/\t7\textra\n\nhttps://b.example/\t12\tmore\n\n",
         {"https://a.example/", "https://b.example/"},
         {"7", "12"},
         1,
         "12"},
    };
    controller->showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bind("ann@example.com", c.savedId);
        control().restore();
        view.user = "ann@example.com";
        // As the hosting adapter's result reaches the window.
        controller->applyAccountSuccess(c.list);

        EXPECT_TRUE(loggedIn());
        EXPECT_EQ(wxString("Form Publishing: Signed In"), window->windowTitle);
        EXPECT_EQ(c.rows, view.rows);
        EXPECT_EQ(c.ids, control().publishIds());
        EXPECT_EQ(c.selected, view.selected);
        EXPECT_EQ(wxString(c.chosenId), control().currentIdSlug());

        control().apply();
        EXPECT_EQ(wxString(c.chosenId), binding().idSlug);
        EXPECT_EQ(wxString("ann@example.com"), binding().userName);
        EXPECT_EQ(c.selected ? c.rows[*c.selected] : wxString(), binding().urlSlug);
    }
}

TEST_F(FormPublishingTest, TheChosenAddressIsAppliedSavedAndShownAgain)
{
    // A form that names the user but no account opens in the log-in view;
    // the sign-in lists two addresses and chooses neither.
    storeAccount("ann@example.com", "ann-secret", kList);
    bind("ann@example.com", "");
    open();
    ASSERT_FALSE(loggedIn());
    EXPECT_EQ(wxString("ann-secret"), view.pass);
    controller->applyAccountSuccess(kList);
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(std::nullopt, view.selected);

    // The user picks the second address.
    control().tableViewSelectionDidChange(1);
    EXPECT_EQ(wxString("12"), control().currentIdSlug());
    controller->windowDidResignKey();
    EXPECT_EQ(wxString("12"), binding().idSlug);
    EXPECT_EQ(wxString("https://forms.example/shop/"), binding().urlSlug);
    EXPECT_EQ(wxString("ann@example.com"), binding().userName);

    // The project keeps it, and the panel shows it again from the project.
    saved("Contact.qv");
    pm->newProject();
    controller->refresh();
    EXPECT_FALSE(loggedIn());
    EXPECT_EQ(wxString(), view.user);
    pm->openProjectOK(wx(form("Contact.qv")), "Contact.qv", false);
    EXPECT_EQ(wxString("12"), binding().idSlug);
    EXPECT_EQ(wxString("ann@example.com"), binding().userName);
    EXPECT_EQ(wxString("https://forms.example/shop/"), binding().urlSlug);
    controller->refresh();
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(std::optional<std::size_t>(1), view.selected);
    EXPECT_EQ(wxString("ann@example.com"), view.loggedUser);

    // Deselecting empties the chosen account: no address is applied.
    control().tableViewSelectionDidChange(std::nullopt);
    EXPECT_EQ(wxString(), control().currentIdSlug());
    control().apply();
    EXPECT_EQ(wxString(), binding().idSlug);
    EXPECT_EQ(wxString(), binding().urlSlug);
    // A row past the table is no selection either.
    control().tableViewSelectionDidChange(5);
    EXPECT_EQ(wxString(), control().currentIdSlug());
    EXPECT_EQ(std::nullopt, control().selectedRow());
}

TEST_F(FormPublishingTest, TheSignInButtonNeedsBothTexts)
{
    open();
    struct Case {
        const char* user;
        const char* password;
        bool enabled;
    };
    const Case cases[] = {
        {"", "", false},       {"ann@example.com", "", false},
        {"", "secret", false}, {"ann@example.com", "secret", true},
        {" ", " ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        view.user = wxString::FromUTF8(c.user);
        view.pass = wxString::FromUTF8(c.password);
        control().controlTextDidChange();
        EXPECT_EQ(c.enabled, view.signInEnabled);
        EXPECT_EQ(c.enabled, control().signInEnabled());
    }
    control().resetLogginValues();
    EXPECT_EQ(wxString(), view.user);
    EXPECT_EQ(wxString(), view.pass);
    EXPECT_FALSE(view.signInEnabled);
}

TEST_F(FormPublishingTest, ReturnSignsInOnlyWithBothTextsAndTheSignInReachesTheHostingAdapter)
{
    // The hosting service is a setting: here a loopback port nobody answers
    // on, so every sign-in that goes out ends as "could not connect".
    const int port = closedPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(store().setZentraServiceAddress(wxString::Format("http://127.0.0.1:%d", port)));
    open();
    gui.clear();

    view.user = "ann@example.com";
    view.pass = "";
    control().sendGoActionOnPassWordEnter();
    view.user = "";
    view.pass = "secret";
    control().sendGoActionOnPassWordEnter();
    control().formPublishingSettingsLoggedIn();

    view.user = "ann@example.com";
    view.pass = "secret";
    control().sendGoActionOnPassWordEnter();
    ASSERT_TRUE(gui.waitForCall("applyAccountResult"));
    control().formPublishingSettingsLoggedIn();
    ASSERT_TRUE(gui.waitFor([](const std::vector<RecordedCall>& calls) {
        int results = 0;
        for (const RecordedCall& call : calls)
            results += call.name == "applyAccountResult" ? 1 : 0;
        return results == 2;
    }));

    // Every report delivered: exactly the two sign-ins went out.
    controller.reset();
    pm.reset();
    int results = 0;
    for (const RecordedCall& call : gui.calls()) {
        if (call.name != "applyAccountResult")
            continue;
        ++results;
        EXPECT_EQ((std::vector<wxString>{"-3", ""}), call.args);
    }
    EXPECT_EQ(2, results);
}

TEST_F(FormPublishingTest, ChangeAccountGoesBackToTheLogInViewWithNothingChosen)
{
    storeAccount("ann@example.com", "ann-secret", "https://forms.example/acme/\t7\n");
    bind("ann@example.com", "7", "https://forms.example/acme/");
    open();
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(std::optional<std::size_t>(0), view.selected);

    control().formPublishingSettingsChange();
    EXPECT_FALSE(loggedIn());
    EXPECT_EQ(qvsettings::PanelId::FormPublishing, window->attached);
    EXPECT_EQ(wxString("Form Publishing"), window->windowTitle);
    EXPECT_EQ(std::nullopt, view.selected);
    EXPECT_EQ(wxString(), control().currentIdSlug());
    EXPECT_TRUE(view.signInEnabled);
    // Until another sign-in works, the form keeps the account it has.
    control().apply();
    EXPECT_EQ(wxString("7"), binding().idSlug);
    EXPECT_EQ(wxString("https://forms.example/acme/"), binding().urlSlug);

    // Another panel and back: the log-in view is the one chosen last.
    controller->generalSettings();
    controller->formPublishingSettings();
    EXPECT_EQ(qvsettings::PanelId::FormPublishing, window->attached);
}

// A name typed in the log-in view is the form's only once a sign-in with it
// worked: handed back before its answer, or after a refusal, whichever way
// the values go back, the form keeps its binding (or none), and the window
// opened again shows it.
TEST_F(FormPublishingTest, TheBindingChangesOnlyByASignInThatWorked)
{
    // Every sign-in that goes out fails: nobody answers on this port.
    const int port = closedPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(store().setZentraServiceAddress(wxString::Format("http://127.0.0.1:%d", port)));
    storeAccount("ann@example.com", "ann-secret", kList);
    for (const bool bound : {true, false}) {
        for (const settingstest::HandBack& way : settingstest::kHandBackWays) {
            SCOPED_TRACE(std::string(way.name) + (bound ? ", a bound form" : ", a new form"));
            if (bound)
                bind("ann@example.com", "12", "https://forms.example/shop/");
            else
                bind("", "");
            store().setLoadLastZentraCredentials(false);
            const ZentraSettings before = binding();
            if (controller->isWindowLoaded())
                controller->refresh();
            open();
            ASSERT_EQ(bound, loggedIn());
            if (bound)
                control().formPublishingSettingsChange();

            // Typed, handed back before the sign-in.
            view.user = "bob@example.com";
            view.pass = "wrong";
            control().controlTextDidChange();
            way.handBack(*controller);
            EXPECT_EQ(before.userName, binding().userName);
            EXPECT_EQ(before.idSlug, binding().idSlug);
            EXPECT_EQ(before.urlSlug, binding().urlSlug);

            // Signed in, refused, handed back again.
            controller->showWindow();
            if (loggedIn())
                control().formPublishingSettingsChange();
            view.user = "bob@example.com";
            view.pass = "wrong";
            gui.clear();
            control().formPublishingSettingsLoggedIn();
            ASSERT_TRUE(gui.waitForCall("applyAccountResult"));
            way.handBack(*controller);
            EXPECT_EQ(before.userName, binding().userName);
            EXPECT_EQ(before.idSlug, binding().idSlug);
            EXPECT_EQ(before.urlSlug, binding().urlSlug);

            // Closed and opened again: what the form keeps.
            controller->hideSettingsWindow();
            open();
            EXPECT_EQ(bound, loggedIn());
            EXPECT_EQ(before.userName, view.user);
            EXPECT_EQ(bound ? std::optional<std::size_t>(1) : std::nullopt, view.selected);
            controller->hideSettingsWindow();
        }
    }

    // A sign-in that works binds the form to the user it went out with,
    // even when the name field was changed while it was on its way.
    open();
    view.user = "ann@example.com";
    view.pass = "ann-secret";
    gui.clear();
    control().formPublishingSettingsLoggedIn();
    ASSERT_TRUE(gui.waitForCall("applyAccountResult"));
    view.user = "annie@example.com";
    controller->applyAccountSuccess("https://forms.example/acme/\t7\n");
    EXPECT_EQ(wxString("ann@example.com"), view.loggedUser);
    controller->valuesEdited();
    EXPECT_EQ(wxString("ann@example.com"), binding().userName);
    EXPECT_EQ(wxString("7"), binding().idSlug);
    EXPECT_EQ(wxString("https://forms.example/acme/"), binding().urlSlug);
}

// A user name typed and never signed in with, or another password for the
// bound name, is told of before the project goes on (saved, ended, replaced,
// exported), on this panel; one refused, the bound one with its password, or
// nothing typed has nothing to tell.
TEST_F(FormPublishingTest, AUserNameNeverSignedInWithIsToldOfBeforeTheProjectGoesOn)
{
    const int port = closedPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(store().setZentraServiceAddress(wxString::Format("http://127.0.0.1:%d", port)));
    storeAccount("ann@example.com", "ann-secret", kList);
    store().setLoadLastZentraCredentials(false);
    struct Case {
        const char* name;
        const char* typed; // null: nothing typed
        const char* password;
        bool refused; // signed in with, and refused
        // The question's message; null: nothing told.
        std::optional<LocalizationStringsCodes> told;
    };
    const Case cases[] = {
        {"typed", "bob@example.com", "wrong", false, LS_ZENTRA_USER_UNTRIED},
        {"typed, refused", "bob@example.com", "wrong", true, std::nullopt},
        {"the bound name", " ann@example.com ", "ann-secret", false, std::nullopt},
        {"the bound name, another password", "ann@example.com", "new-secret", false,
         LS_ZENTRA_PASSWORD_UNTRIED},
        {"the bound name, another password, refused", "ann@example.com", "new-secret", true,
         std::nullopt},
        {"nothing typed", nullptr, nullptr, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bind("ann@example.com", "12", "https://forms.example/shop/");
        if (controller->isWindowLoaded())
            controller->refresh();
        open();
        control().formPublishingSettingsChange();
        controller->generalSettings();
        if (c.typed) {
            view.user = c.typed;
            view.pass = c.password;
            control().controlTextDidChange();
        }
        if (c.refused) {
            gui.clear();
            control().formPublishingSettingsLoggedIn();
            ASSERT_TRUE(gui.waitForCall("applyAccountResult"));
            window->alerts.clear();
        }
        std::vector<bool> answers;
        const bool goOnNow =
            controller->toldOfUnkeptValues([&answers](bool on) { answers.push_back(on); });
        EXPECT_EQ(!c.told, goOnNow);
        if (c.told) {
            ASSERT_EQ(1u, window->alerts.size());
            EXPECT_EQ(pm->getLocalizedString(*c.told), window->alerts[0].texts.message);
            EXPECT_EQ(qvsettings::PanelId::FormPublishing, controller->activeView());
            window->answerAlert(-1); // Go On Without It
            EXPECT_EQ(std::vector<bool>{true}, answers);
            // The panel shows what the form keeps.
            EXPECT_EQ(wxString("ann@example.com"), view.user);
            EXPECT_EQ(wxString("ann@example.com"), binding().userName);
        } else {
            EXPECT_TRUE(window->alerts.empty());
        }
        controller->hideSettingsWindow();
    }
}

// The question about a user name never signed in with says the form stays
// published under the account it had only when the form has one.
TEST_F(FormPublishingTest, TheUserNameQuestionNamesAnAccountOnlyWhenTheFormHasOne)
{
    const int port = closedPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(store().setZentraServiceAddress(wxString::Format("http://127.0.0.1:%d", port)));
    storeAccount("ann@example.com", "ann-secret", kList);
    store().setLoadLastZentraCredentials(false);
    for (const bool bound : {true, false}) {
        SCOPED_TRACE(bound ? "bound" : "never bound");
        if (bound)
            bind("ann@example.com", "12", "https://forms.example/shop/");
        else
            bind("", "", "");
        if (controller->isWindowLoaded())
            controller->refresh();
        open();
        control().formPublishingSettingsChange();
        controller->generalSettings();
        view.user = "bob@example.com";
        view.pass = "wrong";
        control().controlTextDidChange();
        EXPECT_FALSE(controller->toldOfUnkeptValues([](bool) {}));
        ASSERT_EQ(1u, window->alerts.size());
        EXPECT_EQ(pm->getLocalizedString(LS_ZENTRA_USER_UNTRIED), window->alerts[0].texts.message);
        const wxString why = window->alerts[0].texts.informative;
        EXPECT_EQ(bound, why.Contains("the account it had")) << why.utf8_string();
        EXPECT_EQ(bound, why.Contains("account")) << why.utf8_string();
        window->answerAlert(-1);
        window->alerts.clear();
        controller->hideSettingsWindow();
    }
}

TEST_F(FormPublishingTest, ADoubleClickOnTheSelectedRowPutsTheWindowAway)
{
    storeAccount("ann@example.com", "ann-secret", kList);
    bind("ann@example.com", "7");
    open();
    ASSERT_TRUE(window->visible);
    ASSERT_EQ(std::optional<std::size_t>(0), view.selected);

    control().tableDoubleClick(1);
    control().tableDoubleClick(std::nullopt);
    EXPECT_TRUE(window->visible);
    control().tableDoubleClick(0);
    EXPECT_FALSE(window->visible);
}

TEST_F(FormPublishingTest, TheBoxStoresWhetherTheLastCredentialsAreLoaded)
{
    open();
    for (bool on : {false, true, false}) {
        control().setLoadLastZentraValidCredentials(on);
        EXPECT_EQ(on, store().loadLastZentraCredentials());
    }
}

TEST_F(FormPublishingTest, TheLinkOpensTheHomePageOfTheServiceSignedInTo)
{
    open();
    control().launchZentraDashBoard();
    ASSERT_TRUE(store().setZentraServiceAddress("https://127.0.0.1:8443/"));
    control().launchZentraDashBoard();
    // An address the sign-in would not use is not opened either.
    ASSERT_TRUE(store().setZentraServiceAddress("ftp://files.example/"));
    control().launchZentraDashBoard();
    EXPECT_EQ((std::vector<std::string>{"https://www.quorvel.com/zentra/",
                                        "https://127.0.0.1:8443/zentra/",
                                        "https://www.quorvel.com/zentra/"}),
              opened);
}

TEST_F(FormPublishingTest, WithoutItsViewThePanelKeepsWorking)
{
    storeAccount("ann@example.com", "ann-secret", kList);
    bind("ann@example.com", "12");
    control().setView(nullptr);
    open();
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(std::optional<std::size_t>(1), control().selectedRow());
    control().formPublishingSettingsLoggedIn();
    control().sendGoActionOnPassWordEnter();
    EXPECT_FALSE(control().signInEnabled());
}

TEST(FormPublishingControlAlone, ItsViewIsToldWhenTheControllerGoes)
{
    FakePublishingView view;
    {
        FormPublishingControl control;
        control.setView(&view);
        // Not loaded: nothing to apply and nothing reached.
        control.apply();
        control.applyAccountSuccess("https://a.example/\t7\n");
        EXPECT_EQ(wxString("7"), control.currentIdSlug());
        EXPECT_EQ(wxString("https://a.example/"), control.dataFromInterface()->urlSlug);
    }
    EXPECT_TRUE(view.detached);
}

} // namespace
