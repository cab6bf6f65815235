// TDcsDispatchingGateway: the ProcessCommand of a family's drive gateway (TGateway, on its family
// base TBase). A command of another layer than 4, or a lower layer other than 3 or not a DCS
// manager, is refused (0, untouched, no trace line); any other runs TGateway::DispatchCommand
// between the trace lines written under TGateway::kTraceClassName.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/layer/LayerManagerBase.h"
#include "device/DeviceCommandSetManager.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>

template <class TBase, class TGateway>
class TDcsDispatchingGateway : public TBase
{
public:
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
        const int traceFlag = command->GetTraceFlag();
        CGatewayKMXtoDCS::TraceCommandBegin(command, traceFlag, TGateway::kTraceClassName);
        const int result = static_cast<TGateway*>(this)->DispatchCommand(command, dcsManager, lowerLayerHandle,
                                                                          transactionHandle);
        CGatewayKMXtoDCS::TraceCommandEnd(command, traceFlag, TGateway::kTraceClassName);
        return result;
    }
};
