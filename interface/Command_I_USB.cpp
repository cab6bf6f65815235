#include "interface/Command_I_USB.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// A read asks for a count and answers the bytes that came (with "nbOfBytesAtLeast" set: as soon as
// that many came, with what else had come already).
constexpr SCommandDefinition kCommands[] = {
    {CCommand_I_USB::kWriteData, "USB WriteData", {{0, "data", Void}},
     {{.index = 0, .name = "nbOfBytesWritten", .type = UInt32, .visible = 0}}},
    {CCommand_I_USB::kReadData, "USB ReadData",
     {{.index = 0, .name = "nbOfBytesToRead", .type = UInt32, .visible = 0},
      {.index = CCommand_I_USB::kReadAtLeast, .name = "nbOfBytesAtLeast", .type = UInt32, .visible = 0}},
     {{0, "data", Void}}},
    {CCommand_I_USB::kRescan, "USB_Rescan", {}, {}},
    {CCommand_I_USB::kReload, "USB_Reload", {{0, "vendorId", UInt16}, {1, "productId", UInt16}}, {}},
};
}

CCommand_I_USB::CCommand_I_USB(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_I_USB::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Interface, kCommands, commandId);
}
