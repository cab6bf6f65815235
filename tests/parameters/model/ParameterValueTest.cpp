/*
 * Checks how a parameter value turns its entry text into bytes and reads them back. A value first
 * gets its text, encoding and scaling through SetValueEntry and then a type through SetDataType,
 * which converts the text; the Typed helper does both in that order. The tests then change bytes,
 * text or type and look at the stored bytes, at scaled numbers and texts, and at equality. Byte
 * lists are little-endian, so 0x1234 appears as 0x34, 0x12.
 */
#include "parameters/model/ParameterValue.h"

#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterReference.h"
#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

using ParameterTest::Bytes;
using ParameterTest::Simple;
using ParameterTest::Typed;

// The prefix 0x selects hexadecimal if it stands at the very start, so a leading blank makes the
// text decimal; the encoding base64 wins over the prefix but is matched by exact case. The
// decimals count the characters after the point of the multiplier text without trailing blanks:
// 0.001 gives 3, 1.50 gives 2, and -2.5e1x gives 4 for 5e1x, while its number is read up to the x
// as -25.
TEST(ParameterValue, SetValueEntryChoosesTheFormatAndDecimals)
{
    struct SCase
    {
        const char* text;
        const char* encoding;
        const char* multiplier;
        const char* offset;
        int32_t format;
        uint32_t decimals;
        double multiplierValue;
    };
    const SCase cases[] = {
        {"0x1A", "", "1", "0", ParameterFormat::kHexadecimal, 0, 1.0},
        {"26", "", "0.001", "2.5", ParameterFormat::kDecimal, 3, 0.001},
        {" 0x1A", "", "1.50 ", "0", ParameterFormat::kDecimal, 2, 1.5},
        {"0x1A", "base64", "1", "0", ParameterFormat::kBase64, 0, 1.0},
        {"0x1A", "Base64", "abc", "0", ParameterFormat::kHexadecimal, 0, 0.0},
        {"26", "", "  -2.5e1x", "0", ParameterFormat::kDecimal, 4, -25.0},
    };
    for (const SCase& c : cases)
    {
        CParameterValue value;
        EXPECT_EQ(value.SetValueEntry(c.text, c.encoding, nullptr, nullptr, c.multiplier, c.offset), 1);
        EXPECT_EQ(value.GetFormat(), c.format) << c.text << " " << c.encoding;
        EXPECT_EQ(value.GetDecimals(), c.decimals) << c.multiplier;
        EXPECT_EQ(value.GetMultiplier(), c.multiplierValue) << c.multiplier;
        ASSERT_NE(value.GetReference(), nullptr);  // an empty reference object
        EXPECT_FALSE(value.IsReference());
    }
}

// A display format is accepted just while the value has none: the entry text 26 has already chosen
// decimal, so hex is refused there. The name is matched by exact case, which is why HEX fails on a
// fresh value and hex succeeds.
TEST(ParameterValue, DisplayAndDefaultFormats)
{
    CParameterValue entry;
    entry.SetValueEntry("26", "", nullptr, nullptr, "1", "0");
    EXPECT_EQ(entry.SetDisplayFormat("hex"), 0);
    EXPECT_EQ(entry.GetFormat(), ParameterFormat::kDecimal);
    CParameterValue fresh;
    EXPECT_EQ(fresh.SetDisplayFormat("HEX"), 0);
    EXPECT_EQ(fresh.SetDisplayFormat("hex"), 1);
    EXPECT_EQ(fresh.GetFormat(), ParameterFormat::kHexadecimal);

    struct SCase
    {
        std::unique_ptr<CParameterDataType> type;
        int32_t format;
    };
    SCase cases[] = {
        {std::make_unique<CParameterStructDataType>(), ParameterFormat::kHexadecimal},
        {std::unique_ptr<CParameterDataType>(Simple("UINT").Clone()), ParameterFormat::kScaled},
        {std::make_unique<CParameterEnumDataType>(), ParameterFormat::kLabel},
        {std::unique_ptr<CParameterDataType>(Simple("DOMAIN", "byte", 2).Clone()), ParameterFormat::kHexadecimal},
    };
    for (const SCase& c : cases)
    {
        CParameterValue value;
        // No entry text has chosen a format here, so typing sets the default of the type.
        value.SetDataType(c.type.get());
        EXPECT_EQ(value.GetFormat(), c.format) << c.type->GetClassName();
    }
}

