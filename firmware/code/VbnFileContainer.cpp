// The container half of CVbnFile: sub-images read and written, their CRCs and NIOS record
// ciphering, the flat memory image they are laid out in, and the parse back from that image.
#include "firmware/code/VbnFile.h"

#include "core/platform/MemFile.h"
#include "firmware/code/AutoLinkerFileHandler.h"
#include "firmware/code/CodeFileBytes.h"
#include "firmware/code/FlashFpgaImage.h"
#include "firmware/code/FlashNiosImage.h"
#include "firmware/code/FlashVbnImage.h"

#include <algorithm>
#include <cstring>

namespace
{
using CodeFileBytes::Get32;
using CodeFileBytes::Put16;
using CodeFileBytes::Put32;

constexpr uint32_t kMagicSize = 4;

// The running CRC of one sub-image: a buffer of the algorithm's initial byte, runs of 16-bit
// words (an odd last byte of a run is not covered), then the finish.
class CCrcRun
{
public:
    // A null algorithm gives an empty buffer, on which Update and Finish answer false, so callers
    // need no test of their own.
    explicit CCrcRun(const CCrcAlgorithm* algorithm)
        : m_algorithm(algorithm), m_buffer(algorithm != nullptr ? algorithm->GetCrcSize() : 0,
                                           algorithm != nullptr ? algorithm->GetInitialByte() : 0)
    {
    }

    // Passes whole words, so 7 bytes count as 3 words. How data is divided into runs therefore
    // matters: two runs of odd length lose a byte each, the same bytes in one run lose none.
    bool Update(const uint8_t* data, size_t size)
    {
        return m_algorithm != nullptr && data != nullptr &&
               m_algorithm->Update(data, static_cast<uint32_t>(size / 2), m_buffer.data(),
                                   static_cast<uint32_t>(m_buffer.size()));
    }

    // The CRC zero-extended to 32 bits; false when the finish fails or it is wider.
    bool Finish(uint32_t& crc)
    {
        if (m_algorithm == nullptr || m_buffer.empty() || m_buffer.size() > 4 ||
            !m_algorithm->Finish(m_buffer.data(), static_cast<uint32_t>(m_buffer.size())))
        {
            return false;
        }
        crc = 0;
        // The first buffer byte is the lowest: 0x34, 0x12 becomes 0x12 and then 0x1234.
        for (size_t i = m_buffer.size(); i > 0; --i)
        {
            crc = crc << 8 | m_buffer[i - 1];
        }
        return true;
    }

private:
    const CCrcAlgorithm* m_algorithm;
    std::vector<uint8_t> m_buffer;
};

// The nested file of a VBN or VBNC sub-image written in plain form; false when there is none or
// it cannot be written.
bool SerializeNested(CFlashVbnImage& image, std::vector<uint8_t>& bytes)
{
    // The plain form is used for a VBNC sub-image too, so that its recomputed CRC, its place in
    // the flat image and its payload in a container all rest on the same bytes.
    CMemFile memory;
    if (!image.SaveNested(memory, false))
    {
        return false;
    }
    bytes.assign(memory.GetData(), memory.GetData() + memory.GetLength());
    return true;
}

// Any kind other than Vbnc becomes a plain VBN image, so callers must have dealt with NIOS, FPGA
// and None before.
std::unique_ptr<CFlashVbnImage> MakeVbnImage(CFlashImage::EKind kind, const CFlashImage::Header& header,
                                             const uint8_t* key, int depth)
{
    if (kind == CFlashImage::EKind::Vbnc)
    {
        return std::make_unique<CFlashVbncImage>(header, key, depth);
    }
    return std::make_unique<CFlashVbnImage>(header, key, depth);
}
} // namespace

