/*
 * Reads and writes scaled numbers in bit fields laid out by a data type. A read extracts the field
 * into a 64-bit pattern, scales it as raw * factor + offset and converts the result to the kind
 * asked for. A write computes number / factor - offset, converts that to a pattern, checks it
 * against the type and the field width, and stores it last, so a refused write leaves the field as
 * it was. Enumerations go through their base type unscaled, and structures exchange plain bits.
 * Integers of 64 bits with whole scaling pass through CWideInteger, because floating point could
 * lose their low digits.
 */
#include "parameters/model/ScaledConversion.h"

#include "core/text/Base64.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ValueTextConversion.h"
#include "parameters/model/WideInteger.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
using namespace ParameterTypeCode;

// These serve as exclusive upper bounds. The largest 64-bit integers themselves may not be
// representable in a long double and would round up to these powers, so a test with "<=" against
// them could let an overflowing cast through.
constexpr long double kTwo63 = 9223372036854775808.0L;
constexpr long double kTwo64 = 18446744073709551616.0L;
// Whole factors and offsets up to this magnitude take the exact integer road.
constexpr double kExactLimit = 4611686018427387904.0;  // 2^62

bool IsSignedIntegerCode(int32_t code)
{
    return code >= kInt8 && code <= kInt64;
}

bool IsUnsignedCode(int32_t code)
{
    return (code >= kUInt8 && code <= kUInt64) || code == kBoolean;
}

bool IsNumericCode(int32_t code)
{
    return (code >= kInt8 && code <= kFloat) || code == kBoolean;
}

bool IsWideIntegerCode(int32_t code)
{
    return code == kInt64 || code == kUInt64;
}

bool IsWhole(double number)
{
    // Infinity and NaN fail the first test. The limit keeps later casts to int64_t, and the
    // negation of a cast offset, within range.
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= kExactLimit;
}

// The exact integer road of the 64-bit codes needs whole factor and offset, |factor| >= 1.
bool TakesIntegerRoad(double factor, double offset)
{
    // Among whole factors the magnitude test rejects only 0, which ConvertIntegerToPattern would
    // otherwise divide by. A factor such as 0.5 is not whole and takes the floating-point road.
    return IsWhole(factor) && IsWhole(offset) && std::fabs(factor) >= 1.0;
}

// The cast is unchecked: call this only after the type code has been found to be kEnumeration.
const CParameterSimpleDataType* BaseOfEnumeration(const CParameterDataType& type)
{
    return &static_cast<const CParameterEnumDataType&>(type).GetBaseType();
}

// Halves away from zero, as the integer targets round.
long double RoundAway(long double number)
{
    // Comparing the distances to both neighbours avoids adding 0.5, a sum that may itself round
    // up. For -2.5 the neighbours are -2 and -3, both 0.5 away, and the tie goes to -3; -2.4 gives
    // -2. NaN and infinity come out unchanged, so callers must test the range before casting.
    const long double truncated = std::trunc(number);
    if (number >= 0)
    {
        return number - truncated >= (truncated + 1) - number ? truncated + 1 : truncated;
    }
    return (truncated - 1) - number >= number - truncated ? truncated - 1 : truncated;
}

// Halves up, for the unsigned targets (number >= 0).
long double RoundUp(long double number)
{
    const long double truncated = std::trunc(number);
    return number - truncated >= (truncated + 1) - number ? truncated + 1 : truncated;
}

// Negative numbers and NaN are refused, even -0.2, which would round to 0. Too large a number
// saturates in the narrow types, so 300 becomes 255 in a uint8_t, but is refused for 64 bits. On
// refusal the result stays untouched.
template <class T>
int RoundToUnsigned(double number, T* result)
{
    if (result == nullptr || !(number >= 0.0))
    {
        return 0;
    }
    const long double rounded = RoundUp(number);
    constexpr long double kLargest = static_cast<long double>(std::numeric_limits<T>::max());
    if (sizeof(T) == 8 && rounded >= kTwo64)
    {
        return 0;
    }
    *result = rounded > kLargest ? std::numeric_limits<T>::max() : static_cast<T>(rounded);
    return 1;
}

