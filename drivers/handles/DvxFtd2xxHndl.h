// The FTDI driver handle: the bottom of the USB route for devices behind an FTDI USB-to-serial
// bridge. It loads the bridge library "libftd2xx.so" at run time, opens one device by location id
// or serial number, configures it (8N1, no flow control, latency 1 ms, USB transfers of 4096
// bytes, the baud rates 38400, 1000000 and 1041700), moves bytes, asks the library to rescan or
// reload, and lists the devices by joining the USB device tree with the library's own list under
// the system-wide lock "Zelto-Ftdi-GetDeviceInfos". Every operation answers true or false and
// leaves the cause of a failure in the error number; its owner, the FTDI gateway, calls it only
// under the USB driver lock.
// CDvxFtd2xxHndlDef is the interface, CDvxFtd2xxHndlBase the implementation and CDvxFtd2xxHndl
// the handle that the gateway embeds.
#pragma once

#include "core/platform/DvxSemaphore.h"
#include "core/text/StdStr.h"
#include "drivers/handles/DvxErrorHndl.h"
#include "drivers/handles/DvxLibrary.h"
#include "drivers/handles/Ftd2xxApi.h"
#include "drivers/handles/UsbDeviceInfo.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CFtd2xxDeviceInfo;

class CDvxFtd2xxHndlDef
{
public:
    virtual ~CDvxFtd2xxHndlDef();

    // "CFtd2xxDeviceInfo", the class of the handle's records.
    virtual CStdStr GetDeviceInfoClassName() = 0;
    // One pair of ids to list, and whether they are of the FTDI route.
    struct SDeviceQuery
    {
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        int isFtdiDevice = 0;
    };

    // Appends the devices of the USB tree with these ids: for the ids of the FTDI route
    // (isFtdiDevice) an FTDI record for each device the bridge library also lists, a plain USB
    // record for the others, and after them the FTDI records of devices that only the library
    // lists; otherwise plain USB records for all.
    virtual bool GetDeviceInfos(CUsbDeviceInfoList& list, uint16_t vendorId, uint16_t productId,
                                int isFtdiDevice) = 0;
    // The same for each query in order, in one listing: the listing lock is taken once and the
    // library makes its device list once. Stops at the first query that fails.
    virtual bool GetDeviceInfos(CUsbDeviceInfoList& list, const std::vector<SDeviceQuery>& queries) = 0;
    // By the record's location id when it is not 0, else by its serial number (an empty one
    // answers false without a library call).
    virtual bool OpenDevice(const CFtd2xxDeviceInfo& record) = 0;
    virtual bool IsDeviceOpen() = 0;
    virtual bool CloseDevice() = 0;
    virtual bool Reload(uint16_t vendorId, uint16_t productId) = 0;
    virtual bool ReloadAll() = 0;
    // Runs all four steps of the line configuration, also after a failure.
    virtual bool SetDefaultParameters() = 0;
    virtual bool SetTimeouts(uint32_t readTimeout, uint32_t writeTimeout) = 0;
    // Only 38400, 1000000 and 1041700; any other rate answers false without a library call.
    virtual bool SetBaudrate(uint32_t baudrate) = 0;
    virtual bool GetStatus(uint32_t* receiveQueue, uint32_t* transmitQueue, uint32_t* eventStatus) = 0;
    // True when the library answers success, whatever it delivered.
    virtual bool ReadByte(uint8_t* buffer, uint32_t* read) = 0;
    // True only when the library answers success and moved at least one byte.
    virtual bool ReadData(uint8_t* buffer, uint32_t count, uint32_t* read) = 0;
    virtual bool WriteData(const uint8_t* buffer, uint32_t count, uint32_t* written) = 0;
    virtual bool Rescan() = 0;
    virtual bool GetQueueStatus(uint32_t* receiveQueue) = 0;
    // The name of a status code of the library ("FT_OK" ...), "Unknown" for others.
    virtual CStdStr GetStatusText(uint32_t status) = 0;
};

class CDvxFtd2xxHndlBase : public CDvxFtd2xxHndlDef, public CDvxErrorHndl
{
public:
    static constexpr const char* kLibraryName = "libftd2xx.so";
    static constexpr const char* kListingLockName = "Zelto-Ftdi-GetDeviceInfos";
    // Error numbers of this handle beside those of CDvxErrorHndl.
    static constexpr uint32_t kConfigurationFailed = 3;
    static constexpr uint32_t kWriteTimeout = 200;

    // Loads the library (a handle without it exists and fails its operations with error 1).
    explicit CDvxFtd2xxHndlBase(const char* libraryName = kLibraryName);
    // Releases the library; an open device is the owner's to close first.
    ~CDvxFtd2xxHndlBase() override;

