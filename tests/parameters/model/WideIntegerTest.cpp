// The exact integer of the scaled 64-bit conversions against the compiler's 128-bit integer, on the
// edges of its operands: the 64-bit values, whole factors and offsets up to 2^62, and results
// beyond the 64-bit ranges either way.
#include "parameters/model/WideInteger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// The same 64-bit pattern reads two ways: with isSigned set, all ones is -1, without it 2^64 - 1.
struct SOperand
{
    bool isSigned;
    uint64_t bits;
};

// As a factor or an offset, 2^62 leaves room to negate within int64_t; shifting by 63 would no
// longer fit the signed type.
constexpr int64_t kTwo62 = int64_t{1} << 62;

CWideInteger Make(const SOperand& operand)
{
    return operand.isSigned ? CWideInteger::FromInt64(static_cast<int64_t>(operand.bits))
                            : CWideInteger::FromUInt64(operand.bits);
}

// The signed case goes through int64_t first so that the sign extends. Widening the unsigned bits
// directly would turn -1 into 2^64 - 1.
__int128 Reference(const SOperand& operand)
{
    return operand.isSigned ? static_cast<__int128>(static_cast<int64_t>(operand.bits))
                            : static_cast<__int128>(operand.bits);
}

// Compares every view of the value with the reference's.
void ExpectSame(const CWideInteger& value, __int128 reference)
{
    // The 7 is a marker: a conversion that does not fit must return false and leave the output as
    // it was.
    int64_t asInt64 = 7;
    const bool fitsInt64 = reference >= std::numeric_limits<int64_t>::min() && reference <= std::numeric_limits<int64_t>::max();
    EXPECT_EQ(value.ToInt64(&asInt64), fitsInt64);
    EXPECT_EQ(asInt64, fitsInt64 ? static_cast<int64_t>(reference) : 7);
    uint64_t asUInt64 = 7;
    const bool fitsUInt64 = reference >= 0 && reference <= static_cast<__int128>(std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(value.ToUInt64(&asUInt64), fitsUInt64);
    EXPECT_EQ(asUInt64, fitsUInt64 ? static_cast<uint64_t>(reference) : 7);
    // The comparison is exact, so a value too wide for long double must round just as the
    // compiler's conversion does.
    EXPECT_EQ(value.ToLongDouble(), static_cast<long double>(reference));
}
}

TEST(WideInteger, AgreesWithThe128BitIntegerOnTheEdges)
{
    const std::vector<SOperand> values = {
        {true, 0},
        {true, 1},
        {true, static_cast<uint64_t>(-1)},
        {true, static_cast<uint64_t>(std::numeric_limits<int64_t>::min())},
        {true, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())},
        {true, static_cast<uint64_t>(-123456789)},
        {false, 0},
        {false, 3},
        {false, std::numeric_limits<uint64_t>::max()},
        {false, uint64_t{1} << 63},
        {false, 0xFFFFFFFF00000001u},
    };
    // No factor may be 0, because each one also serves as a divisor below.
    const std::vector<int64_t> factors = {1, -1, 2, -3, 1000, 0x100000001, -0x7FFFFFFF, kTwo62, -kTwo62};
    const std::vector<int64_t> offsets = {0, 1, -1, 999, -kTwo62, kTwo62, kTwo62 - 1};
    for (const SOperand& operand : values)
    {
        for (int64_t factor : factors)
        {
            for (int64_t offset : offsets)
            {
                SCOPED_TRACE(testing::Message() << "value " << operand.bits << (operand.isSigned ? " signed" : "")
                                                << ", factor " << factor << ", offset " << offset);
                // The largest product is below 2^64 * 2^62 = 2^126, so the reference itself cannot
                // overflow, even with an offset added.
                const __int128 reference = Reference(operand);
                ExpectSame(Make(operand).Times(factor).Plus(offset), reference * factor + offset);
                // The built-in division truncates toward zero, and Over must too: -123456789 over
                // 1000 is -123456, not -123457.
                ExpectSame(Make(operand).Over(factor).Plus(-offset), reference / factor - offset);
            }
        }
    }
}