// Reads the sub-images in file order, deciphers the NIOS records, renews the CRCs and lays
// everything out as the flat image. The order matters: ReadSubImage compares the stored CRCs with
// the bytes of the file, while the CRCs set afterwards cover the deciphered content that goes into
// the image.
bool CVbnFile::ReadContainer(CFile& file, bool decrypt)
{
    file.SeekToBegin();
    m_sections.DeleteAllSections();
    ClearSubImages(m_subImages);
    m_subImagePlaces.clear();
    // The flat image is laid out in the unit that detection gives its one section.
    if (m_sections.m_autoUnit != 0)
    {
        m_sections.m_addressUnit = 1;
    }
    uint8_t header[kContainerHeaderSize];
    if (!CodeFileBytes::ReadExact(file, header, sizeof(header)) || CodeFileBytes::Get16(header) != kContainerFileType)
    {
        return false;
    }
    m_fileType = kContainerFileType;
    std::copy(header, header + sizeof(header), m_containerHeader.begin());

    for (;;)
    {
        std::unique_ptr<CFlashImage> image;
        // The end of the file and a broken sub-image both stop the loop; the count in the header
        // tells them apart. With a count of 3 and a damaged third sub-image, 2 are kept and the
        // load fails. Trailing bytes that form no sub-image do no harm once the count is met.
        if (!ReadSubImage(file, image, decrypt))
        {
            break;
        }
        m_subImages.push_back(std::move(image));
    }
    if (m_subImages.size() != Get32(header + 12))
    {
        return false;
    }
    if (decrypt && !TransformNiosRecords(m_subImages, 1))
    {
        return false;
    }
    return ComputeSubImageCrcs(m_subImages) && FlattenSubImages(m_subImages);
}

bool CVbnFile::ReadSubImage(CFile& file, std::unique_ptr<CFlashImage>& image, bool decrypt)
{
    CFlashImage::Header header;
    if (!CodeFileBytes::ReadExact(file, header.data(), header.size()))
    {
        return false;
    }
    const CFlashImage::EKind kind = CFlashImage::KindOfMagic(header.data() + CFlashImage::kBlockHeaderOffset);
    const uint32_t payloadSize = Get32(header.data());
    // The size is checked against what the file still holds before a buffer of that size is made.
    if (kind == CFlashImage::EKind::None || payloadSize > CodeFileBytes::BytesLeft(file))
    {
        return false;
    }
    const CCrcAlgorithm* algorithm = m_sections.GetCrcAlgorithm();
    uint32_t crc = 0;
    // Stays false when there is no algorithm or a VBN or FPGA payload is empty; the stored CRC is
    // then not compared.
    bool computed = false;
    switch (kind)
    {
    case CFlashImage::EKind::Nios: {
        auto nios = std::make_unique<CFlashNiosImage>(header);
        uint32_t remaining = payloadSize;
        // Counts the payload down, so that no record can reach into the next sub-image. A length
        // above the rest fails, and so do leftover bytes too few for another head.
        while (remaining >= CFlashNiosRecord::kHeadSize)
        {
            uint8_t head[CFlashNiosRecord::kHeadSize];
            if (!CodeFileBytes::ReadExact(file, head, sizeof(head)))
            {
                return false;
            }
            remaining -= CFlashNiosRecord::kHeadSize;
            CFlashNiosRecord record;
            record.m_length = Get32(head);
            record.m_address = Get32(head + 4);
            if (record.m_length > remaining || !CodeFileBytes::ReadBytes(file, record.m_length, record.m_data))
            {
                return false;
            }
            remaining -= record.m_length;
            nios->AddRecord(std::move(record));
        }
        if (remaining != 0)
        {
            return false;
        }
        // The CRC must be taken before the closing record is appended below, because the stored
        // one covers just the records present in the file.
        computed = ComputeSubImageCrc(*nios, crc);
        // Ends the list with a record of length 0 if the file did not supply one.
        if (nios->m_records.empty() || nios->m_records.back().m_length != 0)
        {
            nios->AddRecord(CFlashNiosRecord());
        }
        image = std::move(nios);
        break;
    }
    case CFlashImage::EKind::Fpga: {
        auto fpga = std::make_unique<CFlashFpgaImage>(header);
        if (!CodeFileBytes::ReadBytes(file, payloadSize, fpga->m_data))
        {
            return false;
        }
        computed = ComputeSubImageCrc(*fpga, crc);
        image = std::move(fpga);
        break;
    }
    default: {
        std::vector<uint8_t> payload;
        if (!CodeFileBytes::ReadBytes(file, payloadSize, payload))
        {
            return false;
        }
        // Runs over the raw payload, before LoadNested deciphers anything, as the stored CRC was
        // formed over those bytes.
        CCrcRun run(algorithm);
        computed = !payload.empty() && run.Update(payload.data(), payload.size()) && run.Finish(crc);
        CMemFile memory;
        memory.Write(payload.data(), payload.size());
        memory.SeekToBegin();
        // One level deeper than this file, so that nested containers meet the depth limit in Read.
        auto vbn = MakeVbnImage(kind, header, m_key, m_depth + 1);
        if (!vbn->LoadNested(header, memory, decrypt))
        {
            return false;
        }
        image = std::move(vbn);
        break;
    }
    }
    // The stored CRC covers the content as it stands in the file.
    return !computed || crc == image->GetCrc();
}

