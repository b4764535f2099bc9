#include "GeneralControl.h"

namespace qvsettings {

void GeneralControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
}

void GeneralControl::apply() {}

std::unique_ptr<GeneralSettings> GeneralControl::dataFromInterface()
{
    return nullptr;
}

void GeneralControl::verifyApplyAfterValue() {}

} // namespace qvsettings
