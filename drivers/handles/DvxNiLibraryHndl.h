// CDvxNiLibraryHndl: what the two NI driver handles (NI-XNET and NI-CAN) share: the vendor library,
// the stored bit rate and time-out that GetPortSettings answers, adapters that need no selecting,
// the two receives as one read with or without a filter, and the frame identifiers of 11 or 29
// bits (bit 29 marks an extended one in both libraries' frame records).
#pragma once

#include "drivers/handles/DvxErrorHndl.h"
#include "drivers/handles/DvxLibrary.h"
#include "drivers/handles/DvxNiHndlDef.h"

#include <cstdint>
#include <vector>

class CDvxNiLibraryHndl : public CDvxNiHndlDef, public CDvxErrorHndl
{
public:
    ~CDvxNiLibraryHndl() override;

    // Both select nothing: true.
    bool OpenDevice(const CNiDeviceInfo& record) override;
    bool CloseDevice() override;
    // The stored values; true.
    bool GetPortSettings(uint32_t* bitRate, uint32_t* timeout) override;
    bool ReceiveFrame(bool extended, uint32_t timeout, uint32_t* identifier, bool* remote, uint8_t* dlc,
                      std::vector<uint8_t>* data) override;
    bool ReceiveFilteredFrame(bool extended, uint32_t wantedIdentifier, bool wantedRemote, uint32_t timeout,
                              uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data) override;

    bool IsLibraryLoaded() const { return m_library.IsLoaded(); }

protected:
    CDvxNiLibraryHndl() = default;

    // Error 1 and false when the library is not loaded.
    bool CheckLibrary();
    // The next frame within the time-out; with a wanted identifier only a frame of that identifier
    // (masked to the width the caller asks) and remote flag, the others dropped.
    virtual bool ReadMessage(const uint32_t* wantedIdentifier, bool extended, bool wantedRemote, uint32_t timeout,
                             uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data) = 0;

    // The identifier of a frame record: 29 bits and bit 29 when extended, else 11 bits.
    static uint32_t WireIdentifier(bool extended, uint32_t identifier);
    // The identifier a frame record carries, by its own bit 29.
    static uint32_t FrameIdentifier(uint32_t wireIdentifier);
    // Whether a frame record is of the identifier kind the caller asks and its identifier, masked to
    // that width, and its remote flag are the wanted ones; true without a wanted identifier.
    static bool IsWantedFrame(const uint32_t* wantedIdentifier, bool extended, bool wantedRemote,
                              uint32_t wireIdentifier, bool remote);

    CDvxLibrary m_library;
    uint32_t m_bitRate = 0;
    uint32_t m_timeout = 0;
};
