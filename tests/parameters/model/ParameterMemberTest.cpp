// Structure members written from texts, formatted and read as 64-bit numbers; the unsigned
// 64-bit ranges and allowed values of ranges, entries and members.
#include "tests/parameters/model/ParameterFixture.h"

#include <gtest/gtest.h>

using namespace ParameterFixture;

namespace
{
// Exercises reading, writing and limiting values by number and by text, for structure members, for
// bare ranges and for whole entries. Record builds a three-byte structure whose members each take
// their permitted values from a different source: an enumeration, an explicit set and a plain
// type. Most tests call the text, signed, unsigned and double methods on it and compare the
// answers. The last two move to 64-bit limits, where a detour through a signed or floating number
// would give a wrong result. The data types are shared constants because structures and bounds are
// given their addresses.
const CParameterEnumDataType kModeType = Enumeration("ModeType", "USINT", {{"Velocity", "0"}, {"Position", "1"}});
const CParameterSimpleDataType kUsint = ParameterTest::Simple("USINT");
const CParameterSimpleDataType kBoolean = ParameterTest::Simple("BOOLEAN");
const CParameterSimpleDataType kReal = ParameterTest::Simple("FLOAT");
const CParameterSimpleDataType kUlint = ParameterTest::Simple("ULINT");
const CParameterSimpleDataType kUdint = ParameterTest::Simple("UDINT");

// Bytes: Mode (enumeration of USINT), Count (USINT, allowed 3 and 5 by a set of the member), On
// (BOOLEAN).
std::unique_ptr<CParameterEntry> Record(const char* value)
{
    // The variables are added in byte order, one byte each, so the value "0x000300" means Mode 0,
    // Count 3 and On 0.
    CParameterStructDataType type;
    type.SetUniqueID("Record");
    type.AddVariable("Mode", &kModeType, "", CLabels(), "");
    type.AddVariable("Count", &kUsint, "", CLabels(), "");
    type.AddVariable("On", &kBoolean, "", CLabels(), "");
    auto entry = Entry("Record", 0x2100, type, value);
    CParameterAllowedValues allowed;
    // The second argument ties the set to the member Count; the fixture's Gain passes an empty
    // text there for a set on the whole value.
    allowed.SetAttributes("CountAllowed", "Count", nullptr, "");
    allowed.AddValue(Typed(kUsint, "3"));
    allowed.AddValue(Typed(kUsint, "5"));
    entry->AddAllowedValues(allowed);
    // The entry types the set as a whole value; the member's type is given as resolution does.
    entry->AllowedValues().back()->SetDataType(&kUsint);
    return entry;
}

std::unique_ptr<CParameterValue> Bound(const CParameterDataType& type, const char* text)
{
    return std::make_unique<CParameterValue>(Typed(type, text));
}
}

// Only a text among the member's allowed texts is stored; a refused one changes nothing and tells
// nobody, a stored one tells the entry's and the member's observers once, and storing the same
// text again tells nobody.
TEST(ParameterMember, TextsAreStoredOnlyWhenAllowed)
{
    // The bytes are those of the whole record after the call, so a write that spills into a
    // neighbouring member fails too. In the rows, format 2 goes with decimal digits, 3 with a 0x
    // text and 6 with a name.
    struct SCase
    {
        const char* member;
        const char* text;
        int format;
        bool stored;
        std::vector<uint8_t> bytes;
    };
    // Each accepted text differs from the starting value (Mode 0, Count 3, On 0), so storing it
    // counts as a change. Count 5 turns 00 03 00 into 00 05 00.
    const SCase cases[] = {
        {"Mode", "1", 2, true, {0x01, 0x03, 0x00}},
        {"Mode", "2", 2, false, {0x00, 0x03, 0x00}},     // no such enumeration entry
        {"Count", "5", 2, true, {0x00, 0x05, 0x00}},     // listed by the member's set
        {"Count", "4", 2, false, {0x00, 0x03, 0x00}},    // inside USINT but not listed
        {"Count", "0x05", 3, true, {0x00, 0x05, 0x00}},
        {"On", "True", 6, true, {0x00, 0x03, 0x01}},
        {"On", "Maybe", 6, false, {0x00, 0x03, 0x00}},
        {"Missing", "1", 2, false, {0x00, 0x03, 0x00}},
    };
    for (const SCase& c : cases)
    {
        // Built anew for each row, so no row sees what an earlier one stored.
        auto entry = Record("0x000300");
        CCountingObserver observer;
        entry->Advise(&observer);
        EXPECT_EQ(entry->SetMemberFromText(c.member, c.text, c.format) != 0, c.stored) << c.member << " " << c.text;
        EXPECT_EQ(ParameterTest::Bytes(entry->GetValue()), c.bytes) << c.member << " " << c.text;
        // One write counts in both counters: the entry reports its value as changed and also names
        // the member.
        EXPECT_EQ(observer.valueChanges, c.stored ? 1 : 0) << c.member << " " << c.text;
        EXPECT_EQ(observer.memberChanges, c.stored ? 1 : 0) << c.member << " " << c.text;
        if (c.stored)
        {
            // Succeeds although it stores nothing new: a true result means the text is allowed,
            // and the unchanged counter shows that nobody was told.
            EXPECT_TRUE(entry->SetMemberFromText(c.member, c.text, c.format));
            EXPECT_EQ(observer.valueChanges, 1) << "the same text again changes nothing";
        }
        // The observer is declared after the entry and so is destroyed first; it is detached while
        // both still exist.
        entry->Unadvise(&observer);
    }
}

