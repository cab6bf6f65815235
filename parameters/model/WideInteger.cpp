/*
 * Carries an integer as a sign and a 128-bit magnitude split over two 64-bit words, so that a
 * scaled value can pass beyond 64 bits before its range is checked. A calculation starts from a
 * 64-bit value, goes through Times or Over, then Plus, and ends in one of the conversions. Times
 * and Over read only the low word, so neither may follow a step that has filled the high one.
 */
#include "parameters/model/WideInteger.h"

namespace
{
uint64_t Magnitude(int64_t value)
{
    // Negating after the cast to unsigned keeps the smallest value defined: -2^63 gives 2^63,
    // where -value would overflow.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}
}

// Zero never keeps a minus sign, so -1 over 2 becomes a plain 0 that ToUInt64 accepts.
CWideInteger::CWideInteger(bool negative, uint64_t high, uint64_t low)
    : m_negative(negative && (high != 0 || low != 0)), m_high(high), m_low(low)
{
}

CWideInteger CWideInteger::FromInt64(int64_t value)
{
    return CWideInteger(value < 0, 0, Magnitude(value));
}

CWideInteger CWideInteger::FromUInt64(uint64_t value)
{
    return CWideInteger(false, 0, value);
}

CWideInteger CWideInteger::Times(int64_t factor) const
{
    // The 128-bit product of two 64-bit magnitudes from their 32-bit halves.
    const uint64_t a = m_low;
    const uint64_t b = Magnitude(factor);
    const uint64_t lowLow = (a & 0xFFFFFFFFu) * (b & 0xFFFFFFFFu);
    const uint64_t lowHigh = (a & 0xFFFFFFFFu) * (b >> 32);
    const uint64_t highLow = (a >> 32) * (b & 0xFFFFFFFFu);
    const uint64_t highHigh = (a >> 32) * (b >> 32);
    // Three terms below 2^32 cannot overflow 64 bits; the carry stays in the upper half for the
    // high word.
    const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    return CWideInteger(m_negative != (factor < 0), highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
                        (middle << 32) | (lowLow & 0xFFFFFFFFu));
}

CWideInteger CWideInteger::Over(int64_t divisor) const
{
    return CWideInteger(m_negative != (divisor < 0), 0, m_low / Magnitude(divisor));
}

CWideInteger CWideInteger::Plus(int64_t addend) const
{
    const uint64_t magnitude = Magnitude(addend);
    if (m_negative == (addend < 0) || magnitude == 0)
    {
        const uint64_t low = m_low + magnitude;
        // A wrapped sum is smaller than m_low, which reveals the carry.
        return CWideInteger(m_negative, m_high + (low < m_low ? 1 : 0), low);
    }
    // Opposite signs: the smaller magnitude comes off the larger, whose sign the result takes.
    if (m_high == 0 && m_low < magnitude)
    {
        return CWideInteger(addend < 0, 0, magnitude - m_low);
    }
    return CWideInteger(m_negative, m_high - (m_low < magnitude ? 1 : 0), m_low - magnitude);
}

bool CWideInteger::ToInt64(int64_t* value) const
{
    // Magnitude 2^63 fits only with a minus sign.
    const uint64_t limit = m_negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (m_high != 0 || m_low > limit)
    {
        return false;
    }
    *value = m_negative ? static_cast<int64_t>(0 - m_low) : static_cast<int64_t>(m_low);
    return true;
}

bool CWideInteger::ToUInt64(uint64_t* value) const
{
    if (m_negative || m_high != 0)
    {
        return false;
    }
    *value = m_low;
    return true;
}

long double CWideInteger::ToLongDouble() const
{
    const long double magnitude = static_cast<long double>(m_high) * 18446744073709551616.0L + static_cast<long double>(m_low);
    return m_negative ? -magnitude : magnitude;
}
