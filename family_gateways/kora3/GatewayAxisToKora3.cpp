/*
 * Stamps the gateway's own producer name, at construction and again in InitErrorHandling, and
 * clones it as its own class.
 */
#include "family_gateways/kora3/GatewayAxisToKora3.h"

namespace
{
constexpr const char* kProducerName = "GatewayAxisToKora3";
}

CGatewayAxisToKora3::CGatewayAxisToKora3()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayAxisToKora3::Clone() const
{
    return CloneAs<CGatewayAxisToKora3>();
}

bool CGatewayAxisToKora3::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
