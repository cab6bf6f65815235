// CSorivPdoParameterException: the PDO mapping rule of a parameter dictionary (0x1600 to 0x17FF,
// 0x1A00 to 0x1BFF): each mapping is written with its count cleared first and set last, its
// sub-entries in the order the file gives them.
#pragma once

#include "exportimport/engine/exceptions/MappingObjectException.h"

class CParameterEntry;

class CSorivPdoParameterException : public CMappingObjectException<CParameterEntry>
{
public:
    using CSorivPdoMappingException = CMappingObject;

    int CollectParameter(CParameterEntry* entry) override;

protected:
    bool IsClaimedIndex(uint16_t index) const override;
};
