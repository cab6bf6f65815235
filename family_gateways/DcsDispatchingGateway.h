// TDcsDispatchingGateway: the ProcessCommand of a family's gateway (TGateway, on TBase) that runs
// its own table through TGateway::DispatchCommand. A command of another layer than 4, or a lower
// layer other than 3 or not a DCS manager, is refused (0, untouched, no trace line). Any other
// runs the table between the trace lines written under TGateway::kTraceClassName; a level of a
// gateway chain (TDispatch Chained) then hands a command still Idle to the level below, TBase.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/layer/LayerManagerBase.h"
#include "core/layer/LayerManagerCast.h"
#include "device/DeviceCommandSetManager.h"
#include "kmx/gateways/GatewayChainLevel.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>

enum class EDcsDispatch
{
    // TBase serves no command of its own.
    Alone,
    // TBase is the level below in the gateway chain.
    Chained,
};

template <class TBase, class TGateway, EDcsDispatch TDispatch = EDcsDispatch::Alone>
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
        auto* dcsManager = LayerManagerCast<CDeviceCommandSetManager>(lowerLayer);
        if (lowerLayer != nullptr && dcsManager == nullptr)
        {
            return 0;
        }
        const auto ownTable = [&] {
            return static_cast<TGateway*>(this)->DispatchCommand(command, dcsManager, lowerLayerHandle,
                                                                 transactionHandle);
        };
        if constexpr (TDispatch == EDcsDispatch::Chained)
        {
            return CGatewayChainLevel::Serve(*command, TGateway::kTraceClassName, ownTable, [&] {
                return TBase::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle);
            });
        }
        else
        {
            const int traceFlag = command->GetTraceFlag();
            CGatewayKMXtoDCS::TraceCommandBegin(command, traceFlag, TGateway::kTraceClassName);
            const int result = ownTable();
            CGatewayKMXtoDCS::TraceCommandEnd(command, traceFlag, TGateway::kTraceClassName);
            return result;
        }
    }
};
