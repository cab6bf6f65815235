/*
 * Holds the table from which a socket command takes its definition by id. Both frame commands
 * carry an explicit length beside the data, and the read answers lengthRead ahead of the bytes.
 */
#include "interface/Command_I_Socket.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    {0x00040001, "writeSocketFrame", {{0, "length", UInt32}, {1, "data", Void}}, {{0, "lengthWritten", UInt32}}},
    {0x00040002, "readSocketFrame", {{0, "length", UInt32}}, {{0, "lengthRead", UInt32}, {1, "data", Void}}},
};
}

CCommand_I_Socket::CCommand_I_Socket(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_I_Socket::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Interface, kCommands, commandId);
}