// A failed typing answers 0 but leaves different bytes. A null type keeps the old bytes, an
// enumeration entry name given to a UDINT leaves four zero bytes, and a text that does not parse
// leaves a zero byte for USINT and can still be read as the value text.
TEST(ParameterValue, SetDataTypeFailures)
{
    CParameterValue value;
    ASSERT_TRUE(Typed(value, Simple("UINT"), "0x1234"));
    EXPECT_EQ(value.SetDataType(nullptr), 0);
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{0x34, 0x12}));

    CParameterValue enumRef;
    enumRef.SetEnumEntryIDRef("E1");
    const CParameterSimpleDataType udint = Simple("UDINT");
    EXPECT_EQ(enumRef.SetDataType(&udint), 0);
    EXPECT_EQ(Bytes(enumRef), (std::vector<uint8_t>{0, 0, 0, 0}));

    CParameterValue bad;
    EXPECT_FALSE(Typed(bad, Simple("USINT"), "abc"));
    EXPECT_EQ(Bytes(bad), (std::vector<uint8_t>{0}));
    EXPECT_EQ(bad.GetValueText(), "abc");
}

TEST(ParameterValue, TypingAgainConvertsTheTextWhateverChangedTheBytesOrTheirSources)
{
    const CParameterSimpleDataType uint16 = Simple("UINT");
    struct SCase
    {
        const char* change;
        void (*apply)(CParameterValue&);
        const CParameterDataType* retype;
        int answer;
        std::vector<uint8_t> bytes;
    };
    const CParameterSimpleDataType uint32 = Simple("UDINT");
    // Writing a number, raw bytes or a scaled text changes the bytes but not the entry text, so
    // typing again brings 0x1234 back. SetValueText does replace the text. A named enumeration
    // entry takes precedence over it, and UINT cannot convert that, hence the answer 0 and zero
    // bytes.
    const SCase cases[] = {
        {"nothing", [](CParameterValue&) {}, &uint16, 1, {0x34, 0x12}},
        {"a number written", [](CParameterValue& v) { v.SetScaledDouble(1.0, 0.0, 7.0); }, &uint16, 1, {0x34, 0x12}},
        {"raw bytes written",
         [](CParameterValue& v) {
             const uint8_t raw[] = {9, 9};
             v.SetRawData(raw, 2);
         },
         &uint16, 1, {0x34, 0x12}},
        {"a text written", [](CParameterValue& v) { v.SetScaledText(1.0, 0.0, "5", ParameterFormat::kUnset); }, &uint16,
         1, {0x34, 0x12}},
        {"a new value text", [](CParameterValue& v) { v.SetValueText("0x0102", ""); }, &uint16, 1, {0x02, 0x01}},
        {"an enumeration entry named", [](CParameterValue& v) { v.SetEnumEntryIDRef("E1"); }, &uint16, 0, {0, 0}},
        {"a wider type", [](CParameterValue&) {}, &uint32, 1, {0x34, 0x12, 0, 0}},
    };
    for (const SCase& c : cases)
    {
        CParameterValue value;
        ASSERT_TRUE(Typed(value, uint16, "0x1234")) << c.change;
        c.apply(value);
        EXPECT_EQ(value.SetDataType(c.retype), c.answer) << c.change;
        EXPECT_EQ(Bytes(value), c.bytes) << c.change;
    }
}