// Covers the content as the object holds it now: NIOS heads and data, FPGA data, or the nested
// file written out anew. Empty FPGA or nested content has no CRC and gives false.
bool CVbnFile::ComputeSubImageCrc(CFlashImage& image, uint32_t& crc) const
{
    CCrcRun run(m_sections.GetCrcAlgorithm());
    if (auto* nios = dynamic_cast<CFlashNiosImage*>(&image))
    {
        for (const CFlashNiosRecord& record : nios->m_records)
        {
            uint8_t head[CFlashNiosRecord::kHeadSize];
            record.GetHead(head);
            // The head and the data are separate runs, so an odd last data byte is left out and
            // not paired with the first byte of the next head.
            if (run.Update(head, sizeof(head)) && !record.m_data.empty())
            {
                run.Update(record.m_data.data(), std::min<size_t>(record.m_length, record.m_data.size()));
            }
        }
        return run.Finish(crc);
    }
    if (auto* fpga = dynamic_cast<CFlashFpgaImage*>(&image))
    {
        return !fpga->m_data.empty() && run.Update(fpga->m_data.data(), fpga->m_data.size()) && run.Finish(crc);
    }
    if (auto* vbn = dynamic_cast<CFlashVbnImage*>(&image))
    {
        std::vector<uint8_t> bytes;
        return SerializeNested(*vbn, bytes) && !bytes.empty() && run.Update(bytes.data(), bytes.size()) &&
               run.Finish(crc);
    }
    return false;
}

bool CVbnFile::ComputeSubImageCrcs(const CFlashImageList& images) const
{
    // Without an algorithm the sub-images keep the CRCs they were read with, and that counts as
    // success.
    if (m_sections.GetCrcAlgorithm() == nullptr)
    {
        return true;
    }
    bool result = true;
    for (const auto& image : images)
    {
        uint32_t crc = 0;
        if (ComputeSubImageCrc(*image, crc))
        {
            image->SetCrc(crc);
        }
        else if (image->GetKind() == CFlashImage::EKind::Nios)
        {
            result = false;
        }
    }
    return result;
}

// Works in place on the records of the images passed, and a failure leaves those before it already
// changed. Sub-images of other kinds are passed over. WriteContainer therefore hands in freshly
// parsed images, never the ones this object keeps.
bool CVbnFile::TransformNiosRecords(const CFlashImageList& images, int mode) const
{
    if (mode != 0 && mode != 1)
    {
        return false;
    }
    for (const auto& image : images)
    {
        auto* nios = dynamic_cast<CFlashNiosImage*>(image.get());
        if (nios == nullptr)
        {
            continue;
        }
        for (CFlashNiosRecord& record : nios->m_records)
        {
            // Records without data, such as the closing one, have nothing to run through the
            // cipher.
            if (record.m_data.empty())
            {
                continue;
            }
            std::vector<uint8_t> output;
            const auto size = static_cast<uint32_t>(record.m_data.size());
            const bool done = m_encryptionFormat != nullptr &&
                              (mode == 0 ? m_encryptionFormat->Encrypt(record.m_data.data(), size, output)
                                         : m_encryptionFormat->Decrypt(record.m_data.data(), size, output));
            // A cipher that changes the length cannot work in place.
            if (!done || output.size() != record.m_data.size())
            {
                return false;
            }
            record.m_data = std::move(output);
        }
    }
    return true;
}