TEST(ParameterMember, AllowedTextsFormattingAndWideReads)
{
    auto entry = Record("0x010501");
    std::vector<CStdStr> texts;
    ASSERT_TRUE(entry->GetMemberAllowedTexts("Mode", &texts, 6));
    EXPECT_EQ(texts, (std::vector<CStdStr>{"Velocity", "Position"}));
    // The same vector is passed again, and the exact comparison shows that the new list replaces
    // the old one instead of being appended.
    ASSERT_TRUE(entry->GetMemberAllowedTexts("Count", &texts, 2));
    EXPECT_EQ(texts, (std::vector<CStdStr>{"3", "5"})) << "the member's set, not the type";
    ASSERT_TRUE(entry->GetMemberAllowedTexts("On", &texts, 2));
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_FALSE(entry->GetMemberAllowedTexts("Missing", &texts, 2));

    CStdStr text;
    // The method takes a value of the whole record and picks the member's byte out of it, here 05
    // from 01 05 01.
    ASSERT_TRUE(entry->FormatMemberValue("Count", &entry->GetValue(), &text, 2));
    EXPECT_EQ(text, "5");
    // Held by value, since the record it comes from is destroyed at the end of this statement. Its
    // Count of 3 differs from the entry's 5, so the text shows which value was read.
    const CParameterValue other = Record("0x010301")->GetValue();
    ASSERT_TRUE(entry->FormatMemberValue("Count", &other, &text, 2));
    EXPECT_EQ(text, "3") << "the given value, not the entry's";
    EXPECT_FALSE(entry->FormatMemberValue("Count", nullptr, &text, 2));

    int64_t signedNumber = 0;
    uint64_t unsignedNumber = 0;
    ASSERT_TRUE(entry->GetMemberInt64("Mode", &signedNumber));
    EXPECT_EQ(signedNumber, 1);
    ASSERT_TRUE(entry->GetMemberUInt64("Count", &unsignedNumber));
    EXPECT_EQ(unsignedNumber, 5u);
    EXPECT_FALSE(entry->GetMemberUInt64("Missing", &unsignedNumber));
}

