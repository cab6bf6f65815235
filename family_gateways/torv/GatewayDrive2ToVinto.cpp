/*
 * Sets the Vinto Drive 2 producer name after the drive level's constructor; a derived gateway's
 * constructor then stamps its own.
 */
#include "family_gateways/torv/GatewayDrive2ToVinto.h"

namespace
{
constexpr const char* kProducerName = "GatewayDrive2ToVinto";
}

CGatewayDrive2ToVinto::CGatewayDrive2ToVinto()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive2ToVinto::Clone() const
{
    return CloneAs<CGatewayDrive2ToVinto>();
}

bool CGatewayDrive2ToVinto::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
