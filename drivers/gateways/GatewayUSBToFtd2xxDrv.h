// CGatewayUSBToFtd2xxDrv: the interface-to-driver gateway of a USB port whose device sits behind
// an FTDI USB-to-serial bridge. It answers "USB WriteData" and "USB ReadData" in driver calls of
// at most 62 bytes, "USB_Rescan" and "USB_Reload"; it opens the port's device by the record of
// the USB device cache, configures the bridge, lists the bridge devices of the machine as the
// cache's port names USB0, USB1 .. and records in the cache which process holds a device open.
// Every driver call runs under the process-wide USB driver lock.
#pragma once

#include "drivers/handles/DvxFtd2xxHndl.h"
#include "drivers/gateways/GatewayUSBToDrv.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGatewayUSBToFtd2xxDrv : public CGatewayUSBToDrv
{
public:
    // The largest piece of one driver call.
    static constexpr uint32_t kChunkSize = 62;
    // Failed driver calls in a row that end a transfer.
    static constexpr int kMaxFailures = 3;
    static constexpr uint32_t kReloadSettleTime = 500;

    // With the name of the bridge library to load (tests load variants of the stand-in).
    explicit CGatewayUSBToFtd2xxDrv(const char* libraryName = CDvxFtd2xxHndlBase::kLibraryName);
    // A device still open is closed and its mark in the cache removed.
    ~CGatewayUSBToFtd2xxDrv() override;

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // Registers the device ids of the list, by default those of the two bridges of the maker's
    // devices (0403:6001 and 0403:A8B0), under the driver name; false without a device cache.
    bool SetDeviceFilter(const CStdStr& driverName, const CStdStr& deviceFilter) override;
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ReloadDevices() override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    // Discards what the receive queue holds.
    bool ResetPort(CErrorInfo* errorInfo) override;
    // Applies the line configuration again while the port mode in force is 0.
    bool SetPortMode(uint16_t mode, CErrorInfo* errorInfo) override;
    bool GetPortMode(uint16_t* mode, CErrorInfo* errorInfo) override;
    bool IsDeviceOpen() override { return m_handle.IsDeviceOpen(); }

    // The command handlers.
    bool WriteData(CCommandRoot& command);
    bool ReadData(CCommandRoot& command);
    bool RescanDevices(CCommandRoot& command);
    bool ReloadDrivers(CCommandRoot& command);

private:
    bool WriteBuffer(const uint8_t* bytes, uint32_t count, uint32_t* written, CErrorInfo* errorInfo);
    bool ReadBlockBuffer(uint8_t* buffer, uint32_t count, uint32_t* read, CErrorInfo* errorInfo);
    // The time-outs, the line configuration (while the port mode is 0) and the baud rate, then
    // the receive queue flushed; with changeOnly only what changed, and the configuration and the
    // flush only until they once succeeded.
    bool ApplyToOpenDevice(uint32_t baudrate, uint32_t timeout, bool changeOnly) override;
    bool CloseHandle() override { return m_handle.CloseDevice(); }
    // Reads and drops the bytes the receive queue held; a read that delivers nothing has waited
    // the whole read time-out, so the flush ends there and answers false.
    bool FlushReceiveQueue();
    bool ScanDevices(CUsbDeviceInfoList& scan, CStdStr& className) override;
    // The bridge library's file name.
    CStdStr GetScanDetail() const override { return m_libraryName; }
    // The port names of the cache's bridge records.
    bool FillPortNames() override;

    CDvxFtd2xxHndl m_handle;
    CStdStr m_libraryName;
    bool m_configured = false;
};
