/*
 * Holds the settings panels as members and links them: email and payment share one customize
 * control from construction, while the page and the controller arrive later through setters.
 * Pointers handed out point into the set, so they must not outlive it.
 */
#include "SettingsPanels.h"

namespace qvsettings {

SettingsPanelSet::SettingsPanelSet()
{
    m_email.setCustomizeControl(&m_customize);
    m_payment.setCustomizeControl(&m_customize);
}

SettingsPanel* SettingsPanelSet::panel(PanelSlot slot)
{
    switch (slot) {
    case PanelSlot::Email:
        return &m_email;
    case PanelSlot::Data:
        return &m_data;
    case PanelSlot::Redirect:
        return &m_redirect;
    case PanelSlot::Payment:
        return &m_payment;
    case PanelSlot::General:
        return &m_general;
    case PanelSlot::MailingLists:
        return &m_newsLetter;
    case PanelSlot::FormPublishing:
        return &m_formPublishing;
    }
    // A slot value without a case above ends here, as null.
    return nullptr;
}

void SettingsPanelSet::setWebView(IEditorForm* page)
{
    m_email.setWebView(page);
    m_redirect.setWebView(page);
    m_payment.setWebView(page);
}

void SettingsPanelSet::setSettingsController(SettingsController* controller)
{
    // The constructor leaves this link out, so it is made only once a controller is set.
    m_newsLetter.setFieldsMatchingWindowControl(&m_fieldsMatching);
    m_newsLetter.setSettingsController(controller);
    m_fieldsMatching.setSettingsController(controller);
    m_formPublishing.setSettingsController(controller);
}

} // namespace qvsettings
