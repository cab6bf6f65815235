// CDrive3ChainFront: the common part of the Controller and Axis gateways of a device family whose
// Controller and Axis levels add no command of their own. Such a gateway takes a command only
// while it is Idle and then serves it exactly as the family's Drive 3 gateway does; no trace
// line names the Controller or Axis class.
#pragma once

#include "core/command/CommandRoot.h"

#include <cstdint>

class CLayerManagerBase;

template <class TDrive3>
class CDrive3ChainFront : public TDrive3
{
public:
    // 0, the command untouched: no command, a command of another layer than 4, a lower layer
    // other than 3, or a command that is no longer Idle.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override
    {
        if (command == nullptr || !this->IsAccepted(command, lowerLayer) ||
            command->GetStatus() != CommandStatus::Idle)
        {
            return 0;
        }
        return TDrive3::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle);
    }
};
