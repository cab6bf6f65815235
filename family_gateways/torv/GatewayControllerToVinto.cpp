/*
 * Gives the Vinto controller class its own clone type and producer name; stamping follows the base
 * constructors, so this name stands.
 */
#include "family_gateways/torv/GatewayControllerToVinto.h"

namespace
{
constexpr const char* kProducerName = "GatewayControllerToVinto";
}

CGatewayControllerToVinto::CGatewayControllerToVinto()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayControllerToVinto::Clone() const
{
    return CloneAs<CGatewayControllerToVinto>();
}

bool CGatewayControllerToVinto::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
