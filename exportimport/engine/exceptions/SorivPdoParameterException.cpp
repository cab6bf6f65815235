/*
 * Hands each parameter to the base class's Claim, with IsPdoMappingIndex as the index test.
 */
#include "exportimport/engine/exceptions/SorivPdoParameterException.h"

#include "parameters/model/ParameterEntry.h"

int CSorivPdoParameterException::CollectParameter(CParameterEntry* entry)
{
    return Claim(entry);
}

bool CSorivPdoParameterException::IsClaimedIndex(uint16_t index) const
{
    return IsPdoMappingIndex(index);
}
