// Round trips over generated values of every simple type, size and format: text to bytes to text
// to bytes, and the archive, and the real value texts of object entries. The same checks run again
// under a decimal-comma locale when the machine has one.
#include "core/od/ObjectEntry.h"
#include "parameters/model/ParameterValue.h"

#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <random>

using ParameterTest::Bytes;
using ParameterTest::Load;
using ParameterTest::Simple;
using ParameterTest::Stored;

namespace
{
const char* const kTypeNames[] = {
    "SINT",      "INT",        "DINT",       "LINT",       "USINT",      "UINT",       "UDINT",      "ULINT",
    "BOOLEAN",   "BIT1",       "BIT3",       "BIT8",       "BITARR16",   "INTEGER24",  "INTEGER40",  "INTEGER56",
    "UNSIGNED24", "UNSIGNED48", "FLOAT",      "REAL64",
};

// Random bytes of the type that stand for a value of its width: the padding above the field is 0
// (unsigned) or the sign (signed), as parsing would leave it.
std::vector<uint8_t> RandomField(const CParameterSimpleDataType& type, std::mt19937_64& random)
{
    const uint32_t storage = type.GetStorageSize(SizeUnit::kBytes);
    const uint32_t bits = type.GetSize(SizeUnit::kBits);
    uint64_t pattern = random();
    if (bits < 64)
    {
        pattern &= (uint64_t{1} << bits) - 1;
    }
    std::vector<uint8_t> bytes(storage, 0);
    for (uint32_t i = 0; i < storage && i < 8; ++i)
    {
        bytes[i] = static_cast<uint8_t>(pattern >> (8 * i));
    }
    return bytes;
}

bool IsFinite(const CParameterSimpleDataType& type, const std::vector<uint8_t>& bytes)
{
    if (type.GetTypeCode() != ParameterTypeCode::kFloat)
    {
        return true;
    }
    if (type.IsDoublePrecision())
    {
        double value = 0;
        std::memcpy(&value, bytes.data(), 8);
        return std::isfinite(value);
    }
    float value = 0;
    std::memcpy(&value, bytes.data(), 4);
    return std::isfinite(value);
}

// Formats that hold every value of the type exactly.
std::vector<int> ExactFormats(const CParameterSimpleDataType& type)
{
    if (type.GetTypeCode() == ParameterTypeCode::kFloat)
    {
        return {ParameterFormat::kBase64};
    }
    if (type.GetTypeCode() == ParameterTypeCode::kBoolean)
    {
        return {ParameterFormat::kDecimal, ParameterFormat::kHexadecimal};
    }
    return {ParameterFormat::kDecimal, ParameterFormat::kHexadecimal, ParameterFormat::kBase64};
}

void CheckRoundTrips()
{
    std::mt19937_64 random(20261215);
    for (const char* name : kTypeNames)
    {
        const CParameterSimpleDataType type = Simple(name);
        for (int sample = 0; sample < 200; ++sample)
        {
            const std::vector<uint8_t> raw = RandomField(type, random);
            if (!IsFinite(type, raw))
            {
                continue;
            }
            CParameterValue value;
            value.SetDataType(&type);
            ASSERT_EQ(value.SetRawData(raw.data(), static_cast<uint32_t>(raw.size())), 1) << name;
            for (int format : ExactFormats(type))
            {
                CStdStr first;
                ASSERT_EQ(value.GetText(&first, format), 1) << name << " " << format;
                CParameterValue parsed;
                parsed.SetDataType(&type);
                const int parseFormat = format == ParameterFormat::kBase64 ? format : 0;
                ASSERT_EQ(parsed.SetScaledText(1, 0, first, parseFormat), 1) << name << " " << first;
                EXPECT_EQ(Bytes(parsed), raw) << name << " " << first;
                CStdStr second;
                ASSERT_EQ(parsed.GetText(&second, format), 1);
                EXPECT_EQ(second, first) << name;
            }
            // Through the archive, with a scaling and texts of its own.
            value.SetValueEntry("7", "", nullptr, nullptr, "0.5", "3");
            value.SetRawData(raw.data(), static_cast<uint32_t>(raw.size()));
            CParameterValue loaded;
            Load(loaded, Stored(value));
            EXPECT_EQ(loaded.IsEqual(value), 1) << name;
            EXPECT_EQ(loaded.GetMultiplier(), 0.5);
            EXPECT_EQ(loaded.GetFormat(), value.GetFormat());
            CStdStr before;
            CStdStr after;
            EXPECT_EQ(value.GetText(&before, ParameterFormat::kScaled), loaded.GetText(&after, ParameterFormat::kScaled));
            EXPECT_EQ(before, after) << name;
        }
    }
}

// Texts with decimals, which a decimal comma would break.
void CheckDecimalTexts()
{
    CParameterValue value;
    ASSERT_TRUE(ParameterTest::Typed(value, Simple("UINT"), "12.34", "", "0.1", "0.5"));
    EXPECT_EQ(value.GetMultiplier(), 0.1);
    EXPECT_EQ(value.GetOffset(), 0.5);
    CStdStr text;
    ASSERT_EQ(value.GetText(&text, ParameterFormat::kScaled), 1);
    EXPECT_EQ(text, "12.3");
    CParameterValue single;
    ASSERT_TRUE(ParameterTest::Typed(single, Simple("FLOAT"), "2.5"));
    ASSERT_EQ(single.FormatScaledText(1, 0, 2, &text, ParameterFormat::kScaled), 1);
    EXPECT_EQ(text, "2.50");
    CParameterValue wide;
    ASSERT_TRUE(ParameterTest::Typed(wide, Simple("REAL64"), "-0.125"));
    double number = 0;
    ASSERT_EQ(wide.GetDouble(&number), 1);
    EXPECT_EQ(number, -0.125);
    // The value texts of parameter files.
    CObjectEntry entry;
    entry.SetDataType(DataTypeFloat);
    ASSERT_TRUE(entry.SetValueText("0.123456"));
    ASSERT_TRUE(entry.GetValueText(&text));
    EXPECT_EQ(text, "0.123456");
    entry.SetDataType(DataTypeReal64);
    ASSERT_TRUE(entry.SetValueText("-1.25e-300"));
    ASSERT_TRUE(entry.GetValueText(&text));
    EXPECT_EQ(text, "-1.25e-300");
}

// A locale that writes decimals with a comma, or null when the machine has none.
const char* DecimalCommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "it_IT.UTF-8",
                             "ru_RU.UTF-8", "es_ES.UTF-8", "pt_BR.UTF-8"})
    {
        if (std::setlocale(LC_ALL, name) != nullptr)
        {
            const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
            std::setlocale(LC_ALL, "C");
            if (comma)
            {
                return name;
            }
        }
    }
    return nullptr;
}
}

TEST(ValueRoundTrip, TextsBytesAndArchivesOfGeneratedValues)
{
    CheckRoundTrips();
    CheckDecimalTexts();
}

TEST(ValueRoundTrip, ResultsDoNotDependOnTheLocale)
{
    const char* locale = DecimalCommaLocale();
    if (locale == nullptr)
    {
        GTEST_SKIP() << "this machine has no locale with a decimal comma (see locale -a)";
    }
    std::setlocale(LC_ALL, locale);
    CheckRoundTrips();
    CheckDecimalTexts();
    std::setlocale(LC_ALL, "C");
}
