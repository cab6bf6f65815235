/*
 * Narrows the mapping rule to the sync manager assignments by forwarding the claim and testing the
 * index.
 */
#include "exportimport/engine/exceptions/EtherCATSyncManagerException.h"

#include "core/od/ObjectEntry.h"

int CEtherCATSyncManagerException::CollectObject(CObjectEntry* entry)
{
    return Claim(entry);
}

bool CEtherCATSyncManagerException::IsClaimedIndex(uint16_t index) const
{
    return IsSyncManagerAssignmentIndex(index);
}
