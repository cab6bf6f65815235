/*
 * Holds the CRC algorithms to known checksums, to a slow bitwise model and to python, and checks
 * the address ranges they derive from a list of flash sections. A checksum passes through a
 * caller-owned buffer: it starts filled with the algorithm's initial byte, each Update carries it
 * over a run of 16-bit words, and Finish closes it. ComputeCrc wraps that order for the checksum
 * tests, while the bitwise comparison looks at the buffer before Finish. The range tests build
 * section lists by hand and ask for the start and end that belong to a named CRC section.
 */
#include "core/crypto/CrcAlgorithm.h"
#include "core/crypto/FlashSectionList.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
enum class ECrcKind
{
    Crc16,
    Crc32,
    Kora2
};

// The caller owns the result and uses it through the base class.
std::unique_ptr<CCrcAlgorithm> MakeAlgorithm(ECrcKind kind)
{
    switch (kind)
    {
    case ECrcKind::Crc16:
        return std::make_unique<CCrc16CcittAlgorithm>();
    case ECrcKind::Crc32:
        return std::make_unique<CCrc32EthernetAlgorithm>();
    case ECrcKind::Kora2:
        return std::make_unique<CCrc16Kora2Algorithm>();
    }
    // Reached only when kind is none of the three enumerators. The tests dereference the result
    // unchecked, so a new enumerator needs its own case above.
    return nullptr;
}

// Runs the whole calling order: a buffer of the initial byte, one Update per run, Finish; the
// result read back as the little-endian integer the buffer holds.
uint32_t ComputeCrc(const CCrcAlgorithm& algorithm, const std::vector<uint8_t>& data,
                    const std::vector<uint32_t>& runWords = {})
{
    // The algorithm sets both length and filling: two bytes 0x00 for the 16-bit kinds, four bytes
    // 0xFF for CRC-32.
    std::vector<uint8_t> buffer(algorithm.GetCrcSize(), algorithm.GetInitialByte());
    const uint32_t bufferSize = static_cast<uint32_t>(buffer.size());
    std::vector<uint32_t> runs = runWords;
    uint32_t covered = 0;
    for (uint32_t words : runs)
    {
        covered += words;
    }
    // The last run takes the words that runWords leaves: 868 bytes are 434 words, and runs of 1,
    // 0, 33 and 100 cover 134, so 300 remain. The runs must not add up to more than the data
    // holds, as the unsigned subtraction would wrap. The division drops an odd last byte.
    runs.push_back(static_cast<uint32_t>(data.size() / 2) - covered);
    size_t offset = 0;
    for (uint32_t words : runs)
    {
        EXPECT_TRUE(algorithm.Update(data.data() + offset, words, buffer.data(), bufferSize));
        // Runs count words of two bytes, the offset counts bytes.
        offset += 2 * static_cast<size_t>(words);
    }
    EXPECT_TRUE(algorithm.Finish(buffer.data(), bufferSize));
    uint32_t crc = 0;
    // Goes from the highest index down, so the last byte ends up on top: a buffer of CA 83 reads
    // as 0x83CA.
    for (size_t i = buffer.size(); i > 0; --i)
    {
        crc = (crc << 8) | buffer[i - 1];
    }
    return crc;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The values wrap after 255, so byte 256 is 0 again.
std::vector<uint8_t> CountingBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i);
    }
    return bytes;
}
} // namespace

