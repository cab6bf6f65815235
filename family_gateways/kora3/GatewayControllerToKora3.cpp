/*
 * Gives the controller gateway its own producer name, at construction and again in
 * InitErrorHandling, and clones it as its own class.
 */
#include "family_gateways/kora3/GatewayControllerToKora3.h"

namespace
{
constexpr const char* kProducerName = "GatewayControllerToKora3";
}

CGatewayControllerToKora3::CGatewayControllerToKora3()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayControllerToKora3::Clone() const
{
    return CloneAs<CGatewayControllerToKora3>();
}

bool CGatewayControllerToKora3::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
