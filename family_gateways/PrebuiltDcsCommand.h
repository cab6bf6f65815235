// How the family bases run their pre-built DCS commands: inputs set in order from index 0, the
// command run through the DCS manager, returns read by index, the error info copied out.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"
#include "device/Command_DCS.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DcsRoute.h"

#include <cstdint>
#include <cstring>

namespace PrebuiltDcsCommand
{
// Bytes of an input: length bytes from data (nothing for none).
struct SBytes
{
    const void* data;
    uint32_t length;
};

template <class TValue>
void SetInputAt(CCommand_DCS& command, int index, TValue value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

inline void SetInputAt(CCommand_DCS& command, int index, SBytes bytes)
{
    command.SetParameterData(index, bytes.length != 0 ? bytes.data : nullptr, bytes.data != nullptr ? bytes.length : 0);
}

template <class TValue>
TValue GetReturn(const CCommand_DCS& command, int index)
{
    TValue value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

// What the command returned at the index, zeros after it (all zeros without such a return), in
// one pass over the buffer.
inline void CopyReturnBytes(const CCommand_DCS& command, int index, void* buffer, uint32_t length)
{
    if (buffer == nullptr || length == 0)
    {
        return;
    }
    const CReturnParameter* returned = command.GetParameterInfo()->FindReturnParameter(index);
    if (returned == nullptr)
    {
        std::memset(buffer, 0, length);
        return;
    }
    returned->GetValue(buffer, length);
}

// What a wrapper does with the returns of a command that has none it hands out.
inline void NoReturns(const CCommand_DCS&)
{
}

// Nothing without the command or the manager (0, the error info untouched); otherwise the command
// is reset, gets the inputs in order from index 0 and runs; then takeReturns reads what it returned
// and its error info is copied out.
template <class TCommand, class TReturns, class... TInputs>
int Run(TCommand* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
        CErrorInfo* errorInfo, TReturns takeReturns, const TInputs&... inputs)
{
    if (command == nullptr || dcsManager == nullptr)
    {
        return 0;
    }
    command->ResetStatus();
    int index = 0;
    (SetInputAt(*command, index++, inputs), ...);
    const int result = dcsManager->ExecuteCommand(command, dcsHandle, transactionHandle) ? 1 : 0;
    takeReturns(*command);
    if (errorInfo != nullptr)
    {
        command->GetErrorInfo(errorInfo);
    }
    return result;
}

// Run on the manager, DCS handle and transaction handle of the route.
template <class TCommand, class TReturns, class... TInputs>
int RunPrebuilt(TCommand* command, const SDcsRoute& route, CErrorInfo* errorInfo, TReturns takeReturns,
                const TInputs&... inputs)
{
    return Run(command, route.dcsManager, route.dcsHandle, route.transactionHandle, errorInfo, takeReturns, inputs...);
}
}