// The two's complement of a signed number within [minimum, maximum].
uint64_t SaturatedPattern(long double number, int64_t minimum, int64_t maximum)
{
    // Rounding comes before the limits: 127.6 becomes 128 and then saturates to 127 for an 8-bit
    // range. The cast at the end sees only values strictly between the limits. NaN would slip past
    // both comparisons, so ConvertToPattern filters it out first.
    const long double rounded = RoundAway(number);
    if (rounded <= static_cast<long double>(minimum))
    {
        return static_cast<uint64_t>(minimum);
    }
    if (rounded >= static_cast<long double>(maximum))
    {
        return static_cast<uint64_t>(maximum);
    }
    return static_cast<uint64_t>(static_cast<int64_t>(rounded));
}

// The eight bytes of the pattern, least significant first (on the stack: every number stored
// goes through here).
std::array<uint8_t, 8> LittleEndian(uint64_t pattern)
{
    std::array<uint8_t, 8> result{};
    for (size_t i = 0; i < result.size(); ++i)
    {
        // Shifting makes the order independent of the host: 0x1234 gives 0x34, 0x12 and six zero
        // bytes.
        result[i] = static_cast<uint8_t>(pattern >> (8 * i));
    }
    return result;
}

bool HasField(const CParameterDataType* type, const void* position, uint32_t width)
{
    return type != nullptr && position != nullptr && width != 0 && type->GetTypeCode() >= kInt8 &&
           type->GetTypeCode() <= kBoolean;
}

// A structure read as a whole: its first 64 bits, unscaled.
uint64_t StructurePattern(const uint8_t* position, int bitOffset, uint32_t width)
{
    uint8_t bytes[8] = {};
    ExtractBits(bytes, sizeof(bytes), position, bitOffset, width);
    uint64_t pattern = 0;
    // Starting with the last byte leaves bytes[0] least significant, the inverse of LittleEndian,
    // so a pattern read here and passed to StoreStructure restores the same bits.
    for (int i = 7; i >= 0; --i)
    {
        pattern = (pattern << 8) | bytes[i];
    }
    return pattern;
}

void StoreStructure(uint8_t* position, int bitOffset, uint32_t width, uint64_t pattern)
{
    const std::array<uint8_t, 8> bytes = LittleEndian(pattern);
    InsertBits(position, bitOffset, width, bytes.data(), 8);
}
}

// --- shared steps ---

uint32_t ValueNumber::WidthOfType(const CParameterDataType& type)
{
    switch (type.GetTypeCode())
    {
    case kInt8:
    case kUInt8:
        return 8;
    case kInt16:
    case kUInt16:
        return 16;
    case kInt32:
    case kUInt32:
        return 32;
    case kFloat:
        return static_cast<const CParameterSimpleDataType&>(type).IsDoublePrecision() ? 64 : 32;
    // Besides the 64-bit integers this covers kBoolean, which is therefore handled as a 64-bit
    // unsigned number throughout.
    default:
        return 64;
    }
}

// Yields the raw bits widened to 64. A field wider than its type is read only up to the type's
// width. Signed results are full 64-bit two's complement, which ScalePattern relies on when it
// casts them to int64_t.
bool ValueNumber::ReadPattern(const CParameterDataType& type, const uint8_t* position, int bitOffset, uint32_t width,
                              uint64_t* pattern)
{
    const uint32_t n = WidthOfType(type);
    const uint32_t bits = width < n ? width : n;
    uint8_t bytes[8] = {};
    if (position == nullptr || bits == 0 || !ExtractBits(bytes, n / 8, position, bitOffset, bits))
    {
        return false;
    }
    uint64_t result = 0;
    for (int i = 7; i >= 0; --i)
    {
        result = (result << 8) | bytes[i];
    }
    // A 12-bit kInt16 field holding 0xFFF has bit 11 set, so the bits from 12 upwards are filled
    // and the pattern means -1. The test for fewer than 64 bits is needed because shifting by 64
    // is undefined.
    if (IsSignedIntegerCode(type.GetTypeCode()) && bits < 64 && ((result >> (bits - 1)) & 1) != 0)
    {
        result |= ~uint64_t{0} << bits;  // sign-extend narrow signed fields
    }
    *pattern = result;
    return true;
}

