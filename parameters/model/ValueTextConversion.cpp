/*
 * Converts between the raw bits of a parameter value and its text, in both directions.
 * WriteTextAsType and ReadTypeAsText pick a path by type code: numbers go through the ValueNumber
 * steps, strings and domains through plain bytes, enumerations through labels or their base type.
 * Structures, and arrays when read, call the same entry points again for each part, working on a
 * byte copy of the field. ExtractBits makes such copies and InsertBits puts bytes back, so both
 * must agree on the bit order, least significant bit first. Functions that convert return 0 on
 * failure.
 */
#include "parameters/model/ValueTextConversion.h"

#include "core/text/DvxDataConversion.h"
#include "parameters/model/ParameterArrayDataType.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ParameterValue.h"
#include "parameters/model/ScaledConversion.h"
#include "parameters/model/WideInteger.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace
{
using namespace ParameterTypeCode;
using namespace ParameterFormat;

// Rounds up: 8 bits need 1 byte, 9 bits need 2. The width must not be 0, since the subtraction
// would wrap to a huge size; the callers test for that first.
uint32_t BytesOfBits(uint32_t bits)
{
    return (bits - 1) / 8 + 1;
}

// The requested format when the converter accepts it, else the owner's when accepted, else the
// converter's default.
int ChooseFormat(int format, const CParameterValue& owner, std::initializer_list<int> accepted, int fallback)
{
    // The request is tried against the whole accepted list before the owner's format is looked at.
    // If a float is asked for as hexadecimal and its owner says base64, the first is not accepted
    // and base64 is used.
    for (int candidate : {format, static_cast<int>(owner.GetFormat())})
    {
        for (int code : accepted)
        {
            if (candidate == code)
            {
                return candidate;
            }
        }
    }
    return fallback;
}

bool IsSignedCode(int32_t code)
{
    // Relies on the signed integer codes forming one unbroken range.
    return code >= kInt8 && code <= kInt64;
}

// The first byte is the least significant, so the loop starts at the last one: bytes 0x34 0x12
// give 0x1234. More than 8 bytes would push the last ones out of the result.
uint64_t PatternOfBytes(const uint8_t* bytes, uint32_t count)
{
    uint64_t pattern = 0;
    for (uint32_t i = count; i > 0; --i)
    {
        pattern = (pattern << 8) | bytes[i - 1];
    }
    return pattern;
}

uint64_t SignExtend(uint64_t pattern, uint32_t bits)
{
    // For 8 bits, 0x80 has bit 7 set and becomes 0xFFFFFFFFFFFFFF80, which is -128. At 64 bits
    // there is nothing to extend, and a shift by 64 would be undefined.
    if (bits < 64 && ((pattern >> (bits - 1)) & 1) != 0)
    {
        pattern |= ~uint64_t{0} << bits;
    }
    return pattern;
}

// One integer text conversion into T; signed results are sign-extended into the pattern.
template <class T, class Parse>
bool ParseAs(Parse parse, uint64_t* source)
{
    T value = 0;
    // The pattern is stored even if parsing fails; ParseNumber then leaves it unused and goes on
    // to its float attempt.
    const bool ok = parse(&value);
    *source = std::is_signed_v<T> ? static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    return ok;
}

// An integer text of the code's width, decimal or "0x" hexadecimal; signed codes as int64.
bool ParseIntegerText(int32_t code, const CStdStr& text, uint64_t* source)
{
    const CDvxDataConversion conversion;
    switch (code)
    {
    case kInt8:
        return ParseAs<int8_t>([&](int8_t* v) { return conversion.TextToInt8(text, v); }, source);
    case kInt16:
        return ParseAs<int16_t>([&](int16_t* v) { return conversion.TextToInt16(text, v); }, source);
    case kInt32:
        return ParseAs<int32_t>([&](int32_t* v) { return conversion.TextToInt32(text, v); }, source);
    case kInt64:
        return ParseAs<int64_t>([&](int64_t* v) { return conversion.TextToInt64(text, v); }, source);
    case kUInt8:
        return ParseAs<uint8_t>([&](uint8_t* v) { return conversion.TextToUInt8(text, v); }, source);
    case kUInt16:
        return ParseAs<uint16_t>([&](uint16_t* v) { return conversion.TextToUInt16(text, v); }, source);
    case kUInt32:
        return ParseAs<uint32_t>([&](uint32_t* v) { return conversion.TextToUInt32(text, v); }, source);
    default:
        return conversion.TextToUInt64(text, source);
    }
}

// A float text: decimal, or "0x" and the bit pattern of the type's width.
bool ParseFloatText(const CParameterSimpleDataType& type, const CStdStr& text, double* value)
{
    const CDvxDataConversion conversion;
    if (type.IsDoublePrecision())
    {
        return conversion.TextToDouble(text, value);
    }
    // Single-precision types are parsed at their own width and then widened, which changes no
    // value.
    float single = 0.0f;
    if (!conversion.TextToFloat(text, &single))
    {
        return false;
    }
    *value = single;
    return true;
}

// The last step of every numeric write. All tests come before the store, so a refused number
// leaves the field as it was: 16 needs bit 4 and therefore fails for an unsigned field of 4 bits.
bool StoreChecked(const CParameterDataType& type, uint8_t* position, int bitOffset, uint32_t width, uint64_t pattern)
{
    if (!ValueNumber::FitsWidth(type, pattern, width) || position == nullptr || width == 0)
    {
        return false;
    }
    ValueNumber::StorePattern(type, position, bitOffset, width, pattern);
    return true;
}

// Turns the text into a number, applies x / factor - offset, converts the result to the type's
// pattern and stores it. The offset is in raw units: factor 2 and offset 3 turn 20 into 7. The
// read side adds its offset after multiplying, so it needs 6 there to get 20 back.
int ParseNumber(const CParameterDataType& type, uint8_t* position, int bitOffset, uint32_t width, double factor,
                double offset, const CStdStr& text, int format)
{
    const int32_t code = type.GetTypeCode();
    const uint32_t n = ValueNumber::WidthOfType(type);
    uint64_t pattern = 0;
    if (code == kFloat)
    {
        double x = 0.0;
        if (format == kBase64)
        {
            uint8_t bytes[8] = {};
            if (!DecodeBase64Bytes(text, bytes, n / 8))
            {
                return 0;
            }
            // The decoded bytes are the float's bit pattern, low byte first. memcpy reinterprets
            // the bits without converting their numeric value.
            const uint64_t bits = PatternOfBytes(bytes, n / 8);
            if (n == 64)
            {
                std::memcpy(&x, &bits, sizeof(x));
            }
            else
            {
                float single = 0.0f;
                const auto bits32 = static_cast<uint32_t>(bits);
                std::memcpy(&single, &bits32, sizeof(single));
                x = single;
            }
        }
        else if (!ParseFloatText(static_cast<const CParameterSimpleDataType&>(type), text, &x))
        {
            return 0;
        }
        if (!ValueNumber::ConvertToPattern(type, x / factor - offset, false, &pattern))
        {
            return 0;
        }
        return StoreChecked(type, position, bitOffset, width, pattern) ? 1 : 0;
    }
    if (code == kBoolean)
    {
        uint64_t number = 0;
        // A numeric text is tried first; after that only the exact words True and False are
        // accepted.
        if (!CDvxDataConversion().TextToUInt64(text, &number))
        {
            if (text == "True")
            {
                number = 1;
            }
            else if (text != "False")
            {
                return 0;
            }
        }
        if (!ValueNumber::ConvertToPattern(type, static_cast<double>(number) / factor - offset, false, &pattern))
        {
            return 0;
        }
        return StoreChecked(type, position, bitOffset, width, pattern) ? 1 : 0;
    }
    uint64_t source = 0;
    bool isInteger = true;
    double x = 0.0;
    if (format == kBase64)
    {
        uint8_t bytes[8] = {};
        if (!DecodeBase64Bytes(text, bytes, n / 8))
        {
            return 0;
        }
        source = PatternOfBytes(bytes, n / 8);
        // The bytes fill only the low n bits. Without the extension an 8-bit 0xFF would be taken
        // as 255 instead of -1.
        if (IsSignedCode(code))
        {
            source = SignExtend(source, n);
        }
    }
    else if (!ParseIntegerText(code, text, &source))
    {
        // A text that the integer parser refuses, such as one with a fraction, gets a second try
        // as a float. The result has float precision, and isInteger keeps it off the exact 64-bit
        // path below.
        float single = 0.0f;
        if (!CDvxDataConversion().TextToFloat(text, &single))
        {
            return 0;
        }
        isInteger = false;
        x = single;
    }
    bool converted = false;
    // A double holds whole numbers exactly only up to 2^53, so 64-bit integers are scaled from the
    // integer source itself.
    if (isInteger && (code == kInt64 || code == kUInt64))
    {
        const bool signedSource = IsSignedCode(code);
        converted = ValueNumber::ConvertIntegerToPattern(type, signedSource, source, factor, offset, &pattern);
    }
    else
    {
        if (isInteger)
        {
            // The pattern of a signed code is sign-extended, so it must pass through int64_t;
            // converted directly, -1 would become about 1.8e19.
            x = IsSignedCode(code) ? static_cast<double>(static_cast<int64_t>(source)) : static_cast<double>(source);
        }
        // The true flag asks for rounding, which matters for a 64-bit code given a fractional
        // text: it would otherwise be truncated.
        converted = ValueNumber::ConvertToPattern(type, x / factor - offset, true, &pattern);
    }
    return converted && StoreChecked(type, position, bitOffset, width, pattern) ? 1 : 0;
}

CStdStr HexText(uint64_t pattern, uint32_t bits)
{
    // Cuts off the sign extension so that -1 in 16 bits prints as 0xFFFF. A 64-bit pattern needs
    // no mask, and building one would shift by 64.
    if (bits < 64)
    {
        pattern &= (uint64_t{1} << bits) - 1;
    }
    char buffer[24];
    // One digit for each 4 bits, padded with zeros: 5 in 8 bits becomes 0x05. The longest text is
    // 18 characters and the terminator.
    std::snprintf(buffer, sizeof(buffer), "0x%.*" PRIX64, static_cast<int>(bits / 4), pattern);
    return buffer;
}

// Emits the low byte first, the order PatternOfBytes expects on the way back. The byte count may
// be at most 8, the size of the buffer.
bool Base64OfPattern(uint64_t pattern, uint32_t bytes, CStdStr* text)
{
    uint8_t buffer[8];
    for (uint32_t i = 0; i < bytes; ++i)
    {
        buffer[i] = static_cast<uint8_t>(pattern >> (8 * i));
    }
    return EncodeBase64Bytes(buffer, bytes, text);
}

// Reads the raw pattern, scales it to a number, converts that back to the type's pattern and
// prints the pattern or the number, depending on the format. The text is left alone when reading,
// scaling or converting fails.
int FormatNumber(const CParameterValue& owner, const CParameterDataType& type, const uint8_t* position, int bitOffset,
                 uint32_t width, double factor, double offset, uint32_t decimals, CStdStr* text, int format)
{
    const int32_t code = type.GetTypeCode();
    const uint32_t n = ValueNumber::WidthOfType(type);
    const CDvxDataConversion conversion;
    uint64_t raw = 0;
    long double number = 0;
    CWideInteger exact = CWideInteger::FromInt64(0);
    bool isExact = false;
    if (!ValueNumber::ReadPattern(type, position, bitOffset, width, &raw) ||
        !ValueNumber::ScalePattern(type, raw, factor, offset, &number, &exact, &isExact))
    {
        return 0;
    }
    if (code == kFloat)
    {
        format = ChooseFormat(format, owner, {kScaled, kBase64}, kScaled);
        uint64_t pattern = 0;
        // Done for both float formats, so a number that cannot be converted fails as scaled text
        // too, not just as base64.
        if (!ValueNumber::ConvertToPattern(type, number, false, &pattern))
        {
            return 0;
        }
        if (format == kBase64)
        {
            return Base64OfPattern(pattern, n / 8, text) ? 1 : 0;
        }
        return n == 64 ? conversion.DoubleToText(static_cast<double>(number), decimals, text)
                       : conversion.FloatToText(static_cast<float>(static_cast<double>(number)), decimals, text);
    }
    if (code == kBoolean)
    {
        // Hexadecimal uses all 64 bits here, so a 1 prints with 16 digits whatever the field
        // width. As a label, any non-zero result reads True.
        format = ChooseFormat(format, owner, {kDecimal, kHexadecimal, kLabel}, kLabel);
        uint64_t result = 0;
        if (!ValueNumber::ConvertToPattern(type, number, false, &result))
        {
            return 0;
        }
        *text = format == kDecimal ? CStdStr(std::to_string(result))
                : format == kHexadecimal ? HexText(result, 64)
                                         : CStdStr(result != 0 ? "True" : "False");
        return 1;
    }
    format = ChooseFormat(format, owner, {kDecimal, kHexadecimal, kScaled, kBase64}, kDecimal);
    uint64_t result = 0;
    if (isExact)
    {
        int64_t signedResult = 0;
        // An exact result outside the 64-bit range fails instead of being saturated.
        const bool fits = code == kInt64 ? exact.ToInt64(&signedResult) : exact.ToUInt64(&result);
        if (!fits)
        {
            return 0;
        }
        if (code == kInt64)
        {
            // From here on result holds a pattern for all codes; the signed ones are cast back to
            // int64_t when printed as decimal.
            result = static_cast<uint64_t>(signedResult);
        }
    }
    else if (!ValueNumber::ConvertToPattern(type, number, true, &result))
    {
        return 0;
    }
    switch (format)
    {
    case kDecimal:
        *text = IsSignedCode(code) ? std::to_string(static_cast<int64_t>(result)) : std::to_string(result);
        return 1;
    case kHexadecimal:
        *text = HexText(result, n);
        return 1;
    case kBase64:
        return Base64OfPattern(result, n / 8, text) ? 1 : 0;
    default:
        // The fraction is only padding, since the result is a whole number: 12 with 2 decimals
        // prints as 12.00.
        if (code == kInt64 || code == kUInt64)
        {
            // The whole number as it stands: a double would cut the digits beyond 2^53.
            *text = IsSignedCode(code) ? std::to_string(static_cast<int64_t>(result)) : std::to_string(result);
            if (decimals > 0)
            {
                text->append(1, '.').append(decimals, '0');
            }
            return 1;
        }
        // The scaled text of narrower codes uses the number before rounding. A raw 3 with factor
        // 0.25 gives 0.75, which decimal format rounds to 1 while this branch keeps the fraction.
        if (n <= 16)
        {
            return conversion.FloatToText(static_cast<float>(static_cast<double>(number)), decimals, text);
        }
        return conversion.DoubleToText(static_cast<double>(number), decimals, text);
    }
}

// The storage units of a structure: each member with a type in order, and whether it opens a unit
// of the given byte count at the cursor.
struct SUnitMember
{
    // Points into the structure type, which must outlive the list.
    const CParameterStructVariable* member;
    bool opensUnit;
    // Byte offset of the unit within the image; members that share a unit have the same cursor.
    uint32_t cursor;
    // The type's storage size, cut to the bytes left in the image, so it can be 0 once the image
    // is used up.
    uint32_t unitBytes;
    uint32_t bitPosition;  // dense position: the sizes of the members before it
};

// Groups members the way bit fields share a storage unit. Take sizes of 3, 5 and 1 bits in 8-bit
// storage, then a 16-bit member, in an image of 3 bytes: the first two share byte 0, the third
// opens byte 1, and the last opens at byte 2 with its unit cut to 1 byte. Their dense bit
// positions are 0, 3, 8 and 9.
std::vector<SUnitMember> StorageUnits(const CParameterStructDataType& type, uint32_t imageBytes)
{
    std::vector<SUnitMember> result;
    uint32_t cursor = 0;
    uint32_t remaining = imageBytes;
    uint32_t unitBytes = 0;
    uint64_t used = 0;
    uint32_t previousStorage = 0;
    uint64_t bitPosition = 0;
    bool first = true;
    for (const auto& variable : type.GetVariables())
    {
        const CParameterDataType* memberType = variable->GetDataType();
        // A member without a type takes no room: it moves neither the cursor nor the dense
        // position.
        if (memberType == nullptr)
        {
            continue;
        }
        const uint32_t s = memberType->GetStorageSize(SizeUnit::kBits);
        const uint32_t z = memberType->GetSize(SizeUnit::kBits);
        // Joining needs the same storage size as the previous member and enough free bits in the
        // unit, counted by its cut size.
        const bool joins = !first && s == previousStorage && used + z <= uint64_t{unitBytes} * 8;
        if (!joins)
        {
            // The previous unit is stepped over only now, because until this point a further
            // member could still have joined it.
            if (!first)
            {
                cursor += unitBytes;
                remaining -= unitBytes;
            }
            const uint32_t storageBytes = memberType->GetStorageSize(SizeUnit::kBytes);
            // Never more than what remains, so the subtraction for the next unit cannot wrap below
            // zero.
            unitBytes = storageBytes < remaining ? storageBytes : remaining;
            used = 0;
        }
        result.push_back({variable.get(), !joins, cursor, unitBytes, static_cast<uint32_t>(bitPosition)});
        used += z;
        bitPosition += z;
        previousStorage = s;
        first = false;
    }
    return result;
}

// Fills a zeroed image with one text per storage unit and copies it into the field at the end, so
// a failure in one unit leaves the whole field unchanged.
int ParseStructure(const CParameterValue& owner, const CParameterStructDataType& type, uint8_t* position, int bitOffset,
                   uint32_t width, const CStdStr& text, int format)
{
    if (position == nullptr || width == 0)
    {
        return 0;
    }
    const std::vector<CStdStr> tokens = SplitText(text, " ");
    std::vector<uint8_t> image(BytesOfBits(width), 0);
    const std::vector<SUnitMember> units = StorageUnits(type, static_cast<uint32_t>(image.size()));
    // A single token for several members stands for the whole structure; each unit then takes its
    // own bits out of it.
    const bool oneTokenForAll = type.GetVariables().size() > 1 && tokens.size() == 1;
    size_t nextToken = tokens.size();
    bool failed = false;
    for (const SUnitMember& unit : units)
    {
        // Members that join a unit have no token of their own. The unit is written across its full
        // size with the type of the member that opened it.
        if (!unit.opensUnit)
        {
            continue;
        }
        const uint32_t s = unit.member->GetDataType()->GetStorageSize(SizeUnit::kBits);
        CStdStr memberText;
        if (oneTokenForAll)
        {
            memberText = SelectStructFieldText(tokens[0], unit.bitPosition, s);
        }
        else
        {
            // Tokens are used from the last to the first, because the text lists the first unit at
            // the right: "0x02 0x01" gives 0x01 to the first unit. Missing tokens count as 0 and
            // surplus ones at the left are ignored.
            memberText = nextToken > 0 ? tokens[--nextToken] : CStdStr("0");
        }
        // A unit cut to 0 bytes has no place in the image; it uses up its token but does not count
        // as a failure.
        if (unit.unitBytes != 0 &&
            !WriteTextAsType(owner, unit.member->GetDataType(), image.data() + unit.cursor, 0, unit.unitBytes * 8, 1.0,
                             0.0, memberText, format))
        {
            failed = true;
        }
    }
    if (failed)
    {
        return 0;
    }
    return InsertBits(position, bitOffset, width, image.data(), static_cast<uint32_t>(image.size()));
}

int FormatStructure(const CParameterValue& owner, const CParameterStructDataType& type, const uint8_t* position,
                    int bitOffset, uint32_t width, CStdStr* text, int format)
{
    // The owner's format is not consulted here, unlike for numbers: anything outside these three
    // becomes hexadecimal.
    if (format != kDecimal && format != kHexadecimal && format != kBase64)
    {
        format = kHexadecimal;
    }
    if (position == nullptr || width == 0)
    {
        return 0;
    }
    std::vector<uint8_t> image(BytesOfBits(width), 0);
    ExtractBits(image.data(), static_cast<uint32_t>(image.size()), position, bitOffset, width);
    CStdStr result;
    for (const SUnitMember& unit : StorageUnits(type, static_cast<uint32_t>(image.size())))
    {
        CStdStr unitText;
        // A unit that cannot be read is left out of the text and does not make the whole
        // conversion fail.
        if (!unit.opensUnit || unit.unitBytes == 0 ||
            !ReadTypeAsText(owner, unit.member->GetDataType(), image.data() + unit.cursor, 0, unit.unitBytes * 8, 1.0,
                            0.0, 0, &unitText, format) ||
            unitText.empty())
        {
            continue;
        }
        // Each unit goes in front of the earlier ones, matching the right-to-left order in which
        // ParseStructure takes its tokens.
        result = result.empty() ? unitText : unitText + " " + result;
    }
    *text = result;
    return 1;
}

// Prints bytes in address order, unlike the reversed order of structures: 0x0A and 0xFF give "10
// 255" in decimal or "0x0A 0xFF" in hexadecimal.
int FormatBytes(const std::vector<uint8_t>& bytes, int format, CStdStr* text)
{
    if (format == kBase64)
    {
        return EncodeBase64Bytes(bytes.data(), static_cast<uint32_t>(bytes.size()), text) ? 1 : 0;
    }
    CStdStr result;
    for (uint8_t byte : bytes)
    {
        if (!result.empty())
        {
            result += ' ';
        }
        result += format == kDecimal ? CStdStr(std::to_string(byte)) : HexText(byte, 8);
    }
    *text = result;
    return 1;
}

int FormatArray(const CParameterValue& owner, const CParameterArrayDataType& type, const uint8_t* position,
                int bitOffset, uint32_t width, CStdStr* text, int format)
{
    const CParameterDataType* element = type.GetElementType();
    if (element == nullptr)
    {
        return 0;
    }
    const uint32_t count = type.GetElementCount();
    // Tested before the position and width, so an array without elements succeeds with an empty
    // text even when it has no field.
    if (count == 0)
    {
        text->clear();
        return 1;
    }
    if (position == nullptr || width == 0)
    {
        return 0;
    }
    std::vector<uint8_t> field(BytesOfBits(width), 0);
    ExtractBits(field.data(), static_cast<uint32_t>(field.size()), position, bitOffset, width);
    const uint64_t e = element->GetSize(SizeUnit::kBits);
    CStdStr result;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Elements are packed without gaps by their size in bits. With 3-bit elements, the one at
        // index 3 starts at bit 9, which is bit 1 of byte 1. The 64-bit product cannot overflow.
        const uint64_t start = e * i;
        CStdStr elementText;
        // The bounds test must come first, since it keeps the element read inside the copy. One
        // element that does not fit or cannot be read fails the whole array, and the text keeps
        // its old content.
        if (start + e > uint64_t{field.size()} * 8 ||
            !ReadTypeAsText(owner, element, field.data() + start / 8, static_cast<int>(start % 8),
                            static_cast<uint32_t>(e), 1.0, 0.0, 0, &elementText, format))
        {
            return 0;
        }
        if (!result.empty())
        {
            result += ' ';
        }
        result += elementText;
    }
    *text = result;
    return 1;
}

