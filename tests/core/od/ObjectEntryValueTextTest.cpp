// The value texts parameter files carry: every value goes to a text and back to the same bytes,
// in our reader and in an outside one (python3's int(text, 0), float(text) and struct), and the
// texts earlier versions and other tools wrote still read.
#include "core/od/ObjectEntry.h"

#include "support/TemporaryFolder.h"
#include "support/ToolRun.h"
#include "tests/core/platform/RecordingMessageService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr const char* kPython = "/usr/bin/python3";

// Reads "form<TAB>text" lines and prints the bytes an outside reader makes of each text, in
// hexadecimal: a struct form packs int(text, 0) or float(text), "x" reads digit pairs and "u"
// encodes UTF-16LE.
constexpr const char* kOutsideReader = R"(
import struct, sys
for line in open(sys.argv[1], encoding="utf-8"):
    form, text = line.rstrip("\n").split("\t")
    if form == "x":
        data = bytes.fromhex(text)
    elif form == "u":
        data = text.encode("utf-16-le")
    elif form in "fd":
        data = struct.pack("<" + form, float(text))
    else:
        data = struct.pack("<" + form, int(text, 0))
    print(data.hex())
)";

struct SEdgeValue
{
    int dataType;
    Bytes bytes;
    const char* text;
    // The struct form an outside reader packs the text with; null where no outside reader takes
    // the text (a NaN whose payload only its bit pattern carries).
    const char* outsideForm;
};

// Bytes of a number in memory order (little-endian, as on the CANopen wire).
template <typename T>
Bytes BytesOf(T number)
{
    Bytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &number, sizeof(T));
    return bytes;
}

Bytes FloatBits(uint32_t bits)
{
    return BytesOf(bits);
}

Bytes DoubleBits(uint64_t bits)
{
    return BytesOf(bits);
}

// A new entry's number format is hexadecimal: signed numbers are decimal all the same.
const SEdgeValue kEdgeValues[] = {
    {DataTypeBoolean, {0}, "0", "B"},
    {DataTypeBoolean, {1}, "1", "B"},
    {DataTypeInt8, {0x80}, "-128", "b"},
    {DataTypeInt8, {0x7F}, "127", "b"},
    {DataTypeInt8, {0xFF}, "-1", "b"},
    {DataTypeInt16, {0x2E, 0xFB}, "-1234", "h"},
    {DataTypeInt16, {0x00, 0x80}, "-32768", "h"},
    {DataTypeInt16, {0xFF, 0x7F}, "32767", "h"},
    {DataTypeInt32, {0x00, 0x00, 0x00, 0x80}, "-2147483648", "i"},
    {DataTypeInt32, {0xFF, 0xFF, 0xFF, 0x7F}, "2147483647", "i"},
    {DataTypeInt64, BytesOf(INT64_MIN), "-9223372036854775808", "q"},
    {DataTypeInt64, BytesOf(INT64_MAX), "9223372036854775807", "q"},
    {DataTypeUInt8, {0xFF}, "0xFF", "B"},
    {DataTypeUInt16, {0x00, 0x00}, "0x0000", "H"},
    {DataTypeUInt32, {0xFF, 0xFF, 0xFF, 0xFF}, "0xFFFFFFFF", "I"},
    {DataTypeUInt64, BytesOf(UINT64_MAX), "0xFFFFFFFFFFFFFFFF", "Q"},
    {DataTypeFloat, FloatBits(0x3FC00000), "1.5", "f"},
    {DataTypeFloat, FloatBits(0x3DCCCCCD), "0.1", "f"},
    {DataTypeFloat, BytesOf(0.123456f), "0.123456", "f"},
    {DataTypeFloat, BytesOf(1e-7f), "1e-07", "f"},
    {DataTypeFloat, FloatBits(0x80000000), "-0", "f"},
    {DataTypeFloat, FloatBits(0x00000001), "1e-45", "f"},
    {DataTypeFloat, FloatBits(0x007FFFFF), "1.1754942e-38", "f"},
    {DataTypeFloat, FloatBits(0x7F7FFFFF), "3.4028235e+38", "f"},
    {DataTypeFloat, FloatBits(0xFF7FFFFF), "-3.4028235e+38", "f"},
    {DataTypeFloat, FloatBits(0x7F800000), "inf", "f"},
    {DataTypeFloat, FloatBits(0xFF800000), "-inf", "f"},
    {DataTypeFloat, FloatBits(0x7FC00000), "nan", "f"},
    {DataTypeFloat, FloatBits(0xFFC00000), "-nan", "f"},
    {DataTypeFloat, FloatBits(0x7FC00001), "0x7FC00001", nullptr},
    {DataTypeFloat, FloatBits(0x7F800001), "0x7F800001", nullptr},
    {DataTypeReal64, BytesOf(1.5), "1.5", "d"},
    {DataTypeReal64, BytesOf(0.1), "0.1", "d"},
    {DataTypeReal64, BytesOf(0.123456), "0.123456", "d"},
    {DataTypeReal64, BytesOf(1e-7), "1e-07", "d"},
    {DataTypeReal64, BytesOf(-1.25e-300), "-1.25e-300", "d"},
    {DataTypeReal64, DoubleBits(0x8000000000000000), "-0", "d"},
    {DataTypeReal64, DoubleBits(0x0000000000000001), "5e-324", "d"},
    {DataTypeReal64, DoubleBits(0x000FFFFFFFFFFFFF), "2.225073858507201e-308", "d"},
    {DataTypeReal64, DoubleBits(0x7FEFFFFFFFFFFFFF), "1.7976931348623157e+308", "d"},
    {DataTypeReal64, DoubleBits(0xFFEFFFFFFFFFFFFF), "-1.7976931348623157e+308", "d"},
    {DataTypeReal64, BytesOf(123456789012345680.0), "123456789012345680", "d"},
    {DataTypeReal64, DoubleBits(0xFFF0000000000000), "-inf", "d"},
    {DataTypeReal64, DoubleBits(0x7FF8000000000000), "nan", "d"},
    {DataTypeReal64, DoubleBits(0x7FF8000000000001), "0x7FF8000000000001", nullptr},
    {DataTypeOctetString, {0x00, 0x0A, 0xFF}, "000AFF", "x"},
    // "Grüße €" and a character beyond the 16-bit plane, a surrogate pair.
    {DataTypeUnicodeString,
     {'G', 0, 'r', 0, 0xFC, 0, 0xDF, 0, 'e', 0, ' ', 0, 0xAC, 0x20, 0x34, 0xD8, 0x1E, 0xDD},
     "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\xF0\x9D\x84\x9E",
     "u"},
};

