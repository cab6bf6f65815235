/*
 * Translates the octet string between file index 10 and the model's own code; when reading, only
 * index 10 of a variable (object type 7) is changed.
 */
#include "core/od/CiaDataType.h"

#include "core/od/ObjectEntry.h"

namespace
{
constexpr uint16_t kFileOctetString = 0x000A;
constexpr uint8_t kObjectTypeVariable = 7;
} // namespace

int ObjectDataTypeOfFile(uint16_t fileCode, uint8_t objectType)
{
    return fileCode == kFileOctetString && objectType == kObjectTypeVariable ? static_cast<int>(DataTypeOctetString) : fileCode;
}

uint16_t FileDataTypeOf(int dataType)
{
    return dataType == DataTypeOctetString ? kFileOctetString : static_cast<uint16_t>(dataType);
}
