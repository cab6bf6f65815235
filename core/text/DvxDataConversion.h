// CDvxDataConversion: stateless, strict conversions between number texts (decimal and "0x"
// hexadecimal integers of 8 to 64 bits, floats, decimal fractions, date-and-time texts) and
// numbers. A text with a character outside the expected form is refused; some members can tell the
// user why through the message service.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <ctime>

class CDvxDataConversion
{
public:
    // Answers of GetNumberFormat.
    static constexpr int kDecimalFormat = 1;
    static constexpr int kHexadecimalFormat = 2;

    CDvxDataConversion() = default;
    virtual ~CDvxDataConversion() = default;

    // 2 for a text of at least two characters beginning with "0x" (lower-case x only), else 1.
    int GetNumberFormat(CStdStr text) const;
    bool HexDigitToValue(char character, uint8_t* value) const;

    // Optional "0x", leading zeros skipped, then at most 2, 4, 8 or 16 hexadecimal digits. The
    // signed forms store the bit pattern unchanged.
    bool HexTextToUInt8(CStdStr text, uint8_t* value) const;
    bool HexTextToInt8(CStdStr text, int8_t* value) const;
    bool HexTextToUInt16(CStdStr text, uint16_t* value, bool showErrors = false) const;
    bool HexTextToInt16(CStdStr text, int16_t* value) const;
    bool HexTextToUInt32(CStdStr text, uint32_t* value, bool showErrors = false) const;
    bool HexTextToInt32(CStdStr text, int32_t* value) const;
    bool HexTextToUInt64(CStdStr text, uint64_t* value, bool showErrors = false) const;
    bool HexTextToInt64(CStdStr text, int64_t* value) const;

    // Decimal digits, leading zeros skipped; the signed forms take one leading '-'. The value must
    // lie in the range of the output type.
    bool DecTextToUInt8(CStdStr text, uint8_t* value) const;
    bool DecTextToInt8(CStdStr text, int8_t* value) const;
    bool DecTextToUInt16(CStdStr text, uint16_t* value, bool showErrors = false) const;
    bool DecTextToInt16(CStdStr text, int16_t* value) const;
    bool DecTextToUInt32(CStdStr text, uint32_t* value, bool showErrors = false) const;
    bool DecTextToInt32(CStdStr text, int32_t* value, bool showErrors = false) const;
    bool DecTextToUInt64(CStdStr text, uint64_t* value) const;
    bool DecTextToInt64(CStdStr text, int64_t* value) const;

    // Decimal or hexadecimal by GetNumberFormat; the signed forms also take "-0x" and the
    // hexadecimal digits of the magnitude ("-0x7f" gives -127).
    bool TextToUInt8(CStdStr text, uint8_t* value) const;
    bool TextToInt8(CStdStr text, int8_t* value) const;
    bool TextToUInt16(CStdStr text, uint16_t* value, bool showErrors = false) const;
    bool TextToInt16(CStdStr text, int16_t* value) const;
    bool TextToUInt32(CStdStr text, uint32_t* value, bool showErrors = false) const;
    bool TextToInt32(CStdStr text, int32_t* value) const;
    bool TextToUInt64(CStdStr text, uint64_t* value) const;
    bool TextToInt64(CStdStr text, int64_t* value) const;
    // A hexadecimal text is the float's bit pattern (0x3F800000 gives 1.0).
    bool TextToFloat(CStdStr text, float* value) const;
    // A hexadecimal text is the double's bit pattern.
    bool TextToDouble(CStdStr text, double* value) const;

    // Digits and '.', with an optional leading '-' and an optional exponent ("1e-07"), rounded
    // to the nearest value of the type; also "nan", "inf" and "infinity" in any case, with an
    // optional '-'. A number beyond the type's range, or one that rounds to zero, is refused.
    bool DecTextToFloat(CStdStr text, float* value) const;
    bool DecTextToDouble(CStdStr text, double* value) const;
    // The shortest decimal text that DecTextToFloat or DecTextToDouble (and any correctly
    // rounding reader) gives the same bits back from: "0.1", "1e-07", "-0", "inf", "-inf", "nan",
    // "-nan"; a NaN that "nan" would not give back is written as its "0x" bit pattern, which
    // TextToFloat and TextToDouble read. False only for a null output.
    bool FloatToShortestText(float value, CStdStr* text) const;
    bool DoubleToShortestText(double value, CStdStr* text) const;
    // Fixed notation with the given number of decimals; false only for a null output.
    bool FloatToText(float value, unsigned int decimals, CStdStr* text) const;
    bool DoubleToText(double value, unsigned int decimals, CStdStr* text) const;

    // A decimal fraction as numerator and denominator, reduced by common factors of ten only
    // (0.125 gives 125/1000). The empty text gives 1/1; null outputs are not written.
    bool DecTextToFraction(CStdStr text, uint16_t* numerator, uint16_t* denominator, bool showErrors = false) const;
    // The same with an optional '-' and parts of at most 32767; the empty text is refused.
    bool DecTextToSignedFraction(CStdStr text, int16_t* numerator, uint16_t* denominator) const;
    // The numerator of the value's "%.3f" text as a reduced fraction (log10 of 1000 gives 3).
    bool FloatToFractionNumerator(float value, int16_t* numerator) const;

    // "DD?MM?YYYY?hh?mm" (separators not looked at) as local time with 0 seconds, in seconds since
    // 1 January 1970.
    bool DateTimeTextToTime(CStdStr text, int64_t* time) const;
};

// The local date and time of a calendar time (seconds since 1 January 1970 UTC); false when the
// runtime cannot represent it. Every conversion between the two goes through this function and
// LocalTimeToCalendarTime, which read the time zone under one lock.
bool CalendarTimeToLocalTime(int64_t time, std::tm* local);
// The calendar time (seconds since 1 January 1970 UTC) of a local date and time, the daylight-saving
// state left to the C runtime; false when the runtime cannot represent it.
bool LocalTimeToCalendarTime(int year, int month, int day, int hour, int minute, int second, int64_t* time);
// A local time with the year, month and day of one time and the hour, minute and (when
// withSeconds) second of another, second 0 otherwise; false when either time or the result cannot
// be represented.
bool CombineLocalDateAndTime(int64_t dateFrom, int64_t timeOfDayFrom, bool withSeconds, int64_t* time);
