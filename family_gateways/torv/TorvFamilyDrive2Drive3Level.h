// CTorvFamilyDrive2Drive3Level: the Drive 2 and Drive 3 levels of the Torv and Vinto gateway
// chains, on the level below (TLower: the family's drive gateway, or its Drive 2 gateway). A level
// writes its trace lines under TClassName; the Drive 2 level (TRunsDrive2Table) runs the Drive 2
// table of both families (CTorvDrive2Handlers), the Drive 3 level serves no command and leaves the
// gateway lock alone; a command still Idle then goes to the level below. The Drive 2 table has
// released the gateway lock before the drive table takes it.
#pragma once

#include "core/command/CommandRoot.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/torv/TorvDrive2Handlers.h"
#include "kmx/gateways/GatewayChainLevel.h"

#include <cstdint>

class CLayerManagerBase;

template <class TLower, const char* TClassName, bool TRunsDrive2Table>
class CTorvFamilyDrive2Drive3Level : public TLower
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
        const SDcsRoute route{dcsManager, lowerLayerHandle, transactionHandle};
        return CGatewayChainLevel::Serve(
            *command, TClassName,
            [&] { return TRunsDrive2Table ? CTorvDrive2Handlers::Dispatch(*this, command, route) : 0; },
            [&] { return TLower::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle); });
    }
};
