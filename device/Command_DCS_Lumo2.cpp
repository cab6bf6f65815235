/*
 * Describes the Lumo2 commands in a constant table and fills a command from the row that matches
 * its id. Both the constructor and InitCommand read that table, so a changed row affects commands
 * made or redefined afterwards. Clone takes the source's present contents by assignment instead,
 * whatever the table says for its id.
 */
#include "device/Command_DCS_Lumo2.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// networkId is parameter 0 except in SegmentRead, SegmentWrite and the two history rows, which
// have neither networkId nor nodeId. nodeId follows at index 1 with default 1, but has no default
// in AbortSegmentedTransfer. The segment rows carry no index or subIndex either; the object is
// named in the Initiate rows. OpcsHistGetRange returns a 32-bit sizeOfHistData, while
// OpcsHistGetRangeResult takes a 16-bit one beside a 32-bit histDataOffset. A total of 100000
// therefore does not fit one request, but offset 0 with 65535 and offset 65535 with 34465 cover
// it.
constexpr SCommandDefinition kCommands[] = {
    // Object dictionary
    {0x30010, "ReadObject",
     {{0, "networkId", UInt16},
      {.index = 1, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {2, "index", UInt16},
      {3, "subIndex", UInt8}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x30011, "WriteObject",
     {{0, "networkId", UInt16},
      {.index = 1, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {2, "index", UInt16},
      {3, "subIndex", UInt8},
      {4, "data", Void}},
     {{0, "errorCode", UInt32}}},
    {0x30012, "InitiateSegmentedRead",
     {{0, "networkId", UInt16},
      {.index = 1, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {2, "index", UInt16},
      {3, "subIndex", UInt8}},
     {{0, "errorCode", UInt32}, {1, "objectLength", UInt32}}},
    {0x30013, "InitiateSegmentedWrite",
     {{0, "networkId", UInt16},
      {.index = 1, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {2, "index", UInt16},
      {3, "subIndex", UInt8},
      {4, "objectLength", UInt32}},
     {{0, "errorCode", UInt32}}},
    {0x30014, "SegmentRead",
     {{0, "controlByte", UInt8}, {.index = 1, .name = "dummyByte", .type = UInt8, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "length", UInt8}, {2, "controlByte", UInt8}, {3, "data", Void}}},
    {0x30015, "SegmentWrite", {{0, "length", UInt8}, {1, "controlByte", UInt8}, {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "lengthWritten", UInt8}, {2, "controlByte", UInt8}}},
    {0x30016, "AbortSegmentedTransfer",
     {{0, "networkId", UInt16}, {1, "nodeId", UInt8}, {2, "index", UInt16}, {3, "subIndex", UInt8},
      {4, "abortCode", UInt32}},
     {}},
    // Network management
    {0x3000E, "SendNMTService",
     {{0, "networkId", UInt16},
      {.index = 1, .name = "nodeIdentifier", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {2, "commandSpecifier", UInt8}},
     {{0, "errorCode", UInt32}}},
    // CAN frames
    {0x30020, "SendCANFrame",
     {{0, "networkId", UInt16}, {1, "cobId", UInt16}, {2, "length", UInt16}, {3, "data", Void}},
     {{0, "errorCode", UInt32}}},
    {0x30021, "RequestCANFrame", {{0, "networkId", UInt16}, {1, "cobId", UInt16}, {2, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x30022, "ReadCANFrame",
     {{0, "networkId", UInt16}, {1, "cobId", UInt16}, {2, "length", UInt16}, {3, "timeout", UInt32}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // LSS frames
    {0x30030, "SendLSSFrame", {{0, "networkId", UInt16}, {1, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x30031, "ReadLSSFrame",
     {{0, "networkId", UInt16}, {.index = 1, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // History
    {0x30040, "OpcsHistGetRange", {{0, "nbOfHistElements", UInt16}, {1, "elementIds", Void}},
     {{0, "errorCode", UInt32}, {1, "sizeOfHistData", UInt32}}},
    {0x30041, "OpcsHistGetRangeResult",
     {{0, "histDataOffset", UInt32}, {1, "sizeOfHistData", UInt16}, {2, "done", UInt8}},
     {{0, "errorCode", UInt32}, {1, "histData", Void}}},
};
}

CCommand_DCS_Lumo2::CCommand_DCS_Lumo2(uint32_t commandId)
{
    // A failed lookup is not reported from here, and the id 0 that CloneAs passes has no row, so
    // that command gets its contents from Assign alone.
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Lumo2::Clone() const
{
    return CloneAs<CCommand_DCS_Lumo2>();
}

bool CCommand_DCS_Lumo2::InitCommand(uint32_t commandId)
{
    // False means that no row has the id; 0x30016, for example, gives true and a command with five
    // parameters and no return values.
    return InitCommandFromCatalogue(*this, Layer::Device, kCommands, commandId);
}
