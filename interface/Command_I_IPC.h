// CCommand_I_IPC: the byte commands of the interface "IPC" (interface kind 6), the named pipe to the
// device simulator.
#pragma once

#include "core/command/Command_I.h"

#include <cstdint>

class CCommand_I_IPC : public CCommand_I
{
public:
    static constexpr uint32_t kWriteData = 0x00060001;
    static constexpr uint32_t kReadData = 0x00060002;

    explicit CCommand_I_IPC(uint32_t commandId);

    // Resets the command, gives it layer 1 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 1).
    bool InitCommand(uint32_t commandId);
};
