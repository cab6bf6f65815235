#include "core/command/Command_KMX_CanOpen.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    // Object dictionary
    {0x10001, "GetObject", CCommand_KMX_CanOpen::kGetObjectParameters,
     CCommand_KMX_CanOpen::kGetObjectReturnParameters},
    {0x10002, "SetObject", CCommand_KMX_CanOpen::kSetObjectParameters,
     CCommand_KMX_CanOpen::kSetObjectReturnParameters},
    {0x10003, "Restore", {}, {}},
    {0x10004, "Store", {}, {}},
    {0x10005, "RestoreFactory", {}, {}},
    {0x10006, "Load", {}, {}},
    {0x10007, "StoreAs", {}, {}},
    // CAN frames and NMT
    {0x10011, "RequestCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}}, {{0, "data", Void}}},
    {0x10012, "SendCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "data", Void}}, {}},
    {0x10013, "ReadCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "timeout", UInt32}},
     {{0, "data", Void}}},
    {0x10014, "SendNMTService", {{0, "nodeIdentifier", UInt16}, {1, "commandSpecifier", UInt16}}, {}},
    // LSS
    {0x10021, "SendLSSFrame", {{0, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x10022, "ReadLSSFrame", {{.index = 0, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // Complete object
    {0x10031, "GetCompleteObject", {{0, "objectIndex", UInt16}, {1, "nbOfBytesToRead", UInt32}},
     {{0, "data", Void}, {1, "nbOfBytesRead", UInt32}}},
};
}

CCommand_KMX_CanOpen::CCommand_KMX_CanOpen(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_CanOpen::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
