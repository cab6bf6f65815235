/*
 * Checks how CDvxDataConversion turns texts into numbers, fractions and times, and numbers back
 * into texts, largely by walking tables that pair a text with its outcome. Member and the two
 * macros bring converters with different output types to one signature, so a single table can hold
 * the integer and the floating-point families. Outputs are primed with a known number before a
 * call, which shows whether a refusal left them alone, and a CRecordingMessageService catches the
 * messages of calls made with showErrors. The time tests set a zone first, because the texts are
 * read as local time.
 */
#include "core/text/DvxDataConversion.h"

#include "support/ScopedTimeZone.h"
#include "tests/core/platform/RecordingMessageService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace
{
// These texts are compared whole with the main text of the message shown, so a change of wording
// in the converter has to be repeated here.
const char* const kBadHex = "Value is not a hexadecimal number.";
const char* const kTooLarge = "Value is too large.";
const char* const kTooSmall = "Value is too small.";
const char* const kBadDecimal = "Value is not a decimal number.";
const char* const kNegative = "Negative value is not allowed.";
const char* const kFraction = "Value is too large or has too many decimal places.";

// Runs one member with showErrors set where it takes it; the output is primed with 0x5A so that a
// refusal can be seen to leave it untouched.
using Converter = std::function<bool(CStdStr text, std::string* value)>;

// Wraps a call for output type T into a Converter that reports the output as text. T has to be
// named by the caller, while F is deduced from the lambda. The output lives inside the wrapper, so
// each call starts from the primed value, and *value is filled whether or not the conversion
// succeeds.
template <typename T, typename F>
Converter Member(F member)
{
    return [member](CStdStr text, std::string* value) {
        // 0x5A is 90, which fits even int8_t, so one untouched value serves the whole table.
        T output = static_cast<T>(0x5A);
        const bool ok = member(CDvxDataConversion(), text, &output);
        // Floating-point values print with six decimals ("90.000000"), which is why the rows for
        // them build their expected text with std::to_string too. In the other branch the unary
        // plus lifts 8 and 16 bit types to int, so they print as numbers.
        if constexpr (std::is_floating_point_v<T>)
        {
            *value = std::to_string(output);
        }
        else
        {
            *value = std::to_string(+output);
        }
        return ok;
    };
}

// Expands to two initializers, the name of the member as text and its Converter, and so fills the
// first two fields of an SConversionCase. The true at the end is the showErrors argument; use this
// form for rows that expect a message.
#define SHOWING(member, type)                                                                                   \
    #member, Member<type>([](const CDvxDataConversion& c, CStdStr t, type* v) { return c.member(t, v, true); })
// Calls the member with two arguments only, for members without a showErrors parameter or where it
// is left out. Rows made with it expect no message, even for a refusal.
#define SILENT(member, type)                                                                                    \
    #member, Member<type>([](const CDvxDataConversion& c, CStdStr t, type* v) { return c.member(t, v); })

struct SConversionCase
{
    // Serves only to name the failing row in the trace; the call goes through convert.
    const char* member;
    Converter convert;
    const char* text;
    bool ok;
    // The output after the call: the value read, or the untouched 90 (0x5A) after a refusal.
    std::string value;
    // The message shown, or null when none may be shown.
    const char* message;
};
}

