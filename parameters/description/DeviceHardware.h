// CDeviceHardware: what the DeviceHardware section of a device description holds: its
// potentiometers and its connectors.
#pragma once

#include <memory>
#include <vector>

class CConnectorsList;
class CPotentiometer;

class CDeviceHardware
{
public:
    CDeviceHardware();
    virtual ~CDeviceHardware();
    CDeviceHardware(const CDeviceHardware&) = delete;
    CDeviceHardware& operator=(const CDeviceHardware&) = delete;

    std::vector<std::unique_ptr<CPotentiometer>>& Potentiometers() { return m_potentiometers; }
    CConnectorsList& GetConnectors() { return *m_connectors; }

private:
    std::vector<std::unique_ptr<CPotentiometer>> m_potentiometers;
    std::unique_ptr<CConnectorsList> m_connectors;
};
