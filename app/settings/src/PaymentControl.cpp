#include "PaymentControl.h"

namespace qvsettings {

void PaymentControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
}

void PaymentControl::apply() {}

std::unique_ptr<PaymentSettings> PaymentControl::dataFromInterface()
{
    return nullptr;
}

int PaymentControl::verifyPayments()
{
    return 0;
}
bool PaymentControl::isPaymentActive()
{
    return false;
}
void PaymentControl::saveCurrentPaymentOptions() {}

} // namespace qvsettings
