/*
 * Defines the gateway command set, which consists of a single command that sets the CAN bit rate.
 */
#include "kmx/Command_KMX_Gateway.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace KmxCommandId::Gateway;
using namespace ParameterType;

// The bit rate starts at 1000000, which exceeds the 65535 of a UInt16 and so needs the UInt32.
constexpr SCommandDefinition kCommands[] = {
    {kSetGatewaySetting, "SetGatewaySetting", {Preset(0, "CANBitRate", UInt32, 1000000)}, {}},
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
