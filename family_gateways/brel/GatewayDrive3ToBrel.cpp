/*
 * Passes commands through a brief hold of the gateway lock on their way to the Drive 2 level, and
 * stamps this level's producer name.
 */
#include "family_gateways/brel/GatewayDrive3ToBrel.h"

#include "core/layer/LayerManagerCast.h"
#include "device/DeviceCommandSetManager.h"
#include "kmx/gateways/GatewayChainLevel.h"

namespace
{
constexpr const char* kClassName = "CGatewayDrive3ToBrel";
constexpr const char* kProducerName = "GatewayDrive3ToBrel";
}

CGatewayDrive3ToBrel::CGatewayDrive3ToBrel()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive3ToBrel::Clone() const
{
    return CloneAs<CGatewayDrive3ToBrel>();
}

bool CGatewayDrive3ToBrel::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayDrive3ToBrel::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                         uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    // The null test comes first because the command is dereferenced below. A null lower layer
    // passes the cast test; one of another class does not.
    if (command == nullptr || !IsAccepted(command, lowerLayer) ||
        (lowerLayer != nullptr && LayerManagerCast<CDeviceCommandSetManager>(lowerLayer) == nullptr))
    {
        return 0;
    }
    return CGatewayChainLevel::Serve(
        *command, kClassName,
        [&] {
            // Unlock runs only after a successful Lock. The answer is 0 either way, since this
            // level serves nothing itself.
            if (Lock(command))
            {
                Unlock(command);
            }
            return 0;
        },
        [&] { return CGatewayDrive2ToBrel::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle); });
}
