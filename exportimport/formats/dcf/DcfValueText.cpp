/*
 * Converts between the raw value bytes of an object entry and the text a parameter file holds for
 * them. On the way out, GetWritableValueText turns the bytes into UTF-8 and passes the result
 * through CheckValueText, so text that would not survive in the file is refused with a reason. On
 * the way in, SetParameterValueText picks a parser by data type; integers, and booleans not
 * spelled as words, go through ParseSum, which adds up terms and puts in the node id.
 * ResolveNodeId uses the same sum to replace a formula by its plain number. No state is kept
 * between calls.
 */
#include "exportimport/formats/dcf/DcfValueText.h"

#include "core/od/ObjectEntry.h"
#include "core/text/Utf8.h"
#include "core/text/Windows1252.h"

#include <string>
#include <string_view>
#include <vector>

namespace Dcf
{
namespace
{
// ParseSum compares this with a whole term, in upper or lower case alike.
constexpr const char* kNodeIdTerm = "$NODEID";

// A sum of CiA 306 integer terms, as a sign and a magnitude: no sum beyond 64 bits fits a type.
struct SSum
{
    // Not set while the magnitude is zero: AddTerm clears it, so "-0" counts as plain 0 and also
    // fits an unsigned type.
    bool negative = false;
    uint64_t magnitude = 0;
    // Set as soon as one number term is hexadecimal, even if the others are decimal.
    bool hexadecimal = false;
    bool nodeId = false;
    // One term without a sign: an old file's two's complement form of a negative number.
    bool singleUnsigned = false;
};

// The digit is stored before it is compared with the base, so it is meaningful only when the
// result is true: '9' in base 8 stores 9 and returns false.
bool IsDigitOf(char character, unsigned base, unsigned* digit)
{
    unsigned value = 0;
    if (character >= '0' && character <= '9')
    {
        value = static_cast<unsigned>(character - '0');
    }
    else if (character >= 'a' && character <= 'f')
    {
        value = static_cast<unsigned>(character - 'a' + 10);
    }
    else if (character >= 'A' && character <= 'F')
    {
        value = static_cast<unsigned>(character - 'A' + 10);
    }
    else
    {
        return false;
    }
    *digit = value;
    return value < base;
}

// One unsigned number: "0x" hexadecimal, octal with a leading 0, or decimal; at most 64 bits.
bool ParseNumber(const std::string& text, uint64_t* value, bool* hexadecimal)
{
    unsigned base = 10;
    size_t position = 0;
    // A bare "0x" is too short for this branch; it falls to the octal one, where 'x' is refused as
    // a digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        base = 16;
        position = 2;
    }
    else if (text.size() > 1 && text[0] == '0')
    {
        // "010" is therefore 8, and "08" is refused. A lone "0" stays decimal.
        base = 8;
        position = 1;
    }
    // Reached with an empty text, since both prefix branches require a character after the prefix.
    if (position >= text.size())
    {
        return false;
    }
    uint64_t result = 0;
    for (; position < text.size(); ++position)
    {
        unsigned digit = 0;
        // The limit is tested before multiplying, because the product could wrap round unnoticed.
        // At 1844674407370955161 in base 10, a next digit of 5 still gives UINT64_MAX, while a 6
        // is refused.
        if (!IsDigitOf(text[position], base, &digit) || result > (UINT64_MAX - digit) / base)
        {
            return false;
        }
        result = result * base + digit;
    }
    *value = result;
    *hexadecimal = base == 16;
    return true;
}

// Adds the term to the sum; false when the sum's magnitude leaves 64 bits.
bool AddTerm(SSum* sum, bool negative, uint64_t magnitude)
{
    // A zero sum has no sign of its own and takes the term's. With opposite signs the smaller
    // magnitude is taken from the larger, whose sign stays: 5 and then -8 give a magnitude of 3,
    // negative.
    if (sum->negative == negative || sum->magnitude == 0)
    {
        if (magnitude > UINT64_MAX - sum->magnitude)
        {
            return false;
        }
        sum->negative = negative;
        sum->magnitude += magnitude;
    }
    else if (sum->magnitude >= magnitude)
    {
        sum->magnitude -= magnitude;
    }
    else
    {
        sum->magnitude = magnitude - sum->magnitude;
        sum->negative = negative;
    }
    sum->negative = sum->negative && sum->magnitude != 0;
    return true;
}

// Terms joined by '+', each a number or "$NODEID" with an optional sign; blanks between terms
// are allowed.
bool ParseSum(const CStdStr& text, uint8_t nodeId, SSum* sum, CStdStr* reason)
{
    std::string compact;
    for (const char character : text)
    {
        if (character != ' ' && character != '\t')
        {
            compact += character;
        }
    }
    SSum result;
    size_t terms = 0;
    bool signedTerm = false;
    size_t start = 0;
    // The bound includes the size itself so that an empty text, or the nothing after a trailing
    // '+', still makes one empty term, which ParseNumber then refuses.
    while (start <= compact.size())
    {
        // A '+' at the very start is a sign, so the search for a separator begins behind it. A '-'
        // separates nothing: with node id 5, "$NODEID+-1" gives 4, but "$NODEID-1" is a single
        // term and is refused.
        size_t end = compact.find('+', start == 0 && !compact.empty() && compact[0] == '+' ? 1 : start);
        end = end == std::string::npos ? compact.size() : end;
        std::string term = compact.substr(start, end - start);
        bool negative = false;
        if (!term.empty() && (term[0] == '-' || term[0] == '+'))
        {
            negative = term[0] == '-';
            signedTerm = true;
            term.erase(0, 1);
        }
        uint64_t magnitude = 0;
        if (CStdStr(term).CompareNoCase(kNodeIdTerm) == 0)
        {
            // Zero stands for an unknown node id; a formula that needs one fails here instead of
            // being computed with 0.
            if (nodeId == 0)
            {
                *reason = "no node id is known for $NODEID";
                return false;
            }
            magnitude = nodeId;
            result.nodeId = true;
        }
        else
        {
            uint64_t number = 0;
            bool hexadecimal = false;
            if (!ParseNumber(term, &number, &hexadecimal))
            {
                *reason = "no integer of the forms CiA 306 gives";
                return false;
            }
            magnitude = number;
            result.hexadecimal = result.hexadecimal || hexadecimal;
        }
        if (!AddTerm(&result, negative, magnitude))
        {
            *reason = "a sum beyond 64 bits";
            return false;
        }
        ++terms;
        start = end + 1;
    }
    // Any sign, even '+', rules this out, as do a second term and the node id.
    result.singleUnsigned = terms == 1 && !signedTerm && !result.nodeId;
    *sum = result;
    return true;
}

struct SIntegerType
{
    int dataType;
    unsigned bytes;
    bool isSigned;
};

constexpr SIntegerType kIntegerTypes[] = {
    {DataTypeInt8, 1, true},    {DataTypeInt16, 2, true},   {DataTypeInt32, 4, true},   {DataTypeInt64, 8, true},
    {DataTypeUInt8, 1, false},  {DataTypeUInt16, 2, false}, {DataTypeUInt32, 4, false}, {DataTypeUInt64, 8, false},
};

// Null means no integer type, and SetParameterValueText then goes on to its other types.
const SIntegerType* FindIntegerType(int dataType)
{
    for (const SIntegerType& type : kIntegerTypes)
    {
        if (type.dataType == dataType)
        {
            return &type;
        }
    }
    return nullptr;
}

// Stores the sum in exactly the type's width. A number that doesn't fit is refused, not cut off.
bool SetIntegerValue(CObjectEntry& entry, const SIntegerType& type, const CStdStr& text, uint8_t nodeId,
                     CStdStr* reason)
{
    SSum sum;
    if (!ParseSum(text, nodeId, &sum, reason))
    {
        return false;
    }
    const unsigned bits = type.bytes * 8;
    // 64 bits are a case of their own because shifting a 64-bit number by 64 is undefined in C++.
    const uint64_t unsignedMax = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
    // The value's two's complement bits.
    uint64_t bitsValue = sum.negative ? ~sum.magnitude + 1 : sum.magnitude;
    bool fits = false;
    if (type.isSigned)
    {
        const uint64_t signedMax = (uint64_t{1} << (bits - 1)) - 1;
        // The negative side reaches one further: for 8 bits signedMax is 127, so -128 fits and 128
        // does not.
        fits = sum.negative ? sum.magnitude <= signedMax + 1 : sum.magnitude <= signedMax;
        // The form older files hold: the two's complement bits in hexadecimal.
        if (!fits && sum.singleUnsigned && sum.hexadecimal && sum.magnitude <= unsignedMax)
        {
            bitsValue = sum.magnitude;
            fits = true;
        }
    }
    else
    {
        // A sum may have negative terms as long as its total is not negative: "5+-3" fits as 2.
        fits = !sum.negative && sum.magnitude <= unsignedMax;
    }
    if (!fits)
    {
        *reason = "a number beyond the range of its DataType";
        return false;
    }
    uint8_t bytes[8] = {};
    for (unsigned i = 0; i < type.bytes; ++i)
    {
        // The lowest byte goes first, so 0x1234 in a 16-bit type becomes 34 12.
        bytes[i] = static_cast<uint8_t>(bitsValue >> (8 * i));
    }
    return entry.SetValue(bytes, type.bytes);
}

// The bytes up to the zeros that end them.
size_t LengthWithoutTrailingZeros(const std::vector<uint8_t>& bytes, size_t unit)
{
    // An incomplete unit at the end is not counted.
    size_t length = bytes.size() - bytes.size() % unit;
    while (length >= unit)
    {
        bool zero = true;
        for (size_t i = length - unit; i < length; ++i)
        {
            zero = zero && bytes[i] == 0;
        }
        // Zeros are judged by whole units: the UTF-16 bytes 41 00 00 00 keep a length of 2, so the
        // zero high byte of 'A' is not taken for an ending.
        if (!zero)
        {
            break;
        }
        length -= unit;
    }
    return length;
}

// Reads the bytes as UTF-16 with the low byte first. A zero before the last character is kept here
// and left for CheckValueText to refuse.
bool Utf16ToUtf8(const std::vector<uint8_t>& bytes, CStdStr* text, CStdStr* reason)
{
    if (bytes.size() % 2 != 0)
    {
        *reason = "an odd number of bytes for a Unicode string";
        return false;
    }
    const size_t length = LengthWithoutTrailingZeros(bytes, 2);
    std::string out;
    for (size_t i = 0; i < length; i += 2)
    {
        uint32_t unit = bytes[i] | static_cast<uint32_t>(bytes[i + 1]) << 8;
        // The pair is joined only if its second unit lies within the length without the ending
        // zeros.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < length)
        {
            const uint32_t low = bytes[i + 2] | static_cast<uint32_t>(bytes[i + 3]) << 8;
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i then
                // passes over the second unit.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A joined pair is at least 0x10000 by now, so a unit still in this range stood alone.
        if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            *reason = "a Unicode string with an unpaired surrogate";
            return false;
        }
        AppendUtf8(unit, &out);
    }
    *text = CStdStr(out);
    return true;
}

// The reverse of Utf16ToUtf8. On failure the output holds the characters converted so far, so
// callers must not use it.
bool Utf8ToUtf16(const CStdStr& text, std::vector<uint8_t>* bytes, CStdStr* reason)
{
    bytes->clear();
    const auto append = [bytes](uint32_t unit) {
        bytes->push_back(static_cast<uint8_t>(unit));
        bytes->push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (size_t position = 0; position < text.size();)
    {
        uint32_t character = 0;
        const size_t length = DecodeUtf8(text, position, &character);
        // Stopping at a zero length also keeps the loop from standing still on the same byte.
        if (length == 0)
        {
            *reason = "bytes that are no UTF-8 text";
            return false;
        }
        if (character >= 0x10000)
        {
            // The inverse split: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D
            // and whose lower ten bits 0x200 give DE00.
            append(0xD800 + ((character - 0x10000) >> 10));
            append(0xDC00 + ((character - 0x10000) & 0x3FF));
        }
        else
        {
            append(character);
        }
        position += length;
    }
    // The terminating zero a string value holds.
    append(0);
    return true;
}

// The blanks that readers strip from the ends of a value: Python's whitespace among the
// characters Windows-1252 has.
bool IsStrippedBlank(uint32_t character)
{
    return (character >= 0x09 && character <= 0x0D) || (character >= 0x1C && character <= 0x20) || character == 0xA0;
}

// Refuses text that a reader of the file would cut, strip or take for something else. The first
// check that fails sets the reason.
bool CheckValueText(const CStdStr& text, CStdStr* reason)
{
    static const struct
    {
        char character;
        const char* name;
    } kCut[] = {{';', "a ';', which starts a comment"},
                {'=', "an '=', which ends a key"},
                {'\r', "a carriage return"},
                {'\n', "a line feed"},
                {'\0', "a zero byte"}};
    for (const auto& cut : kCut)
    {
        if (text.find(cut.character) != CStdStr::npos)
        {
            *reason = CStdStr("the value holds ") + cut.name;
            return false;
        }
    }
    // Has to come before the conversion and the decoding of the end characters below, which work
    // on whole UTF-8 characters.
    if (!IsWellFormedUtf8(text))
    {
        *reason = "the value holds bytes that are no text";
        return false;
    }
    size_t replaced = 0;
    const std::string bytes = Utf8ToWindows1252(text, &replaced);
    // Windows-1252 assigns no character to these five bytes, so text that converts to one of them
    // is refused even if nothing was counted as replaced.
    if (replaced != 0 || bytes.find_first_of("\x81\x8D\x8F\x90\x9D") != std::string::npos)
    {
        *reason = "the value holds a character that Windows-1252 has none for";
        return false;
    }
    uint32_t first = 0;
    uint32_t last = 0;
    if (!text.empty())
    {
        DecodeUtf8(text, 0, &first);
        size_t start = text.size() - 1;
        // Steps back over continuation bytes to the lead byte of the last character: a no-break
        // space is C2 A0, so the search starts at A0 and ends at C2.
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        {
            --start;
        }
        DecodeUtf8(text, start, &last);
    }
    if (!text.empty() && (IsStrippedBlank(first) || IsStrippedBlank(last)))
    {
        *reason = "the value has a blank at an end, which readers strip";
        return false;
    }
    if (!text.empty() && text[0] == '[')
    {
        *reason = "the value starts with '['";
        return false;
    }
    return true;
}
} // namespace

// A plain search that parses nothing: it is also true where the term is part of a longer word,
// which ParseSum would refuse.
bool HasNodeIdTerm(const CStdStr& text)
{
    CStdStr lower(text);
    lower.ToLower();
    return lower.find("$nodeid") != CStdStr::npos;
}

// With node id 5, "$NODEID+0x200" resolves to "0x205" and "$NODEID+512" to "517". A negative sum
// is written in decimal even if a term was hexadecimal.
bool ResolveNodeId(const CStdStr& text, uint8_t nodeId, CStdStr* resolved, CStdStr* reason)
{
    SSum sum;
    if (!ParseSum(text, nodeId, &sum, reason))
    {
        return false;
    }
    // The lowest signed 64-bit number is -2^63; a magnitude beyond that has no signed form.
    if (sum.negative && sum.magnitude > uint64_t{1} << 63)
    {
        *reason = "a sum beyond 64 bits";
        return false;
    }
    if (sum.negative)
    {
        *resolved = "-" + std::to_string(static_cast<unsigned long long>(sum.magnitude));
    }
    else if (sum.hexadecimal)
    {
        resolved->Format("0x%llX", static_cast<unsigned long long>(sum.magnitude));
    }
    else
    {
        *resolved = std::to_string(static_cast<unsigned long long>(sum.magnitude));
    }
    return true;
}

// None means there is nothing to write, which WriteParameterValue counts as success; Refused comes
// with a reason that it reports. The text may be filled in even when the result is Refused.
EWritableValue GetWritableValueText(const CObjectEntry& entry, CStdStr* text, CStdStr* reason)
{
    if (entry.m_accessType == AccessWO || entry.m_dataType == DataTypeStruct || entry.m_value.empty())
    {
        return EWritableValue::None;
    }
    const std::vector<uint8_t>& value = entry.m_value;
    switch (entry.m_dataType)
    {
    case DataTypeString:
    {
        // The zeros that end the string are no characters of it; a zero inside it is refused.
        const size_t length = LengthWithoutTrailingZeros(value, 1);
        *text = Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(value.data()), length));
        break;
    }
    case DataTypeUnicodeString:
        if (!Utf16ToUtf8(value, text, reason))
        {
            return EWritableValue::Refused;
        }
        break;
    case DataTypeOctetString:
    case DataTypeDomain:
        entry.GetHexValueText(text);
        break;
    default:
        // Booleans as 0 or 1, signed numbers in decimal, reals in their shortest exact form.
        if (!entry.GetValueText(text))
        {
            return EWritableValue::None;
        }
        break;
    }
    return CheckValueText(*text, reason) ? EWritableValue::Text : EWritableValue::Refused;
}

