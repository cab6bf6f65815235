/*
 * Hands each parameter to the base class's Claim and limits it to the indices that
 * IsSyncManagerAssignmentIndex accepts.
 */
#include "exportimport/engine/exceptions/SorivEtherCATSyncManagerException.h"

#include "parameters/model/ParameterEntry.h"

int CSorivEtherCATSyncManagerException::CollectParameter(CParameterEntry* entry)
{
    return Claim(entry);
}

bool CSorivEtherCATSyncManagerException::IsClaimedIndex(uint16_t index) const
{
    return IsSyncManagerAssignmentIndex(index);
}