TEST(DvxDataConversion, ConversionFamilyFollowsItsTable)
{
    // The rows fix some orders of checking. "123456789G" is too long and has a bad digit, and the
    // bad digit decides the message; "-12345678901" is reported as too small and not as too large,
    // so the sign counts even when the text has too many digits. Hexadecimal texts for signed
    // types are bit patterns: "0x80" is -128 in 8 bits. After a minus they are magnitudes instead:
    // "-0x7f" is -127, "-0x0080" still reaches -128, and "-0x81" is refused.
    const SConversionCase cases[] = {
        {SHOWING(HexTextToUInt16, uint16_t), "0x00FF", true, "255", nullptr},
        {SHOWING(HexTextToUInt16, uint16_t), "00ff", true, "255", nullptr},
        {SHOWING(HexTextToUInt16, uint16_t), "0x", true, "0", nullptr},
        {SHOWING(HexTextToUInt16, uint16_t), "", true, "0", nullptr},
        {SHOWING(HexTextToUInt16, uint16_t), "0x0000FFFF", true, "65535", nullptr},
        {SHOWING(HexTextToUInt16, uint16_t), "0x10000", false, "90", kTooLarge},
        {SHOWING(HexTextToUInt16, uint16_t), "0X10", false, "90", kBadHex},
        {SHOWING(HexTextToUInt16, uint16_t), "1 2", false, "90", kBadHex},
        {SHOWING(HexTextToUInt16, uint16_t), "-1", false, "90", kBadHex},
        {SILENT(HexTextToUInt8, uint8_t), "ff", true, "255", nullptr},
        {SILENT(HexTextToUInt8, uint8_t), "0x100", false, "90", nullptr},
        {SILENT(HexTextToInt8, int8_t), "0x80", true, "-128", nullptr},
        {SILENT(HexTextToInt16, int16_t), "0xFFFF", true, "-1", nullptr},
        {SHOWING(HexTextToUInt32, uint32_t), "0xFFFFFFFF", true, "4294967295", nullptr},
        {SHOWING(HexTextToUInt32, uint32_t), "0x123456789", false, "90", kTooLarge},
        {SHOWING(HexTextToUInt32, uint32_t), "123456789G", false, "90", kBadHex},
        {SILENT(HexTextToInt32, int32_t), "0x80000000", true, "-2147483648", nullptr},
        {SHOWING(HexTextToUInt64, uint64_t), "0xFFFFFFFFFFFFFFFF", true, "18446744073709551615", nullptr},
        {SHOWING(HexTextToUInt64, uint64_t), "0x10000000000000000", false, "90", kTooLarge},
        {SHOWING(HexTextToUInt64, uint64_t), "0x1G", false, "90", kBadHex},
        {SILENT(HexTextToInt64, int64_t), "0x8000000000000000", true, "-9223372036854775808", nullptr},

        {SILENT(DecTextToUInt8, uint8_t), "0255", true, "255", nullptr},
        {SILENT(DecTextToUInt8, uint8_t), "256", false, "90", nullptr},
        {SILENT(DecTextToUInt8, uint8_t), "-1", false, "90", nullptr},
        {SILENT(DecTextToInt8, int8_t), "-128", true, "-128", nullptr},
        {SILENT(DecTextToInt8, int8_t), "128", false, "90", nullptr},
        {SILENT(DecTextToInt8, int8_t), "-129", false, "90", nullptr},
        {SHOWING(DecTextToUInt16, uint16_t), "65535", true, "65535", nullptr},
        {SHOWING(DecTextToUInt16, uint16_t), "000065535", true, "65535", nullptr},
        {SHOWING(DecTextToUInt16, uint16_t), "65536", false, "90", kTooLarge},
        {SHOWING(DecTextToUInt16, uint16_t), "123456", false, "90", kTooLarge},
        {SHOWING(DecTextToUInt16, uint16_t), "12a", false, "90", kBadDecimal},
        {SILENT(DecTextToInt16, int16_t), "-32768", true, "-32768", nullptr},
        {SILENT(DecTextToInt16, int16_t), "32768", false, "90", nullptr},
        {SHOWING(DecTextToUInt32, uint32_t), "4294967295", true, "4294967295", nullptr},
        {SHOWING(DecTextToUInt32, uint32_t), "4294967296", false, "90", kTooLarge},
        {SHOWING(DecTextToInt32, int32_t), "-2147483648", true, "-2147483648", nullptr},
        {SHOWING(DecTextToInt32, int32_t), "2147483648", false, "90", kTooLarge},
        {SHOWING(DecTextToInt32, int32_t), "-2147483649", false, "90", kTooSmall},
        {SHOWING(DecTextToInt32, int32_t), "-12345678901", false, "90", kTooSmall},
        {SHOWING(DecTextToInt32, int32_t), "+5", false, "90", kBadDecimal},
        {SHOWING(DecTextToInt32, int32_t), "-", true, "0", nullptr},
        {SHOWING(DecTextToInt32, int32_t), "", true, "0", nullptr},
        // 64-bit decimal texts beyond the type's range are refused, not wrapped around.
        {SILENT(DecTextToUInt64, uint64_t), "18446744073709551615", true, "18446744073709551615", nullptr},
        {SILENT(DecTextToUInt64, uint64_t), "18446744073709551616", false, "90", nullptr},
        {SILENT(DecTextToUInt64, uint64_t), "99999999999999999999", false, "90", nullptr},
        {SILENT(DecTextToInt64, int64_t), "9223372036854775807", true, "9223372036854775807", nullptr},
        {SILENT(DecTextToInt64, int64_t), "-9223372036854775808", true, "-9223372036854775808", nullptr},
        {SILENT(DecTextToInt64, int64_t), "9223372036854775808", false, "90", nullptr},
        {SILENT(DecTextToInt64, int64_t), "9999999999999999999", false, "90", nullptr},
        {SILENT(DecTextToInt64, int64_t), "-9223372036854775809", false, "90", nullptr},

        {SILENT(TextToUInt8, uint8_t), "0xff", true, "255", nullptr},
        {SILENT(TextToInt8, int8_t), "-7", true, "-7", nullptr},
        {SHOWING(TextToUInt16, uint16_t), "0xZZ", false, "90", kBadHex},
        {SHOWING(TextToUInt16, uint16_t), "70000", false, "90", kTooLarge},
        {SILENT(TextToInt16, int16_t), "0x8000", true, "-32768", nullptr},
        {SILENT(TextToInt16, int16_t), "-10", true, "-10", nullptr},
        {SHOWING(TextToUInt32, uint32_t), "0x1F", true, "31", nullptr},
        {SHOWING(TextToUInt32, uint32_t), "12a", false, "90", kBadDecimal},
        {SILENT(TextToInt32, int32_t), "3000000000", false, "90", nullptr},
        {SILENT(TextToInt32, int32_t), "0xFFFFFFFF", true, "-1", nullptr},
        {SILENT(TextToUInt64, uint64_t), "0xG", false, "90", nullptr},
        {SILENT(TextToUInt64, uint64_t), "12345678901234", true, "12345678901234", nullptr},
        {SILENT(TextToInt64, int64_t), "-5000000000", true, "-5000000000", nullptr},
        // "-0x" and the magnitude, up to the most negative number of the type.
        {SILENT(TextToInt8, int8_t), "-0x7f", true, "-127", nullptr},
        {SILENT(TextToInt8, int8_t), "-0x0080", true, "-128", nullptr},
        {SILENT(TextToInt8, int8_t), "-0x81", false, "90", nullptr},
        {SILENT(TextToInt16, int16_t), "-0x8000", true, "-32768", nullptr},
        {SILENT(TextToInt16, int16_t), "-0x10000", false, "90", nullptr},
        {SILENT(TextToInt32, int32_t), "-0x80000001", false, "90", nullptr},
        {SILENT(TextToInt64, int64_t), "-0x8000000000000000", true, "-9223372036854775808", nullptr},
        {SILENT(TextToInt64, int64_t), "-0x8000000000000001", false, "90", nullptr},
        {SILENT(TextToInt64, int64_t), "-0x1G", false, "90", nullptr},

        {SILENT(TextToFloat, float), "0x3F800000", true, std::to_string(1.0f), nullptr},
        {SILENT(TextToFloat, float), "-2.25", true, std::to_string(-2.25f), nullptr},
        {SILENT(TextToFloat, float), "1.2.3", true, std::to_string(1.2f), nullptr},
        {SILENT(TextToFloat, float), "1e5", true, std::to_string(1e5f), nullptr},
        {SILENT(TextToFloat, float), "-2.5E-1", true, std::to_string(-0.25f), nullptr},
        {SILENT(TextToFloat, float), "2-", false, std::to_string(90.0f), nullptr},
        // An exponent or a word must make up the whole text.
        {SILENT(TextToFloat, float), "1e", false, std::to_string(90.0f), nullptr},
        {SILENT(TextToFloat, float), "1e+", false, std::to_string(90.0f), nullptr},
        {SILENT(TextToFloat, float), "1.2.3e1", false, std::to_string(90.0f), nullptr},
        {SILENT(TextToFloat, float), "1e5.0", false, std::to_string(90.0f), nullptr},
        {SILENT(TextToFloat, float), "-INF", true, "-inf", nullptr},
        {SILENT(TextToFloat, float), "infinity", true, "inf", nullptr},
        {SILENT(TextToFloat, float), "nan(1)", false, std::to_string(90.0f), nullptr},
        {SILENT(TextToFloat, float), "+1", false, std::to_string(90.0f), nullptr},
        // Beyond the range, or rounding to zero, with or without an exponent.
        {SILENT(TextToFloat, float), "1e39", false, std::to_string(90.0f), nullptr},
        {SILENT(TextToFloat, float), "1e-46", false, std::to_string(90.0f), nullptr},
        {SILENT(TextToDouble, double), "1e309", false, std::to_string(90.0), nullptr},
        {SILENT(TextToDouble, double), "1e-400", false, std::to_string(90.0), nullptr},
        {SILENT(TextToDouble, double), "-1.25e-300", true, std::to_string(-1.25e-300), nullptr},
        {SILENT(DecTextToFloat, float), "", true, std::to_string(0.0f), nullptr},
        {SILENT(DecTextToFloat, float), "-", true, std::to_string(0.0f), nullptr},
        {SILENT(DecTextToFloat, float), " 1", false, std::to_string(90.0f), nullptr},
    };
    // Decimal fractions and exponents follow different rules in these rows: "1.2.3" is read up to
    // the second point as 1.2, but with an exponent added, as in "1.2.3e1", the whole text has to
    // be a number and is refused.
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(std::string(testCase.member) + "(\"" + testCase.text + "\")");
        // A new recorder for each row keeps the messages of one row from being counted in the
        // next.
        CRecordingMessageService kit;
        std::string value;
        // Has to run before the value is compared, since the converter fills it.
        EXPECT_EQ(testCase.convert(testCase.text, &value), testCase.ok);
        EXPECT_EQ(value, testCase.value);
        const auto shown = kit.GetShown();
        // A null message demands silence, which covers successful rows as well as refusals by
        // calls without showErrors.
        if (testCase.message == nullptr)
        {
            EXPECT_TRUE(shown.empty());
        }
        else
        {
            EXPECT_EQ(shown.size(), 1u);
            // The count above is only an EXPECT, so the test goes on after a mismatch; this check
            // keeps the access to the first element valid.
            if (!shown.empty())
            {
                EXPECT_EQ(shown[0].mainText, testCase.message);
                EXPECT_EQ(shown[0].kind, 3);
            }
        }
    }
}

