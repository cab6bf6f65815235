/*
 * Sets the Vinto Drive 3 producer name after the Drive 2 constructor; Controller and Axis
 * constructors stamp theirs later still.
 */
#include "family_gateways/torv/GatewayDrive3ToVinto.h"

namespace
{
constexpr const char* kProducerName = "GatewayDrive3ToVinto";
}

CGatewayDrive3ToVinto::CGatewayDrive3ToVinto()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive3ToVinto::Clone() const
{
    return CloneAs<CGatewayDrive3ToVinto>();
}

bool CGatewayDrive3ToVinto::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
