// Fuzz target: the strict number texts against a reference reading of their own rules (decimal
// and hexadecimal 32-bit unsigned: digits only, at most 10 or 8 after the leading zeros, an
// optional "0x" before hexadecimal digits), and the value texts of object entries: whatever text
// a data type takes, the text of its value reads back to the same bytes.
#include "core/od/ObjectEntry.h"
#include "core/text/DvxDataConversion.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <optional>
#include <string>

namespace
{
std::optional<uint32_t> Reference(std::string text, unsigned base)
{
    if (base == 16 && text.rfind("0x", 0) == 0)
    {
        text.erase(0, 2);
    }
    const size_t first = text.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? std::string() : text.substr(first);
    uint64_t value = 0;
    for (char character : digits)
    {
        unsigned digit = 0;
        if (character >= '0' && character <= '9')
        {
            digit = static_cast<unsigned>(character - '0');
        }
        else if (base == 16 && character >= 'a' && character <= 'f')
        {
            digit = static_cast<unsigned>(character - 'a' + 10);
        }
        else if (base == 16 && character >= 'A' && character <= 'F')
        {
            digit = static_cast<unsigned>(character - 'A' + 10);
        }
        else
        {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > UINT32_MAX)
        {
            return std::nullopt;
        }
    }
    if (digits.size() > (base == 16 ? 8u : 10u))
    {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// The data types whose value text reads back to the value's bytes.
constexpr int kTextTypes[] = {
    DataTypeBoolean, DataTypeInt8,   DataTypeInt16,  DataTypeInt32,  DataTypeInt64,       DataTypeUInt8,
    DataTypeUInt16,  DataTypeUInt32, DataTypeUInt64, DataTypeFloat,  DataTypeReal64,      DataTypeOctetString,
    DataTypeUnicodeString,
};

void CheckValueTexts(const std::string& text)
{
    for (const int dataType : kTextTypes)
    {
        CObjectEntry entry;
        entry.SetDataType(dataType);
        if (!entry.SetValueText(text))
        {
            continue;
        }
        CStdStr valueText;
        FuzzCheck(entry.GetValueText(&valueText), "a value read from a text has a text");
        CObjectEntry readBack;
        readBack.SetDataType(dataType);
        FuzzCheck(readBack.SetValueText(valueText) && readBack.m_value == entry.m_value,
                  "the text of a value reads back to the same bytes");
    }
}

void Compare(bool accepted, uint32_t value, const std::optional<uint32_t>& reference, const char* property)
{
    FuzzCheck(accepted == reference.has_value(), property);
    FuzzCheck(!accepted || value == *reference, property);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CDvxDataConversion conversion;
    uint32_t value = 0x5A5A5A5A;
    const bool decimal = conversion.DecTextToUInt32(text, &value);
    Compare(decimal, value, Reference(text, 10), "decimal text read as its digits say");
    value = 0x5A5A5A5A;
    const bool hexadecimal = conversion.HexTextToUInt32(text, &value);
    Compare(hexadecimal, value, Reference(text, 16), "hexadecimal text read as its digits say");
    CheckValueTexts(text);
    return 0;
}
