/*
 * Each call builds one CAN command, sets its parameters by index and runs it through the interface
 * manager on a port handle. The outcome is then read from the command itself, so the result of
 * ExecuteCommand is not used.
 */
#include "tests/drivers/can/CanFrames.h"

uint32_t TransmitCan(CInterfaceManager& manager, uint32_t handle, uint32_t cobId, bool rtr, uint8_t dlc,
                     const std::vector<uint8_t>& data, bool extended)
{
    CCommand_I_CAN command(extended ? 0x10004 : 0x10001);
    const uint8_t remote = rtr ? 1 : 0;
    command.SetParameterData(0, &cobId, sizeof(cobId));
    command.SetParameterData(1, &remote, sizeof(remote));
    command.SetParameterData(2, &dlc, sizeof(dlc));
    command.SetParameterData(3, data.data(), static_cast<uint32_t>(data.size()));
    manager.ExecuteCommand(&command, handle, 0);
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

SCanAnswer ReceiveCan(CInterfaceManager& manager, uint32_t handle, bool extended, const uint32_t* cobIdFilter,
                      bool rtrFilter, uint32_t timeout)
{
    // A filter moves the id up by one and extended by three: both together give 0x10003 + 3 =
    // 0x10006.
    const uint32_t id = (cobIdFilter != nullptr ? 0x10003 : 0x10002) + (extended ? 3 : 0);
    CCommand_I_CAN command(id);
    command.SetTimeout(timeout);
    // Without an identifier to match, no parameter is set and rtrFilter has no effect.
    if (cobIdFilter != nullptr)
    {
        const uint8_t remote = rtrFilter ? 1 : 0;
        command.SetParameterData(0, cobIdFilter, sizeof(*cobIdFilter));
        command.SetParameterData(1, &remote, sizeof(remote));
    }
    manager.ExecuteCommand(&command, handle, 0);
    SCanAnswer answer;
    answer.status = command.GetStatus();
    command.GetErrorCode(&answer.code);
    command.GetReturnParameterData(0, &answer.cobId, sizeof(answer.cobId));
    command.GetReturnParameterData(1, &answer.rtr, sizeof(answer.rtr));
    command.GetReturnParameterData(2, &answer.dlc, sizeof(answer.dlc));
    // The buffer must get its size before the copy; an answer without data leaves it empty.
    answer.data.resize(command.GetReturnParameterLength(3));
    command.GetReturnParameterData(3, answer.data.data(), static_cast<uint32_t>(answer.data.size()));
    return answer;
}
