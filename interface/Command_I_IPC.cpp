/*
 * Keeps the definitions of the pipe's write and read commands in one constant table and fills a
 * command object from the entry whose id matches; construction and later re-initialisation share
 * that lookup.
 */
#include "interface/Command_I_IPC.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    {0x00060001, "IPC WriteData", {{0, "data", Void}},
     {{.index = 0, .name = "nbOfBytesWritten", .type = UInt32, .visible = 0}}},
    {0x00060002, "IPC ReadData",
     {{.index = 0, .name = "nbOfBytesToRead", .type = UInt32, .visible = 0}},
     {{0, "data", Void}}},
};
}

CCommand_I_IPC::CCommand_I_IPC(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_I_IPC::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Interface, kCommands, commandId);
}
