#include "device/Command_DCS_Kora2.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    // Network management
    {0x2000E, "SendNMTService",
     {{.index = 0, .name = "nodeIdentifier", .type = UInt16, .defaultSize = 2, .defaultValue = 1},
      {1, "commandSpecifier", UInt16}},
     {}},
    // Object dictionary
    {0x20010, "ReadObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {.index = 3, .name = "objectLength", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x20011, "WriteObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {3, "data", Void},
      {.index = 4, .name = "objectLength", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}}},
    {0x20012, "InitiateSegmentedRead",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1}},
     {{0, "errorCode", UInt32}}},
    {0x20013, "InitiateSegmentedWrite",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {3, "objectLength", UInt32}},
     {{0, "errorCode", UInt32}}},
    {0x20014, "SegmentRead",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "controlByte", UInt8},
      {2, "dummyByte", UInt8}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "data", Void}}},
    {0x20015, "SegmentWrite",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "controlByte", UInt8},
      {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dummyByte", UInt8}}},
    {0x20016, "AbortSegmentedTransfer",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {3, "abortCode", UInt32}},
     {}},
    // CAN frames
    {0x20020, "SendCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "data", Void}},
     {{0, "errorCode", UInt32}}},
    {0x20021, "RequestCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x20022, "ReadCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "timeout", UInt32}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // LSS frames
    {0x20030, "SendLSSFrame", {{0, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x20031, "ReadLSSFrame", {{.index = 0, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
};
}

CCommand_DCS_Kora2::CCommand_DCS_Kora2(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Kora2::Clone() const
{
    return CloneAs<CCommand_DCS_Kora2>();
}

bool CCommand_DCS_Kora2::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, kCommands, commandId);
}
