// The page's twenty-three "nativeApp" methods, through the delegate and the
// script bridge, against a real project manager over the real FileSystem,
// with a recording controller for the sheets the page asks for (the Edit
// menu's editCommand_ and the web view's keysPressed, which reach no
// project, are the delegate test's and the window tests').

#include "MyWebViewDelegate.h"
#include "NativeValueText.h"
#include "ProjectManagerFixture.h"
#include "RecordingAppController.h"
#include "ScriptBridge.h"

#include <string>
#include <vector>

using namespace pmplatform;
using namespace qvdesktop;

namespace {

using Args = std::vector<wxString>;

using qvplatformtest::describe;

class ScriptBridgeTest : public RealProjectTest {
protected:
    void SetUp() override
    {
        RealProjectTest::SetUp();
        controller.clear();
    }

    // Calls a page method the way the page does; it must be answered.
    std::string page(const char* method, const Args& args = {})
    {
        NativeValue answer;
        EXPECT_EQ(NativeCall::Answered, delegate.callNativeMethod(method, args, answer)) << method;
        return describe(answer);
    }

    void setNotificationSubject(const wxString& subject)
    {
        EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
        email.notification_message.custom.subject = subject;
        pm->formSettingsAdapter()->setEmailSettings(&email);
    }
    wxString notificationSubject() const
    {
        return pm->formSettingsAdapter()->getEmailSettings()->notification_message.custom.subject;
    }

    RecordingAppController controller;
    std::unique_ptr<ScriptBridge> bridge = nullptr;
    MyWebViewDelegate delegate;

