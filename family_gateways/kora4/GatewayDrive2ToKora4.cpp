/*
 * Adds one more level around the Kora4 Drive dispatcher: accepted commands go unchanged to
 * CGatewayDriveToKora4, inside this level's trace, and errors carry this level's producer name.
 */
#include "family_gateways/kora4/GatewayDrive2ToKora4.h"

#include "kmx/gateways/GatewayChainLevel.h"

namespace
{
constexpr const char* kClassName = "CGatewayDrive2ToKora4";
constexpr const char* kProducerName = "GatewayDrive2ToKora4";
}

CGatewayDrive2ToKora4::CGatewayDrive2ToKora4()
{
    // The base constructor has stamped its own name by now; this later stamp replaces it.
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive2ToKora4::Clone() const
{
    return CloneAs<CGatewayDrive2ToKora4>();
}

int CGatewayDrive2ToKora4::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                          uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || !IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    return CGatewayChainLevel::Serve(
        *command, kClassName, [] { return 0; },
        [&] {
            // Must stay qualified: an unqualified call would re-enter this override.
            return CGatewayDriveToKora4::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle);
        });
}

bool CGatewayDrive2ToKora4::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
