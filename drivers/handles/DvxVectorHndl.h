// The Vector XL driver handle: the bottom of the CAN route of Vector interfaces behind the XL
// driver library ("libvxlapi64.so", "libvxlapi.so" in a 32-bit build). A device is one CAN channel
// of the driver configuration: the listing makes one CVectorDeviceInfo per channel with a
// transceiver, OpenDevice remembers the channel's name, and OpenPort finds the channel again in a
// fresh configuration and opens an XL port on it (11-bit identifiers). Every operation answers true
// or false and leaves the cause of a failure in the error number; the Vector gateway serialises the
// calls. The remembered channel and the open port are shared by the handles of a gateway and its
// clones (ShareOpenPort), so that whichever of them closes does so once for all.
#pragma once

#include "core/text/StdStr.h"
#include "drivers/handles/DvxCanHndlDef.h"
#include "drivers/handles/DvxErrorHndl.h"
#include "drivers/handles/DvxLibrary.h"
#include "drivers/handles/VectorDeviceInfo.h"
#include "drivers/handles/XlApi.h"

#include <cstdint>
#include <memory>
#include <vector>

using CVectorDeviceInfoList = std::vector<std::unique_ptr<CVectorDeviceInfo>>;

using CDvxVectorHndlDef = CDvxCanHndlDef<CVectorDeviceInfo>;

class CDvxVectorHndlBase : public CDvxVectorHndlDef, public CDvxErrorHndl
{
public:
#if UINTPTR_MAX == 0xFFFFFFFFu
    static constexpr const char* kLibraryName = "libvxlapi.so";
    static constexpr const char* kApplicationName = "Zelto device 32-Bit";
#else
    static constexpr const char* kLibraryName = "libvxlapi64.so";
    static constexpr const char* kApplicationName = "Zelto device 64-Bit";
#endif
    static constexpr uint32_t kChipStateWait = 100;

    explicit CDvxVectorHndlBase(const char* libraryName = kLibraryName);
    ~CDvxVectorHndlBase() override;

    bool GetDeviceInfos(CVectorDeviceInfoList& list) override;
    bool OpenDevice(const CVectorDeviceInfo& record) override;
    bool CloseDevice() override;
    bool OpenPort(const CStdStr& portName) override;
    // Deactivates the channel, closes the port and the driver, all three also after a failure;
    // true only when all succeeded.
    bool ClosePort() override;
    // Stores both first; only the seven CAN rates from 20000 to 1000000 bit/s.
    bool SetPortSettings(uint32_t bitRate, uint32_t timeout) override;
    bool CheckController() override;
    bool ResetPort() override;
    bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                       uint32_t byteCount) override;

    bool IsLibraryLoaded() const { return m_library.IsLoaded(); }
    void ShareOpenPort(const CDvxVectorHndlBase& other);

private:
    struct SOpenPort
    {
        CStdStr channelName;
        Xl::PortHandle port = Xl::kInvalidPort;
        Xl::AccessMask channelMask = 0;
        Xl::AccessMask permissionMask = 0;
        bool checkOnReset = true;
    };

    struct SEntryPoints
    {
        Xl::OpenDriverFn openDriver = nullptr;
        Xl::CloseDriverFn closeDriver = nullptr;
        Xl::Unused getApplConfig = nullptr;
        Xl::Unused setApplConfig = nullptr;
        Xl::GetDriverConfigFn getDriverConfig = nullptr;
        Xl::Unused getChannelIndex = nullptr;
        Xl::GetChannelMaskFn getChannelMask = nullptr;
        Xl::OpenPortFn openPort = nullptr;
        Xl::Unused setTimerRate = nullptr;
        Xl::Unused resetClock = nullptr;
        Xl::Unused setNotification = nullptr;
        Xl::FlushReceiveQueueFn flushReceiveQueue = nullptr;
        Xl::Unused getReceiveQueueLevel = nullptr;
        Xl::ActivateChannelFn activateChannel = nullptr;
        Xl::ReceiveFn receive = nullptr;
        Xl::Unused getEventString = nullptr;
        Xl::Unused getErrorString = nullptr;
        Xl::Unused generateSyncPulse = nullptr;
        Xl::Unused popupHwConfig = nullptr;
        Xl::DeactivateChannelFn deactivateChannel = nullptr;
        Xl::ClosePortFn closePort = nullptr;
        Xl::Unused canSetChannelOutput = nullptr;
        Xl::Unused canSetChannelMode = nullptr;
        Xl::Unused canSetReceiveMode = nullptr;
        Xl::Unused canSetChannelTransceiver = nullptr;
        Xl::Unused canSetChannelParams = nullptr;
        Xl::Unused canSetChannelParamsC200 = nullptr;
        Xl::CanSetChannelBitrateFn canSetChannelBitrate = nullptr;
        Xl::Unused canSetChannelAcceptance = nullptr;
        Xl::Unused canAddAcceptanceRange = nullptr;
        Xl::Unused canRemoveAcceptanceRange = nullptr;
        Xl::Unused canResetAcceptance = nullptr;
        Xl::CanRequestChipStateFn canRequestChipState = nullptr;
        Xl::Unused canFlushTransmitQueue = nullptr;
        Xl::CanTransmitFn canTransmit = nullptr;
    };

    // The library is loaded and, when asked, a port open; else error 1 or 2.
    bool CheckPort(bool setError);
    bool ReadMessage(uint32_t timeout, const uint32_t* wantedIdentifier, bool wantedRemote, uint32_t* identifier,
                     bool* remote, uint8_t* dlc, std::vector<uint8_t>* data) override;
    bool Reactivate();
    // One event of the port into the buffer (Xl::kEventSize bytes); false, after a short pause
    // (longer once the receive has waited a while), when none waits.
    bool ReceiveEvent(uint8_t* event, uint32_t waited);

    CDvxLibrary m_library;
    SEntryPoints m_entry;
    std::shared_ptr<SOpenPort> m_open = std::make_shared<SOpenPort>();
};

class CDvxVectorHndl : public CDvxVectorHndlBase
{
public:
    using CDvxVectorHndlBase::CDvxVectorHndlBase;
    ~CDvxVectorHndl() override;
};
