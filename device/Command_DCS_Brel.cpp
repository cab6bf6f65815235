/*
 * Holds the Brel commands as a constant table and turns an id into a filled command by lookup in
 * it. Construction and later redefinition both go through InitCommand, so the table alone decides
 * what a command looks like. Copying starts from an empty command and assigns the source to it, so
 * it does not look up the source's id.
 */
#include "device/Command_DCS_Brel.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// In a row the id and name come first, then the parameters, then the return values, and both lists
// count their indices from 0 without a gap. dataSize is hidden and not editable in ReadObject,
// InitiateSegmentedRead and WriteObject, but an ordinary parameter in SegmentedRead and
// InitiateSegmentedWrite. AbortTransfer and SendNMTService have an empty return list, so code that
// handles them must not expect an errorCode.
constexpr SCommandDefinition kCommands[] = {
    // Object dictionary
    {0x90010, "ReadObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x90011, "InitiateSegmentedRead",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "completeSize", UInt32}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {0x90012, "SegmentedRead", {{0, "controlByte", UInt8}, {1, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {0x90013, "WriteObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {2, "data", Void},
      {.index = 3, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "dataSize", UInt32}}},
    {0x90014, "InitiateSegmentedWrite", {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}}},
    {0x90015, "SegmentedWrite", {{0, "controlByte", UInt8}, {1, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dataWritten", UInt32}}},
    {0x90016, "AbortTransfer", {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "abortCode", UInt32}}, {}},
    // Network management
    {0x90020, "SendNMTService", {{0, "nodeIdentifier", UInt16}, {1, "commandSpecifier", UInt16}}, {}},
    // CAN frames
    {0x90030, "SendCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "data", Void}},
     {{0, "errorCode", UInt32}}},
    {0x90031, "RequestCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x90032, "ReadCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "timeout", UInt32}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // LSS frames
    {0x90040, "SendLSSFrame", {{0, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x90041, "ReadLSSFrame", {{.index = 0, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
};
}

CCommand_DCS_Brel::CCommand_DCS_Brel(uint32_t commandId)
{
    // The result is dropped, so a caller that needs to know whether the id exists must call
    // InitCommand itself.
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Brel::Clone() const
{
    return CloneAs<CCommand_DCS_Brel>();
}

bool CCommand_DCS_Brel::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, kCommands, commandId);
}
