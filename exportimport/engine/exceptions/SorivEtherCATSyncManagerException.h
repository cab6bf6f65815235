// CSorivEtherCATSyncManagerException: the sync manager PDO assignment rule of a parameter dictionary
// (0x1C12, 0x1C13): each assignment is written with its count cleared first and set last, its
// sub-entries in the order the file gives them.
#pragma once

#include "exportimport/engine/exceptions/MappingObjectException.h"

class CParameterEntry;

class CSorivEtherCATSyncManagerException : public CMappingObjectException<CParameterEntry>
{
public:
    using CSyncManagerChannelException = CMappingObject;

    int CollectParameter(CParameterEntry* entry) override;

protected:
    bool IsClaimedIndex(uint16_t index) const override;
};
