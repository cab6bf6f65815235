// CNiDeviceInfoHandling: the device-info handling of the interface kind "NI", the adapters that the
// NI-XNET and NI-CAN gateways found. A scan of one driver is merged into the list without touching
// the other driver's records, and every record is then numbered by its position, so the port names
// read "%s %i" with the adapter's name and its position in the whole list.
#pragma once

#include "drivers/handles/NiDeviceInfo.h"
#include "interface/DeviceInfoHandlingBase.h"

#include <memory>
#include <vector>

class CNiDeviceInfoHandling : public CDeviceInfoHandlingBase
{
public:
    // Empties the list and appends the port names of the records of the class, in list order.
    bool GetPortNames(const CStdStr& className, std::vector<CStdStr>* names) const;
    // The first record of the class whose port name equals the name byte for byte; none else.
    CNiDeviceInfo* FindDeviceInfo(const CStdStr& className, const CStdStr& portName) const;
    // Merges the scan (consumed): the kept records of the scan's class take the scanned values in
    // place, in order; those left over when the scan has run out go (an empty scan removes every
    // record), scanned records left over are appended; then the records are numbered 0, 1, 2 ...
    // Records of a class the scan does not hold stay when the scan holds any other class.
    bool UpdateDeviceInfos(std::vector<std::unique_ptr<CNiDeviceInfo>>& scan);

    const std::vector<std::unique_ptr<CNiDeviceInfo>>& GetDeviceInfos() const { return m_records; }

private:
    std::vector<std::unique_ptr<CNiDeviceInfo>> m_records;
};
