#include "SettingsPanel.h"

namespace qvsettings {

void SettingsPanel::restore()
{
    reset();
    loadSettings(m_manager, m_host);
}

} // namespace qvsettings