int FormatEnumeration(const CParameterValue& owner, const CParameterEnumDataType& type, const uint8_t* position,
                      int bitOffset, uint32_t width, CStdStr* text, int format)
{
    format = ChooseFormat(format, owner, {kDecimal, kHexadecimal, kLabel, kBase64}, kLabel);
    const CParameterSimpleDataType& base = type.GetBaseType();
    // Both number formats print the stored value through the base type, so they also work for
    // values that have no entry.
    if (format == kDecimal || format == kHexadecimal)
    {
        return ReadTypeAsText(owner, &base, position, bitOffset, width, 1.0, 0.0, 0, text, format);
    }
    if (format == kBase64)
    {
        if (position == nullptr || width == 0)
        {
            return 0;
        }
        std::vector<uint8_t> bytes(BytesOfBits(width), 0);
        // Base64 covers the bytes of the field itself, whatever the width of the base type.
        ExtractBits(bytes.data(), static_cast<uint32_t>(bytes.size()), position, bitOffset, width);
        return FormatBytes(bytes, kBase64, text);
    }
    double number = 0.0;
    if (!ReadTypeAsDouble(&base, position, bitOffset, width, 1.0, 0.0, &number))
    {
        return 0;
    }
    for (const auto& entry : type.GetEntries())
    {
        double entryNumber = 0.0;
        // Both sides are compared as doubles and the first entry with the value wins. A value with
        // no entry gives 0 instead of a number as text.
        if (entry->value.GetDouble(&entryNumber) && entryNumber == number)
        {
            *text = entry->labels.GetLabel();
            return 1;
        }
    }
    return 0;
}
}

