/*
 * Holds the firmware commands as a constant table and defines a command object from the row with
 * the requested id.
 */
#include "kmx/Command_KMX_Firmware.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::Firmware;
using namespace ParameterType;

// The serial number is a UInt64 both when read and when programmed, so the two rows must keep the
// same width.
constexpr SCommandDefinition kCommands[] = {
    {kGetBaseSectorVersion, "GetBaseSectorVersion", {}, {{0, "baseSectorVersion", UInt16}}},
    {kGetSerialNumber, "GetSerialNumber", {}, {{0, "serialNumber", UInt64}}},
    {kProgramHardwareInfos, "ProgramHardwareInfos",
     {{0, "hardwareVersion", UInt16}, {1, "serialNumber", UInt64}, {2, "controlWord", UInt32}}, {}},
    {kCleanupCommunication, "Cleanup Communication", {{0, "cleanupCanPassive", Bool}}, {}},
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
