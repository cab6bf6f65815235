/*
 * Keeps the Prax object dictionary commands in a constant table and fills a command from it by id.
 * InitCommand checks that the id exists before it touches the command, so a failed call keeps the
 * old definition. The constructor therefore has to bring the command into a defined state before
 * it calls InitCommand.
 */
#include "device/Command_DCS_Prax.h"

#include "core/command/CommandCatalogue.h"

#include <algorithm>

namespace
{
using namespace ParameterType;

// nodeId defaults to 1 wherever it occurs, and only AbortSegmentedTransfer hides it. The segment
// rows have no nodeId, index or subIndex; these are given in the Initiate rows.
constexpr SCommandDefinition kCommands[] = {
    {0x40010, "ReadObject",
     {{.index = 0, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {.index = 3, .name = "objectLength", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x40011, "WriteObject",
     {{.index = 0, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {3, "data", Void},
      {.index = 4, .name = "objectLength", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}}},
    {0x40012, "InitiateSegmentedRead",
     {{.index = 0, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt8}},
     {{0, "errorCode", UInt32}, {1, "objectDataLength", UInt32}}},
    {0x40013, "InitiateSegmentedWrite",
     {{.index = 0, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {3, "objectLength", UInt32}},
     {{0, "errorCode", UInt32}}},
    {0x40014, "SegmentRead", {{0, "controlByte", UInt8}, {1, "dummyByte", UInt8}},
     {{0, "errorCode", UInt32},
      {1, "length", UInt8},
      {2, "controlByte", UInt8},
      {3, "data", Void},
      {4, "dummyByte", UInt8}}},
    {0x40015, "SegmentWrite",
     {{0, "length", UInt8}, {1, "controlByte", UInt8}, {2, "data", Void}, {3, "dummyByte", UInt8}},
     {{0, "errorCode", UInt32}, {1, "lengthWritten", UInt8}, {2, "controlByte", UInt8}}},
    {0x40016, "AbortSegmentedTransfer",
     {{.index = 0, .name = "nodeId", .type = UInt8, .visible = 0, .editable = 0, .defaultSize = 1, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {3, "abortCode", UInt32}},
     {}},
};
}

CCommand_DCS_Prax::CCommand_DCS_Prax(uint32_t commandId)
{
    // InitCommand does nothing for an unknown id, so without this reset a command built with the 0
    // of CloneAs would not get the Device layer here.
    ResetCommand();
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Prax::Clone() const
{
    return CloneAs<CCommand_DCS_Prax>();
}

bool CCommand_DCS_Prax::InitCommand(uint32_t commandId)
{
    // An unknown id leaves the command as it is. A known one replaces the whole definition: a
    // definition laid over the previous one would keep that one's parameters at the indices
    // beyond the new definition's.
    const bool known = std::any_of(std::begin(kCommands), std::end(kCommands),
                                   [commandId](const SCommandDefinition& row) { return row.commandId == commandId; });
    // The order of the two operands keeps the catalogue call from running for an unknown id. A
    // command that holds WriteObject, with indices 0 to 4, stays WriteObject after a failed call;
    // after a call with 0x40014 it has just the indices 0 and 1 of SegmentRead.
    return known && InitCommandFromCatalogue(*this, Layer::Device, kCommands, commandId);
}
