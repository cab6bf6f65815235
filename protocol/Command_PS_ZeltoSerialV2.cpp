#include "protocol/Command_PS_ZeltoSerialV2.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// "Len" and "Crc" of the request are written back by the gateway: the word count and CRC it sent.
constexpr SCommandDefinition kCommands[] = {
    {CCommand_PS_ZeltoSerialV2::kProtocol,
     "Zelto Serial V2 Protocol",
     {{0, "OpCode", UInt8},
      {1, "Len", UInt8},
      {2, "Data", Void},
      {.index = 3, .name = "Crc", .type = UInt16, .editable = 0},
      {.index = 4, .name = "KeepLock", .type = UInt8, .visible = 0, .editable = 0}},
     {{0, "OpCode", UInt8}, {1, "Len", UInt8}, {2, "Data", Void}, {3, "Crc", UInt16}}},
    {CCommand_PS_ZeltoSerialV2::kAbortProtocol, "Zelto Serial V2 Abort Protocol", {}, {}},
};
}

CCommand_PS_ZeltoSerialV2::CCommand_PS_ZeltoSerialV2(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_PS_ZeltoSerialV2::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Protocol, kCommands, commandId);
}
