// For the Torv and Vinto gateway tests: a KMX command of any id of the drive tables, run on a
// gateway over the scripted device command set layer.
#pragma once

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/gateway/Gateway.h"
#include "kmx/Command_KMX_Configuration.h"
#include "kmx/Command_KMX_Firmware.h"
#include "kmx/Command_KMX_InputsOutputs.h"
#include "kmx/Command_KMX_Motion.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "kmx/Command_KMX_Parameter.h"
#include "tests/family_gateways/torv/VintoAndTorvScriptedDcs.h"

#include <memory>

// The command of the id's set (the high 16 bits of the id).
inline std::unique_ptr<CCommandRoot> MakeKmxCommand(uint32_t commandId)
{
    switch (commandId >> 16)
    {
    case 0x1:
        return std::make_unique<CCommand_KMX_CanOpen>(commandId);
    case 0x2:
        return std::make_unique<CCommand_KMX_Configuration>(commandId);
    case 0x4:
        return std::make_unique<CCommand_KMX_Device>(commandId);
    case 0x5:
        return std::make_unique<CCommand_KMX_ErrorHandling>(commandId);
    case 0x7:
        return std::make_unique<CCommand_KMX_Firmware>(commandId);
    case 0x8:
        return std::make_unique<CCommand_KMX_InputsOutputs>(commandId);
    case 0x9:
        return std::make_unique<CCommand_KMX_Motion>(commandId);
    case 0xA:
        return std::make_unique<CCommand_KMX_OperationMode>(commandId);
    case 0xB:
        return std::make_unique<CCommand_KMX_Parameter>(commandId);
    case 0xD:
        return std::make_unique<CCommand_KMX_Scanning>(commandId);
    default:
        return std::make_unique<CCommand_KMX_StateMachine>(commandId);
    }
}

// Executes the command with the gateway over the scripted layer, as a virtual device does.
inline int RunOnGateway(CGateway& gateway, CCommandRoot& command, CVintoAndTorvScriptedDcs& dcs)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(&dcs, CVintoAndTorvScriptedDcs::kHandle, 0);
    command.SetGateway(nullptr);
    return result;
}

template <class TValue>
void SetKmxInput(CCommandRoot& command, int index, TValue value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

template <class TValue>
TValue KmxReturn(const CCommandRoot& command, int index)
{
    TValue value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

inline uint32_t KmxErrorCode(const CCommandRoot& command)
{
    CErrorInfo errorInfo;
    command.GetErrorInfo(&errorInfo);
    return errorInfo.GetErrorCode();
}
