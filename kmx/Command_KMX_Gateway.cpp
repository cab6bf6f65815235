#include "kmx/Command_KMX_Gateway.h"

#include "core/command/CommandCatalogue.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    {0xF0002, "SetGatewaySetting", {Preset(0, "CANBitRate", UInt32, 1000000)}, {}},
};
}

CCommand_KMX_Gateway::CCommand_KMX_Gateway(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_Gateway::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