CStdStr Trace(const SEdgeValue& row)
{
    return CStdStr().Format("type %i, text '%s'", row.dataType, row.text);
}

TEST(ObjectEntryValueText, EveryEdgeValueGoesToItsTextAndBackToTheSameBytes)
{
    CRecordingMessageService messages;
    for (const SEdgeValue& row : kEdgeValues)
    {
        SCOPED_TRACE(Trace(row));
        CObjectEntry entry;
        entry.SetDataType(row.dataType);
        ASSERT_EQ(entry.m_numberFormat, NumberFormatHexadecimal);
        ASSERT_TRUE(entry.SetValue(row.bytes.data(), static_cast<uint32_t>(row.bytes.size())));
        CStdStr text;
        ASSERT_TRUE(entry.GetValueText(&text));
        EXPECT_EQ(text, row.text);

        CObjectEntry readBack;
        readBack.SetDataType(row.dataType);
        EXPECT_TRUE(readBack.SetValueText(text));
        EXPECT_EQ(readBack.m_value, row.bytes);
        CStdStr again;
        ASSERT_TRUE(readBack.GetValueText(&again));
        EXPECT_EQ(again, text);
    }
    EXPECT_TRUE(messages.GetShown().empty());
}

TEST(ObjectEntryValueText, AnOutsideReaderGetsTheSameBytesFromEveryText)
{
    if (!IsOnPath("python3"))
    {
        GTEST_SKIP() << "python3 is not installed";
    }
    CTemporaryFolder folder;
    std::ostringstream lines;
    std::vector<const SEdgeValue*> rows;
    for (const SEdgeValue& row : kEdgeValues)
    {
        if (row.outsideForm != nullptr)
        {
            lines << row.outsideForm << '\t' << row.text << '\n';
            rows.push_back(&row);
        }
    }
    const std::string input = folder.WriteFile("texts.txt", lines.str());
    const int status = RunTool({kPython, "-c", kOutsideReader, input}, folder.PathOf("bytes.txt"),
                               folder.PathOf("errors.txt"));
    ASSERT_EQ(status, 0) << folder.ReadFile("errors.txt");
    std::istringstream output(folder.ReadFile("bytes.txt"));
    for (const SEdgeValue* row : rows)
    {
        SCOPED_TRACE(Trace(*row));
        std::string hex;
        ASSERT_TRUE(std::getline(output, hex));
        CObjectEntry entry;
        entry.SetDataType(DataTypeOctetString);
        ASSERT_TRUE(entry.SetHexValueText(hex));
        EXPECT_EQ(entry.m_value, row->bytes);
    }
}

TEST(ObjectEntryValueText, UnsignedNumbersKeepTheirNumberFormat)
{
    CObjectEntry entry;
    entry.SetDataType(DataTypeUInt16);
    entry.m_numberFormat = NumberFormatDecimal;
    ASSERT_TRUE(entry.SetValueText("0xFB2E"));
    CStdStr text;
    ASSERT_TRUE(entry.GetValueText(&text));
    EXPECT_EQ(text, "64302");
    entry.m_numberFormat = NumberFormatHexadecimal;
    ASSERT_TRUE(entry.GetValueText(&text));
    EXPECT_EQ(text, "0xFB2E");
}