TEST(DvxDataConversion, RefusesSilentlyWithoutShowErrorsAndWithoutOutput)
{
    CRecordingMessageService kit;
    const CDvxDataConversion conversion;
    uint16_t value16 = 0;
    uint32_t value32 = 0;
    int32_t signed32 = 0;
    // Each of these three texts is refused with a message in the table above; with showErrors
    // false the same refusals must stay silent.
    EXPECT_FALSE(conversion.HexTextToUInt16("0X10", &value16, false));
    EXPECT_FALSE(conversion.DecTextToUInt32("4294967296", &value32, false));
    EXPECT_FALSE(conversion.DecTextToInt32("-2147483649", &signed32, false));
    // The text "1" is good, so only the missing output can cause the refusal. It is not reported
    // to the user even though showErrors is true.
    EXPECT_FALSE(conversion.HexTextToUInt32("1", nullptr, true));
    EXPECT_FALSE(conversion.DecTextToUInt16("1", nullptr, true));
    EXPECT_FALSE(conversion.DecTextToFloat("1", nullptr));
    EXPECT_FALSE(conversion.DateTimeTextToTime("24.12.2023 18:05", nullptr));
    EXPECT_TRUE(kit.GetShown().empty());
}

TEST(DvxDataConversion, NumberFormatAndHexDigits)
{
    const CDvxDataConversion conversion;
    // 2 is answered only for a text that starts with "0x" in lower case. The others, the empty
    // text and "0X1F" included, count as format 1, which is why a capital X later fails as a bad
    // decimal or hexadecimal digit.
    EXPECT_EQ(conversion.GetNumberFormat("0"), 1);
    EXPECT_EQ(conversion.GetNumberFormat("x"), 1);
    EXPECT_EQ(conversion.GetNumberFormat("0X1F"), 1);
    EXPECT_EQ(conversion.GetNumberFormat(""), 1);
    EXPECT_EQ(conversion.GetNumberFormat("0x"), 2);
    uint8_t digit = 0;
    // Letters are taken in both cases. The refused 'g' at the end leaves the 10 of the call before
    // it in place.
    EXPECT_TRUE(conversion.HexDigitToValue('f', &digit));
    EXPECT_EQ(digit, 15);
    EXPECT_TRUE(conversion.HexDigitToValue('A', &digit));
    EXPECT_EQ(digit, 10);
    EXPECT_FALSE(conversion.HexDigitToValue('g', &digit));
    EXPECT_EQ(digit, 10);
}

