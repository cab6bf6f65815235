/*
 * Reads and writes single-image code files and holds the entry points that hand containers to the
 * other half of the class. A load takes the file type from the first two bytes, reads the header
 * fields which that type's layout lists, and turns each record into a section until a zero length
 * or the end of the file. A save rebuilds the header from the stored one and the current sections,
 * then cuts the sections into blocks. The key must be set before a load, which builds the cipher
 * from it; a save uses the cipher last selected.
 */
#include "firmware/code/VbnFile.h"

#include "core/platform/File.h"
#include "firmware/code/CodeFileBytes.h"
#include "firmware/code/FlashVbnImage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace
{
using CodeFileBytes::Get16;
using CodeFileBytes::Get32;
using CodeFileBytes::Put16;
using CodeFileBytes::Put32;

// Names the header fields apart from their position, so that one list per file type drives both
// reading and writing. A new field needs a case in GetField and SetField and, unless it is two
// bytes long, in FieldSize.
enum class EField
{
    FileType,
    ExtraWord,
    ValueA,
    ValueB,
    BaseAddress,
    WordD,
    RecordCount,
    CrcKind,
    EncryptionKind,
    Reserved
};

// The header fields of a single-image file type, in file order; empty for other types.
std::span<const EField> HeaderLayout(uint32_t fileType)
{
    using enum EField;
    // The lists are static because the returned span points into them. FileType must stay first in
    // each, as ReadHeader takes it from the two bytes at the start of the file.
    static constexpr EField kType1[] = {FileType, BaseAddress};
    static constexpr EField kType2[] = {FileType, BaseAddress, WordD};
    static constexpr EField kType3[] = {FileType, BaseAddress, WordD, RecordCount};
    static constexpr EField kType5[] = {FileType, ValueA, ValueB, BaseAddress, WordD, RecordCount};
    // This is the one layout that carries the CRC and cipher kinds; after reading another type
    // both are 0. It takes 2+2+4+4+4+2+2+2+16 = 38 bytes.
    static constexpr EField kType6[] = {FileType,    ExtraWord, ValueA,         ValueB,  BaseAddress,
                                        RecordCount, CrcKind,   EncryptionKind, Reserved};
    switch (fileType)
    {
    case 1:
        return kType1;
    case 2:
        return kType2;
    case 3:
        return kType3;
    case 5:
        return kType5;
    case 6:
        return kType6;
    default:
        return {};
    }
}

// No size may exceed 16, the length of the buffers that ReadHeader and WriteHeader use for one
// field.
size_t FieldSize(EField field)
{
    switch (field)
    {
    case EField::ValueA:
    case EField::ValueB:
    case EField::BaseAddress:
        return 4;
    case EField::Reserved:
        return 16;
    default:
        return 2;
    }
}

// The field's value in the header, as bytes.
void GetField(const CVbnFile::SHeader& header, EField field, uint8_t* bytes)
{
    switch (field)
    {
    case EField::FileType:
        Put16(bytes, header.fileType);
        break;
    case EField::ExtraWord:
        Put16(bytes, header.extraWord);
        break;
    case EField::ValueA:
        Put32(bytes, header.valueA);
        break;
    case EField::ValueB:
        Put32(bytes, header.valueB);
        break;
    case EField::BaseAddress:
        Put32(bytes, header.baseAddress);
        break;
    case EField::WordD:
        Put16(bytes, header.wordD);
        break;
    case EField::RecordCount:
        Put16(bytes, header.recordCount);
        break;
    case EField::CrcKind:
        Put16(bytes, header.crcKind);
        break;
    case EField::EncryptionKind:
        Put16(bytes, header.encryptionKind);
        break;
    case EField::Reserved:
        // The caller's buffer needs room for the full 16 bytes here, while the other fields write
        // four at most.
        std::copy(header.reserved.begin(), header.reserved.end(), bytes);
        break;
    }
}

void SetField(CVbnFile::SHeader& header, EField field, const uint8_t* bytes)
{
    switch (field)
    {
    case EField::FileType:
        header.fileType = Get16(bytes);
        break;
    case EField::ExtraWord:
        header.extraWord = Get16(bytes);
        break;
    case EField::ValueA:
        header.valueA = Get32(bytes);
        break;
    case EField::ValueB:
        header.valueB = Get32(bytes);
        break;
    case EField::BaseAddress:
        header.baseAddress = Get32(bytes);
        break;
    case EField::WordD:
        header.wordD = Get16(bytes);
        break;
    case EField::RecordCount:
        header.recordCount = Get16(bytes);
        break;
    case EField::CrcKind:
        header.crcKind = Get16(bytes);
        break;
    case EField::EncryptionKind:
        header.encryptionKind = Get16(bytes);
        break;
    case EField::Reserved:
        std::copy(bytes, bytes + header.reserved.size(), header.reserved.begin());
        break;
    }
}

bool IsSingleImageType(uint32_t fileType)
{
    return HeaderLayout(fileType).size() != 0;
}

// Whether the file type's header counts its records.
bool HasRecordCount(uint32_t fileType)
{
    const auto layout = HeaderLayout(fileType);
    // Holds for types 3, 5 and 6; files of types 1 and 2 carry nothing to check the number of
    // records against.
    return std::find(layout.begin(), layout.end(), EField::RecordCount) != layout.end();
}

// A text field of a record header: the characters before the first NUL, all of them without one.
CStdStr TextField(const uint8_t* field)
{
    const auto* text = reinterpret_cast<const char*>(field);
    return CStdStr(std::string(text, strnlen(text, CVbnFile::kTextFieldSize)));
}

// Rounds up, in 64 bits so that the sum cannot wrap: 10 over 4 gives 13 / 4 = 3, and 0 gives 0.
// The divisor must not be 0, which both callers rule out first.
uint32_t CeilDivide(uint32_t value, uint32_t divisor)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(value) + divisor - 1) / divisor);
}
} // namespace

