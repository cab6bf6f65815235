// The NI-CAN driver handle: the bottom of the CAN route of NI-CAN interfaces behind "libNiCan.so".
// The listing makes one CNiCanDeviceInfo per card ("NI_" and the form factor, its transceiver, its
// interfaces "CAN%i"); a port is one CAN object of an interface, configured with the stored bit
// rate when it opens. Frames carry 11- or 29-bit identifiers. Every operation answers true or false
// and leaves the cause of a failure in the error number; the NI-CAN gateway serialises the calls.
// The object of an open port is shared by the handles of a gateway and its clones (ShareOpenPort).
#pragma once

#include "core/text/StdStr.h"
#include "drivers/handles/DvxNiLibraryHndl.h"
#include "drivers/handles/NiCanApi.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDvxNiCanHndlBase : public CDvxNiLibraryHndl
{
public:
    static constexpr const char* kLibraryName = "libNiCan.so";

    explicit CDvxNiCanHndlBase(const char* libraryName = kLibraryName);
    ~CDvxNiCanHndlBase() override;

    // False when the cards cannot be counted or none of them could be listed.
    bool GetDeviceInfos(CNiDeviceInfoList& list) override;
    bool OpenPort(const CStdStr& portName) override;
    // False with error 2 when no port is open.
    bool ClosePort() override;
    // Restarts a controller that needs it and drains the read queue for at most 100 ms.
    bool ResetPort() override;
    // Stores the rate first, so that the next OpenPort configures it even when this call fails.
    bool SetPortSettings(uint32_t bitRate, uint32_t timeout) override;
    bool TransmitFrame(bool extended, uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                       uint32_t byteCount) override;

    void ShareOpenPort(const CDvxNiCanHndlBase& other);

private:
    struct SOpenObject
    {
        NiCan::Object object = 0;
    };

    struct SEntryPoints
    {
        NiCan::ActionFn action = nullptr;
        NiCan::GetHardwareInfoFn getHardwareInfo = nullptr;
        NiCan::ConfigFn config = nullptr;
        NiCan::OpenObjectFn openObject = nullptr;
        NiCan::CloseObjectFn closeObject = nullptr;
        NiCan::GetAttributeFn getAttribute = nullptr;
        NiCan::SetAttributeFn setAttribute = nullptr;
        NiCan::ReadFn read = nullptr;
        NiCan::ReadMultFn readMult = nullptr;
        NiCan::WriteFn write = nullptr;
        NiCan::Unused writeMult = nullptr;
        NiCan::WaitForStateFn waitForState = nullptr;
        NiCan::Unused statusToString = nullptr;
    };

    bool ReadHardwareInfo(uint32_t card, uint32_t port, uint32_t attribute, uint32_t& value);
    // Whether the card's transceiver can be chosen by software: its first interface takes the
    // transceiver attribute.
    bool ProbeSelectableTransceiver(uint32_t card);
    bool ReadMessage(const uint32_t* wantedIdentifier, bool extended, bool wantedRemote, uint32_t timeout,
                     uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data) override;

    SEntryPoints m_entry;
    std::shared_ptr<SOpenObject> m_open = std::make_shared<SOpenObject>();
};

class CDvxNiCanHndl : public CDvxNiCanHndlBase
{
public:
    using CDvxNiCanHndlBase::CDvxNiCanHndlBase;
    ~CDvxNiCanHndl() override;
};
