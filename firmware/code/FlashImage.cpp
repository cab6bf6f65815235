/*
 * Gives typed access to fields of a sub-image header that is kept as raw bytes. Getters and
 * setters go straight to those bytes in little-endian order, so no separate copy can get out of
 * step and the header can be written out as it stands. The kind is likewise worked out from the
 * magic on request.
 */
#include "firmware/code/FlashImage.h"

#include "firmware/code/CodeFileBytes.h"

#include <cstring>

namespace
{
// Offsets count from the start of the 56-byte header, not from the block header at 8: the id at 12
// lies 4 bytes into the block header, and the CRC at 52 fills the last four bytes.
constexpr uint32_t kPayloadSizeOffset = 0;
constexpr uint32_t kAddressOffset = 4;
constexpr uint32_t kIdOffset = 12;
constexpr uint32_t kStoredPayloadSizeOffset = 24;
constexpr uint32_t kCrcOffset = 52;
} // namespace

bool CFlashImage::Dump(const CStdStr&)
{
    return false;
}

CFlashImage::EKind CFlashImage::KindOfMagic(const uint8_t* magic)
{
    static const struct
    {
        const char* text;
        EKind kind;
    } kMagics[] = {{"NIOS", EKind::Nios}, {"FPGA", EKind::Fpga}, {"VBN ", EKind::Vbn}, {"VBNC", EKind::Vbnc}};
    for (const auto& entry : kMagics)
    {
        // Four bytes are compared without a terminator; the trailing space tells "VBN " from
        // "VBNC".
        if (std::memcmp(magic, entry.text, 4) == 0)
        {
            return entry.kind;
        }
    }
    return EKind::None;
}

uint32_t CFlashImage::GetPayloadSize() const
{
    return CodeFileBytes::Get32(m_header.data() + kPayloadSizeOffset);
}

void CFlashImage::SetPayloadSize(uint32_t size)
{
    CodeFileBytes::Put32(m_header.data() + kPayloadSizeOffset, size);
}

uint32_t CFlashImage::GetAddress() const
{
    return CodeFileBytes::Get32(m_header.data() + kAddressOffset);
}

void CFlashImage::SetAddress(uint32_t address)
{
    CodeFileBytes::Put32(m_header.data() + kAddressOffset, address);
}

uint32_t CFlashImage::GetId() const
{
    return CodeFileBytes::Get32(m_header.data() + kIdOffset);
}

uint32_t CFlashImage::GetStoredPayloadSize() const
{
    return CodeFileBytes::Get32(m_header.data() + kStoredPayloadSizeOffset);
}

uint32_t CFlashImage::GetCrc() const
{
    return CodeFileBytes::Get32(m_header.data() + kCrcOffset);
}

void CFlashImage::SetCrc(uint32_t crc)
{
    CodeFileBytes::Put32(m_header.data() + kCrcOffset, crc);
}

CStdStr CFlashImage::DumpPath(const CStdStr& folder, const char* format, int counter) const
{
    CStdStr name;
    // The format must take an int and then two 32-bit values, in this order.
    name.Format(format, counter, GetAddress(), GetPayloadSize());
    return folder + "/" + name;
}

void ClearSubImages(CFlashImageList& images)
{
    images.clear();
}
