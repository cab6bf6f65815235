// CGatewayUSBToNodeDrv: what the gateways of the USB devices that the system shows as a device
// node share (HID devices, USB-to-SPI bridges, CDC devices): the registration of their device ids,
// the listing of their devices into the USB device cache (sorted by port chain, numbers compared
// as numbers, a chain before the longer ones it begins), their port names from the cache (only the
// records of their own class, so that each gateway lists only its own devices), opening a port's
// device by its cache record, closing it, the port chain of a port for the reopen path, and the
// port settings of the device: the baud rate applied and the input flushed. A gateway destroyed
// with its device open closes it and clears its mark in the cache. Every driver call of these runs
// under the USB driver lock.
#pragma once

#include "core/command/SettingLookup.h"
#include "drivers/handles/DvxUsbNodeHndl.h"
#include "drivers/gateways/GatewayUSBToDrv.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGatewayUSBToNodeDrv : public CGatewayUSBToDrv
{
public:
    ~CGatewayUSBToNodeDrv() override;

    // Registers the id list under the driver name, or the gateway's default ids for an empty one;
    // false without a device cache (set it first).
    bool SetDeviceFilter(const CStdStr& driverName, const CStdStr& deviceFilter) override;
    // The record must be of the gateway's class and plugged in; the device opens with the
    // current settings.
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    // Drops the input waiting on an open device.
    bool ResetPort(CErrorInfo* errorInfo) override;
    // The port chain of the port's record when it is of the gateway's class.
    bool GetDevicePath(const CStdStr& portName, CStdStr& devicePath) override;
    bool IsDeviceOpen() override { return m_nodeHandle->IsDeviceOpen(); }

    // The device id text "VID_vvvv&PID_pppp" of the maker's product id.
    static CStdStr MakerDeviceId(uint16_t productId);

protected:
    // With the leaf's handle, its producer name, its default device ids and whether an open of a
    // record that is not the gateway's sets 0x20000004.
    CGatewayUSBToNodeDrv(std::unique_ptr<CDvxUsbNodeHndlBase> handle, const char* producerName,
                         std::vector<CStdStr> defaultIds, bool refusedRecordSetsError);

    // The handle as the leaf's class.
    template <class THandle>
    THandle& HandleAs() const
    {
        return static_cast<THandle&>(*m_nodeHandle);
    }
    // A 4-byte gateway setting; 0 when it is missing or of another size.
    uint32_t ReadSetting(const CSettingLookup& setting) const;

    // On the open device the time-out is kept, the baud rate applied and, unless only changes
    // were asked for and that was done before, the input flushed.
    bool ApplyToOpenDevice(uint32_t baudrate, uint32_t timeout, bool changeOnly) override;
    // Whether the rate can be taken by the open device (and takes it).
    virtual bool ApplyBaudrate(uint32_t baudrate) = 0;
    virtual bool FlushInput() = 0;

private:
    bool ScanDevices(CUsbDeviceInfoList& list, CStdStr& className) override;
    // The port names of the cache's records of the gateway's class that match its id text; the
    // port listeners hear of a change.
    bool FillPortNames() override;
    bool CloseHandle() override { return m_nodeHandle->CloseDevice(); }

    std::unique_ptr<CDvxUsbNodeHndlBase> m_nodeHandle;
    std::vector<CStdStr> m_defaultIds;
    bool m_refusedRecordSetsError;
    bool m_settingsApplied = false;
};

// Whether a's port chain comes before b's: numbers compared as numbers at the first place they
// differ, and a chain before the longer chains it begins (1-2 before 1-2-3 and 1-10).
bool ComparePortChains(const CUsbDeviceInfo& a, const CUsbDeviceInfo& b);
