// CCommand_KMX_Parameter: the commands of the KMX command set 0xB, Parameter (object access and the
// persistence of the device's parameters), defined by id from the set's catalogue table.
#pragma once

#include "core/command/Command_KMX.h"

#include <cstdint>

class CCommand_KMX_Parameter : public CCommand_KMX
{
public:
    explicit CCommand_KMX_Parameter(uint32_t commandId);

    // Resets the command, gives it layer 4 and the definition of the id; false for an id that the
    // set does not know (the command stays empty, with layer 4).
    bool InitCommand(uint32_t commandId);
};