// Expected values from independent implementations: CRC-16/XMODEM over the data with the two
// bytes of every word swapped, and the IEEE 802.3 CRC-32.
TEST(CrcAlgorithm, MatchesTheReferenceChecksums)
{
    struct Case
    {
        const char* name;
        ECrcKind kind;
        std::vector<uint8_t> data;
        // Words per leading run; ComputeCrc adds a final run for the rest, so an empty list means
        // a single run.
        std::vector<uint32_t> runWords;
        uint32_t expected;
    };
    // "123456789" as XMODEM sees it, after a leading zero byte that leaves a CRC from the initial
    // value 0 unchanged: the words swapped back into memory order.
    const std::vector<uint8_t> xmodemCheck = Bytes(std::string("1\0" "32547698", 10));
    // Both 16-bit kinds must agree on the same data, and the 868-byte rows must give 0xBAE9
    // whether cut as 1, 0, 33, 100 or as 200: a cut between runs leaves no trace in the result.
    // The literal of xmodemCheck is in two pieces because a digit 3 right after \0 would be read
    // as part of the octal escape.
    const Case cases[] = {
        {"crc16 abcd", ECrcKind::Crc16, Bytes("abcd"), {}, 0x83CA},
        {"kora2 abcd", ECrcKind::Kora2, Bytes("abcd"), {}, 0x83CA},
        {"crc16 check value", ECrcKind::Crc16, xmodemCheck, {}, 0x31C3},
        {"crc16 in runs", ECrcKind::Crc16, CountingBytes(868), {1, 0, 33, 100}, 0xBAE9},
        {"kora2 in runs", ECrcKind::Kora2, CountingBytes(868), {200}, 0xBAE9},
        {"crc32 abcd", ECrcKind::Crc32, Bytes("abcd"), {}, 0xED82CD11},
        {"crc32 12345678", ECrcKind::Crc32, Bytes("12345678"), {}, 0x9AE0DAAF},
        {"crc32 in runs", ECrcKind::Crc32, CountingBytes(868), {1, 0, 33, 100}, 0x278A5F32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The temporary algorithm lives until the end of this full expression, long enough for the
        // reference ComputeCrc takes.
        EXPECT_EQ(ComputeCrc(*MakeAlgorithm(c.kind), c.data, c.runWords), c.expected);
    }
}

// The CCITT register one bit at a time, each 16-bit little-endian word highest bit first.
uint16_t BitwiseCcitt(uint16_t crc, const std::vector<uint8_t>& data)
{
    for (size_t at = 0; at + 1 < data.size(); at += 2)
    {
        // The byte at the lower address is the low half: 'a', 'b' (0x61, 0x62) become 0x6261, so
        // the bits of 'b' enter first.
        const uint16_t word = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
        for (int bit = 15; bit >= 0; --bit)
        {
            // The top bit has to be read before the shift pushes it out of the 16 bits. With crc
            // 0x8000 and a message bit of 1, the shift gives 0x0001 and the polynomial turns it
            // into 0x1020.
            const bool carry = (crc & 0x8000u) != 0;
            crc = static_cast<uint16_t>((crc << 1) | ((word >> bit) & 1u));
            crc = carry ? static_cast<uint16_t>(crc ^ 0x1021) : crc;
        }
    }
    // Message bits enter at the bottom and no 16 zero bits follow them, so this is the register as
    // Update leaves it, not the XMODEM checksum that stands after Finish.
    return crc;
}

// The fixed seed repeats the same 500 rounds on each run, so a reported round number can be
// reproduced. The lengths are even, from 2 to 80 bytes.
TEST(CrcAlgorithm, TheTableGivesTheBitwiseCcittRegisterOnRandomInput)
{
    std::mt19937 random(17);
    const CCrc16CcittAlgorithm algorithm;
    for (int round = 0; round < 500; ++round)
    {
        std::vector<uint8_t> data(2 * (1 + random() % 40));
        for (uint8_t& byte : data)
        {
            byte = static_cast<uint8_t>(random());
        }
        const uint16_t start = static_cast<uint16_t>(random());
        // The buffer holds the register low byte first: a start of 0x1234 is stored as 34 12.
        // Starting from random values also covers registers that a fresh checksum would not begin
        // with.
        uint8_t crc[2] = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8)};
        ASSERT_TRUE(algorithm.Update(data.data(), static_cast<uint32_t>(data.size() / 2), crc, sizeof(crc)));
        EXPECT_EQ(crc[0] | (crc[1] << 8), BitwiseCcitt(start, data)) << "round " << round;
    }
}

