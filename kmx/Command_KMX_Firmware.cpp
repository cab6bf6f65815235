#include "kmx/Command_KMX_Firmware.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    {0x70001, "GetBaseSectorVersion", {}, {{0, "baseSectorVersion", UInt16}}},
    {0x70002, "GetSerialNumber", {}, {{0, "serialNumber", UInt64}}},
    {0x70003, "ProgramHardwareInfos",
     {{0, "hardwareVersion", UInt16}, {1, "serialNumber", UInt64}, {2, "controlWord", UInt32}}, {}},
    {0x70011, "Cleanup Communication", {{0, "cleanupCanPassive", Bool}}, {}},
};
}

CCommand_KMX_Firmware::CCommand_KMX_Firmware(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_Firmware::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
