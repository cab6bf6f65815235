#include "core/command/Command_KMX_ErrorHandling.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    {0x50001, "ResetDevice", {{0, "waitForReboot", Bool}, {1, "rebootTimeout", UInt32}}, {}},
    {0x50002, "WaitForReboot", {{0, "rebootTimeout", UInt32}}, {}},
    {0x50011, "ClearDeviceErrors", {}, {}},
    {0x50012, "GetNbOfDeviceErrors", {}, {{0, "nbOfDeviceError", UInt8}}},
    {0x50013, "GetDeviceErrorCode", {{0, "errorNumber", UInt8}}, {{0, "deviceErrorCode", UInt32}}},
    {0x50021, "GotoSafeState", {}, {}},
};
}

CCommand_KMX_ErrorHandling::CCommand_KMX_ErrorHandling(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_ErrorHandling::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