// The old value is cleared before the new text is looked at, so refused text does not leave the
// old value standing.
bool SetParameterValueText(CObjectEntry& entry, const CStdStr& text, const SValueContext& context, CStdStr* reason)
{
    entry.ClearValue();
    if (const SIntegerType* integer = FindIntegerType(entry.m_dataType))
    {
        return SetIntegerValue(entry, *integer, text, context.nodeId, reason);
    }
    switch (entry.m_dataType)
    {
    case DataTypeBoolean:
    {
        uint8_t number = 0;
        SSum sum;
        // FALSE matches neither branch and keeps the 0 set above. Other text is parsed as a sum,
        // and any total except zero counts as true, so "2" is stored as 1.
        if (text.CompareNoCase("TRUE") == 0)
        {
            number = 1;
        }
        else if (text.CompareNoCase("FALSE") != 0)
        {
            if (!ParseSum(text, context.nodeId, &sum, reason))
            {
                return false;
            }
            number = sum.magnitude != 0 ? 1 : 0;
        }
        return entry.SetValue(&number, sizeof(number));
    }
    case DataTypeString:
    {
        std::string bytes = context.utf8File ? std::string(text) : Utf8ToWindows1252(text);
        // The terminating zero a string value holds.
        bytes.push_back('\0');
        // The size includes the terminating zero: "AB" is passed as 3 bytes and an empty text as
        // 1, which keeps an empty string apart from an entry without a value.
        return entry.SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    case DataTypeUnicodeString:
    {
        std::vector<uint8_t> bytes;
        // The bytes are handed over only after the whole text has been converted.
        return Utf8ToUtf16(text, &bytes, reason) && entry.SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    case DataTypeOctetString:
    case DataTypeDomain:
        if (!entry.SetHexValueText(text))
        {
            *reason = "no hexadecimal digit pairs";
            return false;
        }
        return true;
    case DataTypeFloat:
    case DataTypeReal64:
        if (!entry.SetValueText(text))
        {
            // Cleared again so that nothing a failed call may have stored remains.
            entry.ClearValue();
            *reason = "no number of its DataType";
            return false;
        }
        return true;
    default:
        *reason = "a DataType the library holds no values of";
        return false;
    }
}
}
