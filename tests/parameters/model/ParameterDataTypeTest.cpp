/*
 * Checks how parameter data types report sizes, ranges, display formats and values, and how a type
 * dictionary looks them up. A type is configured first, by name, by unit and count or by array
 * limits, and then queried; several tests run a table of such cases through fresh objects. Refused
 * input is expected to return 0 and to leave the size, the unique ID or the output variable as it
 * was. Arrays and structures are built from simple types passed in by pointer, so their expected
 * sizes follow from those of their parts.
 */
#include "parameters/model/ParameterDataTypes.h"

#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

using ParameterTest::Simple;
using ParameterTest::Structure;

TEST(ParameterDataType, TypeNamesGiveCodesAndSizes)
{
    // The size is the exact width, while the storage size is the room a value takes once held.
    // BIT5 has 5 bits, reported as 1 byte and stored in 8 bits; INTEGER24 has 3 bytes but is
    // stored in 32 bits, UNSIGNED40 has 5 bytes but is stored in 64. STRING is accepted with size
    // 0, because its length has to be set separately.
    struct SCase
    {
        const char* name;
        int answer;
        int32_t code;
        uint32_t bits;
        uint32_t bytes;
        uint32_t storageBits;
    };
    const SCase cases[] = {
        {"BYTE", 1, 5, 8, 1, 8},        {"IDENTITY", 1, 5, 8, 1, 8},     {"CHAR", 1, 1, 8, 1, 8},
        {"sint", 0, 0, 0, 0, 0},        {"REAL", 0, 0, 0, 0, 0},         {"BOOL", 0, 0, 0, 0, 0},
        {"BIT5", 1, 5, 5, 1, 8},        {"BOOLEAN", 1, 15, 1, 1, 8},     {"INTEGER24", 1, 3, 24, 3, 32},
        {"UNSIGNED40", 1, 8, 40, 5, 64}, {"LWORD", 1, 8, 64, 8, 64},      {"STRING", 1, 10, 0, 0, 0},
        {"REAL32", 1, 9, 32, 4, 32},
        // A 64-bit float is held in its own 8 bytes.
        {"REAL64", 1, 9, 64, 8, 64},
    };
    for (const SCase& c : cases)
    {
        // A new object for each row keeps a refused name from showing the code and size of the row
        // before; its expected zeros are those of an untouched type.
        CParameterSimpleDataType type;
        EXPECT_EQ(type.SetTypeName(c.name), c.answer) << c.name;
        EXPECT_EQ(type.GetTypeCode(), c.code) << c.name;
        EXPECT_EQ(type.GetSize(SizeUnit::kBits), c.bits) << c.name;
        EXPECT_EQ(type.GetSize(SizeUnit::kBytes), c.bytes) << c.name;
        EXPECT_EQ(type.GetStorageSize(SizeUnit::kBits), c.storageBits) << c.name;
        // 3 is neither of the two units used here, and an unknown unit yields 0 instead of falling
        // back to bits or bytes.
        EXPECT_EQ(type.GetSize(3), 0u);
    }
}

TEST(ParameterDataType, SizeRecordsOfStringsAndRefusedSizes)
{
    CParameterSimpleDataType text = Simple("STRING", "byte", 10);
    EXPECT_EQ(text.GetSize(SizeUnit::kBits), 80u);
    EXPECT_EQ(text.GetStorageSize(SizeUnit::kBytes), 10u);
    CParameterSimpleDataType type = Simple("STRING");
    // The refused unit leaves the string without a length, so the size still reads 0 bits.
    EXPECT_EQ(type.SetSize("Byte", 4), 0);  // case-sensitive unit
    EXPECT_EQ(type.GetSize(SizeUnit::kBits), 0u);
    // A count of 0 bits would give 2^29 bytes: refused.
    EXPECT_EQ(type.SetSize("bit", 0), 0);
    EXPECT_EQ(type.GetStorageSize(SizeUnit::kBytes), 0u);
    // Sizes beyond what a value may hold give no size at all.
    EXPECT_EQ(Simple("DOMAIN", "byte", 0xFFFFFFFFu).GetStorageSize(SizeUnit::kBytes), 0u);
    // The limit also applies when the count is given in bits: 0xFFFFFFFF bits is about 512 MiB,
    // and even the size in bits then reads 0.
    EXPECT_EQ(Simple("DOMAIN", "bit", 0xFFFFFFFFu).GetSize(SizeUnit::kBits), 0u);
    // The limit is inclusive: exactly kMaxValueBytes is still accepted and returned unchanged.
    EXPECT_EQ(Simple("DOMAIN", "byte", kMaxValueBytes).GetStorageSize(SizeUnit::kBytes), kMaxValueBytes);
}

