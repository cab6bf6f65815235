// CCommand_I_Socket: the frame commands of the socket interface (interface kind 4), which carry EtherCAT
// frames in UDP datagrams through a network adapter.
#pragma once

#include "core/command/Command_I.h"

#include <cstdint>

class CCommand_I_Socket : public CCommand_I
{
public:
    static constexpr uint32_t kWriteFrame = 0x00040001;
    static constexpr uint32_t kReadFrame = 0x00040002;

    explicit CCommand_I_Socket(uint32_t commandId);

    // Resets the command, gives it layer 1 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 1).
    bool InitCommand(uint32_t commandId);
};
