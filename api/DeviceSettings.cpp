/*
 * Gives a selection entry its blank starting names and replaces all five together.
 */
#include "api/DeviceSettings.h"

CDeviceSettings::CDeviceSettings()
{
    m_names.fill(CStdStr(" "));
}

CDeviceSettings::~CDeviceSettings() = default;

void CDeviceSettings::SetNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                               const CStdStr& interfaceName, const CStdStr& portName)
{
    // The order must match EDeviceLevel, GetName's index: ProtocolStack is 2, so stackName stands
    // third.
    m_names = {virtualDeviceName, deviceName, stackName, interfaceName, portName};
}
