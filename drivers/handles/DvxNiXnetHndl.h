// The NI-XNET driver handle: the bottom of the CAN route of NI-XNET interfaces behind
// "libnixnet.so". The listing makes one CNiXnetDeviceInfo per device ("NI_" and the model) with
// every interface name of the system; a port is an input and an output frame stream on one
// interface ("CAN1"). Frames carry 11- or 29-bit identifiers. Every operation answers true or false
// and leaves the cause of a failure in the error number; the NI-XNET gateway serialises the calls.
// The streams of an open port are shared by the handles of a gateway and its clones (ShareOpenPort).
#pragma once

#include "core/text/StdStr.h"
#include "drivers/handles/DvxNiLibraryHndl.h"
#include "drivers/handles/NiXnetApi.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDvxNiXnetHndlBase : public CDvxNiLibraryHndl
{
public:
    static constexpr const char* kLibraryName = "libnixnet.so";

    explicit CDvxNiXnetHndlBase(const char* libraryName = kLibraryName);
    ~CDvxNiXnetHndlBase() override;

    // All device and interface references the library reports, however many.
    bool GetDeviceInfos(CNiDeviceInfoList& list) override;
    // Names of more than nine characters are refused.
    bool OpenPort(const CStdStr& portName) override;
    bool ClosePort() override;
    bool ResetPort() override;
    // Both streams take the rate or nothing is stored; without open streams the rate is stored for
    // the next OpenPort (false).
    bool SetPortSettings(uint32_t bitRate, uint32_t timeout) override;
    bool TransmitFrame(bool extended, uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                       uint32_t byteCount) override;

    void ShareOpenPort(const CDvxNiXnetHndlBase& other);

private:
    struct SStreams
    {
        NiXnet::Ref receive = 0;
        NiXnet::Ref transmit = 0;
    };

    struct SEntryPoints
    {
        NiXnet::SystemOpenFn systemOpen = nullptr;
        NiXnet::SystemCloseFn systemClose = nullptr;
        NiXnet::CreateSessionFn createSession = nullptr;
        NiXnet::ClearFn clear = nullptr;
        NiXnet::StartFn start = nullptr;
        NiXnet::StopFn stop = nullptr;
        NiXnet::GetPropertySizeFn getPropertySize = nullptr;
        NiXnet::GetPropertyFn getProperty = nullptr;
        NiXnet::SetPropertyFn setProperty = nullptr;
        NiXnet::Unused getSubPropertySize = nullptr;
        NiXnet::Unused getSubProperty = nullptr;
        NiXnet::Unused setSubProperty = nullptr;
        NiXnet::ReadFrameFn readFrame = nullptr;
        NiXnet::WriteFrameFn writeFrame = nullptr;
        NiXnet::Unused wait = nullptr;
        NiXnet::FlushFn flush = nullptr;
        NiXnet::ReadStateFn readState = nullptr;
        NiXnet::Unused statusToString = nullptr;
    };

    // The references of a list property (4 bytes each); false when it cannot be read.
    bool ReadReferences(NiXnet::Ref reference, uint32_t property, std::vector<NiXnet::Ref>& references);
    bool ReadText(NiXnet::Ref reference, uint32_t property, CStdStr& text);
    // Stops both streams, sets the rate into each and starts them again; false when one refuses.
    bool ApplyBitRate(uint32_t bitRate);
    // Brings both open streams back into communication; true when the library is loaded.
    bool RecoverStreams();
    bool ReadMessage(const uint32_t* wantedIdentifier, bool extended, bool wantedRemote, uint32_t timeout,
                     uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data) override;

    SEntryPoints m_entry;
    std::shared_ptr<SStreams> m_streams = std::make_shared<SStreams>();
};

class CDvxNiXnetHndl : public CDvxNiXnetHndlBase
{
public:
    using CDvxNiXnetHndlBase::CDvxNiXnetHndlBase;
    ~CDvxNiXnetHndl() override;
};
