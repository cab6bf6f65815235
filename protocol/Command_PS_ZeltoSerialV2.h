// CCommand_PS_ZeltoSerialV2: the protocol-stack commands of the ZeltoSerialV2 stack: one request
// and answer frame ("Zelto Serial V2 Protocol") and the release of a kept gateway lock ("Zelto
// Serial V2 Abort Protocol").
#pragma once

#include "core/command/Command_PS.h"

#include <cstdint>

class CCommand_PS_ZeltoSerialV2 : public CCommand_PS
{
public:
    static constexpr uint32_t kProtocol = 0x00030001;
    static constexpr uint32_t kAbortProtocol = 0x00030002;

    explicit CCommand_PS_ZeltoSerialV2(uint32_t commandId);

    // Resets the command, gives it layer 2 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 2).
    bool InitCommand(uint32_t commandId);
};
