/*
 * Holds the table from which a TwinCAT command takes its definition by id. Both commands start
 * with the same four inputs, so a write carries its data as input 4, while a read answers it as
 * output 1.
 */
#include "interface/Command_I_TwinCAT.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    {0x00050001, "writeTwinCatFrame",
     {{0, "address", UInt16}, {1, "index", UInt32}, {2, "subIndex", UInt32}, {3, "length", UInt32}, {4, "data", Void}},
     {{0, "lengthWritten", UInt32}}},
    {0x00050002, "readTwinCatFrame",
     {{0, "address", UInt16}, {1, "index", UInt32}, {2, "subIndex", UInt32}, {3, "length", UInt32}},
     {{0, "lengthRead", UInt32}, {1, "data", Void}}},
};
}

CCommand_I_TwinCAT::CCommand_I_TwinCAT(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_I_TwinCAT::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Interface, kCommands, commandId);
}
