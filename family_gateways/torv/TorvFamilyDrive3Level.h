// CTorvFamilyDrive3Level: the Drive 3 level of the Torv and Vinto gateway chains, on the family's
// Drive 2 gateway TDrive2. It serves no command and leaves the gateway lock alone: it writes its
// trace lines under TClassName around the Drive 2 and drive levels.
#pragma once

#include "core/command/CommandRoot.h"
#include "kmx/gateways/GatewayChainLevel.h"

#include <cstdint>

class CLayerManagerBase;

template <class TDrive2, const char* TClassName>
class CTorvFamilyDrive3Level : public TDrive2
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
        return CGatewayChainLevel::Serve(
            *command, TClassName, [] { return 0; },
            [&] { return TDrive2::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle); });
    }
};
