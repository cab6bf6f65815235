// CCommand_KMX_StateMachine: the commands of the KMX command set 0xE, StateMachine (device state,
// fault, enable, disable, quick stop and stopping states), defined by id from the group's table.
#pragma once

#include "core/command/Command_KMX.h"

#include <cstdint>

class CCommand_KMX_StateMachine : public CCommand_KMX
{
public:
    explicit CCommand_KMX_StateMachine(uint32_t commandId);

    // Resets the command, gives it layer 4 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 4).
    bool InitCommand(uint32_t commandId);
};
