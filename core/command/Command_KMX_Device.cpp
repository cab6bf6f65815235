/*
 * Holds the version and device type commands as a compile-time table; the constructor and
 * InitCommand both look the id up there, so an existing object can be turned into another command
 * of the group by calling InitCommand again.
 */
#include "core/command/Command_KMX_Device.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::Device;
using namespace ParameterType;

constexpr SCommandDefinition kCommands[] = {
    {kGetVersion, "GetVersion", {},
     {{0, "hardwareVersion", UInt16}, {1, "softwareVersion", UInt16}, {2, "applicationNumber", UInt16},
      {3, "applicationVersion", UInt16}}},
    {kGetDeviceType, "GetDeviceType", {}, {{0, "deviceType", UInt32}}},
};
}

CCommand_KMX_Device::CCommand_KMX_Device(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_Device::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