// NIOS and FPGA sub-images go to the address in their header, VBN and VBNC ones to the end of what
// is placed so far, so the result depends on the order of the list. An image that cannot be placed
// fails the whole layout.
bool CVbnFile::FlattenSubImages(const CFlashImageList& images)
{
    CFlashSectionList::SFlatImage flat;
    std::vector<uint64_t> places;
    for (const auto& image : images)
    {
        bool placed = false;
        switch (image->GetKind())
        {
        case CFlashImage::EKind::Nios:
            places.push_back(image->GetAddress());
            placed = PlaceNiosImage(static_cast<const CFlashNiosImage&>(*image), flat);
            break;
        case CFlashImage::EKind::Fpga:
            places.push_back(image->GetAddress());
            placed = PlaceFpgaImage(static_cast<const CFlashFpgaImage&>(*image), flat);
            break;
        case CFlashImage::EKind::Vbn:
        case CFlashImage::EKind::Vbnc:
            // Must be asked before the placing, which moves the end; PlaceVbnImage then works out
            // the same address from the unchanged image.
            places.push_back(NextVbnPlace(flat));
            placed = PlaceVbnImage(static_cast<CFlashVbnImage&>(*image), flat);
            break;
        case CFlashImage::EKind::None:
            break;
        }
        if (!placed)
        {
            return false;
        }
    }
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    // The flat image's base counts bytes; divided by the unit it has to fit the 32-bit address of
    // a section.
    if (flat.bytes.empty() || flat.base / unit > 0xFFFFFFFF || !SplitIntoSections(flat.bytes.data(), flat.base, flat.bytes.size()))
    {
        return false;
    }
    m_sections.Sort(CFlashSectionList::kAscending);
    m_sections.m_baseAddress = static_cast<uint32_t>(flat.base / unit);
    m_sections.m_imageSize = static_cast<uint32_t>(flat.bytes.size());
    // Handed over after everything else has succeeded. WriteContainer relies on one place per kept
    // sub-image and falls back to searching when the counts differ.
    m_subImagePlaces = std::move(places);
    return true;
}

bool CVbnFile::PlaceBlockHeader(const CFlashImage& image, uint64_t address, CFlashSectionList::SFlatImage& flat,
                                uint64_t& cursor) const
{
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    // Only the block header enters the image, not the front part of the file header with the
    // payload size. That is why the parse back has to set payload size and address again.
    cursor = address + CFlashImage::kBlockHeaderSize / unit;
    return m_sections.PlaceBytes(address, image.GetHeader().data() + CFlashImage::kBlockHeaderOffset,
                                 CFlashImage::kBlockHeaderSize, flat);
}

bool CVbnFile::PlaceNiosImage(const CFlashNiosImage& image, CFlashSectionList::SFlatImage& flat) const
{
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    uint64_t cursor = 0;
    // At address 0 there is no block header: the cursor stays 0 and the first record head opens
    // the image.
    if (image.GetAddress() != 0 && !PlaceBlockHeader(image, image.GetAddress(), flat, cursor))
    {
        return false;
    }
    for (const CFlashNiosRecord& record : image.m_records)
    {
        uint8_t head[CFlashNiosRecord::kHeadSize];
        record.GetHead(head);
        if (!m_sections.PlaceBytes(cursor, head, sizeof(head), flat))
        {
            return false;
        }
        cursor += CFlashNiosRecord::kHeadSize / unit;
        if (!record.m_data.empty())
        {
            if (!m_sections.PlaceBytes(cursor, record.m_data.data(), static_cast<uint32_t>(record.m_data.size()), flat))
            {
                return false;
            }
            // Lengths count bytes and the cursor counts units: 10 bytes at unit 2 move it on by 5.
            cursor += record.m_data.size() / unit;
        }
    }
    return true;
}

