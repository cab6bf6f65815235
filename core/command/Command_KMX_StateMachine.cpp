/*
 * Describes the state commands as a compile-time table and sets up a command object from the entry
 * for its id. Reading commands have one return value and no arguments; of the commands that change
 * the state, only SetDeviceState takes an argument, as the others carry their target state in the
 * id itself.
 */
#include "core/command/Command_KMX_StateMachine.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::StateMachine;
using namespace ParameterType;

// The device state is read as Int32 and written as UInt32.
constexpr SCommandDefinition kCommands[] = {
    {kGetFaultState, "GetFaultState", {}, {{0, "isInFault", Bool}}},
    {kClearFault, "ClearFault", {}, {}},
    {kGetDeviceState, "GetDeviceState", {}, {{0, "deviceState", Int32}}},
    {kSetDeviceState, "SetDeviceState", {{0, "deviceState", UInt32}}, {}},
    {kGetDisableState, "GetDisableState", {}, {{0, "disabled", Bool}}},
    {kSetDisableState, "SetDisableState", {}, {}},
    {kGetEnableState, "GetEnableState", {}, {{0, "enabled", Bool}}},
    {kSetEnableState, "SetEnableState", {}, {}},
    {kGetQuickStopState, "GetQuickStopState", {}, {{0, "isQuickStoped", Bool}}},
    {kSetQuickStopState, "SetQuickStopState", {}, {}},
    {kGetStoppingState, "GetStoppingState", {}, {{0, "isStoppingState", Bool}}},
    {kSetStoppingState, "SetStoppingState", {}, {}},
};
}

CCommand_KMX_StateMachine::CCommand_KMX_StateMachine(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_StateMachine::InitCommand(uint32_t commandId)
{
    // The table is passed whole, so a new command needs only its id constant and a row above.
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
