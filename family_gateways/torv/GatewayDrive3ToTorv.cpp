/*
 * Sets the Torv Drive 3 producer name after the Drive 2 constructor; Controller and Axis
 * constructors stamp theirs later still.
 */
#include "family_gateways/torv/GatewayDrive3ToTorv.h"

namespace
{
constexpr const char* kProducerName = "GatewayDrive3ToTorv";
}

CGatewayDrive3ToTorv::CGatewayDrive3ToTorv()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive3ToTorv::Clone() const
{
    return CloneAs<CGatewayDrive3ToTorv>();
}

bool CGatewayDrive3ToTorv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
