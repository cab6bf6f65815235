#include "core/command/Command_I_CAN.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// A frame: identifier, remote flag, data length and a buffer for up to eight data bytes (the
// buffer starts empty and takes whatever length is written).
constexpr std::initializer_list<SParameterDefinition> kFrame = {
    {0, "cobId", UInt32},
    {1, "rtr", Bool},
    {2, "dlc", UInt8},
    {.index = 3, .name = "data", .type = Void, .elementCount = 8},
};

// Receive filters: hidden inputs that descriptions of the visible parameters leave out.
constexpr std::initializer_list<SParameterDefinition> kFilter = {
    {.index = 0, .name = "cobIdFilter", .type = UInt32, .visible = 0},
    {.index = 1, .name = "rtrFilter", .type = Bool, .visible = 0},
};

constexpr SCommandDefinition kCommands[] = {
    {0x10001, "Transmit CAN-Frame", kFrame, {}},
    {0x10002, "Receive CAN-Frame", {}, kFrame},
    {0x10003, "Receive CAN-Frame", kFilter, kFrame},
    {0x10004, "Transmit CAN-FrameEx", kFrame, {}},
    {0x10005, "Receive CAN-FrameEx", {}, kFrame},
    {0x10006, "Receive CAN-FrameEx", kFilter, kFrame},
};
}

CCommand_I_CAN::CCommand_I_CAN(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_I_CAN::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Interface, kCommands, commandId);
}
