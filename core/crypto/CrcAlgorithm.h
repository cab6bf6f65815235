// The checksums of firmware images: CCrcAlgorithm is the common interface, with the CRC-16 over
// 16-bit words (CCrc16CcittAlgorithm), the IEEE 802.3 CRC-32 (CCrc32EthernetAlgorithm) and the
// Kora2 CRC-16 whose range runs up to the CRC section itself (CCrc16Kora2Algorithm). The objects
// hold no state: the running value lives in the caller's CRC buffer, which is filled with
// GetInitialByte, updated run by run and finished.
#pragma once

#include <cstdint>

class CFlashSection;
class CFlashSectionList;

class CCrcAlgorithm
{
public:
    virtual ~CCrcAlgorithm() = default;

    // The first address covered by the CRC section of that name: the address of the first data
    // section after the previous CRC section, or the CRC section's own address when none lies
    // between. False for a null list, name or out address, or when no CRC section has the name.
    virtual bool GetCrcRangeStart(const CFlashSectionList* sectionList, const char* crcSectionName,
                                  uint32_t* address) const;
    // The address just past the data covered by the CRC section of that name; section sizes are
    // converted from bytes to address units with addressUnit (0 leaves them undivided).
    virtual bool GetCrcRangeEnd(const CFlashSectionList* sectionList, const char* crcSectionName,
                                uint32_t* address, uint32_t addressUnit) const;
    // Runs the CRC over wordCount 16-bit words of data into the buffer; false, buffer unchanged,
    // when data or buffer is null or the buffer size is not GetCrcSize.
    virtual bool Update(const uint8_t* data, uint32_t wordCount, uint8_t* crcBuffer, uint32_t crcBufferSize) const;
    // Turns the running value into the CRC, a little-endian integer of GetCrcSize bytes.
    virtual bool Finish(uint8_t* crcBuffer, uint32_t crcBufferSize) const;
    virtual uint32_t GetCrcSize() const;
    virtual uint8_t GetInitialByte() const;

protected:
    enum class ESectionRole
    {
        Skipped,
        Data,
        WantedCrc,
        OtherCrc
    };
    // How the range walk treats one entry of the section list.
    static ESectionRole GetSectionRole(const CFlashSection* section, const char* crcSectionName);
};

// The register of CCrc16CcittAlgorithm after wordCount more words of data; its Update and Finish
// and the framings that run the same CRC over their frames share it.
uint16_t UpdateCrc16Ccitt(uint16_t crc, const uint8_t* data, uint32_t wordCount);
// The CRC of that register: sixteen zero bits push the last data bits through it.
uint16_t FinishCrc16Ccitt(uint16_t crc);

// CRC-16, polynomial 0x1021, initial value 0: CRC-16/XMODEM over the data taken as little-endian
// 16-bit words, most significant bit first.
class CCrc16CcittAlgorithm : public CCrcAlgorithm
{
public:
    bool Update(const uint8_t* data, uint32_t wordCount, uint8_t* crcBuffer, uint32_t crcBufferSize) const override;
    bool Finish(uint8_t* crcBuffer, uint32_t crcBufferSize) const override;
    uint32_t GetCrcSize() const override;
    uint8_t GetInitialByte() const override;
};

// The CRC-16 of the Kora2 family: its range ends at the CRC section's own address, so the gaps
// between the covered data sections count too.
class CCrc16Kora2Algorithm : public CCrc16CcittAlgorithm
{
public:
    bool GetCrcRangeEnd(const CFlashSectionList* sectionList, const char* crcSectionName, uint32_t* address,
                        uint32_t addressUnit) const override;
};

// The CRC-32 of IEEE 802.3 (reflected, initial value and final XOR 0xFFFFFFFF) over the data bytes
// in memory order.
class CCrc32EthernetAlgorithm : public CCrcAlgorithm
{
public:
    bool Update(const uint8_t* data, uint32_t wordCount, uint8_t* crcBuffer, uint32_t crcBufferSize) const override;
    bool Finish(uint8_t* crcBuffer, uint32_t crcBufferSize) const override;
    uint32_t GetCrcSize() const override;
    uint8_t GetInitialByte() const override;
};
