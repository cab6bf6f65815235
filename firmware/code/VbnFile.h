// CVbnFile: a firmware code file (".vbn", ".vbnc") loaded into flash sections, and written back.
// A single image (file types 1, 2, 3, 5, 6) is a header and data records, each record one
// section, whose data may be enciphered with AES-128 under a key the owner lends for one load or
// save. A container (type 4) holds sub-images (NIOS records, FPGA data, nested code files) that
// are laid out as one flat memory image, held as one section. Single images are read and written
// in VbnFile.cpp, containers in VbnFileContainer.cpp.
#pragma once

#include "core/crypto/EncryptionFormat.h"
#include "core/crypto/FlashSectionList.h"
#include "firmware/code/FlashImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CFile;
class CFlashNiosImage;
class CFlashFpgaImage;
class CFlashVbnImage;

class CVbnFile
{
public:
    // The single-image header: the fields of every file type; a type that does not carry a
    // field reads it as 0.
    struct SHeader
    {
        uint16_t fileType = 0;
        uint16_t extraWord = 0;
        uint32_t valueA = 0;
        uint32_t valueB = 0;
        uint32_t baseAddress = 0;
        uint16_t wordD = 0;
        uint16_t recordCount = 0;
        uint16_t crcKind = 0;
        uint16_t encryptionKind = 0;
        std::array<uint8_t, 16> reserved{};
    };

    static constexpr uint32_t kContainerFileType = 4;
    static constexpr uint32_t kContainerHeaderSize = 16;
    static constexpr uint32_t kRecordHeaderSize = 144;
    // Name and Attributes fields of a record header; a text written there is shorter.
    static constexpr uint32_t kTextFieldSize = 64;
    // Containers nest code files; deeper than this a load fails.
    static constexpr int kMaxNestingDepth = 4;

    // depth: how deep the file lies in containers (0 for a file of its own).
    explicit CVbnFile(int depth = 0);
    ~CVbnFile();
    CVbnFile(const CVbnFile&) = delete;
    CVbnFile& operator=(const CVbnFile&) = delete;

    // Replaces the cipher by the one of m_encryptionKind (0 zero-IV AES, 1 AES with a random
    // first block, none for others) over the current key; needed again after either changes.
    void SelectEncryptionFormat();
    const CEncryptionFormat* GetEncryptionFormat() const { return m_encryptionFormat.get(); }

    // Reads the whole file from its start, deciphering record data when asked. False for an
    // unknown file type or anything the file does not hold as its lengths say.
    bool Load(CFile& file, bool decrypt = false);
    // Writes the object as a file of m_fileType, enciphering record data when asked; the file
    // is emptied first.
    bool Save(CFile& file, bool encrypt);

    // The nested code file of the first sub-image with the id; true only when that sub-image is
    // a VBN or VBNC sub-image that holds one.
    bool FindVbnSubImage(uint32_t id, CVbnFile*& nested) const;
    // The sections whose kind equals the text without regard to case, and with includeUnkinded
    // those without a kind, in list order.
    bool CollectSectionsOfKind(const CStdStr& kind, bool includeUnkinded,
                               std::vector<const CFlashSection*>& sections) const;
    const CFlashImageList& GetSubImages() const { return m_subImages; }
    const SHeader& GetStoredHeader() const { return m_storedHeader; }
    const std::array<uint8_t, kContainerHeaderSize>& GetContainerHeader() const { return m_containerHeader; }

    CFlashSectionList m_sections;
    // 0 CAes128EncryptionFormat, 1 CAes128CbcEncryptionFormat.
    uint32_t m_encryptionKind = 0;
    // The 16-byte AES key, lent by the owner for one load or save.
    const uint8_t* m_key = nullptr;
    // Address order of the records in the file last read: 1 ascending, 2 descending.
    uint32_t m_order = CFlashSectionList::kAscending;
    // The sections whose first two data bytes become header word D.
    CStdStr m_wordSourceName;
    // The largest data of one record, before the cipher's header size is taken off.
    uint32_t m_maxBlockSize = 0xFFFFFFFF;
    uint32_t m_fileType = 2;
    // Written as the second header word of type 6.
    uint16_t m_extraWord = 1;
    // Header word D when m_wordSourceName is empty and this is not 0.
    uint16_t m_overrideWord = 0;

private:
    enum class ERecord
    {
        Added,
        End,
        Failed
    };

