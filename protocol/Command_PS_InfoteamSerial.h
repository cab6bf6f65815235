// CCommand_PS_InfoteamSerial: the protocol-stack commands of the InfoteamSerial stack: a chunk
// with its answer, plain or typed (both named "Infoteam Serial Protocol"), the release of a kept
// gateway lock, a chunk alone and an answer alone.
#pragma once

#include "core/command/Command_PS.h"

#include <cstdint>

class CCommand_PS_InfoteamSerial : public CCommand_PS
{
public:
    static constexpr uint32_t kProtocol = 0x00020001;
    static constexpr uint32_t kTypedProtocol = 0x00020002;
    static constexpr uint32_t kAbortProtocol = 0x00020003;
    static constexpr uint32_t kSendChunk = 0x00020004;
    static constexpr uint32_t kReceiveData = 0x00020005;

    explicit CCommand_PS_InfoteamSerial(uint32_t commandId);

    // Resets the command, gives it layer 2 and the definition of the id; false for an id that the
    // group does not know (the command stays empty, with layer 2).
    bool InitCommand(uint32_t commandId);
};
