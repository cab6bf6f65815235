/*
 * Holds the parts of a frame-based driver handle that need no vendor call: settings read-back, the
 * library check, and translation between caller identifiers and frame records. Both receives end
 * in the virtual ReadMessage, and a null wanted identifier means no filter.
 */
#include "drivers/handles/DvxNiLibraryHndl.h"

namespace
{
constexpr uint32_t kExtendedBit = 0x20000000;
constexpr uint32_t kExtendedMask = 0x1FFFFFFF;
constexpr uint32_t kStandardMask = 0x7FF;
}

CDvxNiLibraryHndl::~CDvxNiLibraryHndl() = default;

bool CDvxNiLibraryHndl::OpenDevice(const CNiDeviceInfo&)
{
    return true;
}

bool CDvxNiLibraryHndl::CloseDevice()
{
    return true;
}

bool CDvxNiLibraryHndl::GetPortSettings(uint32_t* bitRate, uint32_t* timeout)
{
    if (bitRate != nullptr)
    {
        *bitRate = m_bitRate;
    }
    if (timeout != nullptr)
    {
        *timeout = m_timeout;
    }
    return true;
}

bool CDvxNiLibraryHndl::ReceiveFrame(bool extended, uint32_t timeout, uint32_t* identifier, bool* remote,
                                     uint8_t* dlc, std::vector<uint8_t>* data)
{
    // The false for the remote flag has no effect, since IsWantedFrame skips its comparisons
    // without a wanted identifier.
    return ReadMessage(nullptr, extended, false, timeout, identifier, remote, dlc, data);
}

bool CDvxNiLibraryHndl::ReceiveFilteredFrame(bool extended, uint32_t wantedIdentifier, bool wantedRemote,
                                             uint32_t timeout, uint32_t* identifier, bool* remote, uint8_t* dlc,
                                             std::vector<uint8_t>* data)
{
    return ReadMessage(&wantedIdentifier, extended, wantedRemote, timeout, identifier, remote, dlc, data);
}

bool CDvxNiLibraryHndl::CheckLibrary()
{
    if (!IsLibraryLoaded())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    return true;
}

// Bits above the width are dropped: standard 0x923 becomes 0x123, extended 0x123 becomes
// 0x20000123.
uint32_t CDvxNiLibraryHndl::WireIdentifier(bool extended, uint32_t identifier)
{
    return extended ? ((identifier & kExtendedMask) | kExtendedBit) : (identifier & kStandardMask);
}

// Undoes WireIdentifier, so 0x20000123 gives 0x123; the identifier kind is lost.
uint32_t CDvxNiLibraryHndl::FrameIdentifier(uint32_t wireIdentifier)
{
    return wireIdentifier & ((wireIdentifier & kExtendedBit) != 0 ? kExtendedMask : kStandardMask);
}

bool CDvxNiLibraryHndl::IsWantedFrame(const uint32_t* wantedIdentifier, bool extended, bool wantedRemote,
                                      uint32_t wireIdentifier, bool remote)
{
    // A filter of one identifier kind takes only frames of that kind: an extended frame whose low 11
    // bits equal a standard identifier is another frame.
    const bool extendedFrame = (wireIdentifier & kExtendedBit) != 0;
    // The wanted value is compared unmasked, so it must already fit 11 or 29 bits to match.
    // Without one, frames of both kinds pass.
    return wantedIdentifier == nullptr ||
           (remote == wantedRemote && extendedFrame == extended &&
            (wireIdentifier & (extended ? kExtendedMask : kStandardMask)) == *wantedIdentifier);
}