    void bind()
    {
        bridge = std::make_unique<ScriptBridge>(*pm, controller);
        delegate.setHandler(bridge.get());
    }
};

TEST_F(ScriptBridgeTest, QuestionsAreAnsweredByTheProjectCore)
{
    bind();
    pm->initThemes();

    EXPECT_EQ("text:linux", page("platform"));
    EXPECT_EQ("text:en", page("getApplicationLanguage"));
    EXPECT_EQ("text:responsive", page("getThemeType"));
    EXPECT_EQ("bool:false", page("canStoreInDataBase"));
    EXPECT_EQ("bool:false", page("canEnablePayments"));
    EXPECT_EQ("bool:false", page("canAttachToMail"));
    EXPECT_EQ("bool:false", page("useColorbox"));
    EXPECT_EQ("int:-1", page("getColorboxAutoTime"));

    // The same questions after the form settings changed.
    DataSettings data = *pm->formSettingsAdapter()->getDataSettings();
    data.save_database.is_present = true;
    pm->formSettingsAdapter()->setDataSettings(&data);
    PaymentSettings payment = *pm->formSettingsAdapter()->getPaymentSettings();
    payment.is_present = true;
    pm->formSettingsAdapter()->setPaymentSettings(&payment);
    EmailSettings email = *pm->formSettingsAdapter()->getEmailSettings();
    email.notification_message.is_present = true;
    pm->formSettingsAdapter()->setEmailSettings(&email);
    GeneralSettings general = *pm->formSettingsAdapter()->getGeneralSettings();
    general.colorboxenabled = true;
    general.colorboxautoenabled = true;
    general.colorboxautotime = 8;
    pm->formSettingsAdapter()->setGeneralSettings(&general);

    EXPECT_EQ("bool:true", page("canStoreInDataBase"));
    EXPECT_EQ("bool:true", page("canEnablePayments"));
    EXPECT_EQ("bool:true", page("canAttachToMail"));
    EXPECT_EQ("bool:true", page("useColorbox"));
    EXPECT_EQ("int:8", page("getColorboxAutoTime"));

    // Rules and scrambled texts are the core's own.
    const wxString rule = "show if [email] is \"a\"";
    EXPECT_EQ("text:" + pm->validateConditionalRule(rule).utf8_string(),
              page("validateConditionalRule_", {rule}));
    EXPECT_NE("text:", page("validateConditionalRule_", {rule}));
    EXPECT_EQ("text:" + pm->obfuscateString("s3cret").utf8_string(),
              page("obfuscate_", {"s3cret"}));
    EXPECT_NE("text:s3cret", page("obfuscate_", {"s3cret"}));

    // None of this asked the controller for anything.
    EXPECT_TRUE(controller.calls().empty());

    // The keys come from the controller's web view; without one, none was
    // taken for the page.
    EXPECT_EQ("int:0", page("keysPressed"));
}

TEST_F(ScriptBridgeTest, PaymentDisplayFollowsThePaymentSettings)
{
    bind();
    // Payments off: nothing to show, whatever the currency.
    EXPECT_EQ("text:", page("getPaymentDisplay"));

    PaymentSettings payment = *pm->formSettingsAdapter()->getPaymentSettings();
    payment.is_present = true;
    payment.shopcurrency = " EUR ";
    payment.currencysymbol = wxString::FromUTF8("\xE2\x82\xAC"); // the euro sign
    payment.fixedprice = "2.50";
    pm->formSettingsAdapter()->setPaymentSettings(&payment);
    EXPECT_EQ("text:{\"currency\":\"EUR\",\"fixedprice\":\"2.50\",\"symbol\":\"\xE2\x82\xAC\"}",
              page("getPaymentDisplay"));

    // A symbol with quotes and backslashes stays one JSON text.
    payment.currencysymbol = "a\"b\\c";
    payment.fixedprice = "";
    pm->formSettingsAdapter()->setPaymentSettings(&payment);
    EXPECT_EQ("text:{\"currency\":\"EUR\",\"fixedprice\":\"\",\"symbol\":\"a\\\"b\\\\c\"}",
              page("getPaymentDisplay"));
    EXPECT_TRUE(controller.calls().empty());
}

TEST_F(ScriptBridgeTest, ProjectNameIsEmptyUntilSavedThenPercentEncoded)
{
    bind();
    EXPECT_EQ("text:", page("projectName"));
    saved("My Caf\xC3\xA9 form.qv");
    EXPECT_EQ("text:My%20Caf%C3%A9%20form", page("projectName"));
}

TEST_F(ScriptBridgeTest, UndoStatesGoToTheCoresStack)
{
    bind();
    EXPECT_FALSE(pm->isThereUndo());
    page("pushUndo_", {"<state one>"});
    page("pushUndo_", {"<state two>"});
    // The log says how big the state is, not what the form holds.
    EXPECT_TRUE(recorders.logged("pushUndo: editor state of 11 characters"));
    EXPECT_FALSE(recorders.logged("<state one>"));
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_EQ("<state two>", pm->undo());
    EXPECT_EQ("<state one>", pm->undo());
    EXPECT_TRUE(pm->isThereRedo());
    // A new state empties the redo stack.
    page("pushUndo_", {"<state three>"});
    EXPECT_FALSE(pm->isThereRedo());
}

TEST_F(ScriptBridgeTest, SheetRequestsGoToTheController)
{
    bind();
    EXPECT_EQ("none", page("displayAlert_", {"Need a name.|#|https://help.example/names"}));
    EXPECT_EQ("none", page("getPredefinedList_", {"select-3"}));
    EXPECT_EQ("none", page("getBackGroundImage_", {"box-1"}));
    EXPECT_EQ("none", page("displayAlertEnablePayments"));
    // No window is bound here: bringing it forward asks and does nothing else.
    EXPECT_EQ("none", page("bringToFront"));

    const std::vector<ControllerCall> calls = controller.calls();
    std::vector<std::string> seen;
    for (const ControllerCall& c : calls) {
        std::string line = c.name;
        for (const wxString& a : c.args)
            line += " " + a.utf8_string();
        seen.push_back(line);
    }
    EXPECT_EQ((std::vector<std::string>{"displayAlert Need a name.|#|https://help.example/names",
                                        "getPredefinedList select-3", "getBackGroundImage box-1",
                                        "showPaymentsAlert", "getMainWindow", "getWebView"}),
              seen);
}

TEST_F(ScriptBridgeTest, RenamesFollowTheRenameRules)
{
    bind();
    struct Case {
        const char* text;
        const char* subjectAfter;
        Args newsTmp;
    };
    const std::vector<Case> cases = {
        // Two names: a rename, in the settings with brackets, in the pending
        // field matches without.
        {"[email],[mail]", "To [mail] and [name]", {"email", "mail"}},
        // One name: the element was removed.
        {"[email]", "To  and [name]", {"email", "-"}},
        // Two commas: the removal of the first.
        {"[email],[mail],[other]", "To  and [name]", {"email", "-"}},
    };
    for (const Case& c : cases) {
        setNotificationSubject("To [email] and [name]");
        controller.clear();
        EXPECT_EQ("none", page("updateNameInSettings_", {c.text})) << c.text;
        EXPECT_EQ(c.subjectAfter, notificationSubject()) << c.text;
        EXPECT_EQ(1u, controller.count("updateNameInNewsTmp")) << c.text;
        EXPECT_EQ(c.newsTmp, controller.lastCall("updateNameInNewsTmp").args) << c.text;
    }
}

TEST_F(ScriptBridgeTest, ACutFieldPastedBackTakesBackWhatItsRemovalTookFromTheSettings)
{
    bind();
    setNotificationSubject("To [email] and [name]");
    EXPECT_EQ("none", page("updateNameInSettings_", {"[email]"}));
    EXPECT_EQ("none", page("pushUndo_", {"cut"}));
    EXPECT_EQ("To  and [name]", notificationSubject());
    EXPECT_EQ("none", page("restoreNameInSettings_", {"[email]"}));
    EXPECT_EQ("To [email] and [name]", notificationSubject());
    // A name no removal took out changes nothing.
    EXPECT_EQ("none", page("restoreNameInSettings_", {"[other]"}));
    EXPECT_EQ("To [email] and [name]", notificationSubject());
}

// A mailing list's rules that test an option follow its rename and its
// removal as part of the page's step, and come back with its undo.
TEST_F(ScriptBridgeTest, RulesOfAnOptionFollowItsRenameAndRemovalWithinTheStep)
{
    bind();
    MailChimpSettings settings;
    MailChimpList list;
    list.listid = "a1";
    list.subscribe = "subscribe=Subscribe me";
    list.unsubscribe = "subscribe=Unsubscribe me";
    settings.lists = {list};
    list.listid = "b2";
    list.subscribe = "subscribe";
    list.unsubscribe = "other=Subscribe me";
    settings.lists.push_back(list);
    pm->formSettingsAdapter()->setMailChimpSettings(&settings);
    const auto rules = [&]() {
        std::vector<wxString> out;
        for (const MailChimpList& l : pm->formSettingsAdapter()->getMailChimpSettings()->lists)
            out.insert(out.end(), {l.subscribe, l.unsubscribe});
        return out;
    };
    const std::vector<wxString> before = rules();

    EXPECT_EQ("none",
              page("updateOptionInSettings_", {"[\"subscribe\",\"Subscribe me\",\"Yes\"]"}));
    // An open Match Fields sheet follows too.
    EXPECT_EQ((Args{"subscribe=Subscribe me", "subscribe=Yes"}),
              controller.lastCall("updateNameInNewsTmp").args);
    EXPECT_EQ("none", page("updateOptionInSettings_", {"[\"subscribe\",\"Unsubscribe me\",\"\"]"}));
    EXPECT_EQ((Args{"subscribe=Unsubscribe me", "Never"}),
              controller.lastCall("updateNameInNewsTmp").args);
    EXPECT_EQ("none", page("pushUndo_", {"options edited"}));
    const std::vector<wxString> after = {"subscribe=Yes", "Never", "subscribe",
                                         "other=Subscribe me"};
    EXPECT_EQ(after, rules());

    pm->undo();
    EXPECT_EQ(before, rules());
    pm->redo();
    EXPECT_EQ(after, rules());
    // An option no rule tests is no step of the settings.
    EXPECT_EQ("none", page("updateOptionInSettings_", {"[\"subscribe\",\"Maybe\",\"No\"]"}));
    EXPECT_EQ(after, rules());
}

// Which names the table holds, against the names the editor page calls, is
// the editor page contract test's business (tests/gui).
TEST_F(ScriptBridgeTest, OnlyTheTableMethodsAreCallable)
{
    bind();
    NativeValue answer;
    for (const char* name :
         {"eval", "setManager", "pushUndo", "obfuscateString", "formSettingsAdapter", ""})
        EXPECT_EQ(NativeCall::UnknownMethod, delegate.callNativeMethod(name, {}, answer)) << name;
    EXPECT_TRUE(controller.calls().empty());
}

} // namespace
