// The payment panel of the form settings window in the real application as a
// person uses it: the window opened with its shortcut, the panel through its
// toolbar, payments and a gateway set up with the pointer and the keyboard,
// and the confirmation page edited in the customize sheet, a form field
// inserted with its Insert button; what the saved project holds is checked.

#include "ByHand.h"
#include "CustomizeMessagesSheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace appguitest;
using qvsettings::PanelId;

namespace {

class PaymentSettingsByHandTest : public ByHandTest {
protected:
    // The customize sheet, while it is on the screen.
    static qvsettings::CustomizeMessagesSheet* customizeSheet()
    {
        auto* code = wxWindow::FindWindowByName("customizeCode");
        auto* sheet =
            code ? dynamic_cast<qvsettings::CustomizeMessagesSheet*>(wxGetTopLevelParent(code))
                 : nullptr;
        return sheet && sheet->IsShownOnScreen() ? sheet : nullptr;
    }
};

TEST_F(PaymentSettingsByHandTest, TheConfirmationPageTakesAFormFieldFromTheCustomizeSheet)
{
    act("qvt_add", {"email"});

    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(PanelId::Payment);
    auto* enable = named<wxCheckBox>("buttonEnablePayment");
    ASSERT_TRUE(runUntil([&]() { return enable->IsShownOnScreen(); }));
    click(enable);
    ASSERT_TRUE(runUntil([&]() { return enable->GetValue(); }));
    // PayPal, shown first, set up so that the window closes without a
    // question.
    click(named<wxCheckBox>("useSelectedGateWay"));
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("gateWayText1"), "shop@example.com"));
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("gateWayText2"), "pdt-token"));

    readWhatWasTyped();
    click(named<wxButton>("buttonCustomize"));
    ASSERT_TRUE(runUntil([&]() { return customizeSheet() != nullptr; }))
        << "Customize... opened no customize sheet";
    qvsettings::CustomizeMessagesSheet* sheet = customizeSheet();
    ASSERT_TRUE(waitUntilOnScreen(sheet));
    // A page: no template name, the code and the form's fields.
    EXPECT_FALSE(sheet->nameField()->IsShown());
    EXPECT_EQ(wxString("HTML Code:"), sheet->bodyLabel()->GetLabel());
    EXPECT_EQ(wxString("Edit or paste your code below to customize this page."),
              sheet->headingLabel()->GetLabel());

    wxTextCtrl* code = sheet->codeField();
    click(code);
    ASSERT_TRUE(runUntil([&]() { return code->HasFocus(); }));
    keys({"ctrl+a", "BackSpace"});
    xdotool({"type", "--delay", "30", "Paid by "});
    ASSERT_TRUE(runUntil([&]() { return code->GetValue() == "Paid by "; }))
        << code->GetValue().utf8_string();
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(sheet->fieldMenu(), "email1"));
    click(sheet->insertButton());
    ASSERT_TRUE(runUntil([&]() { return code->GetValue() == "Paid by [email1]"; }))
        << code->GetValue().utf8_string();
    screenshotIfAsked("payment-confirmation-page-sheet");
    click(sheet->okButton());
    ASSERT_TRUE(runUntil([&]() { return customizeSheet() == nullptr; }));
    ASSERT_TRUE(runUntil([&]() { return window()->IsEnabled(); }));
    // Back in the window, the invoice's label, and the window closed.
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("invoiceText"), "Tickets"));
    ASSERT_NO_FATAL_FAILURE(closeSettings());

    const Json::Value payment = savedSettings(saveWithKeys("Shop.qv"))["payment_settings"];
    EXPECT_TRUE(payment["is_present"].asBool());
    EXPECT_EQ("Paid by [email1]", payment["confirmpayment"].asString());
    EXPECT_EQ("Tickets", payment["invoicelabel"].asString());
}

} // namespace
