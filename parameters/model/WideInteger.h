// An exact integer of up to 128 bits, as sign and magnitude, for the exact road of the scaled
// conversions of the 64-bit integer codes: a 64-bit value times or divided by a whole factor, plus
// a whole offset (both at most 2^62 in magnitude), whose result may lie beyond 64 bits before it
// is checked against the target's range. Plain C++, so that the 32-bit build, which has no
// 128-bit integer type, computes the same.
#pragma once

#include <cstdint>

class CWideInteger
{
public:
    static CWideInteger FromInt64(int64_t value);
    static CWideInteger FromUInt64(uint64_t value);

    // The operand is a value of 64 bits (made by FromInt64 or FromUInt64).
    CWideInteger Times(int64_t factor) const;
    // Truncates toward zero; the operand is a value of 64 bits and the divisor is not 0.
    CWideInteger Over(int64_t divisor) const;
    CWideInteger Plus(int64_t addend) const;

    // False, and the output untouched, when the value lies outside the type's range.
    bool ToInt64(int64_t* value) const;
    bool ToUInt64(uint64_t* value) const;
    long double ToLongDouble() const;

private:
    CWideInteger(bool negative, uint64_t high, uint64_t low);

    bool m_negative;
    uint64_t m_high;
    uint64_t m_low;
};
