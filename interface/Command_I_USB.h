// CCommand_I_USB: the commands of the interface "USB" (interface kind 2): the byte transfers, which
// the USB ports and their driver gateways answer, and the rescan and driver reload of the FTDI
// route.
#pragma once

#include "core/command/Command_I.h"

#include <cstdint>

class CCommand_I_USB : public CCommand_I
{
public:
    static constexpr uint32_t kWriteData = 0x00020001;
    static constexpr uint32_t kReadData = 0x00020002;
    static constexpr uint32_t kRescan = 0x00020010;
    static constexpr uint32_t kReload = 0x00020011;
    // The hidden input of "USB ReadData" that lets a read end once that many bytes came (0: all
    // of "nbOfBytesToRead").
    static constexpr int kReadAtLeast = 1;

    explicit CCommand_I_USB(uint32_t commandId);

    // Resets the command, gives it layer 1 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 1).
    bool InitCommand(uint32_t commandId);
};
