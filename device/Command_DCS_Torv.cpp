/*
 * Holds the Torv commands in a constant table, which serves two uses: InitCommand fills a command
 * from the row with its id, and GetCatalogue hands the whole table out. Whoever reads the
 * catalogue therefore sees the same definitions that the commands are built from. Copies are
 * assigned from their source and need no lookup.
 */
#include "device/Command_DCS_Torv.h"

namespace
{
using namespace ParameterType;

// Apart from the ids, the rows equal those of the Brel table save two: SendNMTService takes no
// nodeIdentifier, so commandSpecifier is at index 0 and not 1, and InitiateSegmentedRead has no
// hidden dataSize. Code that sets parameters by index cannot treat the two families alike.
constexpr SCommandDefinition kCommands[] = {
    // Object dictionary
    {0x80010, "ReadObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x80011, "InitiateSegmentedRead",
     {{0, "index", UInt16}, {1, "subIndex", UInt8}},
     {{0, "errorCode", UInt32}, {1, "completeSize", UInt32}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {0x80012, "SegmentedRead", {{0, "controlByte", UInt8}, {1, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {0x80013, "WriteObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {2, "data", Void},
      {.index = 3, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "dataSize", UInt32}}},
    {0x80014, "InitiateSegmentedWrite", {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}}},
    {0x80015, "SegmentedWrite", {{0, "controlByte", UInt8}, {1, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dataWritten", UInt32}}},
    {0x80016, "AbortTransfer", {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "abortCode", UInt32}}, {}},
    // Network management
    {0x80020, "SendNMTService", {{0, "commandSpecifier", UInt16}}, {}},
    // CAN frames
    {0x80030, "SendCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "data", Void}},
     {{0, "errorCode", UInt32}}},
    {0x80031, "RequestCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x80032, "ReadCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "timeout", UInt32}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // LSS frames
    {0x80040, "SendLSSFrame", {{0, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x80041, "ReadLSSFrame", {{.index = 0, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
};
}

CCommand_DCS_Torv::CCommand_DCS_Torv(uint32_t commandId)
{
    // An unknown id passes without a report, which lets CloneAs construct with 0 and assign
    // afterwards.
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Torv::Clone() const
{
    return CloneAs<CCommand_DCS_Torv>();
}

bool CCommand_DCS_Torv::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, kCommands, commandId);
}

CommandCatalogue CCommand_DCS_Torv::GetCatalogue()
{
    // The table has static storage, so a catalogue that refers to its rows stays valid after the
    // commands built from it are gone.
    return kCommands;
}
