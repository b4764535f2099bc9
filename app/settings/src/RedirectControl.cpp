#include "RedirectControl.h"

namespace qvsettings {

void RedirectControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
}

void RedirectControl::apply() {}

std::unique_ptr<RedirectSettings> RedirectControl::dataFromInterface()
{
    return nullptr;
}

void RedirectControl::setWebView(IEditorForm*) {}
void RedirectControl::updateData() {}

} // namespace qvsettings
