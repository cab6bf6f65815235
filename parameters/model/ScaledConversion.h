// Conversions between the raw bits of a value field and numbers: per-type readers and writers
// with rounding, saturation and width checks, the rounding functions and base64 of value bytes.
// A field is a byte position, a bit offset 0-7 and a bit count W, least significant bit first.
// Readers compute number = raw * F + O; writers store raw = number / F - O.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CParameterDataType;
class CWideInteger;

int ReadTypeAsDouble(const CParameterDataType* type, const uint8_t* position, int bitOffset, uint32_t width,
                     double factor, double offset, double* number);
int ReadTypeAsInt64(const CParameterDataType* type, const uint8_t* position, int bitOffset, uint32_t width,
                    double factor, double offset, int64_t* number);
int ReadTypeAsUInt64(const CParameterDataType* type, const uint8_t* position, int bitOffset, uint32_t width,
                     double factor, double offset, uint64_t* number);

// The field's bits change only on success.
int WriteDoubleAsType(const CParameterDataType* type, uint8_t* position, int bitOffset, uint32_t width,
                      double factor, double offset, double source);
int WriteInt64AsType(const CParameterDataType* type, uint8_t* position, int bitOffset, uint32_t width,
                     double factor, double offset, int64_t source);
int WriteUInt64AsType(const CParameterDataType* type, uint8_t* position, int bitOffset, uint32_t width,
                      double factor, double offset, uint64_t source);

// Halves up; 0 for a negative number or NaN; saturated to the width (64 bits: 0 at 2^64 or more).
int RoundToUInt8(double number, uint8_t* result);
int RoundToUInt16(double number, uint16_t* result);
int RoundToUInt32(double number, uint32_t* result);
int RoundToUInt64(double number, uint64_t* result);
// Halves away from zero; 0 for NaN and for magnitudes of 2^63 or more.
int RoundToInt64(double number, int64_t* result);

// The first count bytes that the base64 text decodes to; false when it decodes to fewer.
bool DecodeBase64Bytes(const CStdStr& text, uint8_t* destination, uint32_t count);
bool EncodeBase64Bytes(const uint8_t* bytes, uint32_t count, CStdStr* text);

// The shared steps of the readers, writers and text conversions of numeric type codes (1-9, 15).
namespace ValueNumber
{
// Bits of the number a code reads and writes (8, 16, 32, 64; a double-precision float 64).
uint32_t WidthOfType(const CParameterDataType& type);
// The field as the code's number: signed codes sign-extended from bit W-1 into 64 bits.
bool ReadPattern(const CParameterDataType& type, const uint8_t* position, int bitOffset, uint32_t width,
                 uint64_t* pattern);
// A number converted to the code's pattern: rounding and saturation by the code; 64-bit integers
// truncated from a double, or rounded when roundWide is set (text input).
bool ConvertToPattern(const CParameterDataType& type, long double number, bool roundWide, uint64_t* pattern);
// An integer source into a 64-bit integer code with the write form (F, O): exact integer arithmetic
// when F and O are whole and |F| >= 1, else long double rounded to nearest. Negative results into
// unsigned codes fail.
bool ConvertIntegerToPattern(const CParameterDataType& type, bool signedSource, uint64_t source, double factor,
                             double offset, uint64_t* pattern);
// Signed codes: the number fits W bits of two's complement; unsigned: no bit at W or above.
bool FitsWidth(const CParameterDataType& type, uint64_t pattern, uint32_t width);
// Writes min(W, width of the code) bits of the pattern.
void StorePattern(const CParameterDataType& type, uint8_t* position, int bitOffset, uint32_t width, uint64_t pattern);
// The number of a pattern read with the read form (F, O), as long double; for 64-bit integer codes
// with whole F and O (|F| >= 1) also the exact integer result (isExact).
bool ScalePattern(const CParameterDataType& type, uint64_t pattern, double factor, double offset, long double* number,
                  CWideInteger* exact, bool* isExact);
}