bool CVbnFile::PlaceFpgaImage(const CFlashFpgaImage& image, CFlashSectionList::SFlatImage& flat) const
{
    uint64_t cursor = 0;
    if (image.GetAddress() != 0 && !PlaceBlockHeader(image, image.GetAddress(), flat, cursor))
    {
        return false;
    }
    // The header's payload size must agree with the data, because the parse back knows the length
    // from the header alone.
    return image.GetPayloadSize() != 0 && image.GetPayloadSize() == image.m_data.size() &&
           m_sections.PlaceBytes(cursor, image.m_data.data(), static_cast<uint32_t>(image.m_data.size()), flat);
}

uint64_t CVbnFile::NextVbnPlace(const CFlashSectionList::SFlatImage& flat) const
{
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    // At the image's end, so that nothing placed before is overwritten.
    const uint64_t end = flat.bytes.empty() ? 0 : flat.base + flat.bytes.size();
    // Rounds up to a whole unit: an end at byte 0x101 with unit 2 gives address 0x81, which is
    // byte 0x102.
    return (end + unit - 1) / unit;
}

bool CVbnFile::PlaceVbnImage(CFlashVbnImage& image, CFlashSectionList::SFlatImage& flat) const
{
    uint64_t cursor = 0;
    std::vector<uint8_t> nested;
    // The conditions run from left to right, so nothing is placed unless the nested file can be
    // written and has exactly the length its header states.
    return SerializeNested(image, nested) && !nested.empty() && nested.size() == image.GetPayloadSize() &&
           PlaceBlockHeader(image, NextVbnPlace(flat), flat, cursor) &&
           m_sections.PlaceBytes(cursor, nested.data(), static_cast<uint32_t>(nested.size()), flat);
}

bool CVbnFile::SplitIntoSections(const uint8_t* buffer, uint64_t base, uint64_t length)
{
    // The old sections go first, so the buffer must not be part of one of them; FlattenSubImages
    // passes a buffer of its own.
    m_sections.DeleteAllSections();
    CAutoLinkerFileHandler handler(buffer, base, length);
    if (!handler.Parse() || handler.GetSectionCount() == 0)
    {
        return false;
    }
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    CStdStr name;
    CStdStr attributes;
    uint64_t address = 0;
    const uint8_t* data = nullptr;
    uint64_t gapLength = 0;
    // With a handler that names no sections, this stretch from the base on is the one section that
    // holds the image. Its address comes in bytes and is turned into units below.
    if (handler.GetGap(-1, base, name, attributes, address, data, gapLength))
    {
        auto gap = std::make_unique<CFlashSection>();
        gap->SetContent(name, attributes, static_cast<uint32_t>(address / unit), static_cast<uint32_t>(gapLength), data,
                        static_cast<uint32_t>(gapLength));
        // Single-image saves pass over flagged sections, both when counting records and when
        // writing them.
        gap->m_gapFlag = 1;
        m_sections.push_back(std::move(gap));
        m_sections.DetectAddressUnit();
    }
    // Sections a handler names itself (the automatic one names none).
    for (uint32_t index = 0; index < handler.GetSectionCount(); ++index)
    {
        uint32_t sectionAddress = 0;
        uint32_t sectionLength = 0;
        if (handler.GetSection(index, name, attributes, sectionAddress, data, sectionLength, 0))
        {
            auto section = std::make_unique<CFlashSection>();
            section->SetContent(name, attributes, sectionAddress, sectionLength, data, sectionLength);
            m_sections.push_back(std::move(section));
            m_sections.DetectAddressUnit();
        }
    }
    return true;
}

