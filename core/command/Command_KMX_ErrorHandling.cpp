/*
 * Describes the reset, reboot, device error and safe state commands in one compile-time table,
 * from which InitCommand gives a command object the parameters and return values of its id.
 */
#include "core/command/Command_KMX_ErrorHandling.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::ErrorHandling;
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    {kResetDevice, "ResetDevice", {{0, "waitForReboot", Bool}, {1, "rebootTimeout", UInt32}}, {}},
    {kWaitForReboot, "WaitForReboot", {{0, "rebootTimeout", UInt32}}, {}},
    {kClearDeviceErrors, "ClearDeviceErrors", {}, {}},
    {kGetNbOfDeviceErrors, "GetNbOfDeviceErrors", {}, {{0, "nbOfDeviceError", UInt8}}},
    {kGetDeviceErrorCode, "GetDeviceErrorCode", {{0, "errorNumber", UInt8}}, {{0, "deviceErrorCode", UInt32}}},
    {kGotoSafeState, "GotoSafeState", {}, {}},
};
}

CCommand_KMX_ErrorHandling::CCommand_KMX_ErrorHandling(uint32_t commandId)
{
    // The result is dropped here, so a caller that must know whether the id was found has to call
    // InitCommand itself.
    InitCommand(commandId);
}

bool CCommand_KMX_ErrorHandling::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