// The three number types answer alike: the member's set lists, the type bounds, an enumeration
// member is tested against its entries.
TEST(ParameterMember, RangesAndAllowedValuesInEveryNumberType)
{
    auto entry = Record("0x000300");
    std::vector<uint64_t> unsignedValues;
    std::vector<int64_t> signedValues;
    ASSERT_TRUE(entry->GetMemberAllowedValuesUInt64("Count", &unsignedValues));
    EXPECT_EQ(unsignedValues, (std::vector<uint64_t>{3, 5}));
    // Mode has no set, so its enumeration entries supply the list.
    ASSERT_TRUE(entry->GetMemberAllowedValuesInt64("Mode", &signedValues));
    EXPECT_EQ(signedValues, (std::vector<int64_t>{0, 1}));
    ASSERT_TRUE(entry->GetMemberAllowedValuesUInt64("On", &unsignedValues));
    EXPECT_EQ(unsignedValues, (std::vector<uint64_t>{0, 1}));

    // Starts with the limits reversed, so a call that returned true without writing them would
    // fail the checks for 0 and 255.
    uint64_t minimum = 1;
    uint64_t maximum = 0;
    ASSERT_TRUE(entry->GetMemberRangeUInt64("Count", &minimum, &maximum));
    EXPECT_EQ(minimum, 0u);
    EXPECT_EQ(maximum, 255u) << "a set without a range leaves the type's limits";
    int64_t signedMinimum = 1;
    int64_t signedMaximum = 0;
    EXPECT_FALSE(entry->GetMemberRangeInt64("Missing", &signedMinimum, &signedMaximum));

    struct SCase
    {
        const char* member;
        uint64_t number;
        bool allowed;
    };
    // Count 200 is allowed although the set lists only 3 and 5: the numeric checks apply the
    // type's 0 to 255, while SetMemberFromText refuses the unlisted "4". Count 256 is the first
    // number beyond the type, and Mode 2 fits USINT but has no enumeration entry.
    for (const SCase& c : {SCase{"Mode", 1, true}, SCase{"Mode", 2, false}, SCase{"Count", 200, true},
                           SCase{"Count", 256, false}, SCase{"On", 1, true}, SCase{"Missing", 0, false}})
    {
        // The same small number is passed in all three types; each conversion is exact, so a
        // differing answer would come from the method.
        EXPECT_EQ(entry->IsMemberAllowedUInt64(c.member, c.number) != 0, c.allowed) << c.member << " " << c.number;
        EXPECT_EQ(entry->IsMemberAllowedInt64(c.member, static_cast<int64_t>(c.number)) != 0, c.allowed)
            << c.member << " " << c.number;
        EXPECT_EQ(entry->IsMemberAllowedDouble(c.member, static_cast<double>(c.number)) != 0, c.allowed)
            << c.member << " " << c.number;
    }
}

// The unsigned bounds keep their magnitude above 2^63, skip a bound that cannot be read unsigned
// or that snaps below 0, and round halves up.
TEST(ParameterRange, UnsignedBoundsKeepTheirMagnitudeAndSkipNegativeOnes)
{
    struct SCase
    {
        std::vector<std::pair<const CParameterDataType*, const char*>> minimums;
        std::vector<std::pair<const CParameterDataType*, const char*>> maximums;
        double factor;
        double offset;
        uint64_t minimum;
        uint64_t maximum;
    };
    // A bound is multiplied by the factor and then the offset is added. In the third row the
    // minimum is 0 * 2 + 1 = 1. Its maximum -0.5 gives 0, which lies between the reachable values
    // -1 and 1 and so goes down to -1, leaving 4 * 2 + 1 = 9. The last row shows that the tightest
    // bounds win: the largest minimum, 20, and the smallest maximum, 50.
    const SCase cases[] = {
        {{{&kUlint, "10000000000000000000"}}, {{&kUlint, "12000000000000000000"}}, 1.0, 0.0,
         10000000000000000000u, 12000000000000000000u},
        {{{&kReal, "-3"}, {&kUdint, "2"}}, {{&kUdint, "9"}}, 1.0, 0.0, 2, 9},    // -3 has no unsigned reading
        {{{&kUdint, "0"}}, {{&kReal, "-0.5"}, {&kUdint, "4"}}, 2.0, 1.0, 1, 9},  // 0 snaps down to -1: skipped
        {{{&kUdint, "10"}, {&kUdint, "20"}}, {{&kUdint, "100"}, {&kUdint, "50"}}, 1.0, 0.0, 20, 50},
    };
    for (const SCase& c : cases)
    {
        CParameterRange range;
        for (const auto& [type, text] : c.minimums)
        {
            range.Minimums().push_back(Bound(*type, text));
        }
        for (const auto& [type, text] : c.maximums)
        {
            range.Maximums().push_back(Bound(*type, text));
        }
        uint64_t minimum = 0;
        uint64_t maximum = 0;
        ASSERT_TRUE(range.GetLimits(c.factor, c.offset, &minimum, &maximum)) << c.minimum;
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
    }
    // Skipping an unusable bound works only while another remains; with none left the call reports
    // failure rather than a limit of 0.
    CParameterRange negative;
    negative.Maximums().push_back(Bound(kReal, "-1"));
    uint64_t maximum = 0;
    CStdStr text = "stale";
    EXPECT_FALSE(negative.GetMaximum(1.0, 0.0, &maximum, &text)) << "its only bound is unreadable";
}