TEST(DvxDataConversion, DecimalFractions)
{
    // After a refusal the expected numerator and denominator are both 7, the value they are primed
    // with.
    struct SCase
    {
        const char* text;
        bool ok;
        uint16_t numerator;
        uint16_t denominator;
        const char* message;
    };
    // The digits without the point form the numerator, and the denominator is ten to the number of
    // places. Closing zeros behind the point are dropped first, so "2.50" gives 25/10 and "3.000"
    // gives 3/1, but there is no further reduction: "0.125" stays 125/1000. A second point is
    // passed over, which makes "1.2.3" 123/100. "6553.6" is refused because its numerator, 65536,
    // no longer fits 16 bits. The empty text gives 1/1.
    const SCase cases[] = {
        {"", true, 1, 1, nullptr},
        {"2.5", true, 25, 10, nullptr},
        {"2.50", true, 25, 10, nullptr},
        {"2.500", true, 25, 10, nullptr},
        {"3.000", true, 3, 1, nullptr},
        {"0.00", true, 0, 1, nullptr},
        {"0.125", true, 125, 1000, nullptr},
        {"1.2.3", true, 123, 100, nullptr},
        {"70000", false, 7, 7, kFraction},
        {"6553.6", false, 7, 7, kFraction},
        {"99999999999999999999", false, 7, 7, kFraction},
        {"-1", false, 7, 7, kNegative},
        {"1a", false, 7, 7, kBadDecimal},
    };
    const CDvxDataConversion conversion;
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.text);
        // Made anew in the loop so that the count of messages below belongs to this row alone.
        CRecordingMessageService kit;
        uint16_t numerator = 7;
        uint16_t denominator = 7;
        EXPECT_EQ(conversion.DecTextToFraction(testCase.text, &numerator, &denominator, true), testCase.ok);
        EXPECT_EQ(numerator, testCase.numerator);
        EXPECT_EQ(denominator, testCase.denominator);
        const auto shown = kit.GetShown();
        // An ASSERT, because the first message is accessed right after it.
        ASSERT_EQ(shown.size(), testCase.message ? 1u : 0u);
        if (testCase.message)
        {
            EXPECT_EQ(shown[0].mainText, testCase.message);
        }
    }

    int16_t signedNumerator = 0;
    uint16_t denominator = 0;
    // The sign goes into the numerator, as the denominator is unsigned.
    EXPECT_TRUE(conversion.DecTextToSignedFraction("-0.25", &signedNumerator, &denominator));
    EXPECT_EQ(signedNumerator, -25);
    EXPECT_EQ(denominator, 100);
    // The denominator may be left out by passing null, while a null numerator is refused below.
    EXPECT_TRUE(conversion.DecTextToSignedFraction("32767", &signedNumerator, nullptr));
    EXPECT_EQ(signedNumerator, 32767);
    // Unlike the unsigned form, which answers 1/1, the signed form refuses an empty text.
    EXPECT_FALSE(conversion.DecTextToSignedFraction("", &signedNumerator, &denominator));
    EXPECT_FALSE(conversion.DecTextToSignedFraction("32768", &signedNumerator, &denominator));
    // The value is small, but its digits form the numerator 32768, one more than int16_t can hold.
    EXPECT_FALSE(conversion.DecTextToSignedFraction("3.2768", &signedNumerator, &denominator));
    EXPECT_FALSE(conversion.DecTextToSignedFraction("1", nullptr, &denominator));

    int16_t exponent = 0;
    // Only the numerator comes back, so 2.0 gives 2 and 2.5 gives 25 without telling the two
    // scales apart.
    EXPECT_TRUE(conversion.FloatToFractionNumerator(2.0f, &exponent));
    EXPECT_EQ(exponent, 2);
    EXPECT_TRUE(conversion.FloatToFractionNumerator(2.5f, &exponent));
    EXPECT_EQ(exponent, 25);
    // The cast to float rounds away an error in the last digits of the double logarithm, so the
    // result counts as a whole 3 and not as a long fraction.
    EXPECT_TRUE(conversion.FloatToFractionNumerator(static_cast<float>(std::log10(1000.0)), &exponent));
    EXPECT_EQ(exponent, 3);
    EXPECT_FALSE(conversion.FloatToFractionNumerator(-1.0f, &exponent));
    // 40000 does not fit the signed numerator.
    EXPECT_FALSE(conversion.FloatToFractionNumerator(40000.0f, &exponent));
    // Still the 3 of the last success: neither the negative number nor the one that is too large
    // has changed the output.
    EXPECT_EQ(exponent, 3);
}

