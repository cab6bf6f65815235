// CCommand_KMX_Firmware: the commands of the KMX command set 0x7, Firmware (base sector version,
// serial number, hardware information and communication clean-up), defined by id from the set's
// catalogue table.
#pragma once

#include "core/command/Command_KMX.h"

#include <cstdint>

class CCommand_KMX_Firmware : public CCommand_KMX
{
public:
    explicit CCommand_KMX_Firmware(uint32_t commandId);

    // Resets the command, gives it layer 4 and the definition of the id; false for an id that the
    // set does not know (the command stays empty, with layer 4).
    bool InitCommand(uint32_t commandId);
};
