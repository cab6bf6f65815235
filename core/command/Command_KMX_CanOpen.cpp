/*
 * Gives a command object its definition from a constant table that is searched by id. The
 * constructor and InitCommand share one path: the catalogue routine resets the object, sets layer
 * 4 and applies the matching row.
 */
#include "core/command/Command_KMX_CanOpen.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::CanOpen;
using namespace ParameterType;

// Each row holds id, name, inputs and returns. Values are later addressed by the index written in
// the row, so changing an index changes what callers must use. The "timeout" of "ReadLSSFrame"
// starts as the two bytes 0A 00, from size 2 and value 10.
constexpr SCommandDefinition kCommands[] = {
    // Object dictionary
    {kGetObject, "GetObject", CCommand_KMX_CanOpen::kGetObjectParameters,
     CCommand_KMX_CanOpen::kGetObjectReturnParameters},
    {kSetObject, "SetObject", CCommand_KMX_CanOpen::kSetObjectParameters,
     CCommand_KMX_CanOpen::kSetObjectReturnParameters},
    {kRestore, "Restore", {}, {}},
    {kStore, "Store", {}, {}},
    {kRestoreFactory, "RestoreFactory", {}, {}},
    {kLoad, "Load", {}, {}},
    {kStoreAs, "StoreAs", {}, {}},
    // CAN frames and NMT
    {kRequestCANFrame, "RequestCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}}, {{0, "data", Void}}},
    {kSendCANFrame, "SendCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "data", Void}}, {}},
    {kReadCANFrame, "ReadCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "timeout", UInt32}},
     {{0, "data", Void}}},
    {kSendNMTService, "SendNMTService", {{0, "nodeIdentifier", UInt16}, {1, "commandSpecifier", UInt16}}, {}},
    // LSS
    {kSendLSSFrame, "SendLSSFrame", {{0, "data", Void}}, {{0, "errorCode", UInt32}}},
    {kReadLSSFrame, "ReadLSSFrame",
     {{.index = 0, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // Complete object
    {kGetCompleteObject, "GetCompleteObject", {{0, "objectIndex", UInt16}, {1, "nbOfBytesToRead", UInt32}},
     {{0, "data", Void}, {1, "nbOfBytesRead", UInt32}}},
};
}

// The result of InitCommand is dropped here; after an unknown id the command has an empty name and
// id 0.
CCommand_KMX_CanOpen::CCommand_KMX_CanOpen(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_CanOpen::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
