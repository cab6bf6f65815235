// CGatewayUSBToNodeDrv: what the gateways of the USB devices that the system shows as a device
// node share (HID devices, USB-to-SPI bridges, CDC devices): the registration of their device ids,
// the listing of their devices into the USB device cache (sorted by port chain, numbers compared
// as numbers, a chain before the longer ones it begins), their port names from the cache (only the
// records of their own class, so that each gateway lists only its own devices), opening a port's
// device by its cache record with the port settings, closing it, the port chain of a port for the
// reopen path, and the port settings frame. A gateway destroyed with its device open closes it and
// clears its mark in the cache. Every driver call of these runs under the USB driver lock.
#pragma once

#include "drivers/handles/DvxUsbNodeHndl.h"
#include "interface/GatewayIToDrv.h"

#include <cstdint>
#include <memory>
#include <vector>

class CUsbDeviceInfoHandling;

class CGatewayUSBToNodeDrv : public CGatewayIToDrv
{
public:
    static constexpr uint32_t kDefaultBaudrate = 1000000;
    static constexpr uint32_t kDefaultTimeout = 100;
    // The largest read one command may ask for.
    static constexpr uint32_t kMaxReadCount = 65536;

    ~CGatewayUSBToNodeDrv() override;

    bool InitErrorHandling() override;
    // Registers the id list under the driver name, or the gateway's default ids for an empty one;
    // false without a device cache (set it first).
    bool SetDeviceFilter(const CStdStr& driverName, const CStdStr& deviceFilter) override;
    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
    bool ReadPortNames() override;
    bool UpdateUsbDeviceInfos(const std::vector<CPortBase*>& openPorts) override;
    // The port names of the cache's records of the gateway's class that match its id text; the
    // port listeners hear of a change.
    bool RefreshPortNames() override;
    // The record must be of the gateway's class and plugged in; the device opens with the
    // current settings.
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool IsPortOpen(const CStdStr& portName) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    // Drops the input waiting on an open device.
    bool ResetPort(CErrorInfo* errorInfo) override;
    // The port chain of the port's record when it is of the gateway's class.
    bool GetDevicePath(const CStdStr& portName, CStdStr& devicePath) override;
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;

    CUsbDeviceInfoHandling* GetUsbDeviceInfoHandling() const { return m_deviceInfoHandling; }
    // The device id text "VID_vvvv&PID_pppp" of the maker's product id.
    static CStdStr MakerDeviceId(uint16_t productId);
    // A Debug line of the interface layer.
    template <class... TArguments>
    static void LogDebug(const char* format, TArguments... arguments)
    {
        if (IsDebugLogEnabled())
        {
            CStdStr text;
            WriteDebugLine(text.Format(format, arguments...));
        }
    }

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
    uint32_t ReadSetting(const char* name) const;

    // The base settings and the device cache of the other gateway.
    void CopyFrom(const CGatewayUSBToNodeDrv& other);
    // The settings on a closed device are only kept; on an open one the time-out is kept, the
    // baud rate applied and, unless only changes were asked for and that was done before, the
    // input flushed. Any failure sets 0x20000008. OpenPort runs it holding the USB driver lock.
    virtual bool ApplyPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo,
                                   bool takeLock);
    // Whether the rate can be taken by the open device (and takes it).
    virtual bool ApplyBaudrate(uint32_t baudrate) = 0;
    virtual bool FlushInput() = 0;

    CUsbDeviceInfoHandling* m_deviceInfoHandling = nullptr;

private:
    static bool IsDebugLogEnabled();
    static void WriteDebugLine(const CStdStr& text);
    bool ListDeviceInfos(CUsbDeviceInfoList& list, CStdStr& className);
    bool FillPortNames();
    // Closes the device; on success the trace file closes and the cache's mark goes.
    bool CloseDevice();

    std::unique_ptr<CDvxUsbNodeHndlBase> m_nodeHandle;
    const char* m_producerName;
    std::vector<CStdStr> m_defaultIds;
    bool m_refusedRecordSetsError;
    bool m_settingsApplied = false;
};

// Whether a's port chain comes before b's: numbers compared as numbers at the first place they
// differ, and a chain before the longer chains it begins (1-2 before 1-2-3 and 1-10).
bool ComparePortChains(const CUsbDeviceInfo& a, const CUsbDeviceInfo& b);
