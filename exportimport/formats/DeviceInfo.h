// FileSection::CDeviceInfo: the [DeviceInfo] record of a parameter file: the device's identity,
// its supported CAN bit rates and its communication abilities. In a namespace of its own, as the
// global CDeviceInfo is the root of the port records.
#pragma once

#include "core/text/StdStr.h"
#include "parameters/model/CanBaudrate.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace FileSection
{
class CDeviceInfo
{
public:
    CDeviceInfo();
    CDeviceInfo(const CDeviceInfo&) = delete;
    CDeviceInfo& operator=(const CDeviceInfo&) = delete;
    virtual ~CDeviceInfo();

    void SetVendorName(CStdStr name);
    void SetProductName(CStdStr name);
    void SetOrderCode(CStdStr code);
    // Supported: appends the rate (also when it is there already); not supported: removes the
    // first entry of the rate, if any.
    void SetBaudrate(int32_t kilobitsPerSecond, bool supported);
    void ClearBaudrates();
    bool IsBaudrateSupported(int32_t kilobitsPerSecond) const;
    const std::vector<std::unique_ptr<CCanBaudrate>>& GetBaudrates() const { return m_baudrates; }

    uint32_t VendorNumber = 0;
    uint32_t DynamicChannelsSupported = 0;
    uint32_t GroupMessaging = 0;
    uint32_t LSS_Supported = 0;
    uint32_t SimpleBootUpMaster = 0;
    uint32_t SimpleBootUpSlave = 0;
    uint8_t Granularity = 0;
    uint16_t NrOfRXPDO = 0;
    uint16_t NrOfTXPDO = 0;
    CStdStr OrderCode;
    CStdStr ProductName;
    CStdStr VendorName;
    uint32_t ProductNumber = 0;
    uint32_t RevisionNumber = 0;

private:
    // In the order they were added.
    std::vector<std::unique_ptr<CCanBaudrate>> m_baudrates;
};
}
