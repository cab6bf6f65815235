/*
 * Sets the Torv Drive 2 producer name after the drive level's constructor; a derived gateway's
 * constructor then stamps its own.
 */
#include "family_gateways/torv/GatewayDrive2ToTorv.h"

namespace
{
constexpr const char* kProducerName = "GatewayDrive2ToTorv";
}

CGatewayDrive2ToTorv::CGatewayDrive2ToTorv()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive2ToTorv::Clone() const
{
    return CloneAs<CGatewayDrive2ToTorv>();
}

bool CGatewayDrive2ToTorv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
