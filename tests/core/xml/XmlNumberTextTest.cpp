/*
 * Checks the functions that turn XML text into numbers, by tables of text and expected result. The
 * signed forms read decimal, or hex after a "#x" or "0x" prefix; the narrow ones clamp or cut a
 * large value, while the 64-bit one refuses it. The hex byte form reads digits in pairs instead.
 * Outputs are preset to a number that no row expects, so that a function which writes nothing, or
 * writes on failure, is noticed.
 */
#include "core/xml/XmlNumberText.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(XmlNumberText, ThirtyTwoBitFormsReadHexDecimalAndClamp)
{
    struct Case
    {
        const char* text;
        int32_t int32;
        int16_t int16;
        int8_t int8;
    };
    // The 16-bit and 8-bit results are the low bits of the 32-bit one. 70000 is 0x11170: its low
    // 16 bits 0x1170 are 4464, its low byte 0x70 is 112. -3000000000 first clamps to INT32_MIN,
    // 0x80000000, whose low bits are all 0.
    const Case cases[] = {
        {"#x1F", 31, 31, 31},
        {"0X1f", 31, 31, 31},
        {"12abc", 12, 12, 12},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"  -42", -42, -42, -42},
        {"+7", 7, 7, 7},
        {"#x#1", 1, 1, 1},            // every '#' becomes '0'
        {" 0x10", 0, 0, 0},           // not beginning with 0x: decimal, stops at 'x'
        {"0x1234", 0x1234, 0x1234, 0x34},
        {"#xFFFF", 0xFFFF, -1, -1},
        {"70000", 70000, 4464, 112},  // cut to the width
        {"#xFFFFFFFF", INT32_MAX, -1, -1}, // clamped to the 32-bit range first
        {"3000000000", INT32_MAX, -1, -1},
        {"-3000000000", INT32_MIN, 0, 0},
        {"99999999999999999999999", INT32_MAX, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int32_t value32 = 99;
        int16_t value16 = 99;
        int8_t value8 = 99;
        // These forms answer true for every row, even for an empty text or one without digits.
        EXPECT_TRUE(XmlTextToInt32(c.text, &value32));
        EXPECT_TRUE(XmlTextToInt16(c.text, &value16));
        EXPECT_TRUE(XmlTextToInt8(c.text, &value8));
        EXPECT_EQ(value32, c.int32);
        EXPECT_EQ(value16, c.int16);
        EXPECT_EQ(value8, c.int8);
    }
}

TEST(XmlNumberText, Int64ReadsTheFullRangeAndRefusesOverflow)
{
    struct Case
    {
        const char* text;
        bool ok;
        int64_t value;
    };
    // The last three rows lie just outside the range: one above INT64_MAX, one below INT64_MIN,
    // and 2 to the power of 64 in hex.
    const Case cases[] = {
        {"5000000000", true, 5000000000LL},
        {"-5000000000", true, -5000000000LL},
        {"#x123456789", true, 0x123456789LL},
        {"0x7FFFFFFFFFFFFFFF", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"12abc", true, 12},
        {"not a number", true, 0},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"#x10000000000000000", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int64_t value = 77;
        EXPECT_EQ(XmlTextToInt64(c.text, &value), c.ok);
        // A refused text must leave the output at 77.
        EXPECT_EQ(value, c.ok ? c.value : 77);
    }
}

TEST(XmlNumberText, HexByteTexts)
{
    CStdStr stripped;
    EXPECT_TRUE(XmlStripHexPrefix("#xAB", &stripped));
    EXPECT_EQ(stripped, "ab");
    EXPECT_TRUE(XmlStripHexPrefix("0XCd", &stripped));
    EXPECT_EQ(stripped, "cd");
    // A lone x is no prefix and stays; only the lower-casing applies.
    EXPECT_TRUE(XmlStripHexPrefix("x0F", &stripped));
    EXPECT_EQ(stripped, "x0f");

    struct Case
    {
        const char* text;
        bool ok;
        uint64_t value;
    };
    // Each pair of digits is one byte. "123" splits into "12" and "3", giving 0x1203 and not
    // 0x123; "1zz2" splits into "1z" and "z2", giving 0x01 and 0x00. Eight bytes are the most that
    // fit.
    const Case cases[] = {
        {"#x0102", true, 258},
        {"123", true, 0x1203},
        {"", true, 0},
        {"0x0010008000100080", true, 0x0010008000100080ULL},
        {"FFFFFFFFFFFFFFFF", true, UINT64_MAX},
        {"1zz2", true, 0x0100},       // a pair without hex digits counts 0
        {"#x010203040506070809", false, 0}, // nine bytes do not fit
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        uint64_t value = 5;
        EXPECT_EQ(XmlHexTextToUInt64(c.text, &value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 5);
    }
}