TEST(CrcAlgorithm, SizesAndInitialBytes)
{
    const CCrcAlgorithm base;
    EXPECT_EQ(base.GetCrcSize(), 0u);
    EXPECT_EQ(base.GetInitialByte(), 0x00);
    EXPECT_EQ(MakeAlgorithm(ECrcKind::Crc16)->GetCrcSize(), 2u);
    EXPECT_EQ(MakeAlgorithm(ECrcKind::Kora2)->GetCrcSize(), 2u);
    EXPECT_EQ(MakeAlgorithm(ECrcKind::Crc32)->GetCrcSize(), 4u);
    EXPECT_EQ(MakeAlgorithm(ECrcKind::Crc16)->GetInitialByte(), 0x00);
    EXPECT_EQ(MakeAlgorithm(ECrcKind::Kora2)->GetInitialByte(), 0x00);
    EXPECT_EQ(MakeAlgorithm(ECrcKind::Crc32)->GetInitialByte(), 0xFF);
}

TEST(CrcAlgorithm, RefusesWrongBufferSizesAndNullPointersWithoutTouchingTheBuffer)
{
    const uint8_t data[4] = {'a', 'b', 'c', 'd'};
    for (ECrcKind kind : {ECrcKind::Crc16, ECrcKind::Kora2, ECrcKind::Crc32})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto algorithm = MakeAlgorithm(kind);
        const uint32_t ownSize = algorithm->GetCrcSize();
        // A size that belongs to the other width. Both sizes fit the four-byte buffer, so even an
        // Update that wrongly accepted one would stay inside the array.
        const uint32_t otherSize = ownSize == 2 ? 4 : 2;
        uint8_t buffer[4] = {0x11, 0x22, 0x33, 0x44};
        const uint8_t original[4] = {0x11, 0x22, 0x33, 0x44};

        EXPECT_FALSE(algorithm->Update(data, 2, buffer, otherSize));
        EXPECT_FALSE(algorithm->Update(data, 2, buffer, 0));
        EXPECT_FALSE(algorithm->Update(nullptr, 2, buffer, ownSize));
        EXPECT_FALSE(algorithm->Update(data, 2, nullptr, ownSize));
        EXPECT_FALSE(algorithm->Finish(buffer, otherSize));
        EXPECT_FALSE(algorithm->Finish(nullptr, ownSize));
        // Compares all four bytes, so a write behind a two-byte CRC shows up as well.
        EXPECT_EQ(std::memcmp(buffer, original, sizeof(buffer)), 0);

        // Zero words are valid input: the call succeeds and leaves the register as it was. The
        // runs of 0 in the checksum cases rely on this.
        EXPECT_TRUE(algorithm->Update(data, 0, buffer, ownSize));
        EXPECT_EQ(std::memcmp(buffer, original, sizeof(buffer)), 0);
    }

    // The base class refuses Update even with its own size 0, while its Finish has nothing to
    // close and succeeds.
    const CCrcAlgorithm base;
    uint8_t buffer[4] = {};
    EXPECT_FALSE(base.Update(data, 2, buffer, 0));
    EXPECT_TRUE(base.Finish(buffer, 0));
}

// Sections of an image: data sections, CRC sections (tag CRC after the last underscore) and
// sections of kind NoCRC that no range includes.
class CrcRangeTest : public ::testing::Test
{
protected:
    static void Add(CFlashSectionList& list, const char* name, uint32_t address, uint32_t size,
                    const char* attributes = "")
    {
        auto section = std::make_unique<CFlashSection>();
        section->m_name = name;
        section->m_attributes = attributes;
        section->m_address = address;
        section->m_size = size;
        list.push_back(std::move(section));
    }

