// CRs232DeviceInfo: the record of one serial port; its name is the port name, the device path by
// which the serial driver handle opens the port (/dev/ttyUSB0, a pseudo-terminal's path).
#pragma once

#include "drivers/handles/DeviceInfo.h"

class CRs232DeviceInfo : public CDeviceInfo
{
public:
    explicit CRs232DeviceInfo(CStdStr name = CStdStr());

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;

    const CStdStr& GetName() const { return m_name; }
    void SetName(CStdStr name) { m_name = std::move(name); }
    // The port name: the record's name.
    const CStdStr& GetPortName() const { return m_name; }

private:
    CStdStr m_name;
};
