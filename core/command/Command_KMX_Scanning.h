// CCommand_KMX_Scanning: the commands of the KMX command set 0xD, Scanning (device identification
// and the network settings node id, station id and transfer rate), defined by id from its table.
#pragma once

#include "core/command/Command_KMX.h"

#include <cstdint>

class CCommand_KMX_Scanning : public CCommand_KMX
{
public:
    explicit CCommand_KMX_Scanning(uint32_t commandId);

    // Resets the command, gives it layer 4 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 4).
    bool InitCommand(uint32_t commandId);
};
