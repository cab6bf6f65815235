/*
 * Tests a single object entry: how the texts of its fields turn into codes and back, how a value
 * text becomes raw bytes, and when a filter lets the entry pass. Many checks are tables whose rows
 * each run on a new entry, often put first into a state that differs from the expected one, so a
 * setter that leaves the field alone is noticed. Settings build on each other: the data type is
 * set before the value text, and the number format, set directly or through the default value,
 * decides how unsigned values are written.
 */
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectFilter.h"

#include "tests/core/platform/RecordingMessageService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Data type names as files give them, the code they read as, the size of the code and the name
// the XML form writes for it.
struct SDataTypeCase
{
    const char* text;
    int code;
    // Bytes a value of the type takes; 0 where the type has no fixed size, as with String, Domain
    // and Array.
    uint32_t size;
    // Need not be the text that was read: BYTE, USINT and UInt8 are all written as UInt8. An array
    // gives an empty name.
    const char* writtenName;
};

// MY_STRING_T reads as String, so STRING may stand inside a longer text. ARRAY[0..3] OF INT counts
// as an array and not as INT, and the word array is accepted in lower case too.
const SDataTypeCase kDataTypeCases[] = {
    {"Unknown", DataTypeUnknown, 0, "Unknown"},
    {"Boolean", DataTypeBoolean, 1, "Boolean"},
    {"BOOL", DataTypeBoolean, 1, "Boolean"},
    {"Int8", DataTypeInt8, 1, "Int8"},
    {"SINT", DataTypeInt8, 1, "Int8"},
    {"Int16", DataTypeInt16, 2, "Int16"},
    {"INT", DataTypeInt16, 2, "Int16"},
    {"Int32", DataTypeInt32, 4, "Int32"},
    {"DINT", DataTypeInt32, 4, "Int32"},
    {"UInt8", DataTypeUInt8, 1, "UInt8"},
    {"BYTE", DataTypeUInt8, 1, "UInt8"},
    {"USINT", DataTypeUInt8, 1, "UInt8"},
    {"UInt16", DataTypeUInt16, 2, "UInt16"},
    {"UINT", DataTypeUInt16, 2, "UInt16"},
    {"UInt32", DataTypeUInt32, 4, "UInt32"},
    {"UDINT", DataTypeUInt32, 4, "UInt32"},
    {"Float", DataTypeFloat, 4, "Float"},
    {"String", DataTypeString, 0, "String"},
    {"MY_STRING_T", DataTypeString, 0, "String"},
    {"Struct", DataTypeStruct, 0, "Struct"},
    {"STRUCT", DataTypeStruct, 0, "Struct"},
    {"Domain", DataTypeDomain, 0, "Domain"},
    {"domain", DataTypeDomain, 0, "Domain"},
    {"Int64", DataTypeInt64, 8, "Int64"},
    {"LINT", DataTypeInt64, 8, "Int64"},
    {"UInt64", DataTypeUInt64, 8, "UInt64"},
    {"ULINT", DataTypeUInt64, 8, "UInt64"},
    {"Real64", DataTypeReal64, 8, "Real64"},
    {"LREAL", DataTypeReal64, 8, "Real64"},
    {"ARRAY[0..3] OF INT", DataTypeArray, 0, ""},
    {"array", DataTypeArray, 0, ""},
    // The own and the IEC names are case-sensitive, and so is the STRING test.
    {"int8", DataTypeUnknown, 0, "Unknown"},
    {"uint", DataTypeUnknown, 0, "Unknown"},
    {"string", DataTypeUnknown, 0, "Unknown"},
    {"Arra", DataTypeUnknown, 0, "Unknown"},
    {"", DataTypeUnknown, 0, "Unknown"},
};

TEST(ObjectEntryDataType, TextsReadAsTheirCodes)
{
    for (const SDataTypeCase& row : kDataTypeCases)
    {
        SCOPED_TRACE(row.text);
        CObjectEntry entry;
        // Starts from a known type, so the Unknown rows prove that an unreadable text resets the
        // code instead of leaving the old one.
        entry.SetDataType(DataTypeFloat);
        // True even for texts that end as Unknown, so the result does not reveal a bad name; the
        // stored code does.
        EXPECT_TRUE(entry.SetDataTypeText(row.text));
        EXPECT_EQ(entry.m_dataType, row.code);
        EXPECT_EQ(entry.GetDataTypeSize(), row.size);
        EXPECT_EQ(entry.GetDataTypeText(), row.writtenName);
    }
}

