#include "device/Command_DCS_Kora.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    // Serial object transfer
    {0x0000A, "ReadODObject",
     {{.index = 0, .name = "nodeId", .type = UInt16, .defaultSize = 2, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt16},
      {.index = 3, .name = "nbOfBytesToRead", .type = UInt16, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt16}, {1, "segmentedRead", UInt16}, {2, "nbOfBytesRead", UInt16}, {3, "data", Void}}},
    {0x0000B, "ReadODObjectNextSegment",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {.index = 1, .name = "nbOfBytesToRead", .type = UInt16, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt16}, {1, "segmentedRead", UInt16}, {2, "nbOfBytesRead", UInt16}, {3, "data", Void}}},
    {0x0000C, "WriteODObject",
     {{.index = 0, .name = "nodeId", .type = UInt16, .defaultSize = 2, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt16},
      {3, "nbOfBytesToWrite", UInt16},
      {4, "segmentByteLength", UInt16},
      {5, "data", Void},
      {.index = 6, .name = "signedDataType", .type = Int32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt16}, {1, "segmentedWrite", UInt16}, {2, "nbOfBytesWritten", UInt16}}},
    {0x0000D, "WriteODObjectNextSegment",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "nbOfBytesToWrite", UInt16},
      {2, "data", Void},
      {.index = 3, .name = "signedDataType", .type = Int32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt16}, {1, "segmentedWrite", UInt16}, {2, "nbOfBytesWritten", UInt16}}},
    // Network management
    {0x0000E, "SendNMTService",
     {{.index = 0, .name = "nodeIdentifier", .type = UInt16, .defaultSize = 2, .defaultValue = 1},
      {1, "commandSpecifier", UInt16}},
     {}},
    // Object dictionary
    {0x00010, "ReadObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {.index = 3, .name = "objectLength", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x00011, "WriteObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {3, "data", Void},
      {.index = 4, .name = "objectLength", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}}},
    {0x00012, "InitiateSegmentedRead",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1}},
     {{0, "errorCode", UInt32}}},
    {0x00013, "InitiateSegmentedWrite",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {3, "objectLength", UInt32}},
     {{0, "errorCode", UInt32}}},
    {0x00014, "SegmentRead",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "controlByte", UInt8},
      {2, "dummyByte", UInt8}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "data", Void}}},
    {0x00015, "SegmentWrite",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "controlByte", UInt8},
      {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dummyByte", UInt8}}},
    {0x00016, "AbortSegmentedTransfer",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {3, "abortCode", UInt32}},
     {}},
    // CAN frames
    {0x00020, "SendCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "data", Void}}, {}},
    {0x00021, "RequestCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x00022, "ReadCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "timeout", UInt32}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // LSS frames
    {0x00030, "SendLSSFrame", {{0, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x00031, "ReadLSSFrame", {{.index = 0, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
};
}

CCommand_DCS_Kora::CCommand_DCS_Kora(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Kora::Clone() const
{
    return CloneAs<CCommand_DCS_Kora>();
}

bool CCommand_DCS_Kora::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, kCommands, commandId);
}
