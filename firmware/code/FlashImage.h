// CFlashImage: one sub-image of a container code file, the base of the NIOS, FPGA, VBN and VBNC
// sub-images. It holds the 56-byte sub-image header as stored; bytes 8 to 55 of it (magic first)
// are the block header that stands in front of the content in the device's memory image.
#pragma once

#include "core/text/StdStr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CFlashImage
{
public:
    static constexpr uint32_t kHeaderSize = 56;
    static constexpr uint32_t kBlockHeaderOffset = 8;
    static constexpr uint32_t kBlockHeaderSize = kHeaderSize - kBlockHeaderOffset;
    using Header = std::array<uint8_t, kHeaderSize>;

    enum class EKind
    {
        None,
        Nios,
        Fpga,
        Vbn,
        Vbnc
    };

    explicit CFlashImage(const Header& header) : m_header(header) {}
    virtual ~CFlashImage() = default;

    // Writes the sub-image as diagnostic files into the folder (never anywhere else); the base
    // writes nothing and answers false.
    virtual bool Dump(const CStdStr& folder);

    // The kind the four magic bytes name ("NIOS", "FPGA", "VBN ", "VBNC"), None for others.
    static EKind KindOfMagic(const uint8_t* magic);
    EKind GetKind() const { return KindOfMagic(m_header.data() + kBlockHeaderOffset); }

    const Header& GetHeader() const { return m_header; }
    void SetHeader(const Header& header) { m_header = header; }
    // Payload bytes that follow the header in the container file.
    uint32_t GetPayloadSize() const;
    void SetPayloadSize(uint32_t size);
    // Unit address of the block header in the memory image; 0: no block header is placed.
    uint32_t GetAddress() const;
    void SetAddress(uint32_t address);
    uint32_t GetId() const;
    // The payload length as recorded in the memory image's block header.
    uint32_t GetStoredPayloadSize() const;
    uint32_t GetCrc() const;
    void SetCrc(uint32_t crc);

protected:
    // The path of a dump file named by the format from the counter, the address and the payload
    // size, in the folder.
    CStdStr DumpPath(const CStdStr& folder, const char* format, int counter) const;

    Header m_header;
};

using CFlashImageList = std::vector<std::unique_ptr<CFlashImage>>;

// Deletes every sub-image and empties the list.
void ClearSubImages(CFlashImageList& images);