// Texts that earlier versions and other tools write, and texts that must be refused.
TEST(ObjectEntryValueText, OlderAndOutsideFormsReadAsTheirValues)
{
    const struct
    {
        int dataType;
        const char* text;
        bool result;
        Bytes bytes;
    } rows[] = {
        // Two's complement as earlier versions wrote it, and CiA 306 negative hexadecimal.
        {DataTypeInt16, "0xFB2E", true, {0x2E, 0xFB}},
        {DataTypeInt8, "-0x7f", true, {0x81}},
        {DataTypeInt8, "-0x80", true, {0x80}},
        {DataTypeInt8, "-0x81", false, {0}},
        {DataTypeInt16, "-0x04D2", true, {0x2E, 0xFB}},
        {DataTypeInt16, "-0xFB2E", false, {0, 0}},
        {DataTypeInt64, "-0x8000000000000000", true, BytesOf(INT64_MIN)},
        {DataTypeInt32, "-0x1G", false, {0, 0, 0, 0}},
        // Booleans as earlier versions wrote them, and integers.
        {DataTypeBoolean, "TRUE", true, {1}},
        {DataTypeBoolean, "false", true, {0}},
        {DataTypeBoolean, "True", true, {1}},
        {DataTypeBoolean, "0x01", true, {1}},
        {DataTypeBoolean, "2", true, {1}},
        {DataTypeBoolean, "yes", false, {0}},
        // Floats as "%.3f" wrote them, bit patterns, and exponents and words of other tools.
        {DataTypeFloat, "0.123", true, BytesOf(0.123f)},
        {DataTypeFloat, "1.500", true, FloatBits(0x3FC00000)},
        {DataTypeReal64, "-0.000", true, DoubleBits(0x8000000000000000)},
        {DataTypeFloat, "0x3F800000", true, FloatBits(0x3F800000)},
        {DataTypeFloat, "1.5E+3", true, BytesOf(1500.0f)},
        {DataTypeFloat, "NaN", true, FloatBits(0x7FC00000)},
        {DataTypeReal64, "-Infinity", true, DoubleBits(0xFFF0000000000000)},
        // Beyond the type's range, or rounding to zero: refused, not stored as 0 or infinity.
        {DataTypeFloat, "1e39", false, {0, 0, 0, 0}},
        {DataTypeFloat, "1e-46", false, {0, 0, 0, 0}},
        {DataTypeReal64, "1e-400", false, Bytes(8, 0)},
        {DataTypeFloat, "1e", false, {0, 0, 0, 0}},
        {DataTypeFloat, "1.5e3x", false, {0, 0, 0, 0}},
        {DataTypeFloat, "nanx", false, {0, 0, 0, 0}},
        // Domains take digit pairs; a malformed or empty text leaves no value.
        {DataTypeDomain, "0A 0b", true, {0x0A, 0x0B}},
        {DataTypeDomain, "0A0", false, {}},
        {DataTypeOctetString, "", false, {}},
        // A text that is not well-formed UTF-8 gives no Unicode string.
        {DataTypeUnicodeString, "A\xC3", false, {}},
        {DataTypeUnicodeString, "", false, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(CStdStr().Format("type %i, text '%s'", row.dataType, row.text));
        CObjectEntry entry;
        entry.SetDataType(row.dataType);
        EXPECT_EQ(entry.SetValueText(row.text), row.result);
        EXPECT_EQ(entry.m_value, row.bytes);
    }
}

TEST(ObjectEntryValueText, ValuesWithoutATextThatReadsBack)
{
    const struct
    {
        int dataType;
        Bytes bytes;
        bool result;
        const char* text;
    } rows[] = {
        // A domain's text stays the report text; its bytes go as digit pairs.
        {DataTypeDomain, {1, 2, 3}, true, "Can't be displayed"},
        // UTF-16 code units: an odd byte, a lone high or low surrogate.
        {DataTypeUnicodeString, {'A', 0, 'B'}, false, nullptr},
        {DataTypeUnicodeString, {0x34, 0xD8}, false, nullptr},
        {DataTypeUnicodeString, {0x34, 0xD8, 'A', 0}, false, nullptr},
        {DataTypeUnicodeString, {0x1E, 0xDD, 'A', 0}, false, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(CStdStr().Format("type %i, %zu bytes", row.dataType, row.bytes.size()));
        CObjectEntry entry;
        entry.SetDataType(row.dataType);
        entry.SetValue(row.bytes.data(), static_cast<uint32_t>(row.bytes.size()));
        CStdStr text;
        EXPECT_EQ(entry.GetValueText(&text), row.result);
        if (row.result)
        {
            EXPECT_EQ(text, row.text);
        }
    }
}
} // namespace