// Narrow integers saturate, while 64-bit integers and floats refuse what they cannot hold.
// roundWide matters for kInt64 and kUInt64 only: 2.7 becomes 3 with it and 2 without, whereas
// kInt32 gives 3 either way.
bool ValueNumber::ConvertToPattern(const CParameterDataType& type, long double number, bool roundWide,
                                   uint64_t* pattern)
{
    // This must precede the switch, since the saturating cases would end up casting NaN to an
    // integer, which is undefined.
    if (std::isnan(number))
    {
        return false;
    }
    switch (type.GetTypeCode())
    {
    case kInt8:
        *pattern = SaturatedPattern(number, INT8_MIN, INT8_MAX);
        return true;
    case kInt16:
        *pattern = SaturatedPattern(number, INT16_MIN, INT16_MAX);
        return true;
    case kInt32:
        *pattern = SaturatedPattern(number, INT32_MIN, INT32_MAX);
        return true;
    case kInt64:
    {
        const long double whole = roundWide ? RoundAway(number) : std::trunc(number);
        // The negated form also rejects infinity, and the cast below is defined only inside this
        // range.
        if (!(whole >= -kTwo63 && whole < kTwo63))
        {
            return false;
        }
        *pattern = static_cast<uint64_t>(static_cast<int64_t>(whole));
        return true;
    }
    case kUInt8:
    {
        uint8_t result = 0;
        // The pattern is assigned only after successful rounding; its upper bits become zero as
        // the narrow result widens.
        return RoundToUnsigned(static_cast<double>(number), &result) ? (*pattern = result, true) : false;
    }
    case kUInt16:
    {
        uint16_t result = 0;
        return RoundToUnsigned(static_cast<double>(number), &result) ? (*pattern = result, true) : false;
    }
    case kUInt32:
    {
        uint32_t result = 0;
        return RoundToUnsigned(static_cast<double>(number), &result) ? (*pattern = result, true) : false;
    }
    case kUInt64:
    {
        if (number < 0)
        {
            return false;  // a negative number never wraps into an unsigned target
        }
        const long double whole = roundWide ? RoundUp(number) : std::trunc(number);
        if (!(whole < kTwo64))
        {
            return false;
        }
        *pattern = static_cast<uint64_t>(whole);
        return true;
    }
    // The number is not reduced to 0 or 1: 2.0 gives the pattern 2, which FitsWidth then refuses
    // for a 1-bit field.
    case kBoolean:
    {
        uint64_t result = 0;
        if (!RoundToUnsigned(static_cast<double>(number), &result))
        {
            return false;
        }
        *pattern = result;
        return true;
    }
    case kFloat:
        if (static_cast<const CParameterSimpleDataType&>(type).IsDoublePrecision())
        {
            const double value = static_cast<double>(number);
            if (!std::isfinite(value))
            {
                return false;
            }
            std::memcpy(pattern, &value, sizeof(value));
            return true;
        }
        // The range is tested before narrowing, because converting a double beyond the float range
        // is undefined. Infinity fails here too.
        if (!(number >= -FLT_MAX && number <= FLT_MAX))
        {
            return false;
        }
        {
            const float value = static_cast<float>(static_cast<double>(number));
            uint32_t bits = 0;
            // The float occupies the low 32 bits of the pattern and the rest is zero; ScalePattern
            // takes it back from there.
            std::memcpy(&bits, &value, sizeof(value));
            *pattern = bits;
        }
        return true;
    default:
        return false;
    }
}

