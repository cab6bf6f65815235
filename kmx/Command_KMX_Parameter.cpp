/*
 * Maps the ids for object access and for storing or restoring parameters to command definitions,
 * and fills a command object from that table. The object commands borrow their parameter lists
 * from the CanOpen command class.
 */
#include "kmx/Command_KMX_Parameter.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::Parameter;

// A change to the CanOpen lists changes GetObject and SetObject here as well. The persistence rows
// carry neither inputs nor outputs.
constexpr SCommandDefinition kCommands[] = {
    // Object access: the parameters of the CanOpen object commands under ids of this set.
    {kGetObject, "GetObject", CCommand_KMX_CanOpen::kGetObjectParameters,
     CCommand_KMX_CanOpen::kGetObjectReturnParameters},
    {kSetObject, "SetObject", CCommand_KMX_CanOpen::kSetObjectParameters,
     CCommand_KMX_CanOpen::kSetObjectReturnParameters},
    // Persistence
    {kStore, "Store", {}, {}},
    {kRestore, "Restore", {}, {}},
    {kRestoreFactory, "RestoreFactory", {}, {}},
    {kStoreAll, "Store All", {}, {}},
    {kRestoreAll, "Restore All", {}, {}},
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