// Dispatches by type code. Factor and offset reach only the numeric codes in the default branch;
// enumerations and structure members are written with 1 and 0.
int WriteTextAsType(const CParameterValue& owner, const CParameterDataType* type, uint8_t* position, int bitOffset,
                    uint32_t width, double factor, double offset, const CStdStr& text, int format)
{
    if (type == nullptr || type->GetTypeCode() < kInt8 || type->GetTypeCode() > kBoolean)
    {
        return 0;
    }
    const int32_t code = type->GetTypeCode();
    switch (code)
    {
    case kString:
        if (format != kBase64)
        {
            // For plain text the owner's format decides, not the requested one, and an empty text
            // is refused rather than clearing the field.
            if (owner.GetFormat() != kText || text.empty() || position == nullptr || width == 0)
            {
                return 0;
            }
            // InsertBits stops at the field width, so a longer text is cut there.
            return InsertBits(position, bitOffset, width, reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<uint32_t>(text.size()));
        }
        // A base64 string is handled as raw bytes, just like a domain or an array.
        [[fallthrough]];
    case kDomain:
    case kArray:
    {
        // An unset format means base64 here; any other format is refused.
        if (width == 0 || position == nullptr || (format != ParameterFormat::kUnset && format != kBase64))
        {
            return 0;
        }
        std::vector<uint8_t> bytes(BytesOfBits(width));
        // The text must supply the whole field: a 12-bit field needs 2 decoded bytes, and fewer
        // fail before anything is written.
        if (!DecodeBase64Bytes(text, bytes.data(), static_cast<uint32_t>(bytes.size())))
        {
            return 0;
        }
        return InsertBits(position, bitOffset, width, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    case kEnumeration:
    {
        const auto& enumeration = static_cast<const CParameterEnumDataType&>(*type);
        // Labels are compared before the text is parsed, so a label that looks like a number
        // stands for its entry's value, not for that number.
        for (const auto& entry : enumeration.GetEntries())
        {
            if (entry->labels.GetLabel() == text)
            {
                double number = 0.0;
                if (entry->value.GetDouble(&number))
                {
                    return WriteDoubleAsType(&enumeration.GetBaseType(), position, bitOffset, width, 1.0, 0.0, number);
                }
                // A matching label whose value does not convert to a double falls through to the
                // base type, as a text without a matching label does.
                break;
            }
        }
        return WriteTextAsType(owner, &enumeration.GetBaseType(), position, bitOffset, width, 1.0, 0.0, text, format);
    }
    case kStructure:
        return ParseStructure(owner, static_cast<const CParameterStructDataType&>(*type), position, bitOffset, width,
                              text, format);
    default:
        return ParseNumber(*type, position, bitOffset, width, factor, offset, text, format);
    }
}

// The counterpart of WriteTextAsType. Decimals, factor and offset matter only for the numeric
// codes; the other branches ignore them or pass on 0, 1 and 0.
int ReadTypeAsText(const CParameterValue& owner, const CParameterDataType* type, const uint8_t* position,
                   int bitOffset, uint32_t width, double factor, double offset, uint32_t decimals, CStdStr* text,
                   int format)
{
    if (type == nullptr || text == nullptr || type->GetTypeCode() < kInt8 || type->GetTypeCode() > kBoolean)
    {
        return 0;
    }
    switch (type->GetTypeCode())
    {
    case kString:
    {
        format = ChooseFormat(format, owner, {kText, kBase64}, kText);
        if (position == nullptr || width == 0)
        {
            return 0;
        }
        const uint32_t n = BytesOfBits(width);
        // The extra byte ends the string: ExtractBits clears the whole buffer and fills at most n
        // bytes of it.
        std::vector<uint8_t> bytes(n + 1, 0);
        ExtractBits(bytes.data(), n + 1, position, bitOffset, width);
        if (format == kBase64)
        {
            // The terminator is not part of the value, so it must not be encoded.
            bytes.pop_back();
            return FormatBytes(bytes, kBase64, text);
        }
        // The text ends at the first zero byte, even if the field holds more data after it.
        text->assign(reinterpret_cast<const char*>(bytes.data()));
        return 1;
    }
    case kDomain:
    {
        format = ChooseFormat(format, owner, {kDecimal, kHexadecimal, kBase64}, kBase64);
        if (position == nullptr || width == 0)
        {
            return 0;
        }
        std::vector<uint8_t> bytes(BytesOfBits(width), 0);
        ExtractBits(bytes.data(), static_cast<uint32_t>(bytes.size()), position, bitOffset, width);
        return FormatBytes(bytes, format, text);
    }
    case kArray:
        // The format is handed on unresolved, so the element type makes its own choice among the
        // formats it accepts.
        return FormatArray(owner, static_cast<const CParameterArrayDataType&>(*type), position, bitOffset, width, text,
                           format);
    case kEnumeration:
        return FormatEnumeration(owner, static_cast<const CParameterEnumDataType&>(*type), position, bitOffset, width,
                                 text, format);
    case kStructure:
        return FormatStructure(owner, static_cast<const CParameterStructDataType&>(*type), position, bitOffset, width,
                               text, format);
    default:
        return FormatNumber(owner, *type, position, bitOffset, width, factor, offset, decimals, text, format);
    }
}

// --- bit copies ---

int ExtractBits(uint8_t* destination, uint32_t destinationSize, const uint8_t* source, int bitOffset, uint32_t width)
{
    if (destination == nullptr || source == nullptr || destinationSize == 0 || width == 0)
    {
        return 0;
    }
    // The bit loop below only sets ones, and a destination larger than the field must end in
    // zeros.
    std::memset(destination, 0, destinationSize);
    const uint64_t count = std::min<uint64_t>(uint64_t{destinationSize} * 8, width);
    // Whole bytes starting at bit 0 can be copied directly; everything else goes bit by bit.
    if (bitOffset == 0 && count % 8 == 0)
    {
        std::memcpy(destination, source, static_cast<size_t>(count / 8));
        return 1;
    }
    for (uint64_t i = 0; i < count; ++i)
    {
        // Offset 6 with 4 bits takes bits 6 and 7 of byte 0 and bits 0 and 1 of byte 1, so the
        // source must reach as far as offset plus count bits.
        const uint64_t bit = static_cast<uint64_t>(bitOffset) + i;
        if ((source[bit / 8] >> (bit % 8)) & 1)
        {
            destination[i / 8] = static_cast<uint8_t>(destination[i / 8] | (1u << (i % 8)));
        }
    }
    return 1;
}

int InsertBits(uint8_t* destination, int bitOffset, uint32_t width, const uint8_t* source, uint32_t sourceSize)
{
    if (destination == nullptr || source == nullptr || sourceSize == 0 || width == 0)
    {
        return 0;
    }
    // The shorter side sets the limit: a source smaller than the field leaves the field's upper
    // bits as they were, and surplus source bits are dropped.
    const uint64_t count = std::min<uint64_t>(uint64_t{sourceSize} * 8, width);
    if (bitOffset == 0 && count % 8 == 0)
    {
        std::memcpy(destination, source, static_cast<size_t>(count / 8));
        return 1;
    }
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint64_t bit = static_cast<uint64_t>(bitOffset) + i;
        // Each bit is set or cleared on its own, which keeps neighbouring fields in the same byte
        // intact: offset 3 with 2 bits touches only bits 3 and 4.
        const auto mask = static_cast<uint8_t>(1u << (bit % 8));
        if ((source[i / 8] >> (i % 8)) & 1)
        {
            destination[bit / 8] = static_cast<uint8_t>(destination[bit / 8] | mask);
        }
        else
        {
            destination[bit / 8] = static_cast<uint8_t>(destination[bit / 8] & ~mask);
        }
    }
    return 1;
}

// --- structure texts ---

std::vector<CStdStr> SplitText(const CStdStr& text, const char* separators)
{
    std::vector<CStdStr> tokens;
    size_t position = 0;
    while (position < text.size())
    {
        // Skips whole runs of separators, so leading, trailing and doubled ones produce no empty
        // tokens.
        const size_t first = text.find_first_not_of(separators, position);
        if (first == CStdStr::npos)
        {
            break;
        }
        const size_t last = text.find_first_of(separators, first);
        tokens.emplace_back(text.substr(first, last == CStdStr::npos ? CStdStr::npos : last - first));
        position = last == CStdStr::npos ? text.size() : last;
    }
    return tokens;
}

CStdStr SelectStructFieldText(const CStdStr& text, uint32_t bitPosition, uint32_t bitCount)
{
    if (text.compare(0, 2, "0x") == 0)
    {
        return ExtractHexBitField(text, bitPosition, bitCount);
    }
    // A text that is not hexadecimal cannot be divided into bits, so the unit at position 0 gets
    // all of it and the others get 0.
    return bitPosition == 0 ? text : CStdStr("0");
}

CStdStr ExtractHexBitField(const CStdStr& text, uint32_t bitPosition, uint32_t bitCount)
{
    std::vector<bool> bits;
    CStdStr field;
    // For "0x1234", position 8 and count 8 give "0x12". Position 12 with count 8 would need 20
    // bits where there are 16, so the result is the zero text, as it is for an invalid digit.
    if (HexTextToBitVector(text, &bits) && BitVectorToHexText(bits, bitPosition, bitCount, &field))
    {
        return field;
    }
    return "0x00";
}

int HexTextToBitVector(const CStdStr& text, std::vector<bool>* bits)
{
    if (bits == nullptr || text.compare(0, 2, "0x") != 0)
    {
        return 0;
    }
    const CDvxDataConversion conversion;
    std::vector<bool> result;
    // Runs from the last digit to the first so that element 0 is the least significant bit. A bare
    // "0x" succeeds with no bits.
    for (size_t i = text.size(); i > 2; --i)
    {
        uint8_t digit = 0;
        // The prefix is put back because the converter is given one digit at a time as a complete
        // hexadecimal text. A failure here leaves the caller's vector untouched.
        if (!conversion.HexTextToUInt8(CStdStr("0x") + text[i - 1], &digit))
        {
            return 0;
        }
        for (int bit = 0; bit < 4; ++bit)
        {
            result.push_back(((digit >> bit) & 1) != 0);
        }
    }
    *bits = std::move(result);
    return 1;
}

int BitVectorToHexText(const std::vector<bool>& bits, uint32_t bitPosition, uint32_t bitCount, CStdStr* text)
{
    // The sum is formed in 64 bits, so a large position cannot wrap around and pass the test.
    if (text == nullptr || uint64_t{bitPosition} + bitCount > bits.size())
    {
        return 0;
    }
    CStdStr digits;
    for (uint32_t group = 0; group < bitCount; group += 4)
    {
        unsigned value = 0;
        // The last group may have fewer than 4 bits: 6 bits 101101 give D from the low four and 2
        // from the other two, so "0x2D".
        for (uint32_t bit = 0; bit < 4 && group + bit < bitCount; ++bit)
        {
            value |= (bits[bitPosition + group + bit] ? 1u : 0u) << bit;
        }
        char digit[4];
        std::snprintf(digit, sizeof(digit), "%.1X", value);
        // Groups run from low to high, so each new digit goes in front. A count of 0 leaves just
        // "0x".
        digits = CStdStr(digit) + digits;
    }
    *text = "0x" + digits;
    return 1;
}
