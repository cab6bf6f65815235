// CPdoParameterException: the rule of the receive and transmit PDO mapping objects (0x1600 to 0x17FF,
// 0x1A00 to 0x1BFF) of an object dictionary: each is written with its count cleared first and set
// last, its sub-entries in the order the file gives them.
#pragma once

#include "exportimport/engine/exceptions/MappingObjectException.h"

class CObjectEntry;

class CPdoParameterException : public CMappingObjectException<CObjectEntry>
{
public:
    using CPdoMappingException = CMappingObject;

    int CollectObject(CObjectEntry* entry) override;

protected:
    bool IsClaimedIndex(uint16_t index) const override;
};
