/*
 * Passes commands through the "DRIVE 2" level to the Dekt Drive dispatcher of the base class. The
 * constructor and InitErrorHandling stamp the same producer name.
 */
#include "family_gateways/dekt/GatewayDrive2ToDekt.h"

#include "kmx/gateways/GatewayChainLevel.h"

namespace
{
constexpr const char* kClassName = "CGatewayDrive2ToDekt";
constexpr const char* kProducerName = "GatewayDrive2ToDekt";
}

CGatewayDrive2ToDekt::CGatewayDrive2ToDekt()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive2ToDekt::Clone() const
{
    return CloneAs<CGatewayDrive2ToDekt>();
}

int CGatewayDrive2ToDekt::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                         uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || !IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    // The first callback stands for this level's own work and returns 0, having none; the second
    // enters the base dispatcher.
    return CGatewayChainLevel::Serve(
        *command, kClassName, [] { return 0; },
        [&] { return CGatewayDriveToDekt::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle); });
}

bool CGatewayDrive2ToDekt::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
