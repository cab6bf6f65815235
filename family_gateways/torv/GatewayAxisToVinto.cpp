/*
 * Gives the Vinto axis class its own clone type and producer name, stamped last, once the base
 * constructors have finished.
 */
#include "family_gateways/torv/GatewayAxisToVinto.h"

namespace
{
constexpr const char* kProducerName = "GatewayAxisToVinto";
}

CGatewayAxisToVinto::CGatewayAxisToVinto()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayAxisToVinto::Clone() const
{
    return CloneAs<CGatewayAxisToVinto>();
}

bool CGatewayAxisToVinto::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
