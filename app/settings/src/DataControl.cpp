#include "DataControl.h"

namespace qvsettings {

void DataControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
}

void DataControl::apply() {}

std::unique_ptr<DataSettings> DataControl::dataFromInterface()
{
    return nullptr;
}

void DataControl::verifyCsvName() {}

} // namespace qvsettings
