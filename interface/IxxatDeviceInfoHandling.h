// CIxxatDeviceInfoHandling: the device-info handling of the interface kind "IXXAT", the list of
// the IXXAT adapters that the VCI 4, VCI 3 and VCI 2 gateways found. The gateways merge their
// scans into it; the interface and the gateways look up an adapter by its port name ("%s %i" of
// the record's name and its position in the list) among the records of one class.
#pragma once

#include "drivers/handles/IxxatDeviceInfo.h"
#include "interface/DeviceInfoHandlingBase.h"

#include <memory>
#include <vector>

class CIxxatDeviceInfoHandling : public CDeviceInfoHandlingBase
{
public:
    // Empties the list and appends the port names of the records of the class, in list order.
    bool GetPortNames(const CStdStr& className, std::vector<CStdStr>* names) const;
    // The first record of the class whose port name equals the name byte for byte; none else.
    CIxxatDeviceInfo* FindDeviceInfo(const CStdStr& className, const CStdStr& portName) const;
    // Merges a scan of one driver (records of the class) into the list: the kept records of the
    // class that the scan no longer holds go, those it holds are replaced in place by the scanned
    // record, the new ones are appended; then every record gets its position as its number.
    bool MergeDeviceInfos(const CStdStr& className, std::vector<std::unique_ptr<CIxxatDeviceInfo>>& scan);

    const std::vector<std::unique_ptr<CIxxatDeviceInfo>>& GetDeviceInfos() const { return m_records; }

private:
    std::vector<std::unique_ptr<CIxxatDeviceInfo>> m_records;
};
