// Text and number conversions of values by type: parsing, formatting, rounding, saturation and
// the width checks of narrow fields.
#include "parameters/model/ParameterValue.h"

#include "parameters/model/ScaledConversion.h"
#include "parameters/model/ValueTextConversion.h"
#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ParameterTest::Bytes;
using ParameterTest::Simple;
using ParameterTest::Structure;
using ParameterTest::Typed;

namespace
{
// A value of the type whose bytes start as given.
CParameterValue Holding(const CParameterDataType& type, std::vector<uint8_t> bytes, int32_t format = 0)
{
    CParameterValue value;
    // The format goes in before the type, because typing gives a value without a format the
    // default of its type.
    value.SetFormat(format);
    value.SetDataType(&type);
    // Without given bytes the value keeps those that typing made, as the REAL64 case does with its
    // eight bytes.
    if (!bytes.empty())
    {
        // The list has to match the storage size of the type; three bytes for a UINT, for example,
        // are refused.
        EXPECT_EQ(value.SetRawData(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    }
    return value;
}

// Narrows SINT to a field of the given width. Four bits hold -8 to 7 in two's complement, and the
// other bits of the byte must survive a write.
CParameterSimpleDataType SignedBits(uint32_t bits)
{
    CParameterSimpleDataType type = Simple("SINT");
    type.SetSize("bit", bits);
    return type;
}
}

// Each text is written over known bytes, so a case shows three things at once: whether the text
// parses, which bits it sets, and that a refused text or the unused part of the storage leaves the
// old bits alone.
TEST(ValueConversion, ParsingTextsIntoNumbers)
{
    struct SCase
    {
        CParameterSimpleDataType type;
        const char* text;
        int format;
        bool parses;
        std::vector<uint8_t> bytes;  // afterwards; unchanged from all 0xEE on failure
    };
    // Too large decimals saturate for USINT (300 becomes 255), but a negative one is refused; 12.5
    // rounds to 13 and -2.5 to -3. Hexadecimal text is a bit pattern, so 0x8000 fits an INT and
    // 0x3F800000 is the float 1. In a field of 4 bits -3 is 1101, which turns 0xEE into 0xED. The
    // 24-bit types take four bytes of storage, leave the last one alone and refuse what exceeds
    // their width instead of saturating. BOOLEAN takes True and False by exact case.
    const SCase cases[] = {
        {Simple("USINT"), "0x1F", 0, true, {0x1F}},
        {Simple("USINT"), "300", 0, true, {0xFF}},
        {Simple("USINT"), "-1", 0, false, {0xEE}},
        {Simple("USINT"), "12.5", 0, true, {0x0D}},
        {Simple("USINT"), "abc", 0, false, {0xEE}},
        {Simple("USINT"), "Hw==", 7, true, {0x1F}},
        {Simple("INT"), "0x8000", 0, true, {0x00, 0x80}},
        {Simple("INT"), "-2.5", 0, true, {0xFD, 0xFF}},
        // Narrow signed fields hold two's complement numbers of their own width.
        {SignedBits(4), "-3", 0, true, {0xED}},
        {SignedBits(4), "7", 0, true, {0xE7}},
        {SignedBits(4), "8", 0, false, {0xEE}},
        {Simple("INTEGER24"), "-3", 0, true, {0xFD, 0xFF, 0xFF, 0xEE}},
        {Simple("INTEGER24"), "8388607", 0, true, {0xFF, 0xFF, 0x7F, 0xEE}},
        {Simple("INTEGER24"), "8388608", 0, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {Simple("UNSIGNED24"), "16777216", 0, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {Simple("ULINT"), "18446744073709551615", 0, true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Simple("LINT"), "-9223372036854775807", 0, true, {0x01, 0, 0, 0, 0, 0, 0, 0x80}},
        {Simple("FLOAT"), "0x3F800000", 0, true, {0x00, 0x00, 0x80, 0x3F}},
        {Simple("FLOAT"), "1e39", 0, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {Simple("REAL64"), "0.1", 0, true, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
        {Simple("BOOLEAN"), "True", 0, true, {0xEF}},
        {Simple("BOOLEAN"), "False", 0, true, {0xEE}},  // bit 0 of 0xEE is already clear: the answer tells
        {Simple("BOOLEAN"), "true", 0, false, {0xEE}},
        {Simple("BOOLEAN"), "false", 0, false, {0xEE}},
        {Simple("BOOLEAN"), "2", 0, false, {0xEE}},
    };
    for (const SCase& c : cases)
    {
        // The fill pattern 0xEE has mixed bits in both halves, so a write that spills over its
        // field or a partly done failure shows up. The scaling of 1 and 0 keeps the parsed numbers
        // as they are.
        CParameterValue value = Holding(c.type, std::vector<uint8_t>(c.type.GetStorageSize(SizeUnit::kBytes), 0xEE));
        EXPECT_EQ(value.SetScaledText(1, 0, c.text, c.format), c.parses ? 1 : 0) << c.text;
        EXPECT_EQ(Bytes(value), c.bytes) << c.text;
    }
}

TEST(ValueConversion, FormattingNumbers)
{
    struct SCase
    {
        CParameterSimpleDataType type;
        std::vector<uint8_t> bytes;
        int format;
        // Null means that GetText has to fail.
        const char* text;
    };
    // Hexadecimal shows the bit pattern, so an INT of -1 is 0xFFFF, while a 24-bit -3 is first
    // widened to 32 bits and gives 0xFFFFFFFD. Decimal extends the sign: 0x0D in 4 bits is 1101,
    // hence -3. A NaN has no text. BOOLEAN reads as True or False in the label and scaled formats
    // but as 1 in decimal.
    const SCase cases[] = {
        {Simple("INT"), {0x00, 0x80}, ParameterFormat::kHexadecimal, "0x8000"},
        {Simple("INT"), {0x00, 0x80}, ParameterFormat::kDecimal, "-32768"},
        {Simple("INT"), {0xFF, 0xFF}, ParameterFormat::kHexadecimal, "0xFFFF"},
        {Simple("DINT"), {0xFF, 0xFF, 0xFF, 0xFF}, ParameterFormat::kBase64, "/////w=="},
        {SignedBits(4), {0x0D}, ParameterFormat::kDecimal, "-3"},
        {Simple("INTEGER24"), {0xFD, 0xFF, 0xFF, 0x00}, ParameterFormat::kDecimal, "-3"},
        {Simple("INTEGER24"), {0xFD, 0xFF, 0xFF, 0x00}, ParameterFormat::kHexadecimal, "0xFFFFFFFD"},
        {Simple("ULINT"), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ParameterFormat::kDecimal,
         "18446744073709551615"},
        {Simple("LINT"), {0x00, 0, 0, 0, 0, 0, 0, 0x80}, ParameterFormat::kHexadecimal, "0x8000000000000000"},
        // The scaled text of a 64-bit number keeps every digit (beyond what a double holds).
        {Simple("ULINT"), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ParameterFormat::kScaled,
         "18446744073709551615"},
        {Simple("LINT"), {0x01, 0, 0, 0, 0, 0, 0, 0x80}, ParameterFormat::kScaled, "-9223372036854775807"},
        {Simple("FLOAT"), {0x00, 0x00, 0x80, 0x3F}, ParameterFormat::kScaled, "1"},
        {Simple("FLOAT"), {0x00, 0x00, 0x80, 0x3F}, ParameterFormat::kDecimal, "1"},  // falls back to 4
        {Simple("FLOAT"), {0x00, 0x00, 0xC0, 0x7F}, ParameterFormat::kScaled, nullptr},  // NaN
        {Simple("BOOLEAN"), {0x01}, ParameterFormat::kLabel, "True"},
        {Simple("BOOLEAN"), {0x01}, ParameterFormat::kDecimal, "1"},
        {Simple("BOOLEAN"), {0x00}, ParameterFormat::kScaled, "False"},
    };
    for (const SCase& c : cases)
    {
        const CParameterValue value = Holding(c.type, c.bytes);
        CStdStr text;
        EXPECT_EQ(value.GetText(&text, c.format), c.text != nullptr ? 1 : 0) << c.type.GetTypeCode();
        if (c.text != nullptr)
        {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(ValueConversion, ScaledTextsUseTheFactor)
{
    CParameterValue value;
    // The text is divided by the factor and rounded: 12.34 / 0.1 = 123.4 is stored as 123. Reading
    // with one decimal therefore gives 12.3, and the last digit is lost.
    ASSERT_TRUE(Typed(value, Simple("UINT"), "12.34", "", "0.1", "0"));
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{123, 0}));
    CStdStr text;
    ASSERT_EQ(value.FormatScaledText(1, 0, 1, &text, ParameterFormat::kScaled), 1);
    EXPECT_EQ(text, "12.3");

    // A fractional multiplier of a 64-bit integer scales the value, not only the offset; and a
    // text written with it reads back.
    const CParameterValue wide = Holding(Simple("LINT"), {20, 0, 0, 0, 0, 0, 0, 0});
    // The raw 20 gives 0.5 * 20 + 3 = 13. A factor truncated to an integer would be 0 and leave
    // just the offset 3.
    ASSERT_EQ(ReadTypeAsText(wide, wide.GetDataType(), wide.GetData(), 0, 64, 0.5, 3, 0, &text,
                             ParameterFormat::kDecimal),
              1);
    EXPECT_EQ(text, "13");
    CParameterValue half;
    // The text 21 is stored as (21 - 3) / 0.5 = 36 and reads back as 0.5 * 36 + 3 = 21.
    ASSERT_TRUE(Typed(half, Simple("ULINT"), "21", "", "0.5", "3"));
    ASSERT_EQ(half.GetText(&text, ParameterFormat::kDecimal), 1);
    EXPECT_EQ(text, "21");
}

TEST(ValueConversion, StringsDomainsArraysAndEnumerations)
{
    const CParameterSimpleDataType text = Simple("STRING", "byte", 4);
    CParameterValue string = Holding(text, {0, 0, 0, 0}, ParameterFormat::kText);
    // The text is shorter than the four bytes, so zeros fill the rest, and reading ends at the
    // first of them.
    ASSERT_EQ(string.SetScaledText(1, 0, "AB", 0), 1);
    EXPECT_EQ(Bytes(string), (std::vector<uint8_t>{0x41, 0x42, 0, 0}));
    CStdStr out;
    ASSERT_EQ(string.GetText(&out, 1), 1);
    EXPECT_EQ(out, "AB");

    // A domain lists its bytes in storage order, one number per byte, in the format asked for.
    // Structures differ in both points.
    const CParameterValue domain = Holding(Simple("DOMAIN", "byte", 2), {0x01, 0xFF});
    domain.GetText(&out, ParameterFormat::kHexadecimal);
    EXPECT_EQ(out, "0x01 0xFF");
    domain.GetText(&out, ParameterFormat::kDecimal);
    EXPECT_EQ(out, "1 255");
    CParameterValue shortDomain = Holding(Simple("DOMAIN", "byte", 2), {});
    // The text decodes to a single byte while the domain holds two, and a length that falls short
    // is refused rather than padded as for strings.
    EXPECT_EQ(shortDomain.SetScaledText(1, 0, "AQ==", ParameterFormat::kBase64), 0);

    const CParameterSimpleDataType usint = Simple("USINT");
    CParameterArrayDataType array;
    // The bounds 1 and 3 make three elements, matching the three bytes given below.
    array.SetArray("A", 1, 3, &usint, "");
    Holding(array, {1, 2, 3}).GetText(&out, ParameterFormat::kDecimal);
    EXPECT_EQ(out, "1 2 3");

    CParameterEnumDataType enumeration;
    enumeration.GetBaseType().SetTypeName("USINT");
    for (const char* name : {"A", "B"})
    {
        CParameterValue entry;
        // A gets the number 1 and B the number 2, so that a name and its number can be told apart
        // below.
        entry.SetValueEntry(name[0] == 'A' ? "1" : "2", "", nullptr, nullptr, "1", "0");
        enumeration.AddEnumEntry(name, entry, ParameterTest::English(name));
    }
    CParameterValue chosen = Holding(enumeration, {0});
    // A write takes either the name of an entry or its number; B and 2 both store 2.
    ASSERT_EQ(chosen.SetScaledText(1, 0, "B", 0), 1);
    EXPECT_EQ(Bytes(chosen), (std::vector<uint8_t>{2}));
    ASSERT_EQ(chosen.SetScaledText(1, 0, "2", 0), 1);
    EXPECT_EQ(Bytes(chosen), (std::vector<uint8_t>{2}));
    ASSERT_EQ(chosen.GetText(&out, ParameterFormat::kLabel), 1);
    EXPECT_EQ(out, "B");
    // No entry has the number 5, so there is no label to give. The enumeration over a string below
    // has no entries and gives none either.
    EXPECT_EQ(Holding(enumeration, {5}).GetText(&out, ParameterFormat::kLabel), 0);
    CParameterEnumDataType textual;
    textual.GetBaseType().SetTypeName("STRING");
    textual.GetBaseType().SetSize("byte", 2);
    EXPECT_EQ(Holding(textual, {'A', 0}).GetText(&out, ParameterFormat::kLabel), 0);
}

// A structure text is handled by storage unit and not by member. A single hexadecimal number
// covers the whole structure, and a list of numbers starts with the highest unit.
TEST(ValueConversion, StructureTextsPerStorageUnit)
{
    const CParameterStructDataType pair = Structure({{"a", Simple("USINT")}, {"b", Simple("USINT")}});
    CParameterValue value = Holding(pair, {0, 0});
    ASSERT_EQ(value.SetScaledText(1, 0, "0x1234", 0), 1);
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{0x34, 0x12}));
    // The first number goes to the highest byte, so 18 lands in the second byte and 52 in the
    // first. That is the same layout as 0x1234, because 18 is 0x12 and 52 is 0x34.
    ASSERT_EQ(value.SetScaledText(1, 0, "18 52", 0), 1);
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{52, 18}));
    CStdStr text;
    // Called directly, the conversion honours the decimal format over the 16 bits of the
    // structure; GetText on the same bytes answers in hexadecimal.
    ASSERT_EQ(ReadTypeAsText(value, &pair, value.GetData(), 0, 16, 1, 0, 0, &text, ParameterFormat::kDecimal), 1);
    EXPECT_EQ(text, "18 52");
    ASSERT_EQ(value.GetText(&text, ParameterFormat::kDecimal), 1);
    EXPECT_EQ(text, "0x12 0x34");

    // The members of 1 and 7 bits share one byte, so the text is a single number and not one for
    // each member.
    const CParameterStructDataType packed = Structure({{"a", Simple("BIT1")}, {"b", Simple("BIT7")}});
    CParameterValue byte = Holding(packed, {0});
    ASSERT_EQ(byte.SetScaledText(1, 0, "0xA5", 0), 1);
    EXPECT_EQ(Bytes(byte), (std::vector<uint8_t>{0xA5}));
    ASSERT_EQ(byte.GetText(&text, 1), 1);
    EXPECT_EQ(text, "0xA5");

    // Takes 8 bits starting at bit 8: 0x1234 shifted right by 8 is 0x12. A character that is no
    // hexadecimal digit makes the result 0x00, even though the wanted digits before it are fine.
    EXPECT_EQ(ExtractHexBitField("0x1234", 8, 8), "0x12");
    EXPECT_EQ(ExtractHexBitField("0x12G4", 8, 8), "0x00");
    // Repeated, leading and trailing separators produce no empty pieces.
    EXPECT_EQ(SplitText("  a b  c ", " "), (std::vector<CStdStr>{"a", "b", "c"}));
}

// Writes of doubles follow different rules by type, so a change for one width must not be carried
// over to the others without checking this table.
TEST(ValueConversion, NumberWritesRoundAndSaturate)
{
    struct SCase
    {
        const char* type;
        double number;
        bool writes;
        int64_t readBack;
    };
    // Narrow integers round halves away from zero and saturate: 255.5 becomes 255 for USINT, and
    // 40000 becomes 32767 for INT. An unsigned type refuses a negative number, even -0.1, which
    // would round to 0. LINT cuts the fraction off instead (2.9 gives 2) and refuses 9.3e18, which
    // lies above its limit of about 9.22e18. BOOLEAN rounds 0.5 up to 1 but refuses 2 and -1. NaN
    // is refused.
    const SCase cases[] = {
        {"USINT", 2.5, true, 3},       {"USINT", 255.4, true, 255},   {"USINT", 255.5, true, 255},
        {"USINT", 1000, true, 255},    {"USINT", -0.1, false, 0x11},  {"USINT", NAN, false, 0x11},
        {"INT", 2.5, true, 3},         {"INT", -2.5, true, -3},       {"INT", 40000, true, 32767},
        {"INT", -1e300, true, -32768}, {"INT", 1e300, true, 32767},   {"LINT", 2.9, true, 2},
        {"LINT", -2.9, true, -2},      {"LINT", 9.3e18, false, 0x1111111111111111},
        // A negative number never wraps into an unsigned 64-bit value.
        {"ULINT", -1, false, 0x1111111111111111},
        {"BOOLEAN", 0.4, true, 0},     {"BOOLEAN", 0.5, true, 1},     {"BOOLEAN", 2, false, 0x11},
        {"BOOLEAN", -1, false, 0x11},
    };
    for (const SCase& c : cases)
    {
        const CParameterSimpleDataType type = Simple(c.type);
        CParameterValue value = Holding(type, std::vector<uint8_t>(type.GetStorageSize(SizeUnit::kBytes), 0x11));
        EXPECT_EQ(value.SetScaledDouble(1, 0, c.number), c.writes ? 1 : 0) << c.type << " " << c.number;
        int64_t back = 0;
        // A refused one-byte write is checked by its raw byte, because a BOOLEAN uses just one bit
        // and would not read back as 0x11. The refused 64-bit cases can compare the full pattern
        // as a number.
        if (c.writes || c.readBack != 0x11)
        {
            ASSERT_EQ(value.GetInt64(&back), 1) << c.type;
            EXPECT_EQ(back, c.readBack) << c.type << " " << c.number;
        }
        else
        {
            EXPECT_EQ(Bytes(value)[0], 0x11);
        }
    }
}

TEST(ValueConversion, FloatsAndDoublesKeepTheirRange)
{
    CParameterValue single = Holding(Simple("FLOAT"), {0, 0, 0, 0});
    // A float refuses what lies beyond its largest value, about 3.4e38, where the narrow integers
    // would saturate. The largest value itself is still accepted.
    EXPECT_EQ(single.SetScaledDouble(1, 0, 1e39), 0);
    EXPECT_EQ(single.SetScaledDouble(1, 0, NAN), 0);
    EXPECT_EQ(single.SetScaledDouble(1, 0, 3.4028234663852886e38), 1);
    EXPECT_EQ(Bytes(single), (std::vector<uint8_t>{0xFF, 0xFF, 0x7F, 0x7F}));  // FLT_MAX
    EXPECT_EQ(single.SetScaledDouble(1, 0, -5), 1);                           // negative floats are fine

    CParameterValue wide = Holding(Simple("REAL64"), {});
    ASSERT_EQ(wide.GetDataSize(), 8u);
    ASSERT_EQ(wide.SetScaledDouble(1, 0, 1e300), 1);
    double back = 0;
    ASSERT_EQ(wide.GetDouble(&back), 1);
    EXPECT_EQ(back, 1e300);
    // Infinity is refused although a double could hold it.
    EXPECT_EQ(wide.SetScaledDouble(1, 0, INFINITY), 0);
}

TEST(ValueConversion, WideIntegersWithWholeAndFractionalFactors)
{
    CParameterValue lint;
    ASSERT_TRUE(Typed(lint, Simple("LINT"), "0", "", "2", "0"));
    // The value's multiplier 2 is divided out, so -10 is stored as -5. The read below passes 1 and
    // 0 straight to the conversion, past the value's own scaling, and so sees the raw number.
    ASSERT_EQ(lint.SetScaledInt64(1, 0, -10), 1);
    int64_t raw = 0;
    ASSERT_EQ(ReadTypeAsInt64(lint.GetDataType(), lint.GetData(), 0, 64, 1, 0, &raw), 1);
    EXPECT_EQ(raw, -5);

    CParameterValue ulint;
    ASSERT_TRUE(Typed(ulint, Simple("ULINT"), "0"));
    // A double has 53 bits of precision and would turn this number into 2^64, so it has to travel
    // as an integer all the way.
    ASSERT_EQ(ulint.SetScaledUInt64(1, 0, UINT64_MAX), 1);
    uint64_t all = 0;
    ASSERT_EQ(ulint.GetUInt64(&all), 1);
    EXPECT_EQ(all, UINT64_MAX);

    // A factor below 1 takes the fractional road instead of dividing by its truncation (0).
    CParameterValue milli;
    ASSERT_TRUE(Typed(milli, Simple("LINT"), "0", "", "0.001", "0"));
    // 5 / 0.001 = 5000 is stored, and GetInt64 scales it back to 5.
    ASSERT_EQ(milli.SetScaledInt64(1, 0, 5), 1);
    ASSERT_EQ(ReadTypeAsInt64(milli.GetDataType(), milli.GetData(), 0, 64, 1, 0, &raw), 1);
    EXPECT_EQ(raw, 5000);
    int64_t scaled = 0;
    ASSERT_EQ(milli.GetInt64(&scaled), 1);
    EXPECT_EQ(scaled, 5);
    EXPECT_EQ(milli.SetScaledUInt64(1, 0, UINT64_MAX), 0);  // beyond the signed range: refused
}

TEST(ValueConversion, MemberFieldsKeepTheirNeighbours)
{
    CParameterStructDataType type = Structure({{"lo", Simple("BIT2")}, {"x", Simple("BIT4")}, {"hi", Simple("BIT2")}});
    // The pattern 0xC3 is 11 0000 11: both neighbours are full and the four bits of x in the
    // middle are clear.
    CParameterValue value = Holding(type, {0xC3});
    // 13 is 1101; moved up by the two bits of lo it is 0x34, and together with 0xC3 it makes 0xF7.
    ASSERT_EQ(value.SetMemberDouble("x", 13), 1);
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{0xF7}));
    // 16 needs five bits. A narrow member refuses it instead of saturating, since the extra bit
    // would reach into hi.
    EXPECT_EQ(value.SetMemberDouble("x", 16), 0);
    EXPECT_EQ(value.SetMemberInt64("nothing", 1), 0);
    uint64_t x = 0;
    ASSERT_EQ(value.GetMemberUInt64("x", &x), 1);
    EXPECT_EQ(x, 13u);
    CStdStr text;
    ASSERT_EQ(value.GetMemberText("x", &text, ParameterFormat::kDecimal), 1);
    EXPECT_EQ(text, "13");

    CParameterValue plain = Holding(Simple("USINT"), {1});
    // A value whose type is no structure has no members, so the access by name fails.
    EXPECT_EQ(plain.GetMemberUInt64("x", &x), 0);

    CParameterStructDataType doubleBytes;
    for (int i = 0; i < 8; ++i)
    {
        const CParameterSimpleDataType byte = Simple("USINT");
        // Names the members a to h, eight single bytes that together have the size of a double.
        doubleBytes.AddVariable(CStdStr(1, static_cast<char>('a' + i)), &byte, "", CLabels(), "");
    }
    const CParameterValue whole = Holding(doubleBytes, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
    double pattern = 0;
    // A structure of eight bytes is read as the bit pattern of a double: 0x3FF8000000000000 is
    // 1.5.
    ASSERT_EQ(whole.GetDouble(&pattern), 1);
    EXPECT_EQ(pattern, 1.5);
}

TEST(ValueConversion, EnumerationsAreNeverScaled)
{
    CParameterEnumDataType enumeration;
    enumeration.GetBaseType().SetTypeName("USINT");
    CParameterValue value;
    // The multiplier 10 is accepted here but ignored, for the number of an enumeration is a key
    // and not a quantity. The caller's 7 and 1 below are ignored as well.
    ASSERT_TRUE(Typed(value, enumeration, "3", "", "10", "0"));
    double number = 0;
    ASSERT_EQ(value.GetDouble(&number), 1);
    EXPECT_EQ(number, 3);
    ASSERT_EQ(value.GetScaledDouble(7, 1, &number), 1);
    EXPECT_EQ(number, 3);
}

TEST(ValueConversion, RawDataAndTextLists)
{
    CParameterValue value = Holding(Simple("UINT"), {1, 2});
    const uint8_t three[3] = {1, 2, 3};
    // Three bytes do not fit the two of a UINT; the call fails and the bytes stay 1 and 2, as the
    // text 513 below shows.
    EXPECT_EQ(value.SetRawData(three, 3), 0);
    CParameterValue empty;
    // The source has neither a type nor data, so there is nothing to copy.
    EXPECT_EQ(value.CopyDataFromReference(empty), 0);
    std::vector<CStdStr> texts;
    value.AddScaledTextToList(1, 0, 0, &texts, ParameterFormat::kDecimal);
    // A text already in the list is not added again, so two calls leave one entry: 1 + 2 * 256 =
    // 513.
    value.AddScaledTextToList(1, 0, 0, &texts, ParameterFormat::kDecimal);
    EXPECT_EQ(texts, (std::vector<CStdStr>{"513"}));

    uint8_t decoded[4] = {9, 9, 9, 9};
    // The text decodes to the three bytes 1, 2 and 3. Asking for four fails and leaves the buffer
    // untouched; asking for two succeeds and writes no further than that.
    EXPECT_FALSE(DecodeBase64Bytes("AQID", decoded, 4));
    EXPECT_EQ(decoded[0], 9);
    EXPECT_TRUE(DecodeBase64Bytes("AQID", decoded, 2));
    EXPECT_EQ(decoded[1], 2);
    EXPECT_EQ(decoded[2], 9);
}

TEST(ValueConversion, RoundingAtTheEdges)
{
    int64_t signedResult = 0;
    // Halves go away from zero, so -2.5 becomes -3 and not -2.
    EXPECT_EQ(RoundToInt64(-2.5, &signedResult), 1);
    EXPECT_EQ(signedResult, -3);
    EXPECT_EQ(RoundToInt64(NAN, &signedResult), 0);
    // 2^63 is one above the largest signed number and is refused, while -2^63 is exactly the
    // smallest and passes. In the same way 2^64 is just too large for the unsigned result.
    EXPECT_EQ(RoundToInt64(9223372036854775808.0, &signedResult), 0);
    EXPECT_EQ(RoundToInt64(-9223372036854775808.0, &signedResult), 1);
    uint64_t unsignedResult = 0;
    EXPECT_EQ(RoundToUInt64(18446744073709551616.0, &unsignedResult), 0);
    EXPECT_EQ(RoundToUInt64(2.5, &unsignedResult), 1);
    EXPECT_EQ(unsignedResult, 3u);
    uint8_t byte = 0;
    // The sign is tested before rounding, so even -0.0001 is refused. Too large numbers saturate
    // at 255 here, whereas the 64-bit functions refuse them.
    EXPECT_EQ(RoundToUInt8(-0.0001, &byte), 0);
    EXPECT_EQ(RoundToUInt8(1e10, &byte), 1);
    EXPECT_EQ(byte, 255);
}
