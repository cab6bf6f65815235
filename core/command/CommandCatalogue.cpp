/*
 * Looks up a command id row by row and defines the command from the first match, resetting it
 * either way.
 */
#include "core/command/CommandCatalogue.h"

bool InitCommandFromCatalogue(CCommandRoot& command, int layer, CommandCatalogue catalogue, uint32_t commandId)
{
    command.Reset();
    command.SetLayer(layer);
    for (const SCommandDefinition& row : catalogue)
    {
        if (row.commandId == commandId)
        {
            command.DefineCommand(row, layer);
            return true;
        }
    }
    return false;
}
