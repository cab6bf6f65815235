#pragma once

#include <cstdint>

// The data type indices of CANopen files (DCF, XDC) against the object model's codes, which give
// the octet string a code of its own because structured data holds its index 10.

// The object model's code of a file's data type index for an object of the object type.
int ObjectDataTypeOfFile(uint16_t fileCode, uint8_t objectType);
// The data type index a file carries for the object model's code.
uint16_t FileDataTypeOf(int dataType);