    // Boot covers 0x0 to 0x100 and App 0x200 to 0x500, each followed by its CRC section. The range
    // cases are computed from these numbers, so changing one here changes the expected values
    // there.
    void SetUp() override
    {
        Add(m_image, "Boot", 0x0, 0x100);
        Add(m_image, "Boot_CRC", 0x100, 2);
        // An empty entry that lookups for App_CRC have to step over.
        m_image.push_back(nullptr);
        Add(m_image, "App", 0x200, 0x300);
        // Would move the end of App_CRC's range to 0x540 if it were not skipped.
        Add(m_image, "Gap", 0x500, 0x40, "NoCRC");
        Add(m_image, "App_CRC", 0x600, 2);
    }

    // Each test gets a new fixture object, so sections a test adds do not reach the others.
    CFlashSectionList m_image;
};

TEST_F(CrcRangeTest, CoversTheDataSectionsSinceThePreviousCrcSection)
{
    struct Case
    {
        ECrcKind kind;
        const char* crcSection;
        // Divides the size of the last data section when the CCITT and Ethernet kinds compute the
        // end; the start stays as it is.
        uint32_t addressUnit;
        uint32_t start;
        uint32_t end;
    };
    // With unit 2 the end for App_CRC is 0x200 + 0x300 / 2 = 0x380, and a unit of 0 counts as 1.
    // Kora2 ignores the unit and ends at the address of the CRC section itself, 0x600 or 0x100.
    // Section names match regardless of case.
    const Case cases[] = {
        {ECrcKind::Crc16, "App_CRC", 1, 0x200, 0x500},
        {ECrcKind::Crc32, "App_CRC", 1, 0x200, 0x500},
        {ECrcKind::Kora2, "App_CRC", 1, 0x200, 0x600},
        {ECrcKind::Crc16, "App_CRC", 2, 0x200, 0x380},
        {ECrcKind::Crc32, "App_CRC", 2, 0x200, 0x380},
        {ECrcKind::Kora2, "App_CRC", 2, 0x200, 0x600},
        {ECrcKind::Crc16, "App_CRC", 0, 0x200, 0x500},
        {ECrcKind::Crc32, "app_crc", 1, 0x200, 0x500},
        {ECrcKind::Crc16, "Boot_CRC", 1, 0x000, 0x100},
        {ECrcKind::Crc16, "Boot_CRC", 2, 0x000, 0x080},
        {ECrcKind::Kora2, "BOOT_crc", 2, 0x000, 0x100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.crcSection) + " unit " + std::to_string(c.addressUnit) + " kind " +
                     std::to_string(static_cast<int>(c.kind)));
        const auto algorithm = MakeAlgorithm(c.kind);
        // No case expects this value, so a call that answers true without writing an address fails
        // the comparison.
        uint32_t start = 0xDEADBEEF;
        uint32_t end = 0xDEADBEEF;
        ASSERT_TRUE(algorithm->GetCrcRangeStart(&m_image, c.crcSection, &start));
        ASSERT_TRUE(algorithm->GetCrcRangeEnd(&m_image, c.crcSection, &end, c.addressUnit));
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST_F(CrcRangeTest, FailsWithoutTouchingTheAddressForUnknownNamesAndNullArguments)
{
    Add(m_image, "Tail_CRCX", 0x700, 0x10);
    // The lower-case attribute must exclude the section just as "NoCRC" does.
    Add(m_image, "Off_CRC", 0x800, 2, "nocrc");
    for (ECrcKind kind : {ECrcKind::Crc16, ECrcKind::Crc32, ECrcKind::Kora2})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto algorithm = MakeAlgorithm(kind);
        // Tail_CRCX is a data section (four characters after the underscore); App is data too;
        // Off_CRC is skipped for its kind.
        for (const char* name : {"Missing_CRC", "Tail_CRCX", "App", "Off_CRC"})
        {
            SCOPED_TRACE(name);
            uint32_t address = 0x1234;
            EXPECT_FALSE(algorithm->GetCrcRangeStart(&m_image, name, &address));
            EXPECT_FALSE(algorithm->GetCrcRangeEnd(&m_image, name, &address, 1));
            EXPECT_EQ(address, 0x1234u);
        }
        // Each call below has one null argument and is otherwise valid, so the refusal can come
        // only from that null.
        uint32_t address = 0x1234;
        EXPECT_FALSE(algorithm->GetCrcRangeStart(nullptr, "App_CRC", &address));
        EXPECT_FALSE(algorithm->GetCrcRangeEnd(nullptr, "App_CRC", &address, 1));
        EXPECT_FALSE(algorithm->GetCrcRangeStart(&m_image, nullptr, &address));
        EXPECT_FALSE(algorithm->GetCrcRangeEnd(&m_image, nullptr, &address, 1));
        EXPECT_FALSE(algorithm->GetCrcRangeStart(&m_image, "App_CRC", nullptr));
        EXPECT_FALSE(algorithm->GetCrcRangeEnd(&m_image, "App_CRC", nullptr, 1));
        EXPECT_EQ(address, 0x1234u);
    }
}

