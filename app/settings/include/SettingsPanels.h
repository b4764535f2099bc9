#pragma once
// The panels of the form settings window as the window's controller drives
// them: each panel's protocol object by its place in the window, and the few
// operations particular panels offer beyond the protocol.
//
// Main thread only, free of the GUI library. SettingsPanelSet owns the real
// panel controllers; the window's tests put a set of their own in its place,
// so that the window's routing is checked whatever the panels answer.

#include "DataControl.h"
#include "EmailControl.h"
#include "FormPublishingControl.h"
#include "GeneralControl.h"
#include "NewsLetterControl.h"
#include "PaymentControl.h"
#include "RedirectControl.h"
#include "SettingsPanel.h"

#include <wx/string.h>

namespace qvsettings {

class SettingsController;

// The panels the window loads, applies and restores.
enum class PanelSlot {
    Email,
    Data,
    Redirect,
    FormPublishing,
    MailingLists,
    Payment,
    General,
};

class ISettingsPanels {
public:
    virtual ~ISettingsPanels() = default;

    // The panel in a slot; null for a panel that does not exist.
    virtual SettingsPanel* panel(PanelSlot slot) = 0;

    // The e-mail and redirect panels read the form's fields from the page.
    virtual void setWebView(IEditorForm* page) = 0;
    virtual void updateEmailData() = 0;
    virtual void updateRedirectData() = 0;

    // The checks of closing the window.
    virtual void verifyCsvName() = 0;
    virtual void verifyApplyAfterValue() = 0;
    virtual int verifyEmails() = 0;
    virtual int verifyPayments() = 0;

    virtual bool isEmailActive() = 0;
    virtual bool isPaymentActive() = 0;
    virtual void saveCurrentPaymentOptions() = 0;

    // The e-mail templates of the e-mail panels.
    virtual void openImportFromTlv(bool isNotification) = 0;
    virtual void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                                  bool isNotification) = 0;
    virtual void clearTLVTemplates(bool isNotification) = 0;
    virtual void tlvTemplateToSettings(const wxString& path, const wxString& key,
                                       const wxString& name, bool isNotification) = 0;

    // The form publishing and mailing-list panels' own operations; nothing
    // while those panels do not exist.
    virtual void setSettingsController(SettingsController* /*controller*/) {}
    virtual void applyAccountSuccess(const wxString& /*accounts*/) {}
    virtual void updateNewsLetterTmpElement(const wxString& /*oldName*/,
                                            const wxString& /*newName*/)
    {
    }
    virtual void applyNewsLetterAccountSuccess() {}
    // The window's sheets follow a change made outside the window.
    virtual void followInSheets(const FormSettingsChange& /*change*/) {}
};

// The real panel controllers, owned here for the whole run.
class SettingsPanelSet : public ISettingsPanels {
public:
    SettingsPanelSet();
    SettingsPanelSet(const SettingsPanelSet&) = delete;
    SettingsPanelSet& operator=(const SettingsPanelSet&) = delete;

    SettingsPanel* panel(PanelSlot slot) override;

    void setWebView(IEditorForm* page) override;
    void updateEmailData() override { m_email.updateData(); }
    void updateRedirectData() override { m_redirect.updateData(); }

    void verifyCsvName() override { m_data.verifyCsvName(); }
    void verifyApplyAfterValue() override { m_general.verifyApplyAfterValue(); }
    int verifyEmails() override { return m_email.verifyEmails(); }
    int verifyPayments() override { return m_payment.verifyPayments(); }

    bool isEmailActive() override { return m_email.isEmailActive(); }
    bool isPaymentActive() override { return m_payment.isPaymentActive(); }
    void saveCurrentPaymentOptions() override { m_payment.saveCurrentPaymentOptions(); }

    void openImportFromTlv(bool isNotification) override
    {
        m_email.openImportFromTlv(isNotification);
    }
    void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                          bool isNotification) override
    {
        m_email.setEmailTemplate(key, html, isFromTLV, isNotification);
    }
    void clearTLVTemplates(bool isNotification) override
    {
        m_email.clearTLVTemplates(isNotification);
    }
    void tlvTemplateToSettings(const wxString& path, const wxString& key, const wxString& name,
                               bool isNotification) override
    {
        m_email.tlvTemplateToSettings(path, key, name, isNotification);
    }

    // The controllers, for the window's views of them.
    EmailControl& email() { return m_email; }
    DataControl& data() { return m_data; }
    RedirectControl& redirect() { return m_redirect; }
    PaymentControl& payment() { return m_payment; }
    GeneralControl& general() { return m_general; }

    // The form publishing panel.
    void applyAccountSuccess(const wxString& accounts) override
    {
        m_formPublishing.applyAccountSuccess(accounts);
    }
    FormPublishingControl& formPublishing() { return m_formPublishing; }

    // --- the mailing-list panel and its field-matching sheet ---------------
    void setSettingsController(SettingsController* controller) override;
    void updateNewsLetterTmpElement(const wxString& oldName, const wxString& newName) override
    {
        m_newsLetter.updateNewsLetterTmpElement(oldName, newName);
    }
    void applyNewsLetterAccountSuccess() override { m_newsLetter.applyNewsLetterAccountSuccess(); }
    void followInSheets(const FormSettingsChange& change) override
    {
        m_customize.followRename(change);
        m_fieldsMatching.followStoredSettings();
    }
    NewsLetterControl& newsLetter() { return m_newsLetter; }
    FieldsMatchingWindowControl& fieldsMatching() { return m_fieldsMatching; }

private:
    // The window's one customize sheet, which the e-mail and payment panels
    // share: first, so that it outlives both.
    CustomizeMessagesControl m_customize;
    FieldsMatchingWindowControl m_fieldsMatching;
    NewsLetterControl m_newsLetter;

    EmailControl m_email;
    DataControl m_data;
    RedirectControl m_redirect;
    PaymentControl m_payment;
    GeneralControl m_general;
    FormPublishingControl m_formPublishing;
};

} // namespace qvsettings