TEST(ParameterEntry, UnsignedRangesAndAllowedValues)
{
    auto wide = Entry("W", 0x2000, kUlint, "0");
    CParameterAllowedValues allowed;
    auto range = std::make_unique<CParameterRange>();
    range->Minimums().push_back(Bound(kUlint, "1"));
    // Lies above the signed maximum of about 9.22e18 but still within 64 unsigned bits.
    range->Maximums().push_back(Bound(kUlint, "10000000000000000000"));
    allowed.Ranges().push_back(std::move(range));
    wide->AddAllowedValues(allowed);
    uint64_t minimum = 0;
    uint64_t maximum = 0;
    ASSERT_TRUE(wide->GetRangeUInt64(&minimum, &maximum));
    EXPECT_EQ(minimum, 1u);
    EXPECT_EQ(maximum, 10000000000000000000u);
    // The upper limit itself is allowed and the next integer is not. Doubles of this size are 2048
    // apart, so a comparison in double would take both numbers for the same one.
    EXPECT_TRUE(wide->IsAllowedUInt64(10000000000000000000u));
    EXPECT_FALSE(wide->IsAllowedUInt64(10000000000000000001u));
    // Zero fits the type but lies below the minimum of 1: unlike a list of values, a range does
    // narrow the numeric check.
    EXPECT_FALSE(wide->IsAllowedUInt64(0));

    ASSERT_TRUE(Entry("U", 0x2000, kUsint, "0")->GetRangeUInt64(&minimum, &maximum));
    EXPECT_EQ(maximum, 255u) << "the type's limits without a set";

    std::vector<uint64_t> values;
    ASSERT_TRUE(Entry("B", 0x2000, kBoolean, "0")->GetAllowedValuesUInt64(&values));
    EXPECT_EQ(values, (std::vector<uint64_t>{0, 1}));
    auto mode = Entry("M", 0x2000, kModeType, "0");
    ASSERT_TRUE(mode->GetAllowedValuesUInt64(&values));
    EXPECT_EQ(values, (std::vector<uint64_t>{0, 1}));
    EXPECT_TRUE(mode->IsAllowedUInt64(1));
    // Fits the USINT base type, so only the missing enumeration entry rules it out.
    EXPECT_FALSE(mode->IsAllowedUInt64(2));

    // A packed structure of 8 bits with a negative unit offset has no unsigned range.
    const CParameterStructDataType packed =
        ParameterTest::Structure({{"Low", ParameterTest::Simple("BIT4")}, {"High", ParameterTest::Simple("BIT4")}});
    auto flags = Entry("P", 0x2000, packed, "0");
    // Two members of 4 bits fill one byte, which gives 0 to 255 for the structure read as one
    // number.
    ASSERT_TRUE(flags->GetRangeUInt64(&minimum, &maximum));
    EXPECT_EQ(maximum, 255u);
    // The multiplier 1 and the offset -10 move the limits to 0 - 10 = -10 and 255 - 10 = 245. The
    // unit is given no configuration, so it depends on no other parameter.
    flags->AddUnit(*Unit("Shifted", "1", {}, "", "-10"));
    flags->FindActiveUnit();
    int64_t signedMinimum = 0;
    int64_t signedMaximum = 0;
    ASSERT_TRUE(flags->GetRangeInt64(&signedMinimum, &signedMaximum));
    EXPECT_EQ(signedMinimum, -10);
    // Although 245 would fit, the lower limit -10 has no unsigned form, and the call refuses the
    // whole range instead of raising the minimum to 0.
    EXPECT_FALSE(flags->GetRangeUInt64(&minimum, &maximum));
}
