// Single-image code files: header layouts, record order, block splitting, ciphered records and
// the faults a save refuses.
#include "core/platform/MemFile.h"
#include "firmware/code/VbnFile.h"
#include "tests/firmware/code/CodeFileTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace codefiletest;

namespace
{
// A 144-byte record head and its data.
void PutRecord(std::vector<uint8_t>& bytes, const std::string& name, uint32_t number, uint32_t dataLength,
               uint32_t address, uint32_t size, const std::vector<uint8_t>& data)
{
    // The zero-filled head gives the name its padding; only its first 128 bytes are used, and the
    // four numbers after them complete the 144. The name is copied without a length check and must
    // fit in those 128 bytes. Data length and size are separate arguments, as they differ in an
    // enciphered record.
    std::vector<uint8_t> head(CVbnFile::kRecordHeaderSize, 0);
    std::memcpy(head.data(), name.data(), name.size());
    bytes.insert(bytes.end(), head.begin(), head.begin() + 128);
    Put(bytes, number, 4);
    Put(bytes, dataLength, 4);
    Put(bytes, address, 4);
    Put(bytes, size, 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
}

std::vector<uint8_t> Counting(size_t count, uint8_t start = 0)
{
    std::vector<uint8_t> data(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The value wraps after 255, so data longer than 256 bytes repeats itself.
        data[i] = static_cast<uint8_t>(start + i);
    }
    return data;
}

void AddSection(CVbnFile& file, const std::string& name, uint32_t address, const std::vector<uint8_t>& data,
                uint32_t number = 0)
{
    // Size and data length are both taken from the data, so a section made here is complete and
    // plain. Sections are appended in call order, with no sorting by address.
    auto section = std::make_unique<CFlashSection>();
    section->Set(name, "", number, address, static_cast<uint32_t>(data.size()), data.data(),
                 static_cast<uint32_t>(data.size()));
    file.m_sections.push_back(std::move(section));
}

// The record heads of a saved single image with the given header size: (number, data length,
// address, size) each.
struct SRecord
{
    uint32_t number;
    // The bytes the record takes in the file, cipher filling included, and so the distance to the
    // next head.
    uint32_t dataLength;
    uint32_t address;
    // The plain length of the data, which stays the same when the record is enciphered.
    uint32_t size;
};

std::vector<SRecord> RecordsOf(const std::vector<uint8_t>& bytes, size_t headerSize)
{
    std::vector<SRecord> records;
    // Steps from head to head by the stored data length: after an 8-byte file header, a record of
    // 3 bytes puts the next head at 8 + 144 + 3 = 155. The walk ends when fewer than 144 bytes are
    // left.
    for (size_t at = headerSize; at + CVbnFile::kRecordHeaderSize <= bytes.size();)
    {
        const auto field = [&](size_t offset) {
            uint32_t value = 0;
            // Copied out because a record can start at any offset, where reading a uint32_t in
            // place could be misaligned.
            std::memcpy(&value, bytes.data() + at + offset, 4);
            return value;
        };
        records.push_back({field(128), field(132), field(136), field(140)});
        at += CVbnFile::kRecordHeaderSize + field(132);
    }
    return records;
}
} // namespace

// Types on both sides of the known range must fail. The six bytes written would be a complete type
// 1 header, so the type is what the load refuses. Type 4 is not listed, being the container type.
TEST(VbnFile, OnlyTheKnownFileTypesLoad)
{
    for (const uint16_t type : {0, 7, 8, 0xFFFF})
    {
        SCOPED_TRACE(type);
        std::vector<uint8_t> bytes;
        Put(bytes, type, 2);
        Put(bytes, 0x1000, 4);
        CVbnFile file;
        EXPECT_FALSE(LoadBytes(file, bytes));
    }
    CVbnFile file;
    // An empty file has not even the two bytes of the type.
    EXPECT_FALSE(LoadBytes(file, {}));
}

TEST(VbnFile, HeaderFieldsPerFileType)
{
    struct Case
    {
        uint16_t type;
        std::vector<uint8_t> header;
        CVbnFile::SHeader expected;
    };
    // In file order: type, extra word, two 32-bit values, the base address, a record count of 0,
    // the CRC kind and the encryption kind. These take 22 bytes, and the 16 reserved ones bring
    // the header to 38. This type has no wordD.
    std::vector<uint8_t> type6 = {6, 0, 9, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0, 0, 1, 0, 1, 0};
    for (uint8_t i = 0; i < 16; ++i)
    {
        type6.push_back(static_cast<uint8_t>(0xA0 + i));
    }
    CVbnFile::SHeader six{6, 9, 1, 2, 0x12345678, 0, 0, 1, 1, {}};
    for (uint8_t i = 0; i < 16; ++i)
    {
        six.reserved[i] = static_cast<uint8_t>(0xA0 + i);
    }
    const Case cases[] = {
        {1, {1, 0, 0x00, 0x10, 0, 0}, {1, 0, 0, 0, 0x1000, 0, 0, 0, 0, {}}},
        {2, {2, 0, 0x00, 0x10, 0, 0, 0xEF, 0xBE}, {2, 0, 0, 0, 0x1000, 0xBEEF, 0, 0, 0, {}}},
        {3, {3, 0, 0x00, 0x10, 0, 0, 0xEF, 0xBE, 0, 0}, {3, 0, 0, 0, 0x1000, 0xBEEF, 0, 0, 0, {}}},
        {5, {5, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x00, 0x10, 0, 0, 7, 0, 0, 0}, {5, 0, 1, 2, 0x1000, 7, 0, 0, 0, {}}},
        {6, type6, six},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CVbnFile file;
        // The file consists of the header alone. With no records it still loads, and the section
        // list stays empty.
        ASSERT_TRUE(LoadBytes(file, c.header));
        const CVbnFile::SHeader& got = file.GetStoredHeader();
        EXPECT_EQ(file.m_fileType, c.type);
        EXPECT_EQ(got.extraWord, c.expected.extraWord);
        EXPECT_EQ(got.valueA, c.expected.valueA);
        EXPECT_EQ(got.valueB, c.expected.valueB);
        EXPECT_EQ(got.baseAddress, c.expected.baseAddress);
        // The base address is kept twice, in the stored header and in the section list, and both
        // must hold the value read.
        EXPECT_EQ(file.m_sections.m_baseAddress, c.expected.baseAddress);
        EXPECT_EQ(got.wordD, c.expected.wordD);
        EXPECT_EQ(got.crcKind, c.expected.crcKind);
        EXPECT_EQ(file.m_sections.m_crcKind, c.expected.crcKind);
        EXPECT_EQ(file.m_encryptionKind, c.expected.encryptionKind);
        EXPECT_EQ(got.reserved, c.expected.reserved);
        EXPECT_TRUE(file.m_sections.empty());

        // Written back, the header is the same bytes, with the object's own extra word and the
        // reserved bytes zero.
        file.m_extraWord = 9;
        std::vector<uint8_t> written = c.header;
        if (c.type == 6)
        {
            // The reserved bytes start at offset 22, after the encryption kind, and run to the end
            // of the header.
            std::fill(written.begin() + 22, written.end(), 0);
        }
        EXPECT_EQ(SaveBytes(file, false), written);
    }
}

// Records may stand in the file from high to low addresses. The load sorts the sections upwards
// and remembers the direction in m_order, so that a save can give back the same file.
TEST(VbnFile, DescendingRecordsLoadAscendingAndSaveInTheirOrder)
{
    std::vector<uint8_t> bytes;
    Put(bytes, 2, 2);
    Put(bytes, 0x1000, 4);
    Put(bytes, 0, 2);
    for (const uint32_t address : {0x3000u, 0x2000u, 0x1000u})
    {
        // The first data byte comes from the address, 0x30, 0x20 and 0x10, so data that ended up
        // with another record's address would show in the saved bytes.
        PutRecord(bytes, "S", 0, 4, address, 4, Counting(4, static_cast<uint8_t>(address >> 8)));
    }
    CVbnFile file;
    ASSERT_TRUE(LoadBytes(file, bytes));
    EXPECT_EQ(file.m_order, 2u);
    ASSERT_EQ(file.m_sections.size(), 3u);
    EXPECT_EQ(file.m_sections[0]->m_address, 0x1000u);
    EXPECT_EQ(file.m_sections[2]->m_address, 0x3000u);

    const std::vector<uint8_t> saved = SaveBytes(file, false);
    EXPECT_EQ(saved, bytes);
    // Writing downwards must not leave the object reversed: after the save its sections are in
    // ascending order again.
    EXPECT_EQ(file.m_sections[0]->m_address, 0x1000u);
}

// The end record is not kept as a section, and nothing after it is read. The 200 bytes behind it
// are more than a whole 144-byte head, so a load that went on would take them for another record.
TEST(VbnFile, ARecordOfLengthZeroEndsTheList)
{
    std::vector<uint8_t> bytes;
    Put(bytes, 1, 2);
    Put(bytes, 0, 4);
    PutRecord(bytes, "First", 0, 3, 0x10, 3, {1, 2, 3});
    PutRecord(bytes, "End", 0, 0, 0x20, 0, {});
    bytes.insert(bytes.end(), 200, 0xAB);
    CVbnFile file;
    ASSERT_TRUE(LoadBytes(file, bytes));
    ASSERT_EQ(file.m_sections.size(), 1u);
    EXPECT_EQ(file.m_sections[0]->m_name, "First");
}

// Kind 0 fills to whole blocks; kind 1 adds a leading block. Size keeps the plain length, which a
// deciphering load gives back.
TEST(VbnFile, EncipheredRecordLengths)
{
    struct Case
    {
        uint32_t kind;
        uint32_t plain;
        uint32_t dataLength;
    };
    // Kind 1 fills 5 bytes to 16 and adds the leading block, which makes 32. Kind 0 fills 20 to
    // 32. Data of 32 bytes is already whole blocks and gets no further filling: it stays 32 under
    // kind 0 and becomes 48 under kind 1.
    for (const Case c : {Case{1, 5, 32}, Case{0, 20, 32}, Case{0, 32, 32}, Case{1, 32, 48}})
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.plain));
        CVbnFile file;
        file.m_fileType = 6;
        file.m_encryptionKind = c.kind;
        file.m_key = kKey.data();
        file.SelectEncryptionFormat();
        const std::vector<uint8_t> data = Counting(c.plain, 0x40);
        AddSection(file, "P_Main", 0x800, data);
        const std::vector<uint8_t> bytes = SaveBytes(file, true);
        // 38 is the header size of file type 6, the type whose header carries the encryption kind.
        const std::vector<SRecord> records = RecordsOf(bytes, 38);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].dataLength, c.dataLength);
        EXPECT_EQ(records[0].size, c.plain);

        CVbnFile loaded;
        loaded.m_key = kKey.data();
        loaded.SelectEncryptionFormat();
        // The loading object was given the key but no kind. It must take the kind from the header,
        // or the records saved with kind 1 would not decipher.
        ASSERT_TRUE(LoadBytes(loaded, bytes, true));
        EXPECT_EQ(loaded.m_encryptionKind, c.kind);
        ASSERT_EQ(loaded.m_sections.size(), 1u);
        EXPECT_EQ(loaded.m_sections[0]->GetData(), data);
    }
}

