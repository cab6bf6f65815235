/*
 * Passes each accepted command on to the drive gateway inside its own pair of trace lines, without
 * serving any id itself.
 */
#include "family_gateways/soriv/GatewayDrive2ToSoriv.h"

#include "core/command/CommandRoot.h"
#include "kmx/gateways/GatewayChainLevel.h"

namespace
{
constexpr const char* kClassName = "CGatewayDrive2ToSoriv";
constexpr const char* kProducerName = "GatewayDrive2ToSoriv";
}

CGatewayDrive2ToSoriv::CGatewayDrive2ToSoriv()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive2ToSoriv::Clone() const
{
    return CloneAs<CGatewayDrive2ToSoriv>();
}

bool CGatewayDrive2ToSoriv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayDrive2ToSoriv::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                          uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    // The null test comes first, since the command is dereferenced below.
    if (command == nullptr || !IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    // The first callback stands for this level's own commands and has none to serve; the second
    // continues down the chain.
    return CGatewayChainLevel::Serve(
        *command, kClassName, [] { return 0; },
        [&] {
            // The qualified name bypasses virtual dispatch; a plain call would land in the most
            // derived override again and recurse.
            return CGatewayDriveToSoriv::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle);
        });
}
