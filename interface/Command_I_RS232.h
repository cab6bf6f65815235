// CCommand_I_RS232: the byte commands of the serial interface "RS232" (interface kind 0), which the
// RS232 port and its driver gateway answer and the serial protocol stacks send.
#pragma once

#include "core/command/Command_I.h"

#include <cstdint>

class CCommand_I_RS232 : public CCommand_I
{
public:
    static constexpr uint32_t kWriteData = 1;
    static constexpr uint32_t kReadData = 2;
    // The hidden input of "RS232 ReadData" that lets a read end once that many bytes came (0:
    // all of "nbOfBytesToRead").
    static constexpr int kReadAtLeast = 1;

    explicit CCommand_I_RS232(uint32_t commandId);

    // Resets the command, gives it layer 1 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 1).
    bool InitCommand(uint32_t commandId);
};