TEST(ParameterDataType, ArraySizesAndInvertedLimits)
{
    const CParameterSimpleDataType element = Simple("UNSIGNED16");
    CParameterArrayDataType array;
    // Both limits count as elements, so 1 to 4 makes 4 elements of 16 bits: 64 bits or 8 bytes.
    // Equal limits, as in 0 to 0 below, still give one element of 2 bytes.
    EXPECT_EQ(array.SetArray("A", 1, 4, &element, ""), 1);
    EXPECT_EQ(array.GetSize(SizeUnit::kBytes), 8u);
    EXPECT_EQ(array.GetSize(SizeUnit::kBits), 64u);
    array.SetArray("A", 0, 0, &element, "");
    EXPECT_EQ(array.GetStorageSize(SizeUnit::kBytes), 2u);
    EXPECT_EQ(array.SetArray("B", 5, 2, &element, ""), 0);  // upper below lower: refused, unchanged
    EXPECT_EQ(array.GetUniqueID(), "A");
    // The full range has 2^32 elements, one more than a uint32_t can count, so a count kept in 32
    // bits would wrap to 0. At 2 bytes each the array would need 2^33 bytes.
    array.SetArray("C", INT32_MIN, INT32_MAX, &element, "");
    EXPECT_EQ(array.GetStorageSize(SizeUnit::kBytes), 0u);  // more than a value may hold
}

TEST(ParameterDataType, StructurePackingAndMemberPositions)
{
    struct SCase
    {
        std::vector<const char*> members;
        uint32_t sizeBits;
        uint32_t storageBits;
    };
    // Members made only of BIT types keep their exact sum as size, 1 + 2 + 3 = 6 bits, and only
    // the storage grows to 8. With a BOOLEAN before an UNSIGNED8 the size itself comes out in
    // whole bytes: 16 bits, not 9. A structure without members has size 0.
    const SCase cases[] = {
        {{"BOOLEAN", "BOOLEAN", "UNSIGNED16"}, 24, 24},
        {{"UNSIGNED8", "UNSIGNED16"}, 24, 24},
        {{"BIT1", "BIT2", "BIT3"}, 6, 8},
        {{"BOOLEAN", "UNSIGNED8"}, 16, 16},
        {{}, 0, 0},
    };
    for (const SCase& c : cases)
    {
        CParameterStructDataType type;
        int index = 0;
        for (const char* name : c.members)
        {
            const CParameterSimpleDataType member = Simple(name);
            // Each member gets its own one-letter name, "a", "b" and so on, so repeated types
            // within a row don't share a name.
            type.AddVariable(CStdStr(1, static_cast<char>('a' + index++)), &member, "", CLabels(), "");
        }
        EXPECT_EQ(type.GetSize(SizeUnit::kBits), c.sizeBits);
        EXPECT_EQ(type.GetStorageSize(SizeUnit::kBits), c.storageBits);
    }
    const CParameterStructDataType type =
        Structure({{"a", Simple("BOOLEAN")}, {"b", Simple("BOOLEAN")}, {"c", Simple("UNSIGNED16")}});
    size_t byte = 0;
    int bit = 0;
    uint32_t bits = 0;
    // Positions are packed without gaps: the two BOOLEAN members take bits 0 and 1, so "c" starts
    // at bit 2 of byte 0 and its 16 bits run on into byte 2. A reader of such a member has to
    // shift across byte borders.
    ASSERT_EQ(type.FindMemberPosition("c", &byte, &bit, &bits), 1);
    EXPECT_EQ(byte, 0u);
    EXPECT_EQ(bit, 2);
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(type.FindMemberPosition("x", &byte, &bit, &bits), 0);
}

TEST(ParameterDataType, MembersTakeDefaultDisplayFormats)
{
    CParameterStructDataType type;
    const CParameterSimpleDataType text = Simple("STRING", "byte", 4);
    CParameterEnumDataType enumeration;
    // A format given by name wins over the default of the type: "a" and "c" share the same STRING
    // type, yet "a" is decimal and "c" is text. The empty format of "b" falls back to the label,
    // as its type is an enumeration.
    type.AddVariable("a", &text, "", CLabels(), "dec");
    type.AddVariable("b", &enumeration, "", CLabels(), "");
    type.AddVariable("c", &text, "", CLabels(), "");
    EXPECT_EQ(type.FindVariable("a")->GetDisplayFormat(), ParameterFormat::kDecimal);
    EXPECT_EQ(type.FindVariable("b")->GetDisplayFormat(), ParameterFormat::kLabel);
    EXPECT_EQ(type.FindVariable("c")->GetDisplayFormat(), ParameterFormat::kText);
}

