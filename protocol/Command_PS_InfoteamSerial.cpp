/*
 * Describes the five commands of this stack in one constant table of id, name, inputs and returns,
 * from which InitCommand has the shared catalogue routine pick the row for an id. The plain
 * exchange shares its lists with the chunk-only and the answer-only command, so a change to kChunk
 * or kAnswer alters two commands at once.
 */
#include "protocol/Command_PS_InfoteamSerial.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// The chunk header fields; "Checksum" is written back by the gateway (the checksum it sent).
constexpr std::initializer_list<SParameterDefinition> kChunk = {
    {0, "PackageSize", UInt32}, {1, "ChunkSize", UInt16}, {2, "LastChunkFlag", UInt8},
    {3, "Checksum", UInt32},    {4, "Data", Void},
};

constexpr std::initializer_list<SParameterDefinition> kAnswer = {
    {0, "PackageSize", UInt32},
    {1, "Checksum", UInt32},
    {2, "Data", Void},
};

// The typed row spells out its own lists: "PackageType" and "OpCode" stand before "Data", which
// moves from index 4 to 6 in the inputs and, behind "PackageType" alone, from 2 to 3 in the
// returns.
constexpr SCommandDefinition kCommands[] = {
    {CCommand_PS_InfoteamSerial::kProtocol, "Infoteam Serial Protocol", kChunk, kAnswer},
    {CCommand_PS_InfoteamSerial::kTypedProtocol,
     "Infoteam Serial Protocol",
     {{0, "PackageSize", UInt32},
      {1, "ChunkSize", UInt16},
      {2, "LastChunkFlag", UInt8},
      {3, "Checksum", UInt32},
      {4, "PackageType", UInt8},
      {5, "OpCode", UInt8},
      {6, "Data", Void},
      {.index = 7, .name = "KeepLock", .type = UInt8, .visible = 0, .editable = 0}},
     {{0, "PackageSize", UInt32}, {1, "Checksum", UInt32}, {2, "PackageType", UInt8}, {3, "Data", Void}}},
    {CCommand_PS_InfoteamSerial::kAbortProtocol, "Infoteam Serial Abort Protocol", {}, {}},
    {CCommand_PS_InfoteamSerial::kSendChunk, "Infoteam Serial Protocol SendChunk", kChunk, {}},
    {CCommand_PS_InfoteamSerial::kReceiveData, "Infoteam Serial Protocol ReceiveData", {}, kAnswer},
};
}

CCommand_PS_InfoteamSerial::CCommand_PS_InfoteamSerial(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_PS_InfoteamSerial::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Protocol, kCommands, commandId);
}
