/*
 * Finds the address range that a CRC section covers and computes checksums. The range walks go
 * through the section list in order, sort the entries by GetSectionRole and carry an address from
 * the data sections to the CRC section that closes them. Update takes the running value from the
 * caller's buffer and writes it back, so data can come in several runs; Finish comes once, after
 * the last. The 16-bit CRC advances a word at a time with two tables, the 32-bit one bit by bit.
 */
#include "core/crypto/CrcAlgorithm.h"

#include "core/text/StdStr.h"
#include "core/crypto/FlashSectionList.h"

#include <array>

namespace
{
constexpr uint16_t kCrc16Polynomial = 0x1021;
constexpr uint32_t kCrc32Polynomial = 0x04C11DB7;
constexpr uint32_t kCrc16Size = 2;
constexpr uint32_t kCrc32Size = 4;

// Eight steps of the CCITT register at once: the register's high byte alone decides what is
// XORed in while a byte is shifted through, so the pattern for each high byte is kept in a table.
constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t high = 0; high < 256; ++high)
    {
        // For high 1 the register starts at 0x0100; seven shifts make it 0x8000, and the eighth
        // drops the top bit and leaves 0x1021.
        uint16_t crc = static_cast<uint16_t>(high << 8);
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = static_cast<uint16_t>((crc & 0x8000u) != 0 ? (crc << 1) ^ kCrc16Polynomial : crc << 1);
        }
        table[high] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