TEST_F(CrcRangeTest, CrcSectionsWithoutDataBeforeThemAnswerFixedAddresses)
{
    // A list of its own, because the fixture's image begins with a data section and has no two CRC
    // sections in a row.
    CFlashSectionList image;
    Add(image, "First_CRC", 0x10, 2);
    Add(image, "Data", 0x20, 0x10);
    Add(image, "Data_CRC", 0x30, 2);
    Add(image, "Next_CRC", 0x40, 2);
    const CCrc16CcittAlgorithm algorithm;
    struct Case
    {
        const char* name;
        uint32_t start;
        uint32_t end;
    };
    // The first section answers its own start and the end 0; one that directly follows another
    // CRC section answers its own address for both.
    const Case cases[] = {{"First_CRC", 0x10, 0x00}, {"Data_CRC", 0x20, 0x30}, {"Next_CRC", 0x40, 0x40}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both starting values differ from what the cases expect; the end cannot start at 0, since
        // that is the answer for First_CRC.
        uint32_t start = 0;
        uint32_t end = 0xFFFF;
        ASSERT_TRUE(algorithm.GetCrcRangeStart(&image, c.name, &start));
        ASSERT_TRUE(algorithm.GetCrcRangeEnd(&image, c.name, &end, 1));
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

// Against python's binascii.crc_hqx over the byte-swapped words and zlib.crc32, on random data
// of even and odd lengths: the word interface covers the whole words, an odd last byte is left out.
TEST(CrcAlgorithm, AgreesWithPythonOnWholeWords)
{
    if (access("/usr/bin/python3", X_OK) != 0)
    {
        GTEST_SKIP() << "python3 is not installed";
    }
    CTemporaryFolder folder;
    std::mt19937 random(29);
    for (const size_t length : {size_t{2}, size_t{9}, size_t{10}, size_t{255}, size_t{256}, size_t{1001}})
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> data(length);
        for (uint8_t& byte : data)
        {
            byte = static_cast<uint8_t>(random());
        }
        folder.WriteFile("data.bin", std::string(data.begin(), data.end()));
        // A failed run stops the test here, before the crc.txt of the previous length could be
        // read as the new result.
        ASSERT_EQ(RunTool({"/usr/bin/python3", std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/data/code/code_files.py",
                                       "crc", folder.PathOf("data.bin")},
                                      folder.PathOf("crc.txt")),
                  0);
        // Clearing the lowest bit rounds down to whole words, 9 to 8 and 1001 to 1000, while the
        // script gets the file with its odd byte.
        std::vector<uint8_t> words(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length & ~size_t{1}));
        char expected[64];
        // The comparison is on text, so digits, case, spacing and the newline must match the
        // script's output; the bytes "abcd" would give "crc16=0x83CA crc32=0xED82CD11".
        std::snprintf(expected, sizeof(expected), "crc16=0x%04X crc32=0x%08X\n",
                      ComputeCrc(CCrc16CcittAlgorithm(), words), ComputeCrc(CCrc32EthernetAlgorithm(), words));
        EXPECT_EQ(folder.ReadFile("crc.txt"), expected);
    }
}
