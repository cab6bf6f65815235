// Conversions of the number texts found in XML files ("12", "0x1F", "#x1F", hexadecimal byte
// texts) into integers.
#pragma once

#include <cstdint>

#include "core/text/StdStr.h"

// Lower-cased; a leading "#x" turns every '#' into '0'; "0x..." is read in base 16, anything
// else in base 10, with strtol's rules kept to a 32-bit long (clamped at its range ends, reading
// stops at the first character that does not fit, no digits give 0); then cut to the width.
bool XmlTextToInt8(CStdStr text, int8_t* value);
bool XmlTextToInt16(CStdStr text, int16_t* value);
bool XmlTextToInt32(CStdStr text, int32_t* value);
// The same reading with 64 bits; false, and the value untouched, beyond the 64-bit range.
bool XmlTextToInt64(CStdStr text, int64_t* value);

// The text lower-cased, without a leading "#x" or "0x".
bool XmlStripHexPrefix(CStdStr text, CStdStr* result);
// Hexadecimal byte text ("#x0102" gives 258), read two characters at a time from the left; a
// last single character counts as a pair. False, and the value untouched, beyond 8 bytes.
bool XmlHexTextToUInt64(CStdStr text, uint64_t* value);

// strtol kept to the range of a 32-bit long.
int32_t XmlStrtol32(const char* text, int base);