// Deciphering needs the key and a record the cipher can take: anything else fails the load
// instead of giving an image with records missing.
TEST(VbnFile, ADecipheringLoadThatCannotDecipherFails)
{
    CVbnFile file;
    file.m_fileType = 6;
    file.m_encryptionKind = 1;
    file.m_key = kKey.data();
    file.SelectEncryptionFormat();
    AddSection(file, "P_Main", 0x800, Counting(20));
    const std::vector<uint8_t> enciphered = SaveBytes(file, true);
    const std::vector<uint8_t> plain = SaveBytes(file, false);

    // Has no key at all, so the load must fail even though the file itself is sound.
    CVbnFile withoutKey;
    EXPECT_FALSE(LoadBytes(withoutKey, enciphered, true));
    // Plain data deciphers to other bytes, which no cipher can tell; a record of 16 bytes is too
    // short for kind 1 to hold its leading block and data.
    CVbnFile withKey;
    withKey.m_key = kKey.data();
    withKey.SelectEncryptionFormat();
    EXPECT_TRUE(LoadBytes(withKey, plain, true));
    std::vector<uint8_t> shortRecord = plain;
    // Cuts the 20 data bytes of the only record to 16.
    shortRecord.resize(38 + CVbnFile::kRecordHeaderSize + 16);
    // The low byte of the data length, 132 bytes into the record, follows the cut. Without this
    // the load would fail because the file is too short, and the cipher would not be reached.
    shortRecord[38 + 132] = 16;
    EXPECT_FALSE(LoadBytes(withKey, shortRecord, true));
}

