#include "kmx/Command_KMX_Parameter.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/Command_KMX_CanOpen.h"

namespace
{
constexpr SCommandDefinition kCommands[] = {
    // Object access: the parameters of the CanOpen object commands under ids of this set.
    {0xB0001, "GetObject", CCommand_KMX_CanOpen::kGetObjectParameters,
     CCommand_KMX_CanOpen::kGetObjectReturnParameters},
    {0xB0002, "SetObject", CCommand_KMX_CanOpen::kSetObjectParameters,
     CCommand_KMX_CanOpen::kSetObjectReturnParameters},
    // Persistence
    {0xB0011, "Store", {}, {}},
    {0xB0012, "Restore", {}, {}},
    {0xB0013, "RestoreFactory", {}, {}},
    {0xB0021, "Store All", {}, {}},
    {0xB0022, "Restore All", {}, {}},
};
}

CCommand_KMX_Parameter::CCommand_KMX_Parameter(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_Parameter::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