// Rebuilds the sub-images from the flat image instead of writing m_subImages, so that changes made
// to the sections reach the file. The kept sub-images lend their headers, kinds and places to that
// parse. The file is emptied before the parse, so a failure there leaves it empty.
bool CVbnFile::WriteContainer(CFile& file, bool encrypt)
{
    // The parse back reads the image by address.
    m_sections.Sort(CFlashSectionList::kAscending);
    file.SetLength(0);
    file.SeekToBegin();
    CFlashImageList images;
    // The sub-images read are found again at their places; only sections set without a read are
    // searched for block headers, which a sub-image at address 0 does not have.
    const bool parsed = !m_subImages.empty() && m_subImagePlaces.size() == m_subImages.size()
                            ? ParseKeptSubImages(images)
                            : ParseSubImages(images);
    if (!parsed || (encrypt && !TransformNiosRecords(images, 0)))
    {
        return false;
    }
    // Has to follow the enciphering: ReadSubImage checks the CRC against the bytes in the file
    // before it deciphers them.
    ComputeSubImageCrcs(images);

    uint8_t header[kContainerHeaderSize];
    Put16(header, static_cast<uint16_t>(kContainerFileType));
    Put16(header + 2, 1);
    Put32(header + 4, kContainerHeaderSize);
    Put32(header + 8, 0);
    // ReadContainer accepts the file only if it finds exactly this many sub-images.
    Put32(header + 12, static_cast<uint32_t>(images.size()));
    std::copy(header, header + sizeof(header), m_containerHeader.begin());
    file.Write(header, sizeof(header));

    bool result = true;
    for (const auto& image : images)
    {
        std::vector<uint8_t> payload;
        // A payload whose length differs from the header's would cut the container apart.
        if (!SerializePayload(*image, payload) || payload.size() != image->GetPayloadSize())
        {
            result = false;
            // The one that does not fit is left out and the save reports false, but those after it
            // are still written.
            continue;
        }
        file.Write(image->GetHeader().data(), image->GetHeader().size());
        file.Write(payload.data(), payload.size());
    }
    return result;
}

bool CVbnFile::SerializePayload(CFlashImage& image, std::vector<uint8_t>& payload) const
{
    payload.clear();
    // Heads and data follow each other without gaps, the layout that ReadSubImage takes apart; the
    // closing record is written as well.
    if (auto* nios = dynamic_cast<CFlashNiosImage*>(&image))
    {
        for (const CFlashNiosRecord& record : nios->m_records)
        {
            uint8_t head[CFlashNiosRecord::kHeadSize];
            record.GetHead(head);
            payload.insert(payload.end(), head, head + sizeof(head));
            payload.insert(payload.end(), record.m_data.begin(), record.m_data.end());
        }
        return true;
    }
    if (auto* fpga = dynamic_cast<CFlashFpgaImage*>(&image))
    {
        payload = fpga->m_data;
        return true;
    }
    auto* vbn = dynamic_cast<CFlashVbnImage*>(&image);
    return vbn != nullptr && SerializeNested(*vbn, payload);
}

// Each round starts behind the content of the sub-image before, so bytes inside a payload that
// look like a magic are not taken for a header. Finding none is a success with an empty list; a
// broken one clears the list and fails.
bool CVbnFile::ParseSubImages(CFlashImageList& images) const
{
    uint64_t cursor = 0;
    for (;;)
    {
        CFlashImage::Header header{};
        if (!FindNextSubImageHeader(header, cursor))
        {
            return true;
        }
        if (!ParseSubImageContent(header, cursor, images))
        {
            ClearSubImages(images);
            return false;
        }
    }
}