// Computes source / factor - offset for the 64-bit integer targets. With source 20, factor 2 and
// offset 5 the raw value is 5. Out-of-range results are refused, not saturated.
bool ValueNumber::ConvertIntegerToPattern(const CParameterDataType& type, bool signedSource, uint64_t source,
                                          double factor, double offset, uint64_t* pattern)
{
    const CWideInteger value =
        signedSource ? CWideInteger::FromInt64(static_cast<int64_t>(source)) : CWideInteger::FromUInt64(source);
    if (!TakesIntegerRoad(factor, offset))
    {
        // The source is exact and the quotient by a binary fraction is not: round, do not truncate.
        const long double number = value.ToLongDouble() / factor - offset;
        return ConvertToPattern(type, number, true, pattern);
    }
    // The offset is subtracted after the division, in the order of the floating-point formula.
    // TakesIntegerRoad has already ensured that the factor is not 0 and that both casts are in
    // range.
    const CWideInteger raw = value.Over(static_cast<int64_t>(factor)).Plus(-static_cast<int64_t>(offset));
    if (type.GetTypeCode() == kInt64)
    {
        int64_t signedRaw = 0;
        if (!raw.ToInt64(&signedRaw))
        {
            return false;
        }
        *pattern = static_cast<uint64_t>(signedRaw);
        return true;
    }
    // Only kUInt64 is left here, as WriteNumber calls this for the two 64-bit codes alone.
    return raw.ToUInt64(pattern);
}

// Checks the field after the type's own range has been applied. For kUInt8, 300 has already become
// 255: an 8-bit field takes it, a 7-bit field refuses it because 255 >> 7 is 1. Floats always
// pass.
bool ValueNumber::FitsWidth(const CParameterDataType& type, uint64_t pattern, uint32_t width)
{
    const int32_t code = type.GetTypeCode();
    if (code == kFloat || width >= WidthOfType(type))
    {
        return true;
    }
    if (IsUnsignedCode(code))
    {
        return (pattern >> width) == 0;
    }
    const auto number = static_cast<int64_t>(pattern);  // signed patterns are sign-extended
    // With a width of 4 the limit is 8, so -8 to 7 fit.
    const int64_t limit = int64_t{1} << (width - 1);
    return number >= -limit && number < limit;
}

void ValueNumber::StorePattern(const CParameterDataType& type, uint8_t* position, int bitOffset, uint32_t width,
                               uint64_t pattern)
{
    const uint32_t n = WidthOfType(type);
    const std::array<uint8_t, 8> bytes = LittleEndian(pattern);
    // Writes at most the type's own width, the same cut that ReadPattern makes on the way back.
    InsertBits(position, bitOffset, width < n ? width : n, bytes.data(), n / 8);
}

// Fills number whenever it succeeds, but exact only when isExact comes back true. The pattern must
// come from ReadPattern or be extended likewise. A kInt16 raw value of -10 with factor 0.5 and
// offset 3 gives -2.
bool ValueNumber::ScalePattern(const CParameterDataType& type, uint64_t pattern, double factor, double offset,
                               long double* number, CWideInteger* exact, bool* isExact)
{
    const int32_t code = type.GetTypeCode();
    long double raw = 0;
    *isExact = false;
    if (code == kFloat)
    {
        if (static_cast<const CParameterSimpleDataType&>(type).IsDoublePrecision())
        {
            double value = 0;
            std::memcpy(&value, &pattern, sizeof(value));
            raw = value;
        }
        else
        {
            float value = 0;
            const auto bits = static_cast<uint32_t>(pattern);
            std::memcpy(&value, &bits, sizeof(value));
            raw = value;
        }
    }
    else if (IsSignedIntegerCode(code))
    {
        raw = static_cast<long double>(static_cast<int64_t>(pattern));
    }
    else if (IsUnsignedCode(code))
    {
        raw = static_cast<long double>(pattern);
    }
    else
    {
        return false;
    }
    // Where long double is no wider than double, a raw value of 2^53 + 1 would already lose its
    // last digit. Narrower integers fit a double exactly and need no such detour.
    if (IsWideIntegerCode(code) && TakesIntegerRoad(factor, offset))
    {
        const CWideInteger value = IsSignedIntegerCode(code) ? CWideInteger::FromInt64(static_cast<int64_t>(pattern))
                                                             : CWideInteger::FromUInt64(pattern);
        *exact = value.Times(static_cast<int64_t>(factor)).Plus(static_cast<int64_t>(offset));
        *isExact = true;
        *number = exact->ToLongDouble();
        return true;
    }
    *number = raw * factor + offset;
    return true;
}

