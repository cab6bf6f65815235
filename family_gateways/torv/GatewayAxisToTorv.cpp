/*
 * Stamps the Torv axis class's own name as error producer, after the base constructors have run,
 * and clones by type.
 */
#include "family_gateways/torv/GatewayAxisToTorv.h"

namespace
{
constexpr const char* kProducerName = "GatewayAxisToTorv";
}

CGatewayAxisToTorv::CGatewayAxisToTorv()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayAxisToTorv::Clone() const
{
    return CloneAs<CGatewayAxisToTorv>();
}

bool CGatewayAxisToTorv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