// Takes kind and place from the last read, so sub-images at address 0, which no search could find,
// are recovered too. There must be one place for each kept sub-image, which WriteContainer checks.
bool CVbnFile::ParseKeptSubImages(CFlashImageList& images) const
{
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    for (size_t position = 0; position < m_subImages.size(); ++position)
    {
        const CFlashImage& kept = *m_subImages[position];
        CFlashImage::Header header = kept.GetHeader();
        uint64_t cursor = m_subImagePlaces[position];
        const bool blockHeader = kept.GetKind() == CFlashImage::EKind::Vbn ||
                                 kept.GetKind() == CFlashImage::EKind::Vbnc || kept.GetAddress() != 0;
        // A block header in the image is read again, and must still be the sub-image's.
        uint8_t* blockBytes = header.data() + CFlashImage::kBlockHeaderOffset;
        if (blockHeader &&
            (cursor > 0xFFFFFFFF || !m_sections.ReadAt(cursor, blockBytes, CFlashImage::kBlockHeaderSize) ||
             CFlashImage::KindOfMagic(blockBytes) != kept.GetKind()))
        {
            ClearSubImages(images);
            return false;
        }
        CFlashImage image(header);
        // The payload size is taken from the block header, as that part may just have been read
        // anew from the sections.
        image.SetPayloadSize(image.GetStoredPayloadSize());
        if (blockHeader)
        {
            // A VBN sub-image was laid out at the end of the image, so its address becomes the
            // place where it was found.
            image.SetAddress(static_cast<uint32_t>(cursor));
            cursor += CFlashImage::kBlockHeaderSize / unit;
        }
        if (!ParseSubImageContent(image.GetHeader(), cursor, images))
        {
            ClearSubImages(images);
            return false;
        }
    }
    return true;
}

// Leaves the cursor behind the content. The image is appended even if its content fails to parse,
// so on false both callers clear the list.
bool CVbnFile::ParseSubImageContent(const CFlashImage::Header& header, uint64_t& cursor, CFlashImageList& images) const
{
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    const CFlashImage::EKind kind = CFlashImage::KindOfMagic(header.data() + CFlashImage::kBlockHeaderOffset);
    bool parsed = false;
    if (kind == CFlashImage::EKind::Nios)
    {
        auto nios = std::make_unique<CFlashNiosImage>(header);
        parsed = ParseNiosRecords(*nios, cursor);
        images.push_back(std::move(nios));
    }
    else if (kind == CFlashImage::EKind::Fpga)
    {
        auto fpga = std::make_unique<CFlashFpgaImage>(header);
        const uint32_t size = fpga->GetStoredPayloadSize();
        // Unlike a NIOS sub-image, an FPGA one without payload is a failure, just as
        // PlaceFpgaImage refuses it.
        parsed = size != 0 && ReadImageBytes(cursor, size, fpga->m_data);
        cursor += size / unit;
        images.push_back(std::move(fpga));
    }
    else if (kind != CFlashImage::EKind::None)
    {
        auto vbn = MakeVbnImage(kind, header, m_key, m_depth + 1);
        parsed = ParseVbnSubImage(*vbn, cursor);
        images.push_back(std::move(vbn));
    }
    return parsed;
}

// Checks the candidates until one starts with a complete magic. On true the cursor stands at the
// content, just behind the block header. False means that the search is over, whether the sections
// end or a read fails.
bool CVbnFile::FindNextSubImageHeader(CFlashImage::Header& header, uint64_t& cursor) const
{
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    while (NextHeaderCandidate(cursor) && cursor <= 0xFFFFFFFF)
    {
        uint8_t magic[kMagicSize];
        if (!m_sections.ReadAt(cursor, magic, sizeof(magic)))
        {
            return false;
        }
        if (CFlashImage::KindOfMagic(magic) != CFlashImage::EKind::None)
        {
            if (!m_sections.ReadAt(cursor, header.data() + CFlashImage::kBlockHeaderOffset,
                                   CFlashImage::kBlockHeaderSize))
            {
                return false;
            }
            // A temporary image serves to fill in the payload size and address, which the flat
            // image does not hold in the file header's form.
            CFlashImage image(header);
            image.SetPayloadSize(image.GetStoredPayloadSize());
            image.SetAddress(static_cast<uint32_t>(cursor));
            header = image.GetHeader();
            cursor += CFlashImage::kBlockHeaderSize / unit;
            return true;
        }
        // A matching first letter alone was no magic; the search goes on one unit further.
        ++cursor;
    }
    return false;
}