// --- readers ---

namespace
{
enum class EReadKind
{
    Double,
    Int64,
    UInt64
};

// The reader of all three kinds; the result is written into exactly one of the outputs.
int ReadNumber(const CParameterDataType* type, const uint8_t* position, int bitOffset, uint32_t width, double factor,
               double offset, EReadKind kind, double* asDouble, int64_t* asInt64, uint64_t* asUInt64)
{
    if (!HasField(type, position, width))
    {
        return 0;
    }
    const int32_t code = type->GetTypeCode();
    if (code == kEnumeration)
    {
        // Enumeration values are never scaled.
        return ReadNumber(BaseOfEnumeration(*type), position, bitOffset, width, 1.0, 0.0, kind, asDouble, asInt64,
                          asUInt64);
    }
    if (code == kStructure)
    {
        // No numeric conversion happens for structures: a double receives the 64 bits as its own
        // representation, and the caller's factor and offset are ignored.
        const uint64_t pattern = StructurePattern(position, bitOffset, width);
        switch (kind)
        {
        case EReadKind::Double:
            std::memcpy(asDouble, &pattern, sizeof(pattern));
            break;
        case EReadKind::Int64:
            *asInt64 = static_cast<int64_t>(pattern);
            break;
        case EReadKind::UInt64:
            *asUInt64 = pattern;
            break;
        }
        return 1;
    }
    if (!IsNumericCode(code))
    {
        return 0;
    }
    uint64_t pattern = 0;
    long double number = 0;
    CWideInteger exact = CWideInteger::FromInt64(0);
    bool isExact = false;
    if (!ValueNumber::ReadPattern(*type, position, bitOffset, width, &pattern) ||
        !ValueNumber::ScalePattern(*type, pattern, factor, offset, &number, &exact, &isExact))
    {
        return 0;
    }
    switch (kind)
    {
    // Takes the floating number even when an exact one exists, so large 64-bit values are rounded
    // to the nearest double the type can hold.
    case EReadKind::Double:
        *asDouble = static_cast<double>(number);
        return 1;
    case EReadKind::Int64:
        // The exact value is preferred, since the rounded number could differ in its last digits
        // or fall on the wrong side of the range limit.
        if (isExact)
        {
            return exact.ToInt64(asInt64) ? 1 : 0;
        }
        {
            const long double rounded = RoundAway(number);
            if (std::isnan(rounded) || !(rounded >= -kTwo63 && rounded < kTwo63))
            {
                return 0;
            }
            *asInt64 = static_cast<int64_t>(rounded);
        }
        return 1;
    case EReadKind::UInt64:
        if (isExact)
        {
            return exact.ToUInt64(asUInt64) ? 1 : 0;
        }
        // The test comes before rounding, so -0.2 is refused instead of becoming 0; NaN fails it
        // as well.
        if (!(number >= 0))
        {
            return 0;
        }
        {
            const long double rounded = RoundUp(number);
            if (!(rounded < kTwo64))
            {
                return 0;
            }
            *asUInt64 = static_cast<uint64_t>(rounded);
        }
        return 1;
    }
    return 0;
}
}

