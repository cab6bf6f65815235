// The IXXAT VCI 4 driver handle: the bottom of the CAN route of IXXAT adapters behind the VCI
// library "libvcinpl.so" in its major version 4. It lists the adapters as CVci4DeviceInfo records
// with their usable channels (CAN0, CAN1, ...), opens an adapter, opens one channel with its
// controller in standard mode (11-bit identifiers) at the stored bit rate, moves frames and
// drains the receive queue. Every operation answers true or false and leaves the cause of a
// failure in the error number; its owner, the VCI 4 gateway, serialises the calls.
// The open device, channel and controller are shared by the handles of a gateway and its clones
// (ShareOpenHandles), so that whichever of them closes does so once for all.
// CDvxVci4HndlDef is the interface, CDvxVci4HndlBase the implementation and CDvxVci4Hndl the
// handle that the gateway embeds.
#pragma once

#include "core/log/Log.h"
#include "core/text/StdStr.h"
#include "drivers/handles/DvxCanHndlDef.h"
#include "drivers/handles/DvxErrorHndl.h"
#include "drivers/handles/DvxLibrary.h"
#include "drivers/handles/IxxatDeviceInfo.h"
#include "drivers/handles/VciApi.h"

#include <cstdint>
#include <memory>
#include <vector>

using CIxxatDeviceInfoList = std::vector<std::unique_ptr<CIxxatDeviceInfo>>;

class CDvxVci4HndlDef : public CDvxCanHndlDef<CVciDeviceInfo, CIxxatDeviceInfo>
{
public:
    // Drops at most 20 waiting messages; false only when the library is not usable.
    virtual bool ClearReceiveQueue() = 0;
};

class CDvxVci4HndlBase : public CDvxVci4HndlDef, public CDvxErrorHndl
{
public:
    static constexpr const char* kLibraryName = "libvcinpl.so";
    static constexpr uint16_t kReceiveFifoSize = 1024;
    static constexpr uint16_t kTransmitFifoSize = 128;
    static constexpr uint32_t kReadWait = 100;
    static constexpr int kMaxDrained = 20;

    // Loads the library (a handle without it exists and fails its operations with error 1).
    explicit CDvxVci4HndlBase(const char* libraryName = kLibraryName);
    ~CDvxVci4HndlBase() override;

    // A record per adapter of the library and its usable channels; true when a channel name was
    // added.
    bool GetDeviceInfos(CIxxatDeviceInfoList& list) override;
    // The adapter of the record's description and enumeration position; true at once when one is
    // open.
    bool OpenDevice(const CVciDeviceInfo& record) override;
    bool CloseDevice() override;
    // "CAN1" and "1" name controller 1; a name without digits controller 0.
    bool OpenPort(const CStdStr& portName) override;
    bool ClosePort() override;
    // Checks the controller, then drops at most 20 waiting messages.
    bool ResetPort() override;
    // Restarts a controller that reports an overrun, error limit or bus off.
    bool CheckController() override;
    // Stores both first, then programs the open controller.
    bool SetPortSettings(uint32_t bitRate, uint32_t timeout) override;
    bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                       uint32_t byteCount) override;
    bool ClearReceiveQueue() override;

    // The library and every entry point are there.
    bool IsLibraryLoaded() const;
    // From now on this handle uses the open device, channel and controller of the other handle (until
    // it opens a port of its own).
    void ShareOpenHandles(const CDvxVci4HndlBase& other);
    // The controller number of a port name: "CAN" taken off, then its leading decimal digits
    // (none: 0). The VCI 2 handle reads its port names the same way.
    static uint32_t GetBusNumber(const CStdStr& portName);

