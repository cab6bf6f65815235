/*
 * Builds and copies the Brel gateway at Controller level and stamps its own producer name over
 * that of the Drive 3 level.
 */
#include "family_gateways/brel/GatewayControllerToBrel.h"

namespace
{
constexpr const char* kProducerName = "GatewayControllerToBrel";
}

CGatewayControllerToBrel::CGatewayControllerToBrel()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayControllerToBrel::Clone() const
{
    return CloneAs<CGatewayControllerToBrel>();
}

bool CGatewayControllerToBrel::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
