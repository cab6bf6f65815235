// The value texts of a DCF object section, both ways, in the forms CiA 306 gives them: integers
// in decimal, "0x" hexadecimal or octal with a leading 0, with a sign and with "$NODEID" terms
// added; BOOLEAN as 0 or 1; visible strings as the file's own bytes; Unicode strings as their
// characters; octet strings and domains as hexadecimal digit pairs. A refusal says why in a
// reason text that the report line carries.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CObjectEntry;

namespace Dcf
{
// What a value text is read with.
struct SValueContext
{
    // The node id that "$NODEID" stands for: the device the file goes to; 0 when none is known.
    uint8_t nodeId = 0;
    // The file's bytes were UTF-8: a visible string's bytes are the UTF-8 of its text, else its
    // Windows-1252 bytes.
    bool utf8File = false;
};

// Whether the text holds a "$NODEID" term (any letter case).
bool HasNodeIdTerm(const CStdStr& text);
// The text with its "$NODEID" terms and the numbers added to them replaced by the sum, written
// in hexadecimal when a number added was; false with the reason when there is no node id or the
// sum is no CiA 306 sum of terms.
bool ResolveNodeId(const CStdStr& text, uint8_t nodeId, CStdStr* resolved, CStdStr* reason);

// The DataType code of the file as the entry's type: 0x000A is the octet string of a variable
// and the structured data of a record or an array.
int DataTypeOfFile(uint16_t code, uint8_t objectType);
// The DataType code the file is written with.
uint16_t FileDataType(int dataType);

enum class EWritableValue
{
    // Write-only, no value, or structured data.
    None,
    Text,
    // A value that a value line cannot carry as it is (see the reason).
    Refused,
};
// The ParameterValue text of the entry's value; a string's text may be empty. A text that would
// not read back the same, in this library and in outside readers, is refused with the reason.
EWritableValue GetWritableValueText(const CObjectEntry& entry, CStdStr* text, CStdStr* reason);
// Parses a ParameterValue text into the entry's value by its data type; false with the reason,
// and no value, when it does not convert.
bool SetParameterValueText(CObjectEntry& entry, const CStdStr& text, const SValueContext& context, CStdStr* reason);
}
