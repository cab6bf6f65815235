// CGatewayUSBToDrv: what every USB gateway shares, the FTDI bridge's and those of the devices the
// system shows as a device node: the USB device cache that its scans merge into and its port
// names come from, the one port whose device it holds open and marks in the cache as held by this
// process, and the frame of the port settings (kept while the device is closed, applied to an
// open one, traced, any failure 0x20000008). Every driver call runs under the USB driver lock.
// Its first listing waits until its port names are wanted (a listing, a port-name look-up, an
// open), so that a host that opens no USB route scans no USB device.
#pragma once

#include "drivers/gateways/GatewayIToDrvOf.h"
#include "drivers/handles/UsbDeviceInfo.h"
#include "interface/UsbDeviceInfoHandling.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGatewayUSBToDrv : public CGatewayIToDrvOf<CUsbDeviceInfoHandling>
{
public:
    static constexpr uint32_t kDefaultBaudrate = 1000000;
    static constexpr uint32_t kDefaultTimeout = 100;
    // The largest read one command may ask for.
    static constexpr uint32_t kMaxReadCount = 65536;

    // A listing that goes with the gateway is dropped.
    ~CGatewayUSBToDrv() override;
    // Also whether the other, a USB gateway, has listed.
    CGatewayIToDrv& Assign(const CGatewayIToDrv& other) override;
    // Puts the listing off until the port names are wanted (see EnsureListed); false without a
    // cache.
    bool ReadPortNames() override;
    // Lists now, after the listings put off before: a full scan merged into the cache, then the
    // port names from the cache; false without a cache or when the scan failed.
    bool RenewPortNames();
    // Nothing while no gateway of the cache has listed; else the listing first.
    bool UpdateUsbDeviceInfos(const std::vector<CPortBase*>& openPorts) override;
    bool RefreshPortNames() override;
    bool IsPortName(const CStdStr& name) override;
    bool GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool IsPortOpen(const CStdStr& portName) override;
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;

    virtual bool IsDeviceOpen() = 0;
    // The bytes a "USB ReadData" of the count must bring before it ends: its "nbOfBytesAtLeast"
    // when set (at most the count), else the whole count.
    static uint32_t GetReadMinimum(const CCommandRoot& command, uint32_t count);
    CUsbDeviceInfoHandling* GetUsbDeviceInfoHandling() const { return m_deviceInfoHandling; }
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
    // With the gateway's error producer name; the port settings start at the defaults.
    explicit CGatewayUSBToDrv(const char* producerName);

    // The records of the devices of every registered id, and the class name of the gateway's own.
    virtual bool ScanDevices(CUsbDeviceInfoList& scan, CStdStr& className) = 0;
    // What tells this gateway's scan from those of other gateways of its class beside the
    // driver name and the registered ids (the FTDI gateway's library); empty by default.
    virtual CStdStr GetScanDetail() const { return CStdStr(); }
    // The port names of the gateway's records in the cache; false without a cache.
    virtual bool FillPortNames() = 0;
    // Applies the settings to the open device (with changeOnly only what changed); false when
    // the device refused one.
    virtual bool ApplyToOpenDevice(uint32_t baudrate, uint32_t timeout, bool changeOnly) = 0;
    // Closes the driver's device; false when it would not close.
    virtual bool CloseHandle() = 0;

    // The settings on a closed device are only kept; on an open one they are applied when they
    // differ or changeOnly is clear. Any failure sets 0x20000008. OpenPort runs it holding the
    // USB driver lock.
    virtual bool ApplyPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo,
                                   bool takeLock);
    // Ends the open of the port's device: the current settings applied and the port marked in the
    // cache as held; when the settings fail the device is closed again.
    bool CompleteOpen(const CStdStr& portName, CErrorInfo* errorInfo);
    // Closes the device; on success the trace file closes and the cache's mark goes.
    bool CloseDevice();
    // Makes the listing that ReadPortNames put off: first every put-off listing of the cache's
    // gateways, in their order, then this gateway's own when it had none (a copy made before its
    // original listed). Takes the USB driver lock.
    void EnsureListed();
    // Empties the listing this gateway put off, if any; the destructor of a gateway with a
    // device handle calls it first, so that no listing runs on a gateway half gone.
    void DropDeferredListing();
    static void ClearError(CErrorInfo* errorInfo);

private:
    // A full scan merged into the cache, then the port names from the cache.
    bool ListPortNames();
    // ScanDevices, made once in a scan scope for all gateways of the same class, driver name and
    // list of registered ids.
    bool ScanDevicesOnce(CUsbDeviceInfoList& scan, CStdStr& className);
    static bool IsDebugLogEnabled();
    static void WriteDebugLine(const CStdStr& text);

    bool m_listed = false;
    std::shared_ptr<CUsbDeviceInfoHandling::SDeferredListing> m_deferredListing;
};
