/*
 * Builds and copies the Brel gateway at Drive 2 level, stamping its producer name after the drive
 * gateway has been constructed.
 */
#include "family_gateways/brel/GatewayDrive2ToBrel.h"

namespace
{
constexpr const char* kProducerName = "GatewayDrive2ToBrel";
}

CGatewayDrive2ToBrel::CGatewayDrive2ToBrel()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive2ToBrel::Clone() const
{
    return CloneAs<CGatewayDrive2ToBrel>();
}

bool CGatewayDrive2ToBrel::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
