// CCommand_I_TwinCAT: the frame commands of the TwinCAT ADS interface (interface kind 5), addressed by
// AMS port, index and subindex.
#pragma once

#include "core/command/Command_I.h"

#include <cstdint>

class CCommand_I_TwinCAT : public CCommand_I
{
public:
    static constexpr uint32_t kWriteFrame = 0x00050001;
    static constexpr uint32_t kReadFrame = 0x00050002;

    explicit CCommand_I_TwinCAT(uint32_t commandId);

    // Resets the command, gives it layer 1 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 1).
    bool InitCommand(uint32_t commandId);
};
