/*
 * Checks a single flash section and then the list that owns several of them. The section tests set
 * a name or data and look at what is derived from it: the suffix, the kind and the stored bytes.
 * The list tests fill a list through Append and follow an address through unit detection, sorting,
 * reading and placing into a flat image. The list's address unit is the state that matters most:
 * it turns an address into a byte position, so reads and placements give other results once it
 * changes.
 */
#include "core/crypto/FlashSection.h"
#include "core/crypto/FlashSectionList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A name without a suffix is no failure: the call still returns true and hands back an empty text.
// Exactly three characters must follow the last underscore, so "Boot_CRC1" with four and
// "App_CRC_x" with one both give nothing, and the case of the letters is kept.
TEST(FlashSection, NameSuffixIsTheThreeCharactersAfterTheLastUnderscore)
{
    const struct
    {
        const char* name;
        const char* suffix;
    } cases[] = {
        {"Boot_CRC", "CRC"}, {"Boot_crc", "crc"}, {"A_B_CRC", "CRC"}, {"_CRC", "CRC"}, {"App_CRC_x", ""},
        {"Boot_CRC1", ""},   {"Boot_CR", ""},     {"Main", ""},       {"", ""},         {"Boot_", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFlashSection section;
        section.m_name = c.name;
        // Starting with "old" shows that the output is emptied when there is no suffix.
        CStdStr suffix("old");
        EXPECT_TRUE(GetSectionNameSuffix(section, suffix));
        EXPECT_EQ(suffix, c.suffix);
    }
}

TEST(FlashSection, SetCopiesTheDataAndRefusesNone)
{
    CFlashSection section;
    const uint8_t data[3] = {1, 2, 3};
    EXPECT_TRUE(section.Set("P_Main", "NoCRC", 4, 0x100, 3, data, 3));
    EXPECT_EQ(section.GetData(), std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(section.m_number, 4u);
    // A refused call must leave the earlier data alone, which is why the length is still 3 two
    // lines further on.
    EXPECT_FALSE(section.SetData(nullptr, 3));
    EXPECT_FALSE(section.SetData(data, 0));
    EXPECT_EQ(section.GetDataLength(), 3u);
    // The assigned section has data of its own: cutting the source down to one byte leaves three
    // in the copy.
    CFlashSection copy;
    copy = section;
    section.SetData(data, 1);
    EXPECT_EQ(copy.GetDataLength(), 3u);
}

// The underscore must be the second character. "PM_Main" has it third and "_Main" first, so both
// give an empty kind, yet the call returns true as it does for "P_Main".
TEST(FlashSection, KindIsTheCharacterBeforeAnUnderscoreInSecondPlace)
{
    const struct
    {
        const char* name;
        const char* kind;
    } cases[] = {{"P_Main", "P"}, {"p_x", "p"}, {"PM_Main", ""}, {"Main", ""}, {"_Main", ""}, {"P_", "P"}, {"", ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFlashSection section;
        section.m_name = c.name;
        CStdStr kind("old");
        EXPECT_TRUE(section.GetKind(kind));
        EXPECT_EQ(kind, c.kind);
    }
}

namespace
{
// Builds a section and passes its ownership to the list. The size is set apart from the data, so a
// test about addresses can declare 0x100 bytes without supplying them. SetData refuses an empty
// buffer, hence the check before it.
void Append(CFlashSectionList& list, uint32_t address, uint32_t size, const std::vector<uint8_t>& data = {},
            const char* name = "S")
{
    auto section = std::make_unique<CFlashSection>();
    section->m_name = name;
    section->m_address = address;
    section->m_size = size;
    if (!data.empty())
    {
        section->SetData(data.data(), static_cast<uint32_t>(data.size()));
    }
    list.push_back(std::move(section));
}
} // namespace

// Unit 2 is chosen when sections overlap as byte addresses but fit as word addresses. In "words"
// the first section ends at 0x100 + 0x100 = 0x200, beyond the next start 0x180; counted in words
// it takes 0x80 addresses and ends at 0x180, so both fit. With the next start at 0x140 they
// overlap either way and the unit stays 1. The last case ends at 0x100000000, which 32 bits can't
// hold: a wrapped end of 0 would hide the overlap.
TEST(FlashSectionList, TheAddressUnitFollowsWhatTheSectionsOverlap)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> sections;
        uint32_t unit;
    };
    const Case cases[] = {
        {"bytes", {{0x100, 0x100}, {0x200, 0x10}}, 1},
        {"words", {{0x100, 0x100}, {0x180, 0x100}}, 2},
        {"overlap in words too", {{0x100, 0x100}, {0x140, 0x100}}, 1},
        {"descending", {{0x2000, 0x100}, {0x1000, 0x100}}, 1},
        {"only the previous end counts", {{0x100, 0x400}, {0x110, 0x10}, {0x300, 0x10}}, 1},
        {"at the end of the range", {{0xFFFFFE00, 0x200}, {0xFFFFFF00, 0x100}}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFlashSectionList list;
        for (const auto& [address, size] : c.sections)
        {
            Append(list, address, size);
        }
        ASSERT_TRUE(list.DetectAddressUnit());
        EXPECT_EQ(list.m_addressUnit, c.unit);
        // The unit found is also handed down to the sections, not just kept in the list.
        for (const auto& section : list)
        {
            EXPECT_EQ(section->m_addressUnit, c.unit);
        }
    }
    // With automatic detection off, the call returns false and the unit set by hand survives.
    CFlashSectionList fixed;
    fixed.m_autoUnit = 0;
    fixed.m_addressUnit = 2;
    Append(fixed, 0x100, 0x10);
    EXPECT_FALSE(fixed.DetectAddressUnit());
    EXPECT_EQ(fixed.m_addressUnit, 2u);
}

TEST(FlashSectionList, SortIsStableAndMoveKeepsTheOthersInOrder)
{
    CFlashSectionList list;
    Append(list, 0x300, 1, {}, "c");
    Append(list, 0x100, 1, {}, "a1");
    Append(list, 0x200, 1, {}, "b");
    Append(list, 0x100, 1, {}, "a2");
    const auto names = [&list] {
        std::string text;
        for (const auto& section : list)
        {
            text += section->m_name + " ";
        }
        return text;
    };
    EXPECT_TRUE(list.Sort(CFlashSectionList::kAscending));
    EXPECT_EQ(names(), "a1 a2 b c ");
    // Descending order is not the ascending one reversed: a1 still comes before a2, because equal
    // addresses keep their order.
    EXPECT_TRUE(list.Sort(CFlashSectionList::kDescending));
    EXPECT_EQ(names(), "c b a1 a2 ");
    // An order value that is neither constant is accepted and leaves the list as it is.
    EXPECT_TRUE(list.Sort(7));
    EXPECT_EQ(names(), "c b a1 a2 ");

    // The section at index 3, a2, goes to index 1, and b and a1 each move back by one.
    EXPECT_TRUE(list.MoveSection(3, 1));
    EXPECT_EQ(names(), "c a2 b a1 ");
    EXPECT_TRUE(list.MoveSection(2, 2));
    // Both indexes exist, but a move towards the end of the list is refused. Index 9 lies outside
    // the four sections.
    EXPECT_FALSE(list.MoveSection(1, 3));
    EXPECT_FALSE(list.MoveSection(9, 0));
    EXPECT_EQ(names(), "c a2 b a1 ");
}

// Bytes before or between sections read as 0xFF, but a read may not go past the end of the last
// one. Eight bytes from 0x12 give 3 and 4, four fill bytes for 0x14 to 0x17, then 5 and 6. Two
// bytes from 0x19 would need 0x1A, so that read fails. The address counts in units while the count
// is in bytes: with unit 2, address 0x17 is byte 0x2E, two before the second section.
TEST(FlashSectionList, ReadAtFillsGapsWithErasedBytes)
{
    CFlashSectionList list;
    Append(list, 0x10, 4, {1, 2, 3, 4});
    Append(list, 0x18, 2, {5, 6});
    struct Case
    {
        uint32_t unit;
        uint64_t address;
        uint32_t count;
        bool read;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {1, 0x10, 4, true, {1, 2, 3, 4}},
        {1, 0x12, 8, true, {3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 5, 6}},
        {1, 0x0E, 3, true, {0xFF, 0xFF, 1}},
        {1, 0x19, 1, true, {6}},
        {1, 0x19, 2, false, {}},
        {1, 0x1A, 1, false, {}},
        // Word addresses: the sections start at bytes 0x20 and 0x30.
        {2, 0x10, 6, true, {1, 2, 3, 4, 0xFF, 0xFF}},
        {2, 0x17, 4, true, {0xFF, 0xFF, 5, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.unit) + " " + std::to_string(c.address));
        list.m_addressUnit = c.unit;
        // The buffer starts as 0xAA, so a gap that was skipped and not filled would show up in the
        // comparison.
        std::vector<uint8_t> bytes(c.count, 0xAA);
        ASSERT_EQ(list.ReadAt(c.address, bytes.data(), c.count), c.read);
        if (c.read)
        {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

// Names match without regard to case. The word is gathered over the sections of that name: 0x34
// from the first, nothing from the empty second, 0x12 from the third, whose 0x99 is no longer
// needed. "Other" has a single byte in all, too little for a word.
TEST(FlashSectionList, SectionsByNameAndTheirFirstWord)
{
    CFlashSectionList list;
    Append(list, 0x10, 1, {0x34}, "Version");
    Append(list, 0x20, 1, {}, "VERSION");
    Append(list, 0x30, 2, {0x12, 0x99}, "version");
    Append(list, 0x40, 1, {0x77}, "Other");
    std::vector<const CFlashSection*> found;
    EXPECT_TRUE(list.FindSectionsByName("Version", found));
    EXPECT_EQ(found.size(), 3u);
    uint8_t word[2] = {};
    EXPECT_TRUE(list.ReadSectionWord("version", word));
    EXPECT_EQ(word[0], 0x34);
    EXPECT_EQ(word[1], 0x12);
    EXPECT_FALSE(list.ReadSectionWord("Other", word));
    EXPECT_FALSE(list.ReadSectionWord("None", word));
}

TEST(FlashSectionList, PlaceBytesGrowsTheFlatImageBothWays)
{
    CFlashSectionList list;
    CFlashSectionList::SFlatImage image;
    const uint8_t a[2] = {0xA1, 0xA2};
    const uint8_t b[2] = {0xB1, 0xB2};
    const uint8_t c[1] = {0xC1};
    EXPECT_FALSE(list.PlaceBytes(0x10, nullptr, 2, image));
    EXPECT_FALSE(list.PlaceBytes(0x10, a, 0, image));
    ASSERT_TRUE(list.PlaceBytes(0x10, a, 2, image));
    ASSERT_TRUE(list.PlaceBytes(0x14, b, 2, image));
    // Placing a byte below the base moves the base from 0x10 down to 0x0D and shifts the existing
    // bytes up by three; 0x0E and 0x0F become fill bytes.
    ASSERT_TRUE(list.PlaceBytes(0x0D, c, 1, image));
    EXPECT_EQ(image.base, 0x0Du);
    EXPECT_EQ(image.bytes, std::vector<uint8_t>({0xC1, 0xFF, 0xFF, 0xA1, 0xA2, 0xFF, 0xFF, 0xB1, 0xB2}));
    // Overwriting stays inside.
    ASSERT_TRUE(list.PlaceBytes(0x11, b, 2, image));
    EXPECT_EQ(image.bytes, std::vector<uint8_t>({0xC1, 0xFF, 0xFF, 0xA1, 0xB1, 0xB2, 0xFF, 0xB1, 0xB2}));

    // Word addresses are byte addresses times two; neither end may take the image past its limit.
    list.m_addressUnit = 2;
    CFlashSectionList::SFlatImage words;
    ASSERT_TRUE(list.PlaceBytes(0x10, a, 2, words));
    EXPECT_EQ(words.base, 0x20u);
    const uint64_t limit = CFlashSectionList::kMaxFlatImageSize;
    // This address is byte 0x20 + limit, so two more bytes would make the image limit + 2 long.
    // One word lower, the data ends exactly at the limit and is accepted.
    EXPECT_FALSE(list.PlaceBytes(0x10 + limit / 2, a, 2, words));
    EXPECT_TRUE(list.PlaceBytes(0x10 + limit / 2 - 1, a, 2, words));
    EXPECT_EQ(words.bytes.size(), limit);
    // The image is now full, so the two bytes needed in front of the base are refused as well.
    EXPECT_FALSE(list.PlaceBytes(0x0F, a, 2, words));
}
