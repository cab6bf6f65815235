/*
 * Hands each object to the base class's Claim, with IsPdoMappingIndex as the index test.
 */
#include "exportimport/engine/exceptions/PdoParameterException.h"

#include "core/od/ObjectEntry.h"

int CPdoParameterException::CollectObject(CObjectEntry* entry)
{
    return Claim(entry);
}

bool CPdoParameterException::IsClaimedIndex(uint16_t index) const
{
    return IsPdoMappingIndex(index);
}
