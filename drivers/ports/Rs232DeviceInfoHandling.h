// CRs232DeviceInfoHandling: the RS232 interface's list of serial ports, shared by the interface
// object and the serial gateways; the gateway refills it from its driver handle and looks up the
// record of a port name before it opens the port.
#pragma once

#include "drivers/handles/DvxRs232Hndl.h"
#include "interface/DeviceInfoHandlingBase.h"

class CRs232DeviceInfoHandling : public CDeviceInfoHandlingBase
{
public:
    CRs232DeviceInfoHandling() = default;

    // The owned records, in the order the gateway listed them.
    CRs232DeviceInfoList& GetDeviceInfos() { return m_deviceInfos; }
    const CRs232DeviceInfoList& GetDeviceInfos() const { return m_deviceInfos; }
    // The record whose name equals the port name exactly; none when there is none. The record
    // stays owned by the handling.
    const CRs232DeviceInfo* FindDeviceInfo(const CStdStr& portName) const;

private:
    CRs232DeviceInfoList m_deviceInfos;
};