namespace
{
// The reader of one number kind: the result is written only on success.
template <class T>
int ReadTypeAs(const CParameterDataType* type, const uint8_t* position, int bitOffset, uint32_t width, double factor,
               double offset, T* number)
{
    T result = 0;
    double* asDouble = nullptr;
    int64_t* asInt64 = nullptr;
    uint64_t* asUInt64 = nullptr;
    EReadKind kind = EReadKind::Double;
    // Exactly one pointer is set, and it must match the kind, because ReadNumber writes through
    // the pointer its kind selects without testing it for null.
    if constexpr (std::is_same_v<T, double>)
    {
        asDouble = &result;
    }
    else if constexpr (std::is_same_v<T, int64_t>)
    {
        asInt64 = &result;
        kind = EReadKind::Int64;
    }
    else
    {
        asUInt64 = &result;
        kind = EReadKind::UInt64;
    }
    // Reading into the local result keeps the caller's number unchanged when the read fails.
    if (number == nullptr || !ReadNumber(type, position, bitOffset, width, factor, offset, kind, asDouble, asInt64, asUInt64))
    {
        return 0;
    }
    *number = result;
    return 1;
}
}

int ReadTypeAsDouble(const CParameterDataType* type, const uint8_t* position, int bitOffset, uint32_t width,
                     double factor, double offset, double* number)
{
    return ReadTypeAs(type, position, bitOffset, width, factor, offset, number);
}

int ReadTypeAsInt64(const CParameterDataType* type, const uint8_t* position, int bitOffset, uint32_t width,
                    double factor, double offset, int64_t* number)
{
    return ReadTypeAs(type, position, bitOffset, width, factor, offset, number);
}

int ReadTypeAsUInt64(const CParameterDataType* type, const uint8_t* position, int bitOffset, uint32_t width,
                     double factor, double offset, uint64_t* number)
{
    return ReadTypeAs(type, position, bitOffset, width, factor, offset, number);
}

// --- writers ---

namespace
{
// The writer of all three source kinds: every test is made before the first bit is written.
int WriteNumber(const CParameterDataType* type, uint8_t* position, int bitOffset, uint32_t width, double factor,
                double offset, bool isInteger, bool signedSource, uint64_t integerSource, double doubleSource)
{
    if (type == nullptr || type->GetTypeCode() < kInt8 || type->GetTypeCode() > kBoolean)
    {
        return 0;
    }
    const int32_t code = type->GetTypeCode();
    if (code == kEnumeration)
    {
        return WriteNumber(BaseOfEnumeration(*type), position, bitOffset, width, 1.0, 0.0, isInteger, signedSource,
                           integerSource, doubleSource);
    }
    if (code == kStructure)
    {
        if (position == nullptr || width == 0)
        {
            return 0;
        }
        // The counterpart of the structure read: an integer supplies its bits directly and a
        // double its representation, both unscaled.
        uint64_t pattern = integerSource;
        if (!isInteger)
        {
            std::memcpy(&pattern, &doubleSource, sizeof(pattern));
        }
        StoreStructure(position, bitOffset, width, pattern);
        return 1;
    }
    if (!IsNumericCode(code))
    {
        return 0;
    }
    uint64_t pattern = 0;
    bool converted = false;
    if (isInteger && IsWideIntegerCode(code))
    {
        // The sign of the source decides here, not that of the raw value: -10 with factor -2 is
        // refused for kUInt64 although the quotient is 5.
        if (!signedSource || code != kUInt64 || static_cast<int64_t>(integerSource) >= 0)
        {
            converted =
                ValueNumber::ConvertIntegerToPattern(*type, signedSource, integerSource, factor, offset, &pattern);
        }
    }
    else
    {
        const long double source = isInteger ? (signedSource ? static_cast<long double>(static_cast<int64_t>(integerSource))
                                                             : static_cast<long double>(integerSource))
                                             : static_cast<long double>(doubleSource);
        // The other codes are computed in double, so an integer source beyond 2^53 is rounded
        // before it is scaled.
        const long double number = IsWideIntegerCode(code) ? source / factor - offset
                                                           : static_cast<long double>(static_cast<double>(source) / factor - offset);
        // Without roundWide a double written to a 64-bit integer is truncated: at factor 1 and
        // offset 0, 7.9 is stored as 7 in kInt64 but as 8 in kInt32.
        converted = ValueNumber::ConvertToPattern(*type, number, false, &pattern);
    }
    if (!converted || !ValueNumber::FitsWidth(*type, pattern, width) || position == nullptr || width == 0)
    {
        return 0;
    }
    ValueNumber::StorePattern(*type, position, bitOffset, width, pattern);
    return 1;
}
}

