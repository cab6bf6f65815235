/*
 * Stamps the Controller gateway's producer name over that of its base and clones the gateway as
 * its own class.
 */
#include "kmx/gateways/GatewayControllerToKora4.h"

namespace
{
constexpr const char* kProducerName = "GatewayControllerToKora4";
}

CGatewayControllerToKora4::CGatewayControllerToKora4()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayControllerToKora4::Clone() const
{
    return CloneAs<CGatewayControllerToKora4>();
}

bool CGatewayControllerToKora4::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