protected:
    // Closes the port and the device that no other handle shares; the destructors call it, each
    // with its own way of closing.
    void CloseWhenLast();
    // The handle's log level: "IxxatVci4Handling" or "IxxatVci3Handling".
    const CLogMessageLevel& GetLogLevel() const;
    // An Info line of the handle's log level; the text is made only when the level is on.
    template <class TText>
    void LogInfo(TText text) const
    {
        if (IsLogEnabled(LogTypeInfo, GetLogLevel()))
        {
            Log(LogTypeInfo, GetLogLevel(), text());
        }
    }

    // The library handles of the open adapter, and of the open port, each shared by a gateway and
    // its clones; a port opened by a clone of the adapter's gateway is that clone's own.
    struct SOpenDevice
    {
        Vci::Handle device = nullptr;
    };
    struct SOpenHandles
    {
        Vci::Handle channel = nullptr;
        Vci::Handle control = nullptr;
        uint32_t bus = 0;
    };

    // The major version the handle works with and the class of its records.
    virtual uint32_t GetMajorVersion() const;
    virtual std::unique_ptr<CVciDeviceInfo> CreateRecord() const;
    // The controller of the open port in standard mode at the stored bit rate.
    bool OpenController();
    bool CloseController();
    // Whether the open controller reports an overrun, error limit or bus off; false when there is
    // no controller or its status cannot be read.
    bool ReadControllerError(bool& inError);

    struct SEntryPoints
    {
        Vci::ChannelActivateFn channelActivate = nullptr;
        Vci::ChannelCloseFn channelClose = nullptr;
        Vci::Unused channelGetStatus = nullptr;
        Vci::ChannelInitializeFn channelInitialize = nullptr;
        Vci::ChannelOpenFn channelOpen = nullptr;
        Vci::ChannelPeekMessageFn channelPeekMessage = nullptr;
        Vci::Unused channelPostMessage = nullptr;
        Vci::ChannelReadMessageFn channelReadMessage = nullptr;
        Vci::ChannelSendMessageFn channelSendMessage = nullptr;
        Vci::Unused channelWaitRxEvent = nullptr;
        Vci::Unused channelWaitTxEvent = nullptr;
        Vci::Unused controlAddFilterIds = nullptr;
        Vci::ControlCloseFn controlClose = nullptr;
        Vci::Unused controlDetectBitrate = nullptr;
        Vci::Unused controlGetCaps = nullptr;
        Vci::ControlGetStatusFn controlGetStatus = nullptr;
        Vci::ControlInitializeFn controlInitialize = nullptr;
        Vci::ControlOpenFn controlOpen = nullptr;
        Vci::Unused controlRemFilterIds = nullptr;
        Vci::ControlResetFn controlReset = nullptr;
        Vci::ControlSetAccFilterFn controlSetAccFilter = nullptr;
        Vci::ControlStartFn controlStart = nullptr;
        Vci::DeviceCloseFn deviceClose = nullptr;
        Vci::DeviceGetCapsFn deviceGetCaps = nullptr;
        Vci::Unused deviceGetInfo = nullptr;
        Vci::DeviceOpenFn deviceOpen = nullptr;
        Vci::Unused deviceOpenDlg = nullptr;
        Vci::Unused displayError = nullptr;
        Vci::EnumDeviceCloseFn enumDeviceClose = nullptr;
        Vci::EnumDeviceOpenFn enumDeviceOpen = nullptr;
        Vci::EnumDeviceNextFn enumDeviceNext = nullptr;
        Vci::Unused enumDeviceReset = nullptr;
        Vci::Unused formatError = nullptr;
        Vci::GetVersionFn getVersion = nullptr;
    };

    // The library is usable; else error 1.
    bool CheckLibrary();

    SEntryPoints m_entry;
    std::shared_ptr<SOpenDevice> m_device = std::make_shared<SOpenDevice>();
    std::shared_ptr<SOpenHandles> m_open = std::make_shared<SOpenHandles>();

private:
    bool EnumerateDevices(CIxxatDeviceInfoList& list);
    bool ScanPorts(CIxxatDeviceInfoList& list);
    // A time-out of 0 answers false at once.
    bool ReadMessage(uint32_t timeout, const uint32_t* wantedIdentifier, bool wantedRemote, uint32_t* identifier,
                     bool* remote, uint8_t* dlc, std::vector<uint8_t>* data) override;
    int Drain(void* message);

    CDvxLibrary m_library;
    bool m_complete = false;
};

class CDvxVci4Hndl : public CDvxVci4HndlBase
{
public:
    using CDvxVci4HndlBase::CDvxVci4HndlBase;
    ~CDvxVci4Hndl() override;
};
