#include "kmx/Command_KMX_Motion.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// Only reads: no command of the set has inputs.
constexpr SCommandDefinition kCommands[] = {
    {0x90001, "GetMovementState", {}, {{0, "targetReached", Bool}}},
    {0x90002, "GetCurrentIs", {}, {{0, "currentIs", Int16}}},
    {0x90003, "GetCurrentIsAveraged", {}, {{0, "currentIsAveraged", Int16}}},
    {0x90004, "GetPositionIs", {}, {{0, "positionIs", Int32}}},
    {0x90005, "GetVelocityIs", {}, {{0, "velocityIs", Int32}}},
    {0x90006, "GetVelocityIsAveraged", {}, {{0, "velocityIsAveraged", Int32}}},
    {0x90007, "GetCurrentIsEx", {}, {{0, "currentIs", Int32}}},
    {0x90008, "GetCurrentIsAveragedEx", {}, {{0, "currentIsAveraged", Int32}}},
};
}

CCommand_KMX_Motion::CCommand_KMX_Motion(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_Motion::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
