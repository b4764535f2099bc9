#include "SettingsPanels.h"

namespace qvsettings {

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
    case PanelSlot::FormPublishing:
        return &m_formPublishing;
    case PanelSlot::MailingLists:
        break;
    }
    return nullptr;
}

void SettingsPanelSet::setWebView(IEditorForm* page)
{
    m_email.setWebView(page);
    m_redirect.setWebView(page);
}

} // namespace qvsettings
