/*
 * Builds and copies the Brel gateway at Axis level and stamps its errors with this level's
 * producer name.
 */
#include "family_gateways/brel/GatewayAxisToBrel.h"

namespace
{
constexpr const char* kProducerName = "GatewayAxisToBrel";
}

CGatewayAxisToBrel::CGatewayAxisToBrel()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayAxisToBrel::Clone() const
{
    return CloneAs<CGatewayAxisToBrel>();
}

bool CGatewayAxisToBrel::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
