/*
 * Gives the Torv controller class its own clone type and producer name; stamping follows the base
 * constructors, so this name stands.
 */
#include "family_gateways/torv/GatewayControllerToTorv.h"

namespace
{
constexpr const char* kProducerName = "GatewayControllerToTorv";
}

CGatewayControllerToTorv::CGatewayControllerToTorv()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayControllerToTorv::Clone() const
{
    return CloneAs<CGatewayControllerToTorv>();
}

bool CGatewayControllerToTorv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
