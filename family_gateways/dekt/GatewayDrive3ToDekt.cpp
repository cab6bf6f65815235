/*
 * Forms the topmost Dekt drive level, which contributes only a short wait on the gateway lock
 * before the Drive 2 level gets the command. Construction runs from the base upwards, so this
 * level's producer stamp is the last one set.
 */
#include "family_gateways/dekt/GatewayDrive3ToDekt.h"

#include "kmx/gateways/GatewayChainLevel.h"

namespace
{
constexpr const char* kClassName = "CGatewayDrive3ToDekt";
constexpr const char* kProducerName = "GatewayDrive3ToDekt";
}

CGatewayDrive3ToDekt::CGatewayDrive3ToDekt()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive3ToDekt::Clone() const
{
    return CloneAs<CGatewayDrive3ToDekt>();
}

int CGatewayDrive3ToDekt::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                         uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || !IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    return CGatewayChainLevel::Serve(
        *command, kClassName,
        [&] {
            // Probe-safe: without the layer below nothing is locked and nothing is served here.
            if (lowerLayer != nullptr && Lock(command))
            {
                // The lock only serves as a waiting point, so it is given back here and not held
                // while the Drive 2 level works.
                Unlock(command);
            }
            return 0;
        },
        [&] { return CGatewayDrive2ToDekt::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle); });
}

bool CGatewayDrive3ToDekt::InitErrorHandling()
{
    return StampProducer(kProducerName);
}