TEST(DvxDataConversion, FloatAndDoubleTexts)
{
    const CDvxDataConversion conversion;
    // Starts with other content to show that the text is replaced and not appended to.
    CStdStr text = "old";
    EXPECT_TRUE(conversion.FloatToText(1.23456f, 2, &text));
    EXPECT_EQ(text, "1.23");
    EXPECT_TRUE(conversion.DoubleToText(3.14159, 3, &text));
    EXPECT_EQ(text, "3.142");
    // With no places the point disappears too, and -7.6 goes to the nearest whole number, -8.
    EXPECT_TRUE(conversion.DoubleToText(-7.6, 0, &text));
    EXPECT_EQ(text, "-8");
    EXPECT_FALSE(conversion.FloatToText(1.0f, 2, nullptr));
}

// The shortest texts of floats and doubles and the bits they read back to; a NaN whose payload
// "nan" does not carry goes as its bit pattern.
TEST(DvxDataConversion, ShortestTextsReadBackToTheSameBits)
{
    const CDvxDataConversion conversion;
    // The values are given as bit patterns because a NaN payload has no portable literal, and
    // because the limits of the format are easier to name this way: 0x00000001 is the smallest
    // number above zero, 0x00800000 the smallest normal one and 0x7F7FFFFF the largest finite one.
    // 0x7FC00001 differs from the plain NaN in its last bit, so the word "nan" would lose that bit
    // and the pattern is written out.
    const struct
    {
        uint32_t bits;
        const char* text;
    } floats[] = {
        {0x3FC00000, "1.5"},         {0x3DCCCCCD, "0.1"},   {0xBF800000, "-1"},          {0x4B800000, "16777216"},
        {0x80000000, "-0"},          {0x00000001, "1e-45"}, {0x00800000, "1.1754944e-38"},
        {0x7F7FFFFF, "3.4028235e+38"}, {0x7F800000, "inf"}, {0xFF800000, "-inf"},         {0x7FC00000, "nan"},
        {0xFFC00000, "-nan"},        {0x7FC00001, "0x7FC00001"}, {0xFF800001, "0xFF800001"},
    };
    for (const auto& row : floats)
    {
        SCOPED_TRACE(row.text);
        float value = 0.0f;
        // Copying the bytes keeps each bit, whereas a cast would convert the integer to a number.
        std::memcpy(&value, &row.bits, sizeof(value));
        CStdStr text;
        ASSERT_TRUE(conversion.FloatToShortestText(value, &text));
        EXPECT_EQ(text, row.text);
        float readBack = 0.0f;
        // The way back works for the patterns too, since TextToFloat takes a "0x" text as the bits
        // of a float. "1e-45" is accepted because it rounds to the smallest number above zero,
        // while "1e-46" in the big table rounds to zero and is refused.
        ASSERT_TRUE(conversion.TextToFloat(text, &readBack));
        uint32_t bits = 0;
        std::memcpy(&bits, &readBack, sizeof(bits));
        // Bits are compared because the values would mislead: a NaN is unequal to itself, and -0
        // is equal to 0.
        EXPECT_EQ(bits, row.bits);
    }
    // The same round trip for doubles. 0x3FF0000000000001 is the next double after 1 and needs all
    // 17 digits to be told from it, while 0.1 needs only one. "1e+20" is chosen over the plain
    // form, which would take 21 characters.
    const struct
    {
        uint64_t bits;
        const char* text;
    } doubles[] = {
        {0x3FB999999999999A, "0.1"},
        {0x3FF0000000000001, "1.0000000000000002"},
        {0x0000000000000001, "5e-324"},
        {0x8000000000000000, "-0"},
        {0x7FEFFFFFFFFFFFFF, "1.7976931348623157e+308"},
        {0x4415AF1D78B58C40, "1e+20"},
        {0xFFF8000000000000, "-nan"},
        {0x7FF0000000000001, "0x7FF0000000000001"},
    };
    for (const auto& row : doubles)
    {
        SCOPED_TRACE(row.text);
        double value = 0.0;
        std::memcpy(&value, &row.bits, sizeof(value));
        CStdStr text;
        ASSERT_TRUE(conversion.DoubleToShortestText(value, &text));
        EXPECT_EQ(text, row.text);
        double readBack = 0.0;
        ASSERT_TRUE(conversion.TextToDouble(text, &readBack));
        uint64_t bits = 0;
        std::memcpy(&bits, &readBack, sizeof(bits));
        EXPECT_EQ(bits, row.bits);
    }
    // With no place for the text, both must answer false.
    EXPECT_FALSE(conversion.FloatToShortestText(1.0f, nullptr));
    EXPECT_FALSE(conversion.DoubleToShortestText(1.0, nullptr));
}