CVbnFile::CVbnFile(int depth) : m_depth(depth)
{
    m_storedHeader.baseAddress = 0xFFFFFFFF;
    // This cipher is built while m_key is still null, so an owner that sets a key afterwards must
    // select again before an enciphered save.
    SelectEncryptionFormat();
}

CVbnFile::~CVbnFile() = default;

void CVbnFile::SelectEncryptionFormat()
{
    switch (m_encryptionKind)
    {
    case 0:
        m_encryptionFormat = std::make_unique<CAes128EncryptionFormat>(m_key);
        break;
    case 1:
        m_encryptionFormat = std::make_unique<CAes128CbcEncryptionFormat>(m_key);
        break;
    default:
        // Without a cipher a plain load still works, but WriteSectionRecords refuses even plain
        // output.
        m_encryptionFormat.reset();
        break;
    }
}

// File and memory exceptions end here as false. A failed load does not bring back the former
// content: sections, header and sub-images may already be replaced in part.
bool CVbnFile::Load(CFile& file, bool decrypt)
{
    try
    {
        if (!Read(file, decrypt))
        {
            return false;
        }
    }
    catch (const CFileException&)
    {
        return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The order must be taken before the sort, which would hide how the records stood in the file;
    // Save uses it to write them the same way round.
    m_order = DetectSectionOrder();
    m_sections.Sort(CFlashSectionList::kAscending);
    return true;
}

bool CVbnFile::Read(CFile& file, bool decrypt)
{
    // Nested files are made with their container's depth plus one, so this test ends the
    // recursion: depths 0 to 4 load, depth 5 fails.
    if (m_depth > kMaxNestingDepth)
    {
        return false;
    }
    // Nothing of an earlier load stays behind, whatever this file holds.
    ClearSubImages(m_subImages);
    m_subImagePlaces.clear();
    file.SeekToBegin();
    uint8_t type[2];
    if (!CodeFileBytes::ReadExact(file, type, sizeof(type)))
    {
        return false;
    }
    // The type is just peeked at here; ReadContainer and ReadHeader both go back to the start and
    // read it again.
    const uint32_t fileType = Get16(type);
    if (fileType == kContainerFileType)
    {
        return ReadContainer(file, decrypt);
    }
    return IsSingleImageType(fileType) && ReadSingleImage(file, decrypt);
}

bool CVbnFile::ReadSingleImage(CFile& file, bool decrypt)
{
    m_sections.DeleteAllSections();
    SHeader header;
    if (!ReadHeader(file, header))
    {
        return false;
    }
    m_storedHeader = header;
    m_fileType = header.fileType;
    m_sections.m_baseAddress = header.baseAddress;
    m_sections.m_crcKind = header.crcKind;
    m_sections.SelectCrcAlgorithm();
    m_encryptionKind = header.encryptionKind;
    // The cipher has to match the header's kind before the first record is read, because
    // ReadRecord deciphers with it.
    SelectEncryptionFormat();

    // Compared with the header's count at the end: 2 records under a count of 3 fail the load,
    // while 4 are accepted.
    uint32_t records = 0;
    for (;;)
    {
        const ERecord record = ReadRecord(file, decrypt);
        if (record == ERecord::Failed)
        {
            return false;
        }
        if (record == ERecord::End)
        {
            break;
        }
        ++records;
    }
    // A file cut between two records still ends cleanly; its count tells.
    return !HasRecordCount(header.fileType) || records >= header.recordCount;
}

// Walks the layout of the type and reads one field after another. An unsupported type has an empty
// layout and would yield a blank header with true, so Read rejects such types beforehand.
bool CVbnFile::ReadHeader(CFile& file, SHeader& header) const
{
    file.SeekToBegin();
    uint8_t type[2];
    if (!CodeFileBytes::ReadExact(file, type, sizeof(type)))
    {
        return false;
    }
    header = SHeader{};
    for (EField field : HeaderLayout(Get16(type)))
    {
        uint8_t bytes[16];
        if (field == EField::FileType)
        {
            // These two bytes are already consumed; reading them again would shift each later
            // field by two.
            SetField(header, field, type);
        }
        else if (CodeFileBytes::ReadExact(file, bytes, FieldSize(field)))
        {
            SetField(header, field, bytes);
        }
        else
        {
            return false;
        }
    }
    return true;
}

// Reads one record into a new section. The 144-byte head holds the two texts at 0 and 64, the
// number at 128, the stored data length at 132, the address at 136 and the size at 140. A file
// that ends exactly before a head is a normal end, one that ends inside a head or its data is a
// failure.
CVbnFile::ERecord CVbnFile::ReadRecord(CFile& file, bool decrypt)
{
    uint8_t head[kRecordHeaderSize];
    const size_t got = CodeFileBytes::ReadUpTo(file, head, sizeof(head));
    if (got == 0)
    {
        return ERecord::End;
    }
    if (got != sizeof(head))
    {
        return ERecord::Failed;
    }
    const uint32_t dataLength = Get32(head + 132);
    // A zero length closes the record list; whatever follows in the file is not read.
    if (dataLength == 0)
    {
        return ERecord::End;
    }
    std::vector<uint8_t> data;
    if (!CodeFileBytes::ReadBytes(file, dataLength, data))
    {
        return ERecord::Failed;
    }
    const uint32_t size = Get32(head + 140);
    if (decrypt)
    {
        std::vector<uint8_t> plain;
        if (m_encryptionFormat == nullptr ||
            !m_encryptionFormat->Decrypt(data.data(), static_cast<uint32_t>(data.size()), plain))
        {
            return ERecord::Failed;
        }
        // The size field gives the plain length, so padding is cut off: 32 deciphered bytes with a
        // size of 20 keep 20. A size above the deciphered length changes nothing.
        plain.resize(std::min<size_t>(plain.size(), size));
        data = std::move(plain);
    }
    auto section = std::make_unique<CFlashSection>();
    section->Set(TextField(head), TextField(head + kTextFieldSize), Get32(head + 128), Get32(head + 136), size,
                 data.data(), static_cast<uint32_t>(data.size()));
    m_sections.push_back(std::move(section));
    m_sections.DetectAddressUnit();
    return ERecord::Added;
}

// Decides on the first pair of neighbours with different addresses whose earlier one is not 0.
// Addresses 0, 0x200, 0x100 are therefore judged by the second pair and count as descending. With
// no such pair the answer is ascending.
uint32_t CVbnFile::DetectSectionOrder() const
{
    const CFlashSection* previous = nullptr;
    for (const auto& section : m_sections)
    {
        if (section == nullptr)
        {
            continue;
        }
        if (previous != nullptr && previous->m_address != 0 && section->m_address != previous->m_address)
        {
            return section->m_address > previous->m_address ? CFlashSectionList::kAscending
                                                            : CFlashSectionList::kDescending;
        }
        previous = section.get();
    }
    return CFlashSectionList::kAscending;
}

bool CVbnFile::Save(CFile& file, bool encrypt)
{
    // The sections stand in file order just for the writing. The sort at the end restores
    // ascending order after a failure too, since the exceptions are caught in between.
    m_sections.Sort(m_order);
    bool result = false;
    try
    {
        if (IsSingleImageType(m_fileType))
        {
            // The file is emptied before any section is checked, so a save that fails later leaves
            // an incomplete file.
            file.SetLength(0);
            file.SeekToBegin();
            BuildHeader(m_storedHeader, false);
            WriteHeader(file, m_storedHeader);
            result = true;
            for (const auto& section : m_sections)
            {
                if (section != nullptr && section->m_gapFlag == 0 && !WriteSectionRecords(file, *section, encrypt))
                {
                    result = false;
                    break;
                }
            }
        }
        else if (m_fileType == kContainerFileType)
        {
            result = WriteContainer(file, encrypt);
        }
    }
    catch (const CFileException&)
    {
        result = false;
    }
    catch (const std::bad_alloc&)
    {
        result = false;
    }
    m_sections.Sort(CFlashSectionList::kAscending);
    return result;
}

// A limit no larger than the cipher's header is used unreduced instead of wrapping below 0. With a
// cipher header of, say, 16 bytes, 4096 gives 4080 but 16 stays 16.
uint32_t CVbnFile::GetBlockLength() const
{
    const uint32_t headerSize = m_encryptionFormat != nullptr ? m_encryptionFormat->HeaderSize() : 0;
    return m_maxBlockSize > headerSize ? m_maxBlockSize - headerSize : m_maxBlockSize;
}

void CVbnFile::BuildHeader(SHeader& header, bool baseFromSections) const
{
    // Copied first because Save passes m_storedHeader itself as the target, which the next line
    // clears.
    const SHeader stored = m_storedHeader;
    header = SHeader{};
    header.fileType = static_cast<uint16_t>(m_fileType);
    header.extraWord = m_extraWord;
    header.valueA = stored.valueA;
    header.valueB = stored.valueB;
    header.baseAddress = baseFromSections ? m_sections.m_baseAddress : stored.baseAddress;

    // Word D starts as the stored value. A section name takes precedence over the override word,
    // and if the named section gives no word the stored value stays, not the override.
    header.wordD = stored.wordD;
    uint8_t word[2];
    if (!m_wordSourceName.empty())
    {
        if (m_sections.ReadSectionWord(m_wordSourceName, word))
        {
            header.wordD = Get16(word);
        }
    }
    else if (m_overrideWord != 0)
    {
        header.wordD = m_overrideWord;
    }

    const uint32_t blockLength = GetBlockLength();
    uint32_t count = 0;
    for (const auto& section : m_sections)
    {
        if (section == nullptr || section->m_gapFlag != 0 || blockLength == 0)
        {
            continue;
        }
        const uint32_t blocks = CeilDivide(section->GetDataLength(), blockLength);
        // Keeps the count within its 16-bit field. A section that would bring it to 0xFFFF or more
        // is not counted, though a smaller one after it may be: at 65000, 600 blocks are passed
        // over and 500 are added.
        if (count + static_cast<uint64_t>(blocks) < 0xFFFF)
        {
            count += blocks;
        }
    }
    header.recordCount = static_cast<uint16_t>(count);
    header.crcKind = static_cast<uint16_t>(m_sections.m_crcKind);
    // The kind names the cipher, not whether it was applied: it is the same after a plain save, so
    // a loader must be told through its decrypt argument.
    header.encryptionKind = static_cast<uint16_t>(m_encryptionKind);
}

void CVbnFile::WriteHeader(CFile& file, const SHeader& header) const
{
    std::vector<uint8_t> bytes;
    for (EField field : HeaderLayout(header.fileType))
    {
        uint8_t value[16];
        GetField(header, field, value);
        bytes.insert(bytes.end(), value, value + FieldSize(field));
    }
    file.Write(bytes.data(), bytes.size());
}

// Writes one record per block. In a descending file the last block goes first, so that addresses
// fall within a section as well: 10 bytes at block length 4 become blocks 2, 1, 0 with 2, 4 and 4
// bytes.
bool CVbnFile::WriteSectionRecords(CFile& file, const CFlashSection& section, bool encrypt) const
{
    const uint32_t blockLength = GetBlockLength();
    if (m_encryptionFormat == nullptr || blockLength == 0)
    {
        return false;
    }
    const uint32_t blocks = CeilDivide(section.GetDataLength(), blockLength);
    // A section without data fails, since a record of length 0 would end the list for the reader.
    if (blocks == 0 || (m_order != CFlashSectionList::kAscending && m_order != CFlashSectionList::kDescending))
    {
        return false;
    }
    for (uint32_t step = 0; step < blocks; ++step)
    {
        const uint32_t block = m_order == CFlashSectionList::kAscending ? step : blocks - 1 - step;
        uint8_t header[kRecordHeaderSize];
        if (!BuildRecordHeader(section, block, blockLength, header))
        {
            return false;
        }
        const uint8_t* data = section.GetData().data() + static_cast<size_t>(block) * blockLength;
        const uint32_t length = Get32(header + 132);
        if (encrypt)
        {
            std::vector<uint8_t> cipher;
            if (!m_encryptionFormat->Encrypt(data, length, cipher))
            {
                return false;
            }
            // The length field now tells the enciphered length, while the size field keeps the
            // plain one, by which ReadRecord cuts the padding off.
            Put32(header + 132, static_cast<uint32_t>(cipher.size()));
            file.Write(header, sizeof(header));
            file.Write(cipher.data(), cipher.size());
        }
        else
        {
            file.Write(header, sizeof(header));
            file.Write(data, length);
        }
    }
    return true;
}

bool CVbnFile::BuildRecordHeader(const CFlashSection& section, uint32_t block, uint32_t blockLength,
                                 uint8_t header[kRecordHeaderSize]) const
{
    std::memset(header, 0, kRecordHeaderSize);
    // Texts of up to 63 characters pass; the cleared header then leaves at least one NUL behind
    // each.
    if (section.GetDataLength() == 0 || section.m_name.size() >= kTextFieldSize ||
        section.m_attributes.size() >= kTextFieldSize)
    {
        return false;
    }
    const uint64_t offset = static_cast<uint64_t>(block) * blockLength;
    const uint32_t unit = std::max<uint32_t>(1, m_sections.m_addressUnit);
    // Offsets count bytes and addresses count units: block 2 of 0x100 bytes at unit 2 from address
    // 0x1000 has offset 0x200 and address 0x1100.
    const uint64_t address = section.m_address + offset / unit;
    if (offset >= section.GetDataLength() || address > 0xFFFFFFFF)
    {
        return false;
    }
    std::memcpy(header, section.m_name.data(), section.m_name.size());
    std::memcpy(header + kTextFieldSize, section.m_attributes.data(), section.m_attributes.size());
    Put32(header + 128, section.m_number != 0 ? section.m_number : block);
    Put32(header + 132, static_cast<uint32_t>(std::min<uint64_t>(section.GetDataLength() - offset, blockLength)));
    Put32(header + 136, static_cast<uint32_t>(address));
    // The section's size is shared out like its data: 300 at block length 128 gives 128, 128 and
    // 44.
    const uint64_t size = section.m_size > offset ? std::min<uint64_t>(section.m_size - offset, blockLength)
                                                  : std::min(section.m_size, blockLength);
    Put32(header + 140, static_cast<uint32_t>(size));
    return true;
}

// The search ends at the first match, so a later VBN sub-image with the same id is not considered.
// The file found stays owned by its sub-image and must not be used after another load; on false
// the output is left as it was.
bool CVbnFile::FindVbnSubImage(uint32_t id, CVbnFile*& nested) const
{
    for (const auto& image : m_subImages)
    {
        if (image->GetId() == id)
        {
            const auto* vbn = dynamic_cast<const CFlashVbnImage*>(image.get());
            if (vbn == nullptr || vbn->GetNestedFile() == nullptr)
            {
                return false;
            }
            nested = vbn->GetNestedFile();
            return true;
        }
    }
    return false;
}

// Finding nothing is not an error: the answer is true with an empty list. The pointers are
// borrowed from m_sections and end with its sections.
bool CVbnFile::CollectSectionsOfKind(const CStdStr& kind, bool includeUnkinded,
                                     std::vector<const CFlashSection*>& sections) const
{
    sections.clear();
    for (const auto& section : m_sections)
    {
        if (section == nullptr)
        {
            continue;
        }
        CStdStr own;
        section->GetKind(own);
        if ((!own.empty() && own.CompareNoCase(kind.c_str()) == 0) || (own.empty() && includeUnkinded))
        {
            sections.push_back(section.get());
        }
    }
    return true;
}