// The offset counts in raw units, unlike the one of the readers. To reverse a read with factor F
// and offset O, pass F and O / F: raw 5 reads as 20 with (2, 10), and writing 20 with (2, 5) gives
// 5 again.
int WriteDoubleAsType(const CParameterDataType* type, uint8_t* position, int bitOffset, uint32_t width,
                      double factor, double offset, double source)
{
    return WriteNumber(type, position, bitOffset, width, factor, offset, false, false, 0, source);
}

int WriteInt64AsType(const CParameterDataType* type, uint8_t* position, int bitOffset, uint32_t width,
                     double factor, double offset, int64_t source)
{
    return WriteNumber(type, position, bitOffset, width, factor, offset, true, true, static_cast<uint64_t>(source), 0);
}

int WriteUInt64AsType(const CParameterDataType* type, uint8_t* position, int bitOffset, uint32_t width,
                      double factor, double offset, uint64_t source)
{
    return WriteNumber(type, position, bitOffset, width, factor, offset, true, false, source, 0);
}

// --- rounding ---

int RoundToUInt8(double number, uint8_t* result)
{
    return RoundToUnsigned(number, result);
}

int RoundToUInt16(double number, uint16_t* result)
{
    return RoundToUnsigned(number, result);
}

int RoundToUInt32(double number, uint32_t* result)
{
    return RoundToUnsigned(number, result);
}

// From 2^64 upwards this returns 0, whereas the narrower versions above saturate.
int RoundToUInt64(double number, uint64_t* result)
{
    return RoundToUnsigned(number, result);
}

// Rounds halves away from zero, so -2.5 becomes -3. NaN, infinity and anything outside the int64_t
// range return 0 and leave the result untouched.
int RoundToInt64(double number, int64_t* result)
{
    if (result == nullptr || std::isnan(number))
    {
        return 0;
    }
    const long double rounded = RoundAway(number);
    if (!(rounded >= -kTwo63 && rounded < kTwo63))
    {
        return 0;
    }
    *result = static_cast<int64_t>(rounded);
    return 1;
}

// --- base64 of value bytes ---

bool DecodeBase64Bytes(const CStdStr& text, uint8_t* destination, uint32_t count)
{
    if (text.empty() || destination == nullptr || count == 0)
    {
        return false;
    }
    std::vector<uint8_t> scratch(text.size() * 2);
    const int decoded = Base64Decode(text.c_str(), scratch.data(), scratch.size());
    // The negative failure code must be tested first, since as a uint32_t it would look like a
    // huge count. Surplus decoded bytes are dropped, but too few are refused before the
    // destination is touched.
    if (decoded < 0 || static_cast<uint32_t>(decoded) < count)
    {
        return false;
    }
    std::memcpy(destination, scratch.data(), count);
    return true;
}

bool EncodeBase64Bytes(const uint8_t* bytes, uint32_t count, CStdStr* text)
{
    if (bytes == nullptr || count == 0 || text == nullptr)
    {
        return false;
    }
    // Every started group of 3 bytes takes 4 characters, plus one for the terminator: 4 bytes need
    // 9. Widening the count first keeps the addition from wrapping where size_t has 64 bits.
    std::vector<char> buffer((static_cast<size_t>(count) + 2) / 3 * 4 + 1);
    if (!Base64Encode(bytes, count, buffer.data(), buffer.size()))
    {
        return false;
    }
    text->assign(buffer.data());
    return true;
}