TEST(DvxDataConversion, DateTimeTextsAreLocalTimeAndRefuseGarbage)
{
    const CScopedTimeZone zone("UTC0");
    const CDvxDataConversion conversion;
    int64_t time = 7;
    EXPECT_TRUE(conversion.DateTimeTextToTime("24.12.2023 18:05", &time));
    EXPECT_EQ(time, 1703441100);
    // Primed again so that the result of the first text cannot pass for that of the second.
    time = 7;
    // The same moment with other separators: the reader goes by the positions of the digits and
    // also takes a slash, a dash or a point between them.
    EXPECT_TRUE(conversion.DateTimeTextToTime("24/12/2023-18.05", &time));
    EXPECT_EQ(time, 1703441100);

    // Each text breaks one rule: a minute of one digit, letters among the digits, a month, day,
    // hour or minute out of range, a year before 1970, or a minus in the place of a digit. The
    // last kind matters because a general number reader would take "-1" as a valid number.
    const char* const refused[] = {
        "24.12.2023 18:0",  "xx.12.2023 18:05", "24.12.2023 1a:05", "24.13.2023 18:05", "00.12.2023 18:05",
        "24.12.2023 24:00", "24.12.2023 18:60", "24.12.1969 18:05", "24.12.-023 18:05", "24.12.2023 -1:05",
    };
    for (const char* text : refused)
    {
        SCOPED_TRACE(text);
        // Set again for every text, so that each refusal is shown to leave the output alone.
        time = 7;
        EXPECT_FALSE(conversion.DateTimeTextToTime(text, &time));
        EXPECT_EQ(time, 7);
    }

    // Local time with the daylight-saving state left to the runtime: 12:00 summer time in a zone
    // one hour east of UTC is 10:00 UTC.
    const CScopedTimeZone central("CET-1CEST,M3.5.0,M10.5.0/3");
    // The first of July lies between the zone's two changes, the last Sundays of March and
    // October, so the offset is two hours. Treating the text as standard time would give 11:00
    // UTC, 3600 seconds more.
    EXPECT_TRUE(conversion.DateTimeTextToTime("01.07.2023 12:00", &time));
    EXPECT_EQ(time, 1688205600);
}

