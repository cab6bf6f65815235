// CTorvFamilyDrive2Level: the Drive 2 level of the Torv and Vinto gateway chains, on the family's
// drive gateway TDrive. It writes its trace lines under TClassName, runs the Drive 2 table of both
// families (CTorvDrive2Handlers) and, while the command is still Idle, hands it to the drive
// gateway. The Drive 2 table has released the gateway lock before the drive table takes it.
#pragma once

#include "core/command/CommandRoot.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/torv/TorvDrive2Handlers.h"
#include "kmx/gateways/GatewayChainLevel.h"

#include <cstdint>

class CLayerManagerBase;

template <class TDrive, const char* TClassName>
class CTorvFamilyDrive2Level : public TDrive
{
public:
    // A command of another layer than 4, or a lower layer other than 3, answers 0 without a trace.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override
    {
        if (command == nullptr || !this->IsAccepted(command, lowerLayer))
        {
            return 0;
        }
        auto* dcsManager = dynamic_cast<CDeviceCommandSetManager*>(lowerLayer);
        if (lowerLayer != nullptr && dcsManager == nullptr)
        {
            return 0;
        }
        return CGatewayChainLevel::Serve(
            *command, TClassName, [&] { return DispatchCommand(command, dcsManager, lowerLayerHandle, transactionHandle); },
            [&] { return TDrive::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle); });
    }

    // The Drive 2 table under the gateway lock (CTorvDrive2Handlers::Dispatch).
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle)
    {
        return CTorvDrive2Handlers::Dispatch(*this, command, SDcsRoute{dcsManager, dcsHandle, transactionHandle});
    }
};
