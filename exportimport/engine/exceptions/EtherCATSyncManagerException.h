// CEtherCATSyncManagerException: the rule of the EtherCAT sync manager PDO assignments (0x1C12, 0x1C13) of
// an object dictionary: each is written with its count cleared first and set last, its
// sub-entries in the order the file gives them.
#pragma once

#include "exportimport/engine/exceptions/MappingObjectException.h"

class CObjectEntry;

class CEtherCATSyncManagerException : public CMappingObjectException<CObjectEntry>
{
public:
    using CSyncManagerChannelException = CMappingObject;

    int CollectObject(CObjectEntry* entry) override;

protected:
    bool IsClaimedIndex(uint16_t index) const override;
};