// Looks through the section data directly, so that FindNextSubImageHeader reads four bytes just
// where a magic is possible. Each pass finds a candidate, moves the cursor forward to the next
// section or past the present one, or ends the search.
bool CVbnFile::NextHeaderCandidate(uint64_t& cursor) const
{
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    for (;;)
    {
        const uint64_t at = cursor * unit;
        const CFlashSection* holder = nullptr;
        // Keeps the nearest section start beyond the cursor; the initial value means that no
        // section follows.
        uint64_t nextStart = UINT64_MAX;
        for (const auto& section : m_sections)
        {
            if (section == nullptr || section->GetDataLength() == 0)
            {
                continue;
            }
            const uint64_t start = static_cast<uint64_t>(section->m_address) * unit;
            if (at >= start && at < start + section->GetDataLength())
            {
                holder = section.get();
                break;
            }
            if (start > at)
            {
                nextStart = std::min(nextStart, start);
            }
        }
        if (holder == nullptr)
        {
            // Erased bytes before a section: no magic starts there.
            if (nextStart == UINT64_MAX)
            {
                return false;
            }
            cursor = (nextStart + unit - 1) / unit;
            continue;
        }
        const uint64_t start = static_cast<uint64_t>(holder->m_address) * unit;
        const std::vector<uint8_t>& data = holder->GetData();
        // Headers start on whole units, so the scan steps by the unit. With unit 2, a section at
        // address 0x100 and the cursor at 0x103, it starts at offset 0x206 - 0x200 = 6; a hit at
        // offset 8 gives cursor 0x104.
        for (uint64_t offset = at - start; offset < data.size(); offset += unit)
        {
            const uint8_t byte = data[offset];
            // A sub-image kind whose magic begins with another letter must be added here, or the
            // search passes over it.
            if (byte == 'N' || byte == 'F' || byte == 'V')
            {
                cursor = (start + offset) / unit;
                return true;
            }
        }
        // None in this section: go on where it ends.
        cursor = (start + data.size() + unit - 1) / unit;
    }
}

// Reads records until the stored payload size is used up; a record of length 0 does not end the
// loop. The first one that cannot be read or exceeds the rest stops it, and the records before it
// are kept with the answer true.
bool CVbnFile::ParseNiosRecords(CFlashNiosImage& image, uint64_t& cursor) const
{
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    uint32_t remaining = image.GetStoredPayloadSize();
    while (remaining >= CFlashNiosRecord::kHeadSize)
    {
        uint8_t head[CFlashNiosRecord::kHeadSize];
        if (!m_sections.ReadAt(cursor, head, sizeof(head)))
        {
            break;
        }
        cursor += CFlashNiosRecord::kHeadSize / unit;
        remaining -= CFlashNiosRecord::kHeadSize;
        CFlashNiosRecord record;
        record.m_length = Get32(head);
        record.m_address = Get32(head + 4);
        // The length comes from the image, so it is held against the remaining payload before any
        // data is read.
        if (record.m_length > remaining ||
            (record.m_length != 0 && !ReadImageBytes(cursor, record.m_length, record.m_data)))
        {
            break;
        }
        cursor += record.m_length / unit;
        remaining -= record.m_length;
        image.AddRecord(std::move(record));
    }
    return true;
}

bool CVbnFile::ParseVbnSubImage(CFlashVbnImage& image, uint64_t& cursor) const
{
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    const uint32_t size = image.GetPayloadSize();
    std::vector<uint8_t> payload;
    if (size == 0 || !ReadImageBytes(cursor, size, payload))
    {
        return false;
    }
    cursor += size / unit;
    CMemFile memory;
    memory.Write(payload.data(), payload.size());
    memory.SeekToBegin();
    // No deciphering, for VBNC either, because PlaceVbnImage laid the nested file out in plain
    // form.
    return image.LoadNested(image.GetHeader(), memory, false);
}

bool CVbnFile::ReadImageBytes(uint64_t address, uint32_t count, std::vector<uint8_t>& bytes) const
{
    const uint64_t at = address * std::max<uint32_t>(1, m_sections.m_addressUnit);
    // Compares in bytes: 0x20 bytes at address 0x100 with unit 2 cover 0x200 up to 0x220, which
    // must not lie beyond the image's end.
    if (at + count > m_sections.GetImageEnd())
    {
        return false;
    }
    bytes.resize(count);
    return m_sections.ReadAt(address, bytes.data(), count);
}
