// CEdsDevice: the CAN information of a device description's device manager, the DeviceInfo keys of
// an EDS file: vendor id, supported bit rates, boot-up, granularity and the service flags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CCanBaudrate;

class CEdsDevice
{
public:
    // The maker's CANopen vendor id, which the devices report in object 0x1018 sub 1.
    static constexpr uint32_t kMakerVendorId = 0x000000FB;

    CEdsDevice();
    virtual ~CEdsDevice();
    CEdsDevice(const CEdsDevice&) = delete;
    // Copies the vendor id, new objects of the other's rates in order, and the six numbers.
    CEdsDevice& operator=(const CEdsDevice& other);

    // The maker's vendor id, no rates, every number 0.
    void Reset();
    void RemoveAllBaudRates();
    void AddBaudRate(int32_t kilobitsPerSecond);
    // Deletes the first rate of that value, if any.
    void RemoveBaudRate(int32_t kilobitsPerSecond);

    const std::vector<std::unique_ptr<CCanBaudrate>>& GetBaudRates() const { return m_baudRates; }

    uint32_t vendorId = kMakerVendorId;
    uint32_t simpleBootUpMaster = 0;
    uint32_t simpleBootUpSlave = 0;
    uint32_t granularity = 0;
    uint32_t dynamicChannelsSupported = 0;
    uint32_t groupMessaging = 0;
    uint32_t lssSupported = 0;

private:
    std::vector<std::unique_ptr<CCanBaudrate>> m_baudRates;
};
