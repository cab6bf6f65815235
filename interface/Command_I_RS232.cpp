#include "interface/Command_I_RS232.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// A write sends the bytes of "data" and answers how many went out; a read asks for a count and
// answers the bytes that came (with "nbOfBytesAtLeast" set: as soon as that many came).
constexpr SCommandDefinition kCommands[] = {
    {0x00000001, "RS232 WriteData", {{0, "data", Void}},
     {{.index = 0, .name = "nbOfBytesWritten", .type = UInt32, .visible = 0}}},
    {0x00000002, "RS232 ReadData",
     {{.index = 0, .name = "nbOfBytesToRead", .type = UInt32, .visible = 0},
      {.index = 1, .name = "nbOfBytesAtLeast", .type = UInt32, .visible = 0}},
     {{0, "data", Void}}},
};
}

CCommand_I_RS232::CCommand_I_RS232(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_I_RS232::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Interface, kCommands, commandId);
}
