// CCommand_PS_ZeltoSerialV1: the protocol-stack commands of the ZeltoSerialV1 stack: a request
// with its answer ("Zelto Serial V1 Protocol"), a request without answer ("Zelto Serial V1
// SendFrame") and the release of a kept gateway lock ("Zelto Serial V1 Abort Protocol").
#pragma once

#include "core/command/Command_PS.h"

#include <cstdint>

class CCommand_PS_ZeltoSerialV1 : public CCommand_PS
{
public:
    static constexpr uint32_t kProtocol = 0x00010001;
    static constexpr uint32_t kSendFrame = 0x00010002;
    static constexpr uint32_t kAbortProtocol = 0x00010003;

    explicit CCommand_PS_ZeltoSerialV1(uint32_t commandId);

    // Resets the command, gives it layer 2 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 2).
    bool InitCommand(uint32_t commandId);
};
