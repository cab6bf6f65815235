#include "core/command/Command_KMX_StateMachine.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// The device state is read as Int32 and written as UInt32.
constexpr SCommandDefinition kCommands[] = {
    {0xE0001, "GetFaultState", {}, {{0, "isInFault", Bool}}},
    {0xE0002, "ClearFault", {}, {}},
    {0xE0003, "GetDeviceState", {}, {{0, "deviceState", Int32}}},
    {0xE0004, "SetDeviceState", {{0, "deviceState", UInt32}}, {}},
    {0xE0005, "GetDisableState", {}, {{0, "disabled", Bool}}},
    {0xE0006, "SetDisableState", {}, {}},
    {0xE0007, "GetEnableState", {}, {{0, "enabled", Bool}}},
    {0xE0008, "SetEnableState", {}, {}},
    {0xE0009, "GetQuickStopState", {}, {{0, "isQuickStoped", Bool}}},
    {0xE000A, "SetQuickStopState", {}, {}},
    {0xE0011, "GetStoppingState", {}, {{0, "isStoppingState", Bool}}},
    {0xE0012, "SetStoppingState", {}, {}},
};
}

CCommand_KMX_StateMachine::CCommand_KMX_StateMachine(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_StateMachine::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