// Sixteen steps at once: what the register's high byte XORs in while a whole word is shifted
// through. With the table above for the low byte the two look-ups of a word do not wait on
// each other (the register is linear, so the two parts add up).
constexpr std::array<uint16_t, 256> MakeCrc16WordTable()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t high = 0; high < 256; ++high)
    {
        const uint16_t first = kCrc16Table[high];
        // Eight more steps on the first result: its low byte moves up, its high byte picks the
        // next pattern. For high 1, first is 0x1021, so 0x2100 ^ 0x1231 gives 0x3331.
        table[high] = static_cast<uint16_t>(static_cast<uint16_t>(first << 8) ^ kCrc16Table[first >> 8]);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrc16WordTable = MakeCrc16WordTable();

uint32_t ReadLittleEndian(const uint8_t* bytes, uint32_t count)
{
    uint32_t value = 0;
    // From the last byte down: 34 12 gives 0x12, then 0x1234. The value has room for four bytes.
    for (uint32_t i = count; i > 0; --i)
    {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

void WriteLittleEndian(uint32_t value, uint8_t* bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t ReverseBits(uint32_t value, int bitCount)
{
    uint32_t reversed = 0;
    // Bit 0 is taken first and ends on top: 0x01 over 8 bits becomes 0x80.
    for (int i = 0; i < bitCount; ++i)
    {
        reversed = (reversed << 1) | ((value >> i) & 1u);
    }
    return reversed;
}
} // namespace

// ---- CCrcAlgorithm ----

CCrcAlgorithm::ESectionRole CCrcAlgorithm::GetSectionRole(const CFlashSection* section, const char* crcSectionName)
{
    // Tested before the name, so a NoCRC section neither counts as data nor closes a range, even
    // with the suffix CRC.
    if (section == nullptr || section->m_attributes.CompareNoCase("NoCRC") == 0)
    {
        return ESectionRole::Skipped;
    }
    CStdStr suffix;
    GetSectionNameSuffix(*section, suffix);
    if (suffix.CompareNoCase("CRC") != 0)
    {
        return ESectionRole::Data;
    }
    return section->m_name.CompareNoCase(crcSectionName) == 0 ? ESectionRole::WantedCrc : ESectionRole::OtherCrc;
}

bool CCrcAlgorithm::GetCrcRangeStart(const CFlashSectionList* sectionList, const char* crcSectionName,
                                     uint32_t* address) const
{
    if (sectionList == nullptr || crcSectionName == nullptr || address == nullptr)
    {
        return false;
    }
    // A flag beside the value rather than std::optional, which gcc -O3 reports as read
    // uninitialised.
    bool hasPendingStart = false;
    uint32_t pendingStart = 0;
    for (const auto& section : *sectionList)
    {
        switch (GetSectionRole(section.get(), crcSectionName))
        {
        case ESectionRole::Data:
            // Just the first data section of a range sets the start. With data at 0x1000, another
            // CRC, then data at 0x3000 and 0x4000 before the wanted CRC, the answer is 0x3000.
            if (!hasPendingStart)
            {
                pendingStart = section->m_address;
                hasPendingStart = true;
            }
            break;
        case ESectionRole::WantedCrc:
            *address = hasPendingStart ? pendingStart : section->m_address;
            return true;
        case ESectionRole::OtherCrc:
            hasPendingStart = false;
            break;
        case ESectionRole::Skipped:
            break;
        }
    }
    return false;
}

bool CCrcAlgorithm::GetCrcRangeEnd(const CFlashSectionList* sectionList, const char* crcSectionName,
                                   uint32_t* address, uint32_t addressUnit) const
{
    if (sectionList == nullptr || crcSectionName == nullptr || address == nullptr)
    {
        return false;
    }
    // Set with the value 0 at the start, so a CRC section that comes first covers up to 0.
    bool hasPendingEnd = true;
    uint32_t pendingEnd = 0;
    for (const auto& section : *sectionList)
    {
        switch (GetSectionRole(section.get(), crcSectionName))
        {
        case ESectionRole::Data:
            // A later data section replaces the end, so the last one in list order decides, not
            // the highest address. At 0x1000 with 0x200 bytes and a unit of 2 the end is 0x1100.
            pendingEnd = section->m_address + (addressUnit != 0 ? section->m_size / addressUnit : section->m_size);
            hasPendingEnd = true;
            break;
        case ESectionRole::WantedCrc:
            *address = hasPendingEnd ? pendingEnd : section->m_address;
            return true;
        case ESectionRole::OtherCrc:
            // With no data before the next CRC section, the end is that section's own address, as
            // GetCrcRangeStart answers too: an empty range.
            hasPendingEnd = false;
            break;
        case ESectionRole::Skipped:
            break;
        }
    }
    return false;
}

bool CCrcAlgorithm::Update(const uint8_t*, uint32_t, uint8_t*, uint32_t) const
{
    return false;
}

bool CCrcAlgorithm::Finish(uint8_t*, uint32_t) const
{
    // Success without touching the buffer, so a class with no final step need not override it.
    return true;
}

uint32_t CCrcAlgorithm::GetCrcSize() const
{
    return 0;
}

uint8_t CCrcAlgorithm::GetInitialByte() const
{
    return 0;
}

// ---- CCrc16CcittAlgorithm ----

uint16_t UpdateCrc16Ccitt(uint16_t crc, const uint8_t* data, uint32_t wordCount)
{
    for (uint32_t i = 0; i < wordCount; ++i)
    {
        // The word is little-endian: its high byte is the second and goes in first.
        const uint8_t* word = data + 2 * static_cast<size_t>(i);
        // Shifting a word in moves the old register out entirely: its high byte goes through
        // sixteen steps, its low byte, once moved to the top, through eight. The word itself
        // enters at the low end unchanged, which is why the last one still needs FinishCrc16Ccitt.
        crc = static_cast<uint16_t>((word[1] << 8 | word[0]) ^ kCrc16WordTable[crc >> 8] ^ kCrc16Table[crc & 0xFF]);
    }
    return crc;
}

uint16_t FinishCrc16Ccitt(uint16_t crc)
{
    // One more step with a zero word. After the single word 0x0001 the register is 0x0001 and the
    // result is kCrc16Table[1], 0x1021.
    return static_cast<uint16_t>(kCrc16WordTable[crc >> 8] ^ kCrc16Table[crc & 0xFF]);
}

bool CCrc16CcittAlgorithm::Update(const uint8_t* data, uint32_t wordCount, uint8_t* crcBuffer,
                                  uint32_t crcBufferSize) const
{
    if (data == nullptr || crcBuffer == nullptr || crcBufferSize != kCrc16Size)
    {
        return false;
    }
    const auto crc = static_cast<uint16_t>(ReadLittleEndian(crcBuffer, kCrc16Size));
    WriteLittleEndian(UpdateCrc16Ccitt(crc, data, wordCount), crcBuffer, kCrc16Size);
    return true;
}

bool CCrc16CcittAlgorithm::Finish(uint8_t* crcBuffer, uint32_t crcBufferSize) const
{
    if (crcBuffer == nullptr || crcBufferSize != kCrc16Size)
    {
        return false;
    }
    const auto crc = static_cast<uint16_t>(ReadLittleEndian(crcBuffer, kCrc16Size));
    WriteLittleEndian(FinishCrc16Ccitt(crc), crcBuffer, kCrc16Size);
    return true;
}

uint32_t CCrc16CcittAlgorithm::GetCrcSize() const
{
    return kCrc16Size;
}

uint8_t CCrc16CcittAlgorithm::GetInitialByte() const
{
    return 0x00;
}

// ---- CCrc16Kora2Algorithm ----

bool CCrc16Kora2Algorithm::GetCrcRangeEnd(const CFlashSectionList* sectionList, const char* crcSectionName,
                                          uint32_t* address, uint32_t) const
{
    if (sectionList == nullptr || crcSectionName == nullptr || address == nullptr)
    {
        return false;
    }
    for (const auto& section : *sectionList)
    {
        // Data sections are passed over and no size is read, so the address unit has no effect.
        // The start still comes from the inherited GetCrcRangeStart.
        if (GetSectionRole(section.get(), crcSectionName) == ESectionRole::WantedCrc)
        {
            *address = section->m_address;
            return true;
        }
    }
    return false;
}

// ---- CCrc32EthernetAlgorithm ----

bool CCrc32EthernetAlgorithm::Update(const uint8_t* data, uint32_t wordCount, uint8_t* crcBuffer,
                                     uint32_t crcBufferSize) const
{
    if (data == nullptr || crcBuffer == nullptr || crcBufferSize != kCrc32Size)
    {
        return false;
    }
    uint32_t crc = ReadLittleEndian(crcBuffer, kCrc32Size);
    // Widened before doubling, so that with a 64-bit size_t a large word count does not wrap.
    const size_t byteCount = 2 * static_cast<size_t>(wordCount);
    for (size_t i = 0; i < byteCount; ++i)
    {
        // The register runs with its top bit first while this CRC takes the low bit of a byte
        // first, so each byte is mirrored: 0x01 enters as 0x80000000.
        crc ^= ReverseBits(data[i], 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
        {
            const bool carry = (crc & 0x80000000u) != 0;
            crc <<= 1;
            if (carry)
            {
                crc ^= kCrc32Polynomial;
            }
        }
    }
    WriteLittleEndian(crc, crcBuffer, kCrc32Size);
    return true;
}

bool CCrc32EthernetAlgorithm::Finish(uint8_t* crcBuffer, uint32_t crcBufferSize) const
{
    if (crcBuffer == nullptr || crcBufferSize != kCrc32Size)
    {
        return false;
    }
    // Mirrors the register back to the reflected form and inverts it. Without data the initial
    // 0xFFFFFFFF becomes 0.
    WriteLittleEndian(~ReverseBits(ReadLittleEndian(crcBuffer, kCrc32Size), 32), crcBuffer, kCrc32Size);
    return true;
}

uint32_t CCrc32EthernetAlgorithm::GetCrcSize() const
{
    return kCrc32Size;
}

uint8_t CCrc32EthernetAlgorithm::GetInitialByte() const
{
    return 0xFF;
}