TEST(ParameterDataType, LimitsAreScaledForEveryNumericCode)
{
    struct SCase
    {
        const char* name;
        double a;
        double b;
        double minimum;
        double maximum;
    };
    // Limits are scaled as a * limit + b. For INTEGER24 with 2 and 1 that is 2 * -8388608 + 1 =
    // -16777215 and 2 * 8388607 + 1 = 16777215. BOOLEAN ignores both numbers and stays 0 to 1.
    const SCase cases[] = {
        {"INT", 1, 0, -32768, 32767},
        {"USINT", 1, 0, 0, 255},
        {"INTEGER24", 2, 1, -16777215, 16777215},
        {"BOOLEAN", 5, 5, 0, 1},
        // The most negative float, not the smallest positive one, and scaled like the integers.
        {"FLOAT", 1, 0, -3.4028234663852886e38, 3.4028234663852886e38},
        {"FLOAT", 0.5, 0, -1.7014117331926443e38, 1.7014117331926443e38},
    };
    for (const SCase& c : cases)
    {
        double minimum = 0;
        double maximum = 0;
        ASSERT_EQ(Simple(c.name).GetRangeDouble(c.a, c.b, &minimum, &maximum), 1) << c.name;
        EXPECT_EQ(minimum, c.minimum) << c.name;
        EXPECT_EQ(maximum, c.maximum) << c.name;
    }
    // The 7 is a marker: a type without a numeric range must return 0 and write to neither output.
    double unused = 7;
    EXPECT_EQ(Simple("STRING").GetRangeDouble(1, 0, &unused, &unused), 0);
    EXPECT_EQ(unused, 7);
    int64_t low = 0;
    int64_t high = 0;
    // The float limits of about 3.4e38 lie far outside int64_t, so they are clamped to its ends; a
    // plain cast of such a value would be undefined.
    EXPECT_EQ(Simple("FLOAT").GetRangeInt64(1, 0, &low, &high), 1);
    EXPECT_EQ(low, INT64_MIN);
    EXPECT_EQ(high, INT64_MAX);
}

TEST(ParameterDataType, BooleanAndEnumerationValues)
{
    std::vector<CStdStr> texts;
    ASSERT_EQ(Simple("BOOLEAN").GetBooleanTexts(1, 0, &texts), 1);
    EXPECT_EQ(texts, (std::vector<CStdStr>{"False", "True"}));
    std::vector<double> numbers;
    EXPECT_EQ(Simple("USINT").GetBooleanValuesDouble(1, 0, &numbers), 0);

    CParameterEnumDataType enumeration;
    enumeration.GetBaseType().SetTypeName("USINT");
    // The raw value 2 is added twice under the same ID, "E2", and the list of values below must
    // still contain it once.
    for (const char* raw : {"1", "2", "2"})
    {
        CParameterValue value;
        value.SetValueEntry(raw, "", nullptr, nullptr, "1", "0");
        enumeration.AddEnumEntry(CStdStr("E") + raw, value, ParameterTest::English(raw));
    }
    ASSERT_EQ(enumeration.GetValuesDouble(1, 0, &numbers), 1);
    EXPECT_EQ(numbers, (std::vector<double>{1, 2}));
    EXPECT_EQ(enumeration.GetEntries()[0]->value.GetFormat(), ParameterFormat::kDecimal);  // set by the entry
    EXPECT_EQ(enumeration.FindEnumEntry(""), nullptr);
}

TEST(ParameterDataType, DictionaryFindsArraysThenEnumerationsThenStructures)
{
    CParameterDataTypes types;
    auto enumeration = std::make_unique<CParameterEnumDataType>();
    enumeration->SetUniqueID("T");
    auto structure = std::make_unique<CParameterStructDataType>();
    structure->SetUniqueID("T");
    const CParameterSimpleDataType member = Simple("USINT");
    structure->AddVariable("m", &member, "", CLabels(), "");
    // The structure goes in before the enumeration of the same ID, so finding the enumeration
    // shows that the kind of type decides, not the order of insertion.
    types.GetStructs().push_back(std::move(structure));
    types.GetEnums().push_back(std::move(enumeration));
    ASSERT_NE(types.FindDataType("T"), nullptr);
    EXPECT_EQ(types.FindDataType("T")->GetTypeCode(), ParameterTypeCode::kEnumeration);
    EXPECT_EQ(types.FindDataType(""), nullptr);
    EXPECT_NE(types.FindStructVariable("m"), nullptr);

    CParameterDataTypes copy;
    copy.CopyFrom(types);
    EXPECT_NE(copy.FindStructVariable("m"), types.FindStructVariable("m"));  // deep copy
    EXPECT_EQ(copy.GetStructs().size(), 1u);
}
