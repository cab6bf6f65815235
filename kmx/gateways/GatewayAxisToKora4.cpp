/*
 * Stamps the Axis gateway's producer name over that of its base and clones the gateway as its own
 * class.
 */
#include "kmx/gateways/GatewayAxisToKora4.h"

namespace
{
constexpr const char* kProducerName = "GatewayAxisToKora4";
}

CGatewayAxisToKora4::CGatewayAxisToKora4()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayAxisToKora4::Clone() const
{
    return CloneAs<CGatewayAxisToKora4>();
}

bool CGatewayAxisToKora4::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
