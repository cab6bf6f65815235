/*
 * Holds the definitions of three commands in a constant table and lets the shared catalogue
 * routine apply the row that matches an id. The exchange and the send-only frame have the same
 * first four inputs, so a layout change belongs in both rows; the send-only one has no "KeepLock"
 * and no returns.
 */
#include "protocol/Command_PS_ZeltoSerialV1.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// "Len-1" and "Crc" of the request are written back by the gateway: what it sent.
constexpr SCommandDefinition kCommands[] = {
    {CCommand_PS_ZeltoSerialV1::kProtocol,
     "Zelto Serial V1 Protocol",
     {{0, "OpCode", UInt8},
      {1, "Len-1", UInt8},
      {2, "Data", Void},
      {.index = 3, .name = "Crc", .type = UInt16, .editable = 0},
      {.index = 4, .name = "KeepLock", .type = UInt8, .visible = 0, .editable = 0}},
     {{0, "OpCode", UInt8}, {1, "Len-1", UInt8}, {2, "Data", Void}, {3, "Crc", UInt16}}},
    {CCommand_PS_ZeltoSerialV1::kSendFrame,
     "Zelto Serial V1 SendFrame",
     {{0, "OpCode", UInt8},
      {1, "Len-1", UInt8},
      {2, "Data", Void},
      {.index = 3, .name = "Crc", .type = UInt16, .editable = 0}},
     {}},
    {CCommand_PS_ZeltoSerialV1::kAbortProtocol, "Zelto Serial V1 Abort Protocol", {}, {}},
};
}

CCommand_PS_ZeltoSerialV1::CCommand_PS_ZeltoSerialV1(uint32_t commandId)
{
    // An unknown id goes unreported here; InitCommand called directly tells.
    InitCommand(commandId);
}

bool CCommand_PS_ZeltoSerialV1::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Protocol, kCommands, commandId);
}
