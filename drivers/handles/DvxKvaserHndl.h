// The Kvaser CANlib driver handle: the bottom of the CAN route of Kvaser interfaces behind the
// CANlib library "libcanlib.so". A device is one card, known by its serial number, with its channels
// as the ports CAN0, CAN1 ...; OpenDevice remembers the card's port name ("<name> <position>") and
// OpenPort finds the card again by its position among the cards and opens the wanted channel
// (11-bit identifiers). Every operation answers true or false and leaves the cause of a failure in
// the error number; the Kvaser gateway serialises the calls. The selected card and the open channel
// are shared by the handles of a gateway and its clones (ShareOpenPort).
#pragma once

#include "core/text/StdStr.h"
#include "drivers/handles/CanlibApi.h"
#include "drivers/handles/DvxCanHndlDef.h"
#include "drivers/handles/DvxErrorHndl.h"
#include "drivers/handles/DvxLibrary.h"
#include "drivers/handles/KvaserDeviceInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

using CKvaserDeviceInfoList = std::vector<std::unique_ptr<CKvaserDeviceInfo>>;

using CDvxKvaserHndlDef = CDvxCanHndlDef<CKvaserDeviceInfo>;

class CDvxKvaserHndlBase : public CDvxKvaserHndlDef, public CDvxErrorHndl
{
public:
    static constexpr const char* kLibraryName = "libcanlib.so";

    explicit CDvxKvaserHndlBase(const char* libraryName = kLibraryName);
    ~CDvxKvaserHndlBase() override;

    bool GetDeviceInfos(CKvaserDeviceInfoList& list) override;
    bool OpenDevice(const CKvaserDeviceInfo& record) override;
    bool CloseDevice() override;
    bool OpenPort(const CStdStr& portName) override;
    bool ClosePort() override;
    // Programs the open channel (the nine rates from 10000 to 1000000 bit/s) and only then stores;
    // without an open channel a rate of those nine is stored for the next OpenPort (false).
    bool SetPortSettings(uint32_t bitRate, uint32_t timeout) override;
    bool CheckController() override;
    bool ResetPort() override;
    // The library reads dlc bytes: they come from a buffer of eight of the handle's own that holds
    // at most the caller's byte count.
    bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                       uint32_t byteCount) override;

    bool IsLibraryLoaded() const { return m_loaded; }
    void ShareOpenPort(const CDvxKvaserHndlBase& other);

private:
    struct SOpenPort
    {
        CStdStr deviceName;
        Canlib::Handle channel = Canlib::kNoChannel;
    };

    struct SEntryPoints
    {
        Canlib::InitializeLibraryFn initializeLibrary = nullptr;
        Canlib::UnloadLibraryFn unloadLibrary = nullptr;
        Canlib::CloseFn close = nullptr;
        Canlib::OpenChannelFn openChannel = nullptr;
        Canlib::Unused ioCtl = nullptr;
        Canlib::SetBusParamsFn setBusParams = nullptr;
        Canlib::SetBusParamsC200Fn setBusParamsC200 = nullptr;
        Canlib::Unused translateBaud = nullptr;
        Canlib::BusOnFn busOn = nullptr;
        Canlib::BusOffFn busOff = nullptr;
        Canlib::Unused resetBus = nullptr;
        Canlib::ReadStatusFn readStatus = nullptr;
        Canlib::Unused read = nullptr;
        Canlib::ReadWaitFn readWait = nullptr;
        Canlib::Unused write = nullptr;
        Canlib::WriteWaitFn writeWait = nullptr;
        Canlib::Unused waitForEvent = nullptr;
        Canlib::GetNumberOfChannelsFn getNumberOfChannels = nullptr;
        Canlib::GetChannelDataFn getChannelData = nullptr;
        Canlib::FlushTransmitQueueFn flushTransmitQueue = nullptr;
        Canlib::FlushReceiveQueueFn flushReceiveQueue = nullptr;
        Canlib::GetErrorTextFn getErrorText = nullptr;
    };

    // The library is loaded and, when asked, a channel open; else error 1 or 2.
    bool CheckChannel(bool needsChannel);
    // Programs the rate into the open channel; false for a rate outside the nine or a refusal.
    bool ApplyBitRate(uint32_t bitRate);
    // The log line of a failed library call with the library's text, when "KvaserHandling" is on.
    void LogFailure(const char* call, Canlib::Status status);
    bool ReadMessage(uint32_t timeout, const uint32_t* wantedIdentifier, bool wantedRemote, uint32_t* identifier,
                     bool* remote, uint8_t* dlc, std::vector<uint8_t>* data) override;

    CDvxLibrary m_library;
    SEntryPoints m_entry;
    bool m_loaded = false;
    std::shared_ptr<SOpenPort> m_open = std::make_shared<SOpenPort>();
};

class CDvxKvaserHndl : public CDvxKvaserHndlBase
{
public:
    using CDvxKvaserHndlBase::CDvxKvaserHndlBase;
    ~CDvxKvaserHndl() override;
};
