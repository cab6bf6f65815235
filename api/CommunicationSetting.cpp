/*
 * Copies, compares, reads and opens one setting by way of a KMX manager that the caller supplies.
 * ReadFromHandle fills the fields from an open handle, and Open makes a new handle from those same
 * fields.
 */
#include "api/CommunicationSetting.h"

#include "kmx/VirtualCommandSet_Manager.h"

CCommunicationSetting::~CCommunicationSetting() = default;

void CCommunicationSetting::SetNames(const CStdStr& virtualDevice, const CStdStr& device, const CStdStr& stack,
                                     const CStdStr& interfaceText, const CStdStr& port)
{
    // The parameters bear other names than in the declaration, since equal names would hide the
    // members assigned here.
    virtualDeviceName = virtualDevice;
    deviceName = device;
    stackName = stack;
    interfaceName = interfaceText;
    portName = port;
}

void CCommunicationSetting::Assign(const CCommunicationSetting& other)
{
    *this = other;
}

bool CCommunicationSetting::HasSameNames(const CCommunicationSetting& other) const
{
    return virtualDeviceName.CompareNoCase(other.virtualDeviceName.c_str()) == 0 &&
           deviceName.CompareNoCase(other.deviceName.c_str()) == 0 &&
           stackName.CompareNoCase(other.stackName.c_str()) == 0 &&
           interfaceName.CompareNoCase(other.interfaceName.c_str()) == 0 &&
           portName.CompareNoCase(other.portName.c_str()) == 0;
}

bool CCommunicationSetting::ReadFromHandle(CVirtualCommandSet_Manager& manager, uint32_t handle)
{
    // Reading goes into a local setting first: if the port name fails after four good reads, this
    // one is still whole and not a mix of two.
    CCommunicationSetting read;
    if (handle == 0 || !manager.GetVirtualDeviceName(handle, &read.virtualDeviceName, nullptr) ||
        !manager.GetDeviceName(handle, &read.deviceName, nullptr) ||
        !manager.GetProtocolStackName(handle, &read.stackName, nullptr) ||
        !manager.GetInterfaceName(handle, &read.interfaceName, nullptr) ||
        !manager.GetPortName(handle, &read.portName, nullptr) ||
        !manager.GetProtocolStackSettings(handle, &read.baudrate, &read.timeout, nullptr))
    {
        return false;
    }
    *this = read;
    return true;
}

uint32_t CCommunicationSetting::Open(CVirtualCommandSet_Manager& manager, bool* applied) const
{
    // Without a handle the settings are not sent. A handle that refused them is still returned
    // open, with applied false, so closing it falls to the caller.
    const uint32_t handle =
        manager.OpenDevice(virtualDeviceName, deviceName, stackName, interfaceName, portName, nullptr);
    *applied = handle != 0 && manager.SetProtocolStackSettings(handle, baudrate, timeout, true, nullptr);
    return handle;
}
