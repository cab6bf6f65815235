// CFlashSectionList: the ordered, owning list of the sections of a firmware image, with what
// holds for the whole image: its base address and size, its address unit (bytes per address
// step) and the checksum algorithm chosen for it. Entries may be null; every reader of the list
// skips them. Byte address = unit address x address unit wherever an address meets a byte count;
// those products are taken in 64 bits.
#pragma once

#include "core/crypto/CrcAlgorithm.h"
#include "core/crypto/FlashSection.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFlashSectionList : public std::vector<std::unique_ptr<CFlashSection>>
{
public:
    // A contiguous memory image under construction: its first byte's byte address and its bytes;
    // bytes no placement covered are 0xFF (erased flash).
    struct SFlatImage
    {
        uint64_t base = 0;
        std::vector<uint8_t> bytes;
    };
    // The largest flat image PlaceBytes builds, far above any device's flash: addresses from a
    // file cannot make it allocate more.
    static constexpr uint64_t kMaxFlatImageSize = 64u << 20;

    // Orders of Sort.
    static constexpr uint32_t kAscending = 1;
    static constexpr uint32_t kDescending = 2;

    // An empty list with the CRC-16 CCITT algorithm (kind 0).
    CFlashSectionList();

    // Replaces the algorithm by the one of m_crcKind: 0 CRC-16 CCITT, 1 CRC-32, 2 the Kora2
    // CRC-16; none for any other kind.
    void SelectCrcAlgorithm();
    const CCrcAlgorithm* GetCrcAlgorithm() const { return m_crc.get(); }
    // Deletes every section; the list's own fields stay.
    void DeleteAllSections();
    // Decides the address unit from the sections in list order: 1 when no section starts before
    // the previous one's end in bytes, else 2 when none does so with the sizes halved, else 1.
    // Stamps the unit on every section. False, and nothing changed, when m_autoUnit is 0.
    bool DetectAddressUnit();
    // Stable sort by address, kAscending or kDescending; any other order leaves the list alone.
    bool Sort(uint32_t order);
    // Moves the entry at from to the place before the entry at to (to the end when to is past
    // it). True without change when they are equal; false when to > from or from holds nothing.
    bool MoveSection(size_t from, size_t to);
    // Copies count bytes of the image from the unit address on out of the sections, which must
    // be sorted ascending; stretches between sections read as 0xFF. False when the sections end
    // before count bytes were found.
    bool ReadAt(uint64_t unitAddress, uint8_t* buffer, uint32_t count) const;
    // The byte address just past the last data byte of any section (0 for no data).
    uint64_t GetImageEnd() const;
    // The sections whose name equals the text without regard to case, in list order. Always true.
    bool FindSectionsByName(const CStdStr& name, std::vector<const CFlashSection*>& sections) const;
    // The first two data bytes of the sections of that name, empty ones skipped; true only when
    // two bytes were found.
    bool ReadSectionWord(const CStdStr& name, uint8_t word[2]) const;
    // Places count bytes at the unit address into the flat image, growing it and moving its
    // base down as needed. False for no bytes, a count of 0, or an image that would grow beyond
    // kMaxFlatImageSize.
    bool PlaceBytes(uint64_t unitAddress, const uint8_t* bytes, uint32_t count, SFlatImage& image) const;

    // Unit address of the image start.
    uint32_t m_baseAddress = 0;
    // Bytes of the flat image (containers only).
    uint32_t m_imageSize = 0;
    // Bytes per address step: 1 byte-addressed, 2 word-addressed memory.
    uint32_t m_addressUnit = 1;
    // Non-zero: the unit is detected again after every section that a reader adds.
    uint32_t m_autoUnit = 1;
    int32_t m_crcKind = 0;

private:
    std::unique_ptr<CCrcAlgorithm> m_crc;
};