TEST(ParameterValue, EqualityAndCopies)
{
    CParameterValue a;
    CParameterValue b;
    CParameterValue c;
    Typed(a, Simple("UDINT"), "7");
    Typed(b, Simple("UDINT"), "7");
    Typed(c, Simple("UINT"), "7");
    EXPECT_EQ(a.IsEqual(b), 1);
    EXPECT_EQ(a.IsEqual(c), 0);  // sizes differ
    b.SetScaledDouble(1, 0, 8);
    EXPECT_EQ(a.IsEqual(b), 0);

    CParameterReference reference;
    reference.SetIds("Other", "");
    CParameterValue unresolved;
    // The reference has ids but no target, so there are no bytes to compare and equality fails
    // from both sides.
    unresolved.SetValueEntry("", "", &reference, nullptr, "1", "0");
    EXPECT_EQ(unresolved.IsEqual(a), 0);
    EXPECT_EQ(a.IsEqual(unresolved), 0);

    // Copying a value onto itself must not clear the bytes it is about to read.
    a.CopyFrom(a);
    EXPECT_EQ(Bytes(a), (std::vector<uint8_t>{7, 0, 0, 0}));
    CParameterValue copy;
    copy.CopyFrom(a);
    EXPECT_EQ(copy.IsEqual(a), 1);
    // Equal values hold separate type objects, so comparing type pointers says nothing about
    // equality.
    EXPECT_NE(copy.GetDataType(), a.GetDataType());
}

TEST(ParameterValue, ScaledTextsOfTheOwnAndTheCallersScaling)
{
    // The value text is the scaled number: 100 with multiplier 0.1 and offset 5 is raw 950.
    CParameterValue value;
    ASSERT_TRUE(Typed(value, Simple("UINT"), "100", "", "0.1", "5"));
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{0xB6, 0x03}));
    const uint8_t raw100[2] = {100, 0};
    ASSERT_EQ(value.SetRawData(raw100, 2), 1);
    CStdStr text;
    // The value's own scaling is applied first and the caller's on top: raw 100 gives 0.1 * 100 +
    // 5 = 15, then 2 * 15 + 1 = 31. GetText stops after the first step.
    ASSERT_EQ(value.FormatScaledText(2, 1, 0, &text, ParameterFormat::kDecimal), 1);
    EXPECT_EQ(text, "31");
    ASSERT_EQ(value.GetText(&text, ParameterFormat::kDecimal), 1);
    EXPECT_EQ(text, "15");
    double number = 0;
    ASSERT_EQ(value.GetScaledDouble(2, 1, &number), 1);
    EXPECT_DOUBLE_EQ(number, 31);
    // Writing undoes both steps in reverse order: (31 - 1) / 2 = 15, then (15 - 5) / 0.1 = 100.
    ASSERT_EQ(value.SetScaledDouble(2, 1, 31), 1);
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{100, 0}));

    CParameterValue raw;
    // With the encoding scaledValue the text is the raw number, so 100 is stored unscaled and is
    // formatted as 100 even though the caller passes 2 and 1. Numbers are still scaled, and
    // GetDouble gives 15.
    ASSERT_TRUE(Typed(raw, Simple("UINT"), "100", "scaledValue", "0.1", "5"));
    ASSERT_EQ(raw.FormatScaledText(2, 1, 0, &text, ParameterFormat::kDecimal), 1);
    EXPECT_EQ(text, "100");
    ASSERT_EQ(raw.GetDouble(&number), 1);
    EXPECT_DOUBLE_EQ(number, 15);
}

TEST(ParameterValue, StructureTextIsHexadecimalAndComputedValuesHaveNone)
{
    const CParameterStructDataType type =
        ParameterTest::Structure({{"a", Simple("USINT")}, {"b", Simple("USINT")}});
    CParameterValue value;
    ASSERT_TRUE(Typed(value, type, "0x1234"));
    CStdStr text = "unchanged";
    // Decimal is asked for, but a structure still answers in hexadecimal, one number per byte.
    ASSERT_EQ(value.GetText(&text, ParameterFormat::kDecimal), 1);
    EXPECT_EQ(text, "0x12 0x34");

    CParameterMathFunction function;
    function.SetOperation("addition");
    CParameterValue computed;
    computed.SetValueEntry("", "", nullptr, &function, "1", "0");
    // Preset again to show that a failing GetText leaves the caller's string alone.
    text = "unchanged";
    EXPECT_EQ(computed.GetText(&text, ParameterFormat::kDecimal), 0);
    EXPECT_EQ(text, "unchanged");
}