// The setter returns true in every row, but a code it does not know is stored as 0. For 0x10007
// the low 16 bits are 7, a known code; for -1 they are 0xFFFF, which is unknown.
TEST(ObjectEntryDataType, SetDataTypeKeepsOnlyKnownCodes)
{
    const struct
    {
        int argument;
        int stored;
    } rows[] = {
        {0, 0}, {1, 1}, {9, 9}, {10, 10}, {11, 11}, {15, 15}, {21, 21}, {27, 27}, {100, 100}, {110, 110},
        {12, 0}, {14, 0}, {16, 0}, {-1, 0},
        // Only the low 16 bits count.
        {0x10007, 7},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.argument);
        CObjectEntry entry;
        entry.SetDataType(DataTypeInt8);
        EXPECT_TRUE(entry.SetDataType(row.argument));
        EXPECT_EQ(entry.m_dataType, row.stored);
    }
}

TEST(ObjectEntryAccess, TextsKindsAndWhatTheyAllow)
{
    const struct
    {
        const char* text;
        // Result of the setter. An unknown text gives false and still stores read-only.
        bool known;
        int kind;
        // Coarser than the kind: RWR and RWW both come out as RW, so a round trip through text
        // loses the difference.
        const char* written;
        bool upload;
        bool download;
    } rows[] = {
        {"RW", true, AccessRW, "RW", true, true},
        {"rw", true, AccessRW, "RW", true, true},
        {"RWR", true, AccessRWR, "RW", true, true},
        {"rwW", true, AccessRWW, "RW", true, true},
        {"WO", true, AccessWO, "WO", false, false},
        {"RO", true, AccessRO, "RO", true, false},
        {"const", true, AccessConst, "Const", true, false},
        {"R/W", false, AccessRO, "RO", true, false},
        {"", false, AccessRO, "RO", true, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        CObjectEntry entry;
        // Write-only beforehand, so a row that ends as RO shows that the setter stored it.
        entry.m_accessType = AccessWO;
        EXPECT_EQ(entry.SetAccessTypeText(row.text), row.known);
        EXPECT_EQ(entry.m_accessType, row.kind);
        EXPECT_EQ(entry.GetAccessTypeText(), row.written);
        EXPECT_EQ(entry.IsUploadAllowed(), row.upload);
        EXPECT_EQ(entry.IsDownloadAllowed(), row.download);
    }
}

// The flags are a decimal text read as a bit field: bit 0 refuses download and bit 1 refuses
// upload. 3 has both bits and refuses both, while 4 has neither of them and refuses nothing.
TEST(ObjectEntryAccess, ObjFlagsRefuseDownloadAndUpload)
{
    const struct
    {
        const char* objFlags;
        uint32_t value;
        bool download;
        bool upload;
    } rows[] = {
        {"0", 0, true, true},
        {"1", 1, false, true},
        {"2", 2, true, false},
        {"3", 3, false, false},
        {"4", 4, true, true},
        // Not a decimal number: no flags.
        {"0x1", 0, true, true},
        {"", 0, true, true},
        {"abc", 0, true, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.objFlags);
        CObjectEntry entry;
        // Read-write by access type, so the flags alone decide the results below.
        entry.SetAccessTypeText("RW");
        entry.SetObjFlagsText(row.objFlags);
        EXPECT_EQ(entry.GetObjFlags(), row.value);
        EXPECT_EQ(entry.IsDownloadAllowed(), row.download);
        EXPECT_EQ(entry.IsUploadAllowed(), row.upload);
    }
}

// The texts are matched with regard to case: optional maps, Optional is unknown. An unknown text
// clears the mapping and gives false, whereas no and none clear it and give true, so the result
// tells a refusal from a bad text.
TEST(ObjectEntryPdoMapping, TextsGiveMappingAndResult)
{
    const struct
    {
        const char* text;
        int mapping;
        bool result;
    } rows[] = {
        {"TPDO", 1, true}, {"RPDO", 1, true},   {"default", 1, true}, {"optional", 1, true},
        {"t", 1, true},    {"R", 1, true},      {"TR", 1, true},      {"no", 0, true},
        {"none", 0, true}, {"Optional", 0, false}, {"tpdo", 0, false}, {"", 0, false},
        {"yes", 0, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        CObjectEntry entry;
        // The opposite of the expected value: 0 for a row that expects 1, and 1 for a row that
        // expects 0.
        entry.m_pdoMapping = 1 - row.mapping;
        EXPECT_EQ(entry.SetPdoMappingText(row.text), row.result);
        EXPECT_EQ(entry.m_pdoMapping, row.mapping);
    }
}

// A text is judged from its first decimal digit on, so $NODEID+0x180 counts as 0x180 and -5 as 5.
// Digits alone mean decimal, even where they would also read as hexadecimal, as in 16; a 0x prefix
// or a letter as in 1F means hexadecimal. Leading zeros do not count towards the length limit. A
// text that fits neither form gives false and stores decimal.
TEST(ObjectEntryNumberFormat, TextsGiveTheirFormat)
{
    const struct
    {
        const char* text;
        uint32_t format;
        bool result;
    } rows[] = {
        {"0x1A00", NumberFormatHexadecimal, true},
        {"$NODEID+0x180", NumberFormatHexadecimal, true},
        {"1F", NumberFormatHexadecimal, true},
        {"0x0010", NumberFormatHexadecimal, true},
        {"0x", NumberFormatHexadecimal, true},
        // No decimal digit at all: the whole text is looked at.
        {"abc", NumberFormatHexadecimal, true},
        {"0xFFFFFFFFFFFFFFFF", NumberFormatHexadecimal, true},
        {"0x00000FFFFFFFFFFFFFFFF", NumberFormatHexadecimal, true},
        {"255", NumberFormatDecimal, true},
        {"16", NumberFormatDecimal, true},
        {"", NumberFormatDecimal, true},
        {"000", NumberFormatDecimal, true},
        {"18446744073709551615", NumberFormatDecimal, true},
        {"0000018446744073709551615", NumberFormatDecimal, true},
        // Twenty-one significant digits are no decimal number, and too many for hexadecimal.
        {"123456789012345678901", NumberFormatDecimal, false},
        {"0x1FFFFFFFFFFFFFFFF", NumberFormatDecimal, false},
        {"0X10", NumberFormatDecimal, false},
        {"$NODEID", NumberFormatDecimal, false},
        {"-5", NumberFormatDecimal, true},
        {"1.5", NumberFormatDecimal, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        CObjectEntry entry;
        // The other format beforehand, so that decimal after a bad text is known to be stored and
        // not left over.
        entry.m_numberFormat = row.format == NumberFormatDecimal ? NumberFormatHexadecimal : NumberFormatDecimal;
        EXPECT_EQ(entry.SetNumberFormatFromText(row.text), row.result);
        EXPECT_EQ(entry.m_numberFormat, row.format);
    }
}

// The value conversions; UInt16 shows its messages, so every test here records them.
class ObjectEntryValue : public testing::Test
{
protected:
    // A member of the fixture, so the recorder exists before a test body starts and each test
    // begins with a new one.
    CRecordingMessageService m_messages;
};

// One value text with the bytes it must give and the texts those bytes must read back as.
struct SValueCase
{
    int dataType;
    const char* text;
    // False does not imply an empty value: a fixed-size type is then left with zero bytes.
    bool setResult;
    Bytes bytes;
    // Expected value text in hexadecimal and in decimal form; null where GetValueText fails.
    const char* hexadecimalText;
    // Signed and floating types give the same text here as in the hexadecimal form; unsigned ones
    // differ.
    const char* decimalText;
};

TEST_F(ObjectEntryValue, TextToBytesAndBackInBothFormats)
{
    // Bytes are stored lowest first: 0x1234 becomes 34 12, and 1.5, whose float pattern is
    // 0x3FC00000, becomes 00 00 C0 3F. Unsigned numbers in hexadecimal are padded to the full
    // width of their type, so 7 as UInt32 reads 0x00000007.
    const SValueCase rows[] = {
        // Signed numbers are decimal in both formats.
        {DataTypeInt8, "-2", true, {0xFE}, "-2", "-2"},
        {DataTypeInt8, "0x7F", true, {0x7F}, "127", "127"},
        {DataTypeInt16, "-2", true, {0xFE, 0xFF}, "-2", "-2"},
        {DataTypeInt16, "0x1234", true, {0x34, 0x12}, "4660", "4660"},
        {DataTypeInt32, "-2", true, {0xFE, 0xFF, 0xFF, 0xFF}, "-2", "-2"},
        {DataTypeInt64, "-2", true, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-2", "-2"},
        {DataTypeUInt8, "255", true, {0xFF}, "0xFF", "255"},
        {DataTypeUInt16, "0x1234", true, {0x34, 0x12}, "0x1234", "4660"},
        {DataTypeUInt32, "7", true, {7, 0, 0, 0}, "0x00000007", "7"},
        {DataTypeUInt32, "0xDEADBEEF", true, {0xEF, 0xBE, 0xAD, 0xDE}, "0xDEADBEEF", "3735928559"},
        {DataTypeUInt64,
         "18446744073709551615",
         true,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "0xFFFFFFFFFFFFFFFF",
         "18446744073709551615"},
        {DataTypeFloat, "1.5", true, {0x00, 0x00, 0xC0, 0x3F}, "1.5", "1.5"},
        // A hexadecimal float text is the bit pattern.
        {DataTypeFloat, "0x3F800000", true, {0x00, 0x00, 0x80, 0x3F}, "1", "1"},
        {DataTypeReal64, "-2.25", true, {0, 0, 0, 0, 0, 0, 0x02, 0xC0}, "-2.25", "-2.25"},
        {DataTypeReal64, "0x3FF0000000000000", true, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, "1", "1"},
        // A Boolean from text has the type's one byte, so its text reads back.
        {DataTypeBoolean, "true", true, {1}, "1", "1"},
        {DataTypeBoolean, "yes", false, {0}, "0", "0"},
        // A failed conversion leaves a zero-filled value of the type's size.
        {DataTypeInt8, "300", false, {0}, "0", "0"},
        {DataTypeUInt32, "0x1G", false, {0, 0, 0, 0}, "0x00000000", "0"},
        {DataTypeInt32, "12a", false, {0, 0, 0, 0}, "0", "0"},
        // Types without a conversion get no value.
        {DataTypeStruct, "1", false, {}, nullptr, nullptr},
        // A domain takes digit pairs; a single digit is none.
        {DataTypeDomain, "1", false, {}, nullptr, nullptr},
        {DataTypeUnknown, "1", false, {}, nullptr, nullptr},
        {DataTypeArray, "1", false, {}, nullptr, nullptr},
    };
    for (const SValueCase& row : rows)
    {
        SCOPED_TRACE(CStdStr().Format("type %i, text '%s'", row.dataType, row.text));
        CObjectEntry entry;
        entry.SetDataType(row.dataType);
        // Three bytes, a size that no row expects, so a value left over from before cannot pass
        // for a result.
        entry.SetValue("\x55\x55\x55", 3);
        EXPECT_EQ(entry.SetValueText(row.text), row.setResult);
        EXPECT_EQ(entry.m_value, row.bytes);

        // The stored bytes do not depend on the format, so one value is written out in both forms
        // without setting it again.
        const struct
        {
            uint32_t format;
            const char* expected;
        } forms[] = {{NumberFormatHexadecimal, row.hexadecimalText}, {NumberFormatDecimal, row.decimalText}};
        for (const auto& form : forms)
        {
            entry.m_numberFormat = form.format;
            CStdStr text = "untouched";
            EXPECT_EQ(entry.GetValueText(&text), form.expected != nullptr);
            if (form.expected != nullptr)
            {
                EXPECT_EQ(text, form.expected);
            }
        }
    }
    // Failed rows of the other types must stay silent. The one UInt16 row converts, so it has
    // nothing to report either.
    EXPECT_TRUE(m_messages.GetShown().empty());
}

TEST_F(ObjectEntryValue, StringValueKeepsItsTerminatingZero)
{
    const struct
    {
        const char* text;
        Bytes bytes;
        // Built with an explicit length, because construction from the literal alone would stop at
        // the zero.
        std::string valueText;
    } rows[] = {
        {"abc", {'a', 'b', 'c', 0}, std::string("abc\0", 4)},
        {"", {0}, std::string("\0", 1)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        CObjectEntry entry;
        entry.SetDataTypeText("String");
        // The stored value is one byte longer than the text: four bytes for abc, and one byte even
        // for an empty text.
        ASSERT_TRUE(entry.SetValueText(row.text));
        EXPECT_EQ(entry.m_value, row.bytes);
        CStdStr text;
        ASSERT_TRUE(entry.GetValueText(&text));
        // The zero comes back as a character of the text, so the text read is one longer than the
        // text set.
        EXPECT_EQ(text, row.valueText);
    }
}

TEST_F(ObjectEntryValue, UInt16ConversionShowsItsErrors)
{
    CObjectEntry entry;
    entry.SetDataType(DataTypeUInt16);
    // 0x10000 is 65536, one more than 16 bits can hold. The failure still leaves a value of two
    // zero bytes.
    EXPECT_FALSE(entry.SetValueText("0x10000"));
    EXPECT_EQ(entry.m_value, (Bytes{0, 0}));
    EXPECT_FALSE(entry.SetValueText("12x"));
    const std::vector<SMessage> shown = m_messages.GetShown();
    // ASSERT, since the next lines index into the list. Two failed calls give two messages, in the
    // order of the calls.
    ASSERT_EQ(shown.size(), 2u);
    // Searched for within the main text, so other words around the sentence do not matter.
    EXPECT_NE(shown[0].mainText.find("Value is too large."), std::string::npos);
    EXPECT_NE(shown[1].mainText.find("Value is not a decimal number."), std::string::npos);
}

// The bytes are set directly, without a conversion, so sizes that do not match the data type can
// be tried as well.
TEST_F(ObjectEntryValue, ValueTextsOfRawValues)
{
    const struct
    {
        int dataType;
        int accessType;
        Bytes bytes;
        // Also true where a fixed notice replaces the value, for types that cannot be displayed
        // and for write-only entries. A true result alone therefore does not promise a readable
        // value.
        bool result;
        const char* text;
    } rows[] = {
        {DataTypeBoolean, AccessRW, {1}, true, "1"},
        {DataTypeBoolean, AccessRW, {0x80}, true, "1"},
        {DataTypeBoolean, AccessRW, {0}, true, "0"},
        // The 16-bit word of a Boolean kept in two bytes reads too, whichever byte is set.
        {DataTypeBoolean, AccessRW, {1, 0}, true, "1"},
        {DataTypeBoolean, AccessRW, {0, 1}, true, "1"},
        {DataTypeBoolean, AccessRW, {0, 0}, true, "0"},
        {DataTypeBoolean, AccessRW, {1, 0, 0}, false, nullptr},
        {DataTypeDomain, AccessRW, {1, 2, 3}, true, "Can't be displayed"},
        {DataTypeStruct, AccessRO, {1}, true, "Can't be displayed"},
        {DataTypeUInt8, AccessWO, {5}, true, "Can't be read!"},
        // The size check comes before the access test.
        {DataTypeUInt8, AccessWO, {5, 6}, false, nullptr},
        {DataTypeUInt32, AccessRW, {1, 2}, false, nullptr},
        {DataTypeUnknown, AccessRW, {1}, false, nullptr},
        {DataTypeArray, AccessRW, {1}, false, nullptr},
        {DataTypeUInt8, AccessRW, {}, false, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(CStdStr().Format("type %i, access %i, %zu bytes", row.dataType, row.accessType, row.bytes.size()));
        CObjectEntry entry;
        entry.SetDataType(row.dataType);
        entry.m_accessType = row.accessType;
        // For the row without bytes the size is 0, which SetValue refuses, leaving the entry
        // empty. GetValueText then fails because a UInt8 needs one byte.
        entry.SetValue(row.bytes.data(), static_cast<uint32_t>(row.bytes.size()));
        CStdStr text;
        EXPECT_EQ(entry.GetValueText(&text), row.result);
        // The expected text is null in the failing rows and must not be compared there.
        if (row.result)
        {
            EXPECT_EQ(text, row.text);
        }
    }
}

// Setting the default value also picks the format in which the value is written. 0x0010 selects
// hexadecimal, so 16 comes out as 0x0010; the defaults 16 and empty select decimal. The last
// default has 17 hexadecimal digits, fits neither format and falls back to decimal, yet it is kept
// as text and the setter returns true.
TEST_F(ObjectEntryValue, DefaultValueChoosesTheNumberFormat)
{
    const struct
    {
        const char* defaultValue;
        const char* valueText;
    } rows[] = {
        {"0x0010", "0x0010"},
        {"16", "16"},
        {"", "16"},
        {"0x12345678901234567", "16"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.defaultValue);
        CObjectEntry entry;
        entry.SetDataType(DataTypeUInt16);
        EXPECT_TRUE(entry.SetDefaultValueText(row.defaultValue));
        CStdStr stored;
        ASSERT_TRUE(entry.GetDefaultValueText(&stored));
        EXPECT_EQ(stored, row.defaultValue);
        ASSERT_TRUE(entry.SetValueText("16"));
        CStdStr text;
        ASSERT_TRUE(entry.GetValueText(&text));
        EXPECT_EQ(text, row.valueText);
    }
}

TEST_F(ObjectEntryValue, ValueBufferRules)
{
    CObjectEntry entry;
    // Size 0 is refused and leaves the value empty, while size 4 gives four zero bytes.
    EXPECT_FALSE(entry.AllocateValue(0));
    EXPECT_TRUE(entry.m_value.empty());
    EXPECT_TRUE(entry.AllocateValue(4));
    EXPECT_EQ(entry.m_value, (Bytes{0, 0, 0, 0}));

    const uint8_t bytes[] = {1, 2, 3};
    // A refused size does not keep the old value: the four bytes allocated above are gone
    // afterwards.
    EXPECT_FALSE(entry.SetValue(bytes, 0));
    EXPECT_TRUE(entry.m_value.empty());
    // The size is not compared with the data type's.
    entry.SetDataType(DataTypeUInt32);
    // Three bytes are accepted for a four-byte type. GetValueText does compare the sizes and
    // refuses such a value.
    ASSERT_TRUE(entry.SetValue(bytes, 3));

    uint8_t buffer[4] = {9, 9, 9, 9};
    // The size passed must be exactly that of the value: with three bytes stored, both 4 and 2 are
    // refused. A refused call writes nothing, as the untouched 9s show.
    EXPECT_FALSE(entry.GetValue(buffer, 4));
    EXPECT_FALSE(entry.GetValue(buffer, 2));
    EXPECT_FALSE(entry.GetValue(buffer, 0));
    EXPECT_FALSE(entry.GetValue(nullptr, 3));
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{9, 9, 9, 9}));
    ASSERT_TRUE(entry.GetValue(buffer, 3));
    // Just the three bytes of the value are written; the fourth keeps its 9.
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 9}));

    // A write-only entry gives nothing away.
    entry.SetAccessTypeText("WO");
    // The successful read left a 1 here, the same byte another read would bring, so it is reset to
    // make a write visible.
    buffer[0] = 9;
    EXPECT_FALSE(entry.GetValue(buffer, 3));
    EXPECT_EQ(buffer[0], 9);

    EXPECT_TRUE(entry.ClearValue());
    EXPECT_TRUE(entry.m_value.empty());
    EXPECT_FALSE(entry.GetValue(buffer, 3));
}

// One text goes through three readers with different rules. Index and subindex are hexadecimal
// with or without 0x, while the object type is decimal: 255 gives index 0x255, is too large for a
// subindex, and is object type 255. 12345 read as hexadecimal does not fit in 16 bits. A refused
// text stores 0.
TEST(ObjectEntryText, IndexSubIndexAndObjectTypeTexts)
{
    const struct
    {
        const char* text;
        bool indexResult;
        uint16_t index;
        bool subIndexResult;
        uint8_t subIndex;
        bool objectTypeResult;
        uint8_t objectType;
    } rows[] = {
        {"0x1A", true, 0x1A, true, 0x1A, false, 0},
        {"7", true, 7, true, 7, true, 7},
        {"0x1A00", true, 0x1A00, false, 0, false, 0},
        {"255", true, 0x255, false, 0, true, 255},
        {"256", true, 0x256, false, 0, false, 0},
        {"0X10", false, 0, false, 0, false, 0},
        {"12345", false, 0, false, 0, false, 0},
        {"xyz", false, 0, false, 0, false, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        CObjectEntry entry;
        // This index and the two 0x44 values below are expected by no row, so a 0 after a refusal
        // is known to have been stored.
        entry.SetIndex(0x4444);
        entry.SetSubIndex(0x44);
        entry.m_objectType = 0x44;
        EXPECT_EQ(entry.SetIndexText(row.text), row.indexResult);
        EXPECT_EQ(entry.GetIndex(), row.index);
        EXPECT_EQ(entry.SetSubIndexText(row.text), row.subIndexResult);
        EXPECT_EQ(entry.GetSubIndex(), row.subIndex);
        EXPECT_EQ(entry.SetObjectTypeText(row.text), row.objectTypeResult);
        EXPECT_EQ(entry.m_objectType, row.objectType);
    }
    CObjectEntry entry;
    // Two digits on purpose, as the text has to be padded to four.
    entry.SetIndex(0xAB);
    CStdStr text;
    ASSERT_TRUE(entry.GetIndexText(&text));
    EXPECT_EQ(text, "0x00AB");
}

TEST(ObjectEntryFilter, PlainEntriesPassByNameAndSubIndex)
{
    CObjectEntry entry;
    entry.SetIndex(0x1018);
    entry.SetSubIndex(2);
    entry.SetName("Product code");
    // Without a filter an entry does not pass, whatever its name, so it stays hidden until
    // SetFilter is called.
    EXPECT_FALSE(entry.PassesFilter());

    CObjectFilter filter;
    entry.SetFilter(&filter);
    EXPECT_TRUE(entry.PassesFilter());

    // A name is refused when it begins with internal in whatever case. Intern and Internl do not
    // match, and in My Internal the word does not stand at the start.
    const struct
    {
        const char* name;
        bool accepted;
    } names[] = {
        {"InternalCounter", false}, {"internal", false}, {"INTERNAL state", false},
        {"Intern", true},           {"Internl", true},   {"My Internal", true},
    };
    for (const auto& row : names)
    {
        SCOPED_TRACE(row.name);
        entry.SetName(row.name);
        // While accept-all is in force, the name alone decides, so the entry must give the same
        // answer as the filter.
        EXPECT_EQ(filter.IsNameAccepted(row.name), row.accepted);
        EXPECT_EQ(entry.PassesFilter(), row.accepted);
    }
    // Either name flag accepts every name.
    filter.m_acceptAllNames = 1;
    EXPECT_TRUE(entry.PassesFilter());
    filter.m_acceptAllNames = 0;
    filter.m_acceptInternalNames = 1;
    EXPECT_TRUE(entry.PassesFilter());

    // Without accept-all the index must list the subindex; the index list does not count here.
    filter.m_acceptAll = 0;
    EXPECT_FALSE(entry.PassesFilter());
    filter.m_indexes.push_back(0x1018);
    EXPECT_FALSE(entry.PassesFilter());
    filter.m_subIndexesByIndex[0x1018] = {1, 3};
    // Subindex 2 is missing from {1, 3}. Once it is added the entry passes without a new SetFilter
    // call, because the entry points to the filter and sees later changes.
    EXPECT_FALSE(entry.PassesFilter());
    filter.m_subIndexesByIndex[0x1018].push_back(2);
    EXPECT_TRUE(entry.PassesFilter());
}

// Follows one fully set entry through Clone, Assign and Clear. The fields get values that differ
// from those of a new entry where the copy is checked, so a field left out of the copying would
// show.
TEST(ObjectEntryCopies, CloneAssignClearAndIdentity)
{
    CObjectFilter filter;
    CObjectEntry entry;
    entry.SetFilter(&filter);
    entry.SetIndex(0x6040);
    entry.SetSubIndex(3);
    entry.SetName("Controlword");
    entry.m_objectType = 7;
    entry.m_userLevels = "Expert,Service";
    entry.SetDataType(DataTypeUInt16);
    entry.SetAccessTypeText("RWW");
    entry.SetLowLimitText("0");
    entry.SetHighLimitText("0xFFFF");
    // Besides storing the text, this switches the number format from the initial hexadecimal to
    // decimal, which is checked on the clone.
    entry.SetDefaultValueText("6");
    entry.SetPdoMappingText("RPDO");
    entry.SetObjFlagsText("2");
    entry.SetMultiplierAndUnit(0.5f, "mA");
    ASSERT_TRUE(entry.SetValueText("15"));

    const std::unique_ptr<CObjectEntryBase> clone = entry.Clone();
    ASSERT_NE(clone, nullptr);
    // The class name is compared without regard to case, but just with the entry's own class: the
    // name of its base class gives false.
    EXPECT_TRUE(clone->IsKindOf("cobjectentry"));
    EXPECT_FALSE(clone->IsKindOf("CObjectEntryBase"));
    const auto& copy = dynamic_cast<const CObjectEntry&>(*clone);
    EXPECT_EQ(copy.m_filter, &filter);
    EXPECT_EQ(copy.m_userLevels, "Expert,Service");
    EXPECT_EQ(copy.m_accessType, AccessRWW);
    EXPECT_EQ(copy.m_highLimit, "0xFFFF");
    EXPECT_EQ(copy.m_defaultValue, "6");
    EXPECT_EQ(copy.m_numberFormat, NumberFormatDecimal);
    EXPECT_EQ(copy.m_pdoMapping, 1);
    EXPECT_EQ(copy.m_objFlags, "2");
    EXPECT_EQ(copy.m_unit, "mA");
    // 0.5 has an exact binary form, so comparing the floats for equality is reliable.
    EXPECT_EQ(copy.m_multiplier, 0.5f);
    EXPECT_EQ(copy.m_value, (Bytes{15, 0}));
    EXPECT_TRUE(copy.IsEqual(entry));
    EXPECT_TRUE(entry.HasUserLevel("Service"));
    // User levels, unlike class names, are compared with regard to case.
    EXPECT_FALSE(entry.HasUserLevel("service"));

    // Assigning from an entry without a value frees the own one.
    CObjectEntry other;
    other.SetIndex(0x6040);
    other.SetSubIndex(4);
    EXPECT_FALSE(other.IsEqual(entry));
    // Self-assignment must keep the value; freeing the own buffer before copying would lose it.
    entry.Assign(entry);
    EXPECT_EQ(entry.m_value, (Bytes{15, 0}));
    entry.Assign(other);
    EXPECT_TRUE(entry.m_value.empty());
    // The filter is part of what Assign copies, so taking over an entry without one removes it.
    EXPECT_EQ(entry.m_filter, nullptr);
    EXPECT_EQ(entry.GetSubIndex(), 4);

    CObjectEntry cleared;
    cleared.Assign(copy);
    // Clear resets the fields but leaves the filter in place, so the emptied entry can be filled
    // again without a new SetFilter call.
    EXPECT_TRUE(cleared.Clear());
    EXPECT_EQ(cleared.m_filter, &filter);
    EXPECT_EQ(cleared.m_index, 0);
    EXPECT_EQ(cleared.GetSubIndex(), 0);
    EXPECT_TRUE(cleared.m_parameterName.empty());
    EXPECT_TRUE(cleared.m_userLevels.empty());
    // Cleared flags are the text 0, while a new entry has an empty text. GetObjFlags reads 0 from
    // both.
    EXPECT_EQ(cleared.m_objFlags, "0");
    EXPECT_EQ(cleared.m_accessType, AccessRO);
    EXPECT_EQ(cleared.m_dataType, DataTypeUnknown);
    EXPECT_EQ(cleared.m_numberFormat, NumberFormatHexadecimal);
    EXPECT_EQ(cleared.m_pdoMapping, 0);
    EXPECT_EQ(cleared.m_multiplier, 0.0f);
    EXPECT_TRUE(cleared.m_defaultValue.empty());
    EXPECT_TRUE(cleared.m_value.empty());
    EXPECT_TRUE(cleared.StartDrag());
}

TEST(ObjectEntryCopies, NewEntryIsEmpty)
{
    CObjectEntry entry;
    EXPECT_EQ(entry.GetClassTag(), "CObjectEntry");
    EXPECT_EQ(entry.m_accessType, AccessRO);
    EXPECT_EQ(entry.m_numberFormat, NumberFormatHexadecimal);
    EXPECT_TRUE(entry.m_objFlags.empty());
    // A plain entry counts as one object and can find just itself. Its index and subindex start at
    // 0, so Find(0, 0) gives its own address and subindex 1 misses.
    EXPECT_EQ(entry.GetObjectCount(), 1);
    EXPECT_EQ(entry.Find(0, 0), &entry);
    EXPECT_EQ(entry.Find(0, 1), nullptr);
}
} // namespace

// Spaces are skipped and both letter cases are read, while the written text has capital letters
// and no spaces: 00 0a1B ff becomes four bytes and comes back as 000A1BFF. There is no 0x prefix,
// as x is not a digit.
TEST(ObjectEntryHexValueText, BytesGoToDigitPairsAndBack)
{
    CObjectEntry entry;
    entry.SetDataType(DataTypeOctetString);
    ASSERT_TRUE(entry.SetHexValueText("00 0a1B ff"));
    CStdStr text;
    ASSERT_TRUE(entry.GetHexValueText(&text));
    EXPECT_EQ(text, "000A1BFF");
    // An odd digit, a character that is no digit and an empty text leave no value.
    for (const char* bad : {"0A1", "0G", "0x0A", "", "  "})
    {
        SCOPED_TRACE(bad);
        // In the first round the entry still holds the four bytes set above, so the failing read
        // that follows proves that a bad text removes the old value.
        EXPECT_FALSE(entry.SetHexValueText(bad));
        EXPECT_FALSE(entry.GetHexValueText(&text));
    }
}
