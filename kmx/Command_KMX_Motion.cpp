/*
 * Defines the read commands for motion values as one constant table and fills a command object
 * from it by id. Both the constructor and InitCommand end in the same catalogue lookup. The rows
 * differ mainly in value width: GetCurrentIs returns 16 bits, GetCurrentIsEx returns 32.
 */
#include "kmx/Command_KMX_Motion.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::Motion;
using namespace ParameterType;

// Only reads: no command of the set has inputs.
constexpr SCommandDefinition kCommands[] = {
    {kGetMovementState, "GetMovementState", {}, {{0, "targetReached", Bool}}},
    {kGetCurrentIs, "GetCurrentIs", {}, {{0, "currentIs", Int16}}},
    {kGetCurrentIsAveraged, "GetCurrentIsAveraged", {}, {{0, "currentIsAveraged", Int16}}},
    {kGetPositionIs, "GetPositionIs", {}, {{0, "positionIs", Int32}}},
    {kGetVelocityIs, "GetVelocityIs", {}, {{0, "velocityIs", Int32}}},
    {kGetVelocityIsAveraged, "GetVelocityIsAveraged", {}, {{0, "velocityIsAveraged", Int32}}},
    {kGetCurrentIsEx, "GetCurrentIsEx", {}, {{0, "currentIs", Int32}}},
    {kGetCurrentIsAveragedEx, "GetCurrentIsAveragedEx", {}, {{0, "currentIsAveraged", Int32}}},
};
}

CCommand_KMX_Motion::CCommand_KMX_Motion(uint32_t commandId)
{
    // The answer is dropped here; a caller that must know whether the id exists calls InitCommand
    // itself.
    InitCommand(commandId);
}

bool CCommand_KMX_Motion::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