    // Single images (VbnFile.cpp).
    bool Read(CFile& file, bool decrypt);
    bool ReadSingleImage(CFile& file, bool decrypt);
    bool ReadHeader(CFile& file, SHeader& header) const;
    ERecord ReadRecord(CFile& file, bool decrypt);
    uint32_t DetectSectionOrder() const;
    // Bytes of data per record: m_maxBlockSize less the cipher's header size.
    uint32_t GetBlockLength() const;
    void BuildHeader(SHeader& header, bool baseFromSections) const;
    void WriteHeader(CFile& file, const SHeader& header) const;
    bool WriteSectionRecords(CFile& file, const CFlashSection& section, bool encrypt) const;
    bool BuildRecordHeader(const CFlashSection& section, uint32_t block, uint32_t blockLength,
                           uint8_t header[kRecordHeaderSize]) const;

    // Containers (VbnFileContainer.cpp).
    bool ReadContainer(CFile& file, bool decrypt);
    bool WriteContainer(CFile& file, bool encrypt);
    bool ReadSubImage(CFile& file, std::unique_ptr<CFlashImage>& image, bool decrypt);
    // Lays the sub-images out in the flat image and keeps the place of each in m_subImagePlaces.
    bool FlattenSubImages(const CFlashImageList& images);
    bool PlaceNiosImage(const CFlashNiosImage& image, CFlashSectionList::SFlatImage& flat) const;
    bool PlaceFpgaImage(const CFlashFpgaImage& image, CFlashSectionList::SFlatImage& flat) const;
    bool PlaceVbnImage(CFlashVbnImage& image, CFlashSectionList::SFlatImage& flat) const;
    // The unit address of the next VBN block header: the flat image's end.
    uint64_t NextVbnPlace(const CFlashSectionList::SFlatImage& flat) const;
    // Places the block header at the unit address; answers the unit address after it.
    bool PlaceBlockHeader(const CFlashImage& image, uint64_t address, CFlashSectionList::SFlatImage& flat,
                          uint64_t& cursor) const;
    bool SplitIntoSections(const uint8_t* buffer, uint64_t base, uint64_t length);
    // The sub-images found by their block headers, from unit address 0 on.
    bool ParseSubImages(CFlashImageList& images) const;
    // The sub-images of the last read, each at the place the read laid it out.
    bool ParseKeptSubImages(CFlashImageList& images) const;
    // Appends the sub-image of the header with its content read from the cursor on.
    bool ParseSubImageContent(const CFlashImage::Header& header, uint64_t& cursor, CFlashImageList& images) const;
    bool FindNextSubImageHeader(CFlashImage::Header& header, uint64_t& cursor) const;
    // The first unit address from the cursor on where a block header may start: a byte that
    // begins a magic, within the sections; false when the sections end before.
    bool NextHeaderCandidate(uint64_t& cursor) const;
    bool ParseNiosRecords(CFlashNiosImage& image, uint64_t& cursor) const;
    bool ParseVbnSubImage(CFlashVbnImage& image, uint64_t& cursor) const;
    // Reads count bytes of the flat image at the unit address; false, without sizing the
    // buffer, when the sections end before.
    bool ReadImageBytes(uint64_t address, uint32_t count, std::vector<uint8_t>& bytes) const;
    // The payload of a sub-image as it goes into a container file.
    bool SerializePayload(CFlashImage& image, std::vector<uint8_t>& payload) const;
    // The CRC of a sub-image's content; false when it cannot be computed.
    bool ComputeSubImageCrc(CFlashImage& image, uint32_t& crc) const;
    bool ComputeSubImageCrcs(const CFlashImageList& images) const;
    // Runs every NIOS record's data through the cipher: mode 0 enciphers, 1 deciphers.
    bool TransformNiosRecords(const CFlashImageList& images, int mode) const;

    int m_depth;
    std::unique_ptr<CEncryptionFormat> m_encryptionFormat;
    std::array<uint8_t, kContainerHeaderSize> m_containerHeader{};
    SHeader m_storedHeader;
    CFlashImageList m_subImages;
    // Per sub-image read, the unit address in the flat image of its block header, or of its
    // content when it has none (a NIOS or FPGA sub-image at address 0).
    std::vector<uint64_t> m_subImagePlaces;
};