TEST(DvxDataConversion, LocalTimesCombineAndTheSecondBefore1970IsATime)
{
    CScopedTimeZone zone("UTC");
    int64_t time = 0;
    // The C library's mktime answers -1 for an error as well as for this very second. The separate
    // bool result lets the caller tell the two apart, and this second must count as a success.
    ASSERT_TRUE(LocalTimeToCalendarTime(1969, 12, 31, 23, 59, 59, &time));
    EXPECT_EQ(time, -1);
    // Year and month are passed as people write them, 2024 and 3 for March, and not as the offsets
    // from 1900 and 0 that a struct tm holds.
    ASSERT_TRUE(LocalTimeToCalendarTime(2024, 3, 14, 23, 5, 0, &time));
    EXPECT_EQ(time, 1710457500);
    // The date of one time with the time of day of another, with or without its seconds.
    int64_t combined = 0;
    // 86399 is 23:59:59 on 1 January 1970, and only its time of day is used. The date comes from
    // the first argument, 14 March 2024, whose midnight is 1710374400; adding 86399 gives
    // 1710460799.
    ASSERT_TRUE(CombineLocalDateAndTime(1710457500, 86399, true, &combined));
    EXPECT_EQ(combined, 1710460799);
    // Without the seconds the time of day is 23:59:00, which is 86340, so the result is 59 less
    // than before.
    ASSERT_TRUE(CombineLocalDateAndTime(1710457500, 86399, false, &combined));
    EXPECT_EQ(combined, 1710460740);
}
