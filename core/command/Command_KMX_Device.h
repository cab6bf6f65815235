// CCommand_KMX_Device: the commands of the KMX command set 0x4, Device (version and device
// type), defined by id from the group's catalogue table.
#pragma once

#include "core/command/Command_KMX.h"

#include <cstdint>

class CCommand_KMX_Device : public CCommand_KMX
{
public:
    explicit CCommand_KMX_Device(uint32_t commandId);

    // Resets the command, gives it layer 4 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 4).
    bool InitCommand(uint32_t commandId);
};
