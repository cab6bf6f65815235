#include "exportimport/engine/exceptions/BrelInputOutputConfigurationException.h"

#include "core/od/ObjectEntry.h"

bool CBrelInputOutputConfigurationException::ReadByte(const CObjectEntry& entry, uint8_t* value) const
{
    return entry.GetValue(value, 1);
}
