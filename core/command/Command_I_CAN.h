// CCommand_I_CAN: the CAN frame commands of the interface layer (interface kind 0x1), which every
// CAN port and interface-to-driver gateway answers, defined by id from the group's table.
#pragma once

#include "core/command/Command_I.h"

#include <cstdint>

class CCommand_I_CAN : public CCommand_I
{
public:
    explicit CCommand_I_CAN(uint32_t commandId);

    // Resets the command, gives it layer 1 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 1).
    bool InitCommand(uint32_t commandId);
};
