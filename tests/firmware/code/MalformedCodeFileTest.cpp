// Code files that do not hold what their lengths and addresses say: every one fails clearly,
// and no buffer is sized beyond the file by a number read from it.
#include "core/platform/MemFile.h"
#include "firmware/code/VbnFile.h"
#include "tests/firmware/code/CodeFileTools.h"
#include "tests/support/LargestAllocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace codefiletest;

namespace
{
// Room for the bookkeeping of a load (section objects, a memory file's growth step) beside the
// file's own size.
constexpr size_t kBookkeeping = 4096;

// Loads the bytes while watching the allocations; the largest one goes to largest.
bool LoadWatched(const Bytes& bytes, size_t& largest, bool decrypt = false)
{
    CVbnFile file;
    file.m_key = kKey.data();
    file.SelectEncryptionFormat();
    CMemFile memory;
    memory.Write(bytes.data(), bytes.size());
    LargestAllocation::Watch(bytes.size() + kBookkeeping);
    const bool loaded = file.Load(memory, decrypt);
    largest = LargestAllocation::Stop();
    return loaded;
}

Bytes SingleImageOf(uint16_t type, const std::vector<Bytes>& records)
{
    Bytes bytes;
    Put(bytes, type, 2);
    if (type == 6)
    {
        Put(bytes, 1, 2);
        Put(bytes, 0, 8);
    }
    if (type == 5)
    {
        Put(bytes, 0, 8);
    }
    Put(bytes, 0x1000, 4);
    if (type != 1 && type != 6)
    {
        Put(bytes, 0, 2);
    }
    if (type == 3 || type == 5 || type == 6)
    {
        Put(bytes, records.size(), 2);
    }
    if (type == 6)
    {
        Put(bytes, 0, 4);
        bytes.resize(bytes.size() + 16, 0);
    }
    for (const Bytes& record : records)
    {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

Bytes Record(uint32_t address, const Bytes& data, uint32_t dataLength)
{
    Bytes record(128, 0);
    record[0] = 'P';
    Put(record, 0, 4);
    Put(record, dataLength, 4);
    Put(record, address, 4);
    Put(record, data.size(), 4);
    record.insert(record.end(), data.begin(), data.end());
    return record;
}

Bytes Record(uint32_t address, const Bytes& data)
{
    return Record(address, data, static_cast<uint32_t>(data.size()));
}
} // namespace

// A file cut anywhere fails, but a single image without a record count that is cut between two
// records: it is a shorter file, and loads the records before the cut.
TEST(MalformedCodeFile, AFileCutAnywhereFails)
{
    const Bytes first = Record(0x1000, Pattern(40, 1));
    const Bytes second = Record(0x2000, Pattern(7, 2));
    const Bytes nested = SingleImage(0x4000, Pattern(9, 3));
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::vector<size_t> boundaries;
    };
    const Case cases[] = {
        {"type 1", SingleImageOf(1, {first, second}), {6, 6 + first.size()}},
        {"type 2", SingleImageOf(2, {first, second}), {8, 8 + first.size()}},
        {"type 3", SingleImageOf(3, {first, second}), {}},
        {"type 5", SingleImageOf(5, {first, second}), {}},
        {"type 6", SingleImageOf(6, {first, second}), {}},
        {"container",
         Container({NiosImage(0x40, 1, {{0x10, Pattern(6, 4)}, {0, {}}}), FpgaImage(0x100, 2, Pattern(0x20, 5)),
                    VbnImage("VBN ", 0, 3, nested), VbnImage("VBNC", 0, 4, nested)}),
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        size_t largest = 0;
        ASSERT_TRUE(LoadWatched(c.bytes, largest));
        for (size_t cut = 0; cut < c.bytes.size(); ++cut)
        {
            SCOPED_TRACE(cut);
            const Bytes bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            const bool boundary = std::find(c.boundaries.begin(), c.boundaries.end(), cut) != c.boundaries.end();
            ASSERT_EQ(LoadWatched(bytes, largest), boundary);
            ASSERT_LE(largest, bytes.size() + kBookkeeping);
        }
    }
}

TEST(MalformedCodeFile, LengthsAndAddressesBeyondTheFileFail)
{
    const Bytes nested = SingleImage(0x4000, Pattern(9, 3));
    Bytes hugeNested = nested;
    hugeNested[8 + 132] = 0xF0;
    hugeNested[8 + 135] = 0x7F;
    Bytes hugePayload = FpgaImage(0x100, 1, Pattern(0x20, 1));
    hugePayload[3] = 0xFF;
    Bytes hugeRecord = SubImage("NIOS", 0x40, 1, NiosPayload({{0x10, Pattern(8, 1)}}), 0);
    hugeRecord[56 + 3] = 0xFF;
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool decrypt;
    };
    const Case cases[] = {
        {"record data length", SingleImageOf(2, {Record(0x1000, Pattern(8, 1), 0xFFFFFFF0)}), false},
        {"enciphered record data length", SingleImageOf(6, {Record(0x1000, Pattern(32, 1), 0x7FFFFFFF)}), true},
        {"record count", SingleImageOf(3, {Record(0x1000, Pattern(8, 1))}), false},
        {"sub-image count", Container({FpgaImage(0x100, 1, Pattern(0x20, 1))}, 0xFFFFFFFF), false},
        {"payload size", Container({hugePayload}), false},
        {"NIOS record length", Container({hugeRecord}), false},
        {"nested record length", Container({VbnImage("VBN ", 0, 1, hugeNested)}), false},
        {"flat image above its limit",
         Container({FpgaImage(0x100, 1, Pattern(0x20, 1)), FpgaImage(0x08000000, 2, Pattern(0x20, 2))}), false},
        {"flat image at the end of the address range",
         Container({NiosImage(0x40, 1, {{0x10, Pattern(6, 4)}}), FpgaImage(0xFFFFFFF0, 2, Pattern(0x20, 2))}), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        if (std::string(c.name) == "record count")
        {
            bytes[8] = 2;
        }
        size_t largest = 0;
        EXPECT_FALSE(LoadWatched(bytes, largest, c.decrypt));
        EXPECT_LE(largest, bytes.size() + kBookkeeping);
    }
}

// A container at the top of the address range loads, and its parse back does not walk the
// erased addresses below it one by one.
TEST(MalformedCodeFile, HighAddressesLoadAndWriteBack)
{
    const Bytes container = Container({FpgaImage(0xF0000000, 1, Pattern(0x20, 1))});
    CVbnFile file;
    ASSERT_TRUE(LoadBytes(file, container));
    EXPECT_EQ(file.m_sections.m_baseAddress, 0xF0000000u);
    EXPECT_EQ(SaveBytes(file, false), container);
}
