/*
 * Wraps the inherited command dispatch in two nested trace pairs, the outer under this class's
 * name and the inner under that of its base. A command must first pass the acceptance check, which
 * also supplies the device command set manager for the dispatch. The producer name is stamped both
 * on construction and by InitErrorHandling.
 */
#include "family_gateways/lumo/GatewayPlc2ToLumo2.h"

#include "core/command/CommandRoot.h"
#include "core/layer/LayerManagerBase.h"
#include "device/DeviceCommandSetManager.h"

namespace
{
constexpr const char* kClassName = "CGatewayPlc2ToLumo2";
constexpr const char* kInnerClassName = "CGatewayPlcToLumo2";
constexpr const char* kProducerName = "GatewayPlc2ToLumo2";
}

CGatewayPlc2ToLumo2::CGatewayPlc2ToLumo2()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayPlc2ToLumo2::Clone() const
{
    return CloneAs<CGatewayPlc2ToLumo2>();
}

bool CGatewayPlc2ToLumo2::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayPlc2ToLumo2::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                        uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    CDeviceCommandSetManager* dcsManager = nullptr;
    if (!AcceptDcsCommand(command, lowerLayer, &dcsManager))
    {
        return 0;
    }
    const int traceFlag = command->GetTraceFlag();
    TraceCommandBegin(command, traceFlag, kClassName);
    int result = 0;
    // A command that is not idle is traced by the outer pair only and gives 0 without being
    // dispatched.
    if (command->GetStatus() == CommandStatus::Idle)
    {
        const int innerFlag = command->GetTraceFlag();
        TraceCommandBegin(command, innerFlag, kInnerClassName);
        result = DispatchCommand(command, dcsManager, lowerLayerHandle, transactionHandle);
        TraceCommandEnd(command, innerFlag, kInnerClassName);
    }
    TraceCommandEnd(command, traceFlag, kClassName);
    return result;
}
