// The USB commands the gateway tests of the device-node drivers run on a port, and the request
// frame that the simulated Kora4 answers (an error answer, for its zero fields).
#pragma once

#include "interface/Command_I_USB.h"
#include "interface/PortBase.h"
#include "protocol/ZeltoSerialV2Frame.h"

#include <cstdint>
#include <vector>

namespace usbnode
{
using Bytes = std::vector<uint8_t>;

inline Bytes RequestFrame()
{
    CZeltoSerialV2Frame frame;
    uint8_t len = 0;
    uint16_t crc = 0;
    Bytes data(4, 0);
    frame.Build(0x60, &len, &data, &crc);
    return frame.GetBytes();
}

// "USB WriteData": the command's answer, its error code and the count written.
inline bool Write(CPortBase& port, const Bytes& bytes, uint32_t* code = nullptr, uint32_t* written = nullptr)
{
    CCommand_I_USB command(CCommand_I_USB::kWriteData);
    command.SetParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    const bool result = port.ExecuteCommand(&command, 0);
    if (written != nullptr)
    {
        command.GetReturnParameterData(0, written, sizeof(*written));
    }
    if (code != nullptr)
    {
        *code = 0;
        command.GetErrorCode(code);
    }
    return result;
}

// "USB ReadData" (with an at-least count when one is given): the command's answer, the bytes read
// and its error code.
inline bool Read(CPortBase& port, uint32_t count, Bytes& bytes, uint32_t* code = nullptr, uint32_t atLeast = 0)
{
    CCommand_I_USB command(CCommand_I_USB::kReadData);
    command.SetParameterData(0, &count, sizeof(count));
    command.SetParameterData(CCommand_I_USB::kReadAtLeast, &atLeast, sizeof(atLeast));
    const bool result = port.ExecuteCommand(&command, 0);
    bytes.assign(command.GetReturnParameterLength(0), 0);
    command.GetReturnParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (code != nullptr)
    {
        *code = 0;
        command.GetErrorCode(code);
    }
    return result;
}
} // namespace usbnode