    CStdStr GetDeviceInfoClassName() override;
    bool GetDeviceInfos(CUsbDeviceInfoList& list, uint16_t vendorId, uint16_t productId, int isFtdiDevice) override;
    bool GetDeviceInfos(CUsbDeviceInfoList& list, const std::vector<SDeviceQuery>& queries) override;
    bool OpenDevice(const CFtd2xxDeviceInfo& record) override;
    bool IsDeviceOpen() override;
    bool CloseDevice() override;
    bool Reload(uint16_t vendorId, uint16_t productId) override;
    bool ReloadAll() override;
    bool SetDefaultParameters() override;
    bool SetTimeouts(uint32_t readTimeout, uint32_t writeTimeout) override;
    bool SetBaudrate(uint32_t baudrate) override;
    bool GetStatus(uint32_t* receiveQueue, uint32_t* transmitQueue, uint32_t* eventStatus) override;
    bool ReadByte(uint8_t* buffer, uint32_t* read) override;
    bool ReadData(uint8_t* buffer, uint32_t count, uint32_t* read) override;
    bool WriteData(const uint8_t* buffer, uint32_t count, uint32_t* written) override;
    bool Rescan() override;
    bool GetQueueStatus(uint32_t* receiveQueue) override;
    CStdStr GetStatusText(uint32_t status) override;

    bool IsLibraryLoaded() const;

protected:
    // One device of the library's list.
    struct SLibraryDevice
    {
        uint32_t id = 0;
        uint32_t locationId = 0;
        uint32_t flags = 0;
        CStdStr serialNumber;
    };

    bool LoadFtd2xxLibrary(const char* libraryName);
    // The library's device list, made anew.
    bool ReadLibraryDevices(std::vector<SLibraryDevice>& devices);
    // The records of the listed devices with these ids.
    void GetDeviceInfosFromFtdi(const std::vector<SLibraryDevice>& devices,
                                std::vector<std::unique_ptr<CFtd2xxDeviceInfo>>& ftdiList, uint16_t vendorId,
                                uint16_t productId);
    // Pairs the tree records that have a serial number with the library's records of the same
    // ids and serial number, each library record at most once; the paired ones leave the list.
    bool MergeDeviceInfos(CUsbDeviceInfoList& list, const CUsbDeviceInfoList& treeList,
                          std::vector<std::unique_ptr<CFtd2xxDeviceInfo>>& ftdiList);

private:
    // The library is loaded; else error 1.
    bool CheckLibrary();
    // The library is loaded and a device open; else error 1 or 2.
    bool CheckOpenDevice();

    struct SEntryPoints
    {
        Ftd2xx::ListDevicesFn listDevices = nullptr;
        Ftd2xx::CreateDeviceInfoListFn createDeviceInfoList = nullptr;
        Ftd2xx::GetDeviceInfoDetailFn getDeviceInfoDetail = nullptr;
        Ftd2xx::OpenFn open = nullptr;
        Ftd2xx::GetDeviceInfoFn getDeviceInfo = nullptr;
        Ftd2xx::OpenExFn openEx = nullptr;
        Ftd2xx::CloseFn close = nullptr;
        Ftd2xx::ReadFn read = nullptr;
        Ftd2xx::WriteFn write = nullptr;
        Ftd2xx::ResetDeviceFn resetDevice = nullptr;
        Ftd2xx::SetBaudRateFn setBaudRate = nullptr;
        Ftd2xx::SetDivisorFn setDivisor = nullptr;
        Ftd2xx::PurgeFn purge = nullptr;
        Ftd2xx::SetTimeoutsFn setTimeouts = nullptr;
        Ftd2xx::SetDataCharacteristicsFn setDataCharacteristics = nullptr;
        Ftd2xx::SetFlowControlFn setFlowControl = nullptr;
        Ftd2xx::SetCharsFn setChars = nullptr;
        Ftd2xx::SetEventNotificationFn setEventNotification = nullptr;
        Ftd2xx::GetQueueStatusFn getQueueStatus = nullptr;
        Ftd2xx::GetStatusFn getStatus = nullptr;
        Ftd2xx::GetLatencyTimerFn getLatencyTimer = nullptr;
        Ftd2xx::SetLatencyTimerFn setLatencyTimer = nullptr;
        Ftd2xx::SetUsbParametersFn setUsbParameters = nullptr;
        Ftd2xx::EeReadFn eeRead = nullptr;
        Ftd2xx::EeProgramFn eeProgram = nullptr;
        Ftd2xx::RescanFn rescan = nullptr;
        Ftd2xx::ReloadFn reload = nullptr;
    };

    CDvxLibrary m_library;
    SEntryPoints m_entry;
    Ftd2xx::Handle m_ftHandle = nullptr;
    // The system-wide lock of the listings, made at the first listing: most handles never list.
    std::once_flag m_listingLockMade;
    std::unique_ptr<CDvxSemaphore> m_listingLock;
};

class CDvxFtd2xxHndl : public CDvxFtd2xxHndlBase
{
public:
    using CDvxFtd2xxHndlBase::CDvxFtd2xxHndlBase;
    ~CDvxFtd2xxHndl() override;
};
