#include "EmailControl.h"

namespace qvsettings {

void EmailControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
}

void EmailControl::apply() {}

std::unique_ptr<EmailSettings> EmailControl::dataFromInterface()
{
    return nullptr;
}

void EmailControl::setWebView(IEditorForm*) {}
void EmailControl::updateData() {}
int EmailControl::verifyEmails()
{
    return 0;
}
bool EmailControl::isEmailActive()
{
    return false;
}
void EmailControl::openImportFromTlv(bool) {}
void EmailControl::setEmailTemplate(const wxString&, const wxString&, bool, bool) {}
void EmailControl::clearTLVTemplates(bool) {}
void EmailControl::tlvTemplateToSettings(const wxString&, const wxString&, const wxString&, bool) {}

} // namespace qvsettings
