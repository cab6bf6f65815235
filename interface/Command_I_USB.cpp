#include "interface/Command_I_USB.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    {0x00020001, "USB WriteData", {{0, "data", Void}},
     {{.index = 0, .name = "nbOfBytesWritten", .type = UInt32, .visible = 0}}},
    {0x00020002, "USB ReadData",
     {{.index = 0, .name = "nbOfBytesToRead", .type = UInt32, .visible = 0}},
     {{0, "data", Void}}},
    {0x00020010, "USB_Rescan", {}, {}},
    {0x00020011, "USB_Reload", {{0, "vendorId", UInt16}, {1, "productId", UInt16}}, {}},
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