// A section above m_maxBlockSize is written as several records, each with its own number, address
// and size. The blocks count from 0, and the header's record count is that of the records written,
// not of the sections.
TEST(VbnFile, LargeSectionsAreSplitIntoBlocks)
{
    struct Case
    {
        const char* name;
        uint32_t kind;
        bool encrypt;
        uint32_t unit;
        uint32_t records;
        // With kind 1 a record holds 0x10000 - 16 = 0xFFF0 plain bytes. Three of them cover
        // 0x2FFD0 of the 0x30000, so a fourth record takes the last 0x30.
        uint32_t step; // bytes per record
    };
    // Kind 1 takes its 16-byte leading block off each block.
    const Case cases[] = {
        {"plain", 0, false, 1, 3, 0x10000},
        {"words", 0, false, 2, 3, 0x10000},
        {"kind 0", 0, true, 1, 3, 0x10000},
        {"kind 1", 1, true, 1, 4, 0xFFF0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVbnFile file;
        file.m_fileType = 3;
        file.m_encryptionKind = c.kind;
        file.m_key = kKey.data();
        file.SelectEncryptionFormat();
        file.m_maxBlockSize = 0x10000;
        file.m_sections.m_addressUnit = c.unit;
        AddSection(file, "P_Big", 0x100000, Counting(0x30000));
        const std::vector<uint8_t> bytes = SaveBytes(file, c.encrypt);
        EXPECT_EQ(file.GetStoredHeader().recordCount, c.records);
        // 10 is the header size of file type 3.
        const std::vector<SRecord> records = RecordsOf(bytes, 10);
        ASSERT_EQ(records.size(), c.records);
        for (uint32_t i = 0; i < c.records; ++i)
        {
            EXPECT_EQ(records[i].number, i);
            // Addresses count in units of m_addressUnit bytes: with a unit of 2, a block of
            // 0x10000 bytes moves the address on by only 0x8000.
            EXPECT_EQ(records[i].address, 0x100000 + i * c.step / c.unit);
            EXPECT_EQ(records[i].size, std::min(0x30000 - i * c.step, c.step));
        }
    }
}

// The word at offset 6 of a type 2 header has several sources, tried here one after the other on
// the same object. It is 0 at first, then the override word, and a named section that holds two
// bytes goes before the override.
TEST(VbnFile, SectionNumbersAndWordDAreWritten)
{
    CVbnFile file;
    file.m_fileType = 2;
    // These bytes would read as 0x1234, a value none of the checks expects, so taking the word
    // from the wrong section would show.
    AddSection(file, "P_Main", 0x100, {0x34, 0x12, 0x99}, 7);
    AddSection(file, "Version", 0x200, {0xCD, 0xAB});
    const auto wordOf = [](const std::vector<uint8_t>& bytes) { return bytes[6] | bytes[7] << 8; };

    std::vector<uint8_t> bytes = SaveBytes(file, false);
    EXPECT_EQ(RecordsOf(bytes, 8)[0].number, 7u);
    EXPECT_EQ(RecordsOf(bytes, 8)[1].number, 0u);
    EXPECT_EQ(wordOf(bytes), 0);
    file.m_overrideWord = 0x5555;
    EXPECT_EQ(wordOf(SaveBytes(file, false)), 0x5555);
    file.m_wordSourceName = "version";
    // The name matches "Version" whatever the case of its letters. The first two bytes, CD AB, are
    // read as little-endian and give 0xABCD.
    EXPECT_EQ(wordOf(SaveBytes(file, false)), 0xABCD);
    // A source that cannot give two bytes keeps the word of the last header.
    file.m_wordSourceName = "Missing";
    EXPECT_EQ(wordOf(SaveBytes(file, false)), 0xABCD);
}

// Each failing case has a single fault, and the first case shows that the same setup saves without
// one. A name may have 63 characters but not 64, and attributes of 64 are refused as well.
TEST(VbnFile, SaveRefusesWhatItCannotWrite)
{
    struct Case
    {
        const char* name;
        std::string sectionName;
        std::string attributes;
        uint32_t encryptionKind;
        uint32_t maxBlockSize;
        bool saves;
    };
    const Case cases[] = {
        {"63-character name", std::string(63, 'N'), "", 0, 0xFFFFFFFF, true},
        {"64-character name", std::string(64, 'N'), "", 0, 0xFFFFFFFF, false},
        {"64-character attributes", "P_Main", std::string(64, 'A'), 0, 0xFFFFFFFF, false},
        {"no cipher", "P_Main", "", 2, 0xFFFFFFFF, false},
        {"blocks of no bytes", "P_Main", "", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVbnFile file;
        file.m_encryptionKind = c.encryptionKind;
        // Kind 2 has no cipher to select. The save must then fail although it is asked to write
        // plain data.
        file.SelectEncryptionFormat();
        file.m_maxBlockSize = c.maxBlockSize;
        auto section = std::make_unique<CFlashSection>();
        section->Set(c.sectionName, c.attributes, 0, 0x10, 4, Counting(4).data(), 4);
        file.m_sections.push_back(std::move(section));
        // Starts as false, so the case that saves passes only when the save reports success.
        bool saved = false;
        SaveBytes(file, false, &saved);
        EXPECT_EQ(saved, c.saves);
    }
}

// The kind is the single letter before the underscore, compared without regard to case. "PM_Data"
// has two letters there and "Main" has no underscore, so neither belongs to a kind. The second
// argument asks for such sections as well.
TEST(VbnFile, SectionsOfAKind)
{
    CVbnFile file;
    for (const char* name : {"P_Main", "B_Boot", "p_Second", "Main", "PM_Data"})
    {
        AddSection(file, name, 0x10, {1});
    }
    std::vector<const CFlashSection*> sections;
    ASSERT_TRUE(file.CollectSectionsOfKind("P", false, sections));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0]->m_name, "P_Main");
    EXPECT_EQ(sections[1]->m_name, "p_Second");
    // The list still holds the two sections of the first call. Three entries with "Main" second
    // show that the call starts the list afresh instead of adding to it.
    ASSERT_TRUE(file.CollectSectionsOfKind("b", true, sections));
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[1]->m_name, "Main");
    EXPECT_EQ(sections[2]->m_name, "PM_Data");
}
