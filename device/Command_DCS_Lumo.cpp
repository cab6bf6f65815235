/*
 * Keeps the Lumo commands in a constant table and fills a command from the row that has its id.
 * The constructor and InitCommand share this one path, and a row added to the table is available
 * to both without further code. A copy is made by assignment onto an empty command of the same
 * class, not by a second lookup.
 */
#include "device/Command_DCS_Lumo.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// Rows are grouped by purpose and not sorted: 0x1000E stands after 0x10016, so the table cannot be
// searched as an ordered one. portNumber is parameter 0 except in AbortSegmentedTransfer, which
// starts with a hidden 16-bit nodeId, and in Login, Logout and SetState. The errorCode is 32 bits
// wide, but 8 bits in those last three, and the abort returns nothing. A defaultSize is the byte
// width of its type: maxReceiveSize defaults to 257, which is 0x101 and needs the 2 bytes of a
// UInt16.
constexpr SCommandDefinition kCommands[] = {
    // Object dictionary
    {0x10010, "ReadObject",
     {{0, "portNumber", UInt8},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {.index = 3, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x10011, "WriteObject",
     {{0, "portNumber", UInt8},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {.index = 3, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {4, "data", Void}},
     {{0, "errorCode", UInt32}}},
    {0x10012, "InitiateSegmentedRead",
     {{0, "portNumber", UInt8},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {.index = 3, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1}},
     {{0, "errorCode", UInt32}, {1, "objectLength", UInt32}}},
    {0x10013, "InitiateSegmentedWrite",
     {{0, "portNumber", UInt8},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {.index = 3, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {4, "objectLength", UInt32}},
     {{0, "errorCode", UInt32}}},
    {0x10014, "SegmentRead", {{0, "portNumber", UInt8}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "data", Void}}},
    {0x10015, "SegmentWrite", {{0, "portNumber", UInt8}, {1, "controlByte", UInt8}, {2, "data", Void}},
     {{0, "errorCode", UInt32}}},
    {0x10016, "AbortSegmentedTransfer",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {3, "abortCode", UInt32}},
     {}},
    // Network management
    {0x1000E, "SendNMTService",
     {{0, "portNumber", UInt8},
      {.index = 1, .name = "nodeIdentifier", .type = UInt16, .defaultSize = 2, .defaultValue = 1},
      {2, "commandSpecifier", UInt16}},
     {{0, "errorCode", UInt32}}},
    // CAN frames
    {0x10020, "SendCANFrame",
     {{0, "portNumber", UInt8}, {1, "cobId", UInt16}, {2, "length", UInt16}, {3, "data", Void}},
     {{0, "errorCode", UInt32}}},
    {0x10021, "RequestCANFrame", {{0, "portNumber", UInt8}, {1, "cobId", UInt16}, {2, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x10022, "ReadCANFrame",
     {{0, "portNumber", UInt8}, {1, "cobId", UInt16}, {2, "length", UInt16}, {3, "timeout", UInt32}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // LSS frames
    {0x10030, "SendLSSFrame", {{0, "portNumber", UInt8}, {1, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x10031, "ReadLSSFrame",
     {{0, "portNumber", UInt8}, {.index = 1, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // Device control
    {0x10040, "Login", {{.index = 0, .name = "maxReceiveSize", .type = UInt16, .defaultSize = 2, .defaultValue = 257}},
     {{0, "errorCode", UInt8}}},
    {0x10041, "Logout", {}, {{0, "errorCode", UInt8}}},
    {0x10042, "SetState", {{0, "runCommand", UInt8}}, {{0, "errorCode", UInt8}}},
};
}

CCommand_DCS_Lumo::CCommand_DCS_Lumo(uint32_t commandId)
{
    // An id without a row is not reported here; CloneAs relies on that when it constructs with 0,
    // an id the table does not have.
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Lumo::Clone() const
{
    // The class named here is the class of the copy, so a class derived from this one needs a
    // Clone of its own.
    return CloneAs<CCommand_DCS_Lumo>();
}

bool CCommand_DCS_Lumo::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, kCommands, commandId);
}
