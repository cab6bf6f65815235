// Text to bytes and bytes to text for every data type and format code of a parameter value, the
// bit-field copies they rest on, and the splitting of structure texts into storage-unit texts.
// The owning value supplies its own format for the fallbacks and the string test.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <vector>

class CParameterDataType;
class CParameterValue;

// Parses the text with the write form (F, O) into the field; its bits change only on success.
int WriteTextAsType(const CParameterValue& owner, const CParameterDataType* type, uint8_t* position, int bitOffset,
                    uint32_t width, double factor, double offset, const CStdStr& text, int format);
// Formats the field with the read form (F, O) and at least the given decimals (format 4).
int ReadTypeAsText(const CParameterValue& owner, const CParameterDataType* type, const uint8_t* position,
                   int bitOffset, uint32_t width, double factor, double offset, uint32_t decimals, CStdStr* text,
                   int format);

// Copies min(destination bits, W) field bits into the zeroed destination.
int ExtractBits(uint8_t* destination, uint32_t destinationSize, const uint8_t* source, int bitOffset, uint32_t width);
// Writes min(source bits, W) bits into the field, keeping every other bit of the touched bytes.
int InsertBits(uint8_t* destination, int bitOffset, uint32_t width, const uint8_t* source, uint32_t sourceSize);

// The maximal runs of characters outside the separator set.
std::vector<CStdStr> SplitText(const CStdStr& text, const char* separators);
// The text of one storage unit at bit position p with s bits, taken from one whole-structure token.
CStdStr SelectStructFieldText(const CStdStr& text, uint32_t bitPosition, uint32_t bitCount);
CStdStr ExtractHexBitField(const CStdStr& text, uint32_t bitPosition, uint32_t bitCount);
int HexTextToBitVector(const CStdStr& text, std::vector<bool>* bits);
int BitVectorToHexText(const std::vector<bool>& bits, uint32_t bitPosition, uint32_t bitCount, CStdStr* text);
